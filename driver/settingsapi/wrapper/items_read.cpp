// Reading setting items and the model record lookups the item operations
// share.
#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "driver/settingsapi/wrapper/data_wrapper_for_pic.h"
#include "driver/settingsapi/wrapper/wrapper_guard.h"

using zel::drv::ReadField;
using zel::pic::Check;
using zel::pic::Guarded;

namespace {

// The record readers take 16-bit indexes. The lookup loops below stop at 0xFFFF so that this cast
// does not cut an index.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// Reads one of a source record's two flag words, dword 8 when first is set and dword 12 otherwise.
// It throws the code 10 instead of returning it, so that it can stand inside expressions; call it
// only under Guarded.
std::uint32_t SourceWord(CData* d, std::uint32_t index, bool first) {
  std::uint32_t v = 0;
  if (!(first ? d->GetTable72Dword8(Index16(index), &v) : d->GetTable72Dword12(Index16(index), &v))) throw 10;
  return v;
}

// The current source record's index (dmDefaultSource); 10 when it has none.
std::uint32_t CurrentSource(CDataWrapperForPic* w) {
  std::uint32_t index = 0;
  Check(w->FindSourceIndex(w->Settings()->GetDmDefaultSource(), &index));
  return index;
}

}  // namespace

// ---- Lookups ----

std::int32_t CDataWrapperForPic::FindSourceIndex(std::int32_t source_id, std::uint32_t* index) {
  std::uint32_t n = 0;
  if (!settings_ || !settings_->GetSourceCount(&n)) return 10;
  // The first record with the id wins, and *index is written only then.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!settings_->GetTable72Word0(Index16(i), &id)) return 10;
    if (id == source_id) {
      *index = i;
      return 0;
    }
  }
  // 5 means that no record has the id, as opposed to 10 for missing settings or an unreadable
  // record. The other lookups make the same distinction.
  return 5;
}

// Several records may share a paper id. The first one that matches the unit mask wins at once,
// then the first one without unit bits, and a non-strict lookup finally accepts the last record
// seen.
std::int32_t CDataWrapperForPic::FindPaperIndex(std::int32_t paper_id, int strict, std::uint32_t* index) {
  std::uint32_t n = 0;
  if (!settings_ || !settings_->CCfgDat::GetPaperCount(&n)) return 10;
  const std::uint32_t unit = settings_->GetDmUserPaperUnit();
  // Unit 1 gives the mask 3 and unit 2 gives 6. Unit 0 gives 0, which turns the direct match off
  // and leaves only the fallbacks.
  const std::uint32_t bits = unit | (2 * unit);
  // A record without unit bits serves both units; records of the other
  // unit only the non-strict lookup.
  bool any = false, plain = false;
  std::uint32_t last = 0, first_plain = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    std::uint32_t flags = 0;
    if (!settings_->GetPaper56Word0(Index16(i), &id) || !settings_->GetPaper56Dword20(Index16(i), &flags)) return 10;
    if (id != paper_id) continue;
    if (bits != 0 && (flags & bits)) {
      *index = i;
      return 0;
    }
    // first_plain keeps the first such record, while last below moves on with each match.
    if (!plain && (flags & 3) == 0) {
      plain = true;
      first_plain = i;
    }
    any = true;
    last = i;
  }
  if (plain) {
    *index = first_plain;
    return 0;
  }
  // Reached only when no record without unit bits was found. A strict caller gets 5 here.
  if (any && !strict) {
    *index = last;
    return 0;
  }
  return 5;
}

// The index counts within the user's own paper table; the paper index in the settings puts the
// model's papers in front, so ApplyUserPaperSize adds their count. A paper count that cannot be
// read is treated as not found (5), not as an error. The middle parameter is ignored.
std::int32_t CDataWrapperForPic::FindUserPaperIndex(std::int32_t paper_id, int, std::uint32_t* index) {
  if (!settings_) return 10;
  std::uint32_t n = 0;
  if (!settings_->CUcf::GetPaperCount(&n)) return 5;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!settings_->CUcf::GetPaperId(i, &id)) return 10;
    if (id == paper_id) {
      *index = i;
      return 0;
    }
  }
  return 5;
}

