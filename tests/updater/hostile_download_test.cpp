// The update worker against a raw loopback server that answers the download
// badly: cut bodies, lying lengths, empty bodies, chunks. A download is installed only when it is known whole (its
// announced length, or a digest that matched); otherwise the old client stays
// byte for byte and nothing else is left in the folder.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/http/loopback_server.h"
#include "tests/updater/run_update_fixture.h"
#include "updater/run_update.h"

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
                    true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
