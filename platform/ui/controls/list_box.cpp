// The ListBox class: items with texts and data, single, multiple and
// extended selection, owner-drawn items of one height, a horizontal extent,
// vertical scrolling by keys, wheel and WM_VSCROLL, and the LBN_*
// notifications. A combo box's list is one of these.
#include <algorithm>
#include <vector>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

using namespace control;

// One entry. In an owner-drawn list without strings the text stays empty and data holds the value
// given when the item was added.
struct Item {
  std::u16string text;
  std::uintptr_t data = 0;
  bool selected = false;
};

// Per-window state. cur and anchor are indexes into items or -1, so code that inserts or removes
// items has to keep cur on the same item. top is kept between 0 and the last full page by SetTop.
struct ListState : StateBase {
  std::vector<Item> items;
  int cur = -1;     // the single selection; the caret of the others
  // The fixed end of a Shift range in extended selection. A plain or Ctrl click sets it; while it
  // is -1, Shift alone acts as a plain click.
  int anchor = -1;
  int top = 0;
  int item_height = 0;  // 0: the font's
  int extent = 0;
  bool focused = false;
  bool tracking = false;
  // Set for a combo box's dropped list. Styles then come from the combo, notifications go to it,
  // and its parent measures and draws the items.
  HWND combo = nullptr;
};

DWORD ListStyle(HWND h, ListState* s) {
  // A combo box's list takes its owner-draw and sort styles from the combo.
  if (s->combo == nullptr) return StyleOf(h);
  const DWORD cs = StyleOf(s->combo);
  // Only these bits are ever set, so a combo's list has no multiple selection and no LBS_NOSEL,
  // whatever styles its own window carries.
  DWORD st = LBS_NOTIFY;
  if (cs & CBS_OWNERDRAWFIXED) st |= LBS_OWNERDRAWFIXED;
  if (cs & CBS_HASSTRINGS) st |= LBS_HASSTRINGS;
  if (cs & CBS_SORT) st |= LBS_SORT;
  return st;
}

