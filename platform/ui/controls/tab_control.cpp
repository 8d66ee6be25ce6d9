// The tab control: a row of tabs at the top, one selected; a click or the
// arrow keys ask TCN_SELCHANGING (non-zero keeps the selection) and tell
// TCN_SELCHANGE.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// Keeps an ordered list of tabs and the index of the selected one, and draws them as a single row
// above a framed panel. TabRect supplies the geometry for painting, hit testing and
// TCM_GETITEMRECT, so the three agree. Clicks and arrow keys select through Choose, which consults
// the parent; TCM_SETCURSEL, inserts and deletes change the index without notifying it. Each
// change to the list or the selection invalidates the whole control.
struct Tab {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
};

struct TabState : StateBase {
  std::vector<Tab> tabs;
  // Either -1 for no selection or a valid index into tabs; inserts and deletes must adjust it to
  // keep that true.
  int cur = -1;
  bool focused = false;
};

int RowHeight(HWND h, TabState* s) { return TextHeight(h, s) + 6; }

// Sums the widths of the tabs before i, so i must be a valid index. With text widths 30 and 40,
// tab 0 spans x 2 to 44 and tab 1 spans 44 to 96.
RECT TabRect(HWND h, TabState* s, int i) {
  int x = 2;
  for (int k = 0; k < i; ++k) x += TextWidth(h, s, s->tabs[static_cast<std::size_t>(k)].text) + 12;
  const int w = TextWidth(h, s, s->tabs[static_cast<std::size_t>(i)].text) + 12;
  return RECT{x, 2, x + w, 2 + RowHeight(h, s)};
}

int TabAt(HWND h, TabState* s, POINT p) {
  for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
    const RECT r = TabRect(h, s, i);
    // Right and bottom edges are exclusive, so a point on the border shared by two tabs belongs to
    // the right-hand one.
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return i;
  }
  return -1;
}

void Choose(HWND h, TabState* s, int i) {
  // Rejecting out-of-range indexes here lets the arrow keys pass cur - 1 or cur + 1 unchecked.
  // Choosing the current tab again notifies nobody.
  if (i < 0 || i >= static_cast<int>(s->tabs.size()) || i == s->cur) return;
  NMHDR hdr;
  if (NotifyParent(h, &hdr, TCN_SELCHANGING) != 0) return;
  // The index changes between the two notifications: during TCN_SELCHANGING the parent still reads
  // the old selection, during TCN_SELCHANGE the new one.
  s->cur = i;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, &hdr, TCN_SELCHANGE);
}

bool ReadItem(const TCITEMW* in, Tab* t) {
  if (in == nullptr) return false;
  // Fields not named in the mask are left alone, so an update keeps their stored values and an
  // insert keeps the defaults of Tab.
  if ((in->mask & TCIF_TEXT) && in->pszText != nullptr) t->text = in->pszText;
  if (in->mask & TCIF_IMAGE) t->image = in->iImage;
  if (in->mask & TCIF_PARAM) t->param = in->lParam;
  return true;
}

void Paint(HWND h, TabState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  FillRect(dc, &r, ParentBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE));
  const int row = 2 + RowHeight(h, s);
  Frame(dc, RECT{0, row, r.right, r.bottom}, GetSysColor(COLOR_BTNSHADOW));
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(s->tabs.size()); ++i) {
    RECT t = TabRect(h, s, i);
    // The selected tab grows one pixel down over the panel's top line. With a row height of 20
    // that line is at y = 22 and the grown tab ends at 23; the later fill clears its bottom edge
    // there, so tab and panel look joined.
    if (i == s->cur) t = RECT{t.left - 2, t.top - 2, t.right + 2, t.bottom + 1};
    FillSolid(dc, t, GetSysColor(COLOR_BTNFACE));
    Frame(dc, t, GetSysColor(COLOR_BTNSHADOW));
    if (i == s->cur) FillSolid(dc, RECT{t.left + 1, t.bottom - 1, t.right - 1, t.bottom}, GetSysColor(COLOR_BTNFACE));
    const std::u16string& text = s->tabs[static_cast<std::size_t>(i)].text;
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  EndPaint(h, &ps);
}

