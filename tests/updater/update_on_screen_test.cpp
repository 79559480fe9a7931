// End to end on a private X display: the simulator announces a newer version,
// the real client hands off to the real updater beside it, which downloads the
// throttled update with a moving bar, replaces the client, reports success and
// starts the new client when asked to. And the real updater against a loopback
// app-init endpoint of the test's own: notices of every size, the Cancel
// button, and a target that is still running.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/ui/png_decode.h"
#include "tests/client/x_session.h"
#include "tests/sim/sim_harness.h"
#include "tests/updater/update_server.h"
#include "tests/updater/update_test_support.h"

namespace {

using namespace std::chrono_literals;

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The updater's drawing area: the design's less the frame, plus the Cancel button's row.
constexpr int window_width = 383, window_height = 263 + 36;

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
        x.run("import -window root -crop " + std::to_string(window_width) + "x" + std::to_string(window_height) + "+" +
                  std::to_string(left) + "+" + std::to_string(top) + " +repage " + path,
              30);
        const std::string png = read_whole_file(path);
        RgbaImage shot = decode_png_rgba(Bytes(png.begin(), png.end()));
        if (shot.width != window_width || shot.height != window_height) return {};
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
        if (shot.empty()) return -1;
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
    // A new client that comes up (new_client_builds/), with the bulk after its image.
    const std::string new_program = read_whole_file(NEW_CLIENT_COMES_UP_PATH) + distinct_bytes(3 * 1024 * 1024, 3);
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
    // (The updater waits while the client is still on its way out.)
    const std::string updating = reinterpret_cast<const char*>(u8"正在更新...");
    EXPECT_TRUE(eventually([&] { return first_line(x.run("xdotool getwindowname " + window)) == updating; }, 20s));
    EXPECT_EQ(first_line(x.run("xdotool getwindowname " + window)), updating);
    // The drawing area is the design's size less the frame: no empty strip under the group box.
    EXPECT_NE(x.run("xdotool getwindowgeometry " + window).find("Geometry: 383x299"), std::string::npos);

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
    EXPECT_TRUE(eventually([&] { return read_whole_file(install.path() + "/started") == "came up:1"; }, 20s))
        << "the new client was not started under watch, or did not come up";
    EXPECT_FALSE(fs::exists(install.path() + "/marvoli-previous")) << "the update was not kept";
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

    const std::string errors = scratch.path() + "/client-errors";
    client = x.start({install.path() + "/marvoli"}, errors);
    ASSERT_GT(client, 0);
    const std::string written = install.path() + "/" + name;
    EXPECT_TRUE(eventually([&] { return fs::exists(written) && read_whole_file(written) == new_program; }, 60s))
        << "the named file was not written; the client and the updater said:\n"
        << read_whole_file(errors);
    // The download's staging folder goes just after the file is in place; the
    // new client has not been started, so the update waits for it to come up.
    std::vector<std::string> expected = {"marvoli", "marvoli-update-pending", "marvoli.conf", "update", name};
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(eventually([&] { return install.entries() == expected; }, 10s));
    EXPECT_EQ(install.entries(), expected);
}

// The updater alone, against the test's own app-init endpoint: started as the
// client starts it, beside an old client that records how it was started.
class UpdaterOnScreen : public UpdateOnScreen {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(x.display().empty()) << "Xvfb did not start";
        ASSERT_GT(server.base_url().size(), 7u);
        std::filesystem::copy_file(MARVOLI_UPDATER_PATH, install.path() + "/update");
        write_whole_file(old_client(), old_client_script, 0755);
        old_bytes = old_client_script;
        new_program = passing_build(2 * 1024 * 1024, 5);
        ::setenv("MARVOLI_APP_INIT_URL", server.app_init_url().c_str(), 1);
        ::setenv("MARVOLI_APP_KEY", "updaterkeyfortheworker123", 1);
    }
    void TearDown() override
    {
        if (updater > 0) stop_process(updater);
        if (running_target > 0) stop_process(running_target);
        ::unsetenv("MARVOLI_APP_INIT_URL");
        ::unsetenv("MARVOLI_APP_KEY");
        server.release_held();
    }

    std::string old_client() const { return install.path() + "/marvoli"; }
    // Announces the file with `notice` (UTF-8) and serves it as `serving`.
    void announce(const std::string& notice, FileServing serving)
    {
        server.set_file(new_program, serving);
        std::string escaped;
        for (char c : notice)
            escaped += c == '\n' ? std::string("\\n") : c == '\r' ? std::string("\\r") : std::string(1, c);
        server.set_app_init_answer(R"({"code":1,"data":{"version":"2.03","name":"marvoli","notice":")" + escaped +
                                   R"(","updateurl":")" + server.file_url() + "\"}}");
    }
    // Starts the updater and finds its window; empty when it did not map.
    std::string start_updater()
    {
        updater = x.start({install.path() + "/update", "marvoli"});
        return first_line(x.run("xdotool search --sync --onlyvisible --classname '^update$'", 60));
    }
    bool updater_alive() const
    {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(updater), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }
    long updater_rss_kib() const
    {
        std::ifstream status("/proc/" + std::to_string(updater) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }
    // The one visible window besides the updater's (its message or question box).
    std::string other_window(const std::string& window)
    {
        std::string box;
        eventually(
            [&] {
                std::istringstream ids(x.run("xdotool search --onlyvisible --classname ."));
                for (std::string id; std::getline(ids, id);)
                    if (!id.empty() && id != window) box = id;
                return !box.empty();
            },
            30s);
        return box;
    }
    // Clicks a point of the updater's drawing area.
    void click(const std::string& window, int left, int top)
    {
        x.run("xdotool mousemove --window " + window + " " + std::to_string(left) + " " + std::to_string(top) +
              " click 1");
    }
    std::string caption(const std::string& window) { return first_line(x.run("xdotool getwindowname " + window)); }

    static constexpr const char* old_client_script =
        "#!/bin/sh\nprintf 'old client:%s' \"${MARVOLI_SKIP_UPDATE-unset}\" > \"$(dirname \"$0\")/started\"\n";
    UpdateServer server{"127.0.21.11"};
    std::string old_bytes, new_program;
    pid_t updater = -1, running_target = -1;
};

