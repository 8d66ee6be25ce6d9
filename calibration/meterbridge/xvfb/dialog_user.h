#pragma once
// The user at the X server answering MeterBridge's dialogs: each dialog
// waited for by its caption, then clicked or typed at through XTEST as a
// mouse and a keyboard would. Include after the window headers (Xlib's
// macros would break them).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "platform/ui/presenter/x11_presenter.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "platform/ui/xvfb/x_user.h"

namespace meterbridgetest {

namespace ui = zel::ui;

// The caption of the prompt that confirms a stop.
inline const std::u16string kStopCaption = u"Stop measuring";

// What the user does with one dialog: its caption, then the action.
struct Step {
  std::u16string title;
  std::function<void(ui::HWND)> act;
};

inline std::u16string TitleOf(ui::HWND h) {
  char16_t buf[256] = {};
  ui::GetWindowTextW(h, buf, 256);
  return buf;
}

// The user at the X server: clicks and keys go through it (XTEST) as a
// mouse's and a keyboard's do.
class User {
 public:
  // A server busy with the last connection's close may refuse the next
  // one for a moment.
  User() {
    ui::WaitFor([&] { return (display_ = XOpenDisplay(nullptr)) != nullptr; }, std::chrono::seconds(10));
  }
  ~User() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool Up() const { return display_ != nullptr; }

  // Shown and offered: visible, enabled (no modal dialog over it), and its
  // X window mapped where the window is, so that a point of the one is the
  // same point of the other.
  bool Settled(ui::HWND h) {
    if (h == nullptr || !ui::IsWindowVisible(h) || !ui::IsWindowEnabled(h)) return false;
    const Window x = ui::PresentedWindow(h);
    XWindowAttributes a;
    if (x == 0 || !XGetWindowAttributes(display_, x, &a) || a.map_state != IsViewable) return false;
    ui::RECT c{};
    ui::GetClientRect(h, &c);
    ui::POINT o{0, 0};
    ui::ClientToScreen(h, &o);
    return a.x == o.x && a.y == o.y && a.width == std::max(1, static_cast<int>(c.right)) &&
           a.height == std::max(1, static_cast<int>(c.bottom));
  }
  // The settled dialog of that caption; null when it never shows.
  ui::HWND Wait(const std::u16string& title) {
    ui::HWND h = nullptr;
    const bool shown = ui::WaitFor([&] {
      h = ui::FindWindowW(nullptr, title.c_str());
      return Settled(h);
    });
    return shown ? h : nullptr;
  }
  // A click on the middle of a control of the dialog once it is offered.
  void Click(ui::HWND dlg, int id) {
    const ui::HWND item = ui::GetDlgItem(dlg, id);
    ASSERT_NE(item, nullptr) << id;
    ASSERT_TRUE(ui::WaitFor([&] { return ui::IsWindowEnabled(item) != 0 && ui::IsWindowVisible(item) && Settled(dlg); }))
        << "control " << id << " is not offered";
    ui::RECT r{};
    ui::GetWindowRect(item, &r);
    ui::POINT origin{0, 0};
    ui::ClientToScreen(dlg, &origin);
    ClickAt(dlg, (r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y);
  }
  // A click at a point of the dialog's client area.
  void ClickAt(ui::HWND dlg, int x, int y) {
    ASSERT_TRUE(ui::WaitFor([&] { return Settled(dlg); })) << "dialog not offered";
    ui::FakeClick(display_, ui::PresentedWindow(dlg), x, y);
  }
  // A key typed while the dialog is in front (keys go to its focus).
  void Key(ui::HWND dlg, KeySym sym) {
    ASSERT_TRUE(ui::WaitFor([&] { return Settled(dlg) && ui::GetForegroundWindow() == dlg; })) << "not in front";
    ui::FakeKey(display_, ui::PresentedWindow(dlg), sym);
  }
  // Runs the steps in order; the first caption that never shows, else "".
  // When a step's dialog never shows, or dialogs stay open after the last
  // step, those are closed (the stop confirmed, the others as at logging
  // off) until the run ends, so that the test fails instead of hanging.
  std::u16string Run(const std::vector<Step>& steps, const std::atomic<bool>& ended) {
    std::u16string missing;
    const Step* before = nullptr;
    for (const Step& s : steps) {
      // A click is queued, not yet taken, when its step returns, and a
      // dialog stays enabled beside a prompt in front of it (the stop
      // prompt has no owner): the next dialog is taken once the one before
      // has gone or the next one is in front.
      if (before != nullptr && before->title != s.title)
        ui::WaitFor([&] {
          const ui::HWND b = ui::FindWindowW(nullptr, before->title.c_str());
          if (b == nullptr || !ui::IsWindowVisible(b)) return true;
          const ui::HWND next = ui::FindWindowW(nullptr, s.title.c_str());
          return next != nullptr && ui::GetForegroundWindow() == next;
        });
      const ui::HWND h = Wait(s.title);
      if (h == nullptr) {
        missing = s.title;
        break;
      }
      s.act(h);
      before = &s;
    }
    if (missing.empty() && ui::WaitFor([&] { return ended.load(); })) return u"";
    std::fprintf(stderr, "never shown: %s; still open:", missing.empty() ? "-" : zel::ToUtf8(missing).c_str());
    while (!ended) {
      for (ui::HWND w = ui::GetWindow(ui::GetDesktopWindow(), ui::GW_CHILD); w != nullptr;
           w = ui::GetWindow(w, ui::GW_HWNDNEXT)) {
        if (!ui::IsWindowVisible(w)) continue;
        std::fprintf(stderr, " '%s'", zel::ToUtf8(TitleOf(w)).c_str());
        if (TitleOf(w) == kStopCaption)
          ui::PostMessageW(w, ui::WM_COMMAND, ui::IDOK, 0);
        else
          ui::PostMessageW(w, ui::WM_QUERYENDSESSION, 0, ui::ENDSESSION_LOGOFF);
      }
      ui::WaitFor([&] { return ended.load(); }, std::chrono::milliseconds(500));
    }
    std::fprintf(stderr, "\n");
    return missing.empty() ? u"(the run went on after the last step)" : missing;
  }

 private:
  Display* display_ = nullptr;
};

}  // namespace meterbridgetest
