/*
 * Keeps one shared printer unit per printer ID in a map guarded by m_Lock. CreatePrinter walks the
 * records of the printer information file, reuses or creates the unit for each ID and initialises
 * it. The getters then lend raw pointers to units that the map keeps alive until the owner is
 * destroyed.
 */
#include "printhub/printer_unit_owner.h"

#include "common/errors.h"
#include "common/trace.h"
#include "printhub/image_owner.h"
#include "printhub/notify_status.h"
#include "printhub/print_server_config.h"
#include "printhub/printer_info_file.h"
#include "printhub/printer_unit_creator.h"
#include "printhub/product_owner.h"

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
  std::lock_guard lk(m_Lock);
  m_Units.clear();
}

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
        // Held only for the lookup; the shared pointer copied here keeps the unit alive
        // afterwards.
        std::lock_guard lk(m_Lock);
        auto it = m_Units.find(record.nPrinterID);
        if (it != m_Units.end()) spPrinterUnit = it->second;
      }
      if (!spPrinterUnit) {
        spPrinterUnit = CPssPrinterUnitCreator::get().Create(CPssPrinterUnitCreator::kPrinterUnit);
        ZEL_CHECK(spPrinterUnit, zel::ZELERROR_MEMORY);
        std::lock_guard lk(m_Lock);
        // Stored before Initialize runs, so a unit whose initialisation fails stays in the map and
        // is picked up again by the next CreatePrinter.
        m_Units[record.nPrinterID] = spPrinterUnit;
      }
      // Runs without m_Lock, so lookups are not blocked meanwhile, and runs for known units too.
      nErrCode = spPrinterUnit->Initialize(pc_info, &record);
      ZEL_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Null for an unknown ID; the caller must not delete the result.
IPrinterUnitFacade* CPrinterUnitOwner::GetPrinterUnit(std::int32_t printer_id) {
  std::lock_guard lk(m_Lock);
  auto it = m_Units.find(printer_id);
  return it == m_Units.end() ? nullptr : it->second.get();
}

IPrinterUnitFacade* CPrinterUnitOwner::GetFirstPrinterUnit() {
  std::lock_guard lk(m_Lock);
  return m_Units.empty() ? nullptr : m_Units.begin()->second.get();
}