std::int32_t CDataWrapperForPic::FindMediaIndex(std::int32_t media_id, std::uint32_t* index) {
  std::uint32_t n = 0;
  if (!settings_ || !settings_->GetPaperKindCount(&n)) return 10;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t id = 0;
    if (!settings_->GetPaperKindDword0(Index16(i), &id)) return 10;
    if (static_cast<std::int32_t>(id) == media_id) {
      *index = i;
      return 0;
    }
  }
  return 5;
}

// Walks the whole count without the 16-bit bound of the other lookups, because the index is passed
// on uncut.
std::int32_t CDataWrapperForPic::FindUserSettingIndex(std::int32_t id, std::uint32_t* index) {
  if (!settings_) return 10;
  std::uint32_t n = 0;
  if (!settings_->CUcf::GetSettingCount(&n)) return 5;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t v = 0;
    if (!settings_->GetRecordValue2248(i, &v)) return 10;
    if (static_cast<std::int32_t>(v) == id) {
      *index = i;
      return 0;
    }
  }
  return 5;
}

// Moves the four low attribute bits up by nine places: 5 becomes 0xA00. Bits are only added to
// *flags, so the caller has to initialise it.
std::int32_t CDataWrapperForPic::GetPaperAttributes(std::int32_t paper_id, std::uint32_t* flags) {
  if (!settings_) return 8;
  const std::uint32_t a = settings_->GetPaperAttributeFlags(paper_id);
  if (a & 1) *flags |= 0x200;
  if (a & 2) *flags |= 0x400;
  if (a & 4) *flags |= 0x800;
  if (a & 8) *flags |= 0x1000;
  return 0;
}

// Adds 0x100 to the attribute bits when the paper's flag word has 0x4000. Attribute 0x1000 decides
// whether that word comes from the user's table or the model's. A paper missing from its table
// merely goes without 0x100; the result is still 0.
std::int32_t CDataWrapperForPic::GetPaperFlags(std::int32_t paper_id, std::uint32_t* flags) {
  std::uint32_t attributes = 0;
  if (GetPaperAttributes(paper_id, &attributes) != 0) return 8;
  *flags |= attributes;
  const bool user = (attributes & 0x1000) != 0;
  std::uint32_t index = 0, word = 0;
  if (user) {
    if (FindUserPaperIndex(paper_id, 0, &index) == 0 && settings_->CUcf::GetPaperValue20(index, &word) &&
        (word & 0x4000))
      *flags |= 0x100;
  } else if (FindPaperIndex(paper_id, 0, &index) == 0 && settings_->GetPaper56Dword20(Index16(index), &word) &&
             (word & 0x4000)) {
    *flags |= 0x100;
  }
  return 0;
}

// Either output may be null. *paired is overwritten, while *flags is only added to.
std::int32_t CDataWrapperForPic::GetSourceInfo(std::int32_t source_id, std::int32_t* paired, std::uint32_t* flags) {
  if (!settings_) return 8;
  return Guarded([&] {
    std::uint32_t index = 0;
    Check(FindSourceIndex(source_id, &index));
    if (paired) {
      *paired = -1;
      // Getting the source's own index back counts as having no partner, and *paired stays -1.
      const std::uint32_t other = settings_->FindCompatibleSource(index);
      std::int32_t id = 0;
      if (other != index && settings_->GetTable72Word0(Index16(other), &id)) *paired = id;
    }
    if (flags) {
      // One of the bits 1 and 2 is set for each source, depending on 0x4000; the tests that follow
      // add independent bits.
      const std::uint32_t first = SourceWord(settings_, index, true), second = SourceWord(settings_, index, false);
      *flags |= (first & 0x4000) ? 2 : 1;
      if (first & 0x400000) *flags |= 4;
      if (first & 0x40000) *flags |= 8;
      if (second & 1024) *flags |= 0x400;
      if (settings_->TestModelFlags('C', 512)) {
        // The class bits are reported only for models with flag 512 of word C. A class value of
        // 0x204 adds both 0x100 and 0x200.
        const std::uint32_t cls = settings_->ClassifySource(index);
        if (cls & 0xC) *flags |= 0x100;
        if (cls & 0x600) *flags |= 0x200;
      }
    }
    return 0;
  });
}

