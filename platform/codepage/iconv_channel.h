#pragma once
// One iconv conversion descriptor per thread and direction, opened on first use and
// reused: opening one costs far more than a short conversion.

#include <iconv.h>

#include <string>

// The descriptor from `from` to `to` for the calling thread, reset to its initial
// state; (iconv_t)-1 when iconv does not know one of the names.
iconv_t iconv_channel(const std::string& from, const std::string& to);
