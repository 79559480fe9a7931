#include "tests/http/redirect_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "tests/http/loopback_server.h"

namespace {

enum class Place { same_origin, other_port, other_host };

const char* place_name(Place place)
{
    switch (place) {
    case Place::same_origin: return "the same origin";
    case Place::other_port: return "another port";
    case Place::other_host: return "another host";
    }
    return "";
}

bool has_line(const std::string& request, const std::string& line)
{
    return request.find("\r\n" + line + "\r\n") != std::string::npos;
}

// The first server sends /start on to wherever the case says; every other
// request, there or elsewhere, is answered "arrived".
class RedirectScene {
public:
    RedirectScene(long status, Place place) : status_(status)
    {
        first_ = std::make_unique<LoopbackServer>([this](const std::string& request, int) { return reply(request); },
                                                  "127.0.0.2");
        if (place == Place::other_port) {
            target_ = std::make_unique<LoopbackServer>(ok_answer("arrived"), "127.0.0.2");
        } else if (place == Place::other_host) {
            target_ = std::make_unique<LoopbackServer>(ok_answer("arrived"), "127.0.0.3", first_->port());
        }
        const std::lock_guard lock(mutex_);
        location_ = target_ ? target_->base_url() + "/land" : "/land";
    }

    bool ready() const { return first_->listening() && (!target_ || target_->listening()); }
    const LoopbackServer& first() const { return *first_; }
    // Where the redirect leads: the first server itself for the same origin.
    const LoopbackServer& target() const { return target_ ? *target_ : *first_; }
    bool same_origin() const { return !target_; }

private:
    ScriptedReply reply(const std::string& request)
    {
        if (request.find(" /start ") == std::string::npos) return {ok_answer("arrived")};
        const std::lock_guard lock(mutex_);
        return {
            http_answer("HTTP/1.1 " + std::to_string(status_) + " Moved", "Location: " + location_ + "\r\n", "moved")};
    }

    long status_;
    std::unique_ptr<LoopbackServer> first_, target_;
    std::mutex mutex_;
    std::string location_;
};

void expect_case(const RedirectTableSend& send, long status, Place place, bool post)
{
    RedirectScene scene(status, place);
    ASSERT_TRUE(scene.ready());
    RedirectTableRequest request{scene.first().base_url() + "/start", post, post ? "safecode=KEY-1" : "", "sid=secret",
                                 "Basic eDp5"};

    testing::internal::CaptureStderr();
    const Bytes answer = send(request);
    const std::string diagnostics = testing::internal::GetCapturedStderr();

    const std::vector<std::string> first_seen = scene.first().requests();
    ASSERT_FALSE(first_seen.empty());
    EXPECT_EQ(first_seen[0].rfind(std::string(post ? "POST" : "GET") + " /start HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(has_line(first_seen[0], "Authorization: " + request.authorization));
    const std::size_t redirected = scene.same_origin() ? 1 : 0;  // the first server's requests before the hop

    if (post && !scene.same_origin()) {
        // Refused: nothing reaches the other origin, and the program says why.
        EXPECT_TRUE(answer.empty());
        EXPECT_TRUE(scene.target().requests().empty());
        EXPECT_EQ(first_seen.size(), 1u);
        EXPECT_NE(diagnostics.find("refused the redirect of a POST from " + scene.first().base_url() + " to " +
                                   scene.target().base_url()),
                  std::string::npos)
            << diagnostics;
        return;
    }
    EXPECT_EQ(text_of(answer), "arrived");
    EXPECT_EQ(diagnostics.find("refused"), std::string::npos) << diagnostics;
    const std::vector<std::string> target_seen = scene.target().requests();
    ASSERT_EQ(target_seen.size(), redirected + 1);
    const std::string& hop = target_seen[redirected];
    const bool keeps_verb = status == 307 || status == 308;
    if (post && keeps_verb) {
        EXPECT_EQ(hop.rfind("POST /land HTTP/1.1\r\n", 0), 0u) << hop;
        EXPECT_TRUE(hop.ends_with("\r\n\r\n" + request.form)) << hop;
    } else {
        EXPECT_EQ(hop.rfind("GET /land HTTP/1.1\r\n", 0), 0u) << hop;
        if (post) {
            EXPECT_EQ(hop.find(request.form), std::string::npos) << hop;
        }
    }
    // The caller's credentials stay with the origin they were given for.
    EXPECT_EQ(has_line(hop, "Authorization: " + request.authorization), scene.same_origin()) << hop;
    EXPECT_EQ(hop.find(request.cookie) != std::string::npos, scene.same_origin()) << hop;
}

}  // namespace

void expect_redirect_table(const RedirectTableSend& send)
{
    for (const long status : {301L, 302L, 303L, 307L, 308L}) {
        for (const Place place : {Place::same_origin, Place::other_port, Place::other_host}) {
            for (const bool post : {false, true}) {
                SCOPED_TRACE(std::to_string(status) + " to " + place_name(place) + " after a " +
                             (post ? "POST" : "GET"));
                expect_case(send, status, place, post);
            }
        }
    }
}
