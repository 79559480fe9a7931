#include "updater/download_check.h"

#include <optional>

#include "common/install/update_undo.h"
#include "platform/base/ascii.h"
#include "platform/crypto/sha256.h"
#include "updater/refusal_note.h"
#include "updater/statement_check.h"
#include "updater/trial_run.h"

namespace {

bool same_hex(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
    }
    return true;
}

}  // namespace

struct DownloadVerifier::Digest {
    Sha256 sha256;
};

DownloadVerifier::DownloadVerifier(DownloadExpectations expected, InstallLatch* latch)
    : expected_(std::move(expected)), latch_(latch), digest_(std::make_unique<Digest>())
{
    forget_refusal();
}

DownloadVerifier::~DownloadVerifier() = default;

void DownloadVerifier::observe(const char* data, std::size_t length)
{
    if (expected_.sha256.empty() && expected_.public_key.empty()) return;
    digest_->sha256.update(data, length);
}

bool DownloadVerifier::accepts(const ArrivedFile& file)
{
    // The trial comes before the latch: an update cancelled while its build
    // is on trial is still cancelled.
    return meets_expectations(file) && (!expected_.trial_run || staged_program_passes_trial(file.path)) &&
           (latch_ == nullptr || latch_->claim_install()) && keeps_previous_client();
}

bool DownloadVerifier::keeps_previous_client()
{
    if (expected_.replaced.empty() || keep_previous_client(expected_.replaced)) return true;
    note_refusal("更新失败！无法保留原来的软件的副本，已保留原来的软件。");
    return false;
}

bool DownloadVerifier::meets_expectations(const ArrivedFile& file)
{
    if (file.size == 0 || file.size > update_size_cap) return false;
    const bool digest_checked = !expected_.sha256.empty();
    const bool statement_checked = !expected_.public_key.empty();
    const std::string digest = digest_checked || statement_checked ? sha256_hex(digest_->sha256.finish()) : "";
    if (digest_checked && !same_hex(digest, expected_.sha256)) return false;
    if (statement_checked && !statement_vouches_for({expected_.statement, expected_.statement_signature,
                                                     expected_.public_key, expected_.name, expected_.version},
                                                    file.size, digest))
        return false;
    const bool whole = file.announced_length && *file.announced_length == file.size;
    return whole || digest_checked || statement_checked;
}
