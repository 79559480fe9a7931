#pragma once
// The multi-line edit box of a UiForm. Made read-only, it keeps what lets a
// user read and take its text (the caret, moving it and selecting with the
// keys or the mouse, select-all, copy) and refuses every way of changing it
// (typing, deleting, cutting, pasting, dropping, undoing); Tab then moves the
// focus on to the next control instead of typing a tab. Used inside platform/ui only.

#include <FL/Fl_Text_Editor.H>

class UiTextBox : public Fl_Text_Editor {
public:
    UiTextBox(int x, int y, int w, int h) : Fl_Text_Editor(x, y, w, h) {}

    void read_only(bool read_only) { read_only_ = read_only; }
    bool read_only() const { return read_only_; }

    int handle(int event) override;

private:
    int handle_key_read_only();

    bool read_only_ = false;
};
