// Profile texts of the settings API (the preset list's format). The first
// byte picks the code page (odd: 932, even: UTF-8), the rest is the text.
// A parse answers one of its codes, the same twice; every key of the
// unnamed section and of the sections the text names is found again by
// its lookup with the same values, in ascending order; under UTF-8 the
// lines joined are the text without line ends and Ctrl-Z; the file reader
// gives the input's bytes back.
#include <cstring>
#include <string>
#include <vector>

#include "driver/settingsapi/util/nv_util.h"
#include "fuzz/fuzz_support.h"
#include "platform/text.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

void CheckSection(NvUtilProfileFile& profile, const std::string& section) {
  bool has = false;
  FUZZ_CHECK(profile.BeginKeys(section, &has) == 0);
  if (!has) return;
  std::string previous;
  bool first = true;
  for (bool end = false; !end;) {
    std::string key;
    NvUtilValues values;
    FUZZ_CHECK(profile.NextKey(&key, &values, &end) == 0);
    FUZZ_CHECK(!key.empty());
    FUZZ_CHECK(first || previous < key);
    NvUtilValues again;
    bool found = false;
    FUZZ_CHECK(profile.GetValues(section, key, &again, &found) == 0);
    FUZZ_CHECK(found && again == values);
    previous = key;
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::uint32_t code_page = data[0] & 1 ? 932 : 65001;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto length = static_cast<std::int32_t>(text.size());

  NvUtilProfileFile profile(code_page);
  const std::int32_t code = profile.Parse(text.data(), length);
  FUZZ_CHECK(code == 0 || code == 2 || code == 3 || code == 7);
  FUZZ_CHECK(code != 2 || text.empty());
  CheckSection(profile, "");
  // The names between brackets the text holds.
  for (std::size_t at = text.find('['); at != std::string::npos && at + 1 < text.size();
       at = text.find('[', at + 1)) {
    const std::size_t close = text.find(']', at + 1);
    if (close == std::string::npos) break;
    CheckSection(profile, text.substr(at + 1, close - at - 1));
  }
  NvUtilProfileFile twice(code_page);
  FUZZ_CHECK(twice.Parse(text.data(), length) == code);

  NvUtilLines lines;
  if (!text.empty() && NvUtilSplitLines(&lines, text.data(), length, 65001) == 0) {
    std::string joined, stripped;
    for (const auto& line : lines) {
      FUZZ_CHECK(line.find_first_of("\r\n\x1A") == std::string::npos);
      joined += line;
    }
    for (char c : text)
      if (c != '\r' && c != '\n' && c != '\x1A') stripped.push_back(c);
    FUZZ_CHECK(joined == stripped);
  }

  const auto file = zel::fuzz::WriteInput("presets.ini", data, size);
  char16_t path[NvUtilFileBuffer::kPathChars] = {};
  const std::u16string wide = zel::ToUtf16(file.string());
  if (wide.size() < NvUtilFileBuffer::kPathChars) {
    std::memcpy(path, wide.data(), wide.size() * 2);
    void* bytes = nullptr;
    std::uint32_t count = 0;
    try {
      NvUtilFileBuffer buffer(path, &bytes, &count);
      FUZZ_CHECK(count == size && std::memcmp(bytes, data, size) == 0);
    } catch (...) {
      FUZZ_CHECK(false);
    }
  }
  return 0;
}
