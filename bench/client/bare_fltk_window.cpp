// The yardstick for the client's start-up: a program that maps one empty
// FLTK window of the client's size and waits.

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>

int main()
{
    Fl_Double_Window window(50, 50, 767, 306, "bare");
    window.xclass("bare");
    window.end();
    window.show();
    return Fl::run();
}
