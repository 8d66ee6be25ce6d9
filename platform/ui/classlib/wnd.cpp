#include "platform/ui/classlib/wnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/ui/controls/tooltip.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace zel::ui {
namespace {

struct HandleMap {
  std::mutex m;
  std::map<HWND, CWnd*> objects;
};

HandleMap& Permanent() {
  static HandleMap map;
  return map;
}

struct ThreadState {
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
  MSG current;
  CWnd* creating = nullptr;
  HHOOK creation_hook = nullptr;
  HHOOK filter_hook = nullptr;
  CWnd* main = nullptr;
  HWND tooltip = nullptr;
  std::set<HWND> tip_parents;  // windows whose children get tools (EnableToolTips)
};

ThreadState& State() {
  thread_local ThreadState state;
  return state;
}

std::mutex g_instance_m;
HINSTANCE g_instance = nullptr;

LRESULT FilterHook(int code, WPARAM w, LPARAM l) {
  if (code >= 0 && WalkPreTranslateTree(reinterpret_cast<MSG*>(l))) return 1;
  return CallNextHookEx(State().filter_hook, code, w, l);
}

// The layer's loops ask the thread's objects through WH_MSGFILTER.
void EnsureFilterHook() {
  ThreadState& s = State();
  if (s.filter_hook == nullptr) s.filter_hook = SetWindowsHookExW(WH_MSGFILTER, FilterHook, nullptr, 0);
}

LRESULT CreationHookProc(int code, WPARAM w, LPARAM l) {
  ThreadState& s = State();
  if (code == HCBT_CREATEWND && s.creating != nullptr) {
    CWnd* wnd = s.creating;
    s.creating = nullptr;
    HWND h = reinterpret_cast<HWND>(w);
    wnd->SubclassWindow(h);
  }
  return CallNextHookEx(s.creation_hook, code, w, l);
}

bool IsCtlColor(UINT msg) { return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC; }

template <class Fn>
bool ForEachEntry(const MessageMap* map, Fn fn) {
  for (const MessageMap* m = map; m != nullptr; m = m->base != nullptr ? m->base() : nullptr) {
    for (const MessageMapEntry* e = m->entries; e->kind != MapKind::kEnd; ++e)
      if (fn(*e)) return true;
  }
  return false;
}

}  // namespace

ZEL_IMPLEMENT_DYNCREATE(CWnd, CObject)

