// The list view in report mode: a header child for the columns, rows of
// items with subitems (or owner data asked by LVN_GETDISPINFO), states that
// change by clicks, keys and LVM_SETITEMSTATE (LVN_ITEMCHANGING may refuse,
// LVN_ITEMCHANGED tells), owner-drawn rows measured when the list is made
// or moved, grid lines, full-row selection and vertical scrolling.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// A stored item. texts may be shorter than the number of columns; CellText gives an empty text for
// what is missing.
struct Row {
  std::vector<std::u16string> texts;  // one per subitem
  int image = -1;
  LPARAM param = 0;
  UINT state = 0;
};

// Per-window state for two kinds of list. Ordinary lists use rows; owner-data lists use
// virtual_count and virtual_state, which must keep the same length. Code reaches them through
// Count and StateRef so that it need not care which kind it has.
struct ListViewState : StateBase {
  HWND header = nullptr;
  std::vector<Row> rows;
  int virtual_count = 0;  // owner data
  // Selection and focus bits are kept here even though the parent holds the texts.
  std::vector<UINT> virtual_state;
  // The first row shown: an item index in report view, but a row of cells in the icon view.
  int top = 0;
  // 0 makes RowHeight measure on its next call, which is how a font or image list change takes
  // effect.
  int row_height = 0;
  DWORD ex_style = 0;
  // CLR_DEFAULT is looked up as the system window colour at each paint; CLR_NONE leaves the
  // background unfilled.
  COLORREF back = CLR_DEFAULT;
  // Borrowed handles: LVM_SETIMAGELIST hands the replaced one back to its caller, and nothing here
  // destroys either list.
  HIMAGELIST small = nullptr;
  HIMAGELIST normal = nullptr;
  int spacing_x = 0, spacing_y = 0;  // icon view; 0: the default
  bool focused = false;
};

bool IconView(HWND h) { return (StyleOf(h) & LVS_TYPEMASK) == LVS_ICON; }

// The icon view's cell: the spacing set, else the image's width plus room
// for a label (at least 75) by the image, the label and margins.
SIZE IconCell(HWND h, ListViewState* s) {
  const int icon_w = s->normal != nullptr ? s->normal->cx : GetSystemMetrics(SM_CXICON);
  const int icon_h = s->normal != nullptr ? s->normal->cy : GetSystemMetrics(SM_CYICON);
  // With 32 by 32 images and text 13 high, the default cell is 75 by 57; images 64 wide widen it
  // to 80.
  const int cx = s->spacing_x > 0 ? s->spacing_x : std::max(75, icon_w + 16);
  const int cy = s->spacing_y > 0 ? s->spacing_y : icon_h + TextHeight(h, s) + 12;
  return SIZE{cx, cy};
}

int IconColumns(HWND h, ListViewState* s) {
  RECT c;
  GetClientRect(h, &c);
  // At least one column, since IconRect and RowCount divide by the result. A width of 320 with
  // cells of 75 gives 4.
  return std::max(1, static_cast<int>(c.right / IconCell(h, s).cx));
}

// The cell of item i in client coordinates (rows from the first shown).
RECT IconRect(HWND h, ListViewState* s, int i) {
  const SIZE cell = IconCell(h, s);
  const int cols = IconColumns(h, s);
  // With 4 columns, cells of 75 by 57 and top 0, item 6 is in column 2 of row 1, at (150, 57).
  // Rows above top get a negative y.
  const int x = (i % cols) * cell.cx, y = (i / cols - s->top) * cell.cy;
  return RECT{x, y, x + cell.cx, y + cell.cy};
}

bool OwnerData(HWND h) { return (StyleOf(h) & LVS_OWNERDATA) != 0; }
int Count(HWND h, ListViewState* s) { return OwnerData(h) ? s->virtual_count : static_cast<int>(s->rows.size()); }
// Gives a reference so that ChangeState can write the bits in place, whichever store holds them.
// The index is not checked: callers must pass 0 to Count - 1.
UINT& StateRef(HWND h, ListViewState* s, int i) {
  return OwnerData(h) ? s->virtual_state[static_cast<std::size_t>(i)] : s->rows[static_cast<std::size_t>(i)].state;
}

int HeaderHeight(ListViewState* s) {
  // A hidden header takes no room. It is created hidden for LVS_NOCOLUMNHEADER and in the icon
  // view.
  if (s->header == nullptr || !IsWindowVisible(s->header)) return 0;
  RECT r;
  GetWindowRect(s->header, &r);
  return r.bottom - r.top;
}

