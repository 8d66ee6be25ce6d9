// Dialog templates copied with a new title: any bytes are refused or give a
// copy that holds the new title where the template's title was.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "maintenance/uikit/dialog_title.h"
#include "platform/ui/dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1 << 16)) return 0;
  std::vector<std::uint8_t> copy;
  const std::u16string title = u"Replaced";
  if (!zel::uikit::CopyTemplateWithTitle(std::span<const std::uint8_t>(data, size), title, &copy)) return 0;
  zel::ui::DialogTemplate before, after;
  if (zel::ui::ParseDialogTemplate(std::span<const std::uint8_t>(data, size), &before) == 0) {
    FUZZ_CHECK(zel::ui::ParseDialogTemplate(copy, &after) == 0);
    FUZZ_CHECK(after.title == title);
    FUZZ_CHECK(after.items.size() == before.items.size());
  }
  return 0;
}
