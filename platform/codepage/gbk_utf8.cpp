#include "platform/codepage/gbk_utf8.h"

#include <cstdint>

#include "platform/base/ascii.h"
#include "platform/base/text_cut.h"
#include "platform/codepage/codepage.h"

namespace {

// Bytes without zero bytes from one code page to another through UTF-16 units, without
// a byte-buffer form in between.
std::string convert_run(std::string_view bytes, std::uint32_t from, std::uint32_t to)
{
    const auto units = codepage_to_utf16(bytes, from);
    if (!units) return {};
    return utf16_to_codepage(*units, to).value_or(std::string());
}

}  // namespace

// ASCII reads the same in UTF-8 and GBK, and no UTF-8 sequence, valid or not, holds an
// ASCII byte: only the runs of other bytes go through the conversion. Answers are mostly
// ASCII (a QR answer is a long base64 text), so this keeps them off the slow path.
std::string utf8_to_gbk(std::string_view utf8)
{
    const std::string_view input = up_to_first_zero(utf8);
    std::string text;
    text.reserve(input.size());
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t ascii = ascii_run_length(input, at);
        text.append(input.substr(at, ascii));
        at += ascii;
        std::size_t end = at;
        while (end < input.size() && static_cast<unsigned char>(input[end]) >= 0x80) ++end;
        if (end > at) text += convert_run(input.substr(at, end - at), codepage_utf8, codepage_gbk);
        at = end;
    }
    return text;
}

std::string gbk_to_utf8(std::string_view text)
{
    // A GBK trail byte may be ASCII, so only an all-ASCII text is taken as it stands.
    text = up_to_first_zero(text);
    if (ascii_run_length(text, 0) == text.size()) return std::string(text);
    return convert_run(text, codepage_gbk, codepage_utf8);
}
