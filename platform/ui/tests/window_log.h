/*
 * Records what window procedures receive, so that a test can compare the order of messages with a
 * list of lines. A window of the registered class logs each message that has a name here, then
 * offers it to the current handler, and gives it to the default procedure unless the handler takes
 * it. One log serves the whole process, so windows on different threads write to it under its
 * lock. Reading the log also empties it, and a test does so before the step it wants to observe.
 */
#pragma once
// A window class for the window tests that logs every message it gets as
// "<window text>:<message name>" and hands it to a per-test handler.
#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace zel::ui::test {

// Null means the message is not logged. WM_LBUTTONDOWN, for one, has no name here, so a test that
// needs it must watch for it in its handler.
inline const char* MessageName(UINT m) {
  switch (m) {
    case WM_NCCREATE: return "NCCREATE";
    case WM_CREATE: return "CREATE";
    case WM_DESTROY: return "DESTROY";
    case WM_NCDESTROY: return "NCDESTROY";
    case WM_SIZE: return "SIZE";
    case WM_MOVE: return "MOVE";
    case WM_SHOWWINDOW: return "SHOWWINDOW";
    case WM_ACTIVATE: return "ACTIVATE";
    case WM_NCACTIVATE: return "NCACTIVATE";
    case WM_SETFOCUS: return "SETFOCUS";
    case WM_KILLFOCUS: return "KILLFOCUS";
    case WM_ENABLE: return "ENABLE";
    case WM_ERASEBKGND: return "ERASEBKGND";
    case WM_PAINT: return "PAINT";
    case WM_NCPAINT: return "NCPAINT";
    case WM_TIMER: return "TIMER";
    case WM_CLOSE: return "CLOSE";
    case WM_CONTEXTMENU: return "CONTEXTMENU";
    case WM_HELP: return "HELP";
    case WM_MOUSELEAVE: return "MOUSELEAVE";
    case WM_MOUSEMOVE: return "MOUSEMOVE";
    case WM_MOUSEWHEEL: return "MOUSEWHEEL";
    case WM_COPYDATA: return "COPYDATA";
    case WM_USER: return "USER";
    case WM_USER + 1: return "USER1";
    case WM_USER + 2: return "USER2";
    case WM_INITDIALOG: return "INITDIALOG";
    case WM_COMMAND: return "COMMAND";
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_NULL: return "NULL";
    default: return nullptr;
  }
}

struct MessageLog {
  std::mutex m;
  std::vector<std::string> lines;
  // Answers for a message, or nullopt-like: `handled` false hands it on.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool* handled)> handler;
  void Add(std::string s) {
    std::lock_guard<std::mutex> lock(m);
    lines.push_back(std::move(s));
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(m);
    auto out = std::move(lines);
    // A moved-from vector has no promised content, so it is cleared explicitly.
    lines.clear();
    return out;
  }
  // Lines naming one of the messages given.
  std::vector<std::string> Only(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    // Take empties the whole log, so lines with other names are lost too; a second call does not
    // see them.
    for (const auto& l : Take()) {
      const std::string msg = l.substr(l.find(':') + 1);
      if (std::find_if(names.begin(), names.end(), [&](const char* n) { return msg == n; }) != names.end())
        out.push_back(l);
    }
    return out;
  }
};

inline MessageLog& Log() {
  static MessageLog log;
  return log;
}

inline LRESULT LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (const char* name = MessageName(m)) {
    // At WM_NCCREATE the window is not asked for its text, and "?" is logged in its place.
    std::string who = m == WM_NCCREATE ? "?" : "";
    if (who.empty()) {
      // Each character is cut to one byte, so window texts in tests should be ASCII.
      for (char16_t c : GetWindowTextString(h)) who += static_cast<char>(c);
    }
    Log().Add(who + ":" + name);
  }
  // The handler also sees messages that have no name and were not logged.
  if (Log().handler) {
    bool handled = false;
    const LRESULT r = Log().handler(h, m, w, l, &handled);
    if (handled) return r;
  }
  return DefWindowProcW(h, m, w, l);
}

inline ATOM RegisterLoggingClass(const char16_t* name = u"LogWindow") {
  WNDCLASSEXW c;
  c.lpfnWndProc = LoggingProc;
  c.lpszClassName = name;
  c.hbrBackground = reinterpret_cast<void*>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  return RegisterClassExW(&c);
}

}  // namespace zel::ui::test
