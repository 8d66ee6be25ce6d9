// PrinterInfoWriter: writes the printer information file at every start,
// then idles until stopped.
#include "platform/service_host.h"
#include "services/printerinfowriter/create_printer_info.h"

int main() {
  zel::ServiceCallbacks cb;
  cb.start = [] {
    CCreatePrinterInfo info;
    info.Run();  // failures are traced; the service runs on
    return 0;
  };
  return zel::RunService("PrinterInfoWriterE01", cb);
}
