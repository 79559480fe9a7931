// App-init, the update file, the code distributor, the run-time fault control
// (all on the HTTP port) and the manual-claim image (on the HTTPS port).
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdlib>

#include "sim/sim_context.h"
#include "sim/utf8_text.h"

namespace {

// Compares without leaking, through timing, how much of the key matched:
// both sides are hashed to equal length and compared in constant time.
bool same_secret(const std::string& given, const std::string& expected)
{
    unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), a);
    SHA256(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(), b);
    return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

// The text becomes a number only when strtod reads all of it: "1.5" gives 1.5, but "1.2.3" stops
// before ".3" and stays text. Comparing end with the start rules out empty text, where nothing was
// read. A number also loses trailing zeros, so "1.10" goes out as 1.1.
nlohmann::json version_value(const std::string& version, bool as_number)
{
    if (as_number) {
        char* end = nullptr;
        const double number = std::strtod(version.c_str(), &end);
        if (end && *end == '\0' && end != version.c_str()) return number;
    }
    return version;
}

void handle_app_init(const httplib::Request& req, httplib::Response& res, SimContext& context)
{
    const Fault fault = context.faults.get("appinit");
    const Fields fields = request_fields(req);
    const std::string* key = field(fields, "safecode");
    if (!key) return send_bad_request(res, 400, utf8(u8"缺少参数 safecode"));
    nlohmann::json answer;
    if (!same_secret(*key, context.options.app_key)) {
        answer = {{"code", 0}, {"msg", utf8(u8"安全码错误")}};
    } else {
        const bool has_update = !context.options.update_file.empty();
        answer = {{"code", 1},
                  {"msg", "ok"},
                  {"data",
                   {{"version", version_value(context.options.version, fault.kind == FaultKind::num_version)},
                    {"name", context.options.update_name},
                    {"notice", context.options.notice},
                    {"updateurl", has_update ? context.http_base + "/update/file" : ""},
                    {"sha256", context.update_sha256},
                    {"statement", context.update_signature.statement},
                    {"statement_signature", context.update_signature.signature}}}};
    }
    send_with_fault(res, std::move(answer), fault, context.style, context.stop);
}

// The update file in slices a tenth of the rate each, a tenth of a second apart,
// so that a download's progress can be watched.
void send_throttled(httplib::Response& res, SimContext& context)
{
    // A rate of 1000 gives slices of 100 bytes. The lower limit of 1 matters for rates under 10,
    // which would otherwise give empty slices and a download that makes no progress.
    const size_t slice = std::max<size_t>(1, static_cast<size_t>(context.options.update_rate / 10));
    res.set_content_provider(context.update_bytes.size(), "application/octet-stream",
                             [&context, slice](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first slice goes out without a wait. A wait cut short by
                                 // shutdown ends the download by returning false. The lambda
                                 // refers to the context instead of copying the bytes, so the
                                 // context must outlive the response.
                                 if (offset > 0 && !context.stop.sleep_for(std::chrono::milliseconds(100)))
                                     return false;
                                 // The last slice is cut to what remains: 250 bytes in slices of
                                 // 100 go out as 100, 100 and 50.
                                 const size_t length = std::min(slice, context.update_bytes.size() - offset);
                                 return sink.write(context.update_bytes.data() + offset, length);
                             });
}

void handle_update_file(httplib::Response& res, SimContext& context)
{
    // Checked before the fault is looked up, so a missing update gives 404 whatever fault is set.
    if (context.options.update_file.empty()) return send_bad_request(res, 404, utf8(u8"没有可下载的更新"));
    const Fault fault = context.faults.get("update");
    // Any fault switches throttling off, and the file then takes the ordinary fault path.
    if (context.options.update_rate > 0 && fault.kind == FaultKind::none) return send_throttled(res, context);
    send_bytes_with_fault(res, context.update_bytes, "application/octet-stream", fault, context.stop);
}

void handle_distributor(const httplib::Request& req, httplib::Response& res, SimContext& context)
{
    // The client takes this answer's bytes without converting them from UTF-8,
    // so every non-ASCII character goes out as a \u escape.
    AnswerStyle style = context.style;
    style.ascii_only = true;
    const Fault fault = context.faults.get("distributor");
    // Turned away before a code is issued and without applying the fault, so such a request takes
    // nothing from the pool.
    if (req.get_header_value("X-Requested-With") != "XMLHttpRequest") {
        res.status = 403;
        return send_json(res, {{"code", 0}, {"msg", utf8(u8"非法请求")}}, true);
    }
    const Fields fields = request_fields(req);
    const std::string* choice = field(fields, "xz");
    nlohmann::json answer;
    if (!choice || (*choice != "1" && *choice != "3")) {
        answer = {{"code", 0}, {"msg", utf8(u8"参数错误")}};
    } else if (auto code = context.store.issue(*choice == "1" ? CodeKind::star : CodeKind::panda_piggy)) {
        // The fault alters just the text sent in kami; the store keeps the code without the added
        // blanks.
        answer = {{"code", 1},
                  {"msg", utf8(u8"领取成功")},
                  {"kami", fault.kind == FaultKind::crlf_kami    ? *code + "\r\n"
                           : fault.kind == FaultKind::blank_kami ? *code + "  \t \r\n"
                                                                 : *code}};
    } else {
        answer = {{"code", 0}, {"msg", utf8(u8"今日免费权限码已领完，请扫码手动领取")}};
    }
    // The code has been issued by now, so a fault that replaces or cuts off the answer does not
    // give it back.
    send_with_fault(res, std::move(answer), fault, style, context.stop);
}

void handle_fault_control(const httplib::Request& req, httplib::Response& res, SimContext& context)
{
    const Fields fields = request_fields(req);
    const std::string* target = field(fields, "target");
    const std::string* name = field(fields, "fault");
    // FaultTable accepts any string as a target, so the name has to be checked here.
    if (!target || !name || !is_fault_target(*target))
        return send_bad_request(res, 400, "target must be one of the fault targets");
    auto fault = parse_fault(*name);
    if (!fault) return send_bad_request(res, 400, "unknown fault");
    // Setting the fault "none" removes the target's entry.
    context.faults.set(*target, *fault);
    // The reply carries the normalised name: "SLOW:5" comes back as "slow5".
    send_json(res, {{"code", 1}, {"target", *target}, {"fault", fault_name(*fault)}});
}

}  // namespace

// The handlers hold the context by reference, so it must outlive the server.
void register_app_endpoints(httplib::Server& server, SimContext& context)
{
    // The path is a regular expression whose last slash is optional.
    server.Post(R"(/api/app/appinit/?)", [&context](const httplib::Request& req, httplib::Response& res) {
        handle_app_init(req, res, context);
    });
    server.Get("/update/file",
               [&context](const httplib::Request&, httplib::Response& res) { handle_update_file(res, context); });
    server.Post("/index/index/chaxun.html", [&context](const httplib::Request& req, httplib::Response& res) {
        handle_distributor(req, res, context);
    });
    server.Post("/sim/fault", [&context](const httplib::Request& req, httplib::Response& res) {
        handle_fault_control(req, res, context);
    });
}

void register_claim_endpoint(httplib::Server& server, SimContext& context)
{
    server.Get("/urlwx/tovbex.php", [&context](const httplib::Request&, httplib::Response& res) {
        // The fault is looked up per request, so a change takes effect from the next one.
        send_bytes_with_fault(res, context.claim_png, "image/png", context.faults.get("claim"), context.stop);
    });
}
