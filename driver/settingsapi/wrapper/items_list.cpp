// Allowed-value lists of the setting items and the quality-level walk.
#include <algorithm>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

using zel::pic::Check;
using zel::pic::Guarded;

namespace {

// One row ties a list value to the mask bit that offers it. Rows may repeat a value, so that one
// of several bits is enough to offer it.
struct ValueBit {
  std::int32_t value;
  std::uint32_t bit;
};

// Values come out in table order, not numeric order, and a value already in the list is skipped,
// even one the caller put there first. Mask 3 with the rows {2, 1}, {1, 2}, {4, 8} gives 2, 1.
void AppendValuesByMask(CDataWrapperForPic::IntList* list, std::uint32_t mask, std::initializer_list<ValueBit> table) {
  for (const ValueBit& p : table)
    if ((mask & p.bit) && std::find(list->begin(), list->end(), p.value) == list->end()) list->push_back(p.value);
}

// The sort has to come first, because std::unique only drops equal neighbours.
void SortUnique(CDataWrapperForPic::IntList* list) {
  std::sort(list->begin(), list->end());
  list->erase(std::unique(list->begin(), list->end()), list->end());
}

// Roll-cut settings the model offers: the five margin kinds of its paper
// records (0 to 4), shown as 1 to 5.
constexpr std::int32_t kRollCutCount = 5;

// Two passes over the same enumerator: a null buffer asks for the count, then a buffer of that
// size is filled. A count of zero is a success with nothing appended. Id fixes the element width
// the enumerator writes, 16 bits for sources and 32 bits for papers and media.
template <typename Id, typename Enum>
std::int32_t FromEnumerator(CDataWrapperForPic::IntList* list, Enum&& enumerate) {
  const std::uint32_t n = enumerate(static_cast<Id*>(nullptr));
  if (n == 0) return 0;
  std::vector<Id> ids(n);
  // A second count that differs from the first no longer matches the buffer's size, so the ids are
  // dropped and the list stays as it was.
  if (enumerate(ids.data()) != n) return 10;
  for (Id id : ids) list->push_back(static_cast<std::int32_t>(id));
  return 0;
}

// Capability bit of a colour mode: 0 gives 1, 1 gives 2, 2 gives 8. Another mode gives 0, which
// matches no record in QualityWalk.
std::uint32_t ColourBit(std::int32_t colour) { return colour == 0 ? 1 : colour == 1 ? 2 : colour == 2 ? 8 : 0; }

}  // namespace

// The list is built in a local and moved out only on result 0. After a failure the caller's list
// is therefore empty and *extra is untouched. Without settings the result is 8.
std::int32_t CDataWrapperForPic::GetValueList(std::int32_t item, IntList* list, std::int32_t* extra, int all) {
  if (list) list->clear();
  if (!settings_) return 8;
  IntList built;
  std::int32_t e = 0;
  const std::int32_t r = Guarded([&] { return BuildList(item, &built, &e, all); });
  if (r == 0) {
    if (list) *list = std::move(built);
    if (extra) *extra = e;
  }
  return r;
}

