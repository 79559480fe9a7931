// Every endpoint's normal answers and refusals, against the running program.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <curl/curl.h>

#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "sim_harness.h"

namespace {

// Passed to the program as --app-key by start and posted back as safecode. It is 25 characters
// long, so key.substr(0, 24) in the first test lacks just the final "o".
const std::string key = "0123456789abcdefghijklmno";
// Has to be cut off before base64_decoded sees the text: the colon is outside the base64 alphabet,
// and that function returns an empty string at the first such character.
const std::string png_prefix = "data:image/png;base64,";

// GoogleTest builds a new fixture object for each test, so tests share neither a process nor a
// state folder. A test calls start first, because the URLs are known only from the ready line.
class SimEndpoints : public ::testing::Test {
protected:
    // Takes extra by value because the key option is appended to it. sim_args then puts the whole
    // list after the address, port and state folder options.
    void start(std::vector<std::string> extra = {}, const std::string& bind = "127.0.0.1")
    {
        extra.insert(extra.end(), {"--app-key", key});
        ASSERT_TRUE(sim.start(sim_args(bind, dir.path() + "/state", extra))) << sim.stderr_text();
    }
    // The program must end with status 0 on the stop signal, so each test of this fixture also
    // checks an orderly shutdown. Without a running process stop returns -1, which fails here as
    // well.
    void TearDown() override { EXPECT_EQ(sim.stop(), 0) << sim.stderr_text(); }

    nlohmann::json get_json(const std::string& url) { return parse_json(http_get(url).body); }
    // Logs in on the Star or Piggy service; the session, or empty.
    std::string login(const std::string& service, const std::string& code, const std::string& type = "1",
                      const std::string& region = "-1")
    {
        // An answer that is not JSON becomes a null value, and indexing that gives null again. The
        // comparison with 1 is then false and the caller gets the empty string, as for a refusal.
        nlohmann::json answer = get_json(star_login_url(sim.url(service), code, type, region));
        return answer["code"] == 1 ? answer["data"]["session"].get<std::string>() : "";
    }

    // Declared before sim and therefore destroyed after it: the process is gone before the folder
    // with its state is.
    ScratchFolder dir;
    SimProcess sim;
};

TEST_F(SimEndpoints, AppInitAnnouncesVersionAndServesTheUpdateFile)
{
    const std::string update_path = dir.path() + "/new-client";
    // The explicit length keeps the bytes behind the embedded NUL, where a plain C string would
    // end after 15. It counts 1 + 14 + 3 = 18 written bytes plus the literal's own terminator. The
    // literal is split after \x7f because the E and F that follow are hex digits and would be read
    // as part of the escape.
    const std::string update_bytes = std::string(
        "\x7f"
        "ELF new client\0\x01\x02",
        19);
    {
        // The temporary stream is destroyed at the end of the statement, so the file is flushed
        // and closed before the program starts.
        std::ofstream(update_path, std::ios::binary) << update_bytes;
    }
    start({"--version", "2.03", "--update-file", update_path, "--update-name", "marvoli-2.03", "--notice",
           utf8(u8"新版本：修复二维码显示")});

    const std::string url = sim.url("app") + "/api/app/appinit/";
    nlohmann::json answer = parse_json(http_post(url, "safecode=" + key).body);
    EXPECT_EQ(answer["data"]["version"], "2.03");
    EXPECT_EQ(answer["data"]["name"], "marvoli-2.03");
    EXPECT_EQ(answer["data"]["notice"], utf8(u8"新版本：修复二维码显示"));
    // Follows the URL from the answer instead of building one, so the announced address itself is
    // proved to work.
    HttpResult file = http_get(answer["data"]["updateurl"].get<std::string>());
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.body, update_bytes);
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(file.body.data()), file.body.size(), digest);
    char hex[2 * SHA256_DIGEST_LENGTH + 1];
    // Each call writes two digits and a NUL, and the next call overwrites that NUL. The last one,
    // at i = 31, fills hex[62] to hex[64], the end of the 65-character array.
    for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    EXPECT_EQ(answer["data"]["sha256"], hex);

    // A wrong key, a key that is a prefix of the right one, no key at all.
    for (const std::string& body : {std::string("safecode=wrongkey"), "safecode=" + key.substr(0, 24)}) {
        nlohmann::json refused = parse_json(http_post(url, body).body);
        EXPECT_EQ(refused["code"], 0);
        EXPECT_EQ(refused["msg"], utf8(u8"安全码错误"));
        EXPECT_FALSE(refused.contains("data"));
    }
    // The right key under the wrong field name. A missing field is answered with HTTP status 400
    // and a message naming it, unlike a wrong value, which gets JSON with code 0.
    HttpResult missing = http_post(url, "key=" + key);
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(parse_json(missing.body)["msg"], utf8(u8"缺少参数 safecode"));
}

