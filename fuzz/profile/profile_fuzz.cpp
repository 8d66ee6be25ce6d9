// Profile (ini) files as the system reads them: every section and key the
// listing functions give is found again by single reads and by a snapshot
// with the same value, and a written key reads back without changing any
// other section.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/atomic_file.h"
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Reads from memory: the same parser the file functions use.
  zel::ProfileSnapshot snapshot;
  snapshot.LoadBytes(bytes);
  const zel::ProfileText text(bytes);

  // (section, key) -> value of every listed key of sections other than ours.
  std::map<std::pair<std::u16string, std::u16string>, std::u16string> seen;
  const std::vector<std::u16string> sections = text.Sections();
  for (std::size_t i = 0; i < sections.size() && i < kMaxSections; ++i) {
    const std::u16string& s = sections[i];
    const std::vector<std::u16string> keys = text.Keys(s);
    for (std::size_t j = 0; j < keys.size() && j < kMaxKeys; ++j) {
      const std::u16string& k = keys[j];
      auto value = text.Get(s, k);
      FUZZ_CHECK(value.has_value());
      auto from_snapshot = snapshot.Get(s, k);
      FUZZ_CHECK(from_snapshot.has_value() && *from_snapshot == *value);
      if (!zel::EqualsNoCase(s, kSection)) seen.emplace(std::make_pair(s, k), *value);
    }
    // What the narrow reader reads for the keys programs of plain settings ask.
    if (auto v = text.Get(s, u"Version")) (void)zel::ToUtf8(*v).size();
  }

  // Writes go through the file: the file is read once more at the end.
  const auto file = zel::fuzz::WriteInput("profile.ini", data, size);
  // A value of the input's last bytes (a line holds no line feed) reads back
  // as written.
  std::u16string value = zel::ToUtf16(bytes.substr(size > 12 ? size - 12 : 0));
  std::erase(value, u'\n');
  const std::u16string key2 = u"FuzzValue";
  const bool holds = zel::ProfileCanHold(value);
  // Our first write leaves this key as the input had it.
  const auto before = text.Get(kSection, key2);
  if (holds) {
    // Both keys with one replacement of the file, as record writers do.
    FUZZ_CHECK(zel::ProfileWriteEntries(file, {{kSection, kKey, kValue}, {kSection, key2, value}}, false));
  } else {
    FUZZ_CHECK(zel::ProfileWrite(file, kSection, &kKey, &kValue));
    // A text a line cannot hold is refused and nothing is written.
    FUZZ_CHECK(!zel::ProfileWrite(file, kSection, &key2, &value));
  }
  std::string after;
  FUZZ_CHECK(zel::ReadWholeFile(file, &after));
  const zel::ProfileText written(after);
  const auto back = written.Get(kSection, key2);
  if (holds) FUZZ_CHECK(back.has_value() && *back == value);
  else FUZZ_CHECK(back == before);
  FUZZ_CHECK(written.Get(kSection, kKey) == kValue);
  for (const auto& [where, value] : seen) {
    auto again = written.Get(where.first, where.second);
    FUZZ_CHECK(again.has_value() && *again == value);
  }
  return 0;
}
