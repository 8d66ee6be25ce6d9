// The up-down control: a 32-bit range and position, a buddy window that
// shows the position as a number (UDS_SETBUDDYINT) and takes the arrow
// keys (UDS_ARROWKEYS), UDN_DELTAPOS that the parent may refuse, then
// WM_VSCROLL (WM_HSCROLL with UDS_HORZ) with SB_THUMBPOSITION.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

struct UpDownState : StateBase {
  int low = 0, high = 100, pos = 0;  // Windows' default range runs 100 down to 0
  HWND buddy = nullptr;
  bool pressed_up = false, pressed_down = false;
};

// Buddies whose arrow keys go to their up-down control.
struct Buddies {
  std::mutex m;
  // buddy -> up-down (none once it let go of a buddy another procedure
  // was set over), the buddy's old procedure
  std::map<HWND, std::pair<HWND, WNDPROC>> of;
};
Buddies& BuddyMap() {
  static Buddies b;
  return b;
}

std::u16string Number(int v, bool thousands) {
  std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
  if (thousands)
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
  std::u16string out = v < 0 ? u"-" : u"";
  for (char c : digits) out.push_back(static_cast<char16_t>(c));
  return out;
}

bool ParseNumber(const std::u16string& text, int* out) {
  long long v = 0;
  bool neg = false, any = false;
  std::size_t i = 0;
  if (!text.empty() && text[0] == u'-') {
    neg = true;
    i = 1;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == u',') continue;
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
    if (v > 0x7FFFFFFF) return false;
    any = true;
  }
  if (!any) return false;
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

void ShowInBuddy(HWND h, UpDownState* s) {
  if (s->buddy != nullptr && (StyleOf(h) & UDS_SETBUDDYINT))
    SetWindowTextW(s->buddy, Number(s->pos, !(StyleOf(h) & UDS_NOTHOUSANDS)).c_str());
}

// The position, read back from the buddy's text when it shows it.
int Current(HWND h, UpDownState* s, bool* error) {
  if (error != nullptr) *error = false;
  if (s->buddy != nullptr && (StyleOf(h) & UDS_SETBUDDYINT)) {
    int v;
    if (ParseNumber(GetWindowTextString(s->buddy), &v) && v >= std::min(s->low, s->high) &&
        v <= std::max(s->low, s->high)) {
      s->pos = v;
    } else if (error != nullptr) {
      *error = true;
    }
  }
  return s->pos;
}

void Step(HWND h, UpDownState* s, int direction) {
  Current(h, s, nullptr);
  // Towards the high end of the range for up (which may be the smaller number).
  const int delta = s->high >= s->low ? direction : -direction;
  NMUPDOWN nm;
  nm.iPos = s->pos;
  nm.iDelta = delta;
  const int before = s->pos;
  if (NotifyParent(h, &nm.hdr, UDN_DELTAPOS) != 0) return;
  if (!IsWindow(h)) return;
  const int lo = std::min(s->low, s->high), hi = std::max(s->low, s->high);
  // A handler that placed the position itself (as a numeric buddy does
  // when it moves its value) has made the step.
  const bool placed = s->pos != before;
  long long to = placed ? s->pos : static_cast<long long>(s->pos) + nm.iDelta;
  if (to < lo || to > hi) {
    if (!(StyleOf(h) & UDS_WRAP)) {
      to = std::clamp<long long>(to, lo, hi);
      if (to == s->pos) return;
    } else {
      to = to < lo ? hi : lo;
    }
  }
  s->pos = static_cast<int>(to);
  ShowInBuddy(h, s);
  if (HWND parent = GetParent(h))
    SendMessageW(parent, (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                 MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(h));
}

LRESULT BuddyProc(HWND b, UINT m, WPARAM w, LPARAM l) {
  HWND updown = nullptr;
  WNDPROC old = nullptr;
  {
    std::lock_guard<std::mutex> lock(BuddyMap().m);
    auto it = BuddyMap().of.find(b);
    if (it != BuddyMap().of.end()) std::tie(updown, old) = it->second;
  }
  if (old == nullptr) return DefWindowProcW(b, m, w, l);
  if (m == WM_KEYDOWN && (w == VK_UP || w == VK_DOWN) && IsWindow(updown)) {
    Step(updown, StateOf<UpDownState>(updown), w == VK_UP ? 1 : -1);
    return 0;
  }
  if (m == WM_NCDESTROY) {
    std::lock_guard<std::mutex> lock(BuddyMap().m);
    BuddyMap().of.erase(b);
  }
  return CallWindowProcW(old, b, m, w, l);
}

void Unbind(HWND h, UpDownState* s) {
  if (s->buddy == nullptr) return;
  std::lock_guard<std::mutex> lock(BuddyMap().m);
  auto it = BuddyMap().of.find(s->buddy);
  if (it == BuddyMap().of.end() || it->second.first != h) return;
  // Under a procedure set after ours, ours stays and passes every message
  // on until the buddy goes (the old one put back would cut that one out).
  if (IsWindow(s->buddy) && GetWindowLongPtrW(s->buddy, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&BuddyProc)) {
    it->second.first = nullptr;
    return;
  }
  if (IsWindow(s->buddy)) SetWindowLongPtrW(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.second));
  BuddyMap().of.erase(it);
}

