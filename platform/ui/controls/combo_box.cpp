// The ComboBox class: a selection field (an Edit child for CBS_DROPDOWN,
// drawn by the combo box for CBS_DROPDOWNLIST, or by its parent when
// owner-drawn) over a drop-down ListBox pop-up that holds the items. The
// template's height is the dropped height; the window itself keeps the
// field's height.
#include <algorithm>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// Joins a selection field and a pop-up list box into one control. The items and the selection live
// in the list, so most CB_ messages are passed on as their LB_ counterparts, and ShowSelection
// then copies the chosen text back to the field. Drop opens and closes the list, which reports
// clicks through WM_COMMAND. Two heights are kept apart: the window stays at field_height, while
// sizes given from outside become dropped_height. The list has to exist before the field is
// fitted, as an owner-drawn field takes its height from the list's items.
constexpr int kEditId = 1001;
// Taken off the right edge when painting, sizing the edit field and answering GetComboBoxInfo, so
// these places agree on where the button starts.
constexpr int kButtonWidth = 16;

// edit stays null for CBS_DROPDOWNLIST, and the code tests it to tell who draws the field and who
// holds the text. The list is a pop-up, not a child, and so is destroyed by hand in ComboProc.
struct ComboState : StateBase {
  HWND list = nullptr;
  HWND edit = nullptr;
  // Counts from the top of the field, so the room for the list is this less the field's height.
  int dropped_height = 0;
  // 0 until CB_SETDROPPEDWIDTH; the list is then as wide as the window.
  int dropped_width = 0;
  // 0 until the first FitField, which keeps WM_WINDOWPOSCHANGING from altering sizes before then.
  int field_height = 0;
  bool dropped = false;
  bool focused = false;
  // The selection when the list opened, -1 for none; Escape puts it back.
  int sel_at_drop = -1;
};

// The two low style bits form one number, not two flags. A plain bit test would take CBS_DROPDOWN
// (2) for CBS_DROPDOWNLIST (3).
bool DropList(HWND h) { return (StyleOf(h) & 0x3) == CBS_DROPDOWNLIST; }
LRESULT ToList(ComboState* s, UINT m, WPARAM w, LPARAM l) {
  return s->list != nullptr ? SendMessageW(s->list, m, w, l) : CB_ERR;
}
int CurSel(ComboState* s) { return static_cast<int>(ToList(s, LB_GETCURSEL, 0, 0)); }

// An index of -1, as CurSel gives with nothing selected, yields empty text, which clears the field
// in ShowSelection.
std::u16string ItemText(ComboState* s, int i) {
  const auto n = ToList(s, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (i < 0 || n < 0) return u"";
  // One character more than the length, for the terminator LB_GETTEXT writes; the resize below
  // drops it again.
  std::u16string t(static_cast<std::size_t>(n) + 1, u'\0');
  ToList(s, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<std::size_t>(n));
  return t;
}

// The field shows the selection.
void ShowSelection(HWND h, ComboState* s) {
  const std::u16string t = ItemText(s, CurSel(s));
  if (s->edit != nullptr) {
    SetWindowTextW(s->edit, t.c_str());
  } else {
    // With no edit field the text becomes the window's own, which WM_GETTEXT answers. Paint
    // doesn't use it but takes the text from the list.
    DefWindowProcW(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
  }
  InvalidateRect(h, nullptr, TRUE);
}

// In screen coordinates, directly below the field. With a dropped height of 200, a field of 24 and
// items of 18, five items give 5 * 18 + 2 = 92, while twenty are held to 176 + 2 = 178. An empty
// list gets the full 178.
RECT DroppedRect(HWND h, ComboState* s) {
  RECT r;
  GetWindowRect(h, &r);
  const int width = std::max(s->dropped_width, static_cast<int>(r.right - r.left));
  const int items = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
  const int ih = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0, 0));
  int height = std::max(ih, s->dropped_height - (r.bottom - r.top));
  if (items > 0) height = std::min(height, items * ih);
  height += 2;  // the list's border
  return RECT{r.left, r.bottom, r.left + width, r.bottom + height};
}

