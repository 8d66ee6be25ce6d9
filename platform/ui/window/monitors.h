#pragma once
// The monitors windows lie on. By default one primary monitor of the
// screen's size with the system work area; tests set a list of their own.
#include <vector>

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace zel::ui {

struct MonitorTag;
using HMONITOR = MonitorTag*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};

struct MonitorLayout {
  RECT monitor;
  RECT work;
  bool primary = false;
};
// Replaces the monitors (virtual-screen coordinates); an empty list puts
// the default back.
void SetMonitors(const std::vector<MonitorLayout>& monitors);

// The monitor that holds most of the window; without one, by flags: null,
// the primary monitor or the nearest one.
HMONITOR MonitorFromWindow(HWND window, DWORD flags);
BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info);

}  // namespace zel::ui
