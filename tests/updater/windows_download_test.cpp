// The updater on the platform's own download: its callback object called as
// the platform calls it, and the staged replace against a loopback server,
// after which the old program is byte for byte as it was whenever anything
// failed, and no staged file is left.

#include <gtest/gtest.h>

// <windows.h> declares a function UpdateWindow, which would hide the updater's
// window class of that name.
#define UpdateWindow UpdateWindow_of_the_platform
#include <urlmon.h>
#include <windows.h>
#include <wininet.h>
#undef UpdateWindow

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/process/native_command_line.h"
#include "platform/process/process_liveness.h"
#include "tests/updater/loopback_file_server_win32.h"
#include "tests/updater/recording_update_window.h"
#include "tests/updater/windows_test_files.h"
#include "updater/download_status_callback.h"
#include "updater/run_update.h"
#include "updater/staged_download.h"
#include "updater/update_state.h"

namespace fs = std::filesystem;

namespace {

std::string random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

DownloadExpectations digest_only(std::string sha256) { return {std::move(sha256), "", ""}; }

// A folder of its own with an installed client in it.
class InstallFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("marvoli-update-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        target = folder / "marvoli.exe";
        std::ofstream(target, std::ios::binary) << old_client;
        allocate_download_callback_methods();
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }

    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != target) names.push_back(utf8(entry.path().filename()));
        std::sort(names.begin(), names.end());
        return names;
    }

    bool download(const std::string& url, DownloadExpectations expectations)
    {
        download_expectations = std::move(expectations);
        return download_file(url, utf8(target), &window, true);
    }

    const std::string old_client = "the installed client, version 2.02";
    fs::path folder;
    fs::path target;
    RecordingUpdateWindow window;
};

