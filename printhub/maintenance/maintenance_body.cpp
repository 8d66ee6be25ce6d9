#include "printhub/maintenance/maintenance_body.h"

#include "common/errors.h"
#include "common/trace.h"

CMaintenanceBody::~CMaintenanceBody() = default;

bool CMaintenanceBody::Serves(std::int32_t maintenance_id) {
  return maintenance_id == ZELMaintenanceID_ExecuteCheckup;
}

int CMaintenanceBody::DoMaintenance(bool* wait) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(wait != nullptr, zel::ZELERROR_PARAMETER);
    ZEL_CHECK(GetRequest() != NULL, zel::ZELERROR_STATE);
    switch (GetMaintenanceID()) {
      case ZELMaintenanceID_ExecuteCheckup:
        // The end monitor runs the checkup on its thread; the request is
        // echoed.
        *wait = true;
        return static_cast<int>(zel::ZELERROR_NO_ERROR);
      default:
        ZEL_TRACE_MSG("CMaintenanceBody::DoMaintenance", "invalid request.");
        return static_cast<int>(zel::ZELERROR_IMPLEMENTATION);
    }
  });
}
