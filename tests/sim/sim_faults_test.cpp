// Faults on demand: magic access codes, options and the control endpoint.
#include <gtest/gtest.h>
#include <signal.h>

#include <curl/curl.h>

#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "sim_harness.h"

namespace {

const std::string key = "0123456789abcdefghijklmno";
const std::string png_prefix = "data:image/png;base64,";
// 3 shifted left by 20 bits is 3,145,728 bytes, or 3 MiB. It is given to the program as
// --huge-bytes and compared with the size received.
const size_t huge_bytes = 3u << 20;

class SimFaults : public ::testing::Test {
protected:
    // Fixes the size of the huge answer and the text of a refusal, so the tests can compare both
    // with known values.
    void start(std::vector<std::string> extra = {})
    {
        extra.insert(extra.end(), {"--app-key", key, "--huge-bytes", std::to_string(huge_bytes), "--refuse-message",
                                   utf8(u8"通道维护中")});
        ASSERT_TRUE(sim.start(sim_args("127.0.0.1", dir.path() + "/state", extra))) << sim.stderr_text();
    }
    void TearDown() override { EXPECT_EQ(sim.stop(), 0) << sim.stderr_text(); }

    ScratchFolder dir;
    SimProcess sim;
};

// What a client sees of one answer.
struct Seen {
    HttpResult result;
    nlohmann::json json;
    double seconds;
};

// The clock stops before the JSON is parsed, so seconds covers only the transfer. A steady clock
// is used because the system clock may be set while a request runs.
Seen see(const std::string& url)
{
    const auto begin = std::chrono::steady_clock::now();
    Seen seen{http_get(url), {}, 0};
    seen.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    seen.json = parse_json(seen.result.body);
    return seen;
}

struct MagicCase {
    std::string code;
    std::function<void(const Seen&)> check;
};

TEST_F(SimFaults, MagicCodesShapeTheLoginAnswer)
{
    start();
    // All rows run against one process, so a fault must stay with the answer it was asked for: a
    // dropped or delayed answer may not spoil the next row.
    const std::vector<MagicCase> cases = {
        {"FAULT-notjson",
         [](const Seen& s) {
             EXPECT_TRUE(s.json.is_null());
             EXPECT_EQ(s.result.body.rfind("<!DOCTYPE html>", 0), 0u);
         }},
        {"FAULT-empty",
         [](const Seen& s) {
             // The transfer itself succeeds; only the body is missing.
             EXPECT_EQ(s.result.status, 200);
             EXPECT_EQ(s.result.body, "");
         }},
        {"FAULT-refuse",
         [](const Seen& s) {
             EXPECT_EQ(s.json["code"], 0);
             EXPECT_EQ(s.json["msg"], utf8(u8"通道维护中"));
         }},
        {"FAULT-slow1",
         [](const Seen& s) {
             // Only a lower bound is checked, since a busy machine may add to the delay. The
             // answer that follows is a normal success.
             EXPECT_GE(s.seconds, 1.0);
             EXPECT_EQ(s.json["code"], 1);
         }},
        {"FAULT-drop",
         [](const Seen& s) {
             // curl reports this when the connection closes before the announced length has
             // arrived. Some of the body must have come through, which tells it from a connection
             // that failed at once.
             EXPECT_EQ(s.result.curl_error, CURLE_PARTIAL_FILE);
             EXPECT_FALSE(s.result.body.empty());
             EXPECT_TRUE(s.json.is_null());
         }},
        {"FAULT-huge",
         [](const Seen& s) {
             // The body may fall up to 64 bytes short of the configured size, so anything from
             // 3,145,664 bytes passes. It must still be valid JSON with a session.
             EXPECT_GE(s.result.body.size(), huge_bytes - 64);
             EXPECT_EQ(s.json["code"], 1);
             EXPECT_TRUE(s.json["data"].contains("session"));
         }},
        {"FAULT-textcode", [](const Seen& s) { EXPECT_EQ(s.json["code"], "1"); }},
        {"FAULT-nosession",
         [](const Seen& s) {
             EXPECT_EQ(s.json["code"], 1);
             EXPECT_FALSE(s.json["data"].contains("session"));
         }},
    };
    for (const MagicCase& c : cases) {
        // Adds the code to each failure message inside the loop, as the checks in the lambdas do
        // not name it.
        SCOPED_TRACE(c.code);
        c.check(see(star_login_url(sim.url("star"), c.code, "1")));
    }
}

TEST_F(SimFaults, QrFaultsGoToTheAnswerThatCarriesTheQrCode)
{
    start();
    struct Case {
        std::string service, code;
        std::function<void(const Seen&)> check;
    };
    // Decodes the payload as it stands. Reading the QR code proves that only the prefix is missing
    // and the image is intact.
    auto payload_without_prefix = [](const std::string& payload) {
        EXPECT_NE(payload.rfind("data:", 0), 0u);
        EXPECT_FALSE(read_qr(base64_decoded(payload)).empty());
    };
    const std::vector<Case> cases = {
        {"star", "FAULT-noprefix", [&](const Seen& s) { payload_without_prefix(s.json["data"]["qrCodeBase64"]); }},
        {"piggy", "FAULTQR-notjson", [](const Seen& s) { EXPECT_TRUE(s.json.is_null()); }},
        {"star", "FAULTQR-drop", [](const Seen& s) { EXPECT_EQ(s.result.curl_error, CURLE_PARTIAL_FILE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The login must succeed in spite of the code, as the fault belongs to the later answer.
        nlohmann::json login = see(star_login_url(sim.url(c.service), c.code, "1")).json;
        ASSERT_EQ(login["code"], 1) << login;
        // This request carries the session but not the code, so the program has to remember the
        // fault with the session.
        c.check(see(qrcode_url(sim.url(c.service), login["data"]["session"], "1")));
    }

    // Panda has a single answer, and that one carries the QR code, so the fault shows there.
    nlohmann::json panda = parse_json(
        http_post(sim.url("panda") + "/api/index4/login", "proxyId=1&cid=&cdKey=FAULT-noprefix&type=1").body);
    EXPECT_EQ(panda["code"], 1);
    payload_without_prefix(panda["data"]["QrBase64"]);
}

TEST_F(SimFaults, OptionFaultsAndRunTimeControl)
{
    start({"--fault", "appinit=numversion", "--fault", "distributor=empty", "--version", "2.1"});
    nlohmann::json init = parse_json(http_post(sim.url("app") + "/api/app/appinit/", "safecode=" + key).body);
    // The version must arrive as the JSON number 2.1 and not as the string "2.1".
    EXPECT_TRUE(init["data"]["version"].is_number()) << init;
    EXPECT_DOUBLE_EQ(init["data"]["version"].get<double>(), 2.1);
    EXPECT_EQ(http_post(sim.url("app") + "/index/index/chaxun.html", "xz=1", {"X-Requested-With: XMLHttpRequest"}).body,
              "");

    const std::string control = sim.url("app") + "/sim/fault";
    const std::string check = sim.url("piggy") + "/api/index4/check?cdKey=";
    EXPECT_EQ(http_post(control, "target=piggy-check&fault=refuse").status, 200);
    // The code in this request asks for no fault of its own, so the refusal comes from the setting
    // just posted for the target.
    EXPECT_EQ(parse_json(http_get(check + "FAULT-none").body)["msg"], utf8(u8"通道维护中"));
    EXPECT_EQ(http_post(control, "target=distributor&fault=none").status, 200);
    // "none" must also clear a fault that was set on the command line, so codes are handed out
    // again.
    EXPECT_FALSE(fetch_code(sim, "3").empty());
    EXPECT_EQ(http_post(control, "target=piggy-check&fault=none").status, 200);
    EXPECT_EQ(parse_json(http_get(check + "FAULT-none").body)["code"], 200);

    // An unknown target, an unknown fault and a missing target, in that order.
    for (const char* bad : {"target=nowhere&fault=drop", "target=star-login&fault=explode", "fault=drop"})
        EXPECT_EQ(http_post(control, bad).status, 400) << bad;
}

TEST_F(SimFaults, ClaimImageAndUpdateFileFaults)
{
    const std::string update_path = dir.path() + "/update.bin";
    {
        std::ofstream(update_path, std::ios::binary) << std::string(100000, 'u');
    }
    start({"--fault", "claim=notjson", "--fault", "update=drop", "--update-file", update_path});
    HttpResult image = https_get(sim.url("https") + "/urlwx/tovbex.php", sim.url("ca"));
    // Connection and certificate are in order; only the content is not a readable image.
    EXPECT_EQ(image.curl_error, CURLE_OK);
    EXPECT_TRUE(read_qr(image.body).empty());
    HttpResult update = http_get(sim.url("app") + "/update/file");
    EXPECT_EQ(update.curl_error, CURLE_PARTIAL_FILE);
    // Fewer than the 100,000 bytes written above, in line with the partial transfer curl reports.
    EXPECT_LT(update.body.size(), 100000u);
}

TEST(SimShutdown, SignalEndsASlowAnswerAndTheProgram)
{
    ScratchFolder dir;
    SimProcess sim;
    ASSERT_TRUE(sim.start(sim_args("127.0.0.1", dir.path() + "/state")));
    // Runs in its own thread, because the request blocks until the program answers or goes away.
    auto pending =
        std::async(std::launch::async, [&] { return http_get(star_login_url(sim.url("star"), "FAULT-slow100", "1")); });
    // Gives the request time to reach the program, so the signal arrives while the answer is being
    // held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // stop returns 0 only when the program ends by itself within 20 seconds; had it to be killed,
    // the result would be -1.
    EXPECT_EQ(sim.stop(SIGTERM, 20), 0);
    // The client must be released too. If it were not, the future's destructor would wait for it,
    // at most until the 60-second timeout in http.
    EXPECT_EQ(pending.wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

}  // namespace
