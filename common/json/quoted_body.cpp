#include "common/json/quoted_body.h"

#include "common/json/unicode_escape.h"
#include "platform/base/utf8.h"

namespace detail {

namespace {

bool is_octal(std::string_view text) { return !text.empty() && text.front() >= '0' && text.front() <= '7'; }

// The escape after a backslash; `text` starts after the backslash.
bool decode_escape(std::string_view& text, std::string& out)
{
    if (text.empty()) return false;  // the backslash would escape the closing apostrophe
    if (text.starts_with("\r\n")) {  // line continuation
        text.remove_prefix(2);
        return true;
    }
    char c = text.front();
    text.remove_prefix(1);
    switch (c) {
    case '\n':
    case '\r': return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'v': out += '\v'; return true;
    case 'x': {
        char32_t value;
        if (!read_hex_digits(text, 2, value)) return false;
        append_utf8(value, out);
        return true;
    }
    case 'u': {
        char32_t unit;
        if (!read_hex_digits(text, 4, unit)) return false;
        append_text_unit(unit, out);  // half of a surrogate pair joins its other half or stays alone
        return true;
    }
    default: break;
    }
    if (c >= '0' && c <= '7') {
        // Legacy octal escapes: up to three digits while the value stays below 256.
        unsigned value = static_cast<unsigned>(c - '0');
        if (is_octal(text)) {
            value = value * 8 + static_cast<unsigned>(text.front() - '0');
            text.remove_prefix(1);
            if (c <= '3' && is_octal(text)) {
                value = value * 8 + static_cast<unsigned>(text.front() - '0');
                text.remove_prefix(1);
            }
        }
        append_utf8(value, out);
        return true;
    }
    // Any other character stands for itself; keep a whole UTF-8 sequence together.
    out += c;
    while (!text.empty() && (static_cast<unsigned char>(text.front()) & 0xC0) == 0x80) {
        out += text.front();
        text.remove_prefix(1);
    }
    return true;
}

}  // namespace

bool decode_quoted_body(std::string_view text, std::string& out)
{
    out.clear();
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t special = text.find_first_of("\\'\r\n");
        if (special == std::string_view::npos) {
            out += text;
            return true;
        }
        out += text.substr(0, special);
        text.remove_prefix(special);
        if (text.front() != '\\') return false;  // an apostrophe or a line end that is not escaped
        text.remove_prefix(1);
        if (!decode_escape(text, out)) return false;
    }
    return true;
}

}  // namespace detail
