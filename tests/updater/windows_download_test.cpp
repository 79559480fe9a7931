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

#include <shlobj.h>

#include "common/http/web_request.h"
#include "platform/net/download.h"
#include "platform/net/net_settings.h"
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

// What the app-init answer says of the file beside its address.
enum class Digest { none, right, wrong };

// One answer to the download and whether the new client is installed from it.
// The transfer vouches for a body of a 200 answer whose length it announced and
// that arrived whole; a body that ended with the connection needs its digest.
// A cut, short, empty, encoded or non-200 body is never installed.
struct DownloadCase {
    const char* name;
    ServedFile served;  // its body, unless `empty`: the new client
    Digest digest;
    bool installed;
    bool empty = false;
    bool signature_required = false;
};

void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class DownloadOutcome : public InstallFolder, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadOutcome, InstallsOnlyAWholeBodyAndElseKeepsTheOldClient)
{
    const DownloadCase& shape = GetParam();
    const std::string new_client = random_bytes(200 * 1024, 2);
    ServedFile served = shape.served;
    if (served.body.empty() && !shape.empty) served.body = new_client;
    LoopbackFileServer server(served);
    DownloadExpectations expectations = digest_only(shape.digest == Digest::none    ? ""
                                                    : shape.digest == Digest::right ? sha256_hex(new_client)
                                                                                    : std::string(64, '0'));
    if (shape.signature_required)
        expectations.public_key = "MCowBQYDK2VwAyEAGb9ECWmEzf6FQbrBZ9w7lshQhqowtrbLDFw4rXAxZuE=";
    EXPECT_EQ(download(server.url(std::string("/") + shape.name), expectations), shape.installed);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(shape.installed ? new_client : old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    // A redirect loop is left after as many hops as every other request may
    // take; the cancel reaches the platform's transfer a hop or two late.
    if (!served.redirect_to.empty()) EXPECT_LE(server.gets(), 2 * (net_max_redirects + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DownloadOutcome,
    ::testing::Values(
        DownloadCase{"whole_with_length", {}, Digest::none, true},
        DownloadCase{"whole_with_length_and_digest", {}, Digest::right, true},
        DownloadCase{"whole_by_close_without_length", {.send_length = false}, Digest::none, false},
        DownloadCase{"whole_by_close_with_digest", {.send_length = false}, Digest::right, true},
        DownloadCase{"cut_without_digest", {.cut_after = 100 * 1024}, Digest::none, false},
        DownloadCase{"cut_with_digest", {.cut_after = 100 * 1024}, Digest::right, false},
        DownloadCase{"length_longer_than_body", {.announced_length = 300 * 1024}, Digest::none, false},
        DownloadCase{"length_shorter_than_the_file", {.announced_length = 150 * 1024}, Digest::right, false},
        DownloadCase{"empty_with_zero_length", {}, Digest::none, false, true},
        DownloadCase{"empty_by_close", {.send_length = false}, Digest::none, false, true},
        DownloadCase{"wrong_digest", {}, Digest::wrong, false},
        DownloadCase{"signature_missing", {}, Digest::right, false, false, true},
        // Only the body of a 200 answer is the file, whatever else vouches for it.
        DownloadCase{"error_page", {.body = "<html>no such file</html>", .status = 404}, Digest::none, false},
        DownloadCase{"status_203", {.status = 203}, Digest::right, false},
        DownloadCase{
            "status_206", {.status = 206, .extra_headers = "Content-Range: bytes 0-1/2\r\n"}, Digest::right, false},
        DownloadCase{"status_500", {.status = 500}, Digest::right, false},
        // Encoded bytes are not the program, even under a digest taken over them.
        DownloadCase{"gzip_encoded", {.extra_headers = "Content-Encoding: gzip\r\n"}, Digest::right, false},
        DownloadCase{"deflate_encoded", {.extra_headers = "Content-Encoding: deflate\r\n"}, Digest::right, false},
        DownloadCase{"redirect_loop", {.redirect_to = "/redirect_loop"}, Digest::right, false}),
    [](const auto& info) { return std::string(info.param.name); });

// An announced length past the cap ends the download at once, not after the
// whole body has come. (Under wine the platform's transfer still reads what
// is at hand after a cancel, so the body comes at a pace it can run dry of.)
TEST_F(InstallFolder, ALengthPastTheCapIsRefusedBeforeTheBodyComes)
{
    const std::string body = random_bytes(4 * 1024 * 1024, 8);
    LoopbackFileServer server({.body = body, .announced_length = update_size_cap + 1, .pause_between_chunks_ms = 20});
    EXPECT_FALSE(download(server.url("/past_the_cap"), digest_only(sha256_hex(body))));
    EXPECT_LT(server.body_bytes_sent(), body.size() / 2);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A body that keeps trickling in is stopped by the download's overall deadline.
TEST_F(InstallFolder, ADownloadPastItsDeadlineStopsAndSaysSo)
{
    const std::string new_client = random_bytes(4 * 1024 * 1024, 9);
    LoopbackFileServer server({.body = new_client, .pause_between_chunks_ms = 20});
    update_download_deadline_ms = 500;
    const bool installed = download(server.url("/trickle"), digest_only(sha256_hex(new_client)));
    update_download_deadline_ms = update_download_deadline_default_ms;
    EXPECT_FALSE(installed);
    EXPECT_EQ(download_status.load(), download_timed_out);
    EXPECT_LT(server.body_bytes_sent(), new_client.size());
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// A server that goes silent halfway is left at the deadline too.
TEST_F(InstallFolder, ASilentServerIsLeftAtTheDeadline)
{
    const std::string new_client = random_bytes(1024 * 1024, 12);
    LoopbackFileServer server({.body = new_client, .hold_after = 256 * 1024});
    update_download_deadline_ms = 500;
    const bool installed = download(server.url("/silent"), digest_only(sha256_hex(new_client)));
    update_download_deadline_ms = update_download_deadline_default_ms;
    EXPECT_FALSE(installed);
    EXPECT_EQ(download_status.load(), download_timed_out);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

// The digest is taken while the body arrives: the verifier has seen bytes
// before the server has sent them all.
TEST_F(InstallFolder, TheBytesAreSeenWhileTheyArrive)
{
    const std::string body = random_bytes(2 * 1024 * 1024, 10);
    LoopbackFileServer server({.body = body, .pause_between_chunks_ms = 5});
    std::uint64_t seen = 0;
    std::uint64_t seen_before_the_end = 0;
    std::string digest_input;
    const FileDownloadOptions options{.on_data = [&](const char* data, std::size_t length) {
        seen += length;
        if (server.body_bytes_sent() < body.size()) seen_before_the_end = seen;
        digest_input.append(data, length);
    }};
    EXPECT_EQ(download_to_file(server.url("/seen_as_it_comes"), utf8(target), options), download_ok);
    EXPECT_GT(seen_before_the_end, 0u);
    EXPECT_EQ(seen, body.size());
    EXPECT_TRUE(digest_input == body);
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(body));
}

// Every file in the user's internet cache.
std::vector<fs::path> internet_cache_files()
{
    wchar_t folder[MAX_PATH] = {};
    std::vector<fs::path> files;
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_INTERNET_CACHE, nullptr, 0, folder))) return files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

// The files among `after` that are not in `before` and hold `content`.
std::vector<fs::path> new_copies(const std::vector<fs::path>& before, const std::vector<fs::path>& after,
                                 const std::string& content)
{
    std::vector<fs::path> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    std::erase_if(added, [&](const fs::path& file) {
        const std::string held = read_file(file);
        return held.empty() || content.find(held.substr(0, 1024)) == std::string::npos;
    });
    return added;
}

// Neither the updater's download (whole or cut off) nor an app-init POST
// leaves its answer in the internet cache, even when the server allows it.
TEST_F(InstallFolder, NoAnswerStaysInTheInternetCache)
{
    const std::string new_client = random_bytes(256 * 1024, 11);
    const std::string post_answer =
        R"({"code":1,"data":{"notice":")" + std::string(4096, 'n') + std::to_string(::GetCurrentProcessId()) + R"("}})";
    for (const std::size_t cut : {std::string::npos, std::size_t{100 * 1024}}) {
        SCOPED_TRACE(cut == std::string::npos ? "whole" : "cut");
        LoopbackFileServer server({.body = new_client, .cut_after = cut, .cacheable = true});
        server.set_post_answer(post_answer);
        const std::vector<fs::path> before = internet_cache_files();
        EXPECT_EQ(download(server.url(cut == std::string::npos ? "/cacheable_whole" : "/cacheable_cut"),
                           digest_only(sha256_hex(new_client))),
                  cut == std::string::npos);
        const Bytes answer = web_request(server.url("/api/app/appinit/"), {.method = 1, .body = "safecode=x"});
        EXPECT_EQ(std::string(answer.begin(), answer.end()), post_answer);
        const std::vector<fs::path> after = internet_cache_files();
        EXPECT_EQ(new_copies(before, after, new_client), std::vector<fs::path>{});
        EXPECT_EQ(new_copies(before, after, post_answer), std::vector<fs::path>{});
    }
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
                                    "marvoli.exe.part" + std::to_string(ended_pid) + "-2"}) {
        fs::create_directory(folder / name);
        std::ofstream(folder / name / "staged-download", std::ios::binary) << "partial";
    }
    // A file of the user's with the name of a staging folder is no staged download.
    const std::string users = "MARVOLI.exe.part" + std::to_string(ended_pid) + "-3";
    std::ofstream(folder / users, std::ios::binary) << "mine";
    remove_stale_staged_files(utf8(folder));
    EXPECT_EQ(leftovers(), (std::vector<std::string>{users, "elsewhere", kept}));
    EXPECT_EQ(read_file(folder / users), "mine");
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));

    ::TerminateProcess(running.info.hProcess, 9);
    ::WaitForSingleObject(running.info.hProcess, 10'000);
    close_handles(running);
}

// An updater killed mid-download leaves the old client whole; what it had
// staged beside it goes at the next start's clean-up.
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

    remove_stale_staged_files(utf8(folder));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
    EXPECT_EQ(sha256_hex(read_file(target)), sha256_hex(old_client));
}

}  // namespace
