// Plain downloads into bytes and into files, against loopback servers.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/download.h"
#include "platform/net/net_settings.h"
#include "tests/http/loopback_server.h"
#include "tests/http/tls_server.h"
#include "tests/scratch_folder.h"
#include "tests/test_environment.h"

namespace {

// Binary mode keeps line ends as they are on Windows. A file that cannot be opened reads as an
// empty string, so the tests compare with contents that are not empty.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class DownloadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clear_proxy_environment(); }
    void SetUp() override { ASSERT_FALSE(scratch_.path().empty()); }
    std::vector<std::string> folder_entries() const { return scratch_.entries(); }

    ScratchFolder scratch_{"marvoli-download"};
    const std::filesystem::path folder_ = std::filesystem::path(scratch_.path());
};

TEST_F(DownloadTest, BytesComeFromOnePlainGet)
{
    LoopbackServer server(
        [](const std::string& request, int) {
            // The spaces on both sides match the whole path in the request line, so a longer path
            // that merely begins the same way is not taken for it.
            if (request.find(" /moved ") != std::string::npos) {
                return ScriptedReply{http_answer("HTTP/1.1 302 Found", "Location: /img\r\n", "")};
            }
            if (request.find(" /img ") != std::string::npos) {
                // The length 6 is given because the body contains a zero byte; built from the bare
                // literal, the string would end after "PNG".
                return ScriptedReply{http_answer("HTTP/1.1 200 OK", "", std::string("\x89PNG\0\1", 6))};
            }
            return ScriptedReply{http_answer("HTTP/1.1 404 Not Found", "", "no such thing")};
        },
        "127.0.0.10");
    EXPECT_EQ(text_of(download_bytes(server.base_url() + "/img")), std::string("\x89PNG\0\1", 6));
    // Compares the entire request, so any header added besides Host fails the test.
    EXPECT_EQ(server.last_request(), "GET /img HTTP/1.1\r\nHost: " + server.host_port() + "\r\n\r\n");
    EXPECT_EQ(text_of(download_bytes(server.base_url() + "/moved")), std::string("\x89PNG\0\1", 6));
    EXPECT_TRUE(download_bytes(server.base_url() + "/missing").empty());  // a 404 body is no answer
    // Same port but another loopback address, where this test has no server: a failed connection
    // gives empty bytes, just like the 404.
    EXPECT_TRUE(download_bytes("http://127.0.0.11:" + std::to_string(server.port()) + "/img").empty());
}

TEST_F(DownloadTest, BytesOverHttpsUseTheSameTrust)
{
    TlsServer tls;
    if (!tls.ready()) {
        GTEST_SKIP() << tls.not_ready_reason();
    }
    // Until the server's certificate is named as an extra CA, the download must give nothing. The
    // same address then answers, which shows that trust was the only obstacle.
    EXPECT_TRUE(download_bytes(tls.base_url() + "/secure").empty());
    net_set_extra_ca_file(tls.certificate_path());
    EXPECT_EQ(text_of(download_bytes(tls.base_url() + "/secure")), "secure");
    net_set_extra_ca_file("");
}

