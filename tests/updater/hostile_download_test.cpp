// The update worker against a raw loopback server that answers the download
// badly: cut bodies, lying lengths, empty bodies, chunks. A download is installed only when it is known whole (its
// announced length, or a digest that matched); otherwise the old client stays
// byte for byte and nothing else is left in the folder.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/http/loopback_server.h"
#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"
#include "updater/staged_download.h"

namespace {

constexpr const char* hostile_address = "127.0.21.4";

struct HostileCase {
    const char* name;
    // The raw answer to the file request, made from the program to send.
    std::string (*answer)(const std::string& program);
    bool with_digest;  // the app-init answer states the program's SHA-256
    bool installed;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

std::string head_without_length() { return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"; }

std::string chunked(const std::string& body)
{
    std::string text = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += 65536) {
        const std::string piece = body.substr(at, 65536);
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        text += size + piece + "\r\n";
    }
    return text + "0\r\n\r\n";
}

std::string with_length(std::uint64_t length, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" + body;
}

// The whole body with its true length, under another status line or with more header lines.
std::string answered(const std::string& status_line, const std::string& header_lines, const std::string& body)
{
    return status_line + "\r\n" + header_lines + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HostileDownload : public RunUpdateTest, public ::testing::WithParamInterface<HostileCase> {
protected:
    // A server whose app-init answer offers its own file, answered as the case says.
    LoopbackServer hostile{[this](const std::string& request, int) {
                               if (request.rfind("POST /api/app/appinit/", 0) == 0)
                                   return ScriptedReply{ok_answer(app_init_answer)};
                               return ScriptedReply{GetParam().answer(new_program)};
                           },
                           hostile_address};
    std::string app_init_answer;
};

TEST_P(HostileDownload, InstallsOnlyAWholeProgram)
{
    app_init_url = hostile.base_url() + "/api/app/appinit/";
    app_init_answer =
        answer_with(member("notice", notice_utf8) + "," + member("updateurl", hostile.base_url() + "/update/file") +
                    (GetParam().with_digest ? "," + member("sha256", sha256_hex(new_program)) : ""));
    const auto started = std::chrono::steady_clock::now();
    run_update(window);

    if (GetParam().installed) {
        expect_success();
    } else {
        expect_failure_with_old_file_intact();
    }
    // No case waits for a stalled connection.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HostileDownload,
    ::testing::Values(
        HostileCase{"whole_with_length", [](const std::string& p) { return with_length(p.size(), p); }, false, true},
        HostileCase{"whole_by_close_without_length", [](const std::string& p) { return head_without_length() + p; },
                    false, false},
        HostileCase{"cut_by_close_without_length",
                    [](const std::string& p) { return head_without_length() + p.substr(0, p.size() / 2); }, false,
                    false},
        HostileCase{"by_close_with_matching_digest", [](const std::string& p) { return head_without_length() + p; },
                    true, true},
        HostileCase{"cut_by_close_with_digest",
                    [](const std::string& p) { return head_without_length() + p.substr(0, p.size() - 1); }, true,
                    false},
        HostileCase{"empty_with_zero_length", [](const std::string&) { return with_length(0, ""); }, false, false},
        HostileCase{"empty_by_close", [](const std::string&) { return head_without_length(); }, false, false},
        HostileCase{"length_longer_than_body", [](const std::string& p) { return with_length(p.size() + 1000, p); },
                    false, false},
        HostileCase{"length_shorter_than_body_with_digest",
                    [](const std::string& p) { return with_length(p.size() - 1000, p); }, true, false},
        HostileCase{"whole_in_chunks_without_length", [](const std::string& p) { return chunked(p); }, false, false},
        HostileCase{"whole_in_chunks_with_digest", [](const std::string& p) { return chunked(p); }, true, true},
        HostileCase{"cut_chunks_with_digest", [](const std::string& p) { return chunked(p).substr(0, p.size() / 2); },
                    true, false},
        // Only the body of a 200 answer is the file, whatever else vouches for it.
        HostileCase{"status_203_whole_with_digest",
                    [](const std::string& p) { return answered("HTTP/1.1 203 Non-Authoritative Information", "", p); },
                    true, false},
        HostileCase{"status_206_whole_with_digest",
                    [](const std::string& p) {
                        return answered("HTTP/1.1 206 Partial Content",
                                        "Content-Range: bytes 0-" + std::to_string(p.size() - 1) + "/" +
                                            std::to_string(p.size()) + "\r\n",
                                        p);
                    },
                    true, false},
        HostileCase{"status_204_with_a_body",
                    [](const std::string& p) { return answered("HTTP/1.1 204 No Content", "", p); }, false, false},
        HostileCase{"status_500_page_with_length",
                    [](const std::string&) { return answered("HTTP/1.1 500 Internal Server Error", "", "<html>"); },
                    false, false},
        // Encoded bytes are not the program, even when the digest was taken over them.
        HostileCase{"gzip_encoded_with_length",
                    [](const std::string& p) { return answered("HTTP/1.1 200 OK", "Content-Encoding: gzip\r\n", p); },
                    false, false},
        HostileCase{"gzip_encoded_with_digest",
                    [](const std::string& p) { return answered("HTTP/1.1 200 OK", "Content-Encoding: GZIP\r\n", p); },
                    true, false},
        HostileCase{"deflate_encoded_in_chunks_with_digest",
                    [](const std::string& p) {
                        std::string text = chunked(p);
                        return text.insert(text.find("\r\n") + 2, "Content-Encoding: deflate\r\n");
                    },
                    true, false},
        HostileCase{
            "identity_encoding_with_length",
            [](const std::string& p) { return answered("HTTP/1.1 200 OK", "Content-Encoding: identity\r\n", p); },
            false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A body that trickles in, never stalling long enough for a step bound, is
// stopped by the download's overall deadline: nothing is installed, and the
// updater says why.
class DrippingDownload : public RunUpdateTest {
protected:
    void TearDown() override
    {
        update_download_deadline_ms = update_download_deadline_default_ms;
        RunUpdateTest::TearDown();
    }
    LoopbackServer dripping{[this](const std::string& request, int) {
                                if (request.rfind("POST /api/app/appinit/", 0) == 0)
                                    return ScriptedReply{ok_answer(app_init_answer)};
                                return dripped_reply(with_length(new_program.size(), new_program), 50);
                            },
                            hostile_address};
    std::string app_init_answer;
};

TEST_F(DrippingDownload, EndsAtTheDeadlineWithTheOldClientWhole)
{
    update_download_deadline_ms = 800;
    app_init_url = dripping.base_url() + "/api/app/appinit/";
    for (const bool with_digest : {false, true}) {
        SCOPED_TRACE(with_digest ? "with digest" : "without digest");
        RecordingUpdateWindow window;
        app_init_answer = answer_with(member("notice", notice_utf8) + "," +
                                      member("updateurl", dripping.base_url() + "/update/file") +
                                      (with_digest ? "," + member("sha256", sha256_hex(new_program)) : ""));
        run_update(window);
        EXPECT_EQ(window.messages(), std::vector<std::string>{"更新失败！下载超时，请稍后再试"});
        EXPECT_EQ(window.questions(), std::vector<std::string>{restart_question});
        EXPECT_EQ(window.ended(), 0);
        EXPECT_EQ(read_whole_file(target()), old_program);
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"marvoli"});
    }
}

}  // namespace