// Owner-drawn lists without LBS_HASSTRINGS are the one kind that keeps no texts; Insert,
// LB_GETTEXT and sorting branch on this.
bool HasStrings(DWORD style) { return !(style & LBS_OWNERDRAWFIXED) || (style & LBS_HASSTRINGS); }
bool MultiSel(DWORD style) { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

void Notify(HWND h, ListState* s, UINT code) {
  if (!(ListStyle(h, s) & LBS_NOTIFY)) return;
  if (s->combo != nullptr) {
    // The combo gets the code straight from its list, with control id 0 and the list's handle to
    // tell it from other commands.
    SendMessageW(s->combo, WM_COMMAND, MAKEWPARAM(0, static_cast<WORD>(code)), reinterpret_cast<LPARAM>(h));
    return;
  }
  NotifyParent(h, code);
}

int ItemHeight(HWND h, ListState* s) {
  if (s->item_height <= 0) {
    if (ListStyle(h, s) & LBS_OWNERDRAWFIXED) {
      MEASUREITEMSTRUCT mi;
      mi.CtlType = s->combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
      HWND ctl = s->combo != nullptr ? s->combo : h;
      mi.CtlID = static_cast<UINT>(GetDlgCtrlID(ctl));
      // The height is preset to the font's, so a parent that leaves the structure alone gets
      // ordinary text rows.
      mi.itemHeight = static_cast<UINT>(TextHeight(h, s));
      if (HWND p = GetParent(ctl)) SendMessageW(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
      s->item_height = static_cast<int>(mi.itemHeight);
    } else {
      s->item_height = TextHeight(h, s);
    }
    // Never below 1, because Visible and ItemAt divide by this height.
    s->item_height = std::max(1, s->item_height);
  }
  return s->item_height;
}

// Counts whole items: a client height of 100 with items of 16 gives 6. The minimum of 1 lets the
// page keys move even in a tiny window.
int Visible(HWND h, ListState* s) {
  RECT r;
  GetClientRect(h, &r);
  return std::max(1, (r.bottom - r.top) / ItemHeight(h, s));
}

// Keeps the last page full: with 20 items and 6 visible, top goes no higher than 14, and it is 0
// when all fit. Callers also pass the present top to clamp it again after a deletion or a resize.
void SetTop(HWND h, ListState* s, int top) {
  const int n = static_cast<int>(s->items.size());
  top = std::clamp(top, 0, std::max(0, n - Visible(h, s)));
  if (top == s->top) return;
  s->top = top;
  InvalidateRect(h, nullptr, TRUE);
}

// Scrolls as little as possible. An item above the view becomes the first row, one below becomes
// the last: with 6 visible from 0, item 9 makes top 4. A negative index, used for no selection,
// leaves the view alone.
void ShowItem(HWND h, ListState* s, int i) {
  if (i < 0) return;
  if (i < s->top) SetTop(h, s, i);
  else if (i >= s->top + Visible(h, s)) SetTop(h, s, i - Visible(h, s) + 1);
}

// Ignores case for ASCII letters only; other characters compare by code unit. The check against
// 128 also keeps the argument of tolower in its valid range. Sorting and searching share this
// order.
int Compare(const std::u16string& a, const std::u16string& b) {
  std::u16string x = a, y = b;
  for (auto& c : x) c = static_cast<char16_t>(c < 128 ? std::tolower(c) : c);
  for (auto& c : y) c = static_cast<char16_t>(c < 128 ? std::tolower(c) : c);
  return x.compare(y);
}

// The first item from start (wrapping) whose text begins with (or is) text.
LRESULT Find(ListState* s, WPARAM start, const char16_t* text, bool exact) {
  if (text == nullptr || s->items.empty()) return LB_ERR;
  const std::u16string want(text);
  const std::size_t n = s->items.size();
  // A start of -1 or past the end begins at item 0, any other at the item after it. With 5 items
  // and start 2 the order is 3, 4, 0, 1, 2, so the start item itself is tried last.
  const std::size_t from = static_cast<std::intptr_t>(start) < 0 || start >= n ? 0 : start + 1;
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (from + k) % n;
    const std::u16string& t = s->items[i].text;
    // For a prefix search the item's text is cut to the wanted length first; a shorter text stays
    // as it is and cannot match.
    const std::u16string head = exact ? t : t.substr(0, want.size());
    if (Compare(head, want) == 0) return static_cast<LRESULT>(i);
  }
  return LB_ERR;
}

// Moves the selection without telling the parent: user actions call Notify afterwards, while
// LB_SETCURSEL stays silent. An index of -1 matches no item and so clears every selected flag in a
// single-selection list.
void SetCur(HWND h, ListState* s, int i) {
  s->cur = i;
  if (!MultiSel(ListStyle(h, s))) {
    for (std::size_t k = 0; k < s->items.size(); ++k) s->items[k].selected = static_cast<int>(k) == i;
  }
  ShowItem(h, s, i);
  InvalidateRect(h, nullptr, TRUE);
}

LRESULT Insert(HWND h, ListState* s, std::intptr_t at, LPARAM l, bool sorted) {
  const DWORD style = ListStyle(h, s);
  Item item;
  if (HasStrings(style)) {
    const auto* t = reinterpret_cast<const char16_t*>(l);
    item.text = t != nullptr ? t : u"";
  } else {
    item.data = static_cast<std::uintptr_t>(l);
  }
  std::size_t pos = s->items.size();
  // Only LB_ADDSTRING asks for sorting, so LB_INSERTSTRING puts an item where it is told even in a
  // sorted list. Equal texts are passed over: "b" added to "a", "B", "c" lands at 2, after its
  // equal.
  if (sorted && (style & LBS_SORT) && HasStrings(style)) {
    pos = 0;
    while (pos < s->items.size() && Compare(s->items[pos].text, item.text) <= 0) ++pos;
  } else if (at >= 0) {
    // A position equal to the count is allowed and appends; anything beyond it fails before the
    // list is touched.
    if (static_cast<std::size_t>(at) > s->items.size()) return LB_ERR;
    pos = static_cast<std::size_t>(at);
  }
  s->items.insert(s->items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(item));
  // Keeps cur on the same item: inserting at 2 while cur is 2 makes it 3. A cur of -1 is below
  // every position and stays.
  if (s->cur >= static_cast<int>(pos)) ++s->cur;
  InvalidateRect(h, nullptr, TRUE);
  return static_cast<LRESULT>(pos);
}

void Paint(HWND h, ListState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  const DWORD style = ListStyle(h, s);
  RECT r;
  GetClientRect(h, &r);
  // A combo box's dropped list asks the combo's parent, as a list of its own
  // asks its parent.
  HBRUSH back = nullptr;
  if (s->combo != nullptr)
    if (HWND owner = GetParent(s->combo))
      back = reinterpret_cast<HBRUSH>(
          SendMessageW(owner, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  // Reached for a list of its own, and for a combo's list whose owner gave no brush.
  if (back == nullptr) back = ParentBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW);
  // The whole client area is filled here because WM_ERASEBKGND only claims to have erased it.
  FillRect(dc, &r, back);
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  const int ih = ItemHeight(h, s);
  for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
    const int y = (i - s->top) * ih;
    // Stops at the first row wholly below the client area; a row cut by the bottom edge is still
    // drawn.
    if (y >= r.bottom) break;
    const RECT ir{0, y, r.right, y + ih};
    const Item& item = s->items[static_cast<std::size_t>(i)];
    if (style & LBS_OWNERDRAWFIXED) {
      DRAWITEMSTRUCT d;
      HWND ctl = s->combo != nullptr ? s->combo : h;
      d.CtlType = s->combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
      d.CtlID = static_cast<UINT>(GetDlgCtrlID(ctl));
      d.itemID = static_cast<UINT>(i);
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = (item.selected ? ODS_SELECTED : 0) | (s->focused && i == s->cur ? ODS_FOCUS : 0) |
                    (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      d.hwndItem = ctl;
      d.hDC = dc;
      d.rcItem = ir;
      d.itemData = item.data;
      // The parent draws the entire item, selection and focus included, so the default drawing
      // below is skipped.
      if (HWND p = GetParent(ctl)) SendMessageW(p, WM_DRAWITEM, d.CtlID, reinterpret_cast<LPARAM>(&d));
      continue;
    }
    if (item.selected) {
      FillSolid(dc, ir, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    TextOutW(dc, 2, y, item.text.data(), static_cast<int>(item.text.size()));
  }
  EndPaint(h, &ps);
}

int ItemAt(HWND h, ListState* s, POINT p) {
  const int i = s->top + p.y / ItemHeight(h, s);
  // The sign is tested apart because -5 / 16 is 0 in C++, which would name the top item for a
  // point above the list.
  return p.y >= 0 && i < static_cast<int>(s->items.size()) ? i : -1;
}

// Applies a click on item i by the list's selection style. The keyboard comes here too: Space in a
// multiple list and the movement keys in an extended one. A miss, passed as -1, changes nothing.
void Click(HWND h, ListState* s, int i) {
  const DWORD style = ListStyle(h, s);
  if (i < 0 || (style & LBS_NOSEL)) return;
  if (style & LBS_MULTIPLESEL) {
    s->items[static_cast<std::size_t>(i)].selected = !s->items[static_cast<std::size_t>(i)].selected;
    s->cur = i;
  } else if (style & LBS_EXTENDEDSEL) {
    const bool shift = GetKeyState(static_cast<int>(VK_SHIFT)) < 0;
    const bool ctrl = GetKeyState(static_cast<int>(VK_CONTROL)) < 0;
    // The anchor stays put, so later Shift clicks turn around it: with anchor 3, a click on 6
    // selects 3 to 6 and then one on 1 selects 1 to 3.
    if (shift && s->anchor >= 0) {
      for (auto& it : s->items) it.selected = false;
      for (int k = std::min(s->anchor, i); k <= std::max(s->anchor, i); ++k) s->items[static_cast<std::size_t>(k)].selected = true;
    } else if (ctrl) {
      s->items[static_cast<std::size_t>(i)].selected = !s->items[static_cast<std::size_t>(i)].selected;
      s->anchor = i;
    } else {
      for (auto& it : s->items) it.selected = false;
      s->items[static_cast<std::size_t>(i)].selected = true;
      s->anchor = i;
    }
    s->cur = i;
  } else {
    // Clicking the current item again changes nothing and sends no LBN_SELCHANGE.
    if (s->cur == i) return;
    SetCur(h, s, i);
    Notify(h, s, LBN_SELCHANGE);
    return;
  }
  ShowItem(h, s, i);
  InvalidateRect(h, nullptr, TRUE);
  Notify(h, s, LBN_SELCHANGE);
}

// Handles one message; ListBoxProc wraps it and updates the scroll bar afterwards. CommonMessage
// goes first, and what it takes never reaches the switch.
LRESULT ListBoxProcMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<ListState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) {
    // Owner-drawn items are measured once, when the list is made.
    if (m == WM_SETFONT && !(ListStyle(h, s) & LBS_OWNERDRAWFIXED)) s->item_height = 0;
    return r;
  }
  const int n = static_cast<int>(s->items.size());
  // WPARAM is unsigned, so an index of -1 turns into a huge value and fails this one test as well.
  auto valid = [&](WPARAM i) { return i < s->items.size(); };
  switch (m) {
    case kListSetCombo:
      s->combo = reinterpret_cast<HWND>(w);
      // The combo decides style, font row and who measures, so a height cached before it was known
      // is dropped and measured again.
      s->item_height = 0;
      ItemHeight(h, s);
      return 0;
    case WM_CREATE:
      if (ListStyle(h, s) & LBS_OWNERDRAWFIXED) ItemHeight(h, s);
      return 0;
    case WM_MOUSEACTIVATE:
      // A combo box's list never takes the activation from the dialog.
      if (s->combo != nullptr) return 3;  // MA_NOACTIVATE
      return DefWindowProcW(h, m, w, l);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING: return Insert(h, s, -1, l, true);
    case LB_INSERTSTRING: return Insert(h, s, static_cast<std::intptr_t>(w), l, false);
    case LB_DELETESTRING:
      if (!valid(w)) return LB_ERR;
      s->items.erase(s->items.begin() + static_cast<std::ptrdiff_t>(w));
      // Deleting the current item leaves none; deleting one before it moves the index down, so cur
      // still names the same item.
      if (s->cur == static_cast<int>(w)) s->cur = -1;
      else if (s->cur > static_cast<int>(w)) --s->cur;
      SetTop(h, s, s->top);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(s->items.size());
    case LB_RESETCONTENT:
      s->items.clear();
      s->cur = s->anchor = -1;
      s->top = 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETCOUNT: return n;
    case LB_GETTEXTLEN: return valid(w) ? static_cast<LRESULT>(s->items[w].text.size()) : LB_ERR;
    case LB_GETTEXT: {
      if (!valid(w) || l == 0) return LB_ERR;
      // Without strings the caller gets the item's data value, written at pointer size, instead of
      // text.
      if (!HasStrings(ListStyle(h, s))) {
        *reinterpret_cast<std::uintptr_t*>(l) = s->items[w].data;
        return sizeof(std::uintptr_t);
      }
      const std::u16string& t = s->items[w].text;
      auto* out = reinterpret_cast<char16_t*>(l);
      // Nothing limits the copy: the caller's buffer must hold LB_GETTEXTLEN characters plus the
      // terminator.
      std::copy(t.begin(), t.end(), out);
      out[t.size()] = 0;
      return static_cast<LRESULT>(t.size());
    }
    case LB_GETITEMDATA: return valid(w) ? static_cast<LRESULT>(s->items[w].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!valid(w)) return LB_ERR;
      s->items[w].data = static_cast<std::uintptr_t>(l);
      return TRUE;
    case LB_GETCURSEL:
      // In a multiple-selection list cur is the caret, which may sit on an unselected item.
      if (MultiSel(ListStyle(h, s))) return s->cur;
      return s->cur >= 0 && s->cur < n ? s->cur : LB_ERR;
    case LB_SETCURSEL: {
      if (MultiSel(ListStyle(h, s))) return LB_ERR;
      const auto i = static_cast<std::intptr_t>(w);
      if (i < 0 || i >= n) {
        SetCur(h, s, -1);
        // Both cases clear the selection, but only -1 is a proper request to do so and answers 0;
        // other bad indexes report LB_ERR.
        return i == -1 ? 0 : LB_ERR;
      }
      SetCur(h, s, static_cast<int>(i));
      return i;
    }
    case LB_GETSEL: return valid(w) ? (s->items[w].selected ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
      if (!MultiSel(ListStyle(h, s))) return LB_ERR;
      // Here the index travels in lParam and the new state in wParam; -1 stands for all items and
      // leaves the caret where it is.
      const auto i = static_cast<std::intptr_t>(l);
      if (i == -1) {
        for (auto& it : s->items) it.selected = w != 0;
      } else if (i >= 0 && i < n) {
        s->items[static_cast<std::size_t>(i)].selected = w != 0;
        s->cur = static_cast<int>(i);
      } else {
        return LB_ERR;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case LB_SELITEMRANGE: {
      if (!MultiSel(ListStyle(h, s))) return LB_ERR;
      // The two ends come packed in 16 bits each and in either order. An end past the last item is
      // cut off by the loop.
      const int a = LOWORD(static_cast<std::uintptr_t>(l)), b = HIWORD(static_cast<std::uintptr_t>(l));
      for (int k = std::min(a, b); k <= std::max(a, b) && k < n; ++k) s->items[static_cast<std::size_t>(k)].selected = w != 0;
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case LB_GETSELCOUNT:
      if (!MultiSel(ListStyle(h, s))) return LB_ERR;
      return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    case LB_GETSELITEMS: {
      if (!MultiSel(ListStyle(h, s))) return LB_ERR;
      auto* out = reinterpret_cast<int*>(l);
      int k = 0;
      // w is the capacity of the caller's array; the scan stops when it is full and the number
      // written is returned.
      for (int i = 0; i < n && k < static_cast<int>(w); ++i)
        if (s->items[static_cast<std::size_t>(i)].selected) out[k++] = i;
      return k;
    }
    case LB_FINDSTRING: return Find(s, w, reinterpret_cast<const char16_t*>(l), false);
    case LB_FINDSTRINGEXACT: return Find(s, w, reinterpret_cast<const char16_t*>(l), true);
    case LB_SELECTSTRING: {
      const LRESULT i = Find(s, w, reinterpret_cast<const char16_t*>(l), false);
      // A multiple-selection list only reports the match and leaves its selection as it was.
      if (i != LB_ERR && !MultiSel(ListStyle(h, s))) SetCur(h, s, static_cast<int>(i));
      return i;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
      // 0 is accepted apart from the range test, as an empty list has no valid index.
      if (w != 0 && !valid(w)) return LB_ERR;
      SetTop(h, s, static_cast<int>(w));
      return 0;
    case LB_GETCARETINDEX: return s->cur;
    case LB_SETCARETINDEX:
      if (!valid(w)) return LB_ERR;
      s->cur = static_cast<int>(w);
      ShowItem(h, s, s->cur);
      return 0;
    case LB_GETITEMHEIGHT: return ItemHeight(h, s);
    case LB_SETITEMHEIGHT:
      // Heights from 1 to 255 are accepted. The value replaces the cached one for all items, so
      // ItemHeight stops measuring.
      if (LOWORD(static_cast<std::uintptr_t>(l)) == 0 || LOWORD(static_cast<std::uintptr_t>(l)) > 255) return LB_ERR;
      s->item_height = LOWORD(static_cast<std::uintptr_t>(l));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case LB_GETITEMRECT: {
      if (!valid(w) || l == 0) return LB_ERR;
      RECT c;
      GetClientRect(h, &c);
      // Scrolled-off items get a rectangle outside the client area: with top 5 and height 16, item
      // 3 starts at -32.
      const int y = (static_cast<int>(w) - s->top) * ItemHeight(h, s);
      *reinterpret_cast<RECT*>(l) = RECT{0, y, c.right, y + ItemHeight(h, s)};
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      const int i = ItemAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
      // For a miss the high word is 1 and the low word the last index, or 0 in an empty list.
      return i >= 0 ? i : MAKELONG(static_cast<WORD>(std::max(0, n - 1)), 1);
    }
    case LB_GETHORIZONTALEXTENT: return s->extent;
    case LB_SETHORIZONTALEXTENT: s->extent = static_cast<int>(w); return 0;
    case WM_LBUTTONDOWN:
      if (s->combo == nullptr) SetFocus(h);
      s->tracking = true;
      // Capture brings the button's release here even when the pointer has left the list, so
      // tracking is ended.
      SetCapture(h);
      Click(h, s, ItemAt(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}));
      return 0;
    case WM_LBUTTONUP:
      if (s->tracking) {
        s->tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        // A combo box's list closes on the release.
        if (s->combo != nullptr) SendMessageW(s->combo, WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    case WM_LBUTTONDBLCLK:
      Notify(h, s, LBN_DBLCLK);
      return 0;
    case WM_KEYDOWN: {
      // May be -1. Down then gives 0, and so does Up, since its result is held at 0 or more.
      int i = s->cur;
      switch (w) {
        case VK_UP: i = std::max(0, i - 1); break;
        case VK_DOWN: i = std::min(n - 1, i + 1); break;
        case VK_PRIOR: i = std::max(0, i - Visible(h, s)); break;
        case VK_NEXT: i = std::min(n - 1, i + Visible(h, s)); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = n - 1; break;
        case VK_SPACE:
          if (ListStyle(h, s) & LBS_MULTIPLESEL) Click(h, s, s->cur);
          return 0;
        default: return 0;
      }
      if (n == 0 || i == s->cur) return 0;
      if (MultiSel(ListStyle(h, s))) {
        // In a multiple list only the caret moves. In an extended one the move counts as a click,
        // modifiers included, so Shift+Down stretches the range from the anchor.
        s->cur = i;
        if (ListStyle(h, s) & LBS_EXTENDEDSEL) Click(h, s, i);
        ShowItem(h, s, i);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
      }
      SetCur(h, s, i);
      Notify(h, s, LBN_SELCHANGE);
      return 0;
    }
    case WM_VSCROLL:
      if (const auto top = ScrolledTop(w, s->top, Visible(h, s), n)) SetTop(h, s, *top);
      return 0;
    case WM_MOUSEWHEEL: SetTop(h, s, WheelTop(w, s->top)); return 0;
    case WM_SIZE: {
      // As many items as fit show, the caret's among them.
      const int keep = s->cur;
      // The clamp comes first, as it may move the view; the caret's item is then brought back into
      // what is left.
      SetTop(h, s, s->top);
      ShowItem(h, s, keep);
      return 0;
    }
    case WM_SETFOCUS:
      s->focused = true;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, s, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      s->focused = false;
      InvalidateRect(h, nullptr, TRUE);
      Notify(h, s, LBN_KILLFOCUS);
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

// The vertical bar follows every change of rows, page or first row.
LRESULT ListBoxProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const LRESULT r = ListBoxProcMessage(h, m, w, l);
  // Handling the message may have destroyed the window, so it is tested again and its state
  // fetched anew before the bar is touched.
  if (MayMoveScrollBar(m) && IsWindow(h)) {
    auto* s = StateOf<ListState>(h);
    if (!HasVScroll(h, s)) return r;
    SyncVScroll(h, s, static_cast<int>(s->items.size()), Visible(h, s), s->top, (ListStyle(h, s) & LBS_DISABLENOSCROLL) != 0);
  }
  return r;
}

}  // namespace

WNDPROC ListBoxWindowProc() { return ListBoxProc; }

}  // namespace zel::ui