void Measure(HWND h, ListViewState* s) {
  const int text = TextHeight(h, s) + 2;
  if (StyleOf(h) & LVS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mi;
    mi.CtlType = ODT_LISTVIEW;
    mi.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
    // Preset to the text height plus 2, which stands if the parent does not answer.
    mi.itemHeight = static_cast<UINT>(text);
    if (HWND p = GetParent(h)) SendMessageW(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
    // Never below 1, because page size and hit testing divide by the row height.
    s->row_height = std::max(1, static_cast<int>(mi.itemHeight));
  } else {
    // A small image list asks for at least 16: text 13 high gives rows of 15 without one and 16
    // with it.
    s->row_height = std::max(text, s->small != nullptr ? 16 : 0);
  }
}

int RowHeight(HWND h, ListViewState* s) {
  if (s->row_height <= 0) Measure(h, s);
  return s->row_height;
}

// Whole rows that fit, the header's height taken off in report view: 200 high with a header of 19
// and rows of 16 gives 11. The minimum of 1 keeps paging and clamping sensible in a tiny window.
int PerPage(HWND h, ListViewState* s) {
  RECT r;
  GetClientRect(h, &r);
  if (IconView(h)) return std::max(1, static_cast<int>((r.bottom - r.top) / IconCell(h, s).cy));
  return std::max(1, (r.bottom - r.top - HeaderHeight(s)) / RowHeight(h, s));
}

// Rows: items in report view, rows of cells in the icon view.
int RowCount(HWND h, ListViewState* s) {
  if (!IconView(h)) return Count(h, s);
  const int cols = IconColumns(h, s);
  // Rounds up so that a part-filled last row counts: 10 items in 4 columns make 3 rows.
  return (Count(h, s) + cols - 1) / cols;
}

void SetTop(HWND h, ListViewState* s, int top) {
  // Both counts are in rows of the present view, so the same clamp serves report and icon view and
  // keeps the last page full. Callers pass the present top to settle it after the number of items
  // has dropped.
  top = std::clamp(top, 0, std::max(0, RowCount(h, s) - PerPage(h, s)));
  if (top == s->top) return;
  s->top = top;
  InvalidateRect(h, nullptr, TRUE);
}

void EnsureVisible(HWND h, ListViewState* s, int i) {
  // top counts rows, so in the icon view the item index is turned into its row before the
  // comparison.
  if (IconView(h)) i /= IconColumns(h, s);
  if (i < s->top) SetTop(h, s, i);
  else if (i >= s->top + PerPage(h, s)) SetTop(h, s, i - PerPage(h, s) + 1);
}

// The header child owns the columns; the list keeps no copy and asks for count and widths whenever
// it needs them. Before the header exists the count is 0.
int Columns(ListViewState* s) { return s->header != nullptr ? static_cast<int>(SendMessageW(s->header, HDM_GETITEMCOUNT, 0, 0)) : 0; }
int ColumnWidth(ListViewState* s, int c) {
  HDITEMW hd;
  hd.mask = HDI_WIDTH;
  return SendMessageW(s->header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hd)) ? hd.cxy : 0;
}

// The text of a cell: stored, or asked of the parent for owner data.
std::u16string CellText(HWND h, ListViewState* s, int i, int sub) {
  if (!OwnerData(h)) {
    const Row& r = s->rows[static_cast<std::size_t>(i)];
    // Rows hold only the subitems that were set, so a column beyond them reads as blank.
    return static_cast<std::size_t>(sub) < r.texts.size() ? r.texts[static_cast<std::size_t>(sub)] : u"";
  }
  char16_t buf[260] = {};
  NMLVDISPINFOW di;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  // The parent may fill this buffer or put its own pointer in its place; either way the text is
  // read from pszText after the call.
  di.item.pszText = buf;
  di.item.cchTextMax = 260;
  NotifyParent(h, &di.hdr, LVN_GETDISPINFOW);
  if (di.item.pszText == nullptr) return u"";
  // The parent may point at its own text; it is read up to its terminator.
  std::u16string out;
  // The 4096 limit bounds the read of the parent's text.
  for (const char16_t* p = di.item.pszText; *p != 0 && out.size() < 4096; ++p) out.push_back(*p);
  return out;
}

