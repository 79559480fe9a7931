// SHA-256 against published test vectors, given whole and in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/crypto/sha256.h"

namespace {

// Feeds the message in steps of `piece` bytes, the last one shorter: 112 bytes in pieces of 65 go
// in as 65 and 47. `piece` must not be 0, or a non-empty message would never end. An empty message
// reaches finish() without any update().
std::string digest_of(const std::string& message, std::size_t piece)
{
    Sha256 sha256;
    for (std::size_t at = 0; at < message.size(); at += piece) {
        sha256.update(message.data() + at, std::min(piece, message.size() - at));
    }
    return sha256_hex(sha256.finish());
}

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

// The lengths matter as much as the text. A million bytes is exactly 15625 blocks of 64, so the
// padding needs a block of its own, while 112 bytes leave 48 in the second block, with room for
// the padding.
const Vector vectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 56 bytes: the length no longer fits the first block's padding.
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"112 bytes",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(Sha256, KnownVectorsWholeAndInOddPieces)
{
    // Pieces that straddle the 64-byte blocks in every way, and one byte at a time.
    const std::size_t pieces[] = {1, 3, 7, 63, 64, 65, 1000, 4093};
    for (const Vector& vector : vectors) {
        EXPECT_EQ(digest_of(vector.message, std::max<std::size_t>(vector.message.size(), 1)), vector.digest)
            << vector.name;
        for (const std::size_t piece : pieces)
            EXPECT_EQ(digest_of(vector.message, piece), vector.digest) << vector.name << " in pieces of " << piece;
    }
}

// Empty updates come before, between and after real data, one with a null pointer, and must leave
// the buffered bytes alone: the digest is that of "abc".
TEST(Sha256, EmptyPiecesChangeNothing)
{
    Sha256 sha256;
    sha256.update("", 0);
    sha256.update("ab", 2);
    sha256.update(nullptr, 0);
    sha256.update("c", 1);
    EXPECT_EQ(sha256_hex(sha256.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// finish() can be used once; a second call yields no value, which sha256_hex turns into an empty
// string. In digest_of a missing digest would thus show up as a mismatch.
TEST(Sha256, FinishedDigestGivesNothingMore)
{
    Sha256 sha256;
    sha256.update("abc", 3);
    ASSERT_TRUE(sha256.finish().has_value());
    EXPECT_FALSE(sha256.finish().has_value());
    EXPECT_EQ(sha256_hex(std::nullopt), "");
}

}  // namespace
