/*
 * Answers which monitor a window lies on and what that monitor's bounds and work area are. Both
 * queries work on a copy of the list that Current() takes under g_lock, so SetMonitors may run on
 * another thread meanwhile. A handle is a list position in disguise, so after SetMonitors an old
 * handle means whatever now stands at that position.
 */
#include "platform/ui/window/monitors.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

#include "platform/ui/window/system_metrics.h"
#include "platform/ui/window/window.h"

namespace zel::ui {

namespace {

std::mutex g_lock;
std::vector<MonitorLayout> g_monitors;  // empty: the default

std::vector<MonitorLayout> Current() {
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_monitors.empty()) return g_monitors;
  }
  // The default is built anew on each call, so it follows the current screen size and work area.
  MonitorLayout primary;
  primary.monitor = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary.work, 0);
  primary.primary = true;
  return {primary};
}

// Counts from 1 so that the first monitor's handle is not null; GetMonitorInfoW takes the 1 off
// again.
HMONITOR Handle(std::size_t index) { return reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(index + 1)); }

long long Overlap(const RECT& a, const RECT& b) {
  const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared gap between two rectangles, 0 when they touch or overlap. Gaps of 3 across and 4 down
// give 25; comparing needs no square root.
long long Distance(const RECT& a, const RECT& b) {
  const long long dx = std::max({0, b.left - a.right, a.left - b.right});
  const long long dy = std::max({0, b.top - a.bottom, a.top - b.bottom});
  return dx * dx + dy * dy;
}

}  // namespace

void SetMonitors(const std::vector<MonitorLayout>& monitors) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_monitors = monitors;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  const std::vector<MonitorLayout> monitors = Current();
  RECT r{};
  // Without a window the rectangle stays empty at the origin: it overlaps nothing, so flags
  // decide, and the nearest monitor is the one nearest to (0, 0).
  if (window) GetWindowRect(window, &r);
  long long best = 0;
  std::size_t at = monitors.size();
  // The strict comparison lets the earlier monitor win a tie.
  for (std::size_t i = 0; i < monitors.size(); ++i)
    if (const long long o = Overlap(r, monitors[i].monitor); o > best) {
      best = o;
      at = i;
    }
  if (at < monitors.size()) return Handle(at);
  if (flags == MONITOR_DEFAULTTONEAREST) {
    long long nearest = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < monitors.size(); ++i)
      if (const long long d = Distance(r, monitors[i].monitor); d < nearest) {
        nearest = d;
        at = i;
      }
    return at < monitors.size() ? Handle(at) : nullptr;
  }
  if (flags == MONITOR_DEFAULTTOPRIMARY)
    for (std::size_t i = 0; i < monitors.size(); ++i)
      if (monitors[i].primary) return Handle(i);
  return nullptr;
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
  if (!monitor || !info) return 0;
  const std::vector<MonitorLayout> monitors = Current();
  const auto index = reinterpret_cast<std::uintptr_t>(monitor) - 1;
  if (index >= monitors.size()) return 0;
  info->rcMonitor = monitors[index].monitor;
  info->rcWork = monitors[index].work;
  info->dwFlags = monitors[index].primary ? MONITORINFOF_PRIMARY : 0;
  return 1;
}

}  // namespace zel::ui
