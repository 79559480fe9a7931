#include "sim/access_store.h"

#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace {

// The alphabet must hold 1 to 256 letters: none would divide by zero, and more would make limit 0
// and reject every byte. Ten letters give a limit of 250, so bytes 250 to 255 are dropped;
// alphabets of 32 or 16 letters lose none.
std::string random_text(std::size_t length, std::string_view alphabet)
{
    std::string text;
    text.reserve(length);
    // Rejection sampling keeps the letters uniform.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::vector<unsigned char> buffer(length * 2 + 8);
    while (text.size() < length) {
        if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
            throw std::runtime_error("no random bytes");
        for (unsigned char byte : buffer) {
            if (byte >= limit) continue;
            text.push_back(alphabet[byte % alphabet.size()]);
            if (text.size() == length) break;
        }
    }
    return text;
}

}  // namespace

std::string random_code_text(std::size_t length) { return random_text(length, "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"); }

std::string random_hex_text(std::size_t length) { return random_text(length, "0123456789abcdef"); }

AccessStore::AccessStore(AccessLimits limits) : limits_(limits) {}

std::optional<std::string> AccessStore::issue(CodeKind kind)
{
    std::lock_guard lock(mutex_);
    // A negative pool_size means no cap, and 0 issues nothing. Codes put in through add are not
    // counted.
    if (limits_.pool_size >= 0 && issued_ >= limits_.pool_size) return std::nullopt;
    std::string code;
    do {
        code = (kind == CodeKind::star ? "XX" : "ZZ") + random_code_text(14);
    } while (codes_.count(code));
    codes_.emplace(code, CodeEntry{kind, 0, std::nullopt});
    ++issued_;
    return code;
}

void AccessStore::add(CodeKind kind, const std::string& code)
{
    std::lock_guard lock(mutex_);
    // A code that already exists starts afresh, with no uses and no activation.
    codes_.insert_or_assign(code, CodeEntry{kind, 0, std::nullopt});
}

CodeCheck AccessStore::use(const std::string& code, CodeKind wanted)
{
    std::lock_guard lock(mutex_);
    auto found = codes_.find(code);
    if (found == codes_.end()) return CodeCheck::unknown;
    CodeEntry& entry = found->second;
    if (entry.kind != wanted) return CodeCheck::wrong_service;
    const auto now = std::chrono::system_clock::now();
    // A refused attempt changes nothing: it neither starts the validity period nor costs a use.
    // With uses_per_code at 3 the third use passes and the fourth is used_up; 0 sets no limit.
    if (entry.activated && now >= *entry.activated + limits_.code_validity) return CodeCheck::expired;
    if (limits_.uses_per_code > 0 && entry.uses >= limits_.uses_per_code) return CodeCheck::used_up;
    if (!entry.activated) entry.activated = now;
    ++entry.uses;
    return CodeCheck::ok;
}

std::optional<CodeStatus> AccessStore::status(const std::string& code) const
{
    std::lock_guard lock(mutex_);
    auto found = codes_.find(code);
    if (found == codes_.end()) return std::nullopt;
    CodeStatus status{
        code, found->second.kind, found->second.uses, limits_.uses_per_code, found->second.activated, std::nullopt};
    if (status.activated) status.expires = *status.activated + limits_.code_validity;
    return status;
}

std::string AccessStore::open_session(Session session)
{
    const auto now = std::chrono::steady_clock::now();
    // Replaces any expiry the caller filled in.
    session.expires = now + limits_.session_ttl;
    std::string id = random_hex_text(32);
    std::lock_guard lock(mutex_);
    forget_old_sessions(now);
    sessions_.insert_or_assign(id, std::move(session));
    session_order_.push_back(id);
    return id;
}

// The caller must hold mutex_. With a time-to-live of 10 minutes, a session opened at minute 0
// expires at 10 and can be dropped from 20 on. At the cap the oldest goes even if still live, to
// make room for the one being added.
void AccessStore::forget_old_sessions(std::chrono::steady_clock::time_point now)
{
    // An expired session is kept one more time-to-live so that a late QR request
    // hears "expired" rather than "unknown"; the count cap bounds the memory.
    while (!session_order_.empty()) {
        auto found = sessions_.find(session_order_.front());
        const bool stale = found == sessions_.end() || found->second.expires + limits_.session_ttl <= now ||
                           sessions_.size() >= limits_.max_sessions;
        if (!stale) break;
        if (found != sessions_.end()) sessions_.erase(found);
        session_order_.pop_front();
    }
}

SessionCheck AccessStore::find_session(const std::string& id, Session& out) const
{
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return SessionCheck::unknown;
    // Filled for an expired session too, but left untouched for an unknown id.
    out = found->second;
    return std::chrono::steady_clock::now() >= found->second.expires ? SessionCheck::expired : SessionCheck::ok;
}

std::shared_ptr<const std::string> AccessStore::session_picture(const std::string& id,
                                                                const std::function<std::string()>& make)
{
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(id);
        if (found == sessions_.end()) return nullptr;
        if (found->second.picture) return found->second.picture;
    }
    // Two first requests at once may both make it; the first one made is kept.
    auto made = std::make_shared<const std::string>(make());
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(id);
    if (found == sessions_.end()) return made;
    if (!found->second.picture) found->second.picture = std::move(made);
    return found->second.picture;
}

std::size_t AccessStore::session_count() const
{
    std::lock_guard lock(mutex_);
    // Includes expired sessions that have not been dropped yet.
    return sessions_.size();
}
