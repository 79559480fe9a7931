// The update worker on Windows from the app-init request to the outcome: the
// name rule before anything is asked for, a whole update, and a failed one
// after which the old client is offered and started with the hand-off to the
// updater switched off.

#include <gtest/gtest.h>

// <windows.h> declares a function UpdateWindow, which would hide the updater's
// window class of that name.
#define UpdateWindow UpdateWindow_of_the_platform
#include <windows.h>
#undef UpdateWindow

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/updater/loopback_file_server_win32.h"
#include "tests/updater/recording_update_window.h"
#include "tests/updater/windows_test_files.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/staged_download.h"
#include "updater/update_state.h"

namespace fs = std::filesystem;

namespace {

const std::string update_failed = "更新失败！请联系管理员";
const std::string restart_question = "是否打开原来的软件？（本次不再检查更新）";
const std::string success_question = "更新成功！是否现在打开新版软件？";
const std::string old_client = "the installed client, version 2.02";

// An installation folder with a client, its settings and a server that offers
// `new_client` with the given digest.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("marvoli-worker-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "marvoli.exe", std::ios::binary) << old_client;
        std::ofstream(folder / "marvoli.conf", std::ios::binary) << "app_key = x\n";
        allocate_download_callback_methods();
        app_key = "updaterkeyfortheworker123";
        update_public_key.clear();
        run_directory = utf8(folder);
        target_name = "marvoli";
    }
    void TearDown() override
    {
        progress_enabled = false;
        progress_target = nullptr;
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // `served` shapes the answer to the download; its body is the new client.
    std::unique_ptr<LoopbackFileServer> serve(const std::string& sha256, ServedFile served = {})
    {
        served.body = new_client;
        auto server = std::make_unique<LoopbackFileServer>(served);
        // The answer names the server's own address, known once it listens.
        const std::string file = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        server->set_post_answer(R"({"code":1,"data":{"version":"2.03","name":"marvoli","notice":"n","updateurl":")" +
                                server->url(file) + R"(","sha256":")" + sha256 + R"("}})");
        app_init_url = server->url("/api/app/appinit/");
        return server;
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    const std::string new_client = std::string(256 * 1024, 'n') + "version 2.03";
    fs::path folder;
    RecordingUpdateWindow window;
};

class RefusedName : public WorkerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedName, WritesNothingAndAsksForNothing)
{
    const auto server = serve(sha256_hex(new_client));
    target_name = GetParam();
    run_update(window);
    EXPECT_EQ(server->answered(), 0);
    EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli.conf", "marvoli.exe"}));
    EXPECT_EQ(read_file(folder / "marvoli.exe"), old_client);
    EXPECT_EQ(read_file(folder / "marvoli.conf"), "app_key = x\n");
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedName,
                         ::testing::Values("..\\escape_client", "../escape_client", "c:escape", "update",
                                           "marvoli.conf", "", "sub\\marvoli"),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(WorkerTest, AWholeUpdateReplacesTheClientAndOffersTheNewOne)
{
    const auto server = serve(sha256_hex(new_client));
    run_update(window);
    EXPECT_EQ(server->posts(), 1);
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_EQ(window.ended(), 1);
    EXPECT_TRUE(read_file(folder / "marvoli.exe") == new_client);
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli.conf", "marvoli.exe"}));
}

TEST_F(WorkerTest, AFailedUpdateStartsTheOldClientWithoutHandOff)
{
    // The old client is a program that notes how it was started.
    fs::copy_file(own_folder() / "update_probe.exe", folder / "marvoli.exe", fs::copy_options::overwrite_existing);
    const std::string installed = read_file(folder / "marvoli.exe");
    const auto server = serve(std::string(64, '0'));
    window.answer_questions(true);
    run_update(window);
    EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_TRUE(read_file(folder / "marvoli.exe") == installed) << "the old client changed";
    const fs::path started = folder / "client-started.txt";
    for (int wait = 0; wait < 100 && read_file(started).empty(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(read_file(started), "1");
    EXPECT_EQ(window.ended(), 1);
}

// A download that does not end within the deadline fails with a message that
// says so, and the old client stays as it was.
TEST_F(WorkerTest, ADownloadPastTheDeadlineSaysSoAndKeepsTheOldClient)
{
    const auto server = serve(sha256_hex(new_client), {.hold_after = 64 * 1024});
    update_download_deadline_ms = 500;
    run_update(window);
    update_download_deadline_ms = update_download_deadline_default_ms;
    EXPECT_EQ(window.messages(), std::vector<std::string>{"更新失败！下载超时，请稍后再试"});
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(read_file(folder / "marvoli.exe"), old_client);
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli.conf", "marvoli.exe"}));
}

}  // namespace
