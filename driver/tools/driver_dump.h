#pragma once
// A text dump of what the spooler and the registry hold for the driver:
// drivers (level 3), ports, printers (level 2) with their printer data and
// jobs, and registry keys in both views of the local machine.
#include <string>
#include <vector>

namespace zel::drv {

struct DumpOptions {
  // Keys as "HKLM\...", "HKCU\..." or "HKU\...", dumped with their subkeys;
  // HKLM keys in the 64-bit and the 32-bit view. Empty: the maker's key and
  // the user's printer keys.
  std::vector<std::string> keys;
};

std::string Dump(const DumpOptions& options);

}  // namespace zel::drv
