// End to end: the real client against the real simulator on a private X
// display. A code is fetched with the Star page's button, a mode chosen and
// 按钮_获取二维码_星星 clicked; the picture box on screen is read back by
// zbar and holds what the simulator put into the QR code of that session.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/window/main_window_layout.h"
#include "tests/client/client_on_display.h"
#include "tests/client/client_sim.h"

namespace {

// The centre of a control in the window, from the client's own layout.
ScreenPoint centre_of(Control control)
{
    const WindowRect rect = window_rect(control);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

std::map<std::string, std::string> client_environment(const ClientSim& sim)
{
    const Settings settings = sim.settings();
    return {
        {"MARVOLI_APP_INIT_URL", settings.app_init_url},
        {"MARVOLI_APP_KEY", settings.app_key},
        {"MARVOLI_STAR_HOST", settings.star_host},
        {"MARVOLI_PIGGY_HOST", settings.piggy_host},
        {"MARVOLI_PANDA_HOST", settings.panda_host},
        {"MARVOLI_DISTRIBUTOR_URL", settings.distributor_url},
        {"MARVOLI_MANUAL_CLAIM_IMAGE_URL", settings.manual_claim_image_url},
        {"MARVOLI_CA_FILE", settings.ca_file},
    };
}

// The session of the latest Star QR request the simulator served.
std::string last_star_qr_session(const ClientSim& sim)
{
    std::string session;
    for (const auto& entry : sim.requests())
        if (entry.value("endpoint", "") == "star-qrcode") session = entry["fields"].value("session", "");
    return session;
}

TEST(QrCodeOnScreen, StarCodeFetchedThenTheQrCodeOfItsSessionIsScannable)
{
    ClientSim sim;
    ASSERT_TRUE(sim.running()) << sim.stderr_text();
    ClientOnDisplay client(client_environment(sim));
    ASSERT_EQ(client.failure(), "");

    client.click(centre_of(Control::按钮_星星清粉));
    client.click(centre_of(Control::按钮_获取权限码_星星));
    client.click(centre_of(Control::单选框_检测不删除模式_星星));
    client.click(centre_of(Control::按钮_获取二维码_星星));

    // The handler runs on the client's GUI thread: look until the code shows.
    const WindowRect picture = window_rect(Control::图片框1);
    std::string read;
    for (int attempt = 0; attempt < 40 && read.empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const std::string path =
            client.capture("client_star_qr_code", picture.x, picture.y, picture.width, picture.height);
        read = client.session().run("zbarimg --raw -q " + path);
    }
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();

    const std::string session = last_star_qr_session(sim);
    ASSERT_FALSE(session.empty()) << "the simulator saw no Star QR request";
    EXPECT_EQ(read, "marvoli-sim:star:login?session=" + session + "&type=0&proxyId=-1");
    client.screenshot("client_star_qr_window");
}

}  // namespace