const MessageMap* CWnd::ThisMessageMap() {
  static const MessageMapEntry entries[] = {MessageMapEntry{}};
  static const MessageMap map{nullptr, entries};
  return &map;
}

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (m_hWnd == nullptr) return;
  if (FromHandlePermanent(m_hWnd) == this && IsWindow(m_hWnd) && super_ != nullptr) {
    ::zel::ui::DestroyWindow(m_hWnd);
  }
  if (m_hWnd != nullptr) Unbind();
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  auto& map = Permanent();
  std::lock_guard<std::mutex> lock(map.m);
  auto it = map.objects.find(hwnd);
  return it != map.objects.end() ? it->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  if (CWnd* p = FromHandlePermanent(hwnd)) return p;
  auto& temp = State().temporary;
  auto& slot = temp[hwnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hwnd;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() {
  for (auto& [h, w] : State().temporary) w->m_hWnd = nullptr;
  State().temporary.clear();
}

void CWnd::Bind(HWND hwnd) {
  m_hWnd = hwnd;
  {
    auto& map = Permanent();
    std::lock_guard<std::mutex> lock(map.m);
    map.objects[hwnd] = this;
  }
  // A temporary object of the handle is no longer the one to find.
  auto& temp = State().temporary;
  if (auto it = temp.find(hwnd); it != temp.end()) {
    it->second->m_hWnd = nullptr;
    temp.erase(it);
  }
  EnsureFilterHook();
}

void CWnd::Unbind() {
  auto& map = Permanent();
  std::lock_guard<std::mutex> lock(map.m);
  auto it = map.objects.find(m_hWnd);
  if (it != map.objects.end() && it->second == this) map.objects.erase(it);
  m_hWnd = nullptr;
}

BOOL CWnd::Attach(HWND hwnd) {
  if (hwnd == nullptr || m_hWnd != nullptr || !IsWindow(hwnd) || FromHandlePermanent(hwnd) != nullptr) return FALSE;
  Bind(hwnd);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h != nullptr) Unbind();
  return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StandardWindowProc)));
  if (old == nullptr) {
    Detach();
    return FALSE;
  }
  // Subclassed twice over the same procedure: keep the default one.
  if (old != &StandardWindowProc) super_ = old;
  if (super_ == nullptr) super_ = &::zel::ui::DefWindowProcW;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (parent == nullptr) return FALSE;
  HWND h = ::zel::ui::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return h != nullptr ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd == nullptr) return nullptr;
  if (super_ != nullptr) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super_));
  super_ = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&) { return TRUE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::CreateEx(DWORD exstyle, const char16_t* cls, const char16_t* text, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, void* param) {
  if (m_hWnd != nullptr) return FALSE;
  CREATESTRUCTW cs;
  cs.dwExStyle = exstyle;
  cs.lpszClass = cls;
  cs.lpszName = text;
  cs.style = static_cast<std::int32_t>(style);
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  cs.hwndParent = parent != nullptr ? parent->m_hWnd : nullptr;
  cs.hMenu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id));
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  HWND h;
  {
    CreationHook hook(this);
    h = CreateWindowExW(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                        cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  }
  if (h == nullptr && m_hWnd != nullptr) Unbind();
  return h != nullptr ? TRUE : FALSE;
}

BOOL CWnd::Create(const char16_t* cls, const char16_t* text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, cls, text, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (m_hWnd == nullptr) return FALSE;
  if (FromHandlePermanent(m_hWnd) != this) {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return ::zel::ui::DestroyWindow(h);
  }
  return ::zel::ui::DestroyWindow(m_hWnd);
}

CreationHook::CreationHook(CWnd* wnd) {
  ThreadState& s = State();
  s.creating = wnd;
  if (s.creation_hook == nullptr) s.creation_hook = SetWindowsHookExW(WH_CBT, CreationHookProc, nullptr, 0);
}

CreationHook::~CreationHook() {
  ThreadState& s = State();
  s.creating = nullptr;
  if (s.creation_hook != nullptr) UnhookWindowsHookEx(s.creation_hook);
  s.creation_hook = nullptr;
}

LRESULT StandardWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (wnd == nullptr) return DefWindowProcW(hwnd, msg, w, l);
  ThreadState& s = State();
  struct Restore {
    MSG saved;
    ~Restore() { State().current = saved; }
  } restore{s.current};
  s.current.hwnd = hwnd;
  s.current.message = msg;
  s.current.wParam = w;
  s.current.lParam = l;
  if (msg != WM_NCDESTROY) return wnd->WindowProc(msg, w, l);
  const LRESULT r = wnd->WindowProc(msg, w, l);
  // The window is gone: give its procedure back and unbind the object.
  if (wnd->m_hWnd == hwnd) {
    if (wnd->super_ != nullptr &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == &StandardWindowProc)
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->super_));
    wnd->super_ = nullptr;
    wnd->Unbind();
    wnd->PostNcDestroy();
  }
  return r;
}

const MSG* CWnd::GetCurrentMessage() { return &State().current; }

