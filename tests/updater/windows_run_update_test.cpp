// The update worker on Windows from the app-init request to the outcome: the
// name rule before anything is asked for, a whole update, and a failed one
// after which the old client is offered and started with the hand-off to the
// updater switched off; a cancel mid-download, and a client that still runs.

#include <gtest/gtest.h>

// <windows.h> declares a function UpdateWindow, which would hide the updater's
// window class of that name.
#define UpdateWindow UpdateWindow_of_the_platform
#include <windows.h>
#undef UpdateWindow

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "common/text/encoding.h"
#include "platform/net/net_settings.h"
#include "tests/updater/loopback_file_server_win32.h"
#include "tests/updater/other_machine_build.h"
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
        update_cancelled.store(false);
        update_settled.store(false);
    }
    void TearDown() override
    {
        wait_for_abandoned_download();
        update_cancelled.store(false);
        update_settled.store(false);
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

    // A build that passes the trial run, with bytes of its own past its image.
    std::string new_client = read_file(own_folder() / "trial_build_passes.exe") + std::string(256 * 1024, 'n');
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
                                           "marvoli.conf", "", "sub\\marvoli",
                                           // Devices, which the platform would open in place of a file.
                                           "COM1", "AUX", "nul.txt", "CON.", "con .txt", "lpt9", "CONOUT$",
                                           // The updater and the uninstaller in other letters are the same files.
                                           "Update", "uPdAtE", "UNINSTALL",
                                           // Names the platform refuses or changes.
                                           "a?b", "new ", "marvoli."),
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
    // The replaced client stays beside it until the new one has come up.
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli-previous.exe", "marvoli-update-pending", "marvoli.conf",
                                                   "marvoli.exe"}));
    EXPECT_EQ(read_file(folder / "marvoli-previous.exe"), old_client);
}

struct ChineseFolderCase {
    std::string target_utf8;  // the name the update is written under
    bool with_digest;         // the answer carries data.sha256
};

void PrintTo(const ChineseFolderCase& c, std::ostream* out)
{
    *out << "\"" << c.target_utf8 << "\"" << (c.with_digest ? " with data.sha256" : " without data.sha256");
}

class ChineseFolder : public WorkerTest, public ::testing::WithParamInterface<ChineseFolderCase> {
protected:
    void SetUp() override
    {
        WorkerTest::SetUp();
        // A per-user install under a Chinese user name.
        const fs::path chinese = folder / fs::u8path(reinterpret_cast<const char*>(u8"张三 的软件"));
        fs::create_directories(chinese);
        fs::rename(folder / "marvoli.exe", chinese / "marvoli.exe");
        fs::rename(folder / "marvoli.conf", chinese / "marvoli.conf");
        outer_ = folder;
        folder = chinese;
        run_directory = utf8(folder);
    }
    void TearDown() override
    {
        folder = outer_;
        WorkerTest::TearDown();
    }
    fs::path outer_;
};

// Everything the update does in its folder (the staging folder, the checks,
// the program file's permissions, the in-use check, the replace) goes by
// UTF-8 paths, so a folder and a name outside ASCII install like any other.
TEST_P(ChineseFolder, AnUpdateInstallsThere)
{
    const std::string target = GetParam().target_utf8;
    target_name = utf8_to_gbk(target);
    const auto server = serve(GetParam().with_digest ? sha256_hex(new_client) : std::string());
    run_update(window);
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_TRUE(read_file(folder / fs::u8path(target + ".exe")) == new_client);
    std::vector<std::string> expected{"marvoli-update-pending", "marvoli.conf", "marvoli.exe"};
    if (target != "marvoli") expected.push_back(target + ".exe");
    // Only a replaced client is kept.
    if (target == "marvoli") expected.push_back("marvoli-previous.exe");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries(), expected);
    if (target == "marvoli") EXPECT_EQ(read_file(folder / "marvoli-previous.exe"), old_client);
}