TEST_F(SimEndpoints, AppInitWithoutUpdateFileHasNoDownload)
{
    start();
    nlohmann::json answer = parse_json(http_post(sim.url("app") + "/api/app/appinit/", "safecode=" + key).body);
    // The version announced when no --version is given.
    EXPECT_EQ(answer["data"]["version"], "2.02");
    EXPECT_EQ(answer["data"]["updateurl"], "");
    EXPECT_EQ(http_get(sim.url("app") + "/update/file").status, 404);
}

TEST_F(SimEndpoints, DistributorHandsOutCodesOnlyToProperRequests)
{
    start({"--distributor-pool", "2"});
    const std::string url = sim.url("app") + "/index/index/chaxun.html";
    const std::string ajax = "X-Requested-With: XMLHttpRequest";
    struct Case {
        std::string body;
        std::vector<std::string> headers;
        bool gives_code;
    };
    // The rows run in order against one process. The first four must not take a code from the pool
    // of two, or one of the two rows that expect a code would fail. Those two ask for different xz
    // values and together empty the pool, so both kinds draw on the same one.
    const std::vector<Case> cases = {
        {"xz=1", {}, false},  // not an XMLHttpRequest
        {"xz=2", {ajax}, false}, {"", {ajax}, false},    {"\x01\xff&&==", {ajax}, false},
        {"xz=1", {ajax}, true},  {"xz=3", {ajax}, true}, {"xz=3", {ajax}, false},  // the pool of two is used up
    };
    for (const Case& c : cases) {
        HttpResult answer = http_post(url, c.body, c.headers);
        nlohmann::json json = parse_json(answer.body);
        // Even a body that is not a proper form must get a JSON object back; a refusal is
        // recognised only by the missing "kami".
        ASSERT_TRUE(json.is_object()) << answer.body;
        EXPECT_EQ(json.contains("kami"), c.gives_code) << c.body;
        // The client reads this answer without converting it: ASCII only.
        for (unsigned char byte : answer.body) EXPECT_LT(byte, 0x80) << answer.body;
    }
}

TEST_F(SimEndpoints, ParallelDistributorRequestsGetDistinctCodesUpToThePool)
{
    // Eight threads with ten requests each make 80 requests for 50 codes, so 30 of them must come
    // back empty.
    start({"--distributor-pool", "50"});
    std::mutex mutex;
    std::vector<std::string> codes;
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                // The request is made before the lock is taken, so that requests really overlap;
                // the mutex guards only the vector.
                std::string code = fetch_code(sim, i % 2 ? "1" : "3");
                std::lock_guard lock(mutex);
                if (!code.empty()) codes.push_back(code);
            }
        });
    for (auto& client : clients) client.join();
    EXPECT_EQ(codes.size(), 50u);
    // A set drops duplicates, so equal sizes mean that no code was handed out twice.
    EXPECT_EQ(std::set<std::string>(codes.begin(), codes.end()).size(), codes.size());
}