// Changes an item's state bits; false when the parent refused.
bool ChangeState(HWND h, ListViewState* s, int i, UINT state, UINT mask) {
  UINT& cur = StateRef(h, s, i);
  // Only bits in mask change: setting LVIS_SELECTED under a mask of the same bit leaves
  // LVIS_FOCUSED as it was.
  const UINT next = (cur & ~mask) | (state & mask);
  // An unchanged state counts as success and sends nothing, so loops over all items notify the
  // parent only about real changes.
  if (next == cur) return true;
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uNewState = next;
  nm.uOldState = cur;
  nm.uChanged = LVIF_STATE;
  nm.lParam = OwnerData(h) ? 0 : s->rows[static_cast<std::size_t>(i)].param;
  // Asked before the new state is stored; a nonzero answer refuses it, and neither the repaint nor
  // LVN_ITEMCHANGED follows.
  if (NotifyParent(h, &nm.hdr, LVN_ITEMCHANGING) != 0) return false;
  cur = next;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, &nm.hdr, LVN_ITEMCHANGED);
  return true;
}

// A click or key on an item: it alone selected and focused (Ctrl toggles
// in a multi-selection list).
void Pick(HWND h, ListViewState* s, int i) {
  const bool toggle = !(StyleOf(h) & LVS_SINGLESEL) && GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
  // The other items give up their focus, and without Ctrl their selection, before item i gains its
  // own. The parent thus hears of the losses first, and it may refuse any one of them without
  // stopping the rest.
  for (int k = 0; k < Count(h, s); ++k) {
    if (k == i) continue;
    UINT keep = StateRef(h, s, k);
    if (!toggle) keep &= ~LVIS_SELECTED;
    keep &= ~LVIS_FOCUSED;
    ChangeState(h, s, k, keep, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // With Ctrl the selected bit is flipped, so a second Ctrl click deselects the item; the focus
  // moves to it in both cases.
  const UINT sel = toggle ? (StateRef(h, s, i) ^ LVIS_SELECTED) & LVIS_SELECTED : LVIS_SELECTED;
  ChangeState(h, s, i, sel | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  EnsureVisible(h, s, i);
}

int Focused(HWND h, ListViewState* s) {
  for (int k = 0; k < Count(h, s); ++k)
    if (StateRef(h, s, k) & LVIS_FOCUSED) return k;
  return -1;
}

void PaintIcons(HWND h, ListViewState* s, HDC dc) {
  RECT c;
  GetClientRect(h, &c);
  const COLORREF back = s->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->back;
  if (s->back != CLR_NONE) FillSolid(dc, c, back);
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  // Without the focus the selection is kept but not shown, unless the list has LVS_SHOWSELALWAYS.
  const bool show_sel = s->focused || (StyleOf(h) & LVS_SHOWSELALWAYS);
  const int th = TextHeight(h, s);
  for (int i = 0; i < Count(h, s); ++i) {
    const RECT cell = IconRect(h, s, i);
    // Cells run downwards in item order, so those above the view are skipped and the first one
    // below it ends the loop.
    if (cell.bottom <= 0) continue;
    if (cell.top >= c.bottom) break;
    const Row* row = OwnerData(h) ? nullptr : &s->rows[static_cast<std::size_t>(i)];
    const UINT st = StateRef(h, s, i);
    const int icon_w = s->normal != nullptr ? s->normal->cx : 0;
    // A height is taken even without an image list, so labels sit at the same place whether or not
    // there are images.
    const int icon_h = s->normal != nullptr ? s->normal->cy : GetSystemMetrics(SM_CYICON);
    const bool selected = (st & LVIS_SELECTED) && show_sel;
    // Owner-data items have no row here and are drawn with their label alone.
    if (s->normal != nullptr && row != nullptr && row->image >= 0)
      ImageList_Draw(s->normal, row->image, dc, cell.left + (cell.right - cell.left - icon_w) / 2, cell.top + 2,
                     selected ? ILD_SELECTED : ILD_NORMAL);
    const std::u16string text = CellText(h, s, i, 0);
    // The label is as wide as its text plus 4, but at most the cell less 2; a longer text ends in
    // an ellipsis.
    const int tw = std::min(static_cast<int>(cell.right - cell.left) - 2, TextWidth(h, s, text) + 4);
    const int tx = cell.left + (cell.right - cell.left - tw) / 2;
    const RECT label{tx, cell.top + icon_h + 4, tx + tw, cell.top + icon_h + 4 + th + 2};
    if (selected) FillSolid(dc, label, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT t{label.left + 2, label.top + 1, label.right - 2, label.bottom - 1};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t,
              DT_SINGLELINE | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  }
}

// A click on no item in the icon view: the selection goes (the parent may
// keep any of it).
void ClearSelection(HWND h, ListViewState* s) {
  for (int k = 0; k < Count(h, s); ++k)
    if (StateRef(h, s, k) & LVIS_SELECTED) ChangeState(h, s, k, 0, LVIS_SELECTED);
}

void Paint(HWND h, ListViewState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  // The icon view leaves early, so it makes its own EndPaint call to match BeginPaint.
  if (IconView(h)) {
    PaintIcons(h, s, dc);
    EndPaint(h, &ps);
    return;
  }
  RECT c;
  GetClientRect(h, &c);
  const COLORREF back = s->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->back;
  if (s->back != CLR_NONE) FillSolid(dc, c, back);
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  // At least one column is drawn: a list without any shows its first text across the full client
  // width.
  const int top = HeaderHeight(s), rh = RowHeight(h, s), cols = std::max(1, Columns(s));
  const bool full_row = (s->ex_style & LVS_EX_FULLROWSELECT) != 0;
  const bool show_sel = s->focused || (StyleOf(h) & LVS_SHOWSELALWAYS);
  int total = 0;
  for (int k = 0; k < cols; ++k) total += Columns(s) > 0 ? ColumnWidth(s, k) : c.right;
  for (int i = s->top; i < Count(h, s); ++i) {
    const int y = top + (i - s->top) * rh;
    if (y >= c.bottom) break;
    const RECT row{0, y, total, y + rh};
    const UINT st = StateRef(h, s, i);
    if (StyleOf(h) & LVS_OWNERDRAWFIXED) {
      DRAWITEMSTRUCT d;
      d.CtlType = ODT_LISTVIEW;
      d.CtlID = static_cast<UINT>(GetDlgCtrlID(h));
      d.itemID = static_cast<UINT>(i);
      d.itemAction = ODA_DRAWENTIRE;
      // Owner-drawn rows are told they are selected even when the list lacks the focus; the focus
      // state, though, needs both.
      d.itemState = ((st & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((st & LVIS_FOCUSED) && s->focused ? ODS_FOCUS : 0);
      d.hwndItem = h;
      d.hDC = dc;
      d.rcItem = row;
      // Stored items pass the lParam they were given; for owner data the parent goes by itemID.
      d.itemData = OwnerData(h) ? 0 : static_cast<std::uintptr_t>(s->rows[static_cast<std::size_t>(i)].param);
      SendMessageW(GetParent(h), WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
      continue;
    }
    const bool selected = (st & LVIS_SELECTED) && show_sel;
    int x = 0;
    for (int k = 0; k < cols; ++k) {
      const int w = Columns(s) > 0 ? ColumnWidth(s, k) : c.right;
      RECT cell{x, y, x + w, y + rh};
      if (k == 0 && s->small != nullptr && !OwnerData(h) && s->rows[static_cast<std::size_t>(i)].image >= 0) {
        ImageList_Draw(s->small, s->rows[static_cast<std::size_t>(i)].image, dc, x + 1, y, ILD_NORMAL);
        // Moved before the highlight is filled, so both the highlight and the text start to the
        // right of the image.
        cell.left += 18;
      }
      // Without LVS_EX_FULLROWSELECT only the first column shows the selection; text colour
      // follows the same test.
      if (selected && (k == 0 || full_row)) FillSolid(dc, cell, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(selected && (k == 0 || full_row) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      const std::u16string text = CellText(h, s, i, k);
      RECT t{cell.left + 3, cell.top, cell.right - 3, cell.bottom};
      DrawTextW(dc, text.data(), static_cast<int>(text.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      x += w;
    }
    if (s->ex_style & LVS_EX_GRIDLINES)
      FillSolid(dc, RECT{0, y + rh - 1, total, y + rh}, GetSysColor(COLOR_BTNFACE));
  }
  // Drawn after the rows, so the column lines lie over them, owner-drawn ones included, and run
  // down to the client's bottom edge below the last item.
  if (s->ex_style & LVS_EX_GRIDLINES) {
    int x = 0;
    for (int k = 0; k < Columns(s); ++k) {
      x += ColumnWidth(s, k);
      // The line takes the last pixel inside the column, not the first of the next.
      FillSolid(dc, RECT{x - 1, top, x, c.bottom}, GetSysColor(COLOR_BTNFACE));
    }
  }
  EndPaint(h, &ps);
}

// Copies what fits and always terminates it: "Folder" into a size of 5 becomes "Fold". With no
// buffer or no size nothing is written and the answer is false.
bool CopyText(const std::u16string& text, char16_t* out, int size) {
  if (out == nullptr || size <= 0) return false;
  const std::size_t k = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size) - 1);
  std::copy_n(text.data(), k, out);
  out[k] = 0;
  return true;
}

// Handles one message; ListViewProc calls it and then updates the scroll bar. CommonMessage is
// asked before the switch and ends the matter if it takes the message.
LRESULT ListViewProcMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<ListViewState>(h);
  LRESULT r = 0;
  if (m == WM_SETFONT && s->header != nullptr) {
    SendMessageW(s->header, m, w, l);
    // The header's new height depends on the font, so the font is stored before TextHeight is
    // asked, ahead of the common handling.
    s->font = reinterpret_cast<HFONT>(w);
    RECT c;
    GetClientRect(h, &c);
    SetWindowPos(s->header, nullptr, 0, 0, c.right, TextHeight(h, s) + 6, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (CommonMessage(h, s, m, w, l, &r)) {
    // Plain rows are measured again with the new font on next use; owner-drawn ones keep the
    // height the parent gave.
    if (m == WM_SETFONT && !(StyleOf(h) & LVS_OWNERDRAWFIXED)) s->row_height = 0;
    return r;
  }
  const int n = Count(h, s);
  auto valid = [&](std::intptr_t i) { return i >= 0 && i < n; };
  switch (m) {
    case WM_CREATE: {
      RECT c;
      GetClientRect(h, &c);
      // The header is made even when it stays hidden, because it is where the columns are stored.
      const DWORD style = WS_CHILD | ((StyleOf(h) & LVS_NOCOLUMNHEADER) || IconView(h) ? 0 : WS_VISIBLE);
      s->header = CreateWindowExW(0, WC_HEADERW(), u"", style, 0, 0, c.right, TextHeight(h, s) + 6, h, nullptr, nullptr, nullptr);
      // For an owner-drawn list this sends WM_MEASUREITEM while the window is still being created,
      // so the parent must be ready to answer by then.
      Measure(h, s);
      return 0;
    }
    case WM_WINDOWPOSCHANGED:
      // Owner-drawn rows are measured again when the list is moved or sized.
      if (StyleOf(h) & LVS_OWNERDRAWFIXED) Measure(h, s);
      return DefWindowProcW(h, m, w, l);
    case WM_NOTIFY: {
      // The header's notifications go on to the parent; a click is a column click.
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr->hwndFrom != s->header) return 0;
      // The parent gets LVN_COLUMNCLICK with the column in iSubItem, and after that the header's
      // own notification too.
      if (hdr->code == HDN_ITEMCLICKW) {
        NMLISTVIEW nm;
        nm.iSubItem = reinterpret_cast<NMHEADERW*>(l)->iItem;
        NotifyParent(h, &nm.hdr, LVN_COLUMNCLICK);
      }
      // A column's width or text may have changed, which alters every row below it.
      if (hdr->code == HDN_ITEMCHANGEDW) InvalidateRect(h, nullptr, TRUE);
      HWND parent = GetParent(h);
      // The parent's answer goes back to the header as the result of its notification.
      return parent != nullptr ? SendMessageW(parent, WM_NOTIFY, w, l) : 0;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(s->header);
    case LVM_SETBKCOLOR: s->back = static_cast<COLORREF>(l); InvalidateRect(h, nullptr, TRUE); return TRUE;
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(s->back == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->back);
    case LVM_SETIMAGELIST: {
      // Only icon cells depend on this list and they are computed afresh each time, so no cached
      // height needs dropping.
      if (w == LVSIL_NORMAL) {
        HIMAGELIST old = s->normal;
        s->normal = reinterpret_cast<HIMAGELIST>(l);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
      }
      if (w != LVSIL_SMALL) return 0;
      HIMAGELIST old = s->small;
      s->small = reinterpret_cast<HIMAGELIST>(l);
      // A small image list can raise the minimum row height; owner-drawn rows keep the parent's
      // measure.
      if (!(StyleOf(h) & LVS_OWNERDRAWFIXED)) s->row_height = 0;
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return w == LVSIL_SMALL ? reinterpret_cast<LRESULT>(s->small)
             : w == LVSIL_NORMAL ? reinterpret_cast<LRESULT>(s->normal)
                                 : 0;
    case LVM_SETICONSPACING: {
      // cx and cy of -1 (or 0) go back to the default; answers the old ones.
      const SIZE old = IconCell(h, s);
      const auto v = static_cast<std::uintptr_t>(l);
      // Going through short restores the sign of each half: a word of 0xFFFF becomes -1 and so
      // selects the default.
      const int cx = static_cast<short>(LOWORD(v)), cy = static_cast<short>(HIWORD(v));
      s->spacing_x = cx > 0 ? cx : 0;
      s->spacing_y = cy > 0 ? cy : 0;
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(old.cx), static_cast<WORD>(old.cy)));
    }
    case LVM_GETSTRINGWIDTHW: {
      const auto* text = reinterpret_cast<const char16_t*>(l);
      return text != nullptr ? TextWidth(h, s, text) : 0;
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      const DWORD old = s->ex_style;
      // A mask of 0 means every bit is replaced; otherwise only the masked ones change, so one
      // style can be switched without knowing the others.
      const DWORD mask = w != 0 ? static_cast<DWORD>(w) : 0xFFFFFFFF;
      s->ex_style = (s->ex_style & ~mask) | (static_cast<DWORD>(l) & mask);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return s->ex_style;
    case LVM_INSERTCOLUMNW: {
      const auto* col = reinterpret_cast<const LVCOLUMNW*>(l);
      if (col == nullptr) return -1;
      HDITEMW hd;
      // Only the fields the caller marked are handed on, so unmarked ones are never read by the
      // header.
      if (col->mask & LVCF_WIDTH) { hd.mask |= HDI_WIDTH; hd.cxy = col->cx; }
      if (col->mask & LVCF_TEXT) { hd.mask |= HDI_TEXT; hd.pszText = col->pszText; }
      if (col->mask & LVCF_FMT) { hd.mask |= HDI_FORMAT; hd.fmt = col->fmt; }
      const LRESULT at = SendMessageW(s->header, HDM_INSERTITEMW, w, reinterpret_cast<LPARAM>(&hd));
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case LVM_SETCOLUMNW:
    case LVM_GETCOLUMNW: {
      auto* col = reinterpret_cast<LVCOLUMNW*>(l);
      if (col == nullptr) return FALSE;
      HDITEMW hd;
      hd.mask = ((col->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0) |
                ((col->mask & LVCF_FMT) ? HDI_FORMAT : 0);
      // The structure is seeded from the caller's for reading as well as writing. When a width or
      // format is not asked for, the copy back below therefore returns the caller's own value.
      // Text needs no copy, since the header is given the caller's buffer.
      hd.cxy = col->cx;
      hd.pszText = col->pszText;
      hd.cchTextMax = col->cchTextMax;
      hd.fmt = col->fmt;
      const LRESULT ok = SendMessageW(s->header, m == LVM_SETCOLUMNW ? HDM_SETITEMW : HDM_GETITEMW, w, reinterpret_cast<LPARAM>(&hd));
      if (m == LVM_GETCOLUMNW) {
        col->cx = hd.cxy;
        col->fmt = hd.fmt;
      }
      InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case LVM_DELETECOLUMN: return SendMessageW(s->header, HDM_DELETEITEM, w, 0);
    // A column past the last answers 0 without asking the header.
    case LVM_GETCOLUMNWIDTH: return static_cast<int>(w) < Columns(s) ? ColumnWidth(s, static_cast<int>(w)) : 0;
    case LVM_SETCOLUMNWIDTH: {
      HDITEMW hd;
      hd.mask = HDI_WIDTH;
      hd.cxy = static_cast<int>(l);
      const LRESULT ok = SendMessageW(s->header, HDM_SETITEMW, w, reinterpret_cast<LPARAM>(&hd));
      InvalidateRect(h, nullptr, TRUE);
      return ok;
    }
    case LVM_SETITEMCOUNT:
      // A list that stores its items takes its count from rows, so the request is accepted without
      // effect.
      if (!OwnerData(h)) return TRUE;
      s->virtual_count = std::max(0, static_cast<int>(w));
      // Setting the count drops all selection and focus, even if the number stays the same. The
      // states must be resized here, as StateRef indexes them up to virtual_count.
      s->virtual_state.assign(static_cast<std::size_t>(s->virtual_count), 0);
      SetTop(h, s, s->top);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETITEMCOUNT: return n;
    case LVM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const LVITEMW*>(l);
      // Only whole items can be inserted; subitems are set later by LVM_SETITEMW or
      // LVM_SETITEMTEXTW. Owner-data lists have no rows to insert into.
      if (item == nullptr || OwnerData(h) || item->iSubItem != 0) return -1;
      Row row;
      row.texts.push_back((item->mask & LVIF_TEXT) && item->pszText != nullptr ? item->pszText : u"");
      if (item->mask & LVIF_IMAGE) row.image = item->iImage;
      if (item->mask & LVIF_PARAM) row.param = item->lParam;
      // The first state is stored directly, without the change notifications that ChangeState
      // would send.
      if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
      // An index past the end appends and a negative one inserts at the front; the position really
      // used is returned.
      const int at = std::clamp(item->iItem, 0, n);
      s->rows.insert(s->rows.begin() + at, std::move(row));
      InvalidateRect(h, nullptr, TRUE);
      return at;
    }
    case LVM_SETITEMW:
    case LVM_SETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(l);
      // LVM_SETITEMW carries the index in the structure, LVM_SETITEMTEXTW in wParam. A null
      // structure gives -1 here and fails the test below.
      const std::intptr_t i = m == LVM_SETITEMW ? (item != nullptr ? item->iItem : -1) : static_cast<std::intptr_t>(w);
      if (item == nullptr || !valid(i) || OwnerData(h) || item->iSubItem < 0) return FALSE;
      Row& row = s->rows[static_cast<std::size_t>(i)];
      if (m == LVM_SETITEMTEXTW || (item->mask & LVIF_TEXT)) {
        // Grows the row on demand: setting subitem 3 on a row with one text makes four, the two
        // between them empty.
        if (row.texts.size() <= static_cast<std::size_t>(item->iSubItem)) row.texts.resize(static_cast<std::size_t>(item->iSubItem) + 1);
        row.texts[static_cast<std::size_t>(item->iSubItem)] = item->pszText != nullptr ? item->pszText : u"";
      }
      // Image, lParam and state belong to the whole row, so they are taken only with subitem 0.
      if (m == LVM_SETITEMW && item->iSubItem == 0) {
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        // The state goes through ChangeState, so the parent can refuse it; the message still
        // answers TRUE.
        if (item->mask & LVIF_STATE) ChangeState(h, s, static_cast<int>(i), item->state, item->stateMask);
      }
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMW: {
      auto* item = reinterpret_cast<LVITEMW*>(l);
      if (item == nullptr || !valid(item->iItem)) return FALSE;
      if (item->mask & LVIF_TEXT) CopyText(CellText(h, s, item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
      // For owner data iImage and lParam are left as the caller had them.
      if (!OwnerData(h)) {
        const Row& row = s->rows[static_cast<std::size_t>(item->iItem)];
        if (item->mask & LVIF_IMAGE) item->iImage = row.image;
        if (item->mask & LVIF_PARAM) item->lParam = row.param;
      }
      if (item->mask & LVIF_STATE) item->state = StateRef(h, s, item->iItem) & item->stateMask;
      return TRUE;
    }
    case LVM_GETITEMTEXTW: {
      auto* item = reinterpret_cast<LVITEMW*>(l);
      if (item == nullptr || !valid(static_cast<std::intptr_t>(w)) || item->pszText == nullptr || item->cchTextMax <= 0) return 0;
      CopyText(CellText(h, s, static_cast<int>(w), item->iSubItem), item->pszText, item->cchTextMax);
      // The length of what was copied, so a text cut to the buffer reports its shortened length.
      return static_cast<LRESULT>(std::char_traits<char16_t>::length(item->pszText));
    }
    case LVM_SETITEMSTATE: {
      const auto* item = reinterpret_cast<const LVITEMW*>(l);
      if (item == nullptr) return FALSE;
      const auto i = static_cast<std::intptr_t>(w);
      // -1 applies the change to every item; single refusals are passed over and the answer is
      // TRUE.
      if (i == -1) {
        for (int k = 0; k < n; ++k) ChangeState(h, s, k, item->state, item->stateMask);
        return TRUE;
      }
      // One selected item at most in a single-selection list.
      if (valid(i) && (StyleOf(h) & LVS_SINGLESEL) && (item->stateMask & item->state & LVIS_SELECTED)) {
        // The old selection must go first. If the parent refuses to let it go, the new item is not
        // selected and the call fails, so two items are never selected by this path.
        for (int k = 0; k < n; ++k)
          if (k != i && (StateRef(h, s, k) & LVIS_SELECTED) && !ChangeState(h, s, k, 0, LVIS_SELECTED)) return FALSE;
      }
      return valid(i) && ChangeState(h, s, static_cast<int>(i), item->state, item->stateMask) ? TRUE : FALSE;
    }
    case LVM_GETITEMSTATE: return valid(static_cast<std::intptr_t>(w)) ? StateRef(h, s, static_cast<int>(w)) & static_cast<UINT>(l) : 0;
    case LVM_GETSELECTEDCOUNT: {
      int k = 0;
      for (int i = 0; i < n; ++i) k += (StateRef(h, s, i) & LVIS_SELECTED) ? 1 : 0;
      return k;
    }
    case LVM_GETNEXTITEM: {
      // When both flags are given, an item must have both; with neither, the very next item
      // matches.
      const UINT want = static_cast<UINT>(l) & (LVNI_SELECTED | LVNI_FOCUSED);
      // The search begins after w and does not wrap, so -1 starts at item 0 and feeding each
      // result back walks through all matches.
      for (int i = static_cast<int>(static_cast<std::intptr_t>(w)) + 1; i < n; ++i)
        if ((StateRef(h, s, i) & want) == want) return i;
      return -1;
    }
    case LVM_DELETEITEM:
      if (!valid(static_cast<std::intptr_t>(w)) || OwnerData(h)) return FALSE;
      s->rows.erase(s->rows.begin() + static_cast<std::ptrdiff_t>(w));
      // With one item fewer the view may stand past the last full page, so top is clamped again.
      SetTop(h, s, s->top);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      s->rows.clear();
      // Owner-data lists are emptied as well: their count and states go together.
      s->virtual_count = 0;
      s->virtual_state.clear();
      s->top = 0;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETTOPINDEX: return s->top;
    case LVM_GETCOUNTPERPAGE: return PerPage(h, s);
    case LVM_ENSUREVISIBLE:
      if (!valid(static_cast<std::intptr_t>(w))) return FALSE;
      EnsureVisible(h, s, static_cast<int>(w));
      return TRUE;
    case LVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(l);
      if (rc == nullptr || !valid(static_cast<std::intptr_t>(w))) return FALSE;
      if (IconView(h)) {
        *rc = IconRect(h, s, static_cast<int>(w));
        return TRUE;
      }
      RECT c;
      GetClientRect(h, &c);
      // Rows above the first shown get a y above the header's lower edge, and it can be negative.
      const int y = HeaderHeight(s) + (static_cast<int>(w) - s->top) * RowHeight(h, s);
      *rc = RECT{0, y, c.right, y + RowHeight(h, s)};
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      if (IconView(h)) {
        const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const SIZE cell = IconCell(h, s);
        const int col = p.x / cell.cx, rowi = p.y / cell.cy + s->top;
        const int i = rowi * IconColumns(h, s) + col;
        // A point right of the last column must be ruled out, or with 4 columns a column of 4
        // would pick the first item of the next row. The signs are tested because small negative
        // values divide to 0.
        if (col < IconColumns(h, s) && p.x >= 0 && p.y >= 0 && i < n) Pick(h, s, i);
        else ClearSelection(h, s);
        return 0;
      }
      const int y = GET_Y_LPARAM(l) - HeaderHeight(s);
      // Points over the header belong to no row.
      if (y < 0) return 0;
      const int i = s->top + y / RowHeight(h, s);
      // A click below the last row leaves the selection as it is in report view, unlike a miss in
      // the icon view.
      if (i < n) Pick(h, s, i);
      return 0;
    }
    case WM_KEYDOWN: {
      if (n == 0) return 0;
      // -1 when no item has the focus; the cases below and the final max turn that into a valid
      // item.
      int i = Focused(h, s);
      // Up and Down move by one row, which in the icon view is as many items as there are columns.
      const int step = IconView(h) ? IconColumns(h, s) : 1;
      switch (w) {
        case VK_LEFT:
          if (!IconView(h)) return 0;
          i = std::max(0, i - 1);
          break;
        case VK_RIGHT:
          if (!IconView(h)) return 0;
          i = std::min(n - 1, i + 1);
          break;
        case VK_UP: i = std::max(0, i - step); break;
        // Without the test for no focus, -1 plus a step of 4 would start at item 3 instead of the
        // first.
        case VK_DOWN: i = std::min(n - 1, i < 0 ? 0 : i + step); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_PRIOR: i = std::max(0, i - PerPage(h, s)); break;
        case VK_NEXT: i = std::min(n - 1, i + PerPage(h, s)); break;
        default: return 0;
      }
      Pick(h, s, std::max(0, i));
      return 0;
    }
    case WM_VSCROLL:
      if (const auto top = ScrolledTop(w, s->top, PerPage(h, s), n)) SetTop(h, s, *top);
      return 0;
    case WM_MOUSEWHEEL: SetTop(h, s, WheelTop(w, s->top)); return 0;
    case WM_SETFOCUS: s->focused = true; InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: s->focused = false; InvalidateRect(h, nullptr, TRUE); return 0;
    // Paint fills the background itself, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

// The vertical bar follows every change of rows, page or first row.
LRESULT ListViewProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const LRESULT r = ListViewProcMessage(h, m, w, l);
  // The message may have ended the window, for instance through a parent's reaction to a
  // notification, so the state is fetched only once the window is known to exist.
  if (MayMoveScrollBar(m) && IsWindow(h)) {
    auto* s = StateOf<ListViewState>(h);
    if (!HasVScroll(h, s)) return r;
    // Rows, not items, are passed, so that in the icon view the bar's range matches top, which
    // counts rows of cells there.
    SyncVScroll(h, s, RowCount(h, s), PerPage(h, s), s->top, false);
  }
  return r;
}

}  // namespace

WNDPROC ListViewWindowProc() { return ListViewProc; }

}  // namespace zel::ui
