// The Star and Piggy services (login, QR code, and for Piggy the code status)
// and the Panda service (one form post that answers with the QR code).
#include <ctime>

#include "platform/base/base64.h"
#include "sim/qr_png.h"
#include "sim/sim_context.h"
#include "sim/utf8_text.h"

namespace {

// With this prefix the base64 text is a complete data URL; the no_prefix fault sends the bare
// base64 instead.
const std::string png_prefix = "data:image/png;base64,";

bool valid_mode(const std::string& type) { return type == "0" || type == "1" || type == "2"; }

// Region codes of the client: "-11" (no region chosen), "-1", "1" to "29".
bool valid_region(const std::string& region)
{
    if (region == "-11" || region == "-1") return true;
    // Length and digits are checked before std::stoi, so it cannot throw. "07" and "+5" are
    // refused here or in the loop, "30" only by the range test, and "29" passes.
    if (region.empty() || region.size() > 2 || region[0] == '0') return false;
    for (char c : region)
        if (c < '0' || c > '9') return false;
    const int number = std::stoi(region);
    return number >= 1 && number <= 29;
}

nlohmann::json refusal(const std::string& message) { return {{"code", 0}, {"msg", message}}; }

std::string refusal_text(CodeCheck check)
{
    switch (check) {
    case CodeCheck::unknown: return utf8(u8"权限码不存在，请检查后重新输入");
    case CodeCheck::wrong_service: return utf8(u8"该权限码不能用于本通道");
    case CodeCheck::used_up: return utf8(u8"权限码使用次数已用完");
    case CodeCheck::expired: return utf8(u8"权限码已过期");
    // ok falls through to the empty text, which check_login hands on as "the login may go on".
    case CodeCheck::ok: break;
    }
    return {};
}

CodeKind kind_of_service(const std::string& service)
{
    // Panda and Piggy share one kind, so a code of that kind fits both services. Any name other
    // than "star" lands there too.
    return service == "star" ? CodeKind::star : CodeKind::panda_piggy;
}

// The login QR code's picture, base64: its text names the service, the session and the mode.
std::string qr_picture(const std::string& service, const std::string& session, const Session& details)
{
    return base64_encode(qr_png("marvoli-sim:" + service + ":login?session=" + session + "&type=" + details.type +
                                "&proxyId=" + details.proxy_id));
}

std::string qr_payload(const std::string& picture, bool with_prefix)
{
    return with_prefix ? png_prefix + picture : picture;
}

// Checks the access code, mode and region of a login; the empty text when the
// login may go on, else the refusal message.
std::string check_login(SimContext& context, const std::string& service, const std::string& code,
                        const std::string& type, const std::string& region, bool magic)
{
    // The store is asked last, so a login with an empty code, a bad mode or a bad region never
    // reaches use. Magic codes must pass those three checks as well, but then return before the
    // store, so no limit on uses or validity applies to them.
    if (code.empty()) return utf8(u8"请输入权限码");
    if (!valid_mode(type)) return utf8(u8"清粉模式错误，请重新选择");
    if (!valid_region(region)) return utf8(u8"登录地区错误，请重新选择");
    if (magic) return {};
    return refusal_text(context.store.use(code, kind_of_service(service)));
}

// Missing-field check shared by the handlers: the name of the first missing field.
const char* first_missing(const Fields& fields, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!field(fields, name)) return name;
    // Null means that all the names were found, so the handlers may dereference field for those
    // names without testing again.
    return nullptr;
}

void missing_field(httplib::Response& res, const char* name) { send_bad_request(res, 400, utf8(u8"缺少参数 ") + name); }

