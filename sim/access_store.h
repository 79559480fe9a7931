#pragma once
// The simulator's memory of issued access codes and open login sessions.
// Every operation locks, so concurrent requests see one consistent state.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "sim/faults.h"

// Star codes work on the Star service only; the other kind works on the Panda
// and Piggy services (the distributor hands them out for xz=1 and xz=3).
enum class CodeKind { star, panda_piggy };

struct AccessLimits {
    int uses_per_code = 10;                                       // successful logins per code; 0 = unlimited
    std::chrono::seconds code_validity = std::chrono::hours(24);  // from first use
    long pool_size = -1;                                          // codes the distributor hands out; -1 = unlimited
    std::chrono::seconds session_ttl = std::chrono::seconds(180);
    std::size_t max_sessions = 10000;  // oldest sessions are forgotten beyond this
};

enum class CodeCheck { ok, unknown, wrong_service, used_up, expired };

struct CodeStatus {
    std::string code;
    CodeKind kind = CodeKind::star;
    int uses = 0;
    int uses_per_code = 0;
    std::optional<std::chrono::system_clock::time_point> activated;
    std::optional<std::chrono::system_clock::time_point> expires;
};

struct Session {
    std::string service;  // "star", "piggy", "panda"
    std::string access_code;
    std::string type;
    std::string proxy_id;
    Fault qr_fault;
    std::chrono::steady_clock::time_point expires;
    // The session's QR picture once made: it never changes, so it is made on
    // the first QR request and lives, and is forgotten, with the session.
    std::shared_ptr<const std::string> picture;
};

enum class SessionCheck { ok, unknown, expired };

class AccessStore {
public:
    explicit AccessStore(AccessLimits limits);

    // A fresh code of the kind, or nothing once the distributor's pool is used up.
    std::optional<std::string> issue(CodeKind kind);
    // Registers a code given on the command line (not counted against the pool).
    void add(CodeKind kind, const std::string& code);
    // Checks a code for a login on a service of the wanted kind and, when it
    // passes, counts the use (the first use activates the code).
    CodeCheck use(const std::string& code, CodeKind wanted);
    std::optional<CodeStatus> status(const std::string& code) const;

    // Opens a session that expires after the session time-to-live; returns its id.
    std::string open_session(Session session);
    SessionCheck find_session(const std::string& id, Session& out) const;
    // The session's picture, made by `make` (outside the lock) when the
    // session has none yet; null for an unknown session.
    std::shared_ptr<const std::string> session_picture(const std::string& id, const std::function<std::string()>& make);
    std::size_t session_count() const;

private:
    struct CodeEntry {
        CodeKind kind;
        int uses = 0;
        std::optional<std::chrono::system_clock::time_point> activated;
    };
    void forget_old_sessions(std::chrono::steady_clock::time_point now);

    AccessLimits limits_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, CodeEntry> codes_;
    long issued_ = 0;
    std::unordered_map<std::string, Session> sessions_;
    std::deque<std::string> session_order_;  // oldest first
};

// Random text of the given length from upper-case letters and digits.
std::string random_code_text(std::size_t length);
// Random lower-case hexadecimal text of the given length.
std::string random_hex_text(std::size_t length);