struct NoticeCase {
    const char* name;
    std::string notice;  // UTF-8
};

class NoticeOnScreen : public UpdaterOnScreen, public ::testing::WithParamInterface<NoticeCase> {};

// The notice is on the label, the updater goes on (X would refuse a long
// unbroken run drawn as one request and end it), and it stays small.
TEST_P(NoticeOnScreen, IsShownAndTheUpdaterStaysUpAndSmall)
{
    announce(GetParam().notice, FileServing::held_halfway);
    const std::string window = start_updater();
    ASSERT_FALSE(window.empty()) << "the updater's window never mapped";
    ASSERT_TRUE(server.wait_until_held(60)) << "the download never started";
    RgbaImage shot;
    EXPECT_TRUE(eventually(
        [&] {
            shot = window_shot(window, std::string("notice_") + GetParam().name);
            return label_text_pixels(shot) > 100;
        },
        30s))
        << "the notice is not on the label";
    EXPECT_TRUE(updater_alive()) << "the updater ended while showing the notice";
    EXPECT_EQ(caption(window), reinterpret_cast<const char*>(u8"正在更新..."));
#ifndef __SANITIZE_ADDRESS__
    // (The sanitizers' own bookkeeping would not fit such a bound.)
    EXPECT_LT(updater_rss_kib(), 100 * 1024);
#endif
}

std::string repeated(const std::string& piece, std::size_t bytes)
{
    std::string text;
    while (text.size() + piece.size() <= bytes) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Notices, NoticeOnScreen,
    ::testing::Values(NoticeCase{"long_unbroken_run", std::string(300 * 1024, 'a')},
                      NoticeCase{"long_with_breaks", repeated(std::string(120, 'b') + "\r\n", 1024 * 1024)},
                      NoticeCase{"one_mebibyte_chinese",
                                 repeated(reinterpret_cast<const char*>(u8"更新说明"), 1024 * 1024)},
                      // The largest that fits in an answer of at most 8 MiB.
                      NoticeCase{"eight_mebibytes", std::string(8 * 1024 * 1024 - 4096, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

std::string screenshot_path(const std::string& name)
{
    std::filesystem::create_directories(MARVOLI_OUT_DIR);
    return std::string(MARVOLI_OUT_DIR) + "/" + name;
}

// Cancel mid-download: the download stops, the old client is byte for byte as
// it was, and "是" starts it with the update check skipped once.
TEST_F(UpdaterOnScreen, CancelMidDownloadOffersTheUntouchedOldClient)
{
    announce("cancel me", FileServing::held_halfway);
    const std::string window = start_updater();
    ASSERT_FALSE(window.empty()) << "the updater's window never mapped";
    ASSERT_TRUE(server.wait_until_held(60));
    window_shot(window, screenshot_path("updater-cancel-button"));
    // The Cancel button sits under the group box, right-aligned with it.
    click(window, 8 + 360 - 40, 48 + 208 + 6 + 13);
    const std::string box = other_window(window);
    ASSERT_FALSE(box.empty()) << "no question after Cancel";
    EXPECT_EQ(caption(window), reinterpret_cast<const char*>(u8"已取消更新"));
    x.run("xdotool key --window " + box + " Return");  // "是"
    EXPECT_TRUE(eventually([&] { return std::filesystem::exists(install.path() + "/started"); }, 20s))
        << "the old client was not started";
    EXPECT_EQ(read_whole_file(install.path() + "/started"), "old client:1");
    EXPECT_TRUE(eventually([&] { return !updater_alive(); }, 20s)) << "the updater did not end";
    EXPECT_EQ(read_whole_file(old_client()), old_bytes);
    for (const auto& entry : std::filesystem::directory_iterator(install.path()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

// A client that still runs: the updater says so and downloads nothing; once
// the program has been closed it goes on by itself and replaces it.
TEST_F(UpdaterOnScreen, RunningTargetIsNamedAndTheUpdateGoesOnOnceItIsClosed)
{
    std::filesystem::remove(old_client());
    std::filesystem::copy_file("/bin/sleep", old_client());
    old_bytes = read_whole_file(old_client());
    running_target = x.start({old_client(), "300"});
    announce("in use", FileServing::whole);
    const std::string window = start_updater();
    ASSERT_FALSE(window.empty()) << "the updater's window never mapped";
    const std::string in_use = reinterpret_cast<const char*>(u8"程序仍在运行，请先关闭它");
    ASSERT_TRUE(eventually([&] { return caption(window) == in_use; }, 30s)) << caption(window);
    const RgbaImage shot = window_shot(window, screenshot_path("updater-in-use"));
    EXPECT_GT(label_text_pixels(shot), 100) << "the in-use line is not on the label";
    EXPECT_EQ(read_whole_file(old_client()), old_bytes);

    stop_process(running_target);
    running_target = -1;
    EXPECT_TRUE(eventually([&] { return read_whole_file(old_client()) == new_program; }, 60s))
        << "the update did not go on after the program was closed";
    const std::string box = other_window(window);
    ASSERT_FALSE(box.empty());
    x.run("xdotool key --window " + box + " Escape");  // "否": the new client is not started
    EXPECT_TRUE(eventually([&] { return !updater_alive(); }, 20s)) << "the updater did not end";
}

}  // namespace
