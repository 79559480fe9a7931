// The request reading the simulator does itself rather than through the HTTP
// library: form bodies (parse_form, request_fields for a POST whose content
// type is not a form), fault names and magic access codes, the masking of the
// application key in logged targets, and the JSON answer made of the fields.
//
// Flags: bit 0 answer in ASCII only, bit 1 the body's content type is a form.
// The whole rest is the body, the query text and the access code at once.

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz_input.h"
#include "sim/answers.h"
#include "sim/faults.h"
#include "sim/request_log.h"

namespace {

bool same_fault(const Fault& a, const Fault& b) { return a.kind == b.kind && a.seconds == b.seconds; }

void check_fault_text(const std::string& text)
{
    if (const auto fault = parse_fault(text)) {
        const auto again = parse_fault(fault_name(*fault));
        fuzz::check(again && same_fault(*again, *fault), "a fault's name does not read back as that fault");
    }
    parse_magic_code(text);
    is_fault_target(text);
}

// Every "safecode=" in the masked target is followed by "***" and then the end or "&".
bool secret_masked(const std::string& masked)
{
    const std::string marker = "safecode=";
    for (std::size_t at = masked.find(marker); at != std::string::npos; at = masked.find(marker, at + 1)) {
        const std::size_t value = at + marker.size();
        if (masked.compare(value, 3, "***") != 0) return false;
        if (value + 3 != masked.size() && masked[value + 3] != '&') return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 1);
    if (input.texts.empty()) return 0;
    const std::string text(input.text(0));

    httplib::Request request;
    request.method = "POST";
    request.body = text;
    request.set_header("Content-Type", input.flag(1) ? "application/x-www-form-urlencoded" : "text/plain");
    const Fields fields = request_fields(request);
    fuzz::check(fields.size() == (input.flag(1) ? 0u : parse_form(text).size()),
                "request_fields reads a form body it should leave to the HTTP layer, or skips one");

    nlohmann::json answer = nlohmann::json::object();
    for (const auto& [name, value] : fields) {
        check_fault_text(value);
        answer[name] = value;
    }
    check_fault_text(text);
    json_text(answer, input.flag(0));

    fuzz::check(secret_masked(masked_target(text)), "the application key shows in a logged target");
    endpoint_name("star", text);
    return 0;
}
