// The skin block the client carries: its header, and that its LZMA stream
// gives back the skin description byte for byte, both through the host's
// decoder and through a plain LZMA-alone decoder. Also the host decoder's
// refusals.

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "client/skin/lzma_stream.h"
#include "client/skin/skin_data.h"
#include "client/skin/skin_format.h"
#include "client/skin/skin_unpack.h"

namespace {

using ByteVector = std::vector<unsigned char>;

// Binary mode keeps the line ends as they are on disk, which the byte-for-byte comparisons need. A
// file that cannot be opened gives an empty vector, not an error.
ByteVector description_bytes()
{
    std::ifstream in(MARVOLI_SKIN_DESCRIPTION, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ByteVector block_bytes() { return {skin_block().begin(), skin_block().end()}; }

// The copy starts at the five LZMA properties and runs to the end of the block; the block must be
// at least as long as the offset.
ByteVector stream_of(const ByteVector& block) { return {block.begin() + SKIN_BLOCK_STREAM_OFFSET, block.end()}; }

// Little-endian: bytes 01 02 00 00 give 0x0201 = 513. Only the top byte is widened first, since a
// byte of 0x80 or more shifted by 24 would reach the sign bit of int.
std::uint32_t le32(const ByteVector& bytes, std::size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | std::uint32_t{bytes.at(at + 3)} << 24;
}

TEST(SkinBlock, HeaderNamesTheFormatTheSizeAndTheLzmaProperties)
{
    const ByteVector block = block_bytes();
    const ByteVector text = description_bytes();
    ASSERT_FALSE(text.empty());
    // Ten header bytes and five property bytes are sliced out below, so a shorter block must stop
    // the test here.
    ASSERT_GT(block.size(), 15u);
    const ByteVector head(block.begin(), block.begin() + 6);
    EXPECT_EQ(head, (ByteVector{'.', 'S', 'H', 'E', 0x00, 0x03}));
    EXPECT_EQ(le32(block, 6), text.size());
    const ByteVector properties(block.begin() + 10, block.begin() + 15);
    // 0x5D is 93 = (2 * 5 + 0) * 9 + 3, that is pb 2, lp 0, lc 3; the other four bytes are the
    // dictionary size, 0x00800000 or 8 MiB.
    EXPECT_EQ(properties, (ByteVector{0x5D, 0x00, 0x00, 0x80, 0x00}));
    EXPECT_LT(block.size(), text.size()) << "the description should pack smaller than it is";
}

TEST(SkinBlock, HostDecoderGivesBackTheDescription)
{
    const ByteVector text = description_bytes();
    ByteVector out(text.size());
    ASSERT_TRUE(lzma_unpack(stream_of(block_bytes()), out));
    EXPECT_EQ(out, text);
}

// With an "unknown size" field put back after the properties, the stream must
// be an ordinary LZMA-alone stream that ends with its end marker.
TEST(SkinBlock, IsAStandardLzmaAloneStreamOnceTheSizeFieldIsBack)
{
    const ByteVector stream = stream_of(block_bytes());
    ByteVector alone(stream.begin(), stream.begin() + SKIN_LZMA_PROPERTIES_SIZE);
    alone.insert(alone.end(), 8, 0xFF);
    // An LZMA-alone header is the properties, then eight size bytes, then the compressed data, so
    // the stream is split after its properties to let the size in.
    alone.insert(alone.end(), stream.begin() + SKIN_LZMA_PROPERTIES_SIZE, stream.end());

    LzmaStream decoder;
    ASSERT_EQ(lzma_alone_decoder(decoder.get(), UINT64_MAX), LZMA_OK);
    const ByteVector text = description_bytes();
    // The 64 spare bytes let surplus output show as a longer result instead of stopping the
    // decoder at a full buffer.
    ByteVector out(text.size() + 64);
    decoder.get()->next_in = alone.data();
    decoder.get()->avail_in = alone.size();
    decoder.get()->next_out = out.data();
    decoder.get()->avail_out = out.size();
    EXPECT_EQ(lzma_code(decoder.get(), LZMA_FINISH), LZMA_STREAM_END);
    EXPECT_EQ(decoder.get()->avail_in, 0u);
    out.resize(out.size() - decoder.get()->avail_out);
    EXPECT_EQ(out, text);
}

TEST(SkinUnpack, RefusesBrokenStreamsAndWrongSizes)
{
    const ByteVector stream = stream_of(block_bytes());
    const std::size_t size = description_bytes().size();
    struct Case {
        const char* what;
        ByteVector stream;
        std::size_t output_size;
    };
    ByteVector bad_properties = stream;
    bad_properties[0] = 0xE1;  // lc/lp/pb byte above 224
    ByteVector truncated(stream.begin(), stream.end() - 8);
    // The output size is right in each case but the last, so the refusals before it come from the
    // stream itself.
    const std::vector<Case> cases{
        {"shorter than the properties", ByteVector(stream.begin(), stream.begin() + 4), size},
        {"properties only", ByteVector(stream.begin(), stream.begin() + 5), size},
        {"bad properties byte", bad_properties, size},
        {"data cut off", truncated, size},
        {"output larger than the stream holds", stream, size + 1},
    };
    for (const Case& c : cases) {
        ByteVector out(c.output_size);
        EXPECT_FALSE(lzma_unpack(c.stream, out)) << c.what;
    }
}

}  // namespace