struct ServiceCase {
    std::string service;   // "star" or "piggy"
    std::string xz;        // distributor choice for the service's codes
    std::string other_xz;  // codes that do not work there
    // Sent as proxyId in both the login and the QR code request, and expected again in the QR
    // code's text.
    std::string region;
};

// GoogleTest finds this function through the argument's namespace and prints the service name for
// a parameter, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const ServiceCase& c, std::ostream* out) { *out << c.service; }

// Each TEST_P below runs once per ServiceCase, so both services are held to the same rules and
// messages.
class SessionService : public SimEndpoints, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(SessionService, LoginThenQrCodeThatReadsBackTheSession)
{
    const ServiceCase& p = GetParam();
    start();
    const std::string code = fetch_code(sim, p.xz);
    ASSERT_FALSE(code.empty());
    // Type "2" rather than the helper's usual "1", so that the type found in the QR code must come
    // from the request.
    nlohmann::json login = get_json(star_login_url(sim.url(p.service), code, "2", p.region));
    ASSERT_EQ(login["code"], 1) << login;
    const std::string session = login["data"]["session"];

    nlohmann::json qr = get_json(qrcode_url(sim.url(p.service), session, "2", p.region));
    ASSERT_EQ(qr["code"], 1) << qr;
    const std::string payload = qr["data"]["qrCodeBase64"];
    ASSERT_EQ(payload.rfind(png_prefix, 0), 0u);
    // For the star row the decoded text reads marvoli-sim:star:login?session=, then the session,
    // then &type=2&proxyId=-1. Decoding the picture checks the image itself as well as the JSON
    // around it.
    EXPECT_EQ(read_qr(base64_decoded(payload.substr(png_prefix.size()))),
              "marvoli-sim:" + p.service + ":login?session=" + session + "&type=2&proxyId=" + p.region);
}

TEST_P(SessionService, LoginRefusalsCarryTheServiceMessage)
{
    const ServiceCase& p = GetParam();
    // A single use per code lets the last two rows below tell a spent code from a fresh one.
    start({"--code-uses", "1"});
    const std::string code = fetch_code(sim, p.xz);
    const std::string foreign = fetch_code(sim, p.other_xz);
    struct Case {
        std::string code, type, region;
        // Empty when the login is expected to succeed.
        std::u8string message;
    };
    // The order matters. The three rows with a wrong type or region send the good code before its
    // only use, so if one of those refusals spent a use, the row that expects success would fail.
    // The last row repeats that successful request unchanged and must find the code used up.
    const std::vector<Case> cases = {
        {"", "1", p.region, u8"请输入权限码"},
        {"NOSUCHCODE", "1", p.region, u8"权限码不存在，请检查后重新输入"},
        {foreign, "1", p.region, u8"该权限码不能用于本通道"},
        {code, "3", p.region, u8"清粉模式错误，请重新选择"},
        {code, "", p.region, u8"清粉模式错误，请重新选择"},
        {code, "1", "30", u8"登录地区错误，请重新选择"},
        {code, "1", p.region, u8""},  // the one use
        {code, "1", p.region, u8"权限码使用次数已用完"},
    };
    for (const Case& c : cases) {
        nlohmann::json answer = get_json(star_login_url(sim.url(p.service), c.code, c.type, c.region));
        if (c.message.empty()) {
            EXPECT_EQ(answer["code"], 1) << answer;
        } else {
            EXPECT_EQ(answer["code"], 0) << answer;
            EXPECT_EQ(answer["msg"], utf8(c.message));
            EXPECT_FALSE(answer.contains("data"));
        }
    }
}

