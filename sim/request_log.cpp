/*
 * Turns each request and its response into one JSON line and appends it to a bounded file once
 * open has succeeded. record collects the request's fields, hides the value of the secret field,
 * cuts long values and has endpoint_name label the line. The target takes a similar path through
 * masked_target. The finished text is appended under a mutex, because requests may be logged from
 * several threads at once.
 */
#include "sim/request_log.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "sim/answers.h"

namespace {

constexpr size_t max_logged_value = 200;
const char* const secret_field = "safecode";

std::string now_text()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The same clock reading supplies seconds and milliseconds, so the two parts cannot disagree.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
    return buffer;
}

std::string shortened(const std::string& value)
{
    // A value of exactly 200 bytes stays whole; one of 250 becomes its first 200 bytes and
    // "...(250 bytes)".
    if (value.size() <= max_logged_value) return value;
    return value.substr(0, max_logged_value) + "...(" + std::to_string(value.size()) + " bytes)";
}

}  // namespace

std::string endpoint_name(const std::string& server, const std::string& path)
{
    if (server == "app") {
        if (path.rfind("/api/app/appinit", 0) == 0) return "appinit";
        if (path == "/index/index/chaxun.html") return "distributor";
        if (path == "/update/file") return "update";
        if (path == "/sim/fault") return "control";
    } else if (server == "https") {
        if (path == "/urlwx/tovbex.php") return "claim";
    } else {
        if (path == "/api/index4/login") return server + "-login";
        if (path == "/api/index4/qrcode") return server + "-qrcode";
        if (path == "/api/index4/check") return server + "-check";
    }
    return server + "-unknown";
}

std::string masked_target(const std::string& target)
{
    std::string out = target;
    const std::string marker = std::string(secret_field) + "=";
    for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at)) {
        const size_t value = at + marker.size();
        const size_t end = std::min(out.find('&', value), out.size());
        out.replace(value, end - value, "***");
        // Resumes after the three stars, so the loop moves on instead of finding the same field
        // again.
        at = value + 3;
    }
    return out;
}

bool RequestLog::open(const std::string& path, LogBounds bounds)
{
    open_ = file_.open(path, bounds);
    return open_;
}

void RequestLog::record(const std::string& server, const httplib::Request& req, const httplib::Response& res)
{
    // open_ is read without the mutex, so open has to finish before other threads call record.
    if (!open_) return;
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [name, value] : request_fields(req))
        fields[shortened(name)] = name == secret_field ? std::string("***") : shortened(value);
    // The target is masked before it is shortened, so the byte count in a cut target is that of
    // the masked text.
    nlohmann::json line = {{"time", now_text()},   {"endpoint", endpoint_name(server, req.path)},
                           {"method", req.method}, {"target", shortened(masked_target(req.target))},
                           {"status", res.status}, {"fields", fields}};
    const std::string text = json_text(line) + "\n";
    std::lock_guard lock(mutex_);
    file_.append(text);
}
