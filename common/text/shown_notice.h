#pragma once
// The app-init notice as both programs show it. The notice comes from the
// server and may be of any length; the boxes that show it are a few hundred
// pixels wide and their toolkits lay a line out in time that grows faster than
// its length (the Windows EDIT control's word wrap), or fail outright on a long
// unbroken run (X refuses a text request over its request size). So what is
// shown is bounded: the notice is cut after notice_shown_bytes with a visible
// mark, and no line is longer than notice_line_bytes.

#include <cstddef>
#include <string>
#include <string_view>

// How much of a notice is shown (bytes of GBK text, before the mark).
inline constexpr std::size_t notice_shown_bytes = 16 * 1024;
// The longest line shown (bytes). A longer line is broken after its last blank
// within the limit, or else after the last whole character that fits.
inline constexpr std::size_t notice_line_bytes = 256;
// The line break put into a line that is too long, and the mark after a cut notice.
inline constexpr std::string_view notice_line_break = "\r\n";
inline constexpr std::string_view notice_cut_mark = "\r\n……（公告过长，以下内容已省略）";

// `notice` (GBK) bounded as above. A cut or break never falls inside a
// double-byte character (the code page's lead and trail byte rule); a notice
// within both bounds comes back unchanged.
std::string shown_notice(std::string_view notice);
