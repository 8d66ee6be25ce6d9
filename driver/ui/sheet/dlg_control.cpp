#include "driver/ui/sheet/dlg_control.h"

#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ui = zel::ui;

void CDlgControl::Show(int show) {
  visible_ = show ? 1 : 0;
  if (window_) ui::ShowWindow(window_, show ? ui::SW_SHOW : ui::SW_HIDE);
}

void CDlgControl::Destroy() {
  if (window_) ui::DestroyWindow(window_);
  window_ = nullptr;
  visible_ = 0;
}

void CDlgControl::Send(ui::UINT message, ui::WPARAM w, ui::LPARAM l) const {
  if (window_) ui::SendMessageW(window_, message, w, l);
}

void CDlgControl::Post(ui::UINT message, ui::WPARAM w, ui::LPARAM l) const {
  if (window_) ui::PostMessageW(window_, message, w, l);
}

void CUserColManageDlgControl::Hide() {
  // The window itself comes with the user-colour dialog.
  if (window_) ui::ShowWindow(window_, ui::SW_HIDE);
  visible_ = 0;
}
