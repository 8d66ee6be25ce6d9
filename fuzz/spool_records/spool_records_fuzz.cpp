// A spooler job's data as the port monitor reads it: spool file records.
// Whatever the bytes, parsing either refuses them or gives records whose
// sizes add up to the input.
#include "driver/outside/port_monitor/spool_records.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<zel::portmon::SpoolRecord> records;
  std::string error;
  if (!zel::portmon::ParseSpoolRecords(data, size, &records, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  std::size_t total = 0;
  for (const auto& r : records) {
    FUZZ_CHECK(r.kind >= 1 && r.kind <= 3);
    total += 3 + 2 * r.path.size() + 2 + (r.kind == 1 ? 24 : 0);
  }
  FUZZ_CHECK(total == size);
  return 0;
}
