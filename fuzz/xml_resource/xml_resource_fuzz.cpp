// The toolkit's resource file and the values read from it: any bytes load or
// fail to load, every lookup answers a text, and the value readers either
// accept, log, or throw their format error.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "maintenance/uikit/caption_prop.h"
#include "maintenance/uikit/errors.h"
#include "maintenance/uikit/layout.h"
#include "maintenance/uikit/resource_values.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/text.h"

namespace {
constexpr std::size_t kMaxInput = 1 << 16;

using zel::uikit::XmlResAccessor;

// Texts compared as their bytes: the character-wise compare of the standard
// library costs more than the lookups on long values.
bool Same(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}
struct SameText {
  bool operator()(const std::u16string& a, const std::u16string& b) const { return Same(a, b); }
};

void ReadValue(const std::u16string& v) {
  (void)zel::uikit::ParseColor(v);
  (void)zel::uikit::IsNumber(v);
  std::u16string parts[4];
  (void)zel::uikit::SplitFixed(v, parts, 4);
  delete zel::uikit::NewMovePolicy(v);
  try {
    (void)zel::uikit::ParseCaptionProp(v);
  } catch (const zel::uikit::UnknownFormat&) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  // The input file's folder is the process's root for every input: its
  // name, the log's folder and the log's path are made once.
  static const std::filesystem::path root = zel::fuzz::Root();
  static const std::u16string folder = zel::ToUtf16(root.string());
  static const std::filesystem::path log = root / "Res.log";
  static const zel::uikit::CLocale locale(u"en", u"US", u"EU");
  static XmlResAccessor& res = zel::uikit::Resources();
  static const bool log_set = res.SetLogFolder(folder);
  (void)log_set;
  zel::fuzz::WriteInput("Res.xml", data, size);
  res.Load(folder, u"Res", locale);
  // The readers depend on the value alone: each distinct value is read once.
  // The not-found text is nearly every input's value, and the readers answer
  // it alike each time: it is read with the process's first input only.
  static const bool not_found_read = (ReadValue(std::u16string(zel::uikit::kResourceNotFound)), true);
  (void)not_found_read;
  std::unordered_set<std::u16string, std::hash<std::u16string>, SameText> values;
  for (const char16_t* key : {u"A", u"A.B", u"A.B.C", u"Dialog.Ctl"}) {
    for (int kind = 0; kind <= 18; ++kind) {
      const std::u16string v = res.GetAttribute(key, kind, 0);
      FUZZ_CHECK(Same(v, res.GetAttribute(key, kind, 0)));
      if (!Same(v, zel::uikit::kResourceNotFound)) values.insert(v);
    }
  }
  values.insert(zel::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  for (const std::u16string& v : values)
    if (!Same(v, zel::uikit::kResourceNotFound)) ReadValue(v);
  // The lookups' log lines grow with the inputs' bytes: the log goes once
  // the inputs since it was made passed a bound, so that a long run does
  // not fill the root (its lines touch no later lookup).
  static std::size_t logged = 0;
  logged += size + 64;
  if (logged > kMaxInput * 4) {
    std::error_code ec;
    std::filesystem::remove(log, ec);
    logged = 0;
  }
  // The document goes with the input (the next load would drop it), so
  // that what the input took is given back within it.
  zel::uikit::XmlResAccessor::UnloadAll();
  return 0;
}
