#pragma once
// The X11 presenter: every visible top-level window of the layer is an X
// window (titled with the window text, undecorated for pop-ups without a
// caption) that shows its client area; the X pointer, wheel and keys go to
// the layer's input routing; the window manager's close becomes SC_CLOSE,
// its moves and resizes a move or size of the window; each MessageBeep
// rings the display's bell. While it runs the layer's screen (metrics, work
// area, default monitor) is the display's; its stop puts back the screen
// of no display.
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

}  // namespace zel::ui
