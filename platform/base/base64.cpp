#include "platform/base/base64.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/base/gbk_bytes.h"

namespace {

constexpr std::string_view base64_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Relaxed is enough: the hook is installed and called on the GUI thread; the atomic only
// keeps a stray call from another thread well defined. With no hook, each group costs
// one load and one well-predicted branch.
std::atomic<MessagePumpHook> message_pump_hook{nullptr};

inline void pump_messages()
{
    if (const MessagePumpHook hook = message_pump_hook.load(std::memory_order_relaxed)) hook();
}

constexpr std::uint8_t not_in_alphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> alphabet_values = [] {
    std::array<std::uint8_t, 256> values{};
    values.fill(not_in_alphabet);
    for (std::size_t i = 0; i < base64_alphabet.size(); ++i) {
        values[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return values;
}();

bool needs_cleaning(std::string_view text)
{
    return std::memchr(text.data(), ' ', text.size()) != nullptr ||
           std::memchr(text.data(), '\xA1', text.size()) != nullptr ||
           std::memchr(text.data(), '\r', text.size()) != nullptr;
}

// Spaces and full-width spaces go first, stepping over whole characters, then every
// CR LF pair in one left-to-right pass: a CR and LF that only meet once a space between
// them is gone form a pair too. A lone CR or LF stays (and is invalid later).
std::string clean_payload(std::string_view text)
{
    std::string without_spaces;
    without_spaces.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
        } else if (is_full_width_space(text, i)) {
            i += 2;
        } else {
            const std::size_t length = std::min(gbk_character_length(text, i), text.size() - i);
            without_spaces.append(text.substr(i, length));
            i += length;
        }
    }
    std::string cleaned;
    cleaned.reserve(without_spaces.size());
    for (std::size_t i = 0; i < without_spaces.size(); ++i) {
        if (without_spaces[i] == '\r' && i + 1 < without_spaces.size() && without_spaces[i + 1] == '\n') {
            ++i;
        } else {
            cleaned.push_back(without_spaces[i]);
        }
    }
    return cleaned;
}

void append_group(std::uint8_t* out, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    out[0] = static_cast<std::uint8_t>((a << 2) | (b >> 4));
    out[1] = static_cast<std::uint8_t>((b << 4) | (c >> 2));
    out[2] = static_cast<std::uint8_t>((c << 6) | d);
}

// Reads up to `available` positions of a group, stopping at the first byte that is not in
// the alphabet; positions from there on keep the value 0, and positions beyond the end
// read as 0 and count as read. Returns how many positions were read.
std::size_t read_group(const unsigned char* in, std::size_t available, std::uint32_t (&values)[4])
{
    std::size_t read = 0;
    for (; read < 4; ++read) {
        values[read] = 0;
        if (read >= available) continue;
        const std::uint8_t value = alphabet_values[in[read]];
        if (value == not_in_alphabet) break;
        values[read] = value;
    }
    for (std::size_t k = read; k < 4; ++k) values[k] = 0;
    return read;
}

}  // namespace

void set_message_pump_hook(MessagePumpHook hook) { message_pump_hook.store(hook, std::memory_order_relaxed); }

std::string base64_encode(std::string_view bytes)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const std::uint32_t group = (in[at] << 16) | (in[at + 1] << 8) | in[at + 2];
        text += base64_alphabet[(group >> 18) & 63];
        text += base64_alphabet[(group >> 12) & 63];
        text += base64_alphabet[(group >> 6) & 63];
        text += base64_alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - at;
    if (rest > 0) {
        std::uint32_t group = in[at] << 16;
        if (rest == 2) group |= in[at + 1] << 8;
        text += base64_alphabet[(group >> 18) & 63];
        text += base64_alphabet[(group >> 12) & 63];
        text += rest == 2 ? base64_alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<Bytes> base64_decode_strict(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    const std::size_t characters = text.size() - padding;
    Bytes bytes;
    bytes.reserve(characters * 3 / 4);
    std::uint32_t bits = 0;
    int bit_count = 0;
    for (std::size_t i = 0; i < characters; ++i) {
        const std::uint8_t value = alphabet_values[static_cast<unsigned char>(text[i])];
        if (value == not_in_alphabet) return std::nullopt;
        bits = (bits << 6) | value;
        bit_count += 6;
        if (bit_count >= 8) {
            bit_count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> bit_count));
            bits &= (1u << bit_count) - 1;
        }
    }
    // What padding leaves over must be zero bits, so that one text stands for one byte string.
    if (bits != 0) return std::nullopt;
    return bytes;
}

Bytes base64_decode(std::string_view text, bool strip_zeros)
{
    std::string cleaned;
    std::string_view payload = text;
    if (needs_cleaning(text)) {
        cleaned = clean_payload(text);
        payload = cleaned;
    }
    if (payload.empty()) return {};

    const std::size_t groups = (payload.size() + 3) / 4;
    Bytes result(groups * 3);
    std::uint8_t* out = result.data();
    const auto* in = reinterpret_cast<const unsigned char*>(payload.data());

    // Every group but the last: four positions, always three bytes. A group with a byte
    // outside the alphabet is rare and never valid; its positions from that byte on read
    // as 0, so such a group depends on nothing but its own bytes.
    for (std::size_t group = 0; group + 1 < groups; ++group, in += 4, out += 3) {
        std::uint32_t a = alphabet_values[in[0]], b = alphabet_values[in[1]];
        std::uint32_t c = alphabet_values[in[2]], d = alphabet_values[in[3]];
        if (((a | b | c | d) & 0x80) != 0) [[unlikely]] {
            std::uint32_t values[4];
            read_group(in, 4, values);
            a = values[0], b = values[1], c = values[2], d = values[3];
        }
        append_group(out, a, b, c, d);
        pump_messages();
    }

    // The last group may be short; its surplus depends on how many positions were read.
    std::uint32_t values[4];
    const std::size_t available = payload.size() - (groups - 1) * 4;
    const std::size_t read = read_group(in, available, values);
    append_group(out, values[0], values[1], values[2], values[3]);
    pump_messages();
    const std::size_t kept = read >= 2 ? read - 1 : 0;
    result.resize(result.size() - (3 - kept));

    if (strip_zeros) {
        while (!result.empty() && result.back() == 0) result.pop_back();
    }
    return result;
}

Bytes strip_trailing_zeros(const Bytes& bytes)
{
    Bytes result = bytes;
    while (!result.empty() && result.back() == 0) result.pop_back();
    return result;
}
