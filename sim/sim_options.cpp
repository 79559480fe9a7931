#include "sim/sim_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <type_traits>

#include "sim/utf8_text.h"

namespace {

// Accepts an optional minus and digits only, so "+5", " 5", "5x" and a lone "-" all fail. value is
// written before the range test, so it means something to the caller only when the result is true.
bool parse_int(const std::string& text, long low, long high, long& value)
{
    if (text.empty()) return false;
    size_t start = text[0] == '-' ? 1 : 0;
    // Up to 18 digits, which std::stol always reads; the largest bound (2^40) has 13.
    if (start == text.size() || text.size() - start > 18 ||
        !std::all_of(text.begin() + start, text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    value = std::stol(text);
    return value >= low && value <= high;
}

// Takes an option's value; false when the value is not acceptable.
using OptionSetter = std::function<bool(const std::string&)>;

// An integer option within [low, high], stored in `target` as a `Unit` (by default
// the target's own type; hours, say, for a duration kept in seconds).
template <typename Unit = void, typename Target>
OptionSetter integer_option(Target& target, long low, long high)
{
    using Stored = std::conditional_t<std::is_void_v<Unit>, Target, Unit>;
    // The setter holds a reference to target, so it must not outlive the options object it writes
    // to.
    return [&target, low, high](const std::string& text) {
        long value;
        if (!parse_int(text, low, high, value)) return false;
        // Nothing is stored unless the number is in range. With hours as the Unit, "24" becomes 24
        // hours, and the assignment converts that to 86400 for a target kept in seconds.
        target = Stored(value);
        return true;
    };
}

// Used for the key from the command line and for the one from the environment. An empty key is
// refused, since an empty app_key is how complete_sim_options recognises that none was given.
bool valid_key(const std::string& key)
{
    // The key travels unencoded in a form body, so it is kept to characters
    // that need no escaping there.
    return !key.empty() && key.size() <= 128 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.';
    });
}

bool valid_host(const std::string& host)
{
    // Checks the length and the characters only, not whether the address exists. The colon lets
    // IPv6 addresses through. A slash is refused, which matters because complete_sim_options puts
    // this text into a directory name.
    return !host.empty() && host.size() <= 253 && std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':';
    });
}

}  // namespace

bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options, std::string& error)
{
    using Setter = OptionSetter;
    // Zero is allowed, as it asks for a free port.
    auto port = [](int& target) { return integer_option(target, 0, 65535); };
    // Takes any text, even an empty one. For the notice and the refusal message, an empty value
    // later brings in the default.
    auto text = [](std::string& target) {
        return Setter([&target](const std::string& v) {
            target = v;
            return true;
        });
    };
    // The setters refer to options and to nothing that outlives this call, so the table is built
    // anew each time. A new option needs an entry here and its line in sim_help_text.
    const std::map<std::string, Setter> setters = {
        {"--bind",
         [&](const std::string& v) {
             // The value is stored before it is checked, here and in several setters below. That
             // does no harm as long as the caller drops the options when parsing fails, as main
             // does.
             options.bind = v;
             return valid_host(v);
         }},
        {"--http-port", port(options.http_port)},
        {"--https-port", port(options.https_port)},
        {"--star-port", port(options.star_port)},
        {"--piggy-port", port(options.piggy_port)},
        {"--panda-port", port(options.panda_port)},
        {"--app-key",
         [&](const std::string& v) {
             options.app_key = v;
             return valid_key(v);
         }},
        {"--write-conf",
         [&](const std::string& v) {
             options.write_conf = v;
             return !v.empty();
         }},
        {"--state-dir",
         [&](const std::string& v) {
             options.state_dir = v;
             return !v.empty();
         }},
        {"--request-log",
         [&](const std::string& v) {
             options.request_log = v;
             return !v.empty();
         }},
        {"--request-log-requests", integer_option(options.request_log_requests, 2, 100000000)},
        {"--request-log-mib", integer_option(options.request_log_mib, 1, 1L << 20)},
        {"--version",
         [&](const std::string& v) {
             options.version = v;
             return !v.empty();
         }},
        {"--update-file", text(options.update_file)},
        {"--update-name", text(options.update_name)},
        {"--notice", text(options.notice)},
        {"--refuse-message", text(options.refuse_message)},
        {"--tls-cert", text(options.tls_cert)},
        {"--tls-key", text(options.tls_key)},
        {"--tls-ca", text(options.tls_ca)},
        {"--fault",
         [&](const std::string& v) {
             // Splits at the first equals sign: "star-login=slow5" gives the target "star-login"
             // and the fault text "slow5".
             auto equals = v.find('=');
             if (equals == std::string::npos) return false;
             std::string target = v.substr(0, equals);
             auto fault = parse_fault(v.substr(equals + 1));
             if (!is_fault_target(target) || !fault) return false;
             // Added to a list, so repeated options keep every pair in the order given.
             options.faults.emplace_back(target, *fault);
             return true;
         }},
        {"--code",
         [&](const std::string& v) {
             auto equals = v.find('=');
             // An empty code is refused. Since the split is at the first equals sign, a code may
             // hold one itself: "pp=AB=1" gives the code "AB=1".
             if (equals == std::string::npos || equals + 1 == v.size()) return false;
             std::string kind = v.substr(0, equals);
             if (kind != "star" && kind != "pp") return false;
             options.codes.emplace_back(kind == "star" ? CodeKind::star : CodeKind::panda_piggy, v.substr(equals + 1));
             return true;
         }},
        {"--update-rate", integer_option(options.update_rate, 1024, 1L << 40)},
        {"--huge-bytes", integer_option(options.huge_bytes, 1024, 1L << 30)},
        {"--code-uses", integer_option(options.limits.uses_per_code, 0, 1000000)},
        {"--code-valid-hours", integer_option<std::chrono::hours>(options.limits.code_validity, 1, 24L * 3650)},
        {"--distributor-pool", integer_option(options.limits.pool_size, -1, 100000000)},
        {"--session-ttl", integer_option(options.limits.session_ttl, 1, 86400)},
        {"--max-sessions", integer_option(options.limits.max_sessions, 1, 10000000)},
        {"--threads", integer_option(options.threads, 1, 512)},
        {"--max-connections", integer_option(options.max_connections, 1, 4096)},
    };

    // An option with a single value may be repeated, and the last one wins; --fault and --code add
    // up instead.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            // Parsing goes on after the help option, so a bad option later on the line still ends
            // in an error and not in the help text.
            options.show_help = true;
            continue;
        }
        std::string value;
        bool has_value = false;
        // Only the first equals sign separates name and value, so "--code=star=AB" gives "--code"
        // and "star=AB". has_value is kept apart from the text because "--notice=" does carry a
        // value, an empty one, and must not swallow the next argument.
        if (auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            has_value = true;
        }
        auto setter = setters.find(name);
        if (setter == setters.end()) {
            error = "unknown option " + name + " (see --help)";
            return false;
        }
        if (!has_value) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, which is what lets
            // "--distributor-pool -1" work. The increment keeps the loop from reading it again as
            // an option.
            value = args[++i];
        }
        if (!setter->second(value)) {
            // Never echo the key back, not even a wrong one.
            error = "bad value for " + name + (name == "--app-key" ? std::string() : ": " + value);
            return false;
        }
    }
    // Checked after the loop, as the two options may come in either order.
    if (options.tls_cert.empty() != options.tls_key.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}

bool complete_sim_options(SimOptions& options, std::string& error)
{
    // The command line wins over the environment, and the environment over a random key. A
    // variable that is set but empty counts as not set.
    if (options.app_key.empty()) {
        const char* from_environment = std::getenv("MARVOLI_APP_KEY");
        if (from_environment && *from_environment) {
            if (!valid_key(from_environment)) {
                // The message names the variable but does not show its value, so the key stays out
                // of the terminal output.
                error = "MARVOLI_APP_KEY holds characters other than letters, digits, '-', '_', '.'";
                return false;
            }
            options.app_key = from_environment;
        } else {
            options.app_key = random_hex_text(25);
            // main reads this flag to tell the user that a key was made up.
            options.app_key_generated = true;
        }
    }
    if (options.state_dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp && *tmp ? tmp : "/tmp";
        options.state_dir = base + "/marvoli-sim-" + std::to_string(::getuid()) + "-" + options.bind;
    }
    // The default text contains the version, so it can be built only once the options have been
    // read.
    if (options.notice.empty())
        options.notice = utf8(u8"当前版本 ") + options.version + utf8(u8"。本地模拟服务：星星、小猪、熊猫通道均可用。");
    if (options.refuse_message.empty()) options.refuse_message = utf8(u8"服务器繁忙，请稍后再试");
    return true;
}

