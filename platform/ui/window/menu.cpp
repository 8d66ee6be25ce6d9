#include "platform/ui/window/menu.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/ui/controls/control_support.h"
#include "platform/ui/gdi/shapes.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

struct Menu;

struct Item {
  UINT flags = 0;  // MF_* state and kind bits
  UINT_PTR id = 0;
  std::u16string text;
  Menu* sub = nullptr;
};

struct Menu {
  bool popup = false;
  std::vector<Item> items;
};

struct Menus {
  std::recursive_mutex m;
  std::set<Menu*> live;
  std::map<HWND, Menu*> system;
};

Menus& All() {
  static Menus menus;
  return menus;
}

using Lock = std::lock_guard<std::recursive_mutex>;

Menu* Live(HMENU h) {
  auto* m = static_cast<Menu*>(h);
  return All().live.count(m) != 0 ? m : nullptr;
}

void Destroy(Menu* m) {
  if (m == nullptr || All().live.erase(m) == 0) return;
  for (Item& i : m->items) Destroy(i.sub);
  delete m;
}

// The item by command (searching sub-menus) or position; null when none.
Item* Locate(Menu* m, UINT item, UINT flags, Menu** owner = nullptr, std::size_t* index = nullptr) {
  if (m == nullptr) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner != nullptr) *owner = m;
    if (index != nullptr) *index = item;
    return &m->items[item];
  }
  for (std::size_t k = 0; k < m->items.size(); ++k) {
    Item& i = m->items[k];
    if (!(i.flags & MF_POPUP) && !(i.flags & MF_SEPARATOR) && i.id == item) {
      if (owner != nullptr) *owner = m;
      if (index != nullptr) *index = k;
      return &i;
    }
    if (i.sub != nullptr)
      if (Item* found = Locate(i.sub, item, flags, owner, index)) return found;
  }
  return nullptr;
}

Item MakeItem(UINT flags, UINT_PTR id, const char16_t* text) {
  Item i;
  i.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
  if (flags & MF_POPUP) {
    i.sub = Live(reinterpret_cast<HMENU>(id));
  } else {
    i.id = id;
  }
  if (text != nullptr && !(flags & MF_SEPARATOR)) i.text = text;
  return i;
}

HMENU StandardSystemMenu() {
  HMENU m = CreatePopupMenu();
  AppendMenuW(m, MF_STRING, SC_MOVE, u"&Move");
  AppendMenuW(m, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(m, MF_STRING, SC_CLOSE, u"&Close\tAlt+F4");
  return m;
}

}  // namespace

HMENU CreateMenu() {
  Lock lock(All().m);
  auto* m = new Menu;
  All().live.insert(m);
  return m;
}

HMENU CreatePopupMenu() {
  HMENU h = CreateMenu();
  static_cast<Menu*>(h)->popup = true;
  return h;
}

BOOL DestroyMenu(HMENU menu) {
  Lock lock(All().m);
  Menu* m = Live(menu);
  if (m == nullptr) return FALSE;
  for (auto it = All().system.begin(); it != All().system.end(); ++it) {
    if (it->second == m) {
      All().system.erase(it);
      break;
    }
  }
  Destroy(m);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  Lock lock(All().m);
  return Live(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text) {
  return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, id, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text) {
  Lock lock(All().m);
  Menu* m = Live(menu);
  if (m == nullptr) return FALSE;
  Item item = MakeItem(flags, id, text);
  if ((flags & MF_POPUP) && item.sub == nullptr) return FALSE;
  if (flags & MF_BYPOSITION) {
    const std::size_t at = std::min<std::size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    return TRUE;
  }
  Menu* owner = nullptr;
  std::size_t index = 0;
  if (Locate(m, position, MF_BYCOMMAND, &owner, &index) == nullptr) {
    m->items.push_back(std::move(item));
    return TRUE;
  }
  owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

namespace {
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroy) {
  Lock lock(All().m);
  Menu* owner = nullptr;
  std::size_t index = 0;
  Item* item = Locate(Live(menu), position, flags, &owner, &index);
  if (item == nullptr) return FALSE;
  Menu* sub = item->sub;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroy) Destroy(sub);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return Remove(menu, position, flags, false); }

int GetMenuItemCount(HMENU menu) {
  Lock lock(All().m);
  Menu* m = Live(menu);
  return m != nullptr ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), static_cast<UINT>(position), MF_BYPOSITION);
  if (i == nullptr || (i->flags & MF_POPUP)) return static_cast<UINT>(-1);
  return static_cast<UINT>(i->id);
}

