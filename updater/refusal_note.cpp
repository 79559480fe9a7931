#include "updater/refusal_note.h"

#include <mutex>

namespace {

std::mutex refusal_lock;
std::optional<std::string> noted;

}  // namespace

void note_refusal(std::string text)
{
    const std::lock_guard lock(refusal_lock);
    if (!noted) noted = std::move(text);
}

void forget_refusal()
{
    const std::lock_guard lock(refusal_lock);
    noted.reset();
}

std::optional<std::string> refusal_text()
{
    const std::lock_guard lock(refusal_lock);
    return noted;
}
