// Text boxes at the toolkit boundary: a single-line box reads back exactly the
// bytes put into it, line breaks included; a read-only multi-line box refuses
// every key and paste that would change its text (which an editable box
// takes), yet selects, copies, and leaves Tab to the window.

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Multiline_Input.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Window.H>

#include <cstdlib>
#include <string_view>

#include "platform/ui/ui_form.h"
#include "platform/ui/ui_text_box_fltk.h"
#include "tests/ui/ui_display.h"

namespace {

TEST(SingleLineBox, ReadsBackExactlyWhatWasPut)
{
    // Covers each kind of line break (LF, CR LF, lone CR) inside, at the end and alone, plus the
    // empty text, UTF-8, a tab and outer spaces.
    const std::string_view texts[] = {
        "", "abc", "a\nb", "a\r\nb", "a\rb", "code\n", "\r\n", "\n\n", "权限码：ABC-123", "tab\there", "  spaced  ",
    };
    for (std::string_view text : texts) {
        UiForm form(0, 0, 200, 100, "text", "text");
        // Text can enter at building or by a later call, so one box is tried each way.
        const int built = form.add({UiKind::single_line_edit, ui_window, 0, 0, 200, 30, text});
        const int edit = form.add({UiKind::single_line_edit, ui_window, 0, 40, 200, 30, ""});
        EXPECT_EQ(form.text(built), text) << "as built with: " << text;
        form.replace_text(edit, text);
        EXPECT_EQ(form.text(edit), text) << "replaced by: " << text;
        // The box already holds the text, so "code\n" must now read "code\ncode\n".
        form.append_text(edit, text);
        EXPECT_EQ(form.text(edit), std::string(text) + std::string(text)) << "appended: " << text;
    }
}

TEST(MultiLineBox, KeepsItsCrLfLineBreaks)
{
    UiForm form(0, 0, 200, 100, "text", "text");
    const int box = form.add({UiKind::multi_line_edit, ui_window, 0, 0, 200, 100, "一\r\n"});
    form.append_text(box, "二\r\n");
    EXPECT_EQ(form.text(box), "一\r\n二\r\n");
}

// One key event as the toolkit's static event fields describe it. `text` must not be null, since
// its length is measured; a key that types nothing has "".
struct Key {
    const char* name;
    int keysym;
    int state;
    const char* text;  // what the key types, if anything
};

// Fills the toolkit's event fields and calls the box directly, so neither focus nor a shown window
// is needed. Returns what the box answers: 0 means it left the key to others.
int press(Fl_Widget& box, const Key& key)
{
    Fl::e_keysym = key.keysym;
    Fl::e_state = key.state;
    Fl::e_text = const_cast<char*>(key.text);
    Fl::e_length = static_cast<int>(std::string_view(key.text).size());
    return box.handle(FL_KEYBOARD);
}

int paste(Fl_Widget& box, const char* text)
{
    Fl::e_text = const_cast<char*>(text);
    Fl::e_length = static_cast<int>(std::string_view(text).size());
    return box.handle(FL_PASTE);
}

// The box is created while `window` is the current group, so the window owns and deletes it.
// `buffer` is declared before `window` and thus destroyed after it, so the box never outlives its
// buffer.
class TextBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(open_test_display(), "");  // cut and copy go through the display's clipboard
        // Ends the group, so that widgets made later, such as a test's local receiver, do not
        // become the window's children.
        window.end();
        buffer.text(original);
        box->buffer(&buffer);
    }

    // Everything selected, the caret at the end, and "pasted" on the clipboard.
    void select_all()
    {
        buffer.text(original);
        buffer.select(0, buffer.length());
        box->insert_position(buffer.length());
        // The last argument, 1, picks the clipboard, not the mouse selection. It is refilled each
        // time because a cut puts the original text there, and pasting that over the selection
        // would look like no change.
        Fl::copy("pasted", 6, 1);
    }

    std::string text() const
    {
        // The buffer hands out a malloc'd copy that the caller has to free.
        char* utf8 = buffer.text();
        std::string copy(utf8);
        std::free(utf8);
        return copy;
    }

    const char* original = "first line\nsecond line\n";
    Fl_Text_Buffer buffer;
    Fl_Window window{300, 200};
    UiTextBox* box = new UiTextBox(0, 0, 300, 200);
};

TEST_F(TextBox, ReadOnlyRefusesWhatAnEditableBoxTakes)
{
    const Key changing_keys[] = {
        {"a letter", 'x', 0, "x"},
        {"BackSpace", FL_BackSpace, 0, ""},
        {"Delete", FL_Delete, 0, ""},
        {"Return", FL_Enter, 0, "\r"},
        {"Tab", FL_Tab, 0, "\t"},
        {"ctrl-x (cut)", 'x', FL_CTRL, ""},
        {"shift-Delete (cut)", FL_Delete, FL_SHIFT, ""},
        {"ctrl-v (paste)", 'v', FL_CTRL, ""},
        {"shift-Insert (paste)", FL_Insert, FL_SHIFT, ""},
    };
    // Each key goes to the editable box first: a key that does nothing even there would make the
    // read-only check pass without proving anything.
    for (const Key& key : changing_keys) {
        box->read_only(false);
        select_all();
        press(*box, key);
        EXPECT_NE(text(), original) << key.name << " changed nothing in an editable box";

        box->read_only(true);
        select_all();
        const int taken = press(*box, key);
        EXPECT_EQ(text(), original) << key.name << " changed a read-only box";
        // Only an unused Tab, answered with 0, lets the window move the focus on.
        if (key.keysym == FL_Tab) {
            EXPECT_EQ(taken, 0) << "Tab was kept from the window";
        }
    }

    box->read_only(false);
    select_all();
    paste(*box, "dropped");
    EXPECT_NE(text(), original);
    box->read_only(true);
    select_all();
    paste(*box, "dropped");
    EXPECT_EQ(text(), original) << "a paste or drop changed a read-only box";
}

TEST_F(TextBox, ReadOnlySelectsAndCopies)
{
    box->read_only(true);
    box->insert_position(0);
    // From caret 0 this selects up to the line break but not the break itself: positions 0 to 10.
    press(*box, {"shift-End", FL_End, FL_SHIFT, ""});
    int start = 0, end = 0;
    ASSERT_TRUE(buffer.selection_position(&start, &end));
    EXPECT_EQ(std::string(original).substr(start, end - start), "first line");

    // Widens the selection from the first line to the whole text, which is then what gets copied.
    press(*box, {"ctrl-a", 'a', FL_CTRL, ""});
    press(*box, {"ctrl-c", 'c', FL_CTRL, ""});
    // Multi-line, because a single-line input trims the trailing line break from what is pasted.
    Fl_Multiline_Input receiver(0, 0, 100, 30);
    Fl::paste(receiver, 1);  // the clipboard is this program's own, so it comes at once
    EXPECT_EQ(std::string(receiver.value()), original);
    EXPECT_EQ(text(), original);
}

}  // namespace