void Drop(HWND h, ComboState* s, bool drop) {
  if (drop == s->dropped || s->list == nullptr) return;
  if (drop) {
    // Sent before the list is measured and its selection noted, so a parent that fills the list on
    // this message gets a list of the right size.
    NotifyParent(h, CBN_DROPDOWN);
    const RECT r = DroppedRect(h, s);
    // Shown without activation, so the keyboard focus stays where it is and the keys still reach
    // the field.
    SetWindowPos(s->list, HWND_TOPMOST(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s->dropped = true;
    s->sel_at_drop = CurSel(s);
    // With the capture, the list also gets mouse clicks made outside it.
    SetCapture(s->list);
  } else {
    // Cleared before the steps below, so that a further request to close made during them returns
    // at once.
    s->dropped = false;
    ShowWindow(s->list, SW_HIDE);
    if (GetCapture() == s->list) ReleaseCapture();
    NotifyParent(h, CBN_CLOSEUP);
  }
  InvalidateRect(h, nullptr, TRUE);
}

void Step(HWND h, ComboState* s, int delta) {
  const int n = static_cast<int>(ToList(s, LB_GETCOUNT, 0, 0));
  if (n == 0) return;
  const int cur = CurSel(s);
  // With nothing selected, a step in either direction picks the first item. Home and End pass
  // -0x7FFF and 0x7FFF and rely on the clamp: in a list of five, 3 + 0x7FFF becomes 4.
  const int next = std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1);
  // At either end nothing moves, so the parent gets no CBN_SELCHANGE.
  if (next == cur) return;
  ToList(s, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  ShowSelection(h, s);
  // Sent after the field is updated, so a parent that reads the text now gets the new one.
  NotifyParent(h, CBN_SELCHANGE);
}

void Paint(HWND h, ComboState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  const RECT field{r.left, r.top, r.right - kButtonWidth, r.bottom};
  HBRUSH back = ParentBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  FillRect(dc, &r, back);
  // An edit child draws the text itself; the combo box then paints just the background, button and
  // frame.
  if (s->edit == nullptr) {
    const int cur = CurSel(s);
    if (StyleOf(h) & CBS_OWNERDRAWFIXED) {
      // The owner draws with the control's font, as the list's items.
      SelectControlFont(h, dc, s);
      DRAWITEMSTRUCT d;
      d.CtlType = ODT_COMBOBOX;
      d.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      // With no selection this is -1 turned into 0xFFFFFFFF, and itemData is 0; the owner must
      // expect both.
      d.itemID = static_cast<UINT>(cur);
      d.itemAction = ODA_DRAWENTIRE;
      // The field is highlighted while the list is closed. Once dropped, the field turns plain
      // even though it keeps the focus.
      d.itemState = ODS_COMBOBOXEDIT | (s->focused && !s->dropped ? ODS_SELECTED | ODS_FOCUS : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      d.hwndItem = h;
      d.hDC = dc;
      d.rcItem = RECT{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1};
      d.itemData = cur >= 0 ? static_cast<std::uintptr_t>(ToList(s, LB_GETITEMDATA, static_cast<WPARAM>(cur), 0)) : 0;
      SendMessageW(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
    } else {
      SelectControlFont(h, dc, s);
      SetBkMode(dc, TRANSPARENT);
      RECT t{field.left + 2, field.top, field.right - 2, field.bottom};
      if (s->focused && !s->dropped) {
        FillSolid(dc, RECT{field.left + 1, field.top + 1, field.right - 1, field.bottom - 1}, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      } else if (!IsWindowEnabled(h)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      }
      const std::u16string text = ItemText(s, cur);
      // DT_NOPREFIX shows an ampersand in an item as it is, not as an underline mark.
      DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
  }
  // The drop button: a face with a small arrow.
  const RECT button{r.right - kButtonWidth, r.top, r.right, r.bottom};
  FillSolid(dc, button, GetSysColor(s->dropped ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  Frame(dc, button, GetSysColor(COLOR_WINDOWFRAME));
  const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
  // Three rows of 7, 5 and 3 pixels centred on cx, which make an arrow pointing down.
  for (int k = 0; k < 3; ++k)
    FillSolid(dc, RECT{cx - 3 + k, cy - 1 + k, cx + 4 - k, cy + k}, GetSysColor(COLOR_BTNTEXT));
  // Drawn last, over the edges of the background and the button.
  Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  EndPaint(h, &ps);
}

// The window keeps the selection field's height.
void FitField(HWND h, ComboState* s, int height) {
  // Set before the resize, whose WM_WINDOWPOSCHANGING compares the new height with it. Going from
  // 24 to 30 with the old value still in place, 30 would be taken for a dropped height and the
  // window put back to 24.
  s->field_height = height;
  RECT r;
  GetWindowRect(h, &r);
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The edit field sits one pixel inside the frame and ends at the button: a window 120 wide
  // leaves 120 - 16 - 2 = 102. The lower bound of 0 covers windows narrower than that.
  if (s->edit != nullptr)
    SetWindowPos(s->edit, nullptr, 1, 1, std::max(0, static_cast<int>(r.right - r.left) - kButtonWidth - 2), height - 2,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Create(HWND h, ComboState* s, const CREATESTRUCTW* cs) {
  RegisterPredefinedClasses();
  s->dropped_height = cs->cy;
  HWND top = GetAncestorTopLevel(h);
  s->list = CreateWindowExW(WS_EX_TOOLWINDOW, u"ComboLBox", u"", WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, 10, 10, top, nullptr,
                            nullptr, nullptr);
  // Gives the list the handle of this combo box.
  if (s->list != nullptr) SendMessageW(s->list, kListSetCombo, reinterpret_cast<WPARAM>(h), 0);
  // The scroll bars of the template's style are the list's.
  SetWindowLongPtrW(h, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(h) & ~(WS_VSCROLL | WS_HSCROLL)));
  const int ih = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0, 0));
  // The 6 is the field's margin over its text or item; CB_GETITEMHEIGHT and CB_SETITEMHEIGHT with
  // -1 take it off and add it again.
  FitField(h, s, (StyleOf(h) & CBS_OWNERDRAWFIXED) ? ih + 6 : TextHeight(h, s) + 6);
  RECT r;
  GetWindowRect(h, &r);
  // The list is as high as the template's drop height below the field.
  if (s->list != nullptr)
    SetWindowPos(s->list, nullptr, 0, 0, r.right - r.left, std::max(ih, s->dropped_height - s->field_height) + 2,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // Comes after FitField, whose field_height it needs. FitField found no edit field to place, so
  // the size is worked out here.
  if (!DropList(h)) {
    s->edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 1, 1,
                              std::max(0, static_cast<int>(r.right - r.left) - kButtonWidth - 2), s->field_height - 2,
                              h, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(kEditId)), nullptr, nullptr);
  }
}

LRESULT ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<ComboState>(h);
  LRESULT r = 0;
  if (m == WM_SETFONT) {
    if (s->list != nullptr) SendMessageW(s->list, m, w, l);
    if (s->edit != nullptr) SendMessageW(s->edit, m, w, l);
    // Stored before FitField measures the text height. The message isn't finished here but goes on
    // to CommonMessage.
    s->font = reinterpret_cast<HFONT>(w);
    if (!(StyleOf(h) & CBS_OWNERDRAWFIXED)) FitField(h, s, TextHeight(h, s) + 6);
  }
  // Destroying a window takes its children along but not this pop-up. IsWindow covers a list
  // already gone together with the top-level window that owns it.
  if (m == WM_NCDESTROY && s->list != nullptr && IsWindow(s->list)) DestroyWindow(s->list);
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case WM_CREATE: Create(h, s, reinterpret_cast<const CREATESTRUCTW*>(l)); return 0;
    case WM_WINDOWPOSCHANGING: {
      // A height given later is the dropped height, as the template's is;
      // the window keeps the selection field's.
      auto* pos = reinterpret_cast<WINDOWPOS*>(l);
      // A height equal to the field's passes unchanged, as in FitField's own resize. With a field
      // of 24, a request for 200 sets the dropped height to 200, keeps the window at 24 and makes
      // the list 176 + 2 high.
      if (pos != nullptr && !(pos->flags & SWP_NOSIZE) && s->field_height > 0 && pos->cy != s->field_height) {
        s->dropped_height = pos->cy;
        pos->cy = s->field_height;
        if (s->list != nullptr) {
          const int ih = static_cast<int>(ToList(s, LB_GETITEMHEIGHT, 0, 0));
          SetWindowPos(s->list, nullptr, 0, 0, pos->cx, std::max(ih, s->dropped_height - s->field_height) + 2,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
      }
      return DefWindowProcW(h, m, w, l);
    }
    case WM_SIZE:
      if (s->edit != nullptr)
        SetWindowPos(s->edit, nullptr, 1, 1, std::max(0, static_cast<int>(LOWORD(static_cast<std::uintptr_t>(l))) - kButtonWidth - 2),
                     s->field_height - 2, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case WM_GETDLGCODE: {
      // Enter and Escape close a dropped list rather than the dialog.
      const auto* m = reinterpret_cast<const MSG*>(l);
      if (s->dropped && m != nullptr && m->message == WM_KEYDOWN && (m->wParam == VK_RETURN || m->wParam == VK_ESCAPE))
        return DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    case CB_ADDSTRING: {
      const LRESULT i = ToList(s, LB_ADDSTRING, w, l);
      return i;
    }
    case CB_INSERTSTRING: return ToList(s, LB_INSERTSTRING, w, l);
    case CB_DELETESTRING: {
      const LRESULT n = ToList(s, LB_DELETESTRING, w, l);
      // The deleted item may have been the one on show, and a field without an edit child is drawn
      // from the list.
      InvalidateRect(h, nullptr, TRUE);
      return n;
    }
    case CB_RESETCONTENT:
      ToList(s, LB_RESETCONTENT, 0, 0);
      // The selection went with the items, so this empties the field.
      ShowSelection(h, s);
      return 0;
    case CB_GETCOUNT: return ToList(s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(s);
    case CB_SETCURSEL: {
      const LRESULT res = ToList(s, LB_SETCURSEL, w, 0);
      ShowSelection(h, s);
      return res;
    }
    case CB_GETLBTEXT: return ToList(s, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return ToList(s, LB_GETTEXTLEN, w, 0);
    case CB_GETITEMDATA: return ToList(s, LB_GETITEMDATA, w, 0);
    case CB_SETITEMDATA: return ToList(s, LB_SETITEMDATA, w, l);
    case CB_FINDSTRING: return ToList(s, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return ToList(s, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
      const LRESULT i = ToList(s, LB_SELECTSTRING, w, l);
      // Without a match the field keeps its text.
      if (i != CB_ERR) ShowSelection(h, s);
      return i;
    }
    case CB_GETTOPINDEX: return ToList(s, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(s, LB_SETTOPINDEX, w, 0);
    case CB_GETHORIZONTALEXTENT: return ToList(s, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT: return ToList(s, LB_SETHORIZONTALEXTENT, w, 0);
    case CB_GETITEMHEIGHT:
      // An index of -1 means the selection field, less its margin: a field 24 high answers 18.
      return static_cast<std::intptr_t>(w) == -1 ? s->field_height - 6 : ToList(s, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETITEMHEIGHT: {
      if (static_cast<std::intptr_t>(w) == -1) {
        FitField(h, s, static_cast<int>(l) + 6);
        return 0;
      }
      return ToList(s, LB_SETITEMHEIGHT, 0, l);
    }
    case CB_SETDROPPEDWIDTH: {
      RECT wr;
      GetWindowRect(h, &wr);
      s->dropped_width = std::max(static_cast<int>(w), static_cast<int>(wr.right - wr.left));
      return s->dropped_width;
    }
    case CB_GETDROPPEDWIDTH: {
      RECT wr;
      GetWindowRect(h, &wr);
      return std::max(s->dropped_width, static_cast<int>(wr.right - wr.left));
    }
    case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
      if (l != 0) *reinterpret_cast<RECT*>(l) = DroppedRect(h, s);
      return TRUE;
    case CB_SHOWDROPDOWN: Drop(h, s, w != 0); return TRUE;
    case CB_LIMITTEXT: return s->edit != nullptr ? SendMessageW(s->edit, EM_LIMITTEXT, w, 0) : TRUE;
    case CB_GETEDITSEL: return s->edit != nullptr ? SendMessageW(s->edit, EM_GETSEL, w, l) : CB_ERR;
    case CB_SETEDITSEL:
      if (s->edit == nullptr) return CB_ERR;
      // The range comes packed in lParam, but EM_SETSEL takes two values. Going through short
      // turns 0xFFFF back into -1, so (0, -1) still selects the whole text.
      SendMessageW(s->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(static_cast<std::uintptr_t>(l)))),
                   static_cast<LPARAM>(static_cast<short>(HIWORD(static_cast<std::uintptr_t>(l)))));
      return TRUE;
    case WM_SETTEXT:
      if (s->edit != nullptr) return SendMessageW(s->edit, m, w, l);
      return DefWindowProcW(h, m, w, l);
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      // Where there is an edit child it holds the text, including what was typed and is in no list
      // item.
      if (s->edit != nullptr) return SendMessageW(s->edit, m, w, l);
      return DefWindowProcW(h, m, w, l);
    case WM_COMMAND: {
      const HWND from = reinterpret_cast<HWND>(l);
      const UINT code = HIWORD(w);
      // The null test matters when l is 0, which would otherwise match a missing list.
      if (from == s->list && s->list != nullptr) {
        if (code == LBN_SELCHANGE) {
          ShowSelection(h, s);
          NotifyParent(h, CBN_SELCHANGE);
        } else if (code == LBN_DBLCLK && s->dropped) {
          // Goes out before Drop sends CBN_CLOSEUP, so the parent knows the choice stands when the
          // list closes; WM_KEYDOWN keeps the same order.
          NotifyParent(h, CBN_SELENDOK);
          Drop(h, s, false);
        }
      } else if (from == s->edit && s->edit != nullptr) {
        if (code == EN_CHANGE) NotifyParent(h, CBN_EDITCHANGE);
        if (code == EN_UPDATE) NotifyParent(h, CBN_EDITUPDATE);
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
      SetFocus(s->edit != nullptr ? s->edit : h);
      Drop(h, s, !s->dropped);
      return 0;
    case WM_KEYDOWN:
      if (w == VK_F4) {
        Drop(h, s, !s->dropped);
      } else if (s->dropped && (w == VK_RETURN || w == VK_ESCAPE)) {
        // The arrow keys change the selection while the list is open, so Escape has to undo it. A
        // sel_at_drop of -1 goes back to no selection.
        if (w == VK_ESCAPE && s->sel_at_drop != CurSel(s)) {
          ToList(s, LB_SETCURSEL, static_cast<WPARAM>(s->sel_at_drop), 0);
          ShowSelection(h, s);
        }
        NotifyParent(h, w == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
        Drop(h, s, false);
      } else if (w == VK_UP || w == VK_DOWN) {
        Step(h, s, w == VK_UP ? -1 : 1);
      } else if (w == VK_HOME || w == VK_END) {
        Step(h, s, w == VK_HOME ? -0x7FFF : 0x7FFF);
      }
      return 0;
    // Just the sign of the turn counts: each message moves one item, upwards for a positive value.
    case WM_MOUSEWHEEL:
      // A turn of the wheel moves the selection of a closed combo box.
      if (!s->dropped) Step(h, s, static_cast<short>(HIWORD(w)) > 0 ? -1 : 1);
      return 0;
    case WM_SETFOCUS:
      // Passes the focus on to the edit child, except when it comes from there, as it would
      // otherwise be sent straight back.
      if (s->edit != nullptr && reinterpret_cast<HWND>(w) != s->edit) {
        SetFocus(s->edit);
        return 0;
      }
      s->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      // An open list would otherwise stay on screen above other windows, being topmost.
      if (s->dropped) Drop(h, s, false);
      InvalidateRect(h, nullptr, TRUE);
      NotifyParent(h, CBN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

}  // namespace

WNDPROC ComboBoxWindowProc() { return ComboProc; }

BOOL GetComboBoxInfo(HWND combo, COMBOBOXINFO* out) {
  if (out == nullptr || !IsWindow(combo)) return FALSE;
  const auto proc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(combo, GCLP_WNDPROC));
  // Must come before StateOf, since another class keeps a different state. The class's procedure
  // is compared, not the window's, so a subclassed combo box still passes.
  if (proc != &ComboProc) return FALSE;
  auto* s = StateOf<ComboState>(combo);
  RECT r;
  GetClientRect(combo, &r);
  // Client coordinates, the same inner rectangle Paint hands to the owner of an owner-drawn field.
  out->rcItem = RECT{r.left + 1, r.top + 1, r.right - kButtonWidth - 1, r.bottom - 1};
  out->rcButton = RECT{r.right - kButtonWidth, r.top, r.right, r.bottom};
  out->stateButton = s->dropped ? 0x8 : 0;  // pressed while dropped
  out->hwndCombo = combo;
  out->hwndItem = s->edit != nullptr ? s->edit : combo;
  out->hwndList = s->list;
  return TRUE;
}

}  // namespace zel::ui