TEST_F(DownloadTest, FileWithProgressOnTheDownloadingThread)
{
    std::string content(300000, '\0');
    for (std::size_t at = 0; at < content.size(); ++at) {
        // Keeps the low 8 bits of at * 7, which runs through all 256 byte values, zero and line
        // ends included. Text-mode writing or stopping at a zero byte would therefore show up.
        content[at] = static_cast<char>(at * 7);
    }
    LoopbackServer server(http_answer("HTTP/1.1 200 OK", "", content), "127.0.0.10");
    const std::filesystem::path target = folder_ / "marvoli";

    struct Notification {
        std::uint64_t count, total;
        std::thread::id thread;
    };
    // Filled without a lock: only the worker's download adds to it, and the test reads it after
    // join().
    std::vector<Notification> notifications;
    const auto progress = [&](std::uint64_t count, std::uint64_t total) {
        notifications.push_back({count, total, std::this_thread::get_id()});
    };
    std::int32_t result = -1;
    std::thread::id downloader;
    std::thread worker([&] {
        downloader = std::this_thread::get_id();
        result = download_to_file(server.base_url() + "/new", target.string(), progress);
    });
    worker.join();

    EXPECT_EQ(result, download_ok);
    EXPECT_EQ(read_file(target), content);
    ASSERT_FALSE(notifications.empty());
    // Counts may repeat but not fall, and the last one must be the full 300000.
    std::uint64_t previous = 0;
    for (const Notification& notification : notifications) {
        EXPECT_EQ(notification.thread, downloader);
        EXPECT_GE(notification.count, previous);
        previous = notification.count;
    }
    EXPECT_EQ(notifications.back().count, content.size());
    EXPECT_EQ(notifications.back().total, content.size());
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"marvoli"});  // no temporary left
}

TEST_F(DownloadTest, FileThroughARedirectHoldsOnlyTheFinalBody)
{
    // Redirect answers usually carry a short body of their own; it must not end up in the file
    // nor in the progress counts.
    const std::string content(3000, 'n');
    // The redirect body has 2000 bytes and the final one 3000, in different letters. If both
    // reached the file it would hold 5000 bytes, and a total of 2000 would give the redirect away
    // in the progress calls.
    LoopbackServer server(
        [&content](const std::string& request, int) {
            if (request.find(" /latest ") != std::string::npos) {
                return ScriptedReply{http_answer("HTTP/1.1 302 Found", "Location: /v2\r\n", std::string(2000, 'r'))};
            }
            return ScriptedReply{http_answer("HTTP/1.1 200 OK", "", content)};
        },
        "127.0.0.10");
    const std::filesystem::path target = folder_ / "marvoli";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> notifications;
    EXPECT_EQ(
        download_to_file(server.base_url() + "/latest", target.string(),
                         [&](std::uint64_t count, std::uint64_t total) { notifications.emplace_back(count, total); }),
        download_ok);
    // Compared inside EXPECT_TRUE, so a mismatch prints the size written and not thousands of
    // letters.
    EXPECT_TRUE(read_file(target) == content) << read_file(target).size() << " bytes written";
    ASSERT_EQ(server.requests().size(), 2u);
    for (const auto& [count, total] : notifications) {
        EXPECT_LE(count, content.size());
        // A total of 0 is accepted beside the final body's length; the count has no such exception
        // and stays within 3000.
        EXPECT_TRUE(total == 0 || total == content.size()) << total;
    }
}

TEST_F(DownloadTest, FailureLeavesTheExistingFileAlone)
{
    const std::filesystem::path target = folder_ / "marvoli";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // download starts.
    std::ofstream(target) << "old program";
    LoopbackServer server(http_answer("HTTP/1.1 404 Not Found", "", "missing"), "127.0.0.10");
    // Two kinds of failure follow: a server that answers with an error, and an address without a
    // server. Neither may touch the target or leave another file beside it.
    EXPECT_NE(download_to_file(server.base_url() + "/new", target.string()), download_ok);
    EXPECT_NE(download_to_file("http://127.0.0.11:" + std::to_string(server.port()) + "/new", target.string()),
              download_ok);
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"marvoli"});
    // A folder that does not exist cannot take the file.
    EXPECT_NE(download_to_file(server.base_url() + "/new", (folder_ / "no" / "x").string()), download_ok);
}

TEST_F(DownloadTest, ReplacedFileKeepsItsPermissions)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits to keep: the new file takes the folder's access rights";
#else
    const std::filesystem::path target = folder_ / "marvoli";
    // The mode is set to 0755 because a newly created file normally has no execute bits. If the
    // replacement did not take over the old file's mode, the comparison below would fail.
    std::ofstream(target) << "old program";
    ::chmod(target.c_str(), 0755);
    LoopbackServer server(http_answer("HTTP/1.1 200 OK", "", "new program"), "127.0.0.10");
    EXPECT_EQ(download_to_file(server.base_url() + "/new", target.string()), download_ok);
    EXPECT_EQ(read_file(target), "new program");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0755u);
