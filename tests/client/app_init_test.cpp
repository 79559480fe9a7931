// The app-init call at window creation against a real marvoli-sim on its own
// loopback address: what the endpoint's version, name and notice do to the
// window, and the hand-off to an updater that records how it was started.

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef _WIN32
// <windows.h> first: the process snapshot builds on its types.
#include <windows.h>

#include <tlhelp32.h>
#endif

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "client/app_init.h"
#include "client/client_state.h"
#include "client/program_end.h"
#include "client/window/window_events.h"
#include "common/text/encoding.h"
#include "tests/client/recording_window.h"
#include "tests/sim/sim_harness.h"
#include "tests/test_environment.h"

namespace {

constexpr const char* sim_address = "127.0.20.1";
constexpr const char* test_key = "k3y0fth3app1n1tt3st5abcde";
constexpr const char* full_caption = "Marvoli - Pellik - 仅供学习交流 v2.02";

// Function-pointer hooks cannot capture: the fixture talks to them through these.
Settings settings_for_test;
std::string updater_folder_for_test;
int program_end_calls = 0;
int program_exit_code = -1;

Settings read_test_settings() { return settings_for_test; }
std::string test_updater_folder() { return updater_folder_for_test; }
void record_program_end(int exit_code)
{
    ++program_end_calls;
    program_exit_code = exit_code;
}

// An updater that writes how many arguments it got, then each on a line of its own.
constexpr const char* recording_updater = R"(#!/bin/sh
out="$(dirname "$0")/arguments"
printf '%s' "$#" > "$out.tmp"
for argument in "$@"; do printf '\n%s' "$argument" >> "$out.tmp"; done
mv "$out.tmp" "$out"
)";

// The stand-in updater is a shell script that records how it was started; the
// Windows client starts update.exe through the shell instead, and the updater's
// own tests cover that form. The tests that need the script to run are Linux only.
#ifdef _WIN32
#define SKIP_WITHOUT_SCRIPT_UPDATER() GTEST_SKIP() << "the recording updater is a POSIX shell script"
#else
#define SKIP_WITHOUT_SCRIPT_UPDATER() (void)0
#endif

class AppInitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        release_client_state();
        replace_program_end(record_program_end);
        replace_updater_folder(test_updater_folder);
        updater_folder_for_test = client_folder.path();
        program_end_calls = 0;
        program_exit_code = -1;
        settings_for_test = default_settings();
        settings_for_test.app_key = test_key;
    }
    void TearDown() override
    {
        replace_program_end(nullptr);
        replace_updater_folder(nullptr);
        release_client_state();
    }

    // A simulator that announces `version` (and whatever `extra` adds).
    void start_sim(const std::string& version, std::vector<std::string> extra = {})
    {
        extra.insert(extra.end(), {"--app-key", test_key, "--version", version, "--request-log", "none"});
        ASSERT_TRUE(sim.start(sim_args(sim_address, state.path(), extra))) << sim.stderr_text();
        settings_for_test.app_init_url = sim.url("app") + "/api/app/appinit/";
    }

    void install_updater()
    {
        const std::string path = client_folder.path() + "/update";
        std::ofstream(path) << recording_updater;
        ::chmod(path.c_str(), 0755);
    }

    // The arguments the updater was started with, once it has written them;
    // nullopt when it did not run within the wait.
    std::optional<std::vector<std::string>> updater_arguments(std::chrono::seconds wait = std::chrono::seconds(20))
    {
        const std::string path = client_folder.path() + "/arguments";
        for (auto deadline = std::chrono::steady_clock::now() + wait; std::chrono::steady_clock::now() < deadline;) {
            if (std::filesystem::exists(path)) {
                // The count, then a line break before each argument.
                const std::string text = read_file(path);
                std::vector<std::string> arguments;
                std::size_t at = text.find('\n');
                const std::string count = text.substr(0, at);
                while (at != std::string::npos) {
                    const std::size_t next = text.find('\n', at + 1);
                    arguments.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
                    at = next;
                }
                EXPECT_EQ(std::to_string(arguments.size()), count);
                return arguments;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    bool updater_ran_briefly() { return updater_arguments(std::chrono::seconds(1)).has_value(); }

    ScratchFolder client_folder;
    ScratchFolder state;
    SimProcess sim;
    RecordingWindow window;
};

struct VersionCase {
    const char* version;
    bool newer;
};

class AnnouncedVersion : public AppInitTest, public ::testing::WithParamInterface<VersionCase> {};

// Versions are compared as texts, byte by byte, with the client's "2.02".
TEST_P(AnnouncedVersion, HandsOffOnlyWhenTheTextSortsAfterTheOwnVersion)
{
    SKIP_WITHOUT_SCRIPT_UPDATER();
    start_sim(GetParam().version, {"--update-name", "marvoli"});
    install_updater();
    on_window_created(window, read_test_settings);

    if (GetParam().newer) {
        EXPECT_EQ(program_end_calls, 1);
        EXPECT_EQ(program_exit_code, 0);
        // The client ended before its caption got the version.
        EXPECT_EQ(window.caption(), main_window_design_caption);
        EXPECT_EQ(updater_arguments(), std::vector<std::string>{"marvoli"});
    } else {
        EXPECT_EQ(program_end_calls, 0);
        EXPECT_EQ(window.caption(), full_caption);
        EXPECT_FALSE(updater_ran_briefly());
    }
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(update_name, "marvoli");
}

INSTANTIATE_TEST_SUITE_P(Versions, AnnouncedVersion,
                         ::testing::Values(VersionCase{"2.02", false}, VersionCase{"2.03", true},
                                           VersionCase{"2.1", true}, VersionCase{"3", true}, VersionCase{"10.0", false},
                                           VersionCase{"1.99", false}, VersionCase{"2.02 ", true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(AppInitTest, NumericVersionReadsAsItsShortestTextAndHandsOff)
{
    SKIP_WITHOUT_SCRIPT_UPDATER();
    start_sim("2.10", {"--fault", "appinit=numversion", "--update-name", "marvoli"});
    install_updater();
    on_window_created(window, read_test_settings);
    // 2.10 as a JSON number reads "2.1", still newer than "2.02".
    EXPECT_EQ(program_end_calls, 1);
    EXPECT_EQ(updater_arguments(), std::vector<std::string>{"marvoli"});
}

TEST_F(AppInitTest, NoticeFillsTheUpdateLogAndReplacesItsText)
{
    start_sim("2.02", {"--notice", utf8(u8"新版本说明\r\n第二行")});
    window.texts[Control::编辑框_更新记录] = "old text";
    on_window_created(window, read_test_settings);
    EXPECT_EQ(window.texts[Control::编辑框_更新记录], "新版本说明\r\n第二行");
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.caption(), full_caption);
}

TEST_F(AppInitTest, NoAnswerShowsOneBoxAndLeavesTheUpdateLogEmpty)
{
    // A port on this address that nothing listens on: the connection is refused.
    settings_for_test.app_init_url = std::string("http://") + sim_address + ":9/api/app/appinit/";
    install_updater();
    window.texts[Control::编辑框_更新记录] = "old text";
    on_window_created(window, read_test_settings);

    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "网络请求连接失败！请检查网络是否正常。");
    EXPECT_FALSE(window.messages[0].title.has_value());  // the box's caption is "信息："
    EXPECT_EQ(window.texts[Control::编辑框_更新记录], "");
    EXPECT_EQ(program_end_calls, 0);
    EXPECT_EQ(window.caption(), full_caption);
    EXPECT_FALSE(updater_ran_briefly());
}

TEST_F(AppInitTest, AnswerThatIsNotJsonCountsAsNoAnswer)
{
    start_sim("2.03", {"--fault", "appinit=notjson"});
    install_updater();
    on_window_created(window, read_test_settings);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "网络请求连接失败！请检查网络是否正常。");
    EXPECT_EQ(program_end_calls, 0);
}

TEST_F(AppInitTest, NewerVersionWithoutUpdaterLetsTheClientRunOn)
{
    start_sim("2.03");
    // A folder of that name is not the updater.
    std::filesystem::create_directory(client_folder.path() + "/update");
    on_window_created(window, read_test_settings);
    EXPECT_EQ(program_end_calls, 0);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.caption(), full_caption);
}

struct HandOffCase {
    std::string name;       // data.name, as the endpoint sends it (UTF-8)
    std::string parameter;  // the parameter text the updater is started with
};

class HandOff : public AppInitTest, public ::testing::WithParamInterface<HandOffCase> {};

// The shell layer hands the parameter text over whole; a name with a blank
// goes in quotes, so that the updater's command-line rules give it back whole.
TEST_P(HandOff, PassesTheNameAsOneParameterTextThatKeepsItsBlanks)
{
    SKIP_WITHOUT_SCRIPT_UPDATER();
    start_sim("2.03", {"--update-name", GetParam().name});
    install_updater();
    on_window_created(window, read_test_settings);
    EXPECT_EQ(update_name, utf8_to_gbk(GetParam().name));
    EXPECT_EQ(program_end_calls, 1);
    EXPECT_EQ(updater_arguments(), std::vector<std::string>{GetParam().parameter});
}

INSTANTIATE_TEST_SUITE_P(Names, HandOff,
                         ::testing::Values(HandOffCase{"marvoli", "marvoli"}, HandOffCase{utf8(u8"新版"), "新版"},
                                           HandOffCase{utf8(u8"新 client"), "\"新 client\""},
                                           HandOffCase{"new  client", "\"new  client\""}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

#ifdef _WIN32
// Ends the updater this test copied beside the client, found by its program
// file, by its process id; returns how many it ended. Once it has written the
// new client the updater asks whether to start it and would wait for ever.
int end_updater_at(const std::filesystem::path& program)
{
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    int ended = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE,
                                             entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t image[MAX_PATH * 2];
        DWORD length = MAX_PATH * 2;
        std::error_code error;
        if (::QueryFullProcessImageNameW(process, 0, image, &length) &&
            std::filesystem::equivalent(std::filesystem::path(std::wstring(image, length)), program, error)) {
            ended += ::TerminateProcess(process, 0) != FALSE;
            ::WaitForSingleObject(process, 10'000);
        }
        ::CloseHandle(process);
    }
    ::CloseHandle(snapshot);
    return ended;
}

struct UpdaterHandOffCase {
    std::string name;    // data.name (UTF-8)
    std::string folder;  // the client's folder under the scratch folder (UTF-8); "": the scratch folder itself
    bool signed_update;  // the settings carry the simulator's update_public_key
};

void PrintTo(const UpdaterHandOffCase& c, std::ostream* out)
{
    *out << "\"" << c.name << "\" in \"" << c.folder << "\"" << (c.signed_update ? ", signed" : "");
}

class HandOffToTheUpdater : public AppInitTest, public ::testing::WithParamInterface<UpdaterHandOffCase> {};

// The value of `key` in the settings file the simulator wrote; empty when it has none.
std::string written_setting(const std::filesystem::path& conf, std::string_view key)
{
    std::ifstream file(conf, std::ios::binary);
    const std::string prefix = std::string(key) + " = ";
    for (std::string line; std::getline(file, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return {};
}

// The real client code hands the name to the real updater, started by the
// shell: a Chinese name and one with a blank arrive whole, whatever the
// machine's ANSI code page, and the updater writes exactly that file, also
// when its own folder has a Chinese name (a per-user install under a Chinese
// user name) and when the file must carry a valid signature.
TEST_P(HandOffToTheUpdater, WritesExactlyTheNamedFile)
{
    namespace fs = std::filesystem;
    const UpdaterHandOffCase& param = GetParam();
    if (!param.folder.empty()) updater_folder_for_test = client_folder.path() + "/" + param.folder;
    const fs::path folder = fs::u8path(updater_folder_for_test);
    fs::create_directories(folder);
    // A build that passes the updater's trial run, with a tail of its own.
    std::ifstream build(TRIAL_BUILD_PASSES_PATH, std::ios::binary);
    const std::string new_client =
        std::string(std::istreambuf_iterator<char>(build), {}) + "the new client for " + param.name;
    std::ofstream(fs::u8path(state.path()) / "new-build", std::ios::binary) << new_client;
    start_sim("2.03", {"--update-name", param.name, "--update-file", state.path() + "/new-build", "--write-conf",
                       state.path() + "/sim.conf"});
    fs::copy_file(MARVOLI_UPDATER_PATH, folder / "update.exe");
    std::ofstream conf(folder / "marvoli.conf", std::ios::binary);
    conf << "app_init_url = " << settings_for_test.app_init_url << "\napp_key = " << test_key << "\n";
    if (param.signed_update) {
        const std::string key = written_setting(fs::u8path(state.path()) / "sim.conf", "update_public_key");
        ASSERT_FALSE(key.empty()) << "the simulator wrote no update_public_key";
        conf << "update_public_key = " << key << "\n";
    }
    conf.close();

    on_window_created(window, read_test_settings);
    ASSERT_EQ(program_end_calls, 1);
    const fs::path target = folder / fs::u8path(param.name + ".exe");
    std::string written;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
         written != new_client && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::error_code error;
        if (!fs::exists(target, error)) continue;
        std::ifstream file(target, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(file), {});
    }
    EXPECT_EQ(end_updater_at(folder / "update.exe"), 1) << "the updater was not running";
    EXPECT_EQ(written, new_client);
    std::vector<std::u8string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().u8string());
    std::sort(names.begin(), names.end());
    // The update waits for the new client's first start to come up (common/install/update_undo.h).
    std::vector<std::u8string> expected = {u8"marvoli-update-pending", u8"marvoli.conf", u8"update.exe",
                                           std::u8string(param.name.begin(), param.name.end()) + u8".exe"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

INSTANTIATE_TEST_SUITE_P(Names, HandOffToTheUpdater,
                         ::testing::Values(UpdaterHandOffCase{utf8(u8"新版"), "", false},
                                           UpdaterHandOffCase{"new client", "", false},
                                           UpdaterHandOffCase{utf8(u8"新版 客户端"), "", false},
                                           UpdaterHandOffCase{"marvoli", utf8(u8"张三的 程序"), false},
                                           UpdaterHandOffCase{utf8(u8"新版"), utf8(u8"张三的 程序"), true}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });
#endif

class RefusedUpdateName : public AppInitTest, public ::testing::WithParamInterface<std::string> {};

// A name the updater would write outside a plain file of the folder is not
// handed over: the client runs on and says so under the notice.
TEST_P(RefusedUpdateName, IsNotHandedOverAndTheClientRunsOn)
{
    start_sim("2.03", {"--update-name", GetParam(), "--notice", "notice"});
    install_updater();
    on_window_created(window, read_test_settings);
    EXPECT_EQ(program_end_calls, 0);
    EXPECT_EQ(window.caption(), full_caption);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.texts[Control::编辑框_更新记录], "notice\r\n* 新版本的文件名不合规，已拒绝此次更新。\r\n");
    EXPECT_FALSE(updater_ran_briefly());
}

INSTANTIATE_TEST_SUITE_P(Names, RefusedUpdateName,
                         ::testing::Values("", "../../escape_client", "marvoli.conf", "update", "sub/marvoli",
                                           "c:marvoli", "UPDATE", "Marvoli.CONF", "COM1", "nul.txt", "CON.", "new ",
                                           "a\"b", "a?b",
                                           // Characters GBK lacks: no look-alike ("COM1") ever goes out.
                                           utf8(u8"COM\u00B9"), utf8(u8"new\U0001F600")),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(AppInitTest, UpdaterThatCannotStartLeavesTheClientRunningWithABox)
{
    SKIP_WITHOUT_SCRIPT_UPDATER();
    start_sim("2.03", {"--update-name", "marvoli"});
    install_updater();
    ::chmod((client_folder.path() + "/update").c_str(), 0644);  // there, but not executable
    on_window_created(window, read_test_settings);
    EXPECT_EQ(program_end_calls, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text, "无法启动更新程序！软件将继续运行，请联系管理员。");
    EXPECT_EQ(window.caption(), full_caption);
}

// Started again by the updater after a failed update: no hand-off this time,
// and a line about the failed update under the notice.
TEST_F(AppInitTest, SkipAfterAFailedUpdateRunsOnWithALine)
{
    start_sim("2.03", {"--update-name", "marvoli", "--notice", "notice\r\n"});
    install_updater();
    set_test_variable("MARVOLI_SKIP_UPDATE", "1");
    on_window_created(window, read_test_settings);
    set_test_variable("MARVOLI_SKIP_UPDATE", nullptr);
    EXPECT_EQ(program_end_calls, 0);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.caption(), full_caption);
    EXPECT_EQ(window.texts[Control::编辑框_更新记录],
              "notice\r\n* 上次更新失败，已打开原来的软件，本次不检查更新。\r\n");
    EXPECT_FALSE(updater_ran_briefly());
}

// The updater (or a client that undid an update) says what became of it in a
// GBK line, whatever the system's code page: that line follows, as the client's own.
TEST_F(AppInitTest, TheLastUpdatesOutcomeFollowsTheSkipLine)
{
    start_sim("2.03", {"--update-name", "marvoli", "--notice", "notice\r\n"});
    install_updater();
    set_test_variable("MARVOLI_SKIP_UPDATE", "1");
#ifdef _WIN32
    // As a program started with it finds it: in UTF-16.
    ::_wputenv_s(L"MARVOLI_UPDATE_OUTCOME",
                 L"上次更新已撤销：新版软件未能正常打开就已退出（退出码 1），已恢复原来的软件。");
#else
    set_test_variable("MARVOLI_UPDATE_OUTCOME",
                      "上次更新已撤销：新版软件未能正常打开就已退出（退出码 1），已恢复原来的软件。");
#endif
    on_window_created(window, read_test_settings);
    set_test_variable("MARVOLI_SKIP_UPDATE", nullptr);
    set_test_variable("MARVOLI_UPDATE_OUTCOME", nullptr);
    EXPECT_EQ(window.texts[Control::编辑框_更新记录],
              "notice\r\n* 上次更新失败，已打开原来的软件，本次不检查更新。\r\n"
              "* 上次更新已撤销：新版软件未能正常打开就已退出（退出码 1），已恢复原来的软件。\r\n");
    EXPECT_EQ(program_end_calls, 0);
    EXPECT_FALSE(updater_ran_briefly());
}

TEST_F(AppInitTest, WrongKeyGetsNoVersion)
{
    // A wrong key: the endpoint refuses, so no version arrives.
    start_sim("2.03");
    settings_for_test.app_key = "wrongkeywrongkeywrongkeyx";
    install_updater();
    on_window_created(window, read_test_settings);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(program_end_calls, 0);
}

TEST(VersionOrder, ComparesUnsignedBytesAndPrefixesSortFirst)
{
    EXPECT_FALSE(is_newer_version("2.02", "2.02"));
    EXPECT_TRUE(is_newer_version("2.02", "2.02 "));
    EXPECT_FALSE(is_newer_version("2.02", "2.0"));
    EXPECT_TRUE(is_newer_version("2.02", "2.0\x80"));  // a byte of 0x80 sorts after the digits
    EXPECT_FALSE(is_newer_version("2.02", ""));
}

}  // namespace
