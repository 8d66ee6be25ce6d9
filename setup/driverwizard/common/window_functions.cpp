/*
 * Measures window text in the window's own font and turns the result into sizes for layout. The
 * private Measure does the drawing-context work; the line height and text width come from it, and
 * GetControlSize adds a mark or edges to them according to the control's style. The font is asked
 * from the window at every call, so it has to be set before anything is measured. MoveWindowToRect
 * then applies a rectangle, and SetDialogFont supplies a dialog's font.
 */
#include "setup/driverwizard/common/window_functions.h"

#include <string>

#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace driverwizard {
namespace {

namespace ui = zel::ui;

constexpr ui::DWORD kClientEdge = 0x00000200;  // WS_EX_CLIENTEDGE

// The metrics and a text's extent in the window's own font.
bool Measure(ui::HWND window, const std::u16string* text, ui::TEXTMETRICW* tm, ui::SIZE* extent) {
  ui::HDC dc = ui::GetDC(window);
  if (dc == nullptr) return false;
  const auto font = reinterpret_cast<ui::HGDIOBJ>(ui::SendMessageW(window, ui::WM_GETFONT, 0, 0));
  // A window that reports no font is measured in the font the device context already has.
  ui::HGDIOBJ old = font ? ui::SelectObject(dc, font) : nullptr;
  bool ok = ui::GetTextMetricsW(dc, tm) != 0;
  if (ok && text) ok = ui::GetTextExtentPoint32W(dc, text->c_str(), static_cast<int>(text->size()), extent) != 0;
  // Runs after a failed measurement too, so the window's font never stays selected in the released
  // context.
  if (old) ui::SelectObject(dc, old);
  ui::ReleaseDC(window, dc);
  return ok;
}

}  // namespace

void MoveWindowToRect(const ui::RECT& rect, ui::HWND window, ui::UINT flags, bool frame) {
  int cx = rect.right - rect.left;
  int cy = rect.bottom - rect.top;
  if (frame) {
    const auto ex = static_cast<ui::DWORD>(ui::GetWindowLongPtrW(window, ui::GWL_EXSTYLE));
    const auto style = static_cast<ui::DWORD>(ui::GetWindowLongPtrW(window, ui::GWL_STYLE));
    // Only one of the two is added: a window with both a client edge and a border grows by the
    // edge. With an edge of 2, a width of 100 becomes 104.
    if (ex & kClientEdge) {
      cx += 2 * ui::GetSystemMetrics(ui::SM_CXEDGE);
      cy += 2 * ui::GetSystemMetrics(ui::SM_CYEDGE);
    } else if (style & ui::WS_BORDER) {
      cx += 2 * ui::GetSystemMetrics(ui::SM_CXBORDER);
      cy += 2 * ui::GetSystemMetrics(ui::SM_CYBORDER);
    }
  }
  // The position stays at the rectangle's left and top, so the frame's growth shows at the right
  // and the bottom. A null second argument means the top of the Z order unless flags forbids the
  // change.
  ui::SetWindowPos(window, nullptr, rect.left, rect.top, cx, cy, flags);
}

int GetLinesHeight(ui::HWND control, int lines) {
  ui::TEXTMETRICW tm{};
  if (!Measure(control, nullptr, &tm, nullptr)) return 0;
  return lines * tm.tmHeight;
}

int GetWindowTextWidth(ui::HWND window) {
  const int length = ui::GetWindowTextLengthW(window);
  // The count passed to GetWindowTextW includes the NUL, hence one more than the length. Resizing
  // to the returned count drops it again.
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  text.resize(static_cast<std::size_t>(ui::GetWindowTextW(window, text.data(), length + 1)));
  ui::TEXTMETRICW tm{};
  ui::SIZE extent{};
  if (!Measure(window, &text, &tm, &extent)) return 0;
  return extent.cx + tm.tmExternalLeading;
}

void GetControlSize(ui::HWND window, ui::SIZE* out, const LayoutMetrics& metrics) {
  if (out == nullptr) return;
  out->cx = GetWindowTextWidth(window);
  out->cy = GetLinesHeight(window, 1);
  const auto style = static_cast<ui::DWORD>(ui::GetWindowLongPtrW(window, ui::GWL_STYLE));
  // This test comes first, so a style with both 0x2 and 0x4 set is sized as a check box. Style 0x9
  // has neither bit and needs its own comparison to count as a radio button.
  if ((style & 0x2) || (style & 0x3) == 0x3) {
    out->cx += metrics.check_width;
    if (out->cy < metrics.check_height) out->cy = metrics.check_height;
  } else if ((style & 0x4) || (style & 0x9) == 0x9) {
    out->cx += metrics.radio_width;
    if (out->cy < metrics.radio_height) out->cy = metrics.radio_height;
  } else {
    out->cx += 2 * ui::GetSystemMetrics(ui::SM_CXEDGE);
    out->cy += 2 * ui::GetSystemMetrics(ui::SM_CYEDGE);
    // The minimum applies after the edges: a text 90 wide with edges of 2 comes to 94 and is
    // raised to 96.
    if (out->cx < 96) out->cx = 96;
    if (out->cy < 24) out->cy = 24;
  }
}

ui::HFONT SetDialogFont(ui::HWND dialog, const ui::LOGFONTW& font) {
  ui::HFONT made = ui::CreateFontIndirectW(&font);
  if (made == nullptr) return nullptr;
  ui::HDC dc = ui::GetDC(dialog);
  ui::HGDIOBJ old = dc ? ui::SelectObject(dc, made) : nullptr;
  // The message does not hand over the font: the dialog goes on using it, so the caller must keep
  // it as long as the dialog does. The 1 asks for a redraw.
  ui::SendMessageW(dialog, ui::WM_SETFONT, reinterpret_cast<ui::WPARAM>(made), 1);
  if (dc) {
    // Takes the new font out of the context again, as a font still selected somewhere cannot be
    // properly deleted later.
    if (old) ui::SelectObject(dc, old);
    ui::ReleaseDC(dialog, dc);
  }
  return made;
}

}  // namespace driverwizard