std::int32_t CDataWrapperForPic::GetMediaFlags(std::int32_t media_id, std::uint32_t* flags) {
  std::uint32_t index = 0;
  const std::int32_t r = FindMediaIndex(media_id, &index);
  // Missing settings leave here too, as the lookup answers 10 for them, so settings_ can be used
  // below.
  if (r != 0) return r;
  std::uint32_t word = 0;
  if (!settings_->GetPaperKindDword8(Index16(index), &word)) return 10;
  if (word & 0x10000000) *flags |= 0x100;
  return 0;
}

// Collects the usable sources, picks the preferred one or else the first, and for kind 2 may swap
// it for its partner. *source is written only on success.
std::int32_t CDataWrapperForPic::PickSourceForKind(std::int32_t kind, std::int32_t* source, std::int32_t preferred) {
  if (!settings_) return 8;
  return Guarded([&] {
    std::uint32_t n = 0;
    if (!settings_->GetSourceCount(&n)) return 10;
    std::vector<std::int32_t> ids;
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      const std::uint32_t first = SourceWord(settings_, i, true), second = SourceWord(settings_, i, false);
      if (second & 4096) continue;
      // Kind 1 drops the sources with bit 0x40000 or 0x400000, the same bits that kind 2 looks for
      // below.
      if (kind == 1 && (first & (0x40000 | 0x400000))) continue;
      if (!settings_->ShowAllSources() && (first & 0x8000)) continue;
      std::int32_t id = 0;
      if (!settings_->GetTable72Word0(Index16(i), &id)) return 10;
      ids.push_back(id);
    }
    if (ids.empty()) return 10;
    std::int32_t pick = ids.front();
    // The preferred source counts only if it passed the filters above; otherwise the first usable
    // one stays.
    for (std::int32_t id : ids)
      if (id == preferred) pick = id;
    if (kind == 2) {
      std::uint32_t index = 0;
      Check(FindSourceIndex(pick, &index));
      // A pick with one of these bits already fits kind 2. Otherwise its partner is taken,
      // provided it passed the filters as well; with no such partner the pick stays.
      if (!(SourceWord(settings_, index, true) & (0x400000 | 0x40000))) {
        std::int32_t paired = -1;
        Check(GetSourceInfo(pick, &paired, nullptr));
        for (std::int32_t id : ids)
          if (id == paired) pick = paired;
      }
    }
    *source = pick;
    return 0;
  });
}

// The first media record with the kind's flag is chosen, 4 for kind 1 and 8 for kind 2. Both
// outputs are written together, after both reads have worked; a model without such a record gives
// 10.
std::int32_t CDataWrapperForPic::PickMediaForKind(std::int32_t kind, std::int32_t* media, std::int32_t* attribute) {
  if (!settings_) return 8;
  if (kind != 1 && kind != 2) return 5;
  return Guarded([&] {
    const std::uint32_t flag = kind == 1 ? 4 : 8;
    std::uint32_t n = 0;
    if (!settings_->GetPaperKindCount(&n)) return 10;
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      std::uint32_t word = 0;
      if (!settings_->GetPaperKindDword8(Index16(i), &word)) return 10;
      if (!(word & flag)) continue;
      std::uint32_t id = 0, byte = 0;
      if (!settings_->GetPaperKindDword0(Index16(i), &id) || !settings_->GetPaperKindByte44(Index16(i), &byte)) return 10;
      *media = static_cast<std::int32_t>(id);
      *attribute = static_cast<std::int32_t>(byte);
      return 0;
    }
    return 10;
  });
}

