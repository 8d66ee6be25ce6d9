// A unit file of the service manager's stand-in from any bytes: it reads
// without fault, and every command line it splits writes and splits back
// to the same arguments.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
#include "platform/service_control.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 70000) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto file = zel::fuzz::Root() / "unit.service";
  if (!zel::WriteFileAtomic(file, bytes, false)) return 0;
  zel::UnitFile unit;
  FUZZ_CHECK(zel::ReadUnitFile(file, &unit));
  std::vector<std::string> lines = unit.Values("Service.ExecStart");
  for (const auto& v : unit.Values("Service.Environment")) lines.push_back(v);
  lines.push_back(bytes);
  for (const std::string& line : lines) {
    std::vector<std::string> argv;
    if (!zel::SplitUnitCommandLine(line, &argv) || argv.empty()) continue;
    const std::string text = zel::UnitCommandLine(argv);
    if (text.empty()) continue;  // a control character: no line holds it
    std::vector<std::string> back;
    FUZZ_CHECK(zel::SplitUnitCommandLine(text, &back));
    FUZZ_CHECK(back == argv);
  }
  return 0;
}
