#pragma once
// Runs marvoli-sim as a child process and talks to it over real sockets.
// On Linux the program is a child of the test (sim_harness.cpp); a Windows
// test under wine starts the Linux program through /bin/sh
// (sim_process_win32.cpp). The helpers defined here are the same on both.
#include <sys/types.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/scratch_folder.h"

inline std::string utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

class SimProcess {
public:
    ~SimProcess();
    // Starts the program with the arguments; with wait_ready, waits for the
    // ready line and returns false when the program ends or stays silent.
    // On Windows, arguments that are absolute Windows paths reach the program
    // as the Unix paths of the same files.
    bool start(const std::vector<std::string>& args, bool wait_ready = true,
               const std::map<std::string, std::string>& environment = {});
    // Sends the signal and returns the exit status (-1 when it had to be killed
    // after the time limit; 128 + signal when a signal ended it).
    int stop(int signal_number = 15, int limit_seconds = 20);
    // Waits for a program that ends on its own; -1 after the time limit.
    int wait_exit(int limit_seconds = 20);

    // URLs from the ready line: "app", "https", "star", "piggy", "panda", "ca", "conf"
    // ("ca" and "conf" are files, named as this process names them).
    std::string url(const std::string& name) const
    {
        auto found = urls_.find(name);
        return found == urls_.end() ? std::string() : found->second;
    }
    const std::string& ready_line() const { return ready_line_; }
    std::string stderr_text() const;
    std::string stdout_text() const { return ready_line_; }

private:
#ifdef _WIN32
    long long pid_ = -1;  // the simulator's Unix process id
    std::string folder_;  // scratch_ as a Unix path
#else
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
#endif
    std::string stderr_path_;
    std::string ready_line_;
    std::map<std::string, std::string> urls_;
    ScratchFolder scratch_;
};

struct HttpResult {
    long status = 0;
    std::string body;
    int curl_error = 0;  // 0 when an answer came; else CURLcode on Linux, the WinHTTP error on Windows
    std::string content_type;
};

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::string> headers;
    std::string ca_file;               // HTTPS: trust this CA file only
    std::vector<std::string> resolve;  // CURLOPT_RESOLVE entries (Linux only)
};

HttpResult http(const HttpRequest& request);

// Sends raw bytes to host:port and returns everything the peer sent back
// until it closed the connection (or 10 s passed).
std::string raw_exchange(const std::string& host, int port, const std::string& bytes);

// Decodes a PNG with libpng and reads the QR code in it with zbar; empty when
// either step fails.
std::string read_qr(const std::string& png);

// Arguments for a simulator on the address with every port taken fresh, so
// tests can run side by side; extra arguments follow.
inline std::vector<std::string> sim_args(const std::string& bind, const std::string& state_dir,
                                         std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"--bind",      bind,     "--http-port",  "0", "--https-port", "0",
                                     "--star-port", "0",      "--piggy-port", "0", "--panda-port", "0",
                                     "--state-dir", state_dir};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

inline HttpResult http_get(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return http(request);
}

inline HttpResult http_post(const std::string& url, const std::string& body, std::vector<std::string> headers = {})
{
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    request.headers = std::move(headers);
    return http(request);
}

// HTTPS GET trusting only ca_file (the system's CAs when it is empty).
inline HttpResult https_get(const std::string& url, const std::string& ca_file, std::vector<std::string> resolve = {})
{
    HttpRequest request;
    request.url = url;
    request.ca_file = ca_file;
    request.resolve = std::move(resolve);
    return http(request);
}

inline int port_of(const std::string& url)
{
    const size_t colon = url.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
}

// Parses JSON; a value of null when the text is not JSON.
inline nlohmann::json parse_json(const std::string& text)
{
    return nlohmann::json::parse(text, nullptr, false).is_discarded() ? nlohmann::json() : nlohmann::json::parse(text);
}

inline std::string base64_decoded(const std::string& text)
{
    static const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        const size_t index = letters.find(c);
        if (index == std::string::npos) return {};
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

inline std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

inline std::string SimProcess::stderr_text() const { return read_file(stderr_path_); }

// Gets an access code from the distributor: xz "1" (Star) or "3" (Panda/Piggy).
inline std::string fetch_code(const SimProcess& sim, const std::string& xz)
{
    HttpResult answer =
        http_post(sim.url("app") + "/index/index/chaxun.html", "xz=" + xz, {"X-Requested-With: XMLHttpRequest"});
    nlohmann::json json = parse_json(answer.body);
    return json.is_object() && json.contains("kami") ? json["kami"].get<std::string>() : "";
}

inline std::string star_login_url(const std::string& base, const std::string& code, const std::string& type,
                                  const std::string& region = "-1")
{
    return base + "/api/index4/login?cdKey=" + code + "&type=" + type + "&session=&proxyId=" + region + "&cid=-1";
}

inline std::string qrcode_url(const std::string& base, const std::string& session, const std::string& type,
                              const std::string& region = "-1")
{
    return base + "/api/index4/qrcode?session=" + session + "&type=" + type + "&cid=-1&logintype=0&proxyId=" + region;
}