// The level sits in a different word of the mode record for each colour mode: 204 for 0, 116 for
// 1, 292 for 2. settings_ is used without a test, so the caller must have made sure of it. On
// failure *level is unchanged.
std::int32_t CDataWrapperForPic::GetModeLevel(std::uint32_t mode_index, std::int32_t kind, std::int32_t* level) {
  std::uint32_t v = 0;
  int read = 0;
  switch (kind) {
    case 0: read = settings_->GetMode320Word204(Index16(mode_index), &v); break;
    case 1: read = settings_->GetMode320Word116(Index16(mode_index), &v); break;
    case 2: read = settings_->GetMode320Word292(Index16(mode_index), &v); break;
    default: return 10;
  }
  if (!read) return 10;
  *level = static_cast<std::int32_t>(v);
  return 0;
}

// ---- Items ----

std::int32_t CDataWrapperForPic::GetItem(std::int32_t item, std::int32_t* value, std::int32_t* extra,
                                         int default_flag, int extra_flag) {
  // Set before the first check, so that a caller ignoring the result finds -1 and not an old
  // value.
  if (value) *value = -1;
  if (!settings_) return 8;
  // Items 17 and 22 must be asked for with extra_flag and the others without it; a mismatch gives
  // 5.
  if ((item == 17 || item == 22) != (extra_flag != 0)) return 5;
  std::int32_t v = -1, e = 0;
  const std::int32_t r = Guarded([&] { return ReadItem(item, &v, &e, default_flag); });
  // Copied whatever the result is. Branches of ReadItem that leave the value alone therefore show
  // up as -1, several of them with result 0.
  if (value) *value = v;
  if (extra && (item == 17 || item == 22)) *extra = e;
  return r;
}

// The rules are ranked and the first that applies ends the search: source flags, model flag, the
// paper's own feed code, then the stored feed check bit with an exception for certain media.
// ApplyFeedModeForSource starts with the same source and model rules when it writes the mode.
std::int32_t CDataWrapperForPic::FeedCheck(std::int32_t* value) {
  CData* d = settings_;
  const std::uint32_t s = CurrentSource(this);
  const std::uint32_t first = SourceWord(d, s, true), second = SourceWord(d, s, false);
  if ((second & 256) || (first & 0x20000)) return *value = 1, 0;
  if (d->TestModelFlags('A', 0x800000)) return *value = 2, 0;
  const std::int32_t paper = d->GetDmPaperIndex();
  std::uint32_t models = 0;
  d->CCfgDat::GetPaperCount(&models);
  // Paper indexes count the model's records first and the user's after them: with 40 model papers,
  // index 42 is user record 2.
  const bool user = paper >= 0 && static_cast<std::uint32_t>(paper) >= models;
  if (!(d->TestModelFlags('D', 0x4000) && d->IsFeedOverride())) {
    std::uint32_t flags = 0;
    const int read = user ? d->CUcf::GetPaperValue20(static_cast<std::uint32_t>(paper) - models, &flags)
                          : d->GetPaper56Dword20(Index16(static_cast<std::uint32_t>(paper)), &flags);
    // Only a record with 0x400 carries a feed code. Code 1 gives 2, codes 0 and 3 leave the
    // decision to the stored bit, and other codes give 1.
    if (read && (flags & 0x400)) {
      std::int32_t code = 0;
      const int got = user ? d->CUcf::GetPaperWord28(static_cast<std::uint32_t>(paper) - models, &code)
                           : d->GetPaper56Word28(Index16(static_cast<std::uint32_t>(paper)), &code);
      if (!got) return 100;
      if (code == 1) return *value = 2, 0;
      if (code != 0 && code != 3) return *value = 1, 0;
    }
  }
  if (!d->TestBits884(2)) return *value = 1, 0;
  *value = 2;
  // The stored bit asks for 2, but on these models a source with 0x40000 and one of the bits 4 and
  // 16 goes back to 1 for media flagged 0x200000.
  std::uint32_t media = 0, media_flags = 0;
  if (d->TestModelFlags('C', 512) && (first & 0x40000) && (second & (4 | 16)) &&
      FindMediaIndex(static_cast<std::int32_t>(d->Get336()), &media) == 0 &&
      d->GetPaperKindDword8(Index16(media), &media_flags) && (media_flags & 0x200000))
    *value = 1;
  return 0;
}

