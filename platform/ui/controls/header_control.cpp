// The header control: items with a text, width, format and data laid out
// left to right; a click on an item tells HDN_ITEMCLICK, a drag of a
// divider HDN_BEGINTRACK (non-zero refuses), HDN_TRACK, HDN_ENDTRACK and
// the width change. A disabled header takes no pointer.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

constexpr int kGrip = 4;

struct Column {
  std::u16string text;
  int width = 0;
  int fmt = 0;
  LPARAM param = 0;
};

struct HeaderState : StateBase {
  std::vector<Column> items;
  int tracking = -1;
  int pressed = -1;
};

RECT ItemRect(HWND h, HeaderState* s, int i) {
  RECT c;
  GetClientRect(h, &c);
  int x = 0;
  for (int k = 0; k < i; ++k) x += s->items[static_cast<std::size_t>(k)].width;
  return RECT{x, 0, x + s->items[static_cast<std::size_t>(i)].width, c.bottom};
}

LRESULT Notify(HWND h, UINT code, int item, HDITEMW* hd) {
  NMHEADERW nm;
  nm.iItem = item;
  nm.pitem = hd;
  return NotifyParent(h, &nm.hdr, code);
}

bool Apply(const HDITEMW* in, Column* c) {
  if (in == nullptr) return false;
  if (in->mask & HDI_WIDTH) c->width = std::max(0, in->cxy);
  if ((in->mask & HDI_TEXT) && in->pszText != nullptr) c->text = in->pszText;
  if (in->mask & HDI_FORMAT) c->fmt = in->fmt;
  if (in->mask & HDI_LPARAM) c->param = in->lParam;
  return true;
}

void SetWidth(HWND h, HeaderState* s, int i, int width) {
  HDITEMW hd;
  hd.mask = HDI_WIDTH;
  hd.cxy = std::max(0, width);
  if (Notify(h, HDN_ITEMCHANGINGW, i, &hd) != 0) return;
  s->items[static_cast<std::size_t>(i)].width = hd.cxy;
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, HDN_ITEMCHANGEDW, i, &hd);
}

void Paint(HWND h, HeaderState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT c;
  GetClientRect(h, &c);
  FillSolid(dc, c, GetSysColor(COLOR_BTNFACE));
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
    RECT r = ItemRect(h, s, i);
    if (i == s->pressed) FillSolid(dc, r, GetSysColor(COLOR_BTNSHADOW));
    Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
    const Column& col = s->items[static_cast<std::size_t>(i)];
    RECT t{r.left + 4, r.top, r.right - 4, r.bottom};
    const UINT align = (col.fmt & 3) == HDF_RIGHT ? DT_RIGHT : (col.fmt & 3) == HDF_CENTER ? DT_CENTER : DT_LEFT;
    DrawTextW(dc, col.text.data(), static_cast<int>(col.text.size()), &t, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  EndPaint(h, &ps);
}

LRESULT HeaderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<HeaderState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  const int n = static_cast<int>(s->items.size());
  switch (m) {
    case HDM_GETITEMCOUNT: return n;
    case HDM_INSERTITEMW: {
      Column c;
      if (!Apply(reinterpret_cast<const HDITEMW*>(l), &c)) return -1;
      const int at = std::clamp(static_cast<int>(w), 0, n);
      s->items.insert(s->items.begin() + at, std::move(c));
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case HDM_DELETEITEM:
      if (static_cast<int>(w) >= n) return FALSE;
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(w));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case HDM_SETITEMW:
      if (static_cast<int>(w) >= n || !Apply(reinterpret_cast<const HDITEMW*>(l), &s->items[w])) return FALSE;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case HDM_GETITEMW: {
      auto* out = reinterpret_cast<HDITEMW*>(l);
      if (out == nullptr || static_cast<int>(w) >= n) return FALSE;
      const Column& c = s->items[w];
      if (out->mask & HDI_WIDTH) out->cxy = c.width;
      if ((out->mask & HDI_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
        const std::size_t k = std::min<std::size_t>(c.text.size(), static_cast<std::size_t>(out->cchTextMax) - 1);
        std::copy_n(c.text.data(), k, out->pszText);
        out->pszText[k] = 0;
      }
      if (out->mask & HDI_FORMAT) out->fmt = c.fmt;
      if (out->mask & HDI_LPARAM) out->lParam = c.param;
      return TRUE;
    }
    case HDM_GETITEMRECT:
      if (static_cast<int>(w) >= n || l == 0) return FALSE;
      *reinterpret_cast<RECT*>(l) = ItemRect(h, s, static_cast<int>(w));
      return TRUE;
    case WM_LBUTTONDOWN: {
      const int x = GET_X_LPARAM(l);
      for (int i = 0; i < n; ++i) {
        const RECT ir = ItemRect(h, s, i);
        if (x >= ir.right - kGrip && x < ir.right + kGrip) {
          HDITEMW hd;
          hd.mask = HDI_WIDTH;
          hd.cxy = s->items[static_cast<std::size_t>(i)].width;
          if (Notify(h, HDN_BEGINTRACKW, i, &hd) != 0) return 0;
          s->tracking = i;
          SetCapture(h);
          return 0;
        }
      }
      for (int i = 0; i < n; ++i) {
        const RECT ir = ItemRect(h, s, i);
        if (x >= ir.left && x < ir.right) {
          s->pressed = i;
          SetCapture(h);
          InvalidateRect(h, nullptr, TRUE);
          return 0;
        }
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->tracking >= 0) {
        HDITEMW hd;
        hd.mask = HDI_WIDTH;
        hd.cxy = std::max(0, static_cast<int>(GET_X_LPARAM(l) - ItemRect(h, s, s->tracking).left));
        Notify(h, HDN_TRACKW, s->tracking, &hd);
      }
      return 0;
    case WM_LBUTTONUP: {
      if (GetCapture() == h) ReleaseCapture();
      if (s->tracking >= 0) {
        const int i = s->tracking;
        s->tracking = -1;
        HDITEMW hd;
        hd.mask = HDI_WIDTH;
        hd.cxy = std::max(0, static_cast<int>(GET_X_LPARAM(l) - ItemRect(h, s, i).left));
        Notify(h, HDN_ENDTRACKW, i, &hd);
        SetWidth(h, s, i, hd.cxy);
        return 0;
      }
      if (s->pressed >= 0) {
        const int i = s->pressed;
        s->pressed = -1;
        InvalidateRect(h, nullptr, TRUE);
        const RECT ir = ItemRect(h, s, i);
        const int x = GET_X_LPARAM(l);
        if (x >= ir.left && x < ir.right) Notify(h, HDN_ITEMCLICKW, i, nullptr);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC HeaderWindowProc() { return HeaderProc; }

}  // namespace zel::ui