// Shared by items 11 and 12. Value 1 is in the list from the start, and the two masks add to it.
std::int32_t CDataWrapperForPic::AdjustmentList(std::int32_t item, IntList* list, int all) {
  CData* d = settings_;
  list->assign(1, 1);
  if (!all) {
    // Item 8 reads 1 when Get340() is 1. In another colour mode 1 stays the only value; with all
    // set the current colour mode does not matter.
    std::int32_t colour = -1;
    Check(GetItem(8, &colour, nullptr, 0, 0));
    if (colour != 1) return 0;
  }
  const std::uint32_t a = all ? d->GetAdjustmentMaskAll() : d->GetAdjustmentMask();
  AppendValuesByMask(list, a, {{4, 2}, {2, 256}});
#if ZEL_DRIVER_QUEUE
  // The queue gathers item 12's correction values over the three colour
  // modes of the current mode.
  const std::uint32_t b = all ? d->GetCorrectionMaskAll()
                        : item == 12 ? d->GetCorrectionMaskOfColourModes()
                                     : d->GetCorrectionMask();
#else
  const std::uint32_t b = all ? d->GetCorrectionMaskAll() : d->GetCorrectionMask();
#endif
  // Five different bits offer 5, and the duplicate test keeps a single one. Outside the queue
  // build 5 then survives only beside 4: mask 1 | 64 appends 5 and 3, which ends as 1, 3 without a
  // 4 from the first mask and as 1, 3, 4, 5 with it.
  AppendValuesByMask(list, b, {{5, 1}, {5, 2}, {5, 4}, {5, 16}, {5, 32}, {2, 8}, {3, 64}, {7, 1024}, {6, 256}});
#if !ZEL_DRIVER_QUEUE
  // The queue keeps 5 without 4.
  if (std::find(list->begin(), list->end(), 4) == list->end())
    list->erase(std::remove(list->begin(), list->end(), 5), list->end());
#endif
  // Item 11 knows 1 to 5 only, so 6 and 7 can be offered for item 12 alone.
  if (item == 11) list->erase(std::remove_if(list->begin(), list->end(), [](std::int32_t v) { return v < 1 || v > 5; }), list->end());
  SortUnique(list);
  return 0;
}

// Leaves its results in the walk_ members rather than returning them, so a caller has to copy them
// before the next walk resets them. A record that cannot be read ends the walk with 10 and
// half-filled members. walk_text_id_ stays -1 when no record has the wanted level.
std::int32_t CDataWrapperForPic::QualityWalk(int all, int text_lookup, std::int32_t wanted) {
  CData* d = settings_;
  walk_all_ = all != 0;
  walk_colour_ = all ? 0 : static_cast<std::uint32_t>(d->Get340());
  walk_media_ = all ? 0 : d->GetDmMediaType();
  walk_unit_ = all ? 0 : d->GetDmUserPaperUnit();
  walk_text_ = text_lookup != 0;
  walk_wanted_ = static_cast<std::uint32_t>(wanted);
  walk_text_id_ = -1;
  walk_media_key_ = walk_level_kind_ = 0;
  // Cleared before the first return, so a failed walk does not leave the levels of an earlier one.
  walk_levels_.clear();
  walk_fixed_levels_.clear();
  std::uint32_t n = 0;
  if (!d->GetModeCount(&n)) return 10;
#if ZEL_DRIVER_QUEUE
  // The first record of the wanted level names it.
  std::int64_t text_mode = -1;
#endif
  // The record readers take a 16-bit index; without the upper bound a larger count would wrap
  // round to record 0.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const auto m = static_cast<std::uint16_t>(i);
    std::uint32_t media = 0, caps = 0;
    if (!d->GetMode320Dword12(m, &media) || !d->GetMode320Word48(m, &caps)) return 10;
    walk_media_key_ = media;
    // The media type the record serves is its media key's id.
    std::uint32_t media_id = 0;
    if (!d->GetPaperKindDword0(d->PaperKindIndexOf(media), &media_id)) return 10;
    // For the current selection a record must serve the current media type and colour mode: with
    // Get340() at 2, caps needs bit 8.
    if (!all && (media_id != walk_media_ || !(caps & ColourBit(static_cast<std::int32_t>(walk_colour_))))) continue;
    if (d->IsModeExcluded(i)) continue;
    // The level kind is the colour mode the record is read for; the
    // resolution class is the record's quality class (1 standard and 2
    // fine are fixed classes, 0 a level of the detailed selection).
    const std::int32_t kind = all ? ((caps & 2) ? 1 : (caps & 1) ? 0 : 2) : static_cast<std::int32_t>(walk_colour_);
    walk_level_kind_ = static_cast<std::uint32_t>(kind);
    const std::int32_t quality_class = d->GetModeQualityClass(i, kind);
    const std::int32_t r = quality_class == 1 || quality_class == 2 ? quality_class : 0;
    std::int32_t level = -1;
    if (GetModeLevel(i, kind, &level) != 0) return 10;
    // Zero and negative levels are not selectable, so such a record adds nothing.
    if (level <= 0) continue;
    if (std::find(walk_levels_.begin(), walk_levels_.end(), level) == walk_levels_.end()) walk_levels_.push_back(level);
    if (walk_text_ && static_cast<std::uint32_t>(level) == walk_wanted_) {
#if ZEL_DRIVER_QUEUE
      // Only the index is noted here; the text is looked up once, after the loop.
      if (text_mode == -1) text_mode = i;
#else
      std::int32_t text = 0;
      d->GetMode320Word2(m, &text);
      // Class 0 adds the record's own word to 1900, so word 5 gives 1905, while the fixed classes
      // use 2200 and 2201. A later record of the same level overwrites the result.
      walk_text_id_ = r == 0 ? 1900 + text : r == 1 ? 2200 : 2201;
#endif
    }
    if (r != 0) walk_fixed_levels_.push_back(level);
  }
  SortUnique(&walk_levels_);
  SortUnique(&walk_fixed_levels_);