HMENU GetSubMenu(HMENU menu, int position) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), static_cast<UINT>(position), MF_BYPOSITION);
  return i != nullptr ? i->sub : nullptr;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), item, flags);
  return i != nullptr ? i->flags : static_cast<UINT>(-1);
}

DWORD EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), item, enable & MF_BYPOSITION);
  if (i == nullptr) return static_cast<DWORD>(-1);
  const DWORD old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), item, check & MF_BYPOSITION);
  if (i == nullptr) return static_cast<DWORD>(-1);
  const DWORD old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return old;
}

int GetMenuStringW(HMENU menu, UINT item, char16_t* out, int size, UINT flags) {
  Lock lock(All().m);
  Item* i = Locate(Live(menu), item, flags);
  if (i == nullptr) return 0;
  if (out == nullptr || size <= 0) return static_cast<int>(i->text.size());
  const std::size_t n = std::min<std::size_t>(i->text.size(), static_cast<std::size_t>(size) - 1);
  std::copy_n(i->text.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd) || !(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_SYSMENU)) return nullptr;
  Lock lock(All().m);
  auto it = All().system.find(hwnd);
  if (revert) {
    if (it != All().system.end()) {
      Destroy(it->second);
      All().system.erase(it);
    }
    return nullptr;
  }
  if (it != All().system.end()) return it->second;
  HMENU m = StandardSystemMenu();
  All().system[hwnd] = static_cast<Menu*>(m);
  return m;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return TRUE;
}

bool SystemCloseEnabled(HWND hwnd) {
  if (!(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_SYSMENU)) return true;
  Lock lock(All().m);
  auto it = All().system.find(hwnd);
  if (it == All().system.end()) return true;  // the standard menu has it
  Item* i = Locate(it->second, SC_CLOSE, MF_BYCOMMAND);
  return i != nullptr && !(i->flags & (MF_GRAYED | MF_DISABLED));
}

void ForgetSystemMenu(HWND hwnd) {
  Lock lock(All().m);
  auto it = All().system.find(hwnd);
  if (it == All().system.end()) return;
  Destroy(it->second);
  All().system.erase(it);
}

// ---- Tracking a pop-up menu.

namespace {

struct Tracking {
  std::vector<Item> items;  // a copy, so that the menu may change meanwhile
  int hot = -1;
  int item_height = 0;
  HFONT font = nullptr;
};

constexpr int kSeparator = 6;

int ItemTop(const Tracking& t, int index) {
  int y = 1;
  for (int k = 0; k < index; ++k)
    y += (t.items[static_cast<std::size_t>(k)].flags & MF_SEPARATOR) ? kSeparator : t.item_height;
  return y;
}

int ItemAtY(const Tracking& t, int y) {
  for (int k = 0; k < static_cast<int>(t.items.size()); ++k) {
    const int top = ItemTop(t, k);
    const int h = (t.items[static_cast<std::size_t>(k)].flags & MF_SEPARATOR) ? kSeparator : t.item_height;
    if (y >= top && y < top + h) return k;
  }
  return -1;
}

bool Choosable(const Item& i) { return !(i.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)); }

LRESULT MenuWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  auto* t = reinterpret_cast<Tracking*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (m == WM_MOUSEACTIVATE) return 3;  // MA_NOACTIVATE
  if (m == WM_PAINT && t != nullptr) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    control::FillSolid(dc, r, GetSysColor(COLOR_MENU));
    if (t->font != nullptr) SelectObject(dc, t->font);
    SetBkMode(dc, TRANSPARENT);
    for (int k = 0; k < static_cast<int>(t->items.size()); ++k) {
      const Item& i = t->items[static_cast<std::size_t>(k)];
      const int top = ItemTop(*t, k);
      if (i.flags & MF_SEPARATOR) {
        control::FillSolid(dc, RECT{2, top + kSeparator / 2, r.right - 2, top + kSeparator / 2 + 1},
                           GetSysColor(COLOR_BTNSHADOW));
        continue;
      }
      RECT ir{0, top, r.right, top + t->item_height};
      if (k == t->hot) control::FillSolid(dc, ir, GetSysColor(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor((i.flags & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT
                                   : k == t->hot                        ? COLOR_HIGHLIGHTTEXT
                                                                        : COLOR_MENUTEXT));
      const std::u16string label = i.text.substr(0, i.text.find(u'\t'));
      RECT tr{16, top + 2, r.right - 4, top + t->item_height};
      DrawTextW(dc, label.data(), static_cast<int>(label.size()), &tr, DT_SINGLELINE);
      if (i.flags & MF_CHECKED) control::FillSolid(dc, RECT{5, top + 5, 10, top + 10}, GetSysColor(COLOR_MENUTEXT));
    }
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

void RegisterMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW c;
    c.lpfnWndProc = MenuWindowProc;
    c.lpszClassName = u"#32768";
    c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_MENU + 1));
    RegisterClassExW(&c);
  });
}

