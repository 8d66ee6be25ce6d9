// The printer unit's input check: at most one input-check monitor, started
// and ended under the cancel lock.
#include <exception>
#include <memory>
#include <new>

#include "common/trace.h"
#include "printhub/maintenance/input_check_monitor.h"
#include "printhub/unit/printer_unit_ctrl.h"

// Replaces, ends and reports on the monitor that watches the input check. StartInputCheck destroys
// a running monitor before it builds the next, so a restart never leaves two alive. A constructor
// that throws a standard exception leaves the pointer null. That failure is only traced, so a
// caller learns of it through IsInputCheckRunning.
void CPrinterUnitCtrl::StartInputCheck(std::uint32_t client_ip, std::int32_t maintenance_id) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::StartInputCheck";
  ZEL_TRACE_IN(kMethod);
  std::lock_guard lk(m_CancelLock);
  m_spInputCheck.reset();
  try {
    m_spInputCheck = std::make_unique<CInputCheckMonitor>(this, client_ip, maintenance_id);
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_MSG(kMethod, "Error new CInputCheckMonitor");
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG(kMethod, "%s", e.what());
  }
}

void CPrinterUnitCtrl::EndInputCheck() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::EndInputCheck");
  std::lock_guard lk(m_CancelLock);
  m_spInputCheck.reset();
}

bool CPrinterUnitCtrl::IsInputCheckRunning() {
  std::lock_guard lk(m_CancelLock);
  return m_spInputCheck != nullptr;
}
