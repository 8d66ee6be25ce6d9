// The tree view: items under items with texts and data, expanded or not,
// one selected (TVN_SELCHANGING may refuse, TVN_SELCHANGED tells), moved by
// clicks and keys, scrolled by keys, wheel and WM_VSCROLL.
#include <algorithm>
#include <cstdint>
#include <memory>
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

constexpr int kIndent = 16;

// Children are owned through unique_ptr, so a node keeps its address while sibling vectors grow or
// shift; HTREEITEM handles and parent pointers rely on that. An inserted item has a non-null
// parent, the hidden root for top-level items.
struct Node {
  std::u16string text;
  LPARAM param = 0;
  int image = 0;
  bool expanded = false;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
};

struct TreeState : StateBase {
  // Never shown or handed out as an item; its children are the top-level items.
  Node root;
  // Points into the tree without owning, so it has to be cleared or moved before its node is
  // freed.
  Node* selected = nullptr;
  int top = 0;  // first visible row
  int item_height = 0;  // set by TVM_SETITEMHEIGHT; 0: from the font
  bool focused = false;
};

HTREEITEM Handle(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// Searches the whole subtree, expanded or not, and does not count the starting node itself. The
// pointer looked for is only compared, never followed, so it may be stale.
bool Contains(const Node& under, const Node* n) {
  for (const auto& c : under.children)
    if (c.get() == n || Contains(*c, n)) return true;
  return false;
}

// Turns a caller's handle into a node only if it is found in this tree; null, deleted and foreign
// handles give nullptr. The price is a walk through the tree for each lookup.
Node* NodeOf(TreeState* s, HTREEITEM h) {
  auto* n = reinterpret_cast<Node*>(h);
  return n != nullptr && Contains(s->root, n) ? n : nullptr;
}

// The visible rows: every item whose ancestors are all expanded.
void Rows(Node& n, int depth, std::vector<std::pair<Node*, int>>* out) {
  for (auto& c : n.children) {
    out->emplace_back(c.get(), depth);
    if (c->expanded) Rows(*c, depth + 1, out);
  }
}

// Pairs each visible item with its depth, top-level items having 0. The list is rebuilt on each
// call and is outdated as soon as items are added, removed, expanded or collapsed.
std::vector<std::pair<Node*, int>> Visible(TreeState* s) {
  std::vector<std::pair<Node*, int>> rows;
  Rows(s->root, 0, &rows);
  return rows;
}

// An item text with line breaks shows one line per part; every row is as
// high as the item with the most lines needs.
std::vector<std::u16string_view> Lines(const std::u16string& text) {
  // The pieces point into the text passed in, which has to outlive them. Text "a\r\nb" gives "a"
  // and "b"; empty text gives one empty line, so an item has at least one.
  std::vector<std::u16string_view> out;
  std::u16string_view rest(text);
  for (std::size_t at; (at = rest.find(u'\n')) != std::u16string_view::npos; rest.remove_prefix(at + 1)) {
    std::u16string_view line = rest.substr(0, at);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    out.push_back(line);
  }
  out.push_back(rest);
  return out;
}

// Items inside collapsed parents count too, so expanding and collapsing do not change the row
// height.
int MostLines(const Node& n) {
  int most = 1;
  for (const auto& c : n.children)
    most = std::max({most, static_cast<int>(Lines(c->text).size()), MostLines(*c)});
  return most;
}

// With a text height of 13, one line needs 15 and is raised to the minimum of 16, while two lines
// give 28.
int FontRowHeight(HWND h, TreeState* s) { return std::max(16, TextHeight(h, s) * MostLines(s->root) + 2); }
int RowHeight(HWND h, TreeState* s) { return s->item_height > 0 ? s->item_height : FontRowHeight(h, s); }
// Counts only rows that fit completely: 100 pixels with rows of 16 give 6. The minimum of 1 keeps
// paging and scrolling moving in a very low window.
int PageRows(HWND h, TreeState* s) {
  RECT r;
  GetClientRect(h, &r);
  return std::max(1, (r.bottom - r.top) / RowHeight(h, s));
}

void SetTop(HWND h, TreeState* s, int top) {
  const int n = static_cast<int>(Visible(s).size());
  // The last page stays full: 10 rows with 6 to a page allow a first row up to 4, and fewer rows
  // than a page force 0. Passing the present top re-clamps it after the number of rows or their
  // height changed.
  top = std::clamp(top, 0, std::max(0, n - PageRows(h, s)));
  if (top != s->top) {
    s->top = top;
    InvalidateRect(h, nullptr, TRUE);
  }
}

// Gives -1 for null and for an item hidden in a collapsed parent, not just for unknown ones.
int RowOf(TreeState* s, Node* n) {
  const auto rows = Visible(s);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].first == n) return static_cast<int>(i);
  return -1;
}

