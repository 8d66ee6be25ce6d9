#include "platform/ui/dialogs/dialog.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/resource_bundle.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/device_context.h"
#include "platform/ui/gdi/text_draw.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

struct DialogState {
  HFONT font = nullptr;
  bool owns_font = false;
  int base_x = 0;
  int base_y = 0;
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  WPARAM def_id = IDOK;
  HWND saved_focus = nullptr;
};

std::mutex g_m;
std::map<HWND, DialogState>& States() {
  static auto* m = new std::map<HWND, DialogState>();
  return *m;
}

bool StateOf(HWND dlg, DialogState* out) {
  std::lock_guard<std::mutex> lock(g_m);
  auto it = States().find(dlg);
  if (it == States().end()) return false;
  *out = it->second;
  return true;
}

template <class F>
void Update(HWND dlg, F fn) {
  std::lock_guard<std::mutex> lock(g_m);
  auto it = States().find(dlg);
  if (it != States().end()) fn(it->second);
}

// Average width of the letters and the height of a font.
void BaseUnits(HFONT font, int* cx, int* cy) {
  HDC dc = CreateCompatibleDC(GetScreenDC());
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE size;
  GetTextExtentPoint32W(dc, kLetters, 52, &size);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  *cx = (size.cx / 26 + 1) / 2;
  *cy = tm.tmHeight;
  SelectObject(dc, old);
  DeleteDC(dc);
}

RECT MapUnits(int x, int y, int cx, int cy, int bx, int by) {
  const int left = MulDiv(x, bx, 4), top = MulDiv(y, by, 8);
  return RECT{left, top, left + MulDiv(cx, bx, 4), top + MulDiv(cy, by, 8)};
}

bool ReturnsValueItself(UINT m) {
  return m == WM_INITDIALOG || (m >= 0x0132 && m <= 0x0138) || m == 0x0039 || m == 0x002E || m == 0x002F ||
         m == 0x0037;
}

HWND FirstTabStop(HWND dlg) { return GetNextDlgTabItem(dlg, nullptr, FALSE); }

void Command(HWND dlg, int id) {
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

int DefaultId(HWND dlg) {
  HWND focus = GetFocus();
  if (focus != nullptr && IsChild(dlg, focus)) {
    const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) return GetDlgCtrlID(focus);
  }
  const LRESULT def = SendMessageW(dlg, DM_GETDEFID, 0, 0);
  return HIWORD(static_cast<std::uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<std::uintptr_t>(def)) : IDOK;
}

}  // namespace

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long p = static_cast<long long>(a) * b;
  const long long q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
  return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

long GetDialogBaseUnits() {
  int cx, cy;
  BaseUnits(nullptr, &cx, &cy);
  return MAKELONG(static_cast<WORD>(cx), static_cast<WORD>(cy));
}

BOOL MapDialogRect(HWND dlg, RECT* r) {
  DialogState s;
  if (r == nullptr || !StateOf(dlg, &s)) return 0;
  const RECT m = MapUnits(r->left, r->top, r->right - r->left, r->bottom - r->top, s.base_x, s.base_y);
  *r = RECT{m.left, m.top, MulDiv(r->right, s.base_x, 4), MulDiv(r->bottom, s.base_y, 8)};
  return 1;
}

LRESULT DefDlgProcW(HWND dlg, UINT m, WPARAM w, LPARAM l) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dlg, DWLP_DLGPROC));
  if (proc != nullptr) {
    const INT_PTR r = CallWindowProcW(proc, dlg, m, w, l);
    if (r != 0) return ReturnsValueItself(m) ? r : GetWindowLongPtrW(dlg, DWLP_MSGRESULT);
  }
  switch (m) {
    case WM_CLOSE: Command(dlg, IDCANCEL); return 0;
    case WM_GETFONT: {
      DialogState s;
      return StateOf(dlg, &s) ? reinterpret_cast<LRESULT>(s.font) : 0;
    }
    case DM_GETDEFID: {
      DialogState s;
      if (!StateOf(dlg, &s)) return 0;
      return MAKELONG(static_cast<WORD>(s.def_id), static_cast<WORD>(DC_HASDEFID));
    }
    case DM_SETDEFID: Update(dlg, [&](DialogState& s) { s.def_id = w; }); return 1;
    case WM_ACTIVATE:
      if (LOWORD(w) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f != nullptr && IsChild(dlg, f)) Update(dlg, [&](DialogState& s) { s.saved_focus = f; });
      } else {
        DialogState s;
        StateOf(dlg, &s);
        HWND target = s.saved_focus != nullptr && IsWindow(s.saved_focus) ? s.saved_focus : FirstTabStop(dlg);
        SetFocus(target != nullptr ? target : dlg);
      }
      return 0;
    case WM_SETFOCUS: {
      DialogState s;
      StateOf(dlg, &s);
      HWND target = s.saved_focus != nullptr && IsWindow(s.saved_focus) ? s.saved_focus : FirstTabStop(dlg);
      if (target != nullptr) SetFocus(target);
      return 0;
    }
    case WM_NEXTDLGCTL: {
      HWND next = l ? reinterpret_cast<HWND>(w) : GetNextDlgTabItem(dlg, GetFocus(), w != 0);
      if (next != nullptr) SetFocus(next);
      return 0;
    }
    case WM_CTLCOLORDLG: return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_NCDESTROY: ForgetDialog(dlg); return 0;
    default: return DefWindowProcW(dlg, m, w, l);
  }
}