// The result is 0 even when no level is reported; *value then keeps the -1 that GetItem put there.
std::int32_t CDataWrapperForPic::QualityLevelItem(std::int32_t* value) {
  CData* d = settings_;
  const std::uint32_t mode = static_cast<std::uint32_t>(d->GetModeIndex());
  std::int32_t level = -1;
  Check(GetModeLevel(mode, d->Get340(), &level));
  // Reported only when the current record is the one the level selects.
  std::uint32_t n = 0;
  d->GetModeCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t media = 0;
    std::int32_t l = -1;
    if (d->IsModeExcluded(i) || !d->GetMode320Dword12(Index16(i), &media) || media != d->Get336()) continue;
    // The same bits as in the list code: 1, 2 and 8 for the modes 0, 1 and 2.
    if (!d->TestModeColorCaps(i, d->Get340() == 0 ? 1 : d->Get340() == 1 ? 2 : 8)) continue;
    if (GetModeLevel(i, d->Get340(), &l) != 0 || l != level) continue;
    if (i == mode) *value = level;
    // Stops at the first match whether or not it is the current record. If records 4 and 9 both
    // match and 9 is current, nothing is reported.
    break;
  }
  return 0;
}

// Turns the stored pair Get344() and Get346() back into an adjustment value, reversing
// ApplyColourAdjustment. In colour modes other than 1 the answer is 1.
std::int32_t CDataWrapperForPic::ColourAdjustItem(std::int32_t item, std::int32_t* value, int default_flag) {
  CData* d = settings_;
  std::int32_t colour = -1;
  Check(ReadItem(8, &colour, nullptr, 0));
  std::int32_t code = 1;
  if (colour == 1) {
    std::uint32_t m = d->Get344(), n = d->Get346();
    // For the default value the pair comes from the quality record instead of the current
    // settings.
    if (default_flag) {
      std::uint16_t a = 0, b = 0;
      d->FindQualityRecordValues(&a, &b);
      m = a;
      n = b;
    }
    // The first number decides when it is not 0; the second counts only below that. The pair 0, 6
    // gives 3, which is what writing value 3 stores.
    if (m == 2) {
      code = 4;
    } else if (m == 4) {
      code = 2;
    } else if (m != 0) {
      code = -1;
    } else if (n == 3) {
      code = 2;
    } else if (n == 6) {
      code = 3;
    } else if (n == 8) {
      code = 6;
    } else if (n == 10) {
      code = 7;
    } else if (n <= 2 || n == 4 || n == 5) {
      IntList list;
      Check(AdjustmentList(12, &list, 0));
      code = std::find(list.begin(), list.end(), 5) != list.end() ? 5 : 1;
    } else {
      code = -1;
    }
  }
  // Item 11 has no 6 or 7, so those read as -1 there.
  if (item == 11 && (code < 1 || code > 5)) code = -1;
  *value = code;
  return 0;
}

