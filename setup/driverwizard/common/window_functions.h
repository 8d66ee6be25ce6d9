#pragma once
// The small window-measuring functions the setup's pages lay their
// controls out with.
#include "platform/ui/gdi/gdi_objects.h"
#include "platform/ui/window/window_types.h"

namespace driverwizard {

// The marks' sizes the information dialog measured at its start.
struct LayoutMetrics {
  int check_width = 0, check_height = 0;
  int radio_width = 0, radio_height = 0;
};

// Places the window on the rectangle; with frame the size grows by the
// window's client edge or border on both sides.
void MoveWindowToRect(const zel::ui::RECT& rect, zel::ui::HWND window, zel::ui::UINT flags, bool frame);
// Lines times the text height of the control's font; 0 without metrics.
int GetLinesHeight(zel::ui::HWND control, int lines);
// The width of the window's text in its font plus the font's external
// leading; 0 without metrics.
int GetWindowTextWidth(zel::ui::HWND window);
// The size a control needs for its text: a check box or radio button adds
// its mark, any other control its edges (at least 96 x 24).
void GetControlSize(zel::ui::HWND window, zel::ui::SIZE* out, const LayoutMetrics& metrics);
// Creates the font and gives it to the dialog; the caller owns it (null
// when it cannot be made).
zel::ui::HFONT SetDialogFont(zel::ui::HWND dialog, const zel::ui::LOGFONTW& font);

}  // namespace driverwizard
