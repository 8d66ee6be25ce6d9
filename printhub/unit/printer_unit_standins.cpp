// Stand-ins for printer unit operations that the events and the status
// monitor call before their own code lands: the product-printing steps of
// the status monitor's print monitoring (which answer -1006 until product
// printing is built). Each goes when its own code lands.
#include "common/errors.h"
#include "common/trace.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

int NotBuilt(const char* method) {
  ZEL_TRACE_MSG(method, "Error=%d", zel::ZELERROR_IMPLEMENTATION);
  return zel::ZELERROR_IMPLEMENTATION;
}

}  // namespace

bool CPrinterUnitCtrl::IsDuringPrintProcessing() { return false; }

bool CPrinterUnitCtrl::IsRenderingFlag() { return false; }

std::int32_t CPrinterUnitCtrl::CompletedCancel(const char16_t*) { return NotBuilt("CPrinterUnitCtrl::CompletedCancel"); }

std::int32_t CPrinterUnitCtrl::CompletedPause(const char16_t*, std::int32_t, std::int32_t) {
  return NotBuilt("CPrinterUnitCtrl::CompletedPause");
}

std::int32_t CPrinterUnitCtrl::TurnPrintingProductBackToWaiting(const std::u16string&, bool) {
  return NotBuilt("CPrinterUnitCtrl::TurnPrintingProductBackToWaiting");
}

std::int32_t CPrinterUnitCtrl::RemovePrintedProductSet(const char16_t*, bool) {
  return NotBuilt("CPrinterUnitCtrl::RemovePrintedProductSet");
}

std::int32_t CPrinterUnitCtrl::SetToNotifyPrintProgress(CProduct*) {
  return NotBuilt("CPrinterUnitCtrl::SetToNotifyPrintProgress");
}

std::int32_t CPrinterUnitCtrl::SetPrintProgressInfo(const PSPrintProgress* record) {
  if (!record) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.progress = *record;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetPrintProgressInfo", "nReceivedImageCount=%d, nSentImageCount=%d, nPrintedPage=%d ",
                record->nWaitingImageCount, record->nSentImageCount, record->nPrintedPage);
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetPrintProgressInfo(PSPrintProgress* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.progress;
  return ZELERROR_NO_ERROR;
}
