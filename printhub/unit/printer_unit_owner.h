#pragma once
// The process's printer units, one per printer of the printer information
// file, by printer ID. Units are made at the first core start and live
// until the process ends.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "printhub/unit/printer_unit_facade.h"

class CPrinterUnitOwner {
 public:
  static CPrinterUnitOwner& get();
  // Releases the units.
  virtual ~CPrinterUnitOwner();
  CPrinterUnitOwner(const CPrinterUnitOwner&) = delete;
  CPrinterUnitOwner& operator=(const CPrinterUnitOwner&) = delete;

  // Makes (or finds again) and starts the unit of every configured printer.
  // 0; -8000 without a printer; the printer file's read error; -1003 when
  // a unit cannot be made; a unit's start-up error (earlier units stay
  // started); -1999.
  int CreatePrinter(const PSControlPcRecord* pc_info);
  // Not owned by the caller; null when the printer has no unit.
  IPrinterUnitFacade* GetPrinterUnit(std::int32_t printer_id);
  // The unit of the lowest printer ID, or null.
  IPrinterUnitFacade* GetFirstPrinterUnit();
  // Releases every unit (their threads end); done at process exit.
  void ReleaseUnits();
  // Work that runs on the units' threads and must stop before the units
  // go at exit (running orders, their notices): stop runs first, once.
  void AddExitStop(const void* key, std::function<void()> stop);
  void RemoveExitStop(const void* key);
  // Removes the stop while the owner still exists (callers that may go
  // after it at process exit).
  static void RemoveExitStopIfAlive(const void* key);
  // Runs the exit stops, newest first, then releases the units.
  void StopAtExit();

 private:
  CPrinterUnitOwner();

  std::mutex m_Lock;
  std::map<std::int32_t, std::shared_ptr<IPrinterUnitFacade>> m_Units;
  std::vector<std::pair<const void*, std::function<void()>>> m_ExitStops;
  static inline std::atomic<bool> s_bGone{false};
};

// The unit of a printer ID, as a step of a facade operation: throws
// `missing` (an int, as ZEL_CHECK does) when the printer has no unit.
IPrinterUnitFacade* UnitOf(std::int32_t printer, int missing = zel::ZELERROR_NO_UNIT);