void handle_login(const httplib::Request& req, httplib::Response& res, SimContext& context, const std::string& service)
{
    const Fields fields = request_fields(req);
    if (const char* missing = first_missing(fields, {"cdKey", "type", "proxyId"})) return missing_field(res, missing);
    const std::string& code = *field(fields, "cdKey");
    const std::string& type = *field(fields, "type");
    const std::string& region = *field(fields, "proxyId");

    const auto magic = parse_magic_code(code);
    Fault fault = context.faults.get(service + "-login");
    Fault qr_fault;
    if (magic && magic->fault.kind != FaultKind::none) (magic->for_qr_step ? qr_fault : fault) = magic->fault;

    nlohmann::json answer;
    if (std::string refused = check_login(context, service, code, type, region, magic.has_value()); !refused.empty()) {
        answer = refusal(refused);
    } else {
        const std::string session = context.store.open_session({service, code, type, region, qr_fault, {}, {}});
        answer = {{"code", 1}, {"msg", utf8(u8"登录成功，请获取二维码")}, {"data", {{"session", session}}}};
    }
    send_with_fault(res, std::move(answer), fault, context.style, context.stop);
}

void handle_qrcode(const httplib::Request& req, httplib::Response& res, SimContext& context, const std::string& service)
{
    const Fields fields = request_fields(req);
    if (const char* missing = first_missing(fields, {"session", "type"})) return missing_field(res, missing);
    const std::string& id = *field(fields, "session");
    const std::string& type = *field(fields, "type");

    Session session;
    const SessionCheck check = context.store.find_session(id, session);
    const bool known = check != SessionCheck::unknown && session.service == service;
    Fault fault = context.faults.get(service + "-qrcode");
    if (known && session.qr_fault.kind != FaultKind::none) fault = session.qr_fault;

    nlohmann::json answer;
    const std::string* region = field(fields, "proxyId");
    if (!known) {
        answer = refusal(utf8(u8"登录会话不存在，请重新获取"));
    } else if (check == SessionCheck::expired) {
        answer = refusal(utf8(u8"二维码已过期，请重新获取"));
    } else if (type != session.type) {
        answer = refusal(utf8(u8"清粉模式与登录时不一致"));
    } else if (region && *region != session.proxy_id) {
        answer = refusal(utf8(u8"登录地区与登录时不一致"));
    } else {
        const long ttl = context.options.limits.session_ttl.count();
        // A client asks again for the same session's code: its picture is made once.
        const auto picture = context.store.session_picture(id, [&] { return qr_picture(service, id, session); });
        answer = {
            {"code", 1},
            {"msg", utf8(u8"获取成功")},
            {"data", {{"qrCodeBase64", qr_payload(*picture, fault.kind != FaultKind::no_prefix)}, {"expire", ttl}}}};
    }
    send_with_fault(res, std::move(answer), fault, context.style, context.stop);
}

std::string local_time_text(std::chrono::system_clock::time_point when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    // Uses the time zone of the process, unlike the request log, which writes UTC. The _r form
    // fills a local struct, so handlers on different threads do not share a buffer.
    localtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
    return buffer;
}

// "激活卡密:K<br>激活状态:S<br>卡密类型:T<br>激活时间:X<br>到期时间:Y"
std::string status_text(const CodeStatus& status)
{
    // A limit of 0 means unlimited, so such a code never counts as used up. With a limit of 10,
    // the tenth use makes this true.
    const bool used_up = status.uses_per_code > 0 && status.uses >= status.uses_per_code;
    const bool expired = status.expires && std::chrono::system_clock::now() >= *status.expires;
    // The order decides which state is shown when several hold: a code that is both expired and
    // used up is reported as expired.
    std::string state = !status.activated ? utf8(u8"未激活")
                        : expired         ? utf8(u8"已过期")
                        : used_up         ? utf8(u8"已用完")
                                          : utf8(u8"已激活");
    std::string kind = status.uses_per_code > 0
                           ? utf8(u8"体验卡（") + std::to_string(status.uses_per_code) + utf8(u8"次）")
                           : utf8(u8"不限次卡");
    const std::string none = utf8(u8"无");
    // activated and expires may be unset, so each is tested before it is dereferenced, and the
    // placeholder stands in for a missing time.
    return utf8(u8"激活卡密:") + status.code + utf8(u8"<br>激活状态:") + state + utf8(u8"<br>卡密类型:") + kind +
           utf8(u8"<br>激活时间:") + (status.activated ? local_time_text(*status.activated) : none) +
           utf8(u8"<br>到期时间:") + (status.expires ? local_time_text(*status.expires) : none);
}