void ForgetDialog(HWND dlg) {
  DialogState s;
  {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = States().find(dlg);
    if (it == States().end()) return;
    s = it->second;
    States().erase(it);
  }
  if (s.owns_font) DeleteObject(s.font);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const void* tmpl_bytes, std::size_t bytes, HWND parent,
                                DLGPROC proc, LPARAM init) {
  RegisterPredefinedClasses();
  if (tmpl_bytes == nullptr) return nullptr;
  DialogTemplate t;
  if (ParseDialogTemplate(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(tmpl_bytes), bytes), &t) !=
      kTemplateOk)
    return nullptr;
  // The font and its base units.
  DialogState state;
  if (t.has_font) {
    LOGFONTW lf;
    lf.lfHeight = -MulDiv(t.point_size, 96, 72);
    lf.lfWeight = t.weight != 0 ? t.weight : FW_NORMAL;
    lf.lfItalic = t.italic;
    lf.lfCharSet = t.charset;
    const std::size_t n = std::min<std::size_t>(t.face.size(), LF_FACESIZE - 1);
    std::copy_n(t.face.data(), n, lf.lfFaceName);
    state.font = CreateFontIndirectW(&lf);
    state.owns_font = state.font != nullptr;
  }
  BaseUnits(state.font, &state.base_x, &state.base_y);
  // Position and size: dialog units in the owner's client area.
  const DWORD style = t.style & ~WS_VISIBLE;
  RECT r = MapUnits(t.x, t.y, t.cx, t.cy, state.base_x, state.base_y);
  AdjustWindowRectEx(&r, style, FALSE, t.exstyle);
  if (parent != nullptr && parent != GetDesktopWindow() && !(style & WS_CHILD)) {
    POINT o{0, 0};
    ClientToScreen(parent, &o);
    r = RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y};
  }
  const std::u16string cls = t.cls.is_ordinal || t.cls.name.empty() ? std::u16string(DialogClass()) : t.cls.name;
  HWND dlg = CreateWindowExW(t.exstyle, cls.c_str(), t.title.c_str(), style, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, nullptr, instance, nullptr);
  if (dlg == nullptr) {
    if (state.owns_font) DeleteObject(state.font);
    return nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(g_m);
    States()[dlg] = state;
  }
  SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (state.font != nullptr) SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), 0);
  for (const DialogItem& item : t.items) {
    std::u16string item_cls;
    const char16_t* cls_arg = nullptr;
    if (item.cls.is_ordinal) {
      item_cls = ControlClassName(item.cls.ordinal);
      cls_arg = item_cls.empty() ? MAKEINTRESOURCEW(item.cls.ordinal) : item_cls.c_str();
    } else {
      item_cls = item.cls.name;
      cls_arg = item_cls.c_str();
    }
    const RECT ir = MapUnits(item.x, item.y, item.cx, item.cy, state.base_x, state.base_y);
    const std::u16string text = item.title.is_ordinal ? u"" : item.title.name;
    HWND ctl = CreateWindowExW(item.exstyle, cls_arg, text.c_str(), item.style | WS_CHILD, ir.left, ir.top,
                               ir.right - ir.left, ir.bottom - ir.top, dlg,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance,
                               item.extra.empty() ? nullptr : const_cast<std::uint8_t*>(item.extra.data()));
    if (ctl == nullptr) {
      DestroyWindow(dlg);
      return nullptr;
    }
    if (state.font != nullptr) SendMessageW(ctl, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), 0);
  }
  HWND first = FirstTabStop(dlg);
  if (SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) && first != nullptr) SetFocus(first);
  if (!IsWindow(dlg)) return nullptr;
  if (t.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOWNORMAL);
  return dlg;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const void* tmpl, std::size_t bytes, HWND parent, DLGPROC proc,
                                LPARAM init) {
  HWND owner = parent != nullptr && parent != GetDesktopWindow() ? GetAncestorTopLevel(parent) : nullptr;
  HWND dlg = CreateDialogIndirectParamW(instance, tmpl, bytes, parent, proc, init);
  if (dlg == nullptr) return -1;
  Update(dlg, [](DialogState& s) { s.modal = true; });
  const bool disabled_owner = owner != nullptr && IsWindowEnabled(owner);
  if (disabled_owner) EnableWindow(owner, FALSE);
  DialogState s;
  if (StateOf(dlg, &s) && !s.ended && !IsWindowVisible(dlg)) ShowWindow(dlg, SW_SHOWNORMAL);
  bool quit = false;
  int quit_code = 0;
  while (StateOf(dlg, &s) && !s.ended) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      quit = true;
      quit_code = static_cast<int>(msg.wParam);
      break;
    }
    if (CallMsgFilterW(&msg, MSGF_DIALOGBOX)) continue;
    if (!IsDialogMessageW(dlg, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  const INT_PTR result = StateOf(dlg, &s) ? s.result : 0;
  if (disabled_owner) EnableWindow(owner, TRUE);
  if (owner != nullptr && IsWindow(owner)) SetForegroundWindow(owner);
  DestroyWindow(dlg);
  if (quit) PostQuitMessage(quit_code);
  return result;
}

bool FindDialogTemplate(HINSTANCE instance, const char16_t* name, std::span<const std::uint8_t>* out) {
  const auto* bundle = static_cast<const ResourceBundle*>(instance);
  if (bundle == nullptr || name == nullptr || out == nullptr) return false;
  const ResourceKey id = IS_INTRESOURCE(name) ? ResourceKey(static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(name)))
                                              : ResourceKey(name);
  return bundle->Find(ResourceKey(std::uint16_t{5}), id, out);
}

