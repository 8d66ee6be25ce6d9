// The simulated i1iSis behind the device library's nine functions: each
// chart inserted is the sheet's next page, read by row and column as the
// geometry options set them.
#include <cstdlib>
#include <cstring>
#include <string>

#include "calibration/meterbridge/devices/isis_api.h"
#include "calibration/meterbridge/instruments/sim_instrument.h"
#include "platform/module_loader.h"

namespace {

using zel::meter::sim::Instrument;

Instrument& Device() {
  static Instrument device("i1iSis", "iSis");
  return device;
}

int g_page = 0;              // the chart inserted, 0 none
int g_next = 1;              // the page inserted next
bool g_scanned = false;      // pre-scan done for it
bool g_read_through = false;  // its last patch was read: it leaves the reader

const zel::chartsim::SheetPosition* Patch(int row, int column) {
  Instrument& d = Device();
  const int rows = std::atoi(d.GetOption("NumberOfRows"));
  const int columns = std::atoi(d.GetOption("NumberOfColumns"));
  if (!g_scanned || row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
  const auto* page = d.Page(g_page);
  if (page == nullptr) return nullptr;
  if (row == rows - 1 && column == columns - 1) g_read_through = true;
  const auto it = page->find(row * columns + column);
  return it == page->end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

ZEL_EXPORT int ISIS_IsConnected() {
  std::lock_guard lock(Device().Lock());
  g_page = 0;
  g_next = 1;
  g_scanned = false;
  g_read_through = false;
  return Device().Open();
}

ZEL_EXPORT int ISIS_SetOption(const char* key, const char* value) {
  std::lock_guard lock(Device().Lock());
  return Device().SetOption(key, value);
}

ZEL_EXPORT const char* ISIS_GetOption(const char* key) {
  std::lock_guard lock(Device().Lock());
  return Device().GetOption(key);
}

ZEL_EXPORT int ISIS_IsChartInserted() {
  std::lock_guard lock(Device().Lock());
  Instrument& d = Device();
  if (!d.Connected()) return 1;
  if (g_page != 0 && g_read_through) {
    g_page = 0;
    g_scanned = false;
    g_read_through = false;
    ++g_next;
  }
  if (g_page != 0) return 0;
  if (d.Settings().no_chart || !d.EventDue(d.Settings().chart_after_ms)) return zel::meter::kIsisNoChartYet;
  // The charts come in page order; a chart moved home comes again.
  g_page = g_next;
  d.Record("inserted " + std::to_string(g_page));
  return 0;
}

ZEL_EXPORT int ISIS_TriggerPreScan() {
  std::lock_guard lock(Device().Lock());
  Device().Record("prescan");
  if (!Device().Connected() || g_page == 0) return 1;
  g_scanned = true;
  return 0;
}

ZEL_EXPORT int ISIS_TriggerMeasurement(int) {
  std::lock_guard lock(Device().Lock());
  Instrument& d = Device();
  d.Record("trigger");
  if (!d.Connected() || !g_scanned) return 1;
  d.CountReading();
  return 0;
}

ZEL_EXPORT int ISIS_GetTriStimulus(float* lab, int row, int column) {
  std::lock_guard lock(Device().Lock());
  const auto* p = Patch(row, column);
  if (lab == nullptr || p == nullptr || !Device().Connected()) return 1;
  for (int k = 0; k < 3; ++k) lab[k] = static_cast<float>(p->lab[k]);
  return 0;
}

ZEL_EXPORT int ISIS_GetSpectrum(float* spectrum, int row, int column) {
  std::lock_guard lock(Device().Lock());
  const auto* p = Patch(row, column);
  if (spectrum == nullptr || p == nullptr || !Device().Connected()) return 1;
  std::memcpy(spectrum, p->spectrum.data(), sizeof(float) * p->spectrum.size());
  return 0;
}

#ifndef ISIS_SIM_WITHOUT_MOVE_HOME
ZEL_EXPORT int ISIS_MoveHome() {
  std::lock_guard lock(Device().Lock());
  Device().Record("movehome");
  if (!Device().Connected()) return 1;
  // The chart leaves the reader unread: the same page is inserted again.
  g_page = 0;
  g_scanned = false;
  g_read_through = false;
  return 0;
}
#endif

}  // extern "C"
