// MediaSelector's paper-set file read into its media set model, then asked
// what the dialog asks: every set's name and the entries of its four
// positions, each roll's papers. A lookup of a set, position or roll the
// file lacks raises the lookup error and nothing else; an entry past the end
// of a position is -1 with no name; added sets follow the largest ID.
#include <cstdint>
#include <limits>
#include <memory>

#include "fuzz/fuzz_support.h"
#include "maintenance/uikit/locale.h"
#include "tools/mediaselector/media/media_set.h"

namespace {

constexpr std::size_t kMaxInput = 32 * 1024;
constexpr std::size_t kMaxSets = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t choice = 0;
  if (!zel::fuzz::TakeChoice(data, size, kMaxInput, &choice)) return 0;
  const auto file = zel::fuzz::WriteInput(kMediaSetFile, data, size);
  const zel::uikit::CLocale locale((choice & 1) ? u"ja" : u"en", u"", u"");
  CMediaSet sets(file.parent_path(), locale);
  if (!sets.IsLoaded()) return 0;
  std::int32_t largest = 0;
  bool any = false;
  std::size_t seen = 0;
  for (const CMediaSet::Set& s : sets.Sets()) {
    largest = any ? std::max(largest, s.id) : s.id;
    any = true;
    if (++seen > kMaxSets) continue;
    sets.GetSetName(s.id);
    for (std::int32_t g = 0; g < 5; ++g) {
      try {
        const std::size_t count = sets.FindGroup(s.id, g).media.size();
        for (std::size_t i = 0; i <= count && i < 8; ++i) {
          const std::int32_t id = sets.GetMediaID(s.id, g, i);
          const std::u16string name = sets.GetMediaName(s.id, g, i);
          if (i == count) FUZZ_CHECK(id == -1 && name.empty());
        }
      } catch (int e) {
        FUZZ_CHECK(e == kMediaSetUnknown);
      }
    }
  }
  for (std::int32_t roll = -1; roll < 3; ++roll) {
    try {
      sets.IsMediaInRoll(roll, 0);
      FUZZ_CHECK(sets.Rolls().count(roll) == 1);
    } catch (int e) {
      FUZZ_CHECK(e == kMediaSetUnknown && sets.Rolls().count(roll) == 0);
    }
  }
  const std::int32_t added = sets.AddSet(u"added");
  if (!any) {
    FUZZ_CHECK(added == 0);
  } else if (largest < std::numeric_limits<std::int32_t>::max()) {
    FUZZ_CHECK(added == largest + 1);
  } else {
    // No ID above the largest: a free one.
    FUZZ_CHECK(added >= 0 && sets.GetSetName(added) == u"added");
  }
  FUZZ_CHECK(sets.AddGroup(added) == 0);
  return 0;
}
