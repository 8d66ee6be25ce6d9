#pragma once
// What the print job's files share: the printer's inner states they test,
// the machine-control requests sent without data, UTF-8 text for traces
// and lengths in tenths of a millimetre.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "common/variant.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/unit/status_monitor.h"

namespace printhub_job {

// The printer's inner states the print job tests (the last field of the
// printer's status record, as the status thread keeps it).
enum InnerState : int {
  kInnerIdle = 0,
  kInnerPrinting = 1,
  kInnerError = 2,
  kInnerJobOpen = 9,  // the printer holds an open job
  kInnerCancel = 10,
  kInnerSplicePaper = 14,
  kInnerPowerSaving1 = 0xE0,
  kInnerPowerSaving2 = 0xE1,
  kInnerSystemOff = 0xF0,
};

inline bool IsPowerSaving(int inner) { return inner == kInnerPowerSaving1 || inner == kInnerPowerSaving2; }

// The status thread's poll period (2 seconds unless the configuration
// names another): the distance of the printer's readings.
inline std::chrono::milliseconds PollPeriod(CPrinterUnitCtrl* unit) {
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  return monitor ? monitor->PollPeriod() : std::chrono::milliseconds(2000);
}

// The inner state as the status thread last read it.
inline int Inner(CPrinterUnitCtrl* unit) { return unit->GetPrinterInnerStatus(false); }

// A machine-control request without data (ZEL_MC_REQ_*); the printer's
// state answers it later.
inline void Request(CPrinterUnitCtrl* unit, std::uint32_t code) {
  CZELVariant in, out;
  unit->McRequest(code, &in, &out);
}

using printhub_unit::U8;

// Pixels at the resolution (0: 360 dpi) in tenths of a millimetre.
inline std::int32_t ToTenthMm(std::int32_t pixels, std::int32_t resolution) {
  if (resolution == 0) resolution = 360;
  return static_cast<std::int32_t>(std::lround(pixels * 25.4 / (resolution * 0.1)));
}

}  // namespace printhub_job
