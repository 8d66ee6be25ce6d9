#pragma once
// The X11 presenter: every visible top-level window of the layer is an X
// window (titled with the window text, undecorated for pop-ups without a
// caption) that shows its client area; the X pointer, wheel and keys go to
// the layer's input routing; the window manager's close becomes SC_CLOSE,
// its moves and resizes a move or size of the window; each MessageBeep
// rings the display's bell. While it runs the layer's screen (metrics, work
// area, default monitor) is the display's; its stop puts back the screen
// of no display.
#include <cstdint>

namespace zel::ui {

// Starts the presenter when DISPLAY is set and ZEL_UI_PRESENTER is not
// "none"; true when it runs (also when it ran already).
bool StartPresenterIfWanted();
// Starts it on the display named (null: DISPLAY); true when it runs.
bool StartPresenter(const char* display);
// Stops it and closes its X windows.
void StopPresenter();
// The X window (an X11 Window id) presenting a top-level window; 0 when
// none (yet).
unsigned long PresentedWindow(void* hwnd);
// The window's change count (WindowChangeCount) whose picture the X server
// was last given; 0 when none. The X window's ZEL_PRESENTED property tells
// it too (its low 31 bits). A client message ZEL_PRESENT_WAIT to one of the
// X windows (first long: a token) is answered once the threads of the shown
// windows are done with what came to them and their latest pictures are
// on the server: ZEL_PRESENT_DONE on that X window then lists the last
// tokens answered, each followed by 1, or by 0 when they were not done
// within 20 s.
std::uint64_t PresentedCount(void* hwnd);

}  // namespace zel::ui
