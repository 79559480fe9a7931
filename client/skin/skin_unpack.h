#pragma once
// The host side of the skin engine's host_lzma_unpack (client/skin/skin_host_api.h):
// decodes an LZMA1 stream, its 5-byte properties header followed by the
// compressed data (no size field; an end marker may follow the data), into
// exactly output.size() bytes.

#include <span>

// True when the stream decodes to at least output.size() bytes, all of which
// are then in output; false for a bad header, corrupt data, or a stream that
// ends early (output may then hold part of the data).
bool lzma_unpack(std::span<const unsigned char> stream, std::span<unsigned char> output);
