#include "platform/ui/ui_toolkit.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <string>

#include "platform/ui/ui_text.h"
#include "platform/ui/ui_threads.h"

namespace {

const char* utf8_literal(const char8_t* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

void ui_start()
{
    // Opening the display reads the whole compose table one getc at a time;
    // while this is still the only thread, glibc does that without locking the
    // stream for each character.
    fl_open_display();
    // Without a CJK face every Chinese character shows as a box.
    Fl::set_font(FL_HELVETICA, "WenQuanYi Micro Hei");
    Fl::set_font(FL_HELVETICA_BOLD, "WenQuanYi Micro Hei");
    FL_NORMAL_SIZE = 12;
    Fl::scheme("gtk+");
    // This is the GUI thread: work handed to it from other threads wakes it from now on.
    ui_enable_threads();
}

bool ui_question_box(std::string_view text)
{
    const std::string caption = to_ui_text("信息：");
    const std::string body = to_ui_text(text);
    fl_message_hotspot(0);
    fl_message_title(caption.c_str());
    // fl_choice numbers its buttons from the right: 1 is "是", 0 is "否" (also Escape and the close box).
    return fl_choice("%s", utf8_literal(u8"否"), utf8_literal(u8"是"), nullptr, body.c_str()) == 1;
}

int ui_run() { return Fl::run(); }