TEST_P(SessionService, QrCodeRefusalsForBadSessions)
{
    const ServiceCase& p = GetParam();
    start();
    // Logged in with type "1"; the last row below asks for the QR code with "0" to provoke the
    // mismatch.
    const std::string session = login(p.service, fetch_code(sim, p.xz), "1", p.region);
    ASSERT_FALSE(session.empty());
    const std::string other_service = p.service == "star" ? "piggy" : "star";
    // A real session, but of the other service. It must exist, or its row below would merely
    // repeat the case of an unknown session.
    const std::string foreign_session = login(other_service, fetch_code(sim, p.other_xz));
    ASSERT_FALSE(foreign_session.empty());

    struct Case {
        std::string session, type;
        std::u8string message;
    };
    // Unknown, empty and foreign sessions share one message, so a session of the other service
    // looks the same as one that does not exist.
    const std::vector<Case> cases = {
        {"0000", "1", u8"登录会话不存在，请重新获取"},
        {"", "1", u8"登录会话不存在，请重新获取"},
        {foreign_session, "1", u8"登录会话不存在，请重新获取"},
        {session, "0", u8"清粉模式与登录时不一致"},
    };
    for (const Case& c : cases) {
        nlohmann::json answer = get_json(qrcode_url(sim.url(p.service), c.session, c.type, p.region));
        EXPECT_EQ(answer["code"], 0) << answer;
        EXPECT_EQ(answer["msg"], utf8(c.message));
    }
}

TEST_P(SessionService, QrCodeOfAnExpiredSessionIsRefused)
{
    const ServiceCase& p = GetParam();
    // Sessions live for one second, and the sleep of 1300 ms leaves 300 ms to spare. The session
    // is created before the sleep begins, so a slow machine only makes it older.
    start({"--session-ttl", "1"});
    const std::string session = login(p.service, fetch_code(sim, p.xz), "1", p.region);
    ASSERT_FALSE(session.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    nlohmann::json expired = get_json(qrcode_url(sim.url(p.service), session, "1", p.region));
    EXPECT_EQ(expired["code"], 0);
    // Not the message for an unknown session: the program still has to recognise a session after
    // it has expired.
    EXPECT_EQ(expired["msg"], utf8(u8"二维码已过期，请重新获取"));
}

// The two rows mirror each other: the codes that work for one service are the foreign ones for the
// other. The lambda makes the service the suffix of the test name, so the names must stay unique
// and consist of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(StarAndPiggy, SessionService,
                         ::testing::Values(ServiceCase{"star", "1", "3", "-1"}, ServiceCase{"piggy", "3", "1", "12"}),
                         [](const auto& info) { return info.param.service; });

TEST_F(SimEndpoints, ParallelLoginsNeverOverspendACode)
{
    // Eight threads with 25 logins each make 200 attempts on a code with 100 uses, so exactly half
    // must succeed.
    start({"--code", "star=SHAREDCODE", "--code-uses", "100"});
    std::mutex mutex;
    // A set, so that a session handed out twice would leave fewer than 100 entries and fail the
    // test.
    std::set<std::string> sessions;
    int refused = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // Safe to call from several threads: login only reads the fixture, and each
                // request uses its own curl handle.
                std::string session = login("star", "SHAREDCODE");
                std::lock_guard lock(mutex);
                if (session.empty())
                    ++refused;
                else
                    sessions.insert(session);
            }
        });
    for (auto& client : clients) client.join();
    EXPECT_EQ(sessions.size(), 100u);
    EXPECT_EQ(refused, 100);
}

