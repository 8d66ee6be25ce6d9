#pragma once
// What the predefined controls share: their state beside the window (freed
// at WM_NCDESTROY), the font, notifications to the parent, the parent's
// colours and plain drawing.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/controls/controls.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui::control {

// A combo box's list: notifications and owner drawing go to the combo box
// (wParam), which passes them to its parent as its own.
constexpr UINT kListSetCombo = 0x01F0;

struct StateBase {
  virtual ~StateBase() = default;
  HFONT font = nullptr;
  int vbar = -1;  // made with WS_VSCROLL (1) or not (0); -1 before the first look
};

std::mutex& StateLock();
std::map<HWND, std::unique_ptr<StateBase>>& States();

// The control's state, made on first use.
template <class T>
T* StateOf(HWND h) {
  std::lock_guard<std::mutex> lock(StateLock());
  auto& slot = States()[h];
  if (!slot) slot = std::make_unique<T>();
  return static_cast<T*>(slot.get());
}
void FreeState(HWND h);

DWORD StyleOf(HWND h);
// WM_COMMAND to the parent with the control's ID and the code.
void NotifyParent(HWND h, UINT code);
// WM_NOTIFY to the parent; its answer.
LRESULT NotifyParent(HWND h, NMHDR* hdr, UINT code);
// The parent's WM_CTLCOLOR* answer, or the system's brush for `color`
// with the DC's colours set when the parent gives none.
HBRUSH ParentBrush(HWND h, HDC dc, UINT msg, int color);
// Font, text and owner-draw messages every control answers the same way;
// true when the message was one of them.
bool CommonMessage(HWND h, StateBase* s, UINT m, WPARAM w, LPARAM l, LRESULT* r);
// The window's font selected into the DC (the system font when none).
void SelectControlFont(HWND h, HDC dc, StateBase* s);
void FillSolid(HDC dc, const RECT& r, COLORREF c);
void Frame(HDC dc, const RECT& r, COLORREF c);
int TextHeight(HWND h, StateBase* s);
// The first visible row a WM_VSCROLL code asks for (the caller keeps it in
// range); none for codes that move nothing.
std::optional<int> ScrolledTop(WPARAM w, int top, int page, int rows);
// The first visible row after a wheel turn: three rows a notch.
inline int WheelTop(WPARAM w, int top) { return top - static_cast<short>(HIWORD(w)) / 120 * 3; }
// True for the messages after which a list control's vertical bar may
// need new values (not painting, hit testing or destruction).
bool MayMoveScrollBar(UINT m);
// True when the control was made with WS_VSCROLL (and so keeps a bar).
bool HasVScroll(HWND h, StateBase* s);
// Keeps the vertical bar of a control made with WS_VSCROLL at its rows,
// page and first visible row; keep_shown disables it rather than hiding it
// when everything fits.
void SyncVScroll(HWND h, StateBase* s, int rows, int page, int top, bool keep_shown);
// Width of text in the control's font.
int TextWidth(HWND h, StateBase* s, std::u16string_view text);

}  // namespace zel::ui::control
