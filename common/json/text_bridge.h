#pragma once
// Where the system's GBK texts enter and leave a document (whose texts are
// UTF-8), and the backslash placeholder U+2400.

#include <string>
#include <string_view>

namespace detail {

// A GBK text as UTF-8, read up to its first zero byte as every text is.
std::string text_to_unicode(std::string_view text);
// A document's UTF-8 as a GBK text, up to its first zero byte; characters GBK
// lacks become "?", and so does each kept lone surrogate.
std::string unicode_to_text(std::string_view utf8);

// Moves instead of copying when the text is ASCII.
std::string unicode_to_text(std::string&& utf8);

// True when every byte is ASCII and none is zero: such a text is the same in
// UTF-8 and GBK, holds no placeholder and is not cut. One pass over words, in
// place of a byte search for each case: the C library's searches are byte
// loops under wine (memchr over 40 KB: 9 us there, 0.15 us with glibc).
bool ascii_without_zero(std::string_view text);

// A GBK argument (read up to its first zero byte) as UTF-8, copied only when it
// is not plain ASCII.
class UnicodeArgument {
public:
    explicit UnicodeArgument(std::string_view text);
    std::string_view view() const { return view_; }

private:
    std::string owned_;
    std::string_view view_;
};

// The placeholder that stands for a backslash stored by set_text.
inline constexpr std::string_view backslash_placeholder = "\xE2\x90\x80";  // U+2400 in UTF-8
// Every backslash becomes the placeholder.
void hide_backslashes(std::string& utf8);
// Every placeholder becomes a backslash.
void restore_backslashes(std::string& utf8);

}  // namespace detail
