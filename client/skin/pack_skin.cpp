// Packs a skin description (a .skin text file) into the skin block the client
// carries (layout in skin_format.h): ".SHE", the version bytes, the text's size,
// then the text as an LZMA1 stream with lc 3, lp 0, pb 2 and an 8 MiB
// dictionary.
//
// Usage: pack_skin IN.skin OUT.she

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/skin/lzma_stream.h"
#include "client/skin/skin_format.h"

namespace {

using ByteVector = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, SKIN_LZMA_PROPERTIES_SIZE> expected_properties{0x5D, 0x00, 0x00, 0x80, 0x00};
// lzma_alone writes the properties, then an 8-byte uncompressed size that the
// skin block does not carry (its own header holds the size).
constexpr std::size_t alone_size_field = 8;

bool compress(const ByteVector& text, ByteVector& alone)
{
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, 6) != 0) return false;
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.dict_size = 8u << 20;

    LzmaStream stream;
    if (lzma_alone_encoder(stream.get(), &options) != LZMA_OK) return false;
    alone.resize(text.size() + text.size() / 2 + 1024);
    stream.get()->next_in = text.data();
    stream.get()->avail_in = text.size();
    stream.get()->next_out = alone.data();
    stream.get()->avail_out = alone.size();
    if (lzma_code(stream.get(), LZMA_FINISH) != LZMA_STREAM_END) return false;
    alone.resize(alone.size() - stream.get()->avail_out);
    return true;
}

void put_le32(ByteVector& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool pack(const ByteVector& text, ByteVector& block)
{
    if (text.empty() || text.size() > SKIN_MAX_UNPACKED_SIZE) return false;
    ByteVector alone;
    if (!compress(text, alone)) return false;
    if (alone.size() < expected_properties.size() + alone_size_field) return false;
    if (!std::equal(expected_properties.begin(), expected_properties.end(), alone.begin())) return false;

    block.assign(SKIN_BLOCK_MAGIC, SKIN_BLOCK_MAGIC + SKIN_BLOCK_MAGIC_SIZE);
    block.push_back(SKIN_BLOCK_VERSION_0);
    block.push_back(SKIN_BLOCK_VERSION_1);
    put_le32(block, static_cast<std::uint32_t>(text.size()));
    block.insert(block.end(), alone.begin(), alone.begin() + SKIN_LZMA_PROPERTIES_SIZE);
    block.insert(block.end(), alone.begin() + SKIN_LZMA_PROPERTIES_SIZE + alone_size_field, alone.end());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IN.skin OUT.she\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pack_skin: cannot read %s\n", argv[1]);
        return 1;
    }
    const ByteVector text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ByteVector block;
    if (!pack(text, block)) {
        std::fprintf(stderr, "pack_skin: cannot pack %s\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!out) {
        std::fprintf(stderr, "pack_skin: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
