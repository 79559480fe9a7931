#pragma once
// Writing answers: JSON in UTF-8, refusals, and the faults applied to them.
#include <httplib.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/faults.h"

class StopSignal;

struct AnswerStyle {
    bool ascii_only = false;  // escape every non-ASCII character as \uXXXX
    std::size_t huge_bytes = 8u << 20;
    std::string refuse_message;
};

std::string json_text(const nlohmann::json& value, bool ascii_only = false);
void send_json(httplib::Response& res, const nlohmann::json& value, bool ascii_only = false);
// A request the simulator cannot serve at all (missing field, bad method).
void send_bad_request(httplib::Response& res, int status, const std::string& message);

// Sends the answer as the fault asks; a slow fault waits (stopping early when
// the simulator shuts down) and then sends the answer unchanged.
void send_with_fault(httplib::Response& res, nlohmann::json answer, const Fault& fault, const AnswerStyle& style,
                     StopSignal& stop);
// The same for a non-JSON body (image, update file): notjson, empty, slow and
// drop apply; other faults leave it alone.
void send_bytes_with_fault(httplib::Response& res, const std::string& body, const std::string& content_type,
                           const Fault& fault, StopSignal& stop);

// Form or query fields of a request: the query's, then those of a
// form-encoded body (whatever its content type says).
using Fields = std::multimap<std::string, std::string>;
Fields request_fields(const httplib::Request& req);
Fields parse_form(const std::string& text);
const std::string* field(const Fields& fields, const std::string& name);
