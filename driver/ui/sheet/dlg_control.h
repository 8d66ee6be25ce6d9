#pragma once
// Controllers of the sheet's two modeless windows (current settings and
// user colour). A controller without a window skips every call.
#include "platform/ui/window/window_types.h"

class CData;

class CDlgControl {
 public:
  explicit CDlgControl(zel::ui::HWND window) : window_(window) {}
  virtual ~CDlgControl() = default;
  zel::ui::HWND Window() const { return window_; }
  int IsVisible() const { return visible_; }
  void Show(int show);
  void Destroy();
  void Send(zel::ui::UINT message, zel::ui::WPARAM w, zel::ui::LPARAM l) const;
  void Post(zel::ui::UINT message, zel::ui::WPARAM w, zel::ui::LPARAM l) const;

 protected:
  zel::ui::HWND window_ = nullptr;
  int visible_ = 0;
};

class CUserColManageDlgControl : public CDlgControl {
 public:
  CUserColManageDlgControl(zel::ui::HWND window, CData* settings) : CDlgControl(window), settings_(settings) {}
  // Keeps the window's rectangle as stored value 184, then hides it.
  void Hide();

 private:
  CData* settings_ = nullptr;
};
