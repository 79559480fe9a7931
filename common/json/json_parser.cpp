#include "common/json/json_parser.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/json/unicode_escape.h"
#include "platform/base/gbk_bytes.h"
#include "platform/base/text_cut.h"
#include "platform/base/utf8.h"
#include "platform/codepage/gbk_utf8.h"

namespace detail {

namespace {

// Byte classes inside a string literal.
enum : std::uint8_t { plain = 0, quote = 1, backslash = 2, control = 3, high = 4 };

constexpr std::array<std::uint8_t, 256> string_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c) classes[c] = control;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = high;
    classes['"'] = quote;
    classes['\\'] = backslash;
    return classes;
}();

constexpr std::uint64_t ones = 0x0101010101010101ULL;
constexpr std::uint64_t highs = 0x8080808080808080ULL;

// True when any byte of the word is a quote, a backslash, below 0x20 or above 0x7F.
inline bool word_needs_care(std::uint64_t word)
{
    auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    std::uint64_t below_space = (word - ones * 0x20) & ~word & highs;
    return (has_zero(word ^ (ones * '"')) | has_zero(word ^ (ones * '\\')) | below_space | (word & highs)) != 0;
}

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// How many items each container of a text holds, in the order the containers
// open, found by a quick first reading of the text's structure. The second,
// strict reading gives each container a block of exactly that size, so that no
// block grows by copying and none keeps unused room. For a text that is not
// valid the counts may be wrong; the strict reading then fails, and a block
// that is too small still grows as any edit's does. Counts are handed out
// front first and their memory goes as they are taken.
class ItemCounts {
public:
    template <JsonTextEncoding encoding>
    void count(std::string_view text);
    std::uint32_t next()
    {
        if (counts_.empty()) return 0;
        const std::uint32_t count = counts_.front();
        counts_.pop_front();
        return count;
    }

private:
    std::deque<std::uint32_t> counts_;
};

template <JsonTextEncoding encoding>
void ItemCounts::count(std::string_view text)
{
    struct Open {
        std::size_t slot;
        std::uint64_t commas;
        bool any;
    };
    std::vector<Open> open;
    open.reserve(16);
    const char* p = text.data();
    const char* end = p + text.size();
    auto note_item = [&] {
        if (!open.empty()) open.back().any = true;
    };
    while (p < end) {
        const char c = *p;
        switch (c) {
        case ' ':
        case '\t':
        case '\r':
        case '\n': ++p; continue;
        case '"':
            note_item();
            for (++p; p < end && *p != '"';) {
                if (*p == '\\') {
                    p += end - p >= 2 ? 2 : 1;
                } else if (encoding == JsonTextEncoding::gbk && static_cast<unsigned char>(*p) >= 0x80) {
                    p += code_page_character_length(p, end);
                } else if (encoding == JsonTextEncoding::gbk && *p == '\0') {
                    return;
                } else {
                    ++p;
                }
            }
            ++p;
            continue;
        case '[':
        case '{':
            note_item();
            if (open.size() >= static_cast<std::size_t>(json_max_depth)) return;  // the strict reading stops here too
            counts_.push_back(0);
            open.push_back({counts_.size() - 1, 0, false});
            ++p;
            continue;
        case ']':
        case '}':
            if (open.empty()) return;
            counts_[open.back().slot] =
                open.back().any
                    ? static_cast<std::uint32_t>(std::min<std::uint64_t>(open.back().commas + 1, 0xFFFFFFFFu))
                    : 0;
            open.pop_back();
            ++p;
            continue;
        case ',':
            if (!open.empty()) ++open.back().commas;
            ++p;
            continue;
        case '\0':
            if (encoding == JsonTextEncoding::gbk) return;
            [[fallthrough]];
        default: note_item(); ++p;
        }
    }
}

