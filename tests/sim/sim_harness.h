#pragma once
// Runs marvoli-sim as a child process and talks to it over real sockets.
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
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
    bool start(const std::vector<std::string>& args, bool wait_ready = true,
               const std::map<std::string, std::string>& environment = {});
    // Sends the signal and returns the exit status (-1 when it had to be killed
    // after the time limit; 128 + signal when a signal ended it).
    int stop(int signal_number = 15, int limit_seconds = 20);
    // Waits for a program that ends on its own; -1 after the time limit.
    int wait_exit(int limit_seconds = 20);

    // URLs from the ready line: "app", "https", "star", "piggy", "panda", "ca", "conf".
    std::string url(const std::string& name) const;
    const std::string& ready_line() const { return ready_line_; }
    std::string stderr_text() const;
    std::string stdout_text() const { return ready_line_; }

private:
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    std::string stderr_path_;
    std::string ready_line_;
    std::map<std::string, std::string> urls_;
    ScratchFolder scratch_;
};

// Arguments for a simulator on the address with every port taken fresh, so
// tests can run side by side; extra arguments follow.
std::vector<std::string> sim_args(const std::string& bind, const std::string& state_dir,
                                  std::vector<std::string> extra = {});

struct HttpResult {
    long status = 0;
    std::string body;
    int curl_error = 0;  // CURLcode
    std::string content_type;
};

struct HttpRequest {
    std::string url;
    std::string method = "GET";
    std::string body;
    std::vector<std::string> headers;
    std::string ca_file;               // HTTPS: trust this CA file only
    std::vector<std::string> resolve;  // CURLOPT_RESOLVE entries
};

HttpResult http(const HttpRequest& request);
HttpResult http_get(const std::string& url);
HttpResult http_post(const std::string& url, const std::string& body, std::vector<std::string> headers = {});
// HTTPS GET trusting only ca_file (the system's CAs when it is empty).
HttpResult https_get(const std::string& url, const std::string& ca_file, std::vector<std::string> resolve = {});

// Sends raw bytes to host:port and returns everything the peer sent back
// until it closed the connection (or 10 s passed).
std::string raw_exchange(const std::string& host, int port, const std::string& bytes);
int port_of(const std::string& url);

// Parses JSON; a value of null when the text is not JSON.
nlohmann::json parse_json(const std::string& text);
std::string base64_decoded(const std::string& text);
// Decodes a PNG with libpng and reads the QR code in it with zbar; empty when
// either step fails.
std::string read_qr(const std::string& png);
std::string read_file(const std::string& path);

// Gets an access code from the distributor: xz "1" (Star) or "3" (Panda/Piggy).
std::string fetch_code(const SimProcess& sim, const std::string& xz);
std::string star_login_url(const std::string& base, const std::string& code, const std::string& type,
                           const std::string& region = "-1");
std::string qrcode_url(const std::string& base, const std::string& session, const std::string& type,
                       const std::string& region = "-1");
