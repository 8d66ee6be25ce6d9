#include "bidichannel/nbapi/queue_lookup.h"

#include "platform/text.h"

namespace qm_nbapi {

bool LookUpQueue(const char* printer_name, zel::spooler::PrinterInfo* info) {
  zel::spooler::PrinterHandle printer = 0;
  if (!printer_name || !zel::spooler::OpenPrinter(zel::ToUtf16(printer_name), &printer))
    return false;
  bool found = zel::spooler::GetPrinter(printer, info);
  zel::spooler::ClosePrinter(printer);
  return found;
}

}  // namespace qm_nbapi