INSTANTIATE_TEST_SUITE_P(Names, ChineseFolder,
                         ::testing::Values(ChineseFolderCase{"marvoli", true}, ChineseFolderCase{"marvoli", false},
                                           ChineseFolderCase{reinterpret_cast<const char*>(u8"新版"), true},
                                           ChineseFolderCase{reinterpret_cast<const char*>(u8"新版"), false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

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

// The trial run before the install: builds that crash, hang, fail, are no
// program or are for another machine are refused, and the old client and its
// folder stay as they were; the real client passes and is installed.
struct RefusedBuild {
    const char* name;
    std::string (*build)();
    std::string refusal;  // the start of the failure text
};

std::string trial_build(const char* kind)
{
    return read_file(own_folder() / (std::string("trial_build_") + kind + ".exe"));
}
std::string refused(const std::string& reason) { return "更新失败！新版软件" + reason; }

const RefusedBuild refused_builds[] = {
    {"crashes", [] { return trial_build("crashes"); }, refused("试运行时崩溃（代码 0xC000001D）")},
    {"hangs", [] { return trial_build("hangs"); }, refused("试运行 10 秒未结束")},
    {"fails", [] { return trial_build("fails"); }, refused("试运行失败（退出码 1）")},
    {"not_a_program", [] { return std::string("this is a page of text, not a program\r\n"); },
     refused("无法在本机运行")},
    {"other_machine", [] { return for_another_machine(trial_build("passes")); }, refused("无法在本机运行")},
};

class TrialRun : public WorkerTest, public ::testing::WithParamInterface<RefusedBuild> {};

TEST_P(TrialRun, RefusesTheBuildAndKeepsTheOldClient)
{
    new_client = GetParam().build();
    const auto server = serve(sha256_hex(new_client));
    run_update(window);
    ASSERT_EQ(window.messages().size(), 1u);
    const std::string shown = window.messages().front();
    EXPECT_TRUE(shown.starts_with(GetParam().refusal)) << shown;
    EXPECT_TRUE(shown.ends_with("已保留原来的软件。")) << shown;
    EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
    EXPECT_EQ(read_file(folder / "marvoli.exe"), old_client);
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli.conf", "marvoli.exe"})) << "the staged build was left";
}

INSTANTIATE_TEST_SUITE_P(Builds, TrialRun, ::testing::ValuesIn(refused_builds),
                         [](const auto& info) { return std::string(info.param.name); });

// The real client reads its settings, loads its skin engine and builds its
// window in check mode.
TEST_F(WorkerTest, TheRealClientPassesItsTrialAndIsInstalled)
{
    new_client = read_file(own_folder().parent_path().parent_path() / "client" / "marvoli.exe");
    ASSERT_FALSE(new_client.empty());
    const auto server = serve(sha256_hex(new_client));
    run_update(window);
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_TRUE(read_file(folder / "marvoli.exe") == new_client);
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli-previous.exe", "marvoli-update-pending", "marvoli.conf",
                                                   "marvoli.exe"}));
}

// Waits for what the recording window shows; false after a minute.
template <typename Condition>
bool shows(Condition condition)
{
    for (int wait = 0; wait < 6000 && !condition(); ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

const std::string cancel_question = "已取消更新。是否打开原来的软件？（本次不再检查更新）";
const std::string in_use = "程序仍在运行，请先关闭它";

TEST_F(WorkerTest, CancelMidDownloadStopsItAndKeepsTheOldClient)
{
    const auto server = serve(sha256_hex(new_client), {.pause_between_chunks_ms = 200});
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(shows([&] { return !window.positions().empty(); })) << "the download never started";
    request_update_cancel();
    worker.join();
    EXPECT_EQ(window.questions(), std::vector<std::string>{cancel_question});
    EXPECT_TRUE(window.messages().empty());
    EXPECT_EQ(window.ended(), 1);
    wait_for_abandoned_download();
    EXPECT_LT(server->body_bytes_sent(), new_client.size()) << "the download was not stopped";
    EXPECT_EQ(read_file(folder / "marvoli.exe"), old_client);
    EXPECT_EQ(entries(), (std::vector<std::string>{"marvoli.conf", "marvoli.exe"}));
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

// Windows cannot write a program while it runs: the updater says so, waits,
// and goes on by itself once the program has ended.
TEST_F(WorkerTest, RunningClientIsNamedAndWaitedFor)
{
    fs::copy_file(own_folder() / "update_probe.exe", folder / "marvoli.exe", fs::copy_options::overwrite_existing);
    const std::string installed = read_file(folder / "marvoli.exe");
    std::wstring command = L"\"" + (folder / "marvoli.exe").wstring() + L"\" run";
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(
        ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    ASSERT_TRUE(shows([&] { return fs::exists(folder / "running.txt"); }));
    const auto server = serve(sha256_hex(new_client));
    std::thread worker([this] { run_update(window); });
    ASSERT_TRUE(shows([&] {
        const auto captions = window.captions();
        return std::find(captions.begin(), captions.end(), in_use) != captions.end();
    })) << "no word that the client runs";
    EXPECT_EQ(server->body_bytes_sent(), 0u) << "downloaded while the client ran";
    EXPECT_TRUE(read_file(folder / "marvoli.exe") == installed);

    std::ofstream(folder / "stop.txt") << "stop";
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    worker.join();
    EXPECT_EQ(window.questions(), std::vector<std::string>{success_question});
    EXPECT_TRUE(read_file(folder / "marvoli.exe") == new_client);
    EXPECT_EQ(window.labels().back(), "n");
}

// The platform's file download trusts the system's roots only: a failed
// HTTPS download says that ca_file does not apply to it.
TEST_F(WorkerTest, FailedHttpsDownloadWithACaFileSaysTheSettingDoesNotApply)
{
    const auto server = serve(sha256_hex(new_client));
    server->set_post_answer(R"({"code":1,"data":{"notice":"n","updateurl":"https://127.0.0.1:1/file"}})");
    std::ofstream(folder / "ca.pem") << "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n";
    ASSERT_EQ(net_set_extra_ca_file(utf8(folder / "ca.pem")), "");
    run_update(window);
    net_set_extra_ca_file("");
    EXPECT_EQ(window.messages(), std::vector<std::string>{update_failed});
    ASSERT_FALSE(window.labels().empty());
    EXPECT_NE(window.labels().back().find("ca_file"), std::string::npos) << window.labels().back();
    EXPECT_EQ(read_file(folder / "marvoli.exe"), old_client);
}

}  // namespace
