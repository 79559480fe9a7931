#include "platform/ui/ui_toolkit.h"

#include <FL/Fl.H>

void ui_start()
{
    // Without a CJK face every Chinese character shows as a box.
    Fl::set_font(FL_HELVETICA, "WenQuanYi Micro Hei");
    Fl::set_font(FL_HELVETICA_BOLD, "WenQuanYi Micro Hei");
    FL_NORMAL_SIZE = 12;
    Fl::scheme("gtk+");
}

int ui_run() { return Fl::run(); }
