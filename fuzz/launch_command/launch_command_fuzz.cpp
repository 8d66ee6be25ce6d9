// ServiceConsole's command line, as any other program may start it: the
// parser answers 0 or -1, a taken request names one of the five operations
// and one of the five level words, and its record is the one the table
// gives; the correction by saved printers never invents a printer.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "maintenance/core/data_interface.h"
#include "maintenance/servicecons/launch_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  std::u16string line;
  for (std::size_t i = 0; i + 1 < size; i += 2) line.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  servicecons::CommandRequest r;
  const int rc = servicecons::ParseCommandLine(line, &r);
  FUZZ_CHECK(rc == 0 || rc == -1);
  if (rc != 0) return 0;
  FUZZ_CHECK(servicecons::UserLevelOfText(r.level_text) != 0);
  servicecons::SCtrlData record{};
  FUZZ_CHECK(servicecons::MakeLaunchRequest(r.operation, r.printer, 1, &record));
  FUZZ_CHECK(record.kind >= 0 && record.kind <= 4 && record.printer == r.printer);
  // Two saved printers whose IDs come from the input.
  std::vector<std::uint8_t> saved(2 * kSavedPrinterSize);
  std::memcpy(saved.data(), data, size < 4 ? size : 4);
  if (size >= 8) std::memcpy(saved.data() + kSavedPrinterSize, data + 4, 4);
  std::int32_t a, b;
  std::memcpy(&a, saved.data(), 4);
  std::memcpy(&b, saved.data() + kSavedPrinterSize, 4);
  for (int count : {0, 1, 2}) {
    servicecons::CommandRequest c = r;
    FUZZ_CHECK(servicecons::CorrectRequest(saved.data(), count, &c));
    FUZZ_CHECK(c.printer == 0 || c.printer == a || (count == 2 && c.printer == b));
  }
  return 0;
}