template <JsonTextEncoding encoding>
class Parser {
public:
    Parser(std::string_view text, JsonTree& tree, JsonParseFailure& failure)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), tree_(tree), failure_(failure)
    {
        counts_.count<encoding>(text);
    }

    bool run(JsonValue& root);

private:
    struct Frame {
        JsonValue* container;
        bool object;
        std::uint32_t room;  // items its block holds
    };

    const char* begin_;
    const char* p_;
    const char* end_;
    JsonTree& tree_;
    JsonParseFailure& failure_;
    ItemCounts counts_;
    std::vector<Frame> stack_;
    std::string text_;  // reused for texts and member names before they go into the tree

    bool fail(JsonParseError error, const char* at)
    {
        failure_.error = error;
        failure_.offset = static_cast<std::size_t>(at - begin_);
        return false;
    }
    bool fail_here(JsonParseError error) { return fail(p_ == end_ ? JsonParseError::unexpected_end : error, p_); }

    // At the end of the text: a caller's text also ends at a zero byte. A zero
    // byte is never part of a value, so reading stops there in any case.
    bool at_text_end() const { return p_ == end_ || (encoding == JsonTextEncoding::gbk && *p_ == '\0'); }

    void skip_space()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool open_member(const Frame& frame, JsonValue*& target);
    bool read_string(std::string& out);
    bool read_escape(std::string& out);
    bool read_number(JsonValue& out);
    bool read_literal(std::string_view word);
};

template <JsonTextEncoding encoding>
bool Parser<encoding>::run(JsonValue& root)
{
    stack_.reserve(16);
    JsonValue* target = &root;
    skip_space();
    for (;;) {
        // A value goes into *target.
        if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
        switch (*p_) {
        case '{':
        case '[': {
            bool object = *p_ == '{';
            if (stack_.size() >= static_cast<std::size_t>(json_max_depth)) return fail(JsonParseError::too_deep, p_);
            const std::uint32_t room = counts_.next();
            *target = object ? tree_.make_object(room) : tree_.make_array(room);
            ++p_;
            skip_space();
            if (p_ < end_ && *p_ == (object ? '}' : ']')) {
                ++p_;
                break;
            }
            stack_.push_back({target, object, room});
            if (object) {
                if (!open_member(stack_.back(), target)) return false;
            } else {
                target = &tree_.append(*stack_.back().container, room);
            }
            continue;
        }
        case '"':
            if (!read_string(text_)) return false;
            *target = tree_.make_text(text_);
            break;
        case 't':
            if (!read_literal("true")) return false;
            *target = JsonValue::make_boolean(true);
            break;
        case 'f':
            if (!read_literal("false")) return false;
            *target = JsonValue::make_boolean(false);
            break;
        case 'n':
            if (!read_literal("null")) return false;
            *target = JsonValue::make_null();
            break;
        default:
            if (*p_ == '-' || is_digit(*p_)) {
                if (!read_number(*target)) return false;
                break;
            }
            return fail(JsonParseError::unexpected_character, p_);
        }

        // After a value: close finished containers, or move on to the next slot.
        for (;;) {
            skip_space();
            if (stack_.empty()) {
                if (!at_text_end()) return fail(JsonParseError::trailing_characters, p_);
                return true;
            }
            if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
            Frame& frame = stack_.back();
            if (*p_ == ',') {
                ++p_;
                skip_space();
                if (frame.object) {
                    if (!open_member(frame, target)) return false;
                } else {
                    target = &tree_.append(*frame.container, frame.room);
                }
                break;
            }
            if (*p_ == (frame.object ? '}' : ']')) {
                ++p_;
                stack_.pop_back();
                continue;
            }
            return fail(JsonParseError::expected_comma_or_close, p_);
        }
        skip_space();
    }
}

