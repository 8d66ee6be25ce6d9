#include "testsupport/printer_queue.h"

#include <stdexcept>

#include "testsupport/temp_root.h"

namespace zel::test {

void SetPrinterDataText(const std::u16string& printer, const std::u16string& value,
                        const std::u16string& text) {
  std::string error;
  if (zel::standin::SetPrinterDataText(printer, value, text, &error) != 0) throw std::runtime_error(error);
}

StandInPrinter CreatePrinterQueue(const std::u16string& name, const std::u16string& model) {
  StandInPrinter p;
  std::string error;
  if (zel::standin::CreatePrinterQueue(name, model, LibDir(), &p, &error) != 0) throw std::runtime_error(error);
  return p;
}

}  // namespace zel::test
