#pragma once
// Windows of the test's thread that record the bridge's messages as a
// maintenance window handles them: message, wParam, lParam and, when a
// context is watched, the reply copy readable in the handler.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "maintenance/core/data_interface.h"
#include "platform/ui/window/def_window_proc.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace bridgetest {

using namespace zel::ui;

struct Received {
  HWND window;
  UINT message;
  WPARAM w;
  LPARAM l;
  std::vector<std::uint8_t> reply;  // the watched context's copy at that moment
  std::int32_t result;
};

struct Probe {
  std::mutex mutex;
  std::vector<Received> got;
  SOrderContext* watched = nullptr;
  std::function<void(HWND, UINT)> on_message;
};

inline Probe& TheProbe() {
  static Probe probe;
  return probe;
}

inline LRESULT ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0x8000 && m < 0x9000) {
    Probe& p = TheProbe();
    Received r{h, m, w, l, {}, 0};
    if (p.watched) {
      r.result = p.watched->nResult;
      if (p.watched->pReplyData && p.watched->nReplySize > 0) {
        const auto* data = static_cast<const std::uint8_t*>(p.watched->pReplyData);
        r.reply.assign(data, data + p.watched->nReplySize);
      }
    }
    {
      std::lock_guard lk(p.mutex);
      p.got.push_back(r);
    }
    if (p.on_message) p.on_message(h, m);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}

inline HWND ProbeWindow() {
  static bool registered = [] {
    WNDCLASSEXW c{};
    c.lpfnWndProc = ProbeProc;
    c.lpszClassName = u"BridgeProbe";
    RegisterClassExW(&c);
    return true;
  }();
  (void)registered;
  return CreateWindowExW(0, u"BridgeProbe", u"probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Handles the thread's messages until pred holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    PumpUntilIdle();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    WaitMessageFor(20);
  }
}

inline std::vector<Received> Got() {
  std::lock_guard lk(TheProbe().mutex);
  return TheProbe().got;
}

inline void Forget() {
  std::lock_guard lk(TheProbe().mutex);
  TheProbe().got.clear();
  TheProbe().watched = nullptr;
  TheProbe().on_message = nullptr;
}

// Whether a message of that kind and wParam has come.
inline bool Heard(UINT message, WPARAM w) {
  for (const auto& r : Got())
    if (r.message == message && r.w == w) return true;
  return false;
}

// The messages so far, "message:wParam " each, for a failure's text.
inline std::string HeardText() {
  std::string text;
  for (const auto& r : Got()) text += std::to_string(r.message) + ":" + std::to_string(r.w) + " ";
  return text;
}

}  // namespace bridgetest
