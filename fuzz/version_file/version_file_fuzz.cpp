// The version file of an installation, read as PrintHub and the operator
// side read it: it opens or is refused with one of its codes; an opened
// file answers for the three system versions, its firmware version lies in
// its ranges and its module lists hold what the file names.
#include "common/version_file.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {
// Installed version files are well under 1 KiB (378 bytes); a bigger one
// only slows the search.
constexpr std::size_t kMaxInput = 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("SoftVersion.ini", data, size);
  const std::u16string path = zel::ToUtf16(file.string());

  CZELVersionFile version;
  const int rc = version.Open(path.c_str());
  if (rc != 0) {
    FUZZ_CHECK(rc == -1002 || rc == -1999);
    return 0;
  }
  FUZZ_CHECK(version.Open(path.c_str()) == -1000);
  SZELSystemVersionInfo whole{}, controller{}, op{};
  FUZZ_CHECK(version.GetWholeSystemVersion(whole) == 0 && whole.nKind == 3);
  FUZZ_CHECK(version.GetControllerSystemVersion(controller) == 0 && controller.nKind == 0);
  FUZZ_CHECK(version.GetSystemVersion(kZELOperatorSystemVersion, op) == 0 && op.nKind == 1);
  FUZZ_CHECK(CompareSystemVersion(whole, whole) == 0);
  FUZZ_CHECK(CompareSystemVersion(whole, op) == -CompareSystemVersion(op, whole));
  ZELFirmwareVersion fw{};
  FUZZ_CHECK(version.GetFirmwareVersion(fw) == 0);
  FUZZ_CHECK(fw.year >= 2000 && fw.year <= 2015 && fw.month >= 0 && fw.month <= 15);
  for (const auto* list : {&version.ControllerModules(), &version.OperatorModules()})
    for (const SZELSystemVersionInfo& m : *list) {
      FUZZ_CHECK(m.nStructureVersion == 0x40000);
      FUZZ_CHECK(zel::U16Len(m.strName, 64) < 64);
    }
  return 0;
}
