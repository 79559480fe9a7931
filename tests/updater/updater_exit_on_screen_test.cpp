// The real updater on a private X display (under wine, with
// MARVOLI_WINDOWS_CLIENT naming a Windows build's client, that build's
// updater): its window closed by the close box or by Cancel, once the update
// has failed or while the download runs, ends the program with status 0,
// without a word on its error output (a sanitizer's report, wine's crash
// report) and without a process left behind.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/client/client_on_display.h"
#include "tests/http/loopback_server.h"
#include "tests/scratch_folder.h"

namespace {

struct ExitCase {
    const char* name;
    bool while_downloading;  // else once the update has failed
    bool cancel_button;      // else the close box
};

// An app-init endpoint whose answer names no download (the update fails at
// once), or a file that arrives a byte at a time (the download runs on).
ScriptedReply updater_reply(const std::string& request, const std::string& base_url, bool with_download)
{
    if (request.starts_with("GET /update/file"))
        return dripped_reply(ok_answer(std::string(64 * 1024, 'u'), "Content-Type: application/octet-stream\r\n"), 20);
    const std::string download = with_download ? R"(,"updateurl":")" + base_url + R"(/update/file")" : "";
    return {json_answer(R"({"code":1,"data":{"version":"2.03","name":"marvoli","notice":"exit")" + download + "}}")};
}

bool download_requested(const LoopbackServer& server)
{
    for (const std::string& request : server.requests())
        if (request.starts_with("GET /update/file")) return true;
    return false;
}

template <typename Condition>
bool eventually(Condition condition)
{
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

class UpdaterExitOnScreen : public ::testing::TestWithParam<ExitCase> {};

TEST_P(UpdaterExitOnScreen, ClosingTheWindowEndsTheProgramCleanly)
{
    const ExitCase& closing = GetParam();
    std::string base_url;
    LoopbackServer server(
        [&base_url, &closing](const std::string& request, int) {
            return updater_reply(request, base_url, closing.while_downloading);
        },
        "127.0.21.40");
    base_url = server.base_url();
    ScratchFolder install;
    const char8_t* caption = closing.while_downloading ? u8"正在更新..." : u8"获取下载链接失败！";
    ClientOnDisplay updater({{"MARVOLI_APP_INIT_URL", base_url + "/api/app/appinit/"}}, true,
                            updater_program(install.path(), reinterpret_cast<const char*>(caption)));
    ASSERT_EQ(updater.failure(), "");

    if (closing.while_downloading) {
        ASSERT_TRUE(eventually([&] { return download_requested(server); })) << "the download never started";
    } else {
        // The failure's message, then its offer of the old client, declined.
        const std::string message = updater.find_message_box();
        ASSERT_FALSE(message.empty()) << "the failure was not reported";
        updater.close_message_box(message);
        std::string offer;
        ASSERT_TRUE(eventually([&] { return (offer = updater.find_message_box()) != message && !offer.empty(); }))
            << "the old client was not offered";
        updater.decline_question(offer);
        ASSERT_TRUE(eventually([&] { return updater.shown_message_box().empty(); })) << "the offer stayed open";
    }

    // The Cancel button sits under the group box, right-aligned with it.
    if (closing.cancel_button)
        updater.click({8 + 360 - 40, 48 + 208 + 6 + 13});
    else
        updater.close_window();
    if (closing.while_downloading) {
        // Cancelled, it offers the old client; declined, the updater ends.
        const std::string offer = updater.find_message_box();
        ASSERT_FALSE(offer.empty()) << "the cancelled update did not offer the old client";
        updater.decline_question(offer);
    }

    const std::optional<int> status = updater.wait_for_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "the updater still runs after its window was closed";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(updater.foreign_error_output(), "");
    EXPECT_FALSE(updater.program_left_running());
}

INSTANTIATE_TEST_SUITE_P(Closings, UpdaterExitOnScreen,
                         ::testing::Values(ExitCase{"failed_close_box", false, false},
                                           ExitCase{"failed_cancel_button", false, true},
                                           ExitCase{"downloading_close_box", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