#endif
}

// One way for a server to send the same 3000 bytes. The name becomes part of the test's name, so
// it must be unique and made of letters, digits and underscores.
struct CheckedCase {
    const char* name;
    std::string answer;
    std::optional<std::uint64_t> announced;  // what the decision sees
};

class CheckedDownload : public DownloadTest, public ::testing::WithParamInterface<CheckedCase> {};

// The caller sees every byte as it streams and the announced length, and its
// refusal leaves the final file as it was.
TEST_P(CheckedDownload, ShowsTheBytesAndTheAnnouncedLengthBeforeReplacing)
{
    const std::filesystem::path target = folder_ / "marvoli";
    std::ofstream(target) << "old program";
    LoopbackServer server(GetParam().answer, "127.0.0.10");
    std::string streamed;
    std::optional<ArrivedFile> arrived;
    std::string content_at_decision;
    FileDownloadOptions options;
    options.on_data = [&](const char* data, std::size_t length) { streamed.append(data, length); };
    options.accept = [&](const ArrivedFile& file) {
        arrived = file;
        // Read during the decision, because the refused file is gone once the download returns.
        // This also checks that all bytes can already be read from the file when the caller is
        // asked.
        content_at_decision = read_file(file.path);
        return false;
    };
    // A refusal by the caller is reported as download_failed, although the transfer itself was
    // complete.
    EXPECT_EQ(download_to_file(server.base_url() + "/new", target.string(), options), download_failed);

    ASSERT_TRUE(arrived.has_value());
    EXPECT_EQ(streamed, std::string(3000, 'b'));
    EXPECT_EQ(content_at_decision, streamed);
    EXPECT_EQ(arrived->size, 3000u);
    // The size counts what arrived, while the announced length is what the server promised. It
    // stays empty without a Content-Length, so a caller must not expect it to be set.
    EXPECT_EQ(arrived->announced_length, GetParam().announced);
    EXPECT_EQ(read_file(target), "old program");
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"marvoli"});
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckedDownload,
    ::testing::Values(CheckedCase{"length", http_answer("HTTP/1.1 200 OK", "", std::string(3000, 'b')), 3000},
                      CheckedCase{"no_length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(3000, 'b'),
                                  std::nullopt},
                      CheckedCase{"chunked",
                                  "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nbb8\r\n" +
                                      std::string(3000, 'b') + "\r\n0\r\n\r\n",
                                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A body past the cap fails the download, whether its length was announced or
// it simply keeps coming; the stream stops near the cap.
TEST_F(DownloadTest, BodyPastTheCapFailsAndStopsEarly)
{
    const std::string body(300000, 'x');
    for (const std::string& answer :
         {http_answer("HTTP/1.1 200 OK", "", body), "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body}) {
        const std::filesystem::path target = folder_ / "marvoli";
        // Written anew in each round, so both answers start from the same existing file.
        std::ofstream(target) << "old program";
        LoopbackServer server(answer, "127.0.0.10");
        std::uint64_t streamed = 0;
        bool asked = false;
        FileDownloadOptions options;
        options.size_cap = 1000;
        options.on_data = [&](const char*, std::size_t length) { streamed += length; };
        // The assignment is also the return value, so if it were asked, this would accept the file
        // and the target would change as well.
        options.accept = [&](const ArrivedFile&) { return asked = true; };
        EXPECT_EQ(download_to_file(server.base_url() + "/new", target.string(), options), download_failed);
        // An upper bound only: when the announced length is already too large, a download that
        // streams nothing passes too. Of the 300000 bytes, on_data may see at most the first 1000.
        EXPECT_LE(streamed, 1000u);
        EXPECT_FALSE(asked);
        EXPECT_EQ(read_file(target), "old program");
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"marvoli"});
    }
}

}  // namespace
