#include "driver/ui/pages/user_color_hook.h"

#include <atomic>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

namespace {

// One entry per thread that hooks a user-colour window.
struct HookEntry {
  // Claimed by one thread at a time; only it touches the rest.
  std::atomic<ui::DWORD> thread{0};
  ui::HWND window = nullptr;
  ui::HHOOK hook = nullptr;
};
HookEntry g_hooks[16];

HookEntry* EntryOfThread() {
  const ui::DWORD me = ui::GetCurrentThreadId();
  for (HookEntry& e : g_hooks)
    if (e.thread.load() == me) return &e;
  return nullptr;
}

ui::LRESULT UserColorHook(int code, ui::WPARAM w, ui::LPARAM l) {
  HookEntry* e = EntryOfThread();
  if (!e) return 0;
  auto* msg = reinterpret_cast<ui::MSG*>(l);
  if (code >= 0 && w == ui::PM_REMOVE && msg && msg->message >= 0x100 && msg->message <= 0x109 && e->window &&
      ui::IsDialogMessageW(e->window, msg)) {
    msg->message = ui::WM_NULL;
    msg->wParam = 0;
    msg->lParam = 0;
  }
  return ui::CallNextHookEx(e->hook, code, w, l);
}

}  // namespace

int HookUserColorWindow(ui::HWND window) {
  HookEntry* e = EntryOfThread();
  if (!e)
    for (HookEntry& free : g_hooks) {
      ui::DWORD none = 0;
      if (free.thread.compare_exchange_strong(none, ui::GetCurrentThreadId())) {
        e = &free;
        break;
      }
    }
  if (!e) return 0;
  e->window = window;
  if (!e->hook) e->hook = ui::SetWindowsHookExW(ui::WH_GETMESSAGE, &UserColorHook, nullptr, ui::GetCurrentThreadId());
  return 1;
}

void UnhookUserColorWindow() {
  HookEntry* e = EntryOfThread();
  if (!e) return;
  if (e->hook) ui::UnhookWindowsHookEx(e->hook);
  e->hook = nullptr;
  e->window = nullptr;
  e->thread.store(0);
}