#if ZEL_DRIVER_QUEUE
  // text_mode is 64 bits wide, so -1 cannot be mistaken for a 32-bit record index.
  if (text_mode != -1) Check(QueueLevelTextId(static_cast<std::uint32_t>(text_mode), wanted, &walk_text_id_));
#endif
  return 0;
}

// Walks the current selection, not the whole model. The list is assigned only after the walk has
// succeeded.
std::int32_t CDataWrapperForPic::GetFixedQualityLevels(IntList* list) {
  if (!settings_) return 8;
  return Guarded([&] {
    Check(QualityWalk(0, 0, 0));
    *list = walk_fixed_levels_;
    return 0;
  });
}

// Fills an empty list for one item: with all set from what the model offers, otherwise from what
// the current settings allow. Items without values of their own (19, 22 to 26) succeed with an
// empty list, which makes the membership test in SetItem refuse their values; unknown items give
// 5.
std::int32_t CDataWrapperForPic::BuildList(std::int32_t item, IntList* list, std::int32_t* extra, int all) {
  CData* d = settings_;
  switch (item) {
    case 1:
      return FromEnumerator<std::uint16_t>(list, [&](std::uint16_t* ids) {
        return all ? d->EnumSources(ids) : d->EnumAllowedSources(ids);
      });
    case 2:
      return FromEnumerator<std::uint32_t>(list, [&](std::uint32_t* ids) {
        return all ? d->EnumPapers(ids) : d->EnumAllowedPapers(ids);
      });
    case 20:
      return FromEnumerator<std::uint32_t>(list, [&](std::uint32_t* ids) {
        return all ? d->EnumPapersWithUser(ids) : d->EnumAllowedPapersWithUser(ids);
      });
    case 9:
      return FromEnumerator<std::uint32_t>(list, [&](std::uint32_t* ids) {
        return all ? d->EnumMedia(ids) : d->EnumAllowedMedia(ids);
      });
    case 4:
      AppendValuesByMask(list, all ? d->GetSourceKindMaskAll() : d->GetSourceKindMask(), {{1, 1}, {2, 2}});
      return 0;
    case 5:
      AppendValuesByMask(list, all ? d->GetFeedCheckMaskAll() : d->GetFeedCheckMask(), {{1, 1}, {2, 2}});
      return 0;
    case 6:
      // The pair is a range, not two choices, and SetItem tests it as such. It is given for the
      // current settings only.
      if (all) return 5;
      *list = {1, 9999};
      return 0;
    case 7:
      *list = {1, 2};
      return 0;
    case 8:
      AppendValuesByMask(list, all ? d->GetMediaSupportFlags() : d->GetColourModeMask(), {{2, 1}, {1, 2}, {4, 8}});
      return 0;
    case 10:
      Check(QualityWalk(all, 0, 0));
      *list = walk_levels_;
      return 0;
    case 11:
    case 12:
      return AdjustmentList(item, list, all);
    case 13: {
      std::uint32_t mask = 0;
      if (all) {
        std::uint32_t n = 0;
        d->GetSourceCount(&n);
        // GetBorderlessMask takes no source argument, so the union over all sources is made by
        // moving the current source index and putting it back afterwards. Without the restore,
        // asking for a list would change the settings.
        const std::int32_t saved = d->GetDmSourceIndex();
        for (std::uint32_t i = 0; i < n && i <= 0x7FFF; ++i) {
          d->SetDmSourceIndex(static_cast<std::int32_t>(i));
          mask |= d->GetBorderlessMask();
        }
        d->SetDmSourceIndex(saved);
      } else {
        mask = d->GetBorderlessMask();
      }
      AppendValuesByMask(list, mask, {{2, 1}, {3, 2}, {4, 8}, {5, 16}});
      // 1 stands for borderless off and is listed only beside a borderless choice: mask 3 gives 1,
      // 2, 3, mask 0 an empty list.
      if (!list->empty()) list->insert(list->begin(), 1);
      return 0;
    }
    case 14: {
      const bool offered = all || (d->TestModelFlags('A', 0x8000) && d->HasRollCut() && d->Get478() != 1);
      if (offered)
        for (std::int32_t v = 1; v <= kRollCutCount; ++v) list->push_back(v);
      return 0;
    }
    case 16:
      list->push_back(1);
      AppendValuesByMask(list, all ? (d->HasNonRollSource() ? 15u : 0u) : d->GetPosterLayoutMask(),
                         {{2, 1}, {3, 2}, {4, 4}, {5, 8}});
      return 0;
    case 17: {
      // *extra carries the tile bits that SetItem accepts together with item 17; it is 0 when all
      // is set.
      const std::uint32_t mask = all ? (d->HasNonRollSource() ? 3u : 0u)
                                     : (d->GetDmLayout() < 1 && d->IsBorderlessSource() != 1 ? 3u : 0u);
      AppendValuesByMask(list, mask, {{2, 2}, {3, 1}});
      list->push_back(1);
      SortUnique(list);
      *extra = all ? 0 : static_cast<std::int32_t>(d->GetPosterTileMask() & 0xFFFFu);
      return 0;
    }
    case 18: {
      std::uint32_t mask = 0;
      if (all) {
        std::uint32_t n = 0;
        d->GetSourceCount(&n);
        // This mask is read by source index, so the current source can stay as it is.
        for (std::uint32_t i = 0; i < n; ++i) mask |= d->GetSourceOptionMask(i);
      } else {
        mask = d->GetSourceOptionMask(static_cast<std::uint32_t>(d->GetDmSourceIndex()));
      }
      AppendValuesByMask(list, mask, {{1, 1}, {2, 2}});
      return 0;
    }
    case 21: {
      if (!all && d->HasModelCapability(3) && d->GetDuplexKindCode() == 3) return 0;
      std::uint32_t n = 0;
      d->CUcf::GetSettingCount(&n);
      // Runs backwards, so the last record comes first in the list. Testing before the decrement
      // keeps the unsigned index from wrapping when n is 0.
      for (std::uint32_t i = n; i-- > 0;) {
        std::uint32_t id = 0;
        if (!d->GetRecordValue2248(i, &id)) return 10;
        list->push_back(static_cast<std::int32_t>(id));
      }
      return 0;
    }
    case 27: {
      bool offered = false;
      if (all) {
        std::uint32_t n = 0;
        d->GetSourceCount(&n);
        for (std::uint32_t i = 0; i < n && !offered; ++i) {
          std::int32_t id = 0;
          offered = d->GetTable72Word0(static_cast<std::uint16_t>(i), &id) && d->SourceHasClassC(id);
        }
      } else {
        offered = d->SourceHasClassC(d->GetDmDefaultSource()) && !d->TestBits472(1) && !d->TestBits468(256);
      }
      if (offered) *list = {1, 2};
      return 0;
    }
    case 90:
      if (!d->HasModelCapability(3)) return 5;
      if (d->AllowsItem90(all ? 1 : 0)) *list = {1, 2};
      return 0;
    case 19:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
      return 0;
    default:
      return 5;
  }
}
