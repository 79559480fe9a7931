// The program as a whole: ready line, written settings, keys kept secret,
// ports, options, signals.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "sim_harness.h"

namespace {

// Passed as an option and posted as the safecode, so the leak check at the end of the first test
// can look for exactly this text.
const std::string test_key = "k3y4test0000000000000abcd";

// Splits each line at its first " = ", so a value may itself contain that text: "app_key = abc"
// has the separator at index 7 and the value starts at index 10. Blank lines, # lines and lines
// without the separator are skipped, and a repeated name keeps its last value.
std::map<std::string, std::string> read_conf(const std::string& path)
{
    std::map<std::string, std::string> conf;
    std::istringstream lines(read_file(path));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto equals = line.find(" = ");
        if (equals != std::string::npos) conf[line.substr(0, equals)] = line.substr(equals + 3);
    }
    return conf;
}

// Follows one run from its written conf through a request to its log. The conf is read back as a
// client would read it, and the addresses and key found there are then used for a real request, so
// a conf that looks right but does not work fails here too.
TEST(SimStartup, WritesConfServesThroughItAndStopsCleanly)
{
    ScratchFolder dir;
    SimProcess sim;
    const std::string conf_path = dir.path() + "/marvoli.conf";
    ASSERT_TRUE(
        sim.start(sim_args("127.0.0.3", dir.path() + "/state", {"--app-key", test_key, "--write-conf", conf_path})))
        << sim.stderr_text();

    struct stat info {};
    ASSERT_EQ(::stat(conf_path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. The conf holds the app key, so only its
    // owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto conf = read_conf(conf_path);
    // The size must be checked before the lookups below: operator[] on a map inserts a missing
    // name, which would change the count. The eight entries are the key, three URLs, three hosts
    // and the certificate file.
    EXPECT_EQ(conf.size(), 8u);
    EXPECT_EQ(conf["app_key"], test_key);
    EXPECT_EQ(conf["app_init_url"], sim.url("app") + "/api/app/appinit/");
    EXPECT_EQ(conf["distributor_url"], sim.url("app") + "/index/index/chaxun.html");
    EXPECT_EQ(conf["manual_claim_image_url"], sim.url("https") + "/urlwx/tovbex.php");
    for (const char* host : {"star_host", "piggy_host", "panda_host"}) EXPECT_EQ(conf[host], "127.0.0.3");
    EXPECT_EQ(conf["ca_file"], sim.url("ca"));
    // A leading slash means an absolute path, which can be opened from any working directory.
    EXPECT_EQ(conf["ca_file"].front(), '/');
    EXPECT_NE(read_file(conf["ca_file"]).find("BEGIN CERTIFICATE"), std::string::npos);

    // The client's request, built from the conf alone.
    nlohmann::json init = parse_json(http_post(conf["app_init_url"], "safecode=" + conf["app_key"]).body);
    EXPECT_EQ(init["data"]["version"], "2.02");

    // SIGINT must lead to an orderly exit with status 0. The log is read only once the process has
    // ended.
    EXPECT_EQ(sim.stop(SIGINT), 0);
    const std::string log = read_file(dir.path() + "/state/requests.log");
    // Only the first log line is parsed, and it must be the appinit request made above. Its
    // safecode field has to be masked.
    nlohmann::json line = parse_json(log.substr(0, log.find('\n')));
    EXPECT_EQ(line["endpoint"], "appinit");
    EXPECT_EQ(line["method"], "POST");
    EXPECT_EQ(line["fields"]["safecode"], "***");
    // The key has by now been given on the command line and sent in a request, so both ways into
    // the output and the log are covered. The whole log is searched, not just its first line.
    for (const std::string& text : {sim.stdout_text(), sim.stderr_text(), log})
        EXPECT_EQ(text.find(test_key), std::string::npos) << "the key leaked: " << text;
}

// Checks the order of precedence: the option wins over the environment variable, the variable is
// used when there is no option, and with neither a key of 25 digits and lower-case letters is made
// up.
TEST(SimStartup, KeyComesFromOptionEnvironmentOrChance)
{
    struct Case {
        std::vector<std::string> extra;
        std::map<std::string, std::string> environment;
        std::string expected;  // empty: a random key
    };
    // The first case sets both sources to different keys, so the result shows which one won.
    const std::vector<Case> cases = {
        {{"--app-key", test_key}, {{"MARVOLI_APP_KEY", "fromenvironment00000000000"}}, test_key},
        {{}, {{"MARVOLI_APP_KEY", "fromenvironment00000000000"}}, "fromenvironment00000000000"},
        {{}, {}, ""},
    };
    for (const Case& c : cases) {
        // A fresh folder and process for each case, so that no case reads the conf of the one
        // before.
        ScratchFolder dir;
        SimProcess sim;
        std::vector<std::string> extra = c.extra;
        extra.insert(extra.end(), {"--write-conf", dir.path() + "/marvoli.conf"});
        ASSERT_TRUE(sim.start(sim_args("127.0.0.4", dir.path() + "/state", extra), true, c.environment));
        const std::string key = read_conf(dir.path() + "/marvoli.conf")["app_key"];
        if (c.expected.empty())
            EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-z]{25}"))) << key;
        else
            EXPECT_EQ(key, c.expected);
        // The key from the conf must also be the one the server accepts: code 1 is the successful
        // answer.
        nlohmann::json init = parse_json(http_post(sim.url("app") + "/api/app/appinit/", "safecode=" + key).body);
        EXPECT_EQ(init["code"], 1);
        EXPECT_EQ(sim.stop(), 0);
    }
}

// The claim image's address in the written settings verifies against the
// written CA; on 127.0.0.1 it goes by the name localhost, which the
// certificate carries as well (wine matches a certificate by name only).
TEST(SimStartup, ConfNamesTheClaimImageSoThatItVerifies)
{
    struct Case {
        std::string bind;
        std::string host;
    };
    const Case cases[] = {{"127.0.0.1", "localhost"}, {"127.0.0.5", "127.0.0.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bind);
        ScratchFolder dir;
        SimProcess sim;
        const std::string conf_path = dir.path() + "/marvoli.conf";
        ASSERT_TRUE(sim.start(sim_args(c.bind, dir.path() + "/state", {"--write-conf", conf_path})))
            << sim.stderr_text();
        auto conf = read_conf(conf_path);
        const std::string port = std::to_string(port_of(sim.url("https")));
        EXPECT_EQ(conf["manual_claim_image_url"], "https://" + c.host + ":" + port + "/urlwx/tovbex.php");
        HttpResult image = https_get(conf["manual_claim_image_url"], conf["ca_file"]);
        EXPECT_EQ(image.curl_error, 0) << curl_easy_strerror(static_cast<CURLcode>(image.curl_error));
        EXPECT_EQ(read_qr(image.body), "marvoli-sim:claim?host=" + c.bind);
        EXPECT_EQ(sim.stop(), 0);
    }
}

// The one test that uses the fixed service ports, on an address of its own:
// one of 127.77.0.0/16 taken from the process id, so that two test runs on the
// machine at once do not meet there.
TEST(SimStartup, FixedServicePortsAndTakenPortIsAnError)
{
    const long pid = static_cast<long>(::getpid());
    const std::string address = "127.77." + std::to_string(pid / 250 % 250 + 1) + "." + std::to_string(pid % 250 + 1);
    const std::string base = "http://" + address;
    ScratchFolder dir;
    SimProcess first;
    ASSERT_TRUE(first.start({"--bind", address, "--http-port", "0", "--https-port", "0", "--state-dir",
                             dir.path() + "/a", "--code", "star=STARCODE1", "--code", "pp=PPCODE1"}))
        << first.stderr_text();
    EXPECT_EQ(first.url("star"), base + ":5959");
    EXPECT_EQ(first.url("piggy"), base + ":7979");
    EXPECT_EQ(first.url("panda"), base + ":6969");
    EXPECT_EQ(parse_json(http_get(star_login_url(base + ":5959", "STARCODE1", "1")).body)["code"], 1);
    EXPECT_EQ(parse_json(http_get(star_login_url(base + ":7979", "PPCODE1", "1")).body)["code"], 1);
    EXPECT_EQ(
        parse_json(http_post(base + ":6969/api/index4/login", "proxyId=1&cid=&cdKey=PPCODE1&type=1").body)["code"], 1);

    SimProcess second;
    ASSERT_TRUE(second.start(
        {"--bind", address, "--http-port", "0", "--https-port", "0", "--state-dir", dir.path() + "/b"}, false));
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_NE(second.stderr_text().find("cannot listen on " + address + ":5959"), std::string::npos)
        << second.stderr_text();
    EXPECT_EQ(first.stop(), 0);
}

TEST(SimStartup, BadOptionsAreRefusedWithAReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is a part of the expected error text. 99999 is above 65535, the highest port
    // number, and "12x" shows that a number followed by other characters is refused rather than
    // read as 12.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--http-port"}, "needs a value"},
        {{"--http-port", "99999"}, "bad value for --http-port"},
        {{"--star-port", "12x"}, "bad value for --star-port"},
        {{"--fault", "star-login=explode"}, "bad value for --fault"},
        {{"--fault", "nowhere=drop"}, "bad value for --fault"},
        {{"--code", "gold=ABC"}, "bad value for --code"},
        {{"--session-ttl", "0"}, "bad value for --session-ttl"},
        {{"--tls-cert", "/x.pem"}, "--tls-cert and --tls-key go together"},
        {{"--app-key", "secret with blanks"}, "bad value for --app-key"},
    };
    for (const Case& c : cases) {
        SimProcess sim;
        ASSERT_TRUE(sim.start(c.args, false));
        EXPECT_EQ(sim.wait_exit(), 2) << c.message;
        const std::string err = sim.stderr_text();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Matters for the last case, whose value is a key: the message may name the option but not
        // repeat what was given.
        EXPECT_EQ(err.find("secret with blanks"), std::string::npos) << "a rejected key is echoed";
    }

    SimProcess help;
    ASSERT_TRUE(help.start({"--help"}, false));
    EXPECT_EQ(help.wait_exit(), 0);
}

TEST(SimStartup, UnusableStateDirectoryIsAnError)
{
    ScratchFolder dir;
    const std::string shared = dir.path() + "/shared";
    // The umask cuts the mode given to mkdir: with 022, 0777 becomes 0755. The chmod that follows
    // is not subject to it and makes the folder writable by everyone, which the test depends on.
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    SimProcess sim;
    ASSERT_TRUE(sim.start(sim_args("127.0.0.5", shared), false));
    // The option is well formed and only the folder is unfit, hence status 1 and not 2.
    EXPECT_EQ(sim.wait_exit(), 1);
    EXPECT_NE(sim.stderr_text().find("writable by nobody else"), std::string::npos);
}

}  // namespace