void handle_check(const httplib::Request& req, httplib::Response& res, SimContext& context)
{
    const Fields fields = request_fields(req);
    if (const char* missing = first_missing(fields, {"cdKey"})) return missing_field(res, missing);
    const std::string& code = *field(fields, "cdKey");
    const auto magic = parse_magic_code(code);
    Fault fault = context.faults.get("piggy-check");
    // A code whose fault is meant for the QR step does not disturb this query, which has no QR
    // code to spoil.
    if (magic && !magic->for_qr_step && magic->fault.kind != FaultKind::none) fault = magic->fault;

    std::optional<CodeStatus> status;
    if (magic) {
        const auto now = std::chrono::system_clock::now();
        // Magic codes are not looked up in the store, so a status is made up: both counts are 0,
        // which status_text words as unlimited, and the period runs from now for 24 hours.
        status = CodeStatus{code, CodeKind::panda_piggy, 0, 0, now, now + std::chrono::hours(24)};
    } else {
        status = context.store.status(code);
        // A Star code gets the same answer here as a code that does not exist.
        if (status && status->kind != CodeKind::panda_piggy) status.reset();
    }
    // Success is code 200 in this answer, while the login and QR answers use 1. Refusals keep code
    // 0.
    nlohmann::json answer =
        status ? nlohmann::json{{"code", 200}, {"msg", utf8(u8"查询成功")}, {"data", {{"msg", status_text(*status)}}}}
               : refusal(code.empty() ? utf8(u8"请输入需要查询的权限码") : utf8(u8"权限码不存在，请检查后重新输入"));
    send_with_fault(res, std::move(answer), fault, context.style, context.stop);
}

void handle_panda_login(const httplib::Request& req, httplib::Response& res, SimContext& context)
{
    const Fields fields = request_fields(req);
    if (const char* missing = first_missing(fields, {"proxyId", "cdKey", "type"})) return missing_field(res, missing);
    const std::string& code = *field(fields, "cdKey");
    const std::string& type = *field(fields, "type");
    const std::string& region = *field(fields, "proxyId");

    // Panda answers login and QR code in one: every fault goes to this answer.
    const auto magic = parse_magic_code(code);
    const Fault fault =
        magic && magic->fault.kind != FaultKind::none ? magic->fault : context.faults.get("panda-login");

    nlohmann::json answer;
    if (std::string refused = check_login(context, "panda", code, type, region, magic.has_value()); !refused.empty()) {
        answer = refusal(refused);
    } else {
        Session details{"panda", code, type, region, {}, {}, {}};
        const std::string session = context.store.open_session(details);
        answer = {
            {"code", 1},
            {"msg", utf8(u8"获取二维码成功，请在") + std::to_string(context.options.limits.session_ttl.count()) +
                        utf8(u8"秒内使用微信扫码登录")},
            {"data",
             {{"QrBase64", qr_payload(qr_picture("panda", session, details), fault.kind != FaultKind::no_prefix)}}}};
    }
    send_with_fault(res, std::move(answer), fault, context.style, context.stop);
}

}  // namespace

void register_session_service(httplib::Server& server, SimContext& context, const std::string& service)
{
    // The service name is captured by value, so the handler does not depend on the caller's
    // string. The context is captured by reference and must outlive the server.
    server.Get("/api/index4/login", [&context, service](const httplib::Request& req, httplib::Response& res) {
        handle_login(req, res, context, service);
    });
    server.Get("/api/index4/qrcode", [&context, service](const httplib::Request& req, httplib::Response& res) {
        handle_qrcode(req, res, context, service);
    });
    if (service == "piggy")
        server.Get("/api/index4/check", [&context](const httplib::Request& req, httplib::Response& res) {
            handle_check(req, res, context);
        });
}

void register_panda_service(httplib::Server& server, SimContext& context)
{
    // Panda uses the same path as the other login but by POST, with the fields in the form body.
    server.Post("/api/index4/login", [&context](const httplib::Request& req, httplib::Response& res) {
        handle_panda_login(req, res, context);
    });
}