TEST_F(SimEndpoints, PiggyCheckReportsTheCodeStatus)
{
    start({"--code-uses", "3"});
    const std::string url = sim.url("piggy") + "/api/index4/check?cdKey=";
    // std::regex compares bytes here, which works for the UTF-8 labels because they are matched
    // literally. The five groups are the code, the state, the card type and the two times.
    const std::regex status_form(
        utf8(u8"激活卡密:(.*)<br>激活状态:(.*)<br>卡密类型:(.*)<br>激活时间:(.*)<br>到期时间:(.*)"));
    const std::string code = fetch_code(sim, "3");

    struct Case {
        std::string code;
        bool log_in_first;
        std::u8string state;  // empty: refused
    };
    // The first two rows query the same code before and after a login, so their order must stay:
    // the login in the second row is what activates it.
    const std::vector<Case> cases = {
        {code, false, u8"未激活"},           {code, true, u8"已激活"}, {"NOSUCHCODE", false, u8""}, {"", false, u8""},
        {fetch_code(sim, "1"), false, u8""},  // a Star code is unknown to Piggy
    };
    for (const Case& c : cases) {
        if (c.log_in_first) {
            ASSERT_FALSE(login("piggy", c.code).empty());
        }
        nlohmann::json answer = get_json(url + c.code);
        if (c.state.empty()) {
            EXPECT_EQ(answer["code"], 0) << answer;
            EXPECT_FALSE(answer["msg"].get<std::string>().empty());
            continue;
        }
        // This endpoint reports success as 200, where the login and QR code answers use 1.
        ASSERT_EQ(answer["code"], 200) << answer;
        std::smatch groups;
        // Must be a named string that outlives the checks, because smatch keeps iterators into it
        // and not copies.
        const std::string details = answer["data"]["msg"];
        ASSERT_TRUE(std::regex_match(details, groups, status_form)) << details;
        EXPECT_EQ(groups[1], c.code);
        EXPECT_EQ(groups[2], utf8(c.state));
        // The count in the label is the number of uses the code was issued with: it is still 3 in
        // the second row, after one login.
        EXPECT_EQ(groups[3], utf8(u8"体验卡（3次）"));
        const std::regex time_form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
        // Compares two booleans, so it works both ways: a code without a login must not show a
        // time, and an activated one must show one in this form.
        EXPECT_EQ(std::regex_match(groups[4].str(), time_form), c.log_in_first) << groups[4];
        EXPECT_EQ(std::regex_match(groups[5].str(), time_form), c.log_in_first) << groups[5];
    }
}

TEST_F(SimEndpoints, PandaAnswersTheQrCodeInOneFormPost)
{
    start();
    const std::string url = sim.url("panda") + "/api/index4/login";
    const std::string code = fetch_code(sim, "3");
    // The form is read whatever content type comes with it.
    for (const std::vector<std::string>& headers :
         {std::vector<std::string>{}, std::vector<std::string>{"Content-Type: text/plain"}}) {
        // Login and QR code come in one answer here, without a separate request for the image. The
        // same code is used in both rounds, so by default it must be good for at least two logins.
        nlohmann::json answer = parse_json(http_post(url, "proxyId=-11&cid=&cdKey=" + code + "&type=0", headers).body);
        ASSERT_EQ(answer["code"], 1) << answer;
        EXPECT_FALSE(answer["msg"].get<std::string>().empty());
        // The field is named QrBase64 here, not qrCodeBase64 as on the other two services.
        const std::string payload = answer["data"]["QrBase64"];
        ASSERT_EQ(payload.rfind(png_prefix, 0), 0u);
        const std::string content = read_qr(base64_decoded(payload.substr(png_prefix.size())));
        // The test takes no session from the answer to compare with, so it checks only the form:
        // 32 lower-case hex digits.
        EXPECT_TRUE(
            std::regex_match(content, std::regex("marvoli-sim:panda:login\\?session=[0-9a-f]{32}&type=0&proxyId=-11")))
            << content;
    }

    struct Case {
        std::string body;
        std::u8string message;
    };
    // Each row has a single thing wrong and is otherwise valid, so the message shows which check
    // refused it.
    const std::vector<Case> cases = {
        {"proxyId=1&cid=&cdKey=NOSUCHCODE&type=1", u8"权限码不存在，请检查后重新输入"},
        {"proxyId=1&cid=&cdKey=" + fetch_code(sim, "1") + "&type=1", u8"该权限码不能用于本通道"},
        {"proxyId=0&cid=&cdKey=" + code + "&type=1", u8"登录地区错误，请重新选择"},
        {"proxyId=1&cid=&cdKey=" + code + "&type=9", u8"清粉模式错误，请重新选择"},
    };
    for (const Case& c : cases) {
        nlohmann::json answer = parse_json(http_post(url, c.body).body);
        EXPECT_EQ(answer["code"], 0) << answer;
        EXPECT_EQ(answer["msg"], utf8(c.message));
        EXPECT_FALSE(answer.contains("data"));
    }
}