// Expects settings_ to be set and to run under Guarded, since the source helpers throw. Most items
// have no default and answer 11 when default_flag is set. A branch that does not apply returns 0
// without touching *value. extra may be null, as the nested reads show.
std::int32_t CDataWrapperForPic::ReadItem(std::int32_t item, std::int32_t* value, std::int32_t* extra,
                                          int default_flag) {
  CData* d = settings_;
  const bool kind3 = d->HasModelCapability(3) != 0;
  if ((item == 70 || item == 71 || item == 72 || item == 90) && !kind3) return 5;
  switch (item) {
    case 1:
      if (default_flag) return 11;
      *value = d->GetDmDefaultSource();
      return 0;
    case 2:
    case 20:
      if (default_flag) return 11;
      *value = d->GetDmPaperSize();
      return 0;
    case 4: {
      if (default_flag) return 11;
      // The kind belongs to the source, not to a setting of its own: either bit makes it 2. That
      // is why writing item 4 switches sources.
      const std::uint32_t first = SourceWord(d, CurrentSource(this), true);
      *value = (first & (0x400000 | 0x40000)) ? 2 : 1;
      return 0;
    }
    case 5:
      if (default_flag) return 11;
      return FeedCheck(value);
    case 6:
      *value = default_flag ? 1 : d->GetDmCopies();
      return 0;
    case 7: {
      if (default_flag) return 11;
      // The orientation is read straight from byte offset 76 of the device mode record, so values
      // other than 1 and 2 are turned into -1 here.
      const std::int32_t o = static_cast<std::int16_t>(ReadField<std::int16_t>(d->CDevMode::GetRecord(), 76));
      *value = o == 1 || o == 2 ? o : -1;
      return 0;
    }
    case 8: {
      if (default_flag) return 11;
      // The inverse of the mapping in ApplyColourMode: modes 0, 1, 2 read as 2, 1, 4.
      const std::int32_t c = d->Get340();
      *value = c == 0 ? 2 : c == 1 ? 1 : c == 2 ? 4 : -1;
      return 0;
    }
    case 9:
      if (default_flag) return 11;
      *value = static_cast<std::int32_t>(d->GetDmMediaType());
      return 0;
    case 10:
      if (default_flag) return 11;
      return QualityLevelItem(value);
    case 11:
    case 12:
      return ColourAdjustItem(item, value, default_flag);
    case 13: {
      if (default_flag) return 11;
      const std::uint32_t first = SourceWord(d, CurrentSource(this), true);
      // Without one of these bits the source has no borderless setting, and the value stays -1
      // rather than 1 for off.
      if (!(first & (0x4000 | 0x80000))) return 0;
      if (!d->TestBits472(1)) return *value = 1, 0;
      // Starts at 2, adds 1 for bit 2 and 2 for bit 4, so both together give 5. The writing side
      // sets the same bits from the same values.
      std::int32_t v = d->TestBits472(2) ? 3 : 2;
      if (d->TestBits472(4)) v += 2;
      *value = v;
      return 0;
    }
    case 14: {
      if (!d->TestModelFlags('A', 0x8000)) return 0;
      const std::uint32_t first = SourceWord(d, CurrentSource(this), true);
      // Which source bits qualify depends on the model: 0x40000 is enough only with flag 512 of
      // word C. The kind is stored from 0, so the value reported is one higher.
      const bool qualifies = d->TestModelFlags('C', 512) ? (first & (0x40000 | 0x400000)) != 0
                                                          : (first & 0x400000) != 0;
      if (!qualifies) return 0;
      *value = static_cast<std::int32_t>(default_flag ? d->DeriveMarginKind() : d->Get476()) + 1;
      return 0;
    }
    case 15: {
      if (default_flag) return 11;
      // Bit 512 of the source forces 1, whatever is stored in the word at 428.
      const std::uint32_t second = SourceWord(d, CurrentSource(this), false);
      *value = (second & 512) ? 1 : d->TestBits428(4) ? 2 : 1;
      return 0;
    }
    case 16: {
      if (default_flag) return 11;
      // Layouts -1 to -4 read as 2 to 5 and layout 1 as 1, the reverse of the table used for
      // writing.
      const std::int32_t l = d->GetDmLayout();
      *value = l == -4 ? 5 : l == -3 ? 4 : l == -2 ? 3 : l == -1 ? 2 : l == 1 ? 1 : -1;
      return 0;
    }
    case 17: {
      std::int32_t v = 1;
      std::uint32_t tiles = d->GetPosterTileMask();
      // Get876() holds the tiles that are left out, so they are taken off the full mask: mask 15
      // with 10 left out gives 5. Without a poster layout the full mask is returned with value 1.
      if (!default_flag && d->GetDmLayout() < 0) {
        if (d->TestBits880(1))
          v = 2;
        else if (d->TestBits880(2))
          v = 3;
        tiles &= ~(d->Get876() & 0xFFFFu);
      }
      *value = v;
      if (extra) *extra = static_cast<std::int32_t>(tiles);
      return 0;
    }
    case 18:
      if (default_flag) return 11;
      *value = d->TestBits468(256) ? 1 : 2;
      return 0;
    case 19:
    case 23:
    case 24:
    case 25:
    case 26:
      return 0;
    case 22:
      if (extra) *extra = 0;
      return 0;
    case 27:
      if (default_flag) return 11;
      *value = d->TestBits468(64) ? 2 : 1;
      return 0;
    case 50: {
      if (default_flag) return 5;
      std::int32_t colour = -1;
      Check(ReadItem(8, &colour, nullptr, 0));
      if (colour != 1) return *value = 1, 0;
      const std::uint32_t m = d->Get344(), n = d->Get346();
      // A first number other than 0 settles the answer, and the colour mode class is not
      // consulted. The pair 4, 0 gives 2, and 2, 0 gives 1.
      if (m != 0) return *value = (m == 4 || n == 3) ? 2 : 1, 0;
      if (n == 3) return *value = 2, 0;
      const int c = d->GetColourModeClass();
      *value = c == 0 ? 4 : c == 1 ? 3 : c == 2 ? 5 : 1;
      return 0;
    }
    case 70: {
      if (default_flag) return 11;
      const int mode = d->GetDuplexKindCode();
      *value = mode == 0 ? 1 : mode == 2 ? 2 : mode == 3 ? 3 : -1;
      return 0;
    }
    case 71: {
      if (default_flag) return 11;
      const int fold = d->GetDuplexKind3Variant();
      // 0 means that there is no variant to report, which is an error here and not a value.
      if (fold == 0) return 10;
      *value = fold;
      return 0;
    }
    case 72: {
      if (default_flag) return 11;
      const std::uint32_t stored = d->GetStoredValue265();
      *value = stored == 0 ? 1 : stored == 1 ? 2 : -1;
      return 0;
    }
    case 90:
      if (default_flag) return 11;
      *value = d->TestBits456(256) ? 2 : 1;
      return 0;
    case 110: {
      if (default_flag) return 11;
      // -2 and -1 are markers, not measured values: -2 when Get344() is 1, -1 when item 12 reads
      // 2. Otherwise SelectValidValue supplies the number.
      if (d->Get344() == 1) return *value = -2, 0;
      std::int32_t twelve = -1;
      Check(ReadItem(12, &twelve, nullptr, 0));
      *value = twelve == 2 ? -1 : static_cast<std::int32_t>(d->SelectValidValue(0, 0, 0));
      return 0;
    }
    case 150:
      if (default_flag) return 11;
      *value = static_cast<std::int32_t>(d->GetItem150Flags() & 3);
      return 0;
#if ZEL_DRIVER_QUEUE
    case 130:
      if (default_flag) return 11;
      return ReadQualityCode(value);
    case 190:
      if (default_flag) return 11;
      return ReadRedEye(value);
#endif
    case 210: {
      // A language of 0 counts as none even when the call succeeds; the UI language of the device
      // mode is used then.
      std::uint16_t language = 0;
      *value = d->GetLmwLanguage(&language) >= 0 && language != 0 ? language
                                                                  : static_cast<std::int32_t>(d->GetDmUiLanguage());
      return 0;
    }
    default:
      return 5;
  }
}
