// Base64: the encoding, the forgiving payload decode and the strict decode.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/base/base64.h"

namespace {

Bytes hex(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

TEST(Base64Encode, Rfc4648Vectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"user:pass", "dXNlcjpwYXNz"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64_encode(Bytes(plain.begin(), plain.end())), encoded) << plain;
    }
    EXPECT_EQ(base64_encode(Bytes{0xFF, 0xFE, 0x00}), "//4A");
}

// Every text the encoding can give reads back; anything else is refused.
TEST(Base64DecodeStrict, Cases)
{
    const std::pair<std::string, std::optional<Bytes>> cases[] = {
        {"", Bytes{}},
        {"Zg==", bytes_of("f")},
        {"Zm8=", bytes_of("fo")},
        {"Zm9vYmFy", bytes_of("foobar")},
        {"//4A", hex({0xFF, 0xFE, 0x00})},
        {"Zm9", std::nullopt},  // not a whole group
        {"Zg=", std::nullopt},
        {"Zm 9v", std::nullopt},  // blanks
        {"Zm9v\r\n", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Z===", std::nullopt},  // three padding characters
        {"====", std::nullopt},
        {"Zg==Zm8=", std::nullopt},  // padding inside
        {"Zh==", std::nullopt},      // unused bits that are not zero
        {"Zm9=", std::nullopt},
        {"Zm-v", std::nullopt},  // outside the alphabet
        {"Zm9\xB0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(base64_decode_strict(text), expected) << "'" << text << "'";
    }
}

TEST(Base64, EncodedBytesDecodeBackBothWays)
{
    Bytes bytes;
    for (int length = 0; length < 300; ++length) {
        const std::string text = base64_encode(bytes);
        EXPECT_EQ(base64_decode_strict(text), bytes) << length;
        EXPECT_EQ(base64_decode(text), bytes) << length;
        bytes.push_back(static_cast<std::uint8_t>(length * 37 + 11));
    }
}

TEST(Base64Decode, Cases)
{
    struct Case {
        std::string payload;
        bool strip_zeros;
        Bytes expected;
    } cases[] = {
        {"QUJD", false, bytes_of("ABC")},
        {"QUI=", false, bytes_of("AB")},
        {"QQ==", false, bytes_of("A")},
        {"", false, {}},
        {"QU JD", false, bytes_of("ABC")},
        {"QU\r\nJD", false, bytes_of("ABC")},
        {" QUJD \r\n", false, bytes_of("ABC")},
        {"QU\xA1\xA1JD", false, bytes_of("ABC")},  // full-width space
        {"QU\r \nJD", false, bytes_of("ABC")},     // the pair meets once the space is gone
        {"    ", false, {}},
        {"QQ", false, hex({0x41, 0x00, 0x00})},  // no padding: completed with zero bits
        {"QQ", true, hex({0x41})},
        {"QUI", false, hex({0x41, 0x42, 0x00})},
        {"QUJDQQ", false, hex({0x41, 0x42, 0x43, 0x41, 0x00, 0x00})},
        {"QUJD====", false, bytes_of("ABC")},   // final group without any alphabet byte
        {"QUJDQ===", false, bytes_of("ABC")},   // one read position keeps nothing
        {"Q", false, hex({0x40, 0x00, 0x00})},  // positions beyond the end count as read
        {"QUJDRA==", false, bytes_of("ABCD")},
        {"AAAA", true, {}},
        {"+/+/", false, hex({0xFB, 0xFF, 0xBF})},
        // A lone CR or LF, a tab and a GBK byte are not in the alphabet: reading stops there.
        {"QUJD\nQ==QQ==", false, hex({0x41, 0x42, 0x43, 0x00, 0x00, 0x00, 0x41})},
        {"QU\tD", false, hex({0x41})},
        {"QUJD\xB0\xA1QQQQ==", false, hex({0x41, 0x42, 0x43, 0x00, 0x00, 0x00, 0x41})},
        // An invalid byte in a group that is not the last: that group's positions from it
        // on read as 0, whatever came before.
        {"/////=//QQ==", false, hex({0xFF, 0xFF, 0xFF, 0xFC, 0x00, 0x00, 0x41})},
        {"QUJDQU=DQUJD", false, hex({0x41, 0x42, 0x43, 0x41, 0x40, 0x00, 0x41, 0x42, 0x43})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_decode(c.payload, c.strip_zeros), c.expected) << "'" << c.payload << "'";
    }
}

TEST(Base64Decode, LongPayloadRoundTrips)
{
    // All byte values, repeated: 3072 bytes, 4096 base64 characters, line-wrapped.
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes original;
    for (int i = 0; i < 3072; ++i) original.push_back(static_cast<std::uint8_t>((i * 7) & 0xFF));
    std::string encoded;
    for (std::size_t i = 0; i < original.size(); i += 3) {
        const std::uint32_t word = (original[i] << 16) | (original[i + 1] << 8) | original[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) encoded.push_back(alphabet[(word >> shift) & 63]);
        if (encoded.size() % 76 == 0) encoded += "\r\n";
    }
    EXPECT_EQ(base64_decode(encoded), original);
}

TEST(StripTrailingZeros, Cases)
{
    EXPECT_EQ(strip_trailing_zeros(hex({0x01, 0x00, 0x02, 0x00, 0x00})), hex({0x01, 0x00, 0x02}));
    EXPECT_EQ(strip_trailing_zeros(hex({0x00, 0x00, 0x00})), Bytes{});
    EXPECT_EQ(strip_trailing_zeros({}), Bytes{});
    EXPECT_EQ(strip_trailing_zeros(hex({0x00, 0x07})), hex({0x00, 0x07}));
}

class MessagePump : public testing::Test {
protected:
    static inline int calls = 0;
    static void count_call() { ++calls; }
    void SetUp() override
    {
        calls = 0;
        set_message_pump_hook(&count_call);
    }
    void TearDown() override { set_message_pump_hook(nullptr); }
};

TEST_F(MessagePump, CalledOnceAfterEveryGroup)
{
    struct Case {
        std::string payload;
        int groups;
    } cases[] = {
        {"", 0},
        {"QQ", 1},
        {"QUJD", 1},
        {"QUJD====", 2},
        {"QUJDQUJDQQ==", 3},
        {"QU JD\r\nQU\xA1\xA1JD", 2},  // counted after cleaning
        {std::string(4000, 'A'), 1000},
    };
    for (const auto& c : cases) {
        calls = 0;
        base64_decode(c.payload);
        EXPECT_EQ(calls, c.groups) << c.payload.substr(0, 20);
    }
}

TEST_F(MessagePump, RemovedHookIsNotCalled)
{
    set_message_pump_hook(nullptr);
    EXPECT_EQ(base64_decode("QUJDQUJD"), bytes_of("ABCABC"));
    EXPECT_EQ(calls, 0);
}

// A hook may run other handlers in the middle of a decode, including another decode;
// neither sees the other's state.
TEST(MessagePumpReentry, NestedDecodeDoesNotDisturbOuter)
{
    static int depth = 0;
    static Bytes inner_result;
    set_message_pump_hook([] {
        if (depth > 0) return;
        ++depth;
        inner_result = base64_decode("Wlla");
        --depth;
    });
    const Bytes outer = base64_decode("QUJDREVG");
    set_message_pump_hook(nullptr);
    EXPECT_EQ(outer, bytes_of("ABCDEF"));
    EXPECT_EQ(inner_result, bytes_of("ZYZ"));
}

}  // namespace
