// Ed25519 verification against the published test vectors and their damaged forms.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/crypto/ed25519.h"

namespace {

using ByteList = std::vector<std::uint8_t>;

// Reads two digits per byte, high half first: "d7" gives 13 << 4 | 7 = 215. Only lowercase digits
// are handled, and an odd last digit is dropped.
ByteList from_hex(std::string_view hex)
{
    auto value = [](char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; };
    ByteList bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(value(hex[i]) << 4 | value(hex[i + 1])));
    }
    return bytes;
}

// Inverts the lowest bit of one byte in a copy, so the shared vectors stay intact for the other
// cases. An index past the end throws from at() instead of passing unnoticed.
ByteList flipped(ByteList bytes, std::size_t at)
{
    bytes.at(at) ^= 0x01;
    return bytes;
}

// Cuts the tail off a copy or pads it with zero bytes. A 65-byte signature therefore begins with
// the valid 64 bytes, and only a check of the length can tell it from the real one.
ByteList resized(ByteList bytes, std::size_t size)
{
    bytes.resize(size, 0);
    return bytes;
}

// Key pairs and signatures of the scheme's published vectors: an empty message and a one-byte message.
const ByteList key_1 = from_hex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
const ByteList message_1 = {};
const ByteList signature_1 = from_hex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
    "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
const ByteList key_2 = from_hex("3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c");
const ByteList message_2 = {0x72};
// The last byte is zero, so the 63-byte form in the table loses no value, only length: a verifier
// that padded short input with zeros would wrongly accept it.
const ByteList signature_2 = from_hex(
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00");
// signature_1 with the group order added to its scalar half: the same point
// equation holds, but a strict verifier refuses the non-canonical scalar.
const ByteList signature_1_malleated = from_hex(
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
    "4c8c7872aa064e049dbb3013fbf29380d25bf5f0595bbe24655141438e7a101b");

// Each refused case departs from a valid one in a single respect, so a failure points at the check
// that is missing. A signature is 32 bytes of R followed by 32 bytes of S, little-endian: index 0
// damages R and index 40 damages S. Adding the group order to S turns its first byte from 5f into
// 4c, since 0x5f + 0xed = 0x14c, with the carry going into the next byte.
TEST(Ed25519, VerifiesOnlyIntactSignaturesOfTheRightKey)
{
    struct Case {
        const char* name;
        ByteList message, signature, key;
        bool valid;
    } cases[] = {
        {"empty message", message_1, signature_1, key_1, true},
        {"one-byte message", message_2, signature_2, key_2, true},
        {"flipped byte in R", message_2, flipped(signature_2, 0), key_2, false},
        {"flipped byte in S", message_2, flipped(signature_2, 40), key_2, false},
        {"flipped message byte", flipped(message_2, 0), signature_2, key_2, false},
        {"message grown by one byte", {0x72, 0x00}, signature_2, key_2, false},
        {"wrong key", message_2, signature_2, key_1, false},
        {"flipped key byte", message_1, signature_1, flipped(key_1, 5), false},
        {"scalar not reduced", message_1, signature_1_malleated, key_1, false},
        {"signature one byte short", message_2, resized(signature_2, 63), key_2, false},
        {"signature one byte long", message_2, resized(signature_2, 65), key_2, false},
        {"empty signature", message_2, {}, key_2, false},
        {"key one byte short", message_2, signature_2, resized(key_2, 31), false},
        {"key one byte long", message_2, signature_2, resized(key_2, 33), false},
    };
    for (const Case& c : cases) EXPECT_EQ(ed25519_verify(c.message, c.signature, c.key), c.valid) << c.name;
}

}  // namespace
