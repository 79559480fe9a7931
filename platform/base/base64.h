#pragma once
// Base64 with the standard alphabet (RFC 4648) and its three readings: the
// encoding, the forgiving decode of image payloads, and a strict decode for
// checks that must refuse anything but a clean encoding.

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/bytes.h"

// "=" padding, no line breaks; empty bytes give an empty text.
std::string base64_encode(std::string_view bytes);
inline std::string base64_encode(const Bytes& bytes) { return base64_encode(as_text_view(bytes)); }

// The forgiving decode of a payload: spaces, full-width spaces and CR LF pairs go
// first; in each group of four, reading stops at the first byte outside the
// alphabet (padding included) and the rest of the group reads as zero bits. A
// short last group is completed with zero bits. `strip_zeros` drops trailing zero
// bytes of the result.
Bytes base64_decode(std::string_view text, bool strip_zeros = false);

Bytes strip_trailing_zeros(const Bytes& bytes);

// The strict decode: groups of four alphabet characters, the last one possibly
// ending in "=" or "==", with the unused bits of its last character zero; no
// blanks. std::nullopt for any other text. The empty text gives no bytes.
std::optional<Bytes> base64_decode_strict(std::string_view text);

// Called after every group the payload decode reads, so a window stays live
// during a long decode. The client installs the window layer's event processing
// at start-up; nullptr removes it.
using MessagePumpHook = void (*)();
void set_message_pump_hook(MessagePumpHook hook);