// Reads `"name" :` and points target at the member's slot (a repeated name
// keeps its first place; its value is replaced).
template <JsonTextEncoding encoding>
bool Parser<encoding>::open_member(const Frame& frame, JsonValue*& target)
{
    if (p_ == end_ || *p_ != '"') return fail_here(JsonParseError::expected_name);
    if (!read_string(text_)) return false;
    skip_space();
    if (p_ == end_ || *p_ != ':') return fail_here(JsonParseError::expected_colon);
    ++p_;
    skip_space();
    target = &tree_.member(*frame.container, text_, frame.room);
    *target = JsonValue();
    return true;
}

template <JsonTextEncoding encoding>
bool Parser<encoding>::read_string(std::string& out)
{
    ++p_;  // opening quote
    out.clear();
    const char* run = p_;  // characters not yet copied to `out`
    bool run_has_gbk = false;
    auto flush = [&] {
        if (run_has_gbk) {
            out += gbk_to_utf8(std::string_view(run, static_cast<std::size_t>(p_ - run)));
            run_has_gbk = false;
        } else {
            out.append(run, p_);
        }
    };
    for (;;) {
        while (end_ - p_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p_, 8);
            if (word_needs_care(word)) break;
            p_ += 8;
        }
        if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
        switch (string_classes[static_cast<unsigned char>(*p_)]) {
        case plain: ++p_; break;
        case quote:
            flush();
            ++p_;
            return true;
        case backslash:
            flush();
            if (!read_escape(out)) return false;
            run = p_;
            break;
        case control: return fail(JsonParseError::control_character, p_);
        default:
            if constexpr (encoding == JsonTextEncoding::gbk) {
                // A GBK character's trail byte may be a backslash, which must not start an escape.
                run_has_gbk = true;
                p_ += code_page_character_length(p_, end_);
            } else {
                const auto* at = reinterpret_cast<const unsigned char*>(p_);
                const auto* end = reinterpret_cast<const unsigned char*>(end_);
                if (std::size_t length = utf8_sequence_length(at, end)) {
                    p_ += length;
                } else if (char32_t unit = lone_surrogate_at(at, end)) {
                    // A unit kept from an earlier reading: it may pair with a unit next to it.
                    flush();
                    append_text_unit(unit, out);
                    p_ += 3;
                    run = p_;
                } else {
                    return fail(JsonParseError::invalid_utf8, p_);
                }
            }
        }
    }
}

template <JsonTextEncoding encoding>
bool Parser<encoding>::read_escape(std::string& out)
{
    const char* start = p_;
    ++p_;  // backslash
    if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
    char c = *p_++;
    switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: return fail(JsonParseError::invalid_escape, start);
    }
    std::string_view digits(p_, static_cast<std::size_t>(end_ - p_));
    char32_t unit;
    if (!read_hex_digits(digits, 4, unit)) {
        return fail(digits.size() < 4 ? JsonParseError::unexpected_end : JsonParseError::invalid_escape, start);
    }
    p_ += 4;
    append_text_unit(unit, out);  // half of a surrogate pair joins its other half or stays alone
    return true;
}

