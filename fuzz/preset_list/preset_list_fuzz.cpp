// Preset list files of the settings API. The first byte splits the rest
// into a driver list and a user list (at byte first * size / 256). Each
// list read answers 0, 4 or 90 (or a profile code), the same twice; a list
// read in full has a preset per entry whose id is the entry's number and
// not negative, with no list beyond its limit; a merge answers 0 or 2, and
// after 0 every user key outside "Header" is found in the driver content
// with the user's values.
#include <string>
#include <vector>

#include "driver/settingsapi/presets/preset_list.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;

std::int32_t ReadList(const std::string& text, NvUtilProfileFile* profile, std::vector<PicPresetListEntry>* entries,
                      std::vector<PicPresetItem>* presets) {
  if (profile->Parse(text.data(), static_cast<std::int32_t>(text.size())) != 0) return -1;
  return PicPresetReadList(*profile, entries, presets);
}

void CheckList(const std::string& text) {
  NvUtilProfileFile profile;
  std::vector<PicPresetListEntry> entries;
  std::vector<PicPresetItem> presets;
  const std::int32_t r = ReadList(text, &profile, &entries, &presets);
  if (r == -1) return;
  FUZZ_CHECK(r == 0 || r == 90 || r == 4);
  NvUtilProfileFile again;
  std::vector<PicPresetListEntry> entries2;
  std::vector<PicPresetItem> presets2;
  FUZZ_CHECK(ReadList(text, &again, &entries2, &presets2) == r);
  if (r != 0) return;
  FUZZ_CHECK(entries.size() == presets.size());
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const PicPresetItem& p = presets[i];
    FUZZ_CHECK(p.preset_id == entries[i].number && p.preset_id >= 0);
    FUZZ_CHECK(p.media_count >= 0 && p.media_count <= 30);
    FUZZ_CHECK(p.source_option_count >= 0 && p.source_option_count <= 4);
    FUZZ_CHECK(p.cut_mode_count >= 0 && p.cut_mode_count <= 6);
    FUZZ_CHECK(p.priority_count >= 0 && p.priority_count <= 4);
    FUZZ_CHECK(p.name[255] == 0 && entries[i].key[255] == 0 && entries[i].section[255] == 0);
    FUZZ_CHECK(p.bidirectional.given == 1 && p.roll_length.given == (p.roll_length.value != 0 ? 1 : 0));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) return 0;
  const std::size_t split = 1 + (size - 1) * data[0] / 256;
  const std::string driver(reinterpret_cast<const char*>(data) + 1, split - 1);
  const std::string user(reinterpret_cast<const char*>(data) + split, size - split);
  CheckList(driver);
  CheckList(user);

  NvUtilProfileFile a, b;
  if (a.Parse(driver.data(), static_cast<std::int32_t>(driver.size())) != 0) return 0;
  if (b.Parse(user.data(), static_cast<std::int32_t>(user.size())) != 0) return 0;
  const auto before = a.Sections();
  const std::int32_t merged = PicPresetMerge(a, b);
  FUZZ_CHECK(merged == 0 || merged == 2);
  if (merged != 0) return 0;
  for (const auto& [name, keys] : b.Sections()) {
    if (name == "Header") continue;
    for (const auto& [key, values] : keys) {
      NvUtilValues found;
      bool has = false;
      FUZZ_CHECK(a.GetValues(name, key, &found, &has) == 0 && has && found == values);
      const auto section = before.find(name);
      FUZZ_CHECK(section == before.end() || !section->second.count(key));
    }
  }
  for (const auto& [name, keys] : before)
    for (const auto& [key, values] : keys) FUZZ_CHECK(a.Sections().at(name).at(key) == values);
  CheckList(driver);
  return 0;
}
