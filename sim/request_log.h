#pragma once
// One JSON line per request: time, endpoint, method, target, status and the
// form/query fields, with the application key masked.
// Only the newest requests are kept (see BoundedLogFile).
#include <httplib.h>

#include <mutex>
#include <string>

#include "sim/bounded_log_file.h"

class RequestLog {
public:
    // Opens (appends to) the file, mode 0600. Returns false when it cannot.
    bool open(const std::string& path, LogBounds bounds);
    void record(const std::string& server, const httplib::Request& req, const httplib::Response& res);

private:
    std::mutex mutex_;
    BoundedLogFile file_;
    bool open_ = false;
};

// The endpoint name a request is logged under, e.g. "star-login".
std::string endpoint_name(const std::string& server, const std::string& path);
// The request target with the value of every "safecode" field replaced by "***".
std::string masked_target(const std::string& target);