LRESULT TabProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<TabState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  const int n = static_cast<int>(s->tabs.size());
  switch (m) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case TCM_GETITEMCOUNT: return n;
    case TCM_INSERTITEMW: {
      Tab t;
      if (!ReadItem(reinterpret_cast<const TCITEMW*>(l), &t)) return -1;
      // An index past the end appends, and the position actually used is returned.
      const int at = std::clamp(static_cast<int>(w), 0, n);
      s->tabs.insert(s->tabs.begin() + at, std::move(t));
      // A tab inserted at or before the selected one pushes it right: with cur 1, an insert at 0
      // makes it 2. With no selection, tab 0 becomes selected, whichever tab was inserted.
      if (s->cur >= at) ++s->cur;
      if (s->cur < 0) s->cur = 0;
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEMW:
      if (static_cast<int>(w) >= n || !ReadItem(reinterpret_cast<const TCITEMW*>(l), &s->tabs[w])) return FALSE;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMW: {
      auto* out = reinterpret_cast<TCITEMW*>(l);
      if (out == nullptr || static_cast<int>(w) >= n) return FALSE;
      const Tab& t = s->tabs[w];
      if ((out->mask & TCIF_TEXT) && out->pszText != nullptr && out->cchTextMax > 0) {
        // cchTextMax includes the terminator: a buffer of 5 receives at most 4 characters and the
        // closing zero.
        const std::size_t k = std::min<std::size_t>(t.text.size(), static_cast<std::size_t>(out->cchTextMax) - 1);
        std::copy_n(t.text.data(), k, out->pszText);
        out->pszText[k] = 0;
      }
      if (out->mask & TCIF_IMAGE) out->iImage = t.image;
      if (out->mask & TCIF_PARAM) out->lParam = t.param;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (static_cast<int>(w) >= n) return FALSE;
      s->tabs.erase(s->tabs.begin() + static_cast<std::ptrdiff_t>(w));
      // Deleting the selected tab leaves no selection instead of moving to a neighbour. Deleting
      // an earlier one shifts the index: cur 3 becomes 2.
      if (s->cur == static_cast<int>(w)) s->cur = -1;
      else if (s->cur > static_cast<int>(w)) --s->cur;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS: s->tabs.clear(); s->cur = -1; InvalidateRect(h, nullptr, TRUE); return TRUE;
    case TCM_GETCURSEL: return s->cur;
    case TCM_GETCURFOCUS: return s->cur;
    case TCM_SETCURSEL: {
      const int old = s->cur;
      // The result -1 means either a rejected index or that nothing was selected before.
      if (static_cast<int>(w) >= n) return -1;
      s->cur = static_cast<int>(w);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETITEMRECT:
      if (static_cast<int>(w) >= n || l == 0) return FALSE;
      *reinterpret_cast<RECT*>(l) = TabRect(h, s, static_cast<int>(w));
      return TRUE;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(l);
      if (info == nullptr) return -1;
      const int i = TabAt(h, s, info->pt);
      info->flags = i < 0 ? 1 : 6;  // TCHT_NOWHERE, TCHT_ONITEM
      return i;
    }
    case TCM_ADJUSTRECT: {
      auto* rc = reinterpret_cast<RECT*>(l);
      if (rc == nullptr) return 0;
      const int top = 2 + RowHeight(h, s);
      // A non-zero w turns a display area into the control rectangle around it, zero does the
      // reverse. With a row height of 20, top is 22, so (0, 0, 200, 100) shrinks to (2, 24, 198,
      // 98) and grows back exactly.
      if (w) {
        *rc = RECT{rc->left - 2, rc->top - top - 2, rc->right + 2, rc->bottom + 2};
      } else {
        *rc = RECT{rc->left + 2, rc->top + top + 2, rc->right - 2, rc->bottom - 2};
      }
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int i = TabAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      if (i >= 0) {
        // Focus is taken even when the pressed tab is already selected, so the arrow keys work
        // afterwards.
        SetFocus(h);
        Choose(h, s, i);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (w == VK_LEFT) Choose(h, s, s->cur - 1);
      if (w == VK_RIGHT) Choose(h, s, s->cur + 1);
      return 0;
    case WM_SETFOCUS: s->focused = true; InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: s->focused = false; InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the whole client area itself, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC TabWindowProc() { return TabProc; }

}  // namespace zel::ui