LRESULT CWnd::Default() {
  const MSG& m = State().current;
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

LRESULT CWnd::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  LRESULT r = 0;
  if (!OnWndMsg(msg, w, l, &r)) r = DefWindowProc(msg, w, l);
  return r;
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM w, LPARAM l) {
  if (super_ != nullptr) return CallWindowProcW(super_, m_hWnd, msg, w, l);
  return DefWindowProcW(m_hWnd, msg, w, l);
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  LRESULT r = 0;
  switch (msg) {
    case WM_COMMAND:
      if (OnCommand(w, l)) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      if (l != 0 && OnNotify(w, l, &r)) {
        *result = r;
        return TRUE;
      }
      return FALSE;
    default: break;
  }
  // Messages about a control go to the control's object first.
  HWND child = nullptr;
  if (IsCtlColor(msg)) {
    child = reinterpret_cast<HWND>(l);
  } else if (msg == WM_DRAWITEM && l != 0) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
    if (d->CtlType != ODT_MENU) child = d->hwndItem;
  } else if (msg == WM_MEASUREITEM && l != 0) {
    const auto* m = reinterpret_cast<const MEASUREITEMSTRUCT*>(l);
    if (m->CtlType != ODT_MENU) child = ::zel::ui::GetDlgItem(m_hWnd, static_cast<int>(m->CtlID));
  } else if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && l != 0) {
    child = reinterpret_cast<HWND>(l);
  }
  if (child != nullptr && child != m_hWnd) {
    if (CWnd* c = FromHandlePermanent(child); c != nullptr && c->OnChildNotify(msg, w, l, &r)) {
      *result = r;
      return TRUE;
    }
  }
  return ForEachEntry(GetMessageMap(), [&](const MessageMapEntry& e) {
    if (e.kind != MapKind::kMessage || e.message != msg) return false;
    if (!e.thunk(this, msg, w, l, &r)) return false;
    *result = r;
    return true;
  });
}

BOOL CWnd::OnCommand(WPARAM w, LPARAM l) {
  LRESULT r = 0;
  HWND ctl = reinterpret_cast<HWND>(l);
  if (ctl != nullptr && ctl != m_hWnd) {
    if (CWnd* c = FromHandlePermanent(ctl); c != nullptr && c->OnChildNotify(WM_COMMAND, w, l, &r)) return TRUE;
  }
  const UINT id = LOWORD(w), code = HIWORD(w);
  return ForEachEntry(GetMessageMap(), [&](const MessageMapEntry& e) {
    if (e.kind != MapKind::kCommand || id < e.first || id > e.last) return false;
    if (e.any_code01 ? code > 1 : code != e.code) return false;
    return e.thunk(this, WM_COMMAND, w, l, &r);
  });
}

BOOL CWnd::OnNotify(WPARAM, LPARAM l, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(l);
  LRESULT r = 0;
  if (hdr->hwndFrom != nullptr && hdr->hwndFrom != m_hWnd) {
    if (CWnd* c = FromHandlePermanent(hdr->hwndFrom); c != nullptr && c->OnChildNotify(WM_NOTIFY, 0, l, &r)) {
      *result = r;
      return TRUE;
    }
  }
  const UINT_PTR id = hdr->idFrom;
  // Tooltip text requests reach the entries of ID 0 whatever the tool.
  const bool tip = hdr->code == TTN_NEEDTEXTW;
  return ForEachEntry(GetMessageMap(), [&](const MessageMapEntry& e) {
    if (e.kind != MapKind::kNotify || e.code != hdr->code) return false;
    if ((id < e.first || id > e.last) && !(tip && e.first == 0 && e.last == 0)) return false;
    r = 0;
    if (!e.thunk(this, WM_NOTIFY, static_cast<WPARAM>(id), l, &r)) return false;
    *result = r;
    return true;
  });
}

BOOL CWnd::OnChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  return ReflectChildNotify(msg, w, l, result);
}

