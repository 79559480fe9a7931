#include "common/regex/large_repeat.h"

#include <algorithm>
#include <string>

namespace regex_detail {
namespace {

void append_number(std::u16string& out, std::uint64_t number)
{
    for (const char digit : std::to_string(number)) out += static_cast<char16_t>(digit);
}

void append_bounded(std::u16string& out, std::u16string_view item, std::uint64_t least, std::uint64_t most, bool lazy)
{
    out += item;
    out += u'{';
    append_number(out, least);
    if (most != least) {
        out += u',';
        append_number(out, most);
    }
    out += u'}';
    if (lazy) out += u'?';
}

// Exactly `count` times: one bounded copy per 65535. A fixed count leaves no
// choice to try, so the copies match just as one repeat would.
void append_exactly(std::u16string& out, std::u16string_view item, std::uint64_t count)
{
    while (count > 0) {
        const std::uint64_t part = std::min(count, largest_pcre2_repeat);
        append_bounded(out, item, part, part, false);
        count -= part;
    }
}

// Zero to `count` times. Beyond 65535 it nests: greedy "(?:x{65535}<rest>|x{0,65534})"
// tries every count from 65535 up (the rest, the largest first) before the smaller
// ones, lazy "(?:x{0,65534}?|x{65535}<rest>)" the smaller ones first. As the item
// matches in at most one way, these are the counts in the order one repeat tries them.
void append_up_to(std::u16string& out, std::u16string_view item, std::uint64_t count, bool lazy)
{
    std::uint64_t levels = 0;
    for (; count > largest_pcre2_repeat; count -= largest_pcre2_repeat, ++levels) {
        out += u"(?:";
        if (lazy) {
            append_bounded(out, item, 0, largest_pcre2_repeat - 1, true);
            out += u'|';
        }
        append_bounded(out, item, largest_pcre2_repeat, largest_pcre2_repeat, false);
    }
    if (count > 0) append_bounded(out, item, 0, count, lazy);
    for (; levels > 0; --levels) {
        if (!lazy) {
            out += u'|';
            append_bounded(out, item, 0, largest_pcre2_repeat - 1, false);
        }
        out += u')';
    }
}

}  // namespace

std::u16string one_character_repeat(std::u16string_view item, std::uint64_t least, std::optional<std::uint64_t> most,
                                    RepeatKind kind)
{
    const bool lazy = kind == RepeatKind::lazy;
    std::u16string out = kind == RepeatKind::possessive ? u"(?>" : u"(?:";
    append_exactly(out, item, least);
    if (!most) {
        out += item;
        out += lazy ? u"*?" : u"*";
    } else if (*most > least) {
        append_up_to(out, item, *most - least, lazy);
    }
    out += u')';
    return out;
}

}  // namespace regex_detail
