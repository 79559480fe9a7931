#pragma once
// The one place where the system's GBK texts meet the toolkit's UTF-8: every
// text going into a widget passes to_ui_text, every text read back from_ui_text.

#include <string>
#include <string_view>

// GBK to UTF-8; CR LF becomes LF, since the toolkit's edit boxes break lines at LF only.
std::string to_ui_text(std::string_view gbk);
// UTF-8 to GBK; LF becomes CR LF again.
std::string from_ui_text(std::string_view utf8);

// The same for single-line edit boxes, without touching line breaks: such a box
// gives back exactly the bytes it was given.
std::string to_ui_line(std::string_view gbk);
std::string from_ui_line(std::string_view utf8);
