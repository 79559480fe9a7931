/*
 * Turns a handler's finished answer into an HTTP response, bending it on the way when a fault is
 * set. send_with_fault either alters the JSON value and goes on to the common send_json at its
 * end, or writes a different body and returns at once; send_bytes_with_fault follows the same
 * pattern for raw bodies. On the request side, request_fields merges query and body fields into
 * one multimap, which field searches by name. A slow answer holds the calling thread inside the
 * StopSignal that is passed in.
 */
#include "sim/answers.h"

#include <memory>

#include "platform/base/hex_digit.h"
#include "sim/stop_signal.h"
#include "sim/utf8_text.h"

namespace {

const char* const json_type = "application/json; charset=utf-8";

std::string maintenance_page()
{
    return utf8(
        u8"<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title></head>"
        u8"<body><h1>502 Bad Gateway</h1><p>服务器维护中，请稍后访问。</p></body></html>\n");
}

// Announces the whole length, writes the first half and then fails, which
// closes the connection in the middle of the body.
void send_dropped(httplib::Response& res, std::string body, const std::string& content_type)
{
    // The provider runs after this function has returned, so the lambda shares ownership of the
    // body instead of referring to the parameter.
    auto shared = std::make_shared<std::string>(std::move(body));
    const size_t length = shared->size();
    // For a 10-byte body the client is told 10 and gets bytes 0 to 4; returning false then makes
    // the HTTP layer give up on the connection.
    res.set_content_provider(length, content_type, [shared](size_t offset, size_t, httplib::DataSink& sink) {
        const size_t half = shared->size() / 2;
        if (offset < half) sink.write(shared->data() + offset, half - offset);
        return false;
    });
}

std::string decode_form_text(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // A percent sign without two hex digits after it is kept as typed, so "a%2Bb+c" becomes "a+b
    // c" while a final "%4" stays "%4".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit_value(text[i + 1]) >= 0 &&
                   hex_digit_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::string json_text(const nlohmann::json& value, bool ascii_only)
{
    // Access codes come back in refusals as the client typed them; bytes that are
    // not UTF-8 are replaced rather than breaking the answer.
    return value.dump(-1, ' ', ascii_only, nlohmann::json::error_handler_t::replace);
}

void send_json(httplib::Response& res, const nlohmann::json& value, bool ascii_only)
{
    res.set_content(json_text(value, ascii_only), json_type);
}

void send_bad_request(httplib::Response& res, int status, const std::string& message)
{
    res.status = status;
    send_json(res, {{"code", 0}, {"msg", message}});
}

void send_with_fault(httplib::Response& res, nlohmann::json answer, const Fault& fault, const AnswerStyle& style,
                     StopSignal& stop)
{
    switch (fault.kind) {
    case FaultKind::slow:
        if (!stop.sleep_for(std::chrono::seconds(fault.seconds))) {
            res.status = 503;
            send_json(res, {{"code", 0}, {"msg", utf8(u8"服务正在关闭")}});
            return;
        }
        break;
    case FaultKind::not_json: res.set_content(maintenance_page(), "text/html; charset=utf-8"); return;
    case FaultKind::empty: res.set_content("", json_type); return;
    // The whole answer is replaced but the HTTP status is left alone: the refusal is in the JSON.
    case FaultKind::refuse: answer = {{"code", 0}, {"msg", style.refuse_message}}; break;
    case FaultKind::drop: send_dropped(res, json_text(answer, style.ascii_only), json_type); return;
    case FaultKind::huge: {
        const std::string base = json_text(answer, style.ascii_only);
        // The 16 leaves room for the 13 characters that the new key, its quotes, colon and comma
        // take. With huge_bytes at 1000 and a base of 100, 884 letters are added and 997 bytes go
        // out. The comparison comes first because the unsigned subtraction would wrap for a larger
        // base.
        const size_t wanted = style.huge_bytes > base.size() + 16 ? style.huge_bytes - base.size() - 16 : 0;
        answer["padding"] = std::string(wanted, 'x');
        break;
    }
    case FaultKind::text_code:
        // The number 1 becomes the text "1". The type test matters because get would throw on a
        // code that is already text.
        if (answer.contains("code") && answer["code"].is_number())
            answer["code"] = std::to_string(answer["code"].get<long>());
        break;
    case FaultKind::no_session:
        // A refusal has no data object and goes out unchanged.
        if (answer.contains("data") && answer["data"].is_object()) answer["data"].erase("session");
        break;
    // Kinds such as num_version and crlf_kami end up here: the caller has already built them into
    // the answer.
    default: break;
    }
    send_json(res, answer, style.ascii_only);
}

void send_bytes_with_fault(httplib::Response& res, const std::string& body, const std::string& content_type,
                           const Fault& fault, StopSignal& stop)
{
    switch (fault.kind) {
    case FaultKind::slow:
        if (!stop.sleep_for(std::chrono::seconds(fault.seconds))) {
            res.status = 503;
            return;
        }
        break;
    case FaultKind::not_json: res.set_content(maintenance_page(), "text/html; charset=utf-8"); return;
    case FaultKind::empty: res.set_content("", content_type); return;
    case FaultKind::drop: send_dropped(res, body, content_type); return;
    default: break;
    }
    res.set_content(body, content_type);
}

Fields parse_form(const std::string& text)
{
    Fields fields;
    size_t start = 0;
    // Text is split before it is decoded, so an escaped ampersand or equals sign stays inside its
    // value. Empty pieces are skipped: "a=1&&b" gives a with "1" and b with an empty value.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            size_t equals = pair.find('=');
            if (equals == std::string::npos)
                fields.emplace(decode_form_text(pair), std::string());
            else
                fields.emplace(decode_form_text(pair.substr(0, equals)), decode_form_text(pair.substr(equals + 1)));
        }
        start = end + 1;
    }
    return fields;
}

Fields request_fields(const httplib::Request& req)
{
    Fields fields(req.params.begin(), req.params.end());
    if (req.method == "POST") {
        // A form content type makes the HTTP layer put the body's fields into the
        // parameters already; parse the body only when it has not.
        const std::string type = req.get_header_value("Content-Type");
        // Testing just the start of the header also accepts a type followed by a charset
        // parameter.
        if (type.rfind("application/x-www-form-urlencoded", 0) != 0)
            for (auto& [name, value] : parse_form(req.body)) fields.emplace(name, value);
    }
    return fields;
}

// Null means the field is absent; a field sent without a value gives a pointer to an empty string.
// The pointer refers into the map, so the map must outlive it.
const std::string* field(const Fields& fields, const std::string& name)
{
    auto found = fields.find(name);
    return found == fields.end() ? nullptr : &found->second;
}