// Accepts null, as when nothing was or will be selected, and then reports a null handle with zero
// data and state.
void Fill(Node* n, TVITEMW* item) {
  item->hItem = Handle(n);
  item->lParam = n != nullptr ? n->param : 0;
  item->state = n != nullptr ? (n->expanded ? TVIS_EXPANDED : 0) : 0;
}

// Changes an item on behalf of the user or of TVM_EXPAND. The parent window is asked first and can
// refuse with a nonzero answer; an item already in the wanted state causes no notifications.
void Expand(HWND h, TreeState* s, Node* n, WPARAM action) {
  if (n == nullptr) return;
  const bool want = action == TVE_TOGGLE ? !n->expanded : action == TVE_EXPAND;
  if (want == n->expanded) return;
  NMTREEVIEWW nm;
  nm.action = static_cast<UINT>(action);
  Fill(n, &nm.itemNew);
  if (NotifyParent(h, &nm.hdr, TVN_ITEMEXPANDINGW) != 0) return;
  n->expanded = want;
  // A selection inside a collapsed item moves to the item.
  if (!want && s->selected != nullptr && Contains(*n, s->selected)) s->selected = n;
  // Collapsing can leave fewer rows than the present first row allows.
  SetTop(h, s, s->top);
  InvalidateRect(h, nullptr, TRUE);
  // Filled again so that the second notification carries the new expanded state.
  Fill(n, &nm.itemNew);
  NotifyParent(h, &nm.hdr, TVN_ITEMEXPANDEDW);
}

// Opens the ancestors and then scrolls by the least amount that shows the row. These expansions
// are set directly, without the notifications that Expand sends.
void EnsureVisible(HWND h, TreeState* s, Node* n) {
  for (Node* p = n != nullptr ? n->parent : nullptr; p != nullptr && p != &s->root; p = p->parent) p->expanded = true;
  const int row = RowOf(s, n);
  if (row < 0) return;
  // A row above the page becomes the first, one below becomes the last: with 6 rows to a page and
  // top 0, row 8 gives a top of 3, showing rows 3 to 8.
  if (row < s->top) SetTop(h, s, row);
  else if (row >= s->top + PageRows(h, s)) SetTop(h, s, row - PageRows(h, s) + 1);
  InvalidateRect(h, nullptr, TRUE);
}

// Returns false only if the parent window refused. Selecting the present item again succeeds
// silently, and a null node clears the selection.
bool Select(HWND h, TreeState* s, Node* n, UINT action) {
  if (n == s->selected) return true;
  NMTREEVIEWW nm;
  nm.action = action;
  // Taken before the change, since both notifications report the old and the new item.
  Fill(s->selected, &nm.itemOld);
  Fill(n, &nm.itemNew);
  if (NotifyParent(h, &nm.hdr, TVN_SELCHANGINGW) != 0) return false;
  s->selected = n;
  // Runs before TVN_SELCHANGED, so the parent hears of the change with the item already scrolled
  // into view.
  EnsureVisible(h, s, n);
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, &nm.hdr, TVN_SELCHANGEDW);
  return true;
}

// Needs a node that is in the tree, as NodeOf returns: the parent is followed, and the search has
// to find it among the siblings.
void Remove(TreeState* s, Node* n) {
  // Has to come before the erase, which frees the node with its whole subtree and would leave the
  // selection dangling.
  if (s->selected != nullptr && (s->selected == n || Contains(*n, s->selected))) s->selected = nullptr;
  auto& siblings = n->parent->children;
  siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == n; }));
}

