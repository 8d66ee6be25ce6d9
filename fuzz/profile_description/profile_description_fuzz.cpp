// A colour directory's file as WizardLauncher reads its description: any
// file is refused or gives a text of at most 256 bytes without a NUL.
#include <string>

#include "fuzz/fuzz_support.h"
#include "setup/wizardlauncher/icc_profile_search.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("profile.icm", data, size);
  std::string text;
  if (!zel::wizardlauncher::CIccprofileSearch::ReadDescription(file, &text)) return 0;
  FUZZ_CHECK(text.size() <= 256);
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  return 0;
}
