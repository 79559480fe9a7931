#pragma once
// Misbehaviour the simulator can be told to show, by option, by the control
// endpoint, or by a magic access code.
#include <map>
#include <mutex>
#include <optional>
#include <string>

enum class FaultKind {
    none,
    not_json,     // an HTML page instead of JSON
    empty,        // an empty body
    refuse,       // a refusal (code 0) with a message
    slow,         // the normal answer after some seconds
    drop,         // the connection is closed halfway through the body
    huge,         // the normal answer padded to an oversized body
    no_prefix,    // the QR payload without its "data:image/png;base64," prefix
    text_code,    // `code` sent as a JSON text instead of a number
    no_session,   // a successful login answer without data.session
    num_version,  // app-init: data.version sent as a JSON number
    crlf_kami,    // distributor: the access code in `kami` ends in CR LF
    blank_kami,   // distributor: the access code in `kami` ends in blanks, a tab and CR LF
};

struct Fault {
    FaultKind kind = FaultKind::none;
    int seconds = 3;  // for slow
};

// Parses "notjson", "empty", "refuse", "slow" / "slowN", "drop", "huge",
// "noprefix", "textcode", "nosession", "numversion", "crlfkami", "blankkami", "none".
std::optional<Fault> parse_fault(const std::string& name);
std::string fault_name(const Fault& fault);

// Where a fault can be installed for every answer of one endpoint.
inline constexpr const char* fault_targets[] = {"appinit",     "update",      "distributor", "claim",
                                                "star-login",  "star-qrcode", "piggy-login", "piggy-qrcode",
                                                "piggy-check", "panda-login"};
bool is_fault_target(const std::string& target);

// A magic access code carries a fault: "FAULT-<name>" applies to the answer of
// the request that carries the code (a QR fault such as noprefix to the answer
// that carries the QR code), "FAULTQR-<name>" to the QR answer of the session
// that the login opens.
struct MagicCode {
    Fault fault;
    bool for_qr_step = false;
};
std::optional<MagicCode> parse_magic_code(const std::string& access_code);

// Endpoint-wide faults, changed at run time by the control endpoint.
class FaultTable {
public:
    void set(const std::string& target, Fault fault);
    Fault get(const std::string& target) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
};