HWND CreateDialogParamW(HINSTANCE instance, const char16_t* name, HWND parent, DLGPROC proc, LPARAM init) {
  std::span<const std::uint8_t> data;
  if (!FindDialogTemplate(instance, name, &data)) return nullptr;
  return CreateDialogIndirectParamW(instance, data.data(), data.size(), parent, proc, init);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, const char16_t* name, HWND parent, DLGPROC proc, LPARAM init) {
  std::span<const std::uint8_t> data;
  if (!FindDialogTemplate(instance, name, &data)) return -1;
  return DialogBoxIndirectParamW(instance, data.data(), data.size(), parent, proc, init);
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
  bool modal = false;
  {
    std::lock_guard<std::mutex> lock(g_m);
    auto it = States().find(dlg);
    if (it == States().end()) return 0;
    it->second.ended = true;
    it->second.result = result;
    modal = it->second.modal;
  }
  if (modal) {
    ShowWindow(dlg, SW_HIDE);
    PostMessageW(dlg, WM_NULL, 0, 0);  // wakes the modal loop
  }
  return 1;
}

BOOL IsDialogMessageW(HWND dlg, MSG* msg) {
  if (msg == nullptr || !IsWindow(dlg) || (msg->hwnd != dlg && !IsChild(dlg, msg->hwnd))) return 0;
  if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) {
    const LRESULT code = SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    const WPARAM key = msg->wParam;
    if (!(code & DLGC_WANTALLKEYS)) {
      if (msg->message == WM_CHAR) {
        if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) return 1;
      } else if (key == VK_TAB && !(code & DLGC_WANTTAB)) {
        const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (HWND next = GetNextDlgTabItem(dlg, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
        return 1;
      } else if ((key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN) && !(code & DLGC_WANTARROWS)) {
        HWND f = GetFocus();
        if (f != nullptr && IsChild(dlg, f)) {
          HWND next = GetNextDlgGroupItem(dlg, f, (key == VK_LEFT || key == VK_UP) ? TRUE : FALSE);
          if (next != nullptr && next != f) {
            SetFocus(next);
            if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
          }
        }
        return 1;
      } else if (key == VK_RETURN) {
        Command(dlg, DefaultId(dlg));
        return 1;
      } else if (key == VK_ESCAPE) {
        Command(dlg, IDCANCEL);
        return 1;
      }
    }
  }
  TranslateMessage(msg);
  DispatchMessageW(msg);
  return 1;
}

LRESULT SendDlgItemMessageW(HWND dlg, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND item = GetDlgItem(dlg, id);
  return item != nullptr ? SendMessageW(item, msg, w, l) : 0;
}

BOOL SetDlgItemTextW(HWND dlg, int id, const char16_t* text) {
  HWND item = GetDlgItem(dlg, id);
  return item != nullptr ? SetWindowTextW(item, text) : 0;
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return static_cast<UINT>(SendDlgItemMessageW(dlg, id, BM_GETCHECK, 0, 0)); }

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
  HWND item = GetDlgItem(dlg, id);
  if (item == nullptr) return 0;
  SendMessageW(item, BM_SETCHECK, check, 0);
  return 1;
}

BOOL CheckRadioButton(HWND dlg, int first, int last, int check) {
  if (first > last) return 0;
  for (int id = first; id <= last; ++id) CheckDlgButton(dlg, id, id == check ? BST_CHECKED : BST_UNCHECKED);
  return 1;
}

}  // namespace zel::ui
