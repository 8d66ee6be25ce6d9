#include "station/printer_sessions.h"

#include "common/errors.h"

using zel::ZELERROR_NO_ERROR;
using zel::ZELERROR_NO_OBJECT;

int CZELPrinterMaintenance::Lock(std::int32_t, std::int32_t) { return ZELERROR_NO_OBJECT; }
int CZELPrinterMaintenance::Unlock(std::int32_t, std::int32_t) { return ZELERROR_NO_OBJECT; }
int CZELPrinterMaintenance::UnlockAll() { return ZELERROR_NO_ERROR; }
bool CZELPrinterMaintenance::IsLockHeld(std::int32_t) { return false; }
int CZELPrinterMaintenance::Checkup(std::uint32_t, std::int32_t) { return ZELERROR_NO_OBJECT; }
int CZELPrinterMaintenance::SendProductData(std::int32_t, std::int32_t, const void*) { return ZELERROR_NO_OBJECT; }
int CZELPrinterMaintenance::SendPrintData(const char16_t*, const char16_t*, std::int32_t, const void*, std::int32_t,
                                          std::int32_t, std::int32_t) {
  return ZELERROR_NO_OBJECT;
}
int CZELPrinterMaintenance::OrderMaintenance(std::int32_t, const ZELClientNotifyFunction&, std::uint32_t,
                                             const CZELVariant*) {
  return ZELERROR_NO_OBJECT;
}
// No order awaits a completion.
int CZELPrinterMaintenance::ReceiveCompleteMaintenance(const ZELMaintenanceHeader&, CZELVariant*) {
  return ZELERROR_NO_ERROR;
}
int CZELPrinterMaintenance::OnPrinterStatusEvent(const CZELVariant*) { return ZELERROR_NO_OBJECT; }
int CZELPrinterMaintenance::CheckPrinterStatusEvent(const CZELVariant*) { return ZELERROR_NO_OBJECT; }

int CZELUniversalOrder::OrderUniversal(std::uint32_t, const CZELVariant*, const ZELClientNotifyFunction&,
                                       std::int32_t) {
  return ZELERROR_NO_OBJECT;
}
int CZELUniversalOrder::ReceiveCompleteUniversal(std::uint32_t, std::uint32_t, std::int32_t, CZELVariant*,
                                                 CZELVariant*) {
  return ZELERROR_NO_ERROR;
}
int CZELUniversalOrder::NotifyEventOn(const CZELVariant*) { return ZELERROR_NO_OBJECT; }
int CZELUniversalOrder::NotifyEventOff(const CZELVariant*) { return ZELERROR_NO_OBJECT; }
int CZELUniversalOrder::LoadPrinterStaticInfo(CZELVariant*) { return ZELERROR_NO_OBJECT; }
int CZELUniversalOrder::RefreshPrinterStaticInfo(CZELVariant*) { return ZELERROR_NO_OBJECT; }

CZELPrinterRegistry<CZELPrinterMaintenance>& PrinterMaintenances() {
  static CZELPrinterRegistry<CZELPrinterMaintenance> registry;
  return registry;
}

CZELPrinterRegistry<CZELUniversalOrder>& UniversalOrders() {
  static CZELPrinterRegistry<CZELUniversalOrder> registry;
  return registry;
}
