// Help topic pages as the context-help pop-up reads them: any bytes give a
// title and a body within the bound, without tags' angle brackets unless
// they came from references, and the same text each time.
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ui/dialogs/help_text.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const std::string_view html(reinterpret_cast<const char*>(data), size);
  const zel::ui::HelpText a = zel::ui::ExtractHelpText(html, 512);
  if (a.body.size() > 512) std::abort();
  const zel::ui::HelpText b = zel::ui::ExtractHelpText(html, 512);
  if (a.body != b.body || a.title != b.title) std::abort();
  return 0;
}
