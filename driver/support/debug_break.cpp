#include "driver/support/debug_break.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <string>

#include "platform/registry.h"

namespace zel::drv {
namespace {

// 0 not read yet, 1 off, 2 on.
std::atomic<int> g_state{0};

int ReadState() {
  try {
    RegValue value;
    if (RegGetValue(RegHive::CurrentUser, u"SOFTWARE\\NORVO\\PRINTER", u"NVDRV_DEBUG", &value) != RegResult::Ok)
      return 1;
    const auto number = value.AsDWord();
    return number && (*number & 1u) ? 2 : 1;
  } catch (...) {
    return 1;
  }
}

// The TracerPid line of procfs names the attached tracer, 0 when none.
bool TracerInStatus() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) != 0) continue;
    for (char c : line.substr(10))
      if (c >= '1' && c <= '9') return true;
    return false;
  }
  return false;
}

}  // namespace

bool DebuggerAttached() {
  try {
    return TracerInStatus();
  } catch (...) {
    return false;
  }
}

namespace debug_break_detail {
void Reset() { g_state.store(0); }
bool Enabled() {
  int state = g_state.load();
  if (state == 0) {
    state = ReadState();
    g_state.store(state);
  }
  return state == 2;
}
}  // namespace debug_break_detail

void DebugBreakIfEnabled() {
  if (!debug_break_detail::Enabled()) return;
  if (DebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace zel::drv
