// Profile (ini) files as the system reads them: every section and key the
// listing functions give is found again by single reads and by a snapshot
// with the same value, and a written key reads back without changing any
// other section.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/private_profile.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr std::size_t kMaxSections = 8;
constexpr std::size_t kMaxKeys = 8;

const std::u16string kSection = u"FuzzSection";
const std::u16string kKey = u"FuzzKey";
const std::u16string kValue = u"fuzz value";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInput) return 0;
  const auto file = zel::fuzz::WriteInput("profile.ini", data, size);

  zel::ProfileSnapshot snapshot;
  FUZZ_CHECK(snapshot.Load(file));

  // (section, key) -> value of every listed key of sections other than ours.
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> seen;
  const std::vector<std::u16string> sections = zel::ProfileSections(file);
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const std::u16string& s = sections[i];
    const std::vector<std::u16string> keys = zel::ProfileKeys(file, s);
    for (std::size_t j = 0; j < keys.size() && j < kMaxKeys; ++j) {
      const std::u16string& k = keys[j];
      auto value = zel::ProfileGet(file, s, k);
      FUZZ_CHECK(value.has_value());
      auto from_snapshot = snapshot.Get(s, k);
      FUZZ_CHECK(from_snapshot.has_value() && *from_snapshot == *value);
      if (!zel::EqualsNoCase(s, kSection)) seen.emplace(std::make_pair(s, k), *value);
    }
    // The narrow reader, as programs that read plain settings call it.
    const std::string narrow_section = zel::ToUtf8(s);
    if (auto v = zel::ReadProfileString(file, narrow_section, "Version")) (void)v->size();
    (void)zel::ReadProfileInt(file, narrow_section, "Count", -1);
  }

  FUZZ_CHECK(zel::ProfileWrite(file, kSection, &kKey, &kValue));
  auto back = zel::ProfileGet(file, kSection, kKey);
  FUZZ_CHECK(back.has_value() && *back == kValue);
  // A value of the input's last bytes (a line holds no line feed) reads back
  // as written.
  std::u16string value = zel::ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size).substr(
      size > 12 ? size - 12 : 0));
  std::erase(value, u'\n');
  const std::u16string key2 = u"FuzzValue";
  if (zel::ProfileCanHold(value)) {
    FUZZ_CHECK(zel::ProfileWrite(file, kSection, &key2, &value));
    back = zel::ProfileGet(file, kSection, key2);
    FUZZ_CHECK(back.has_value() && *back == value);
  } else {
    // A text a line cannot hold is refused and nothing is written.
    const auto before = zel::ProfileGet(file, kSection, key2);
    FUZZ_CHECK(!zel::ProfileWrite(file, kSection, &key2, &value));
    FUZZ_CHECK(zel::ProfileGet(file, kSection, key2) == before);
  }
  for (const auto& [where, value] : seen) {
    auto again = zel::ProfileGet(file, where.first, where.second);
    FUZZ_CHECK(again.has_value() && *again == value);
  }
  return 0;
}
