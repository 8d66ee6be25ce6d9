#include "platform/ui/controls/control_support.h"

#include <algorithm>

#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui::control {

std::mutex& StateLock() {
  static std::mutex m;
  return m;
}

std::map<HWND, std::unique_ptr<StateBase>>& States() {
  static std::map<HWND, std::unique_ptr<StateBase>> states;
  return states;
}

void FreeState(HWND h) {
  std::unique_ptr<StateBase> gone;
  std::lock_guard<std::mutex> lock(StateLock());
  auto it = States().find(h);
  if (it == States().end()) return;
  gone = std::move(it->second);
  States().erase(it);
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); }

void NotifyParent(HWND h, UINT code) {
  HWND parent = GetParent(h);
  if (parent == nullptr || (StyleOf(h) & WS_CHILD) == 0) return;
  SendMessageW(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), static_cast<WORD>(code)),
               reinterpret_cast<LPARAM>(h));
}

LRESULT NotifyParent(HWND h, NMHDR* hdr, UINT code) {
  HWND parent = GetParent(h);
  if (parent == nullptr) return 0;
  hdr->hwndFrom = h;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  hdr->code = code;
  return SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

HBRUSH ParentBrush(HWND h, HDC dc, UINT msg, int color) {
  HWND parent = GetParent(h);
  if (parent != nullptr && (StyleOf(h) & WS_CHILD)) {
    if (auto b = reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(h))))
      return b;
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(color));
  return GetSysColorBrush(color);
}

bool CommonMessage(HWND h, StateBase* s, UINT m, WPARAM w, LPARAM l, LRESULT* r) {
  switch (m) {
    case WM_SETFONT:
      s->font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(h, nullptr, TRUE);
      *r = 0;
      return true;
    case WM_GETFONT: *r = reinterpret_cast<LRESULT>(s->font); return true;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); *r = 0; return true;
    case WM_NCDESTROY:
      FreeState(h);
      *r = DefWindowProcW(h, m, w, l);
      return true;
    default: return false;
  }
}

void SelectControlFont(HWND, HDC dc, StateBase* s) {
  SelectObject(dc, s->font != nullptr ? static_cast<HGDIOBJ>(s->font) : GetStockObject(SYSTEM_FONT));
}

void FillSolid(HDC dc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
  FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
}

std::optional<int> ScrolledTop(WPARAM w, int top, int page, int rows) {
  switch (LOWORD(w)) {
    case SB_LINEUP: return top - 1;
    case SB_LINEDOWN: return top + 1;
    case SB_PAGEUP: return top - page;
    case SB_PAGEDOWN: return top + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return rows - page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return HIWORD(w);
    default: return std::nullopt;
  }
}

bool MayMoveScrollBar(UINT m) {
  switch (m) {
    case WM_NCCREATE:
    case WM_NCDESTROY:
    case WM_DESTROY:
    case WM_PAINT:
    case WM_NCPAINT:
    case WM_ERASEBKGND:
    case WM_NCHITTEST:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    case WM_CTLCOLORSCROLLBAR: return false;
    default: return true;
  }
}

bool HasVScroll(HWND h, StateBase* s) {
  if (s->vbar < 0) s->vbar = (StyleOf(h) & WS_VSCROLL) ? 1 : 0;
  return s->vbar == 1;
}

void SyncVScroll(HWND h, StateBase* s, int rows, int page, int top, bool keep_shown) {
  if (!HasVScroll(h, s) || !IsWindow(h)) return;
  SCROLLINFO now;
  now.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(h, SB_VERT, &now);
  const int max = std::max(rows - 1, 0);
  const bool shown = (StyleOf(h) & WS_VSCROLL) != 0;
  const bool needed = rows > page;
  // The bar keeps its page within its range: fewer rows than a page read
  // back as a page of max + 1, which is no change.
  const int kept_page = std::clamp(page, 0, max + 1);
  if (now.nMin == 0 && now.nMax == max && now.nPage == static_cast<UINT>(kept_page) && now.nPos == top &&
      shown == (needed || keep_shown))
    return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (keep_shown ? SIF_DISABLENOSCROLL : 0);
  si.nMax = max;
  si.nPage = static_cast<UINT>(std::max(page, 0));
  si.nPos = top;
  SetScrollInfo(h, SB_VERT, &si, TRUE);
}

int TextHeight(HWND h, StateBase* s) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectControlFont(h, dc, s);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  DeleteDC(dc);
  return tm.tmHeight;
}

int TextWidth(HWND h, StateBase* s, std::u16string_view text) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectControlFont(h, dc, s);
  SIZE size{0, 0};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  DeleteDC(dc);
  return size.cx;
}

}  // namespace zel::ui::control
