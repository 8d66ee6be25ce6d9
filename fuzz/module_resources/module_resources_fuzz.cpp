// A module's resources as its bundle arrives on disk, and the texts the
// bundle builder reads: strings, bitmaps, icons, version information and
// dialog templates are read within their stored sizes; a version block and
// a dialog script are also tried on the raw input.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "platform/ui/gdi/image_files.h"
#include "platform/ui/resources/resource_sources.h"
#include "platform/ui/resources/resources.h"

namespace {

constexpr std::size_t kMaxInput = 1 << 18;

using namespace zel::ui;

void ReadModule(const zel::ResourceBundle& bundle) {
  auto* m = const_cast<zel::ResourceBundle*>(&bundle);
  char16_t buf[64];
  for (UINT id : {0u, 1u, 15u, 16u, 17u, 2300u, 0xFFEFu}) {
    const int n = LoadStringW(m, id, buf, 64);
    FUZZ_CHECK(n >= 0 && n < 64 && buf[n] == 0);
  }
  for (const auto& [type, id] : bundle.Keys()) {
    if (!type.IsInteger() || !id.IsInteger()) continue;
    const char16_t* name = MAKEINTRESOURCEW(id.Integer());
    switch (type.Integer()) {
      case RT_BITMAP:
        if (HBITMAP b = LoadBitmapW(m, name)) FUZZ_CHECK(DeleteObject(b));
        ResourceBitmapBitCount(m, name);
        break;
      case RT_GROUP_ICON:
        if (HICON i = LoadIconW(m, name)) DestroyIcon(i);
        break;
      case RT_DIALOG: {
        std::span<const std::uint8_t> data;
        FUZZ_CHECK(bundle.Find(type, id, &data));
        // Id 0 cannot be named as an integer resource.
        FUZZ_CHECK(FindResourceBytes(m, name, MAKEINTRESOURCEW(RT_DIALOG), &data) == (id.Integer() != 0));
        DialogTemplate t;
        ParseDialogTemplate(data, &t);
        break;
      }
      default: break;
    }
  }
  std::uint16_t lang, cp;
  GetVersionTranslation(m, &lang, &cp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  if (auto bundle = zel::ResourceBundle::FromBytes(std::vector<std::uint8_t>(data, data + size))) {
    ReadModule(*bundle);
  }
  // A version block: a value found lies within the block.
  for (const char16_t* path : {u"\\", u"\\VarFileInfo\\Translation", u"\\StringFileInfo\\040904b0\\FileVersion"}) {
    const void* value = nullptr;
    UINT n = 0;
    if (VerQueryValueW(data, size, path, &value, &n)) {
      const auto* v = static_cast<const std::uint8_t*>(value);
      FUZZ_CHECK(v >= data && n <= size && static_cast<std::size_t>(v - data) <= size - n);
    }
  }
  // A dialog script: what compiles reads back as templates.
  ResourceSources src;
  std::string error;
  if (src.AddDialogScript(std::string_view(reinterpret_cast<const char*>(data), size), &error)) {
    const auto bytes = src.Bytes();
    auto bundle = zel::ResourceBundle::FromBytes(bytes);
    FUZZ_CHECK(bundle != nullptr);
    for (const auto& [type, id] : bundle->Keys()) {
      std::span<const std::uint8_t> t;
      FUZZ_CHECK(bundle->Find(type, id, &t));
      DialogTemplate parsed;
      FUZZ_CHECK(ParseDialogTemplate(t, &parsed) == kTemplateOk);
    }
  } else {
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