BOOL CWnd::ReflectChildNotify(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  LRESULT r = 0;
  return ForEachEntry(GetMessageMap(), [&](const MessageMapEntry& e) {
    switch (e.kind) {
      case MapKind::kReflectCommand:
        if (msg != WM_COMMAND || HIWORD(w) != e.code) return false;
        break;
      case MapKind::kReflectNotify:
        if (msg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(l)->code != e.code) return false;
        break;
      case MapKind::kReflectCtlColor:
        if (!IsCtlColor(msg)) return false;
        break;
      case MapKind::kReflectMessage:
        if (msg != e.message) return false;
        break;
      default: return false;
    }
    r = 0;
    if (!e.thunk(this, msg, w, l, &r)) return false;
    *result = r;
    return true;
  });
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM w, LPARAM l) const { return SendMessageW(m_hWnd, msg, w, l); }
BOOL CWnd::PostMessage(UINT msg, WPARAM w, LPARAM l) const { return PostMessageW(m_hWnd, msg, w, l); }

namespace {
void SendToDescendants(HWND parent, UINT msg, WPARAM w, LPARAM l, BOOL deep) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    SendMessageW(c, msg, w, l);
    if (deep && IsWindow(c)) SendToDescendants(c, msg, w, l, deep);
  }
}
}  // namespace

void CWnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL deep) const {
  if (m_hWnd != nullptr) SendToDescendants(m_hWnd, msg, w, l, deep);
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::zel::ui::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::zel::ui::GetDlgCtrlID(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::zel::ui::GetParent(m_hWnd)); }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(GetAncestorTopLevel(m_hWnd)); }
void CWnd::SetWindowText(const std::u16string& text) { SetWindowTextW(m_hWnd, text.c_str()); }
std::u16string CWnd::GetWindowText() const { return GetWindowTextString(m_hWnd); }
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swp_flags) {
  const DWORD style = GetStyle();
  const DWORD next = (style & ~remove) | add;
  if (next == style) return FALSE;
  SetWindowLongPtrW(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
  if (swp_flags != 0)
    ::zel::ui::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swp_flags);
  return TRUE;
}

BOOL CWnd::ShowWindow(int cmd) { return ::zel::ui::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::EnableWindow(BOOL enable) { return ::zel::ui::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::zel::ui::IsWindowEnabled(m_hWnd); }
BOOL CWnd::IsWindowVisible() const { return ::zel::ui::IsWindowVisible(m_hWnd); }
BOOL CWnd::MoveWindow(const RECT& r, BOOL repaint) {
  return ::zel::ui::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
}
BOOL CWnd::SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
  return ::zel::ui::SetWindowPos(m_hWnd, after != nullptr ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
}
void CWnd::GetClientRect(RECT* r) const { ::zel::ui::GetClientRect(m_hWnd, r); }
void CWnd::GetWindowRect(RECT* r) const { ::zel::ui::GetWindowRect(m_hWnd, r); }
void CWnd::ScreenToClient(RECT* r) const { MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(r), 2); }
void CWnd::ClientToScreen(RECT* r) const { MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(r), 2); }
void CWnd::Invalidate(BOOL erase) { InvalidateRect(m_hWnd, nullptr, erase); }
void CWnd::UpdateWindow() { ::zel::ui::UpdateWindow(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::zel::ui::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::zel::ui::GetFocus()); }
void CWnd::SetFont(HFONT font, BOOL redraw) { SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw); }
HFONT CWnd::GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT ms) { return ::zel::ui::SetTimer(m_hWnd, id, ms, nullptr); }
BOOL CWnd::KillTimer(UINT_PTR id) { return ::zel::ui::KillTimer(m_hWnd, id); }
void CWnd::CheckRadioButton(int first, int last, int id) { ::zel::ui::CheckRadioButton(m_hWnd, first, last, id); }
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (::zel::ui::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED) return id;
  return 0;
}
void CWnd::CheckDlgButton(int id, UINT check) { ::zel::ui::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::zel::ui::IsDlgButtonChecked(m_hWnd, id); }
BOOL CWnd::IsChild(const CWnd* wnd) const { return wnd != nullptr && ::zel::ui::IsChild(m_hWnd, wnd->m_hWnd); }

