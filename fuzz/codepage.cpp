// utf8_to_gbk and gbk_to_utf8 over any bytes. gbk_to_utf8 must give valid
// UTF-8; and once a text has been through a round trip (which turns what the
// other side cannot hold into "?"), a further round trip must not change it.
//
// Flags: bit 0 read the input as GBK (else as UTF-8).

#include <string>

#include "common/text/encoding.h"
#include "fuzz/fuzz_input.h"

namespace {

// Well-formed UTF-8 (RFC 3629: no overlong forms, surrogates or values past U+10FFFF).
bool is_valid_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, value = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3F);
        }
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        at += length;
    }
    return true;
}

// GBK -> UTF-8 -> GBK.
std::string gbk_round_trip(std::string_view gbk)
{
    const std::string utf8 = gbk_to_utf8(gbk);
    fuzz::check(is_valid_utf8(utf8), "gbk_to_utf8 gives invalid UTF-8");
    return utf8_to_gbk(utf8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Input input = fuzz::split_input(data, size, 1);
    if (input.texts.empty()) return 0;
    const std::string_view text = input.text(0);

    const std::string gbk = input.flag(0) ? gbk_round_trip(text) : utf8_to_gbk(text);
    const std::string settled = gbk_round_trip(gbk);
    fuzz::check(gbk_round_trip(settled) == settled, "a settled GBK text changes in a round trip");
    return 0;
}