std::string sim_help_text()
{
    // The raw string is printed exactly as it stands. The defaults in it are plain text, not taken
    // from SimOptions, so a changed default has to be changed here as well. A closing bracket
    // followed directly by a double quote would end the string early.
    return R"(marvoli-sim: a local stand-in for every outside service of the Marvoli client.

Usage: marvoli-sim [options]

Addresses
  --bind ADDR            address to listen on (default 127.0.0.1)
  --http-port N          app-init, code distributor, update file, control (default 8080)
  --https-port N         manual-claim image over HTTPS (default 8443)
  --star-port N          Star service (default 5959)
  --piggy-port N         Piggy service (default 7979)
  --panda-port N         Panda service (default 6969)
                         A port of 0 takes a free one; the ready line tells which.
Client set-up
  --app-key KEY          app-init key (else $MARVOLI_APP_KEY, else a random one)
  --write-conf PATH      write a marvoli.conf (mode 0600) with every host, URL, the
                         key and ca_file, for the client
  --state-dir DIR        certificates and request log
                         (default $TMPDIR/marvoli-sim-<uid>-<bind>, /tmp without TMPDIR)
  --request-log PATH     request log, one JSON line per request (default
                         <state dir>/requests.log; "none" for no log)
  --request-log-requests N
  --request-log-mib M    the log keeps only the newest requests: PATH and PATH.1
                         together hold at most N requests (default 100000) and
                         M MiB (default 32)
  --tls-cert F --tls-key F [--tls-ca F]
                         serve HTTPS with these files instead of generated ones
App-init
  --version X            announced client version (default: the client's own, no update)
  --update-file PATH     file served as the update (data.updateurl, data.sha256,
                         data.signature with a fresh key, written to the conf)
  --update-rate N        send the update file at about N bytes per second
  --update-name NAME     data.name, the name the updater saves under (default marvoli)
  --notice TEXT          data.notice
Access codes and sessions
  --code star=CODE | --code pp=CODE
                         accept CODE on the Star, or on the Panda and Piggy services
  --code-uses N          logins per code, 0 = unlimited (default 10)
  --code-valid-hours N   validity from the first login (default 24)
  --distributor-pool N   codes the distributor hands out, -1 = unlimited (default)
  --session-ttl S        seconds a login session and its QR code live (default 180)
  --max-sessions N       sessions kept at most (default 10000)
  --threads N            worker threads per listening port kept ready (default 16)
  --max-connections N    requests per port answered at once; more threads start
                         when all are busy (default 256, at least --threads)
Faults
  --fault TARGET=FAULT   every answer of TARGET misbehaves; repeatable. TARGET is one
                         of appinit, update, distributor, claim, star-login,
                         star-qrcode, piggy-login, piggy-qrcode, piggy-check,
                         panda-login.
  --refuse-message TEXT  msg of the "refuse" fault
  --huge-bytes N         body size of the "huge" fault (default 8388608)
  FAULT is one of:
    notjson     an HTML page instead of JSON
    empty       an empty body
    refuse      code 0 with a message
    slow[N]     the normal answer after N seconds (default 3)
    drop        the connection is closed halfway through the body
    huge        the normal answer padded to an oversized body
    noprefix    the QR payload without "data:image/png;base64,"
    textcode    code sent as a text ("1") instead of a number
    nosession   a successful login answer without data.session
    numversion  app-init data.version sent as a number
    crlfkami    distributor: the access code in kami ends in CR LF
    blankkami   distributor: the access code in kami ends in blanks, a tab and CR LF
    none        no fault
  Magic access codes: "FAULT-<fault>" makes the answer to the request that carries
  the code misbehave (noprefix goes to the answer carrying the QR code);
  "FAULTQR-<fault>" logs in normally and makes the session's QR answer misbehave.
  Magic codes are always accepted as valid codes.
  Control at run time: POST /sim/fault with target=TARGET&fault=FAULT on the HTTP port.

Once listening it prints one line starting "marvoli-sim ready" with the addresses.
SIGINT or SIGTERM stops it cleanly.
)";
}
