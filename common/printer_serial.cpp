#include "common/printer_serial.h"

namespace zel {

bool IsValidPrinterSerial(std::u16string_view serial) {
  return serial.size() <= kPrinterSerialMax && serial.find_first_of(u"/\\") == std::u16string_view::npos;
}

}  // namespace zel
