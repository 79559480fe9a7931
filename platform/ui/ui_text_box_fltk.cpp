#include "platform/ui/ui_text_box_fltk.h"

#include <FL/Fl.H>

namespace {

bool moves_the_caret(int key)
{
    switch (key) {
    case FL_Left:
    case FL_Right:
    case FL_Up:
    case FL_Down:
    case FL_Home:
    case FL_End:
    case FL_Page_Up:
    case FL_Page_Down: return true;
    default: return false;
    }
}

}  // namespace

int UiTextBox::handle(int event)
{
    if (!read_only_) return Fl_Text_Editor::handle(event);
    switch (event) {
    case FL_KEYBOARD: return handle_key_read_only();
    case FL_PASTE: return 1;  // taken and thrown away
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE: return 0;  // nothing can be dropped here
    case FL_PUSH:
        // The middle button pastes the primary selection.
        if (Fl::event_button() == FL_MIDDLE_MOUSE) return 1;
        return Fl_Text_Editor::handle(event);
    default: return Fl_Text_Editor::handle(event);
    }
}

int UiTextBox::handle_key_read_only()
{
    const int key = Fl::event_key();
    // Unanswered, Tab goes to the window, which moves the focus on.
    if (key == FL_Tab) return 0;
    const bool control = (Fl::event_state() & FL_CTRL) != 0;
    const bool copies = control && (key == 'c' || key == FL_Insert);
    const bool selects_all = control && key == 'a';
    if (moves_the_caret(key) || copies || selects_all) return Fl_Text_Editor::handle(FL_KEYBOARD);
    // Every other key would change the text: taken and ignored, so that it
    // does not go on to change another control either.
    return 1;
}
