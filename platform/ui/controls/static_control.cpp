// The Static class: text with its alignment and prefix handling, icons,
// bitmaps, etched lines and owner-drawn statics; clicks reported with
// SS_NOTIFY.
#include "platform/ui/controls/control_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/raster.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// Paints a static window by the type bits of its style and answers its messages. StaticProc offers
// each message to CommonMessage first and handles what is left, passing WM_PAINT to Paint. The
// state adds only the image handle; style, text and the enabled flag are read from the window
// again at every paint. A new image or text therefore just invalidates the client area, and the
// next paint picks it up.
struct StaticState : StateBase {
  HGDIOBJ image = nullptr;  // an HICON or HBITMAP, not owned
};

void Paint(HWND h, StaticState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  const DWORD style = StyleOf(h);
  const DWORD type = style & SS_TYPEMASK;
  RECT r;
  GetClientRect(h, &r);
  // The parent draws during SendMessageW, so the item on the stack and the paint DC stay valid
  // until it returns, and EndPaint must come after. No background is filled on this path.
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT d;
    d.CtlType = ODT_STATIC;
    d.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    d.itemAction = ODA_DRAWENTIRE;
    d.itemState = IsWindowEnabled(h) ? 0 : ODS_DISABLED;
    d.hwndItem = h;
    d.hDC = dc;
    d.rcItem = r;
    SendMessageW(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    EndPaint(h, &ps);
    return;
  }
  if (type == SS_BLACKFRAME) {
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, frame);
    FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, frame);
    FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, frame);
    FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, frame);
    EndPaint(h, &ps);
    return;
  }
  // WM_ERASEBKGND paints nothing, so the background has to be filled here before any content.
  HBRUSH back = ParentBrush(h, dc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
  FillRect(dc, &r, back);
  if (type == SS_ETCHEDHORZ) {
    FillSolid(dc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_BTNSHADOW));
    FillSolid(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
  } else if (type == SS_ICON) {
    if (HICON icon = AsIcon(s->image)) DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  } else if (type == SS_BITMAP) {
    if (HBITMAP bmp = AsBitmap(s->image)) {
      BITMAP bm;
      GetObjectW(bmp, sizeof bm, &bm);
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, bmp);
      int x = 0, y = 0;
      if (style & SS_CENTERIMAGE) {
        // A bitmap 40 wide in a client area 100 wide starts at x = 30. One 140 wide starts at -20,
        // which crops both sides equally.
        x = (r.right - bm.bmWidth) / 2;
        y = (r.bottom - bm.bmHeight) / 2;
      }
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap belongs to the caller, so it is taken out of the memory DC before that DC is
      // deleted.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  } else {
    SelectControlFont(h, dc, s);
    SetBkMode(dc, TRANSPARENT);
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    format |= type == SS_LEFTNOWORDWRAP ? DT_SINGLELINE : DT_WORDBREAK;
    // DT_VCENTER works only on a single line, so centring gives up word wrap.
    if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    const std::u16string text = GetWindowTextString(h);
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &r, format);
  }
  if (style & SS_SUNKEN) Frame(dc, r, GetSysColor(COLOR_BTNSHADOW));
  EndPaint(h, &ps);
}

LRESULT StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<StaticState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    // Without SS_NOTIFY the pointer falls through to the window beneath, so a label does not
    // swallow clicks.
    case WM_NCHITTEST: return (StyleOf(h) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (StyleOf(h) & SS_NOTIFY) NotifyParent(h, STN_DBLCLK);
      return 0;
    case STM_SETICON:
    case STM_SETIMAGE: {
      // The previous handle goes back to the sender, who still owns it. STM_SETICON carries the
      // new one in wParam, STM_SETIMAGE in lParam.
      HGDIOBJ old = s->image;
      s->image = reinterpret_cast<HGDIOBJ>(m == STM_SETICON ? w : static_cast<WPARAM>(l));
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON:
    case STM_GETIMAGE: return reinterpret_cast<LRESULT>(s->image);
    case WM_SETTEXT: {
      // The text is stored first, since Paint reads it back from the window.
      const LRESULT res = DefWindowProcW(h, m, w, l);
      InvalidateRect(h, nullptr, TRUE);
      return res;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC StaticWindowProc() { return StaticProc; }

}  // namespace zel::ui
