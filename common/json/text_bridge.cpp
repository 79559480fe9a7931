#include "common/json/text_bridge.h"

#include <cstdint>
#include <cstring>

#include "common/json/unicode_escape.h"
#include "platform/base/ascii.h"
#include "platform/base/text_cut.h"
#include "platform/codepage/gbk_utf8.h"

namespace detail {

namespace {

// Where the first kept lone surrogate of `utf8` starts, or npos.
std::size_t find_lone_surrogate(std::string_view utf8, std::size_t from = 0)
{
    const auto* end = reinterpret_cast<const unsigned char*>(utf8.data() + utf8.size());
    for (std::size_t at = utf8.find('\xED', from); at != std::string_view::npos; at = utf8.find('\xED', at + 1)) {
        if (lone_surrogate_at(reinterpret_cast<const unsigned char*>(utf8.data() + at), end) != 0) return at;
    }
    return std::string_view::npos;
}

// Text that is not all ASCII to GBK. A kept lone surrogate is one unit that GBK
// lacks, so it becomes one "?" (the conversion would see three invalid bytes).
std::string non_ascii_to_text(std::string_view utf8)
{
    std::size_t at = find_lone_surrogate(utf8);
    if (at == std::string_view::npos) return utf8_to_gbk(utf8);
    std::string plain;
    plain.reserve(utf8.size());
    std::size_t from = 0;
    for (; at != std::string_view::npos; at = find_lone_surrogate(utf8, from)) {
        plain.append(utf8, from, at - from);
        plain += '?';
        from = at + 3;
    }
    plain.append(utf8, from);
    return utf8_to_gbk(std::string_view(plain));
}

}  // namespace

bool ascii_without_zero(std::string_view text)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL, high_bits = 0x8080808080808080ULL;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        // Without high bits in the word, subtracting 1 from each byte sets a high bit only where a byte is zero.
        if (((word | (word - ones)) & high_bits) != 0) return false;
    }
    for (; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == 0 || byte >= 0x80) return false;
    }
    return true;
}

std::string text_to_unicode(std::string_view text)
{
    text = up_to_first_zero(text);
    // ASCII is the same in both encodings and is by far the most common case.
    if (is_ascii(text)) return std::string(text);
    return gbk_to_utf8(text);
}

std::string unicode_to_text(std::string_view utf8)
{
    utf8 = up_to_first_zero(utf8);
    if (is_ascii(utf8)) return std::string(utf8);
    return non_ascii_to_text(utf8);
}

std::string unicode_to_text(std::string&& utf8)
{
    utf8.resize(up_to_first_zero(utf8).size());
    if (is_ascii(utf8)) return std::move(utf8);
    return non_ascii_to_text(utf8);
}

UnicodeArgument::UnicodeArgument(std::string_view text)
{
    text = up_to_first_zero(text);
    if (is_ascii(text)) {
        view_ = text;
    } else {
        owned_ = gbk_to_utf8(text);
        view_ = owned_;
    }
}

void hide_backslashes(std::string& utf8)
{
    std::size_t at = utf8.find('\\');
    if (at == std::string::npos) return;
    std::string out;
    out.reserve(utf8.size() + 8);
    std::size_t from = 0;
    for (; at != std::string::npos; at = utf8.find('\\', from)) {
        out.append(utf8, from, at - from);
        out += backslash_placeholder;
        from = at + 1;
    }
    out.append(utf8, from);
    utf8 = std::move(out);
}

void restore_backslashes(std::string& utf8)
{
    std::size_t at = utf8.find(backslash_placeholder);
    if (at == std::string::npos) return;
    char* data = utf8.data();
    std::size_t write = at;
    std::size_t read = at;
    while (at != std::string::npos) {
        std::memmove(data + write, data + read, at - read);
        write += at - read;
        data[write++] = '\\';
        read = at + backslash_placeholder.size();
        at = utf8.find(backslash_placeholder, read);
    }
    std::memmove(data + write, data + read, utf8.size() - read);
    utf8.resize(write + utf8.size() - read);
}

}  // namespace detail