template <JsonTextEncoding encoding>
bool Parser<encoding>::read_number(JsonValue& out)
{
    const char* start = p_;
    bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
    const char* integer_start = p_;
    if (*p_ == '0') {
        ++p_;
    } else if (is_digit(*p_)) {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        return fail(JsonParseError::invalid_number, start);
    }
    const char* integer_end = p_;
    bool simple = true;
    if (p_ < end_ && *p_ == '.') {
        simple = false;
        ++p_;
        if (p_ == end_ || !is_digit(*p_)) return fail_here(JsonParseError::invalid_number);
        while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    long long exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        simple = false;
        ++p_;
        bool exponent_negative = false;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exponent_negative = *p_++ == '-';
        if (p_ == end_ || !is_digit(*p_)) return fail_here(JsonParseError::invalid_number);
        for (; p_ < end_ && is_digit(*p_); ++p_) {
            if (exponent < 1000000000) exponent = exponent * 10 + (*p_ - '0');
        }
        if (exponent_negative) exponent = -exponent;
    }

    // Up to 15 digits convert exactly through an integer.
    if (simple && integer_end - integer_start <= 15) {
        std::int64_t whole = 0;
        for (const char* d = integer_start; d < integer_end; ++d) whole = whole * 10 + (*d - '0');
        double value = static_cast<double>(whole);
        out = JsonValue::make_number(negative ? -value : value);
        return true;
    }
    double value = 0;
    auto result = std::from_chars(start, p_, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Decimal magnitude: where the first significant digit stands.
        long long magnitude;
        if (*integer_start != '0') {
            magnitude = integer_end - integer_start;
        } else {
            const char* d = integer_end + 1;  // after the point; "0e..." cannot be out of range
            while (d < p_ && *d == '0') ++d;
            magnitude = -(d - integer_end - 1);
        }
        // Too large reads as Infinity, too small as zero, as JavaScript has it.
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    } else if (result.ec != std::errc() || result.ptr != p_) {
        return fail(JsonParseError::invalid_number, start);
    }
    out = JsonValue::make_number(value);
    return true;
}

template <JsonTextEncoding encoding>
bool Parser<encoding>::read_literal(std::string_view word)
{
    for (std::size_t i = 0; i < word.size(); ++i, ++p_) {
        if (p_ == end_) return fail(JsonParseError::unexpected_end, p_);
        if (*p_ != word[i]) return fail(JsonParseError::unexpected_character, p_);
    }
    return true;
}

// A caller's text is read as it is given, so that its first zero byte costs no
// pass of its own: a value that reads completes before that byte. A text that
// fails is read again up to the byte, so that the error is the cut text's (a
// zero byte inside a string is its end, not a control character).
bool parse_caller_text(std::string_view text, JsonTree& tree, JsonValue& out, JsonParseFailure& failure)
{
    if (Parser<JsonTextEncoding::gbk>(text, tree, failure).run(out)) return true;
    std::string_view cut = up_to_first_zero(text);
    if (cut.size() == text.size()) return false;
    failure = {};
    out = JsonValue();
    return Parser<JsonTextEncoding::gbk>(cut, tree, failure).run(out);
}

}  // namespace

const char* describe(JsonParseError error)
{
    switch (error) {
    case JsonParseError::none: return "";
    case JsonParseError::unexpected_end: return "Unexpected end of JSON text";
    case JsonParseError::unexpected_character: return "Invalid character";
    case JsonParseError::expected_name: return "Expected a member name in quotation marks";
    case JsonParseError::expected_colon: return "Expected ':'";
    case JsonParseError::expected_comma_or_close: return "Expected ',' or a closing bracket";
    case JsonParseError::invalid_number: return "Invalid number";
    case JsonParseError::control_character: return "Unescaped control character in string";
    case JsonParseError::invalid_escape: return "Invalid escape sequence";
    case JsonParseError::invalid_utf8: return "Invalid UTF-8";
    case JsonParseError::too_deep: return "Nesting too deep";
    case JsonParseError::trailing_characters: return "Unexpected text after the JSON value";
    case JsonParseError::empty_text: return "Empty JSON text";
    case JsonParseError::out_of_memory: return "Out of memory";
    }
    return "Syntax error";
}

bool parse_json_text(std::string_view text, JsonTextEncoding encoding, JsonTree& tree, JsonValue& out,
                     JsonParseFailure& failure)
{
    failure = {};
    try {
        if (encoding == JsonTextEncoding::gbk) return parse_caller_text(text, tree, out, failure);
        return Parser<JsonTextEncoding::utf8>(text, tree, failure).run(out);
    } catch (const std::bad_alloc&) {
        failure.error = JsonParseError::out_of_memory;
        return false;
    } catch (const std::length_error&) {
        failure.error = JsonParseError::out_of_memory;
        return false;
    }
}

}  // namespace detail
