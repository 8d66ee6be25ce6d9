#include "station/printer_sessions.h"

CZELPrinterRegistry<CZELClientPrinterMaintenance>& PrinterMaintenances() {
  static CZELPrinterRegistry<CZELClientPrinterMaintenance> registry;
  return registry;
}

CZELPrinterRegistry<CZELClientPrinterUniversal>& UniversalOrders() {
  static CZELPrinterRegistry<CZELClientPrinterUniversal> registry;
  return registry;
}
