#include "maintenance/uikit/ex_message_box.h"

#include <atomic>
#include <cstdlib>

#include "platform/ui/dialogs/message_box.h"
#include "platform/ui/window/menu.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::uikit {
namespace {

std::atomic<CommonStringSource*> g_bridge{nullptr};
// One per thread: boxes of two threads never share a hook.
thread_local ui::HHOOK t_hook = nullptr;

ui::LRESULT CloseRemovingHook(int code, ui::WPARAM w, ui::LPARAM l) {
  ui::HHOOK hook = t_hook;
  if (code == ui::HCBT_ACTIVATE) {
    auto window = reinterpret_cast<ui::HWND>(w);
    if (ui::HMENU menu = ui::GetSystemMenu(window, ui::FALSE); menu != nullptr) {
      ui::DeleteMenu(menu, static_cast<ui::UINT>(ui::SC_CLOSE), ui::MF_BYCOMMAND);
      ui::DrawMenuBar(window);
    }
    if (hook != nullptr) ui::UnhookWindowsHookEx(hook);
    t_hook = nullptr;
  }
  return ui::CallNextHookEx(hook, code, w, l);
}

}  // namespace

void RegisterClientBridge(CommonStringSource* source) { g_bridge.store(source); }
CommonStringSource* GetClientBridge() { return g_bridge.load(); }

ZEL_IMPLEMENT_DYNAMIC(CExMessageBox, ui::CWnd)

CExMessageBox::CExMessageBox(ui::CWnd* parent) : owner_(ui::CWnd::GetSafeOwner(parent)) {}

std::u16string CExMessageBox::PadToCaption(const std::u16string& text, const std::u16string& caption) {
  ui::NONCLIENTMETRICSW metrics;
  metrics.cbSize = sizeof metrics;
  if (!ui::SystemParametersInfoW(ui::SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) return text;
  const long long m = static_cast<long long>(text.size()) * std::llabs(metrics.lfMessageFont.lfHeight);
  const long long c = static_cast<long long>(caption.size()) * std::llabs(metrics.lfCaptionFont.lfHeight);
  std::u16string padded = text;
  if (m < c) padded.append(static_cast<std::size_t>((c - m) / 3 + 1), u' ');
  return padded;
}

int CExMessageBox::Show(const std::u16string& text, ui::UINT type, const char16_t* caption) {
  std::u16string title;
  if (caption != nullptr) {
    title = caption;
  } else if (CommonStringSource* bridge = GetClientBridge(); bridge != nullptr) {
    std::u16string app;
    if (bridge->GetCommonString(u"AppTitle", &app)) title = app;
  }
  if (t_hook != nullptr) ui::UnhookWindowsHookEx(t_hook);
  t_hook = ui::SetWindowsHookExW(ui::WH_CBT, CloseRemovingHook, nullptr, 0);
  const bool has_owner = owner_ != nullptr && ui::IsWindow(owner_);
  if (has_owner) ui::EnableWindow(owner_, ui::FALSE);
  const std::u16string padded = PadToCaption(text, title);
  const int answer = ui::MessageBoxW(has_owner ? owner_ : nullptr, padded.c_str(), title.c_str(),
                                     type | ui::MB_TOPMOST | ui::MB_SETFOREGROUND);
  // A box that never came up leaves no hook behind.
  if (t_hook != nullptr) {
    ui::UnhookWindowsHookEx(t_hook);
    t_hook = nullptr;
  }
  if (has_owner && ui::IsWindow(owner_)) {
    ui::EnableWindow(owner_, ui::TRUE);
    ui::SetActiveWindow(owner_);
  }
  return answer;
}

}  // namespace zel::uikit
