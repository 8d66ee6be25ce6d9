#pragma once
// What the predefined controls share: their state beside the window (freed
// at WM_NCDESTROY), the font, notifications to the parent, the parent's
// colours and plain drawing.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/device_context.h"
#include "platform/ui/window_types.h"

namespace zel::ui::control {

// A combo box's list: notifications and owner drawing go to the combo box
// (wParam), which passes them to its parent as its own.
constexpr UINT kListSetCombo = 0x01F0;

struct StateBase {
  virtual ~StateBase() = default;
  HFONT font = nullptr;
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
// Width of text in the control's font.
int TextWidth(HWND h, StateBase* s, std::u16string_view text);

}  // namespace zel::ui::control
