#pragma once
// Base64 image payloads: cutting the data-URL prefix and decoding the rest.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"

// The part of `text` after an occurrence of `marker` (see the .cpp for how
// `position` chooses it), or empty when there is none.
std::string text_after(std::string_view text, std::string_view marker, std::int32_t position = -1,
                       bool ignore_case = false);

Bytes base64_decode(std::string_view text, bool strip_zeros = false);

Bytes strip_trailing_zeros(const Bytes& bytes);

// Called after every decoded group so a window stays live during a long decode.
// The client installs the window layer's event processing at start-up; nullptr removes it.
using MessagePumpHook = void (*)();
void set_message_pump_hook(MessagePumpHook hook);
