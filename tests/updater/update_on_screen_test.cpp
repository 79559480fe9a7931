// End to end on a private X display: the simulator announces a newer version,
// the real client hands off to the real updater beside it, which downloads the
// throttled update with a moving bar, replaces the client, reports success and
// starts the new client when asked to.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/ui/png_decode.h"
#include "tests/client/x_session.h"
#include "tests/sim/sim_harness.h"
#include "tests/updater/update_test_support.h"

namespace {

using namespace std::chrono_literals;

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

template <typename Condition>
bool eventually(Condition condition, std::chrono::seconds limit)
{
    for (auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

class UpdateOnScreen : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The updater runs in the client's process group.
        if (client > 0) ::kill(-client, SIGKILL);
    }

    // True once the client process has ended with status 0 (left for XSession to reap).
    bool client_ended_cleanly() const
    {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(client), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == client && info.si_code == CLD_EXITED && info.si_status == 0;
    }

    // The updater's whole window, decoded; also kept as a file beside the test for a look by eye.
    RgbaImage window_shot(const std::string& window, const std::string& shot_name)
    {
        int left = 0, top = 0;
        std::istringstream geometry(x.run("xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(geometry, line);) {
            if (line.rfind("X=", 0) == 0) left = std::stoi(line.substr(2));
            if (line.rfind("Y=", 0) == 0) top = std::stoi(line.substr(2));
        }
        const std::string path = shot_name + ".png";
        x.run("import -window root -crop 383x263+" + std::to_string(left) + "+" + std::to_string(top) + " +repage " +
                  path,
              30);
        const std::string png = read_whole_file(path);
        RgbaImage shot = decode_png_rgba(Bytes(png.begin(), png.end()));
        if (shot.width != 383 || shot.height != 263) return {};
        return shot;
    }

    // The share of 进度条1 (8, 16; 360 x 24) that is filled.
    static double bar_filled(const RgbaImage& shot)
    {
        if (shot.empty()) return -1;
        int filled = 0;
        for (int column = 8 + 4; column < 8 + 356; ++column) {
            // Above the percentage text drawn across the bar's middle.
            const std::uint8_t* p = &shot.pixels[((16 + 4) * shot.width + column) * 4];
            filled += p[1] > p[0] + 40 && p[1] > p[2] + 40;  // the bar's green
        }
        return filled / 352.0;
    }

    // Dark (text) pixels in 透明标签_更新内容 (10, 19 in the group box at 8, 48; 328 x 176).
    static int label_text_pixels(const RgbaImage& shot)
    {
        int dark = 0;
        for (int y = 48 + 19; y < 48 + 19 + 176; ++y)
            for (int x = 8 + 10; x < 8 + 10 + 328; ++x) {
                const std::uint8_t* p = &shot.pixels[(y * shot.width + x) * 4];
                dark += p[0] < 100 && p[1] < 100 && p[2] < 100;
            }
        return dark;
    }

    ScratchFolder install, scratch;
    ScratchFolder state;
    SimProcess sim;
    XSession x;
    pid_t client = -1;
};

TEST_F(UpdateOnScreen, ClientHandsOffAndTheUpdaterReplacesItWithAMovingBar)
{
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    namespace fs = std::filesystem;
    fs::copy_file(MARVOLI_CLIENT_PATH, install.path() + "/marvoli");
    fs::copy_file(MARVOLI_UPDATER_PATH, install.path() + "/update");
    // A script that passes the trial run, says when it ran for real, then stops
    // before the bulk that makes the download take a while.
    const std::string new_program =
        "#!/bin/sh\n[ \"$1\" = --self-check ] && exit 0\ntouch \"$(dirname \"$0\")/new-client-started\"\nexit 0\n" +
        distinct_bytes(3 * 1024 * 1024, 3);
    write_whole_file(scratch.path() + "/new-build", new_program);
    ASSERT_TRUE(sim.start(sim_args(
        "127.0.21.3", state.path(),
        {"--version", "2.03", "--update-name", "marvoli", "--update-file", scratch.path() + "/new-build",
         "--update-rate", "600000", "--write-conf", install.path() + "/marvoli.conf", "--request-log", "none"})))
        << sim.stderr_text();

    client = x.start({install.path() + "/marvoli"});
    ASSERT_GT(client, 0);
    const std::string window = first_line(x.run("xdotool search --sync --onlyvisible --classname '^update$'", 60));
    ASSERT_FALSE(window.empty()) << "the updater's window never mapped";
    EXPECT_TRUE(eventually([&] { return client_ended_cleanly(); }, 20s)) << "the client did not end after the hand-off";
    EXPECT_EQ(first_line(x.run("xdotool getwindowname " + window)), reinterpret_cast<const char*>(u8"正在更新..."));
    // The drawing area is the design's size less the frame: no empty strip under the group box.
    EXPECT_NE(x.run("xdotool getwindowgeometry " + window).find("Geometry: 383x263"), std::string::npos);

    // Two looks at the bar while the download runs.
    RgbaImage first_shot;
    double first = 0;
    ASSERT_TRUE(eventually(
        [&] {
            first_shot = window_shot(window, "update_window_first");
            return (first = bar_filled(first_shot)) > 0.02;
        },
        30s));
    std::this_thread::sleep_for(1500ms);
    const double second = bar_filled(window_shot(window, "update_window_second"));
    EXPECT_LT(first, 0.9);
    EXPECT_GT(label_text_pixels(first_shot), 100) << "the notice is not on the label";
    EXPECT_GT(second, first + 0.05) << "the bar did not move: " << first << " then " << second;

    const std::string program = install.path() + "/marvoli";
    ASSERT_TRUE(eventually([&] { return read_whole_file(program) == new_program; }, 60s))
        << "the client was not replaced";
    EXPECT_EQ(file_mode(program) & 0111, 0111u);

    // The success question: the one visible window besides the updater's. Its
    // default "是" starts the new client and ends the updater.
    std::string box;
    ASSERT_TRUE(eventually(
        [&] {
            std::istringstream ids(x.run("xdotool search --onlyvisible --classname ."));
            for (std::string id; std::getline(ids, id);)
                if (!id.empty() && id != window) box = id;
            return !box.empty();
        },
        30s));
    EXPECT_EQ(first_line(x.run("xdotool getwindowname " + box)), reinterpret_cast<const char*>(u8"信息："));
    x.run("xdotool key --window " + box + " Return");
    EXPECT_TRUE(eventually([&] { return x.run("xdotool search --onlyvisible --classname '^update$'").empty(); }, 20s))
        << "the updater did not end after its success question";
    EXPECT_TRUE(eventually([&] { return fs::exists(install.path() + "/new-client-started"); }, 20s))
        << "the new client was not started";
    for (const auto& entry : fs::directory_iterator(install.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// A name with Chinese characters and a blank travels from the real client to
// the real updater whole, and the updater writes exactly that file beside it.
TEST_F(UpdateOnScreen, ANameWithABlankIsWrittenExactly)
{
    ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
    namespace fs = std::filesystem;
    fs::copy_file(MARVOLI_CLIENT_PATH, install.path() + "/marvoli");
    fs::copy_file(MARVOLI_UPDATER_PATH, install.path() + "/update");
    const std::string name = reinterpret_cast<const char*>(u8"新版 客户端");
    const std::string new_program = "#!/bin/sh\nexit 0\n";
    write_whole_file(scratch.path() + "/new-build", new_program);
    ASSERT_TRUE(
        sim.start(sim_args("127.0.21.4", state.path(),
                           {"--version", "2.03", "--update-name", name, "--update-file", scratch.path() + "/new-build",
                            "--write-conf", install.path() + "/marvoli.conf", "--request-log", "none"})))
        << sim.stderr_text();

    client = x.start({install.path() + "/marvoli"});
    ASSERT_GT(client, 0);
    const std::string written = install.path() + "/" + name;
    EXPECT_TRUE(eventually([&] { return fs::exists(written) && read_whole_file(written) == new_program; }, 60s))
        << "the named file was not written";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(install.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected = {"marvoli", "marvoli.conf", "update", name};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

}  // namespace