HWND CWnd::GetThreadToolTip() {
  HWND& tip = State().tooltip;
  if (tip != nullptr && !IsWindow(tip)) tip = nullptr;
  return tip;
}

BOOL CWnd::EnableToolTips(BOOL enable) {
  if (m_hWnd == nullptr) return FALSE;
  HWND tip = GetThreadToolTip();
  if (tip == nullptr && enable) {
    RegisterPredefinedClasses();
    tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW(), u"", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 1, 1,
                          GetAncestorTopLevel(m_hWnd), nullptr, nullptr, nullptr);
    State().tooltip = tip;
  }
  if (tip == nullptr) return FALSE;
  if (enable) State().tip_parents.insert(m_hWnd);
  else State().tip_parents.erase(m_hWnd);
  for (HWND c = ::zel::ui::GetWindow(m_hWnd, GW_CHILD); c != nullptr; c = ::zel::ui::GetWindow(c, GW_HWNDNEXT)) {
    TTTOOLINFOW ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(c);
    ti.lpszText = LPSTR_TEXTCALLBACKW();
    SendMessageW(tip, enable ? TTM_ADDTOOLW : TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
  return TRUE;
}

HWND CWnd::GetSafeOwner(CWnd* parent) {
  HWND h = parent != nullptr ? parent->m_hWnd : nullptr;
  if (h == nullptr && GetThreadMainWnd() != nullptr) h = GetThreadMainWnd()->m_hWnd;
  while (h != nullptr && (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) h = ::zel::ui::GetParent(h);
  return h;
}

CWnd* GetThreadMainWnd() { return State().main; }
void SetThreadMainWnd(CWnd* wnd) { State().main = wnd; }

namespace {

// A child made after EnableToolTips becomes a tool when the pointer first
// moves over it (its subclass then sees this very move).
void AddLateTool(const MSG& msg) {
  ThreadState& s = State();
  if (s.tip_parents.empty() || msg.hwnd == nullptr) return;
  HWND tip = CWnd::GetThreadToolTip();
  if (tip == nullptr) return;
  for (auto it = s.tip_parents.begin(); it != s.tip_parents.end();) {
    it = IsWindow(*it) ? std::next(it) : s.tip_parents.erase(it);
  }
  if (!(GetWindowLongPtrW(msg.hwnd, GWL_STYLE) & WS_CHILD)) return;
  HWND parent = ::zel::ui::GetParent(msg.hwnd);
  if (s.tip_parents.count(parent) == 0) return;
  TTTOOLINFOW ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(msg.hwnd);
  ti.lpszText = LPSTR_TEXTCALLBACKW();
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));  // refused when it is one
}

}  // namespace

BOOL WalkPreTranslateTree(MSG* msg) {
  if (msg == nullptr) return FALSE;
  if (msg->message == WM_MOUSEMOVE) AddLateTool(*msg);
  for (HWND h = msg->hwnd; h != nullptr && IsWindow(h);) {
    if (CWnd* w = CWnd::FromHandlePermanent(h); w != nullptr && w->PreTranslateMessage(msg)) return TRUE;
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
    h = ::zel::ui::GetParent(h);
  }
  return FALSE;
}

BOOL PumpMessage() {
  MSG msg;
  if (!GetMessageW(&msg, nullptr, 0, 0)) return FALSE;
  if (!WalkPreTranslateTree(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return TRUE;
}

int RunMessageLoop() {
  for (;;) {
    MSG msg;
    if (!GetMessageW(&msg, nullptr, 0, 0)) return static_cast<int>(msg.wParam);
    if (!WalkPreTranslateTree(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void SetResourceInstance(HINSTANCE instance) {
  std::lock_guard<std::mutex> lock(g_instance_m);
  g_instance = instance;
}

HINSTANCE GetResourceInstance() {
  std::lock_guard<std::mutex> lock(g_instance_m);
  return g_instance;
}

}  // namespace zel::ui