HWND SetBuddy(HWND h, UpDownState* s, HWND buddy) {
  HWND old = s->buddy;
  Unbind(h, s);
  s->buddy = buddy != nullptr && IsWindow(buddy) ? buddy : nullptr;
  if (s->buddy == nullptr) return old;
  const DWORD style = StyleOf(h);
  if (style & UDS_ARROWKEYS) {
    std::lock_guard<std::mutex> lock(BuddyMap().m);
    // Let-go entries of windows gone without our procedure seeing them off.
    std::erase_if(BuddyMap().of, [](const auto& e) { return e.second.first == nullptr && !IsWindow(e.first); });
    auto it = BuddyMap().of.find(s->buddy);
    if (it != BuddyMap().of.end()) {
      it->second.first = h;  // ours is still in the buddy's chain
    } else {
      auto prev =
          reinterpret_cast<WNDPROC>(SetWindowLongPtrW(s->buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
      BuddyMap().of[s->buddy] = {h, prev};
    }
  }
  // Beside the buddy, which gives up the room.
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    RECT br, ur;
    GetWindowRect(s->buddy, &br);
    GetWindowRect(h, &ur);
    const int width = ur.right - ur.left;
    POINT o{br.left, br.top};
    ScreenToClient(GetParent(h), &o);
    const int bw = br.right - br.left - width, bh = br.bottom - br.top;
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(s->buddy, o.x, o.y, bw, bh, TRUE);
      MoveWindow(h, o.x + bw, o.y, width, bh, TRUE);
    } else {
      MoveWindow(h, o.x, o.y, width, bh, TRUE);
      MoveWindow(s->buddy, o.x + width, o.y, bw, bh, TRUE);
    }
  }
  ShowInBuddy(h, s);
  return old;
}

void Paint(HWND h, UpDownState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  const bool horz = (StyleOf(h) & UDS_HORZ) != 0;
  const RECT up = horz ? RECT{r.right / 2, 0, r.right, r.bottom} : RECT{0, 0, r.right, r.bottom / 2};
  const RECT down = horz ? RECT{0, 0, r.right / 2, r.bottom} : RECT{0, r.bottom / 2, r.right, r.bottom};
  FillSolid(dc, up, GetSysColor(s->pressed_up ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  FillSolid(dc, down, GetSysColor(s->pressed_down ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  Frame(dc, up, GetSysColor(COLOR_WINDOWFRAME));
  Frame(dc, down, GetSysColor(COLOR_WINDOWFRAME));
  // A small arrow in each half, pointing its way.
  const COLORREF ink = GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (const bool towards_high : {true, false}) {
    const RECT& half = towards_high ? up : down;
    const int cx = (half.left + half.right) / 2, cy = (half.top + half.bottom) / 2;
    for (int k = 0; k < 3; ++k) {
      // Row (column) k of the arrow, its tip first.
      if (horz) {
        const int x = towards_high ? cx + 1 - k : cx - 1 + k;
        FillSolid(dc, RECT{x, cy - k, x + 1, cy + 1 + k}, ink);
      } else {
        const int y = towards_high ? cy - 1 + k : cy + 1 - k;
        FillSolid(dc, RECT{cx - k, y, cx + 1 + k, y + 1}, ink);
      }
    }
  }
  EndPaint(h, &ps);
}

LRESULT UpDownProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<UpDownState>(h);
  LRESULT r = 0;
  if (m == WM_NCDESTROY) Unbind(h, s);
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case WM_CREATE:
      if (StyleOf(h) & UDS_AUTOBUDDY) SetBuddy(h, s, GetWindow(h, GW_HWNDPREV));
      return 0;
    case UDM_SETBUDDY: return reinterpret_cast<LRESULT>(SetBuddy(h, s, reinterpret_cast<HWND>(w)));
    case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETRANGE:
      s->high = static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)));
      s->low = static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)));
      return 0;
    case UDM_GETRANGE: return MAKELONG(static_cast<WORD>(s->high), static_cast<WORD>(s->low));
    case UDM_SETRANGE32: s->low = static_cast<int>(w); s->high = static_cast<int>(l); return 0;
    case UDM_GETRANGE32:
      if (w != 0) *reinterpret_cast<int*>(w) = s->low;
      if (l != 0) *reinterpret_cast<int*>(l) = s->high;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      const int old = s->pos;
      const int v = m == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l))) : static_cast<int>(l);
      s->pos = std::clamp(v, std::min(s->low, s->high), std::max(s->low, s->high));
      ShowInBuddy(h, s);
      return old;
    }
    case UDM_GETPOS: {
      bool error = false;
      const int v = Current(h, s, &error);
      return MAKELONG(static_cast<WORD>(v), error ? 1 : 0);
    }
    case UDM_GETPOS32: {
      bool error = false;
      const int v = Current(h, s, &error);
      if (l != 0) *reinterpret_cast<BOOL*>(l) = error ? TRUE : FALSE;
      return v;
    }
    case WM_LBUTTONDOWN: {
      RECT c;
      GetClientRect(h, &c);
      const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      const bool up = (StyleOf(h) & UDS_HORZ) ? p.x >= c.right / 2 : p.y < c.bottom / 2;
      (up ? s->pressed_up : s->pressed_down) = true;
      InvalidateRect(h, nullptr, TRUE);
      SetCapture(h);
      Step(h, s, up ? 1 : -1);
      return 0;
    }
    case WM_LBUTTONUP:
      s->pressed_up = s->pressed_down = false;
      InvalidateRect(h, nullptr, TRUE);
      if (GetCapture() == h) ReleaseCapture();
      if (HWND parent = GetParent(h))
        SendMessageW(parent, (StyleOf(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                     MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(s->pos)), reinterpret_cast<LPARAM>(h));
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC UpDownWindowProc() { return UpDownProc; }

}  // namespace zel::ui
