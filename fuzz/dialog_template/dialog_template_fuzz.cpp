// Dialog templates as resource modules store them: an accepted template
// writes back to bytes that read to the same template, and the dialog made
// from it has the template's title and one control per item at most; a
// copy with another title reads as the same template under that title.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/font_face.h"
#include "platform/ui/window/window.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 16;

using namespace zel::ui;

bool Same(const NameOrOrdinal& a, const NameOrOrdinal& b) {
  return a.is_ordinal == b.is_ordinal && a.ordinal == b.ordinal && a.name == b.name;
}

INT_PTR Proc(HWND, UINT, WPARAM, LPARAM) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  static const bool test_font = [] {
    UseTestFont(true);
    return true;
  }();
  (void)test_font;
  DialogTemplate t;
  if (ParseDialogTemplate(std::span<const std::uint8_t>(data, size), &t) != kTemplateOk) {
    FUZZ_CHECK(CreateDialogIndirectParamW(nullptr, data, size, nullptr, Proc, 0) == nullptr);
    return 0;
  }
  FUZZ_CHECK(t.items.size() <= kMaxDialogItems);
  const std::vector<std::uint8_t> again = WriteDialogTemplate(t);
  DialogTemplate back;
  FUZZ_CHECK(ParseDialogTemplate(again, &back) == kTemplateOk);
  FUZZ_CHECK(back.title == t.title && back.items.size() == t.items.size() && back.style == t.style);
  for (std::size_t i = 0; i < t.items.size(); ++i) {
    FUZZ_CHECK(Same(back.items[i].cls, t.items[i].cls) && Same(back.items[i].title, t.items[i].title));
    FUZZ_CHECK(back.items[i].extra == t.items[i].extra && back.items[i].id == t.items[i].id);
  }
  // A copy with another title reads as the same template under that title.
  for (const char16_t* title : {u"", u"Pg", u"PageHeadCleaning"}) {
    std::vector<std::uint8_t> copy;
    FUZZ_CHECK(CopyDialogTemplateWithTitle(std::span<const std::uint8_t>(data, size), title, &copy) == kTemplateOk);
    DialogTemplate c;
    FUZZ_CHECK(ParseDialogTemplate(copy, &c) == kTemplateOk);
    FUZZ_CHECK(c.title == title && c.face == t.face && c.items.size() == t.items.size());
    for (std::size_t i = 0; i < t.items.size(); ++i)
      FUZZ_CHECK(c.items[i].id == t.items[i].id && c.items[i].extra == t.items[i].extra);
  }
  // Small dialogs are made (and destroyed at once).
  if (t.items.size() <= 16 && !(t.style & WS_CHILD) && (t.style & WS_VISIBLE) == 0) {
    if (HWND dlg = CreateDialogIndirectParamW(nullptr, data, size, nullptr, Proc, 0)) {
      FUZZ_CHECK(GetWindowTextString(dlg) == t.title);
      int children = 0;
      for (HWND c = GetWindow(dlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++children;
      FUZZ_CHECK(static_cast<std::size_t>(children) <= t.items.size());
      FUZZ_CHECK(DestroyWindow(dlg));
    }
  }
  return 0;
}
