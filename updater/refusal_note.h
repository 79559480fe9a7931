#pragma once
// Why the updater refused the download it has just made, for its failure
// text: noted by the checks on the download thread, read by the worker once
// that thread has ended.

#include <optional>
#include <string>

// Keeps `text` (GBK, a whole line for the window) as the reason; the first one noted holds.
void note_refusal(std::string text);

// Forgets the reason of an earlier download (a download starts).
void forget_refusal();

// The reason noted since the download started; nothing when no check said why.
std::optional<std::string> refusal_text();
