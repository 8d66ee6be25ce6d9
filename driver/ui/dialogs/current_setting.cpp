#include "driver/ui/dialogs/current_setting.h"

#include <array>

#include "platform/os_version.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

int DockBorderAllowance() {
  const zel::OsVersion v = zel::GetOsVersion();
  const bool vista_or_later = v.platform == zel::kPlatformNt && v.major >= 6;
  return vista_or_later && ui::GetSystemMetrics(ui::SM_CXPADDEDBORDER) == 0 ? 5 : 0;
}

DockPlacement ComputeDock(const ui::RECT& r, const ui::RECT& s, const ui::RECT& d, int a, int dock_left) {
  DockPlacement p;
  const int needed = (r.right - r.left) + 2 * a;
  const bool no_left = needed > s.left - d.left - a;
  const bool no_right = needed > d.right - s.right - a;
  p.dockLeft = dock_left;
  if (no_left) {
    p.dockLeft = 0;
    p.x = s.right + 2 * a;
  } else if (no_right) {
    p.dockLeft = 1;
    p.x = s.left - needed;
  } else {
    p.x = dock_left ? s.left - needed : s.right + 2 * a;
  }
  p.top = s.top;
  p.height = s.bottom - s.top;
  return p;
}

namespace {

struct HookEntry {
  ui::DWORD thread = 0;
  ui::HWND window = nullptr;
  ui::HHOOK hook = nullptr;
};
using HookTable = std::array<HookEntry, 16>;

// Each thread reads and writes only its own entry.
HookTable& MouseTable() {
  static HookTable table;
  return table;
}
HookTable& KeyTable() {
  static HookTable table;
  return table;
}

HookEntry* FindEntry(HookTable& table, ui::DWORD thread) {
  for (auto& e : table)
    if (e.thread == thread) return &e;
  return nullptr;
}

ui::LRESULT SheetMouseHook(int code, ui::WPARAM w, ui::LPARAM l) {
  HookEntry* e = FindEntry(MouseTable(), ui::GetCurrentThreadId());
  if (!e) return 0;
  const auto* msg = reinterpret_cast<const ui::MSG*>(l);
  if (code >= 0 && msg && (msg->message == ui::WM_MOUSEMOVE || msg->message == ui::WM_LBUTTONUP))
    ui::PostMessageW(e->window, ui::WM_USER, 1, 0);
  return ui::CallNextHookEx(e->hook, code, w, l);
}

void ClearMessage(ui::MSG* msg) {
  msg->message = ui::WM_NULL;
  msg->wParam = 0;
  msg->lParam = 0;
}

ui::LRESULT CurrentSettingKeyHook(int code, ui::WPARAM w, ui::LPARAM l) {
  HookEntry* e = FindEntry(KeyTable(), ui::GetCurrentThreadId());
  if (!e) return 0;
  auto* msg = reinterpret_cast<ui::MSG*>(l);
  if (code >= 0 && w == ui::PM_REMOVE && msg && msg->message >= 256 && msg->message <= 265) {
    if (msg->wParam == ui::VK_ESCAPE && ui::GetActiveWindow() == e->window) {
      ui::PostMessageW(e->window, ui::WM_COMMAND, kCurrentSettingClose, 0);
      ClearMessage(msg);
    } else if (ui::IsDialogMessageW(e->window, msg)) {
      ClearMessage(msg);
    }
  }
  return ui::CallNextHookEx(e->hook, code, w, l);
}

int Install(HookTable& table, ui::HWND window, ui::HOOKPROC proc) {
  const ui::DWORD thread = ui::GetCurrentThreadId();
  HookEntry* e = FindEntry(table, thread);
  if (!e) e = FindEntry(table, 0);
  if (!e) return 0;
  e->thread = thread;
  e->window = window;
  e->hook = ui::SetWindowsHookExW(ui::WH_GETMESSAGE, proc, nullptr, thread);
  return e->hook ? 1 : 0;
}

void Remove(HookTable& table) {
  HookEntry* e = FindEntry(table, ui::GetCurrentThreadId());
  if (!e) return;
  if (e->hook) ui::UnhookWindowsHookEx(e->hook);
  *e = HookEntry{};
}

}  // namespace

int InstallSheetMouseHook(ui::HWND page) { return Install(MouseTable(), page, SheetMouseHook); }

int InstallCurrentSettingKeyHook(ui::HWND window) { return Install(KeyTable(), window, CurrentSettingKeyHook); }

void RemoveCurrentSettingHooks() {
  Remove(MouseTable());
  Remove(KeyTable());
}
