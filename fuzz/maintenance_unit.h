#pragma once
// The maintenance targets' printer unit and order run: a unit with no
// printer behind it that an operator PC holds, and one order of a body run
// on a request record made from the input.
//
// Input: two bytes choose the order among the body's IDs, two bytes the
// record's tag (7100 and the next 512, where the maintenance records'
// tags lie), the rest is the record.
#include <cstdint>
#include <cstring>
#include <span>

#include "common/errors.h"
#include "common/variant.h"
#include "fuzz/fuzz_support.h"
#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/maintenance/maintenance_obj.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace zel::fuzz {

inline constexpr std::uint32_t kOperatorPc = 0x0A000002;

// Held by the operator PC, as the facade finds a unit when an order comes.
class HeldUnit : public CPrinterUnitCtrl {
 public:
  std::int32_t GetPrinterStatus(PSPrinterStatus* out) override {
    const std::int32_t rc = CPrinterUnitCtrl::GetPrinterStatus(out);
    if (rc == 0 && out) out->nSecondValue = static_cast<std::int32_t>(kOperatorPc);
    return rc;
  }
};

inline HeldUnit& Unit() {
  static HeldUnit* unit = new HeldUnit();
  return *unit;
}

inline CMaintenanceFacade& Facade() {
  static CMaintenanceFacade* facade = new CMaintenanceFacade();
  return *facade;
}

// Runs the order the input chooses among ids on a fresh body; false when
// the input is too short to choose.
template <typename Body>
bool RunOrder(std::span<const std::int32_t> ids, const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 8192) return false;
  const std::int32_t id = ids[(data[0] | (data[1] << 8)) % ids.size()];
  const std::uint32_t tag = 7100u + ((data[2] | (data[3] << 8)) % 512u);
  CZELVariant request;
  if (size > 4) FUZZ_CHECK(request.Set(tag, static_cast<int>(size - 4), 1, data + 4) == ZELERROR_NO_ERROR);
  Body body;
  FUZZ_CHECK(body.Init(&Unit(), id, &request, &CNotifyStatus::get(), &Facade()) == ZELERROR_NO_ERROR);
  bool wait = false;
  const int rc = body.DoMaintenance(&wait);
  // A failed order gives an error code; a reply it leaves lies within its variant.
  FUZZ_CHECK(rc <= 0);
  const CZELVariant* reply = body.GetRequest();
  FUZZ_CHECK(reply != nullptr);
  if (reply->GetData() != nullptr && reply->GetDataSize() > 0 && reply->GetDataCount() > 0) {
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(reply->GetDataSize()) * static_cast<std::uint64_t>(reply->GetDataCount());
    const auto* p = static_cast<const volatile std::uint8_t*>(reply->GetData());
    (void)p[0];
    (void)p[bytes - 1];
  }
  body.Release();
  // An order that starts the unit's sensor notices leaves their thread to
  // the end order; the next input starts without it.
  Unit().EndInputCheck();
  return true;
}

}  // namespace zel::fuzz
