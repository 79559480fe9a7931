#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).

#include <string>

#include "platform/base/bytes.h"

// Empty bytes give an empty text.
std::string base64_encode(const Bytes& bytes);