void Paint(HWND h, TreeState* s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (dc == nullptr) return;
  RECT r;
  GetClientRect(h, &r);
  FillSolid(dc, r, GetSysColor(COLOR_WINDOW));
  SelectControlFont(h, dc, s);
  SetBkMode(dc, TRANSPARENT);
  const auto rows = Visible(s);
  const int rh = RowHeight(h, s);
  const bool buttons = (StyleOf(h) & TVS_HASBUTTONS) != 0;
  // Room for the buttons of top-level items. Without TVS_LINESATROOT those items start at x = 0
  // and their buttons fall left of the window.
  const int root_offset = (StyleOf(h) & TVS_LINESATROOT) ? kIndent : 0;
  for (int i = s->top; i < static_cast<int>(rows.size()); ++i) {
    const int y = (i - s->top) * rh;
    if (y >= r.bottom) break;
    Node* n = rows[static_cast<std::size_t>(i)].first;
    const int x = root_offset + rows[static_cast<std::size_t>(i)].second * kIndent;
    if (buttons && !n->children.empty()) {
      // A box of 9 by 9 pixels to the left of the text, with a horizontal bar inside. A collapsed
      // item gets the vertical bar too, turning the minus into a plus.
      const RECT b{x - 12, y + rh / 2 - 4, x - 3, y + rh / 2 + 5};
      Frame(dc, b, GetSysColor(COLOR_BTNSHADOW));
      FillSolid(dc, RECT{b.left + 2, y + rh / 2, b.right - 2, y + rh / 2 + 1}, GetSysColor(COLOR_WINDOWTEXT));
      if (!n->expanded) FillSolid(dc, RECT{(b.left + b.right) / 2, b.top + 2, (b.left + b.right) / 2 + 1, b.bottom - 2}, GetSysColor(COLOR_WINDOWTEXT));
    }
    const auto lines = Lines(n->text);
    int w = 0;
    // The 4 extra pixels leave 2 on either side of the text, which is drawn from x + 2.
    for (std::u16string_view line : lines) w = std::max(w, TextWidth(h, s, line) + 4);
    // Without the focus the selection shows only with TVS_SHOWSELALWAYS, and then in the button
    // colour with ordinary text.
    const bool sel = n == s->selected && (s->focused || (StyleOf(h) & TVS_SHOWSELALWAYS));
    if (sel) FillSolid(dc, RECT{x, y, x + w, y + rh}, GetSysColor(s->focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(sel && s->focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    // Height set above the font's is shared above and below the lines.
    const int line_height = TextHeight(h, s);
    // Rows set to 24 where the font needs 16 push the text down by 4. A set height below the
    // font's gives no negative shift.
    const int text_top = y + 1 + std::max(0, rh - FontRowHeight(h, s)) / 2;
    for (std::size_t k = 0; k < lines.size(); ++k)
      TextOutW(dc, x + 2, text_top + static_cast<int>(k) * line_height, lines[k].data(), static_cast<int>(lines[k].size()));
  }
  EndPaint(h, &ps);
}

// A hit anywhere across the row counts as the item, including the space beside its text. The flag
// is written only when an item is found, so callers set it beforehand.
Node* At(HWND h, TreeState* s, POINT p, bool* on_button) {
  const auto rows = Visible(s);
  const int i = s->top + p.y / RowHeight(h, s);
  // The division rounds towards zero, so a point slightly above the window would otherwise pass
  // for the first row.
  if (p.y < 0 || i >= static_cast<int>(rows.size())) return nullptr;
  const int x = ((StyleOf(h) & TVS_LINESATROOT) ? kIndent : 0) + rows[static_cast<std::size_t>(i)].second * kIndent;
  Node* n = rows[static_cast<std::size_t>(i)].first;
  // Wider than the painted box, to be easier to hit. For depth 1 with TVS_LINESATROOT, x is 32 and
  // the zone runs from 18 to 31, while the box covers 20 to 28.
  if (on_button != nullptr) *on_button = p.x >= x - 14 && p.x < x && !n->children.empty();
  return n;
}

LRESULT TreeProcMessage(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* s = StateOf<TreeState>(h);
  LRESULT r = 0;
  if (CommonMessage(h, s, m, w, l, &r)) return r;
  switch (m) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case TVM_INSERTITEMW: {
      const auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(l);
      if (ins == nullptr) return 0;
      // Null and TVI_ROOT both mean the top level; an unknown parent handle makes the insertion
      // fail.
      Node* parent = ins->hParent == nullptr || ins->hParent == TVI_ROOT() ? &s->root : NodeOf(s, ins->hParent);
      if (parent == nullptr) return 0;
      auto node = std::make_unique<Node>();
      if ((ins->item.mask & TVIF_TEXT) && ins->item.pszText != nullptr) node->text = ins->item.pszText;
      if (ins->item.mask & TVIF_PARAM) node->param = ins->item.lParam;
      if (ins->item.mask & TVIF_IMAGE) node->image = ins->item.iImage;
      if ((ins->item.mask & TVIF_STATE) && (ins->item.stateMask & TVIS_EXPANDED))
        node->expanded = (ins->item.state & TVIS_EXPANDED) != 0;
      node->parent = parent;
      // Taken before ownership moves into the list; its address is the handle returned.
      Node* raw = node.get();
      auto& list = parent->children;
      if (ins->hInsertAfter == TVI_FIRST()) {
        list.insert(list.begin(), std::move(node));
      } else if (ins->hInsertAfter == TVI_LAST() || ins->hInsertAfter == nullptr) {
        list.push_back(std::move(node));
      } else {
        // A handle that is not among this parent's children appends the item at the end.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return Handle(c.get()) == ins->hInsertAfter; });
        list.insert(it == list.end() ? list.end() : it + 1, std::move(node));
      }
      InvalidateRect(h, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(Handle(raw));
    }
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(l);
      // Null or TVI_ROOT deletes all items, and the selection has to go with them because its node
      // is freed.
      if (item == nullptr || item == TVI_ROOT()) {
        s->root.children.clear();
        s->selected = nullptr;
      } else if (Node* n = NodeOf(s, item)) {
        Remove(s, n);
      } else {
        return FALSE;
      }
      // Fewer rows may remain than the first visible one needs.
      SetTop(h, s, s->top);
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETCOUNT: {
      std::size_t n = 0;
      // Walks the tree with its own stack instead of recursion and counts items in collapsed
      // parents too; the root is pushed but not counted.
      std::vector<const Node*> stack{&s->root};
      while (!stack.empty()) {
        const Node* x = stack.back();
        stack.pop_back();
        for (const auto& c : x->children) {
          ++n;
          stack.push_back(c.get());
        }
      }
      return static_cast<LRESULT>(n);
    }
    // Only the low two bits choose the action. TRUE comes back even for an unknown item or a
    // refused change.
    case TVM_EXPAND: Expand(h, s, NodeOf(s, reinterpret_cast<HTREEITEM>(l)), w & 0x3); return TRUE;
    case TVM_GETNEXTITEM: {
      Node* n = NodeOf(s, reinterpret_cast<HTREEITEM>(l));
      switch (w) {
        case TVGN_ROOT: return s->root.children.empty() ? 0 : reinterpret_cast<LRESULT>(Handle(s->root.children.front().get()));
        case TVGN_CARET: return reinterpret_cast<LRESULT>(Handle(s->selected));
        case TVGN_CHILD: {
          Node* p = l == 0 || reinterpret_cast<HTREEITEM>(l) == TVI_ROOT() ? &s->root : n;
          return p != nullptr && !p->children.empty() ? reinterpret_cast<LRESULT>(Handle(p->children.front().get())) : 0;
        }
        // A top-level item reports no parent, so the hidden root does not leak out as a handle.
        case TVGN_PARENT: return n != nullptr && n->parent != &s->root ? reinterpret_cast<LRESULT>(Handle(n->parent)) : 0;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
          if (n == nullptr) return 0;
          auto& list = n->parent->children;
          // Always finds the item, since NodeOf has just met it in its parent's list; that makes
          // stepping to its neighbours valid.
          auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == n; });
          if (w == TVGN_NEXT) return it + 1 != list.end() ? reinterpret_cast<LRESULT>(Handle((it + 1)->get())) : 0;
          return it != list.begin() ? reinterpret_cast<LRESULT>(Handle((it - 1)->get())) : 0;
        }
        default: return 0;
      }
    }
    case TVM_SELECTITEM: {
      if ((w & 0xF) != TVGN_CARET) return FALSE;
      Node* n = l == 0 ? nullptr : NodeOf(s, reinterpret_cast<HTREEITEM>(l));
      // An unknown handle fails here instead of being taken for null, which would clear the
      // selection.
      if (l != 0 && n == nullptr) return FALSE;
      return Select(h, s, n, TVC_UNKNOWN) ? TRUE : FALSE;
    }
    case TVM_ENSUREVISIBLE: EnsureVisible(h, s, NodeOf(s, reinterpret_cast<HTREEITEM>(l))); return TRUE;
    case TVM_GETITEMHEIGHT: return RowHeight(h, s);
    case TVM_SETITEMHEIGHT: {
      const int previous = RowHeight(h, s);
      // The low word is signed, so 0xFFFF reads as -1 and goes back to the height taken from the
      // font.
      int height = static_cast<int>(static_cast<std::int16_t>(w & 0xFFFF));
      // Without TVS_NONEVENHEIGHT an odd height is rounded down to even: 25 becomes 24, and 1
      // becomes 0, which again means the font's height.
      if (height > 0 && (StyleOf(h) & TVS_NONEVENHEIGHT) == 0) height &= ~1;
      s->item_height = height > 0 ? height : 0;
      SetTop(h, s, s->top);
      InvalidateRect(h, nullptr, TRUE);
      return previous;
    }
    case TVM_GETITEMW: {
      auto* item = reinterpret_cast<TVITEMW*>(l);
      Node* n = item != nullptr ? NodeOf(s, item->hItem) : nullptr;
      if (n == nullptr) return FALSE;
      if ((item->mask & TVIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
        // Leaves space for the terminator: a buffer of 5 receives at most 4 characters and a zero.
        const std::size_t k = std::min<std::size_t>(n->text.size(), static_cast<std::size_t>(item->cchTextMax) - 1);
        std::copy_n(n->text.data(), k, item->pszText);
        item->pszText[k] = 0;
      }
      if (item->mask & TVIF_PARAM) item->lParam = n->param;
      if (item->mask & TVIF_IMAGE) item->iImage = n->image;
      if (item->mask & TVIF_STATE)
        item->state = ((n->expanded ? TVIS_EXPANDED : 0) | (n == s->selected ? TVIS_SELECTED : 0)) & item->stateMask;
      if (item->mask & TVIF_CHILDREN) item->cChildren = n->children.empty() ? 0 : 1;
      return TRUE;
    }
    case TVM_SETITEMW: {
      const auto* item = reinterpret_cast<const TVITEMW*>(l);
      Node* n = item != nullptr ? NodeOf(s, item->hItem) : nullptr;
      if (n == nullptr) return FALSE;
      if ((item->mask & TVIF_TEXT) && item->pszText != nullptr) n->text = item->pszText;
      if (item->mask & TVIF_PARAM) n->param = item->lParam;
      if (item->mask & TVIF_IMAGE) n->image = item->iImage;
      if ((item->mask & TVIF_STATE) && (item->stateMask & TVIS_EXPANDED)) n->expanded = (item->state & TVIS_EXPANDED) != 0;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* rc = reinterpret_cast<RECT*>(l);
      if (rc == nullptr) return FALSE;
      // The caller puts the item's handle in the first bytes of the rectangle, so it has to be
      // read before the result overwrites it.
      Node* n = NodeOf(s, *reinterpret_cast<HTREEITEM*>(l));
      const int row = RowOf(s, n);
      if (row < 0) return FALSE;
      RECT c;
      GetClientRect(h, &c);
      // Negative for a visible-by-expansion item that is scrolled off above the first row.
      const int y = (row - s->top) * RowHeight(h, s);
      *rc = RECT{0, y, c.right, y + RowHeight(h, s)};
      if (w) {  // the text's part of the row, as painted
        const int x = ((StyleOf(h) & TVS_LINESATROOT) ? kIndent : 0) +
                      Visible(s)[static_cast<std::size_t>(row)].second * kIndent;
        int width = 0;
        for (std::u16string_view line : Lines(n->text)) width = std::max(width, TextWidth(h, s, line) + 4);
        rc->left = x;
        rc->right = x + width;
      }
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(l);
      if (info == nullptr) return 0;
      info->hItem = Handle(At(h, s, info->pt, nullptr));
      info->flags = info->hItem != nullptr ? 0x46 : 1;  // TVHT_ONITEM, TVHT_NOWHERE
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case WM_LBUTTONDOWN: {
      SetFocus(h);
      bool button = false;
      Node* n = At(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, &button);
      if (n == nullptr) return 0;
      // A click on the button only toggles the item and leaves the selection, unless collapsing
      // pulls it up from inside.
      if (button) Expand(h, s, n, TVE_TOGGLE);
      else Select(h, s, n, TVC_BYMOUSE);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      Node* n = At(h, s, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}, nullptr);
      if (n != nullptr) Expand(h, s, n, TVE_TOGGLE);
      return 0;
    }
    case WM_KEYDOWN: {
      const auto rows = Visible(s);
      if (rows.empty()) return 0;
      // With nothing selected this is -1, so both the up and the down key start at the first row,
      // and page down with 6 rows to a page goes to row 5.
      int row = RowOf(s, s->selected);
      Node* sel = s->selected;
      switch (w) {
        case VK_UP: row = std::max(0, row - 1); break;
        case VK_DOWN: row = std::min(static_cast<int>(rows.size()) - 1, row + 1); break;
        case VK_HOME: row = 0; break;
        case VK_END: row = static_cast<int>(rows.size()) - 1; break;
        case VK_PRIOR: row = std::max(0, row - PageRows(h, s)); break;
        case VK_NEXT: row = std::min(static_cast<int>(rows.size()) - 1, row + PageRows(h, s)); break;
        case VK_RIGHT:
          // The first press opens the item and the next one enters its first child. The left key
          // mirrors this: it collapses, then goes to the parent.
          if (sel != nullptr && !sel->expanded && !sel->children.empty()) Expand(h, s, sel, TVE_EXPAND);
          else if (sel != nullptr && !sel->children.empty()) Select(h, s, sel->children.front().get(), TVC_BYKEYBOARD);
          return 0;
        case VK_LEFT:
          if (sel != nullptr && sel->expanded) Expand(h, s, sel, TVE_COLLAPSE);
          else if (sel != nullptr && sel->parent != &s->root) Select(h, s, sel->parent, TVC_BYKEYBOARD);
          return 0;
        default: return 0;
      }
      Select(h, s, rows[static_cast<std::size_t>(std::max(0, row))].first, TVC_BYKEYBOARD);
      return 0;
    }
    case WM_VSCROLL: {
      const int rows = static_cast<int>(Visible(s).size());
      // An empty result means the scroll request moves nothing.
      if (const auto top = ScrolledTop(w, s->top, PageRows(h, s), rows)) SetTop(h, s, *top);
      return 0;
    }
    case WM_MOUSEWHEEL: SetTop(h, s, WheelTop(w, s->top)); return 0;
    case WM_SETFOCUS: s->focused = true; InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_KILLFOCUS: s->focused = false; InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, s); return 0;
    default: return DefWindowProcW(h, m, w, l);
  }
}

// The vertical bar follows every change of rows, page or first row.
LRESULT TreeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  const LRESULT r = TreeProcMessage(h, m, w, l);
  // The message may have destroyed the window, for instance through a notification to the parent,
  // so the state is fetched only after this check and not carried over from before the call.
  if (MayMoveScrollBar(m) && IsWindow(h)) {
    auto* s = StateOf<TreeState>(h);
    if (!HasVScroll(h, s)) return r;
    SyncVScroll(h, s, static_cast<int>(Visible(s).size()), PageRows(h, s), s->top, false);
  }
  return r;
}

}  // namespace

WNDPROC TreeViewWindowProc() { return TreeProc; }

}  // namespace zel::ui