TEST_F(SimEndpoints, ClaimImageOverHttpsVerifiesAgainstTheWrittenCa)
{
    // An address other than the default, so the host named in the QR code must come from the
    // --bind option.
    start({}, "127.0.0.6");
    const std::string url = sim.url("https") + "/urlwx/tovbex.php";
    // The "ca" entry is the path of a file, not a URL; the program names it in its ready line.
    HttpResult image = https_get(url, sim.url("ca"));
    ASSERT_EQ(image.curl_error, CURLE_OK) << curl_easy_strerror(static_cast<CURLcode>(image.curl_error));
    EXPECT_EQ(image.content_type, "image/png");
    EXPECT_EQ(read_qr(image.body), "marvoli-sim:claim?host=127.0.0.6");

    // The same server under a name its certificate does not carry, and with the
    // system's CAs only: both must fail verification.
    const std::string port = std::to_string(port_of(sim.url("https")));
    // The resolve entry sends wrong.example to the same address and port without asking DNS. The
    // trusted CA is the same too, so the host name is the only thing that can fail.
    HttpResult wrong_name = https_get("https://wrong.example:" + port + "/urlwx/tovbex.php", sim.url("ca"),
                                      {"wrong.example:" + port + ":127.0.0.6"});
    EXPECT_EQ(wrong_name.curl_error, CURLE_PEER_FAILED_VERIFICATION);
    // With an empty CA file http leaves curl's default store in place, which does not know the CA
    // made by the program.
    HttpResult system_cas = https_get(url, "");
    EXPECT_EQ(system_cas.curl_error, CURLE_PEER_FAILED_VERIFICATION);
}

}  // namespace

namespace {

// Certificate files given on the command line replace the generated ones.
TEST(SimGivenCertificate, ServesHttpsWithTheGivenFiles)
{
    ScratchFolder dir;
    SimProcess maker;
    // The first run is there only to make certificate files in its state folder; they must outlive
    // the process, since the second run loads them.
    ASSERT_TRUE(maker.start(sim_args("127.0.0.7", dir.path() + "/made")));
    ASSERT_EQ(maker.stop(), 0);
    const std::string made = dir.path() + "/made/";
    SimProcess sim;
    // Uses the same address as the first run, because the certificate has to match the host that
    // is requested below, but a different state folder, so the files can come only from the
    // options.
    ASSERT_TRUE(sim.start(sim_args(
        "127.0.0.7", dir.path() + "/state",
        {"--tls-cert", made + "server.pem", "--tls-key", made + "server-key.pem", "--tls-ca", made + "ca.pem"})))
        << sim.stderr_text();
    EXPECT_EQ(sim.url("ca"), made + "ca.pem");
    HttpResult image = https_get(sim.url("https") + "/urlwx/tovbex.php", made + "ca.pem");
    EXPECT_EQ(image.curl_error, CURLE_OK);
    EXPECT_FALSE(read_qr(image.body).empty());
    EXPECT_EQ(sim.stop(), 0);

    SimProcess broken;
    // The certificate file exists but the key file does not. No ready line can be expected, so
    // start is told not to wait for one, and wait_exit collects the status. The previous process
    // has already ended, so the two do not use the state folder at the same time.
    ASSERT_TRUE(broken.start(sim_args("127.0.0.7", dir.path() + "/state",
                                      {"--tls-cert", made + "ca.pem", "--tls-key", made + "missing.pem"}),
                             false));
    EXPECT_EQ(broken.wait_exit(), 1);
    EXPECT_NE(broken.stderr_text().find("cannot load the TLS certificate"), std::string::npos);
}

}  // namespace
