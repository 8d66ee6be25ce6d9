// The application-data files that other programs leave for the driver:
// whatever a file holds, each read answers one of its codes, a text comes
// back terminated within the caller's buffer, and 234 tells the size that
// the next read needs.
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "driver/support/app_data_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/root.h"

namespace {
constexpr std::size_t kMaxInput = 4096;

bool Known(std::uint32_t rc) { return rc == 0 || rc == 1 || rc == 2 || rc == 87 || rc == 234; }

void CheckText(std::uint32_t rc, const char16_t* buf, std::uint32_t passed, std::uint32_t size) {
  FUZZ_CHECK(Known(rc));
  if (rc == 0) FUZZ_CHECK(size <= passed && std::char_traits<char16_t>::length(buf) + 1 == size);
  if (rc == 234) FUZZ_CHECK(size > passed && size <= 260);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  // The files' names below the root, and their folder, once.
  static const std::vector<std::string> files = [] {
    const std::filesystem::path maker = zel::ProgramDataFolder() / "NORVO";
    std::filesystem::create_directories(maker / "QM-8200");
    std::vector<std::string> names;
    for (const char* name : {"QM-8200/PSOLVER.DAT", "QM-8200/CLBASE.DAT", "QM-8200/PreInstall.DAT", "RPANEL.DAT"})
      names.push_back(std::filesystem::relative(maker / name, zel::fuzz::Root()).string());
    return names;
  }();
  // Written, not copied: a copy's system call may be interrupted by the
  // fuzzer's own signals.
  for (const std::string& name : files) zel::fuzz::WriteInput(name, data, size);

  // The object holds only the folder names: made once.
  static CNVAppIFFile& file = *new CNVAppIFFile(u"QM-8200");
  char16_t buf[16];
  for (std::uint16_t kind : {0, 3}) {
    std::uint32_t n = 16;
    const std::uint32_t rc = file.GetSolverKeyFile(kind, buf, &n);
    CheckText(rc, buf, 16, n);
  }
  std::uint32_t n = 16;
  std::uint32_t rc = file.GetCalibrationFileName(u"A", u"B", buf, &n);
  CheckText(rc, buf, 16, n);
  n = 16;
  rc = file.GetPanelString(u"Panel", u"Name", buf, &n);
  CheckText(rc, buf, 16, n);
  std::int32_t value = 0;
  FUZZ_CHECK(Known(file.GetCalibrationFlag(u"A", u"B", &value)));
  FUZZ_CHECK(Known(file.GetDefaultPrinter(&value)));
  FUZZ_CHECK(Known(file.SetDefaultPrinter(42)));
  return 0;
}
