/*
 * Wraps a modeless window's handle and keeps a 0 or 1 visibility mark beside it, which the hint
 * lookup reads for the user colour window.
 */
#include "driver/ui/sheet/dlg_control.h"

#include "driver/settings/data.h"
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

// Show(0) hides the window without storing its place; only this path saves the rectangle. With no
// settings or a failed read, the window is still hidden.
void CUserColManageDlgControl::Hide() {
  if (window_) {
    ui::RECT r{};
    if (settings_ && ui::GetWindowRect(window_, &r)) {
      const std::int32_t rect[4] = {r.left, r.top, r.right, r.bottom};
      settings_->StoreWindowRect184(rect);
    }
    ui::ShowWindow(window_, ui::SW_HIDE);
  }
  visible_ = 0;
}