TEST(CallbackObject, AnswersEverySlotWhenCalledAsThePlatformsInterface)
{
    RecordingUpdateWindow window;
    progress_enabled = true;
    progress_target = &window;
    allocate_download_callback_methods();
    fill_download_callback_methods(*download_callback_methods);
    DownloadStatusCallback callback{download_callback_methods};
    // The platform's download sees nothing but this interface pointer.
    auto* object = reinterpret_cast<IBindStatusCallback*>(&callback);

    for (const IID* id : {&IID_IUnknown, &IID_IBindStatusCallback}) {
        void* out = &callback;
        EXPECT_EQ(object->QueryInterface(*id, &out), E_NOTIMPL);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(object->AddRef(), 0u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(object->OnStartBinding(0, nullptr), E_NOTIMPL);
    LONG priority = 77;
    EXPECT_EQ(object->GetPriority(&priority), E_NOTIMPL);
    EXPECT_EQ(priority, 77);
    EXPECT_EQ(object->OnLowResource(0), E_NOTIMPL);
    EXPECT_EQ(object->OnProgress(1, 4, BINDSTATUS_DOWNLOADINGDATA, L"data"), S_OK);
    EXPECT_EQ(object->OnStopBinding(S_OK, nullptr), E_NOTIMPL);
    DWORD flags = 5;
    BINDINFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(object->GetBindInfo(&flags, &info), E_NOTIMPL);
    EXPECT_EQ(flags, 5u);
    EXPECT_EQ(object->OnDataAvailable(0, 0, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(object->OnObjectAvailable(IID_IUnknown, nullptr), E_NOTIMPL);
    // Only the progress slot touched the window.
    EXPECT_EQ(window.positions(), std::vector<int>{250});
    EXPECT_EQ(window.received(), std::vector<std::uint64_t>{1});

    // Every status code moves the bar by its two counts alone.
    struct Report {
        ULONG progress, maximum, status;
        int position;
    };
    for (const Report& report :
         {Report{0, 0, BINDSTATUS_BEGINDOWNLOADDATA, 0}, Report{1, 3, BINDSTATUS_CONNECTING, 333},
          Report{2, 3, BINDSTATUS_DOWNLOADINGDATA, 666}, Report{3, 3, BINDSTATUS_ENDDOWNLOADDATA, 1000},
          Report{5, 4, 0, 1250}, Report{0xFFFFFFFFu, 0xFFFFFFFFu, BINDSTATUS_DOWNLOADINGDATA, 1000},
          Report{0xFFFFFFFFu, 1, BINDSTATUS_DOWNLOADINGDATA, 2147483647}}) {
        EXPECT_EQ(object->OnProgress(report.progress, report.maximum, report.status, nullptr), S_OK);
        EXPECT_EQ(window.positions().back(), report.position) << report.progress << "/" << report.maximum;
    }
    progress_enabled = false;
    progress_target = nullptr;
}

TEST_F(InstallFolder, ANewClientReplacesTheOldOneWithTheBarRunningToTheEnd)
{
    const std::string new_client = random_bytes(300 * 1024, 1);
    LoopbackFileServer server({.body = new_client});
    const std::string url = server.url("/whole");
    ASSERT_TRUE(download(url, digest_only(sha256_hex(new_client))));
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(new_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(window.ranges(), (std::vector<std::pair<int, int>>{{0, 1000}}));
    const std::vector<int> positions = window.positions();
    ASSERT_GE(positions.size(), 3u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(positions.back(), 1000);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_TRUE(std::any_of(positions.begin(), positions.end(), [](int at) { return at > 0 && at < 1000; }));
    // No copy of the program stays in the user's internet cache.
    DWORD size = 0;
    EXPECT_FALSE(::GetUrlCacheEntryInfoW(std::wstring(url.begin(), url.end()).c_str(), nullptr, &size));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

struct FailedDownload {
    const char* name;
    ServedFile served;  // its body, when it has none: the new client
    bool right_digest;  // data.sha256 is the new client's
    bool signature_required;
};

void PrintTo(const FailedDownload& c, std::ostream* out) { *out << c.name; }

class FailedDownloadKeepsTheOldClient : public InstallFolder, public ::testing::WithParamInterface<FailedDownload> {};

TEST_P(FailedDownloadKeepsTheOldClient, ByteForByteWithNothingLeftBehind)
{
    const FailedDownload& shape = GetParam();
    const std::string new_client = random_bytes(200 * 1024, 2);
    ServedFile served = shape.served;
    if (served.body.empty()) served.body = new_client;
    LoopbackFileServer server(served);
    DownloadExpectations expectations = digest_only(shape.right_digest ? sha256_hex(new_client) : std::string(64, '0'));
    if (shape.signature_required)
        expectations.public_key = "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=";
    EXPECT_FALSE(download(server.url(std::string("/") + shape.name), expectations));
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedDownloadKeepsTheOldClient,
    ::testing::Values(FailedDownload{"cut_body", {.cut_after = 100 * 1024}, true, false},
                      FailedDownload{"length_shorter_than_the_file", {.announced_length = 150 * 1024}, true, false},
                      FailedDownload{"wrong_digest", {}, false, false},
                      // The platform's download takes an error page for the file: only the digest stops it.
                      FailedDownload{"error_page", {.body = "<html>no such file</html>", .status = 404}, true, false},
                      FailedDownload{"signature_missing", {}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstallFolder, NothingButADigestOrSignatureVouchesForTheFile)
{
    LoopbackFileServer server({.body = random_bytes(64 * 1024, 3)});
    EXPECT_FALSE(download(server.url("/unchecked"), digest_only("")));
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A program file that runs is open without leave to delete or replace it.
HANDLE hold_like_a_running_program(const fs::path& path)
{
    return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

TEST_F(InstallFolder, AClientThatKeepsRunningFailsTheUpdateAndStaysWhole)
{
    const std::string new_client = random_bytes(64 * 1024, 4);
    LoopbackFileServer server({.body = new_client});
    const HANDLE running = hold_like_a_running_program(target);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(download(server.url("/locked"), digest_only(sha256_hex(new_client))));
    ::CloseHandle(running);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(InstallFolder, AClientThatEndsWhileTheUpdateWaitsIsReplaced)
{
    const std::string new_client = random_bytes(64 * 1024, 5);
    LoopbackFileServer server({.body = new_client});
    const HANDLE running = hold_like_a_running_program(target);
    ASSERT_NE(running, INVALID_HANDLE_VALUE);
    std::thread ending([running] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ::CloseHandle(running);
    });
    const bool replaced = download(server.url("/released"), digest_only(sha256_hex(new_client)));
    ending.join();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(new_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

fs::path probe_path() { return own_folder() / "update_probe.exe"; }

struct StartedProcess {
    PROCESS_INFORMATION info{};
    HANDLE output = nullptr;  // the read end of its standard output
};

void close_handles(StartedProcess& process)
{
    ::CloseHandle(process.output);
    ::CloseHandle(process.info.hProcess);
    ::CloseHandle(process.info.hThread);
}

StartedProcess start_probe(std::wstring command_line)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ::CreatePipe(&read_end, &write_end, &inherit, 0);
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    StartedProcess process;
    const std::wstring program = probe_path().wstring();
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &process.info))
        ADD_FAILURE() << "cannot start " << probe_path().string();
    ::CloseHandle(write_end);
    process.output = read_end;
    return process;
}

std::string read_all(HANDLE pipe)
{
    std::string text;
    char buffer[512];
    DWORD got = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    std::erase(text, '\r');  // the probe's output is in text mode
    return text;
}

struct NativeLine {
    const char* name;
    std::wstring tail;  // what follows the program path on the command line
    std::string printed;
};

void PrintTo(const NativeLine& c, std::ostream* out) { *out << c.name; }

class NativeCommandLine : public ::testing::TestWithParam<NativeLine> {};

// The updater splits the command line exactly as the platform hands it over,
// not as the C run time would have split it into arguments.
TEST_P(NativeCommandLine, IsSplitByTheUpdatersRules)
{
    StartedProcess probe = start_probe(L"\"" + probe_path().wstring() + L"\" args" + GetParam().tail);
    const std::string printed = read_all(probe.output);
    ::WaitForSingleObject(probe.info.hProcess, 10'000);
    close_handles(probe);
    EXPECT_EQ(printed, "[args]\n" + GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NativeCommandLine,
    ::testing::Values(NativeLine{"plain_name", L" marvoli", "[marvoli]\n"},
                      NativeLine{"three_arguments", L" a b c", "[a]\n[b]\n[c]\n"},
                      NativeLine{"quoted_with_spaces", L" \"new client\" x", "[new client]\n[x]\n"},
                      NativeLine{"empty_quoted", L" \"\"", "[]\n"},
                      // The run time would make one argument a"b of this; the updater's rule ends it at the quote.
                      NativeLine{"backslash_quote_is_no_escape", L" a\\\"b\"", "[a\\]\n[b]\n"},
                      NativeLine{"tab_separates", L"\tname\tnext", "[name]\n[next]\n"},
                      // UTF-16 arrives as the system's GBK, whatever the machine's ANSI code page.
                      NativeLine{"chinese", L" \x65B0\x7248 x", "[新版]\n[x]\n"},
                      NativeLine{"chinese_quoted_with_a_blank", L" \"\x65B0\x7248 \x5BA2\x6237\x7AEF\"",
                                 "[新版 客户端]\n"},
                      // What GBK lacks becomes 0x7F, a byte no name may hold, never a look-alike:
                      // COM with a superscript one would otherwise be COM1.
                      NativeLine{"superscript_digit", L" COM\x00B9 x", "[COM\x7F]\n[x]\n"},
                      NativeLine{"outside_the_basic_plane", L" \"a\xD83D\xDE00 b\"", "[a\x7F b]\n"},
                      NativeLine{"lone_surrogate",
                                 L" a\xDC00"
                                 L"b",
                                 "[a\x7F"
                                 "b]\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The start-up clean-up removes the staged files of updaters that have ended
// and keeps the one of an updater still running (a probe in a slow download).
TEST_F(InstallFolder, StartUpCleanUpRemovesOnlyTheStagedFilesOfEndedUpdaters)
{
    StartedProcess ended = start_probe(L"update_probe args");
    ASSERT_EQ(::WaitForSingleObject(ended.info.hProcess, 10'000), WAIT_OBJECT_0);
    const DWORD ended_pid = ended.info.dwProcessId;
    close_handles(ended);
    LoopbackFileServer server({.body = random_bytes(4 * 1024 * 1024, 7), .pause_between_chunks_ms = 20});
    const std::string url = server.url("/running");
    const fs::path elsewhere = folder / "elsewhere";
    fs::create_directory(elsewhere);
    StartedProcess running = start_probe(L"update_probe download " + std::wstring(url.begin(), url.end()) + L" \"" +
                                         (elsewhere / "marvoli.exe").wstring() + L"\"");

    const std::string kept = "marvoli.exe.part" + std::to_string(running.info.dwProcessId) + "-1";
    for (const std::string& name : {kept, "marvoli.exe.part" + std::to_string(ended_pid) + "-1",
                                    "marvoli.exe.part" + std::to_string(ended_pid) + "-2"})
        std::ofstream(folder / name, std::ios::binary) << "partial";
    remove_stale_staged_files(utf8(folder));
    EXPECT_EQ(leftovers(), (std::vector<std::string>{"elsewhere", kept}));
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));

    ::TerminateProcess(running.info.hProcess, 9);
    ::WaitForSingleObject(running.info.hProcess, 10'000);
    close_handles(running);
}

// URLDownloadToFile fills the platform's download cache and writes the named
// file only once the body is whole, so an updater killed mid-download has no
// staged file yet: the old client stays, and the folder holds nothing new,
// neither then nor after the next start's clean-up.
TEST_F(InstallFolder, AnUpdaterKilledMidDownloadLeavesTheOldClientAndNothingElse)
{
    const std::string new_client = random_bytes(4 * 1024 * 1024, 6);
    LoopbackFileServer server({.body = new_client, .pause_between_chunks_ms = 20});
    const std::string url = server.url("/slow");
    StartedProcess probe = start_probe(L"update_probe download " + std::wstring(url.begin(), url.end()) + L" \"" +
                                       target.wstring() + L"\"");
    // Waits until a quarter of the body is on its way.
    for (int wait = 0; wait < 400 && server.body_bytes_sent() < new_client.size() / 4; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(server.body_bytes_sent(), new_client.size() / 4) << "the download never started";
    ASSERT_LT(server.body_bytes_sent(), new_client.size()) << "the download ended before the kill";

    ::TerminateProcess(probe.info.hProcess, 9);
    ::WaitForSingleObject(probe.info.hProcess, 10'000);
    close_handles(probe);
    EXPECT_FALSE(process_is_running(probe.info.dwProcessId));
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});

    remove_stale_staged_files(utf8(folder));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
}

}  // namespace