void MoveHot(Tracking& t, HWND h, int direction) {
  const int n = static_cast<int>(t.items.size());
  if (n == 0) return;
  // From nowhere, down starts at the first item and up at the last.
  int k = t.hot >= 0 ? t.hot : (direction > 0 ? -1 : n);
  for (int step = 0; step < n; ++step) {
    k = (k + direction + n) % n;
    if (Choosable(t.items[static_cast<std::size_t>(k)])) {
      t.hot = k;
      InvalidateRect(h, nullptr, TRUE);
      return;
    }
  }
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  Tracking t;
  {
    Lock lock(All().m);
    Menu* m = Live(menu);
    if (m == nullptr) return FALSE;
    t.items = m->items;
  }
  RegisterMenuClass();
  NONCLIENTMETRICSW ncm;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  t.font = CreateFontIndirectW(&ncm.lfMenuFont);
  HDC dc = CreateCompatibleDC(nullptr);
  if (t.font != nullptr) SelectObject(dc, t.font);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  t.item_height = tm.tmHeight + 4;
  int width = 60;
  for (const Item& i : t.items) {
    SIZE s{0, 0};
    const std::u16string label = i.text.substr(0, i.text.find(u'\t'));
    GetTextExtentPoint32W(dc, label.data(), static_cast<int>(label.size()), &s);
    width = std::max(width, static_cast<int>(s.cx) + 24);
  }
  DeleteDC(dc);
  const int height = ItemTop(t, static_cast<int>(t.items.size())) + 1 + 2;
  HWND popup = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, u"#32768", u"", WS_POPUP | WS_BORDER, x, y, width + 2,
                               height, hwnd, nullptr, nullptr, nullptr);
  if (popup == nullptr) {
    DeleteObject(t.font);
    return FALSE;
  }
  SetWindowLongPtrW(popup, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  SetCapture(popup);
  UINT_PTR chosen = 0;
  bool done = false, quit = false;
  int quit_code = 0;
  while (!done && IsWindow(popup)) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      break;
    }
    if (CallMsgFilterW(&msg, MSGF_MENU)) continue;
    switch (msg.message) {
      case WM_KEYDOWN:
        if (msg.wParam == VK_UP) MoveHot(t, popup, -1);
        if (msg.wParam == VK_DOWN) MoveHot(t, popup, 1);
        if (msg.wParam == VK_ESCAPE) done = true;
        if (msg.wParam == VK_RETURN && t.hot >= 0) {
          chosen = t.items[static_cast<std::size_t>(t.hot)].id;
          done = true;
        }
        continue;
      case WM_CHAR:
      case WM_KEYUP: continue;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: {
        if (msg.hwnd != popup) break;
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        RECT c;
        GetClientRect(popup, &c);
        const bool inside = p.x >= 0 && p.y >= 0 && p.x < c.right && p.y < c.bottom;
        const int k = inside ? ItemAtY(t, p.y) : -1;
        if (msg.message == WM_MOUSEMOVE) {
          if (k != t.hot && (k < 0 || Choosable(t.items[static_cast<std::size_t>(k)]))) {
            t.hot = k;
            InvalidateRect(popup, nullptr, TRUE);
          }
        } else if (!inside && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN)) {
          done = true;  // a click elsewhere leaves the menu
        } else if (msg.message == WM_LBUTTONUP || (msg.message == WM_RBUTTONUP && (flags & TPM_RIGHTBUTTON))) {
          if (k >= 0 && Choosable(t.items[static_cast<std::size_t>(k)])) {
            chosen = t.items[static_cast<std::size_t>(k)].id;
            done = true;
          }
        }
        continue;
      }
      default: break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (GetCapture() == popup) ReleaseCapture();
  DestroyWindow(popup);
  DeleteObject(t.font);
  if (quit) PostQuitMessage(quit_code);
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen != 0 && !(flags & TPM_NONOTIFY) && hwnd != nullptr)
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return TRUE;
}

}  // namespace zel::ui
