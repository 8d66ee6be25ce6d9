/*
 * Maps printer IDs to running printer units for the whole process, starting them from the printer
 * information file and taking them down at exit. CreatePrinter fills the map and registers the
 * exit handler; the lookups then hand out raw pointers while the map keeps ownership. At exit
 * StopAtExit empties the list of stops before it releases the units. One mutex guards the map and
 * the list, and is let go before a unit starts, a stop runs or the released map is destroyed.
 */
#include "printhub/unit/printer_unit_owner.h"

#include <cstdlib>

#include "common/errors.h"
#include "common/trace.h"
#include "printhub/products/image_owner.h"
#include "printhub/notification/notify_status.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_unit_creator.h"
#include "printhub/products/product_owner.h"

using zel::ZELERROR_NO_ERROR;

CPrinterUnitOwner& CPrinterUnitOwner::get() {
  static CPrinterUnitOwner owner;
  return owner;
}

CPrinterUnitOwner::CPrinterUnitOwner() {
  // The units' threads use these until the units are released at exit:
  // made first, they are destroyed after this owner.
  CPrintServerConfig::get();
  CProductOwner::get();
  CImageOwner::get();
  CNotifyStatus::get();
}

CPrinterUnitOwner::~CPrinterUnitOwner() {
  StopAtExit();
  s_bGone = true;
}

// After the destructor has run, get() would return a destroyed object, so the flag is tested
// first; being static, it can be read without the owner.
void CPrinterUnitOwner::RemoveExitStopIfAlive(const void* key) {
  if (!s_bGone) get().RemoveExitStop(key);
}

void CPrinterUnitOwner::AddExitStop(const void* key, std::function<void()> stop) {
  std::lock_guard lk(m_Lock);
  m_ExitStops.emplace_back(key, std::move(stop));
}

void CPrinterUnitOwner::RemoveExitStop(const void* key) {
  std::lock_guard lk(m_Lock);
  std::erase_if(m_ExitStops, [key](const auto& entry) { return entry.first == key; });
}

void CPrinterUnitOwner::StopAtExit() {
  for (;;) {
    std::function<void()> stop;
    {
      std::lock_guard lk(m_Lock);
      if (m_ExitStops.empty()) break;
      // Each stop is moved out and its entry dropped under the lock, then called without it, so it
      // runs once and may itself call AddExitStop or RemoveExitStop on this non-recursive mutex. A
      // stop added meanwhile is run in a later round.
      stop = std::move(m_ExitStops.back().second);
      m_ExitStops.pop_back();
    }
    if (stop) stop();
  }
  ReleaseUnits();
}

void CPrinterUnitOwner::ReleaseUnits() {
  std::map<std::int32_t, std::shared_ptr<IPrinterUnitFacade>> units;
  {
    std::lock_guard lk(m_Lock);
    // After the swap lookups give null, and a thread being joined can still take m_Lock;
    // destroying the units under the lock could deadlock with it.
    units.swap(m_Units);
  }
  units.clear();  // joins the units' threads, which may still look units up
}

namespace {

void ReleaseUnitsAtExit() { CPrinterUnitOwner::get().StopAtExit(); }

}  // namespace

int CPrinterUnitOwner::CreatePrinter(const PSControlPcRecord* pc_info) {
  return zel::ZelGuard([&]() -> int {
    CPrinterInfoFile file;
    int count = file.GetPrinterCount();
    ZEL_CHECK(count > 0, zel::ZELERROR_PS_NO_PRINTER);
    for (int index = 0; index < count; ++index) {
      PSPrinterBlock record{};
      int nErrCode = file.GetPrinterInfo(index, &record);
      ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
      std::shared_ptr<IPrinterUnitFacade> spPrinterUnit;
      {
        std::lock_guard lk(m_Lock);
        auto it = m_Units.find(record.nPrinterID);
        if (it != m_Units.end()) spPrinterUnit = it->second;
      }
      if (!spPrinterUnit) {
        spPrinterUnit = CPssPrinterUnitCreator::get().Create(CPssPrinterUnitCreator::kPrinterUnit);
        ZEL_CHECK(spPrinterUnit, zel::ZELERROR_MEMORY);
        std::lock_guard lk(m_Lock);
        // Stored before Initialize, so a unit whose start fails stays in the map; the next
        // CreatePrinter finds it by the same ID and initializes it again instead of making a
        // second one.
        m_Units[record.nPrinterID] = spPrinterUnit;
      }
      nErrCode = spPrinterUnit->Initialize(pc_info, &record);
      ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    }
    // The units' threads call into the libraries the units loaded: they stop
    // at exit before those libraries' objects are destroyed (handlers run in
    // the reverse order of registration, and the libraries are loaded now).
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(&ReleaseUnitsAtExit); });
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

IPrinterUnitFacade* CPrinterUnitOwner::GetPrinterUnit(std::int32_t printer_id) {
  std::lock_guard lk(m_Lock);
  auto it = m_Units.find(printer_id);
  return it == m_Units.end() ? nullptr : it->second.get();
}

IPrinterUnitFacade* CPrinterUnitOwner::GetFirstPrinterUnit() {
  std::lock_guard lk(m_Lock);
  return m_Units.empty() ? nullptr : m_Units.begin()->second.get();
}

IPrinterUnitFacade* UnitOf(std::int32_t printer, int missing) {
  IPrinterUnitFacade* pPrinterUnit = CPrinterUnitOwner::get().GetPrinterUnit(printer);
  ZEL_CHECK(NULL != pPrinterUnit, missing);
  return pPrinterUnit;
}
