#pragma once
// Checks of a downloaded program before it is put in place: that it arrived
// whole, its SHA-256 as the app-init answer states it, the publisher's signed
// statement about it when the updater has been given a public key to trust
// (updater/statement_check.h), and its trial run. The file is never held in
// memory: the digest is taken while the body streams.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/net/download.h"

struct DownloadExpectations {
    std::string sha256;               // data.sha256: hex digest; empty: not checked
    std::string statement_signature;  // data.statement_signature: base64 signature over the statement
    std::string public_key;           // the update_public_key setting; empty: no statement required
    bool trial_run = false;           // the file must pass the client's check mode (updater/trial_run.h)
    std::string statement;            // data.statement: base64 of the signed update statement
    std::string name;                 // the stem the file is saved under (UTF-8), which the statement must name
    std::string version;              // data.version, which the statement must carry
    std::string replaced;             // the file the download replaces, kept beside it first; empty: not kept
};

// The largest program an update may bring.
inline constexpr std::uint64_t update_size_cap = 512ull * 1024 * 1024;

// Decides once between putting an arrived file in place and cancelling the
// update: whichever asks first holds, so a cancelled update never replaces the
// program, and a file already being put in place is not reported as cancelled.
class InstallLatch {
public:
    // True when the file may go in place (nothing was cancelled before).
    bool claim_install() { return settle(installing); }
    // True when the update is cancelled now, or was already.
    bool cancel() { return settle(cancelled) || state_.load() == cancelled; }
    bool is_cancelled() const { return state_.load() == cancelled; }
    void reset() { state_.store(open); }

private:
    enum State { open, installing, cancelled };
    bool settle(State to)
    {
        int expected = open;
        return state_.compare_exchange_strong(expected, to);
    }
    std::atomic<int> state_{open};
};

// Follows one download: sees its bytes as they arrive and decides on the file.
class DownloadVerifier {
public:
    // With a `latch`, an accepted file is put in place only when the latch is
    // claimed for it (the update was not cancelled).
    explicit DownloadVerifier(DownloadExpectations expected, InstallLatch* latch = nullptr);
    ~DownloadVerifier();
    DownloadVerifier(const DownloadVerifier&) = delete;
    DownloadVerifier& operator=(const DownloadVerifier&) = delete;

    // Every byte of the body, in order.
    void observe(const char* data, std::size_t length);

    // True when the arrived file may replace the program. It must hold at least
    // one byte and meet every given expectation: its digest equals `sha256`
    // (either letter case), and with a public key given, the signed statement
    // vouches for it (a public key that is not base64 of 32 bytes is a
    // failure, not a reason to skip the check). Besides, it must be known whole:
    // either its size equals the announced Content-Length, or a digest or a
    // statement was checked. A body that ended with the connection and was
    // checked by nothing is not installed. With trial_run it must then pass
    // its trial run, then the latch (if any) must be claimed, and last the
    // file it replaces is kept as the previous client
    // (common/install/update_undo.h).
    bool accepts(const ArrivedFile& file);

private:
    struct Digest;
    bool meets_expectations(const ArrivedFile& file);
    bool keeps_previous_client();

    DownloadExpectations expected_;
    InstallLatch* latch_;
    std::unique_ptr<Digest> digest_;
};
