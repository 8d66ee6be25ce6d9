// The settings object's print mode resolution: the scored search over the
// mode records, the print-setting search, the request comparison, colour
// mode availability, and the searches for a print-setting record that a
// paper source allows.
#include <cstring>
#include <vector>

#include "driver/settings/data.h"
#include "driver/support/debug_break.h"

namespace {

// Turns a request for paper kind, colour, quality and group into a mode record or a print-setting
// record and writes the result into the settings. ApplyPaperSelection chooses between the two
// paths by selection method. Each path fills open values (-1) from the current state, stops if
// nothing differs, exchanges a colour that is unavailable, searches, and then either reports an
// index or applies the record. The current state they share lies in the fields at 330, 334, 336
// and 340. The last functions look for a print setting that suits a paper source or the current
// mode.
constexpr std::uint32_t kExcluded = 0x10000;  // print-setting flags at 108

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// The level at byte 330 has no setter: the settings object writes it in place.
void StoreLevel(std::uint8_t* record, std::int32_t level) {
  // Narrowed to 16 bits and copied as bytes, so the record needs no particular alignment.
  const std::int16_t v = static_cast<std::int16_t>(level);
  std::memcpy(record + 330, &v, sizeof v);
}

}  // namespace

// ---- Mode record fields ----

std::int32_t CData::ModeKind(std::uint16_t mode, std::int32_t colour) {
  std::uint32_t v = 0;
  // Colour 1 has its own field; the other colours share the second one. An unreadable field gives
  // -1, not 0.
  const int read = colour == 1 ? GetMode320Word116(mode, &v) : GetMode320Word204(mode, &v);
  return read ? static_cast<std::int32_t>(v) : -1;
}

std::int32_t CData::ModeAltQuality(std::uint16_t mode, std::int32_t colour) {
  std::int32_t v = 0;
  const int read = colour == 1 ? GetMode320Word50(mode, &v) : GetMode320Word52(mode, &v);
  return read ? v : 0;
}

bool CData::ModeColourUsable(std::uint16_t mode, std::int32_t colour) {
  // Colours 0, 1 and 2 map to bits 1, 2 and 8; another colour has no bit and is not usable.
  const std::uint32_t bit = colour == 0 ? 1 : colour == 1 ? 2 : colour == 2 ? 8 : 0;
  return bit != 0 && TestMode320Word48(mode, bit);
}

std::int32_t CData::ModeLevel(std::uint16_t mode) {
  // The mode holds an index into the level table, not the level itself. A missing or negative
  // index reads as level 0.
  std::int32_t record = 0;
  std::uint32_t level = 0;
  if (!GetMode320Word4(mode, &record) || record < 0 || !GetLevel8Byte4(Index16(static_cast<std::uint32_t>(record)), &level))
    return 0;
  return static_cast<std::int32_t>(level);
}

// The flag all_modes_ overrides the hidden bit 0x80, so hidden modes then take part in the
// searches.
bool CData::ModeVisible(std::uint16_t mode) { return all_modes_ || !TestMode320Dword24(mode, 0x80); }

std::int32_t CData::DefaultKindFor(std::int32_t paper_kind, std::int32_t colour) {
  const std::uint16_t index = PaperKindIndexOf(static_cast<std::uint32_t>(paper_kind));
  std::uint32_t v = 0;
  const int read = colour == 1 ? GetPaperKindByte44(index, &v) : GetPaperKindByte45(index, &v);
  return read ? static_cast<std::int32_t>(v) : 0;
}

// ---- Searches ----

int CData::FindModeRecord(std::int32_t paper_kind, std::int32_t colour, std::int32_t kind, std::int32_t level,
                          std::int32_t group, int* score, std::uint16_t* index) {
  // The score tells how far the best record matched: 1 the paper kind, 2 also the kind or level, 3
  // also the colour, 4 also the group. The first record to reach a score keeps it, and a 4 ends
  // the search.
  int s = 0;
  std::uint16_t best = 0;
  std::uint32_t n = 0;
  GetModeCount(&n);
  // The second bound, here and in the loops below, keeps the 16-bit index from wrapping back to
  // record 0.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const std::uint16_t m = Index16(i);
    std::uint32_t k = 0;
    if (!ModeVisible(m) || !GetMode320Dword12(m, &k) || k != static_cast<std::uint32_t>(paper_kind)) continue;
    if (s < 1) {
      s = 1;
      best = m;
    }
    // A level of -1 compares by kind; with another level the kind is ignored.
    if (level == -1 ? ModeKind(m, colour) != kind : ModeLevel(m) != level) continue;
    if (s < 2) {
      s = 2;
      best = m;
    }
    if (ModeColourUsable(m, colour)) {
      std::int32_t g = 0;
      if (GetMode320Word6(m, &g) && g == group) {
        if (index) *index = m;
        if (score) *score = 4;
        return 1;
      }
      if (s < 3) {
        s = 3;
        best = m;
      }
    }
  }
  // An inexact search still delivers its best index. Index 0 with score 0 means that no record had
  // the paper kind.
  if (index) *index = best;
  if (score) *score = s;
  return 0;
}

// Fills open values in place and returns what differs from the current state: 1 paper kind, 2
// colour, 4 level or kind, 8 method, 0x10 group. A result of 0 means there is nothing to apply.
std::uint32_t CData::CompareModeRequest(std::int32_t* paper_kind, std::int32_t* level, std::int32_t* kind,
                                        std::int32_t* colour, std::int32_t* method, std::int32_t* group) {
  std::uint32_t flags = 0;
  if (*paper_kind == -1) {
    *paper_kind = static_cast<std::int32_t>(Get336());
  } else if (static_cast<std::uint32_t>(*paper_kind) != Get336()) {
    flags |= 1;
  }
  if (*colour == -1) {
    *colour = Get340();
  } else if (*colour != Get340()) {
    flags |= 2;
  }
  const std::uint16_t current = GetCurrentModeIndex();
  const std::int32_t k0 = ModeKind(current, Get340());
  const std::int32_t l0 = Get330();
  // An open level takes both level and kind from the current state, so a kind passed along with it
  // is replaced.
  if (*level == -1) {
    *level = l0;
    *kind = k0;
  } else if (*level != l0) {
    // Past this point the levels agree, and the kind counts only at level 0.
    flags |= 4;
  } else if (*level == 0) {
    if (*kind == -1) {
      *kind = k0;
    } else if (*kind != k0) {
      flags |= 4;
    }
  }
  // The method has no open value here: -1 would count as a difference, which is why
  // ApplyPaperSelection resolves it first.
  if (*method != static_cast<std::int32_t>(GetDmSelectionMethod())) flags |= 8;
  std::int32_t g0 = 0;
  GetMode320Word6(current, &g0);
  if (*group == -1) {
    *group = g0;
  } else if (*group != g0) {
    flags |= 0x10;
  }
  // Even an unchanged request writes the media type and colour again, with colour 0 stored as 1
  // and the others as 2.
  if (flags == 0) {
    SetDmMediaType(static_cast<std::uint32_t>(*paper_kind));
    CDevMode::SetDmColor(*colour == 0 ? 1 : 2);
  }
  return flags;
}

int CData::IsColourModeUnavailable(std::int32_t paper_kind, std::int32_t colour, std::int32_t method) {
  if (TestModelFlags('B', 0x800) && colour == 0) return 1;
  if (TestPaperKindDword8(PaperKindIndexOf(static_cast<std::uint32_t>(paper_kind)), 0x80) && colour == 0) return 1;
  // Under method 1 a colour is available only if some print-setting record has both this paper
  // kind and this colour; otherwise the mode records decide.
  if (method == 1) {
    std::uint32_t a = 0;
    GetCountA(&a);
    for (std::uint32_t i = 0; i < a && i <= 0xFFFF; ++i) {
      std::uint32_t k = 0;
      std::int32_t c = 0;
      if (GetCfg128Dword8(Index16(i), &k) && k == static_cast<std::uint32_t>(paper_kind) &&
          GetCfg128Word12(Index16(i), &c) && c == colour)
        return 0;
    }
    return 1;
  }
  const std::uint32_t bit = colour == 1 ? 2 : 1;
  std::uint32_t n = 0;
  GetModeCount(&n);
  // Visibility is not tested, so a hidden mode also makes a colour available.
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    if (GetMode320Dword12(Index16(i), &k) && k == static_cast<std::uint32_t>(paper_kind) &&
        TestMode320Word48(Index16(i), bit))
      return 0;
  }
  return 1;
}

std::uint16_t CData::FindDefaultPaperKindIndex() {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
    if (TestPaperKindDword8(Index16(i), 0x20000000)) return Index16(i);
  return 0;
}

// Prefers a record that also has the colour and returns it at once. Failing that, a record
// matching in all but colour still counts as found, so a caller must read the colour from the
// record.
int CData::FindPrintSettingRecord(std::int32_t paper_kind, std::int32_t level, std::int32_t kind,
                                  std::int32_t colour, std::uint32_t flags, std::uint16_t* index) {
  std::uint32_t a = 0;
  GetCountA(&a);
  std::uint16_t remembered = 0;
  bool matched = false;
  for (std::uint32_t i = 0; i < a && i <= 0xFFFF; ++i) {
    const std::uint16_t r = Index16(i);
    std::uint32_t k = 0;
    if (!GetCfg128Dword8(r, &k) || k != static_cast<std::uint32_t>(paper_kind)) continue;
    bool match = false;
    // With a changed paper kind or level 0 the record is judged by the kind of the mode its
    // quality leads to, otherwise by its own level.
    if ((flags & 1) || level == 0) {
      std::int32_t quality = 0;
      GetCfg128Word6(r, &quality);
      match = ModeKind(FindModeByQuality(k, quality), colour) == kind;
    } else {
      std::int32_t l = 0;
      match = GetCfg128Word2(r, &l) && l == level;
    }
    if (!match) continue;
    matched = true;
    std::int32_t c = 0;
    if (GetCfg128Word12(r, &c) && c == colour) {
      if (index) *index = r;
      return 1;
    }
    // Overwritten by each later match: if records 3 and 7 match but neither has the colour, 7 is
    // returned.
    remembered = r;
  }
  if (index) *index = remembered;
  return matched ? 1 : 0;
}

std::uint32_t CData::CollectModeFlags(std::int32_t paper_kind, std::int32_t colour) {
  std::uint32_t result = 0;
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const std::uint16_t m = Index16(i);
    std::uint32_t k = 0;
    if (!ModeVisible(m) || !GetMode320Dword12(m, &k) || k != static_cast<std::uint32_t>(paper_kind) ||
        !ModeColourUsable(m, colour))
      continue;
    // The level comes from the mode that the alternative quality points to, not from m itself.
    // Level 1 adds bit 2, level 2 adds bit 4 and the rest add bit 1.
    const std::int32_t level = ModeLevel(FindModeByQuality(k, ModeAltQuality(m, colour)));
    result |= level == 1 ? 2 : level == 2 ? 4 : 1;
  }
  return result;
}

// Returns the number of distinct kinds in order of first appearance. With a null output it only
// counts, so a caller can size the array before a second call.
std::uint32_t CData::ListDistinctModeValues(std::int32_t paper_kind, std::int32_t colour, std::int32_t* out) {
  std::uint32_t n = 0;
  GetModeCount(&n);
  std::vector<std::int32_t> kinds;
  try {
    // Reserving one place for each mode up front means the later push_back calls need no new
    // memory, so this is the one allocation that can fail.
    kinds.reserve(n);
  } catch (...) {
    return 0;
  }
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const std::uint16_t m = Index16(i);
    std::uint32_t k = 0;
    if (!ModeVisible(m) || !GetMode320Dword12(m, &k) || k != static_cast<std::uint32_t>(paper_kind) ||
        !ModeColourUsable(m, colour))
      continue;
    const std::int32_t kind = ModeKind(FindModeByQuality(k, ModeAltQuality(m, colour)), colour);
    bool known = false;
    for (const std::int32_t v : kinds) known = known || v == kind;
    if (!known) kinds.push_back(kind);
  }
  if (out)
    for (std::size_t i = 0; i < kinds.size(); ++i) out[i] = kinds[i];
  return static_cast<std::uint32_t>(kinds.size());
}

std::int32_t CData::FindModeLevel(std::int32_t kind) {
  const std::uint32_t p = Get336();
  const std::int32_t c = Get340();
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const std::uint16_t m = Index16(i);
    std::uint32_t k = 0;
    if (!ModeVisible(m) || !GetMode320Dword12(m, &k) || k != p || !ModeColourUsable(m, c)) continue;
    // The kind is compared on the mode reached through the alternative quality, but the level
    // returned is that of m.
    if (ModeKind(FindModeByQuality(p, ModeAltQuality(m, c)), c) == kind) return ModeLevel(m);
  }
  zel::drv::DebugBreakIfEnabled();
  // With no match the level of mode 0 stands in, after a debug break where that is enabled.
  return ModeLevel(0);
}

int CData::ValidateCurrentSelection() {
  // Everything but the method is open, so the current state is filled in and only the method flag
  // can come back. If that matches too, the comparison writes the media type and colour.
  std::int32_t p = -1, l = -1, k = -1, c = -1, m = 1, g = -1;
  const std::uint32_t flags = CompareModeRequest(&p, &l, &k, &c, &m, &g);
  std::uint16_t index = 0;
  if (FindPrintSettingRecord(p, l, k, c, flags, &index)) return 1;
  // Second attempt with the paper kind's default kind; 0 means neither exists among the records.
  return FindPrintSettingRecord(p, l, DefaultKindFor(p, c), c, flags, &index);
}

// ---- Applying a selection ----

int CData::ApplyPaperSelection(std::int32_t paper_kind, std::int32_t level, std::int32_t kind, std::int32_t colour,
                               std::int32_t method, std::int32_t group, std::uint16_t* out_index) {
  if (method == -1) method = static_cast<std::int32_t>(GetDmSelectionMethod());
  return method == 1 ? PrintSettingPath(paper_kind, level, kind, colour, out_index)
                     : ModePath(paper_kind, level, kind, colour, method, group, out_index);
}

int CData::SelectPaperKind(std::int32_t paper_kind, std::int32_t colour) {
  const int result = ApplyPaperSelection(paper_kind, -1, -1, colour, -1, -1, nullptr);
#if !ZEL_DRIVER_QUEUE
  // Runs only when a paper kind was named and the value at 344 is 0; the queue build leaves it
  // out.
  if (paper_kind != -1 && Get344() == 0) SelectDataFileProfiles();
#endif
  return result;
}

int CData::PrintSettingPath(std::int32_t p, std::int32_t l, std::int32_t k, std::int32_t c,
                            std::uint16_t* out_index) {
  // Fixing the method at 1 makes a switch from the other method count as a change, even when all
  // else is equal.
  std::int32_t m = 1, g = -1;
  const std::uint32_t flags = CompareModeRequest(&p, &l, &k, &c, &m, &g);
  if (flags == 0) return 0;
  // Options 4 and 8 are saved before SelectPrintSetting and put back afterwards if the paper kind
  // stays the same.
  const std::uint32_t kept = Get428() & (4 | 8);

  std::int32_t default_kind = 0;
  if (IsColourModeUnavailable(p, c, m)) {
    c = c == 1 ? 0 : 1;
  }
  // Must follow the colour exchange, since the default kind depends on the colour.
  default_kind = DefaultKindFor(p, c);

  const bool kind_changed = (flags & 1) != 0;
  // A new paper kind drops the requested level and kind and searches with the default kind of that
  // paper.
  const std::int32_t search_level = kind_changed ? -1 : l;
  std::uint16_t index = 0;
  if (!FindPrintSettingRecord(p, search_level, kind_changed ? default_kind : k, c, flags, &index))
    FindPrintSettingRecord(p, search_level, default_kind, c, flags, &index);

  std::int32_t quality = 0;
  GetCfg128Word6(index, &quality);
  // With an output pointer the call is a query: it reports the mode index and returns before the
  // settings are written.
  if (out_index) {
    *out_index = FindModeByQuality(static_cast<std::uint32_t>(p), quality);
    return 1;
  }
  SetDmMediaType(static_cast<std::uint32_t>(p));
  std::int32_t record_colour = 0;
  // The colour is read from the record, because the search may have settled for one of another
  // colour.
  GetCfg128Word12(index, &record_colour);
  CDevMode::SetDmColor(record_colour == 0 ? 1 : 2);
  SelectPrintSetting(index);
  std::int32_t id = 0;
  if (GetCfg128Word0(index, &id)) SetDmPrintSettingId(static_cast<std::uint32_t>(id));
  // At level 0 on the same paper the saved option 4 is restored before its rule runs; option 8 is
  // restored below for any level.
  if (!kind_changed && l == 0) {
    StoreLevel(CDevMode::GetPrivateRecord(), 0);
    SetBits428(4, (kept & 4) ? 1 : 0);
    ApplyOptionBit4Rule(1);
  }
  if (!kind_changed) {
    SetBits428(8, (kept & 8) ? 1 : 0);
    ApplyOptionBit8Rule();
  }
  SetDmSelectionMethod(1);
  ApplyIcmFields();
  return 1;
}

int CData::ModePath(std::int32_t p, std::int32_t l, std::int32_t k, std::int32_t c, std::int32_t m, std::int32_t g,
                    std::uint16_t* out_index) {
  const std::uint32_t flags = CompareModeRequest(&p, &l, &k, &c, &m, &g);
  if (flags == 0) return 0;
  // Levels 1 and 2 stand in for each other. A request for level 1 on a new paper kind tries level
  // 1, then level 2. Other levels become -1, which makes both searches go by kind.
  std::int32_t alternative = -1;
  if (l == 1) {
    alternative = 2;
  } else if (l == 2) {
    alternative = 1;
  } else {
    l = -1;
  }
  if (IsColourModeUnavailable(p, c, m)) c = c == 1 ? 0 : 1;
  const std::int32_t default_kind = DefaultKindFor(p, c);

  int score = 0;
  std::uint16_t mode = 0;
  int exact = FindModeRecord(p, c, k, l, g, &score, &mode);
  // Retried only when the paper kind changed, or the colour changed in a search by kind. The
  // default kind matters only if the alternative is -1.
  if (!exact && ((flags & 1) || ((flags & 2) && l == -1))) {
    exact = FindModeRecord(p, c, default_kind, alternative, g, &score, &mode);
    // Set even when the retry is inexact, because l decides below which level is stored.
    l = alternative;
  }
  if (out_index) {
    *out_index = mode;
    return 1;
  }

  std::int32_t quality = 0;
  GetMode320Word0(mode, &quality);
  Set334(quality);
  SetDmMediaType(static_cast<std::uint32_t>(p));
  Set336(static_cast<std::uint32_t>(p));
  // A score of 2 or less means the colour was not confirmed, so it moves to one the mode offers:
  // colour 2 on a mode without bit 1 becomes colour 1.
  if (score <= 2) {
    if (c != 1 && !TestMode320Word48(mode, 1)) {
      c = 1;
    } else if (c == 1 && !TestMode320Word48(mode, 2)) {
      c = 0;
    }
  }
  Set340(c);
  if (flags & 1) {
    // On a new paper kind the colour block supplies option 8, but only if its word is 0 or 1;
    // otherwise the option stays as it is.
    ColourBlock block;
    if (ReadColourBlock(&block) && block.Word(14) <= 1) SetBits428(8, block.Word(14));
  } else {
    ApplyOptionBit8Rule();
  }
  // Level 0 is stored only for a search by kind where some mode of this paper and colour reports
  // bit 1; otherwise the mode's own level is stored.
  if (l == -1 && (CollectModeFlags(p, c) & 1)) {
    StoreLevel(CDevMode::GetPrivateRecord(), 0);
    ApplyOptionBit4Rule(1);
  } else {
    StoreLevel(CDevMode::GetPrivateRecord(), ModeLevel(mode));
    ApplyOptionBit4Rule(0);
  }
  if (c == 0) {
    CDevMode::SetDmColor(1);
    Set344(0);
  } else {
    CDevMode::SetDmColor(2);
    // Colour 2 sets 344 to 7 and colour 0 sets it to 0, while colour 1 leaves it alone.
    if (c == 2) Set344(7);
  }
  ReapplyOptions(1);
  ApplyModeOptionDefaults();
  if (flags & 2) CheckCorrectionMethod();
  ApplyColourAdjustmentChoice();
  SetDmSelectionMethod(0);
  Set452(5);
  ApplyIcmFields();
  // A result of 0 can mean that a best match was applied without being exact, not only that
  // nothing was done.
  return exact;
}

void CData::ApplyColourAdjustmentChoice() {
  const std::uint32_t w = Get428();
  // The first bit set wins: 0x600 holds both 0x200 and 0x400 and gives mask 0x10. With none set
  // the mask is 0x80.
  const std::uint32_t mask = (w & 0x200) ? 0x10 : (w & 0x400) ? 0x20 : (w & 0x800) ? 0x40 : 0x80;
  std::uint32_t choice = 3;
  std::uint8_t bits = 0;
  GetColourAdjustmentChoice(mask, &choice, &bits);
  SetItem(20, static_cast<std::uint16_t>(choice));
}

int CData::ResolveModeForKind(std::int32_t kind) {
  const std::uint32_t p = Get336();
  const std::int32_t c = Get340();
  // Saved because selecting a print setting comes before the option is written back. Nothing is
  // changed if no record fits.
  const int kept = TestBits428(8);
  std::uint32_t a = 0;
  GetCountA(&a);
  for (std::uint32_t i = 0; i < a && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    std::int32_t colour = 0, quality = 0;
    if (!GetCfg128Dword8(Index16(i), &k) || k != p || !GetCfg128Word12(Index16(i), &colour) || colour != c ||
        !GetCfg128Word6(Index16(i), &quality))
      continue;
    const std::uint16_t first = FindModeByQuality(p, quality);
    // Two steps: the record's quality finds a mode, and that mode's alternative quality finds the
    // one whose kind is compared.
    const std::uint16_t second = FindModeByQuality(p, ModeAltQuality(first, c));
    if (ModeKind(second, c) != kind) continue;
    SelectPrintSetting(Index16(i));
    SetBits428(8, kept);
    ApplyOptionBit8Rule();
    return 1;
  }
  return 0;
}

int CData::ResolveModeForQualityKind(std::int32_t kind) {
  const std::uint32_t p = Get336();
  const std::int32_t c = Get340();
  std::int32_t group = 0;
  GetMode320Word6(GetCurrentModeIndex(), &group);
  int score = 0;
  std::uint16_t mode = 0;
  // Level -1 makes the search go by kind. The best mode is used even when the match is not exact;
  // the return value tells which it was.
  const int exact = FindModeRecord(static_cast<std::int32_t>(p), c, kind, -1, group, &score, &mode);
  std::int32_t quality = 0;
  if (GetMode320Word0(mode, &quality)) Set334(quality);
  StoreLevel(CDevMode::GetPrivateRecord(), FindModeLevel(kind));
  ReapplyOptions(1);
  ApplyOptionBit4Rule(0);
  ApplyOptionBit8Rule();
  Set452(5);
  return exact;
}

// ---- Print-setting records for a paper source ----

int CData::FindPrintSettingAlternative(std::int32_t setting_id, std::uint16_t* index, std::int32_t source_id) {
  if (!index) return 0;
  const std::int32_t at = *index;
  std::int32_t above = 0, below = 0;
  // The id fixes how far the search may move within a window of five records. For id 5 at index 10
  // it covers 10 to 13, then 9.
  switch (setting_id) {
    case 0: above = 2; below = 2; break;
    case 1: above = 1; below = 3; break;
    case 4: above = 4; below = 0; break;
    case 5: above = 3; below = 1; break;
    case 6: above = 0; below = 4; break;
    case 15: {
      std::uint32_t b = 0;
      GetCountB(&b);
      // For id 15 the window grows instead over neighbouring records with the current paper kind
      // and colour. An excluded record or either end of the table stops it.
      auto same = [&](std::int32_t i) {
        if (i < 0 || static_cast<std::uint32_t>(i) >= b) return false;
        std::uint32_t k = 0;
        std::int32_t c = 0;
        return !TestCfg128Dword108(Index16(static_cast<std::uint32_t>(i)), kExcluded) &&
               GetCfg128Dword8(Index16(static_cast<std::uint32_t>(i)), &k) && k == Get336() &&
               GetCfg128Word12(Index16(static_cast<std::uint32_t>(i)), &c) && c == Get340();
      };
      while (same(at + above + 1)) ++above;
      while (same(at - below - 1)) ++below;
      break;
    }
    // Another id leaves both distances at 0, so only the starting record is tried.
    default: break;
  }
  auto allowed = [&](std::int32_t i) {
    if (i < 0 || i > 0xFFFF) return false;
    const std::uint16_t r = Index16(static_cast<std::uint32_t>(i));
    std::uint32_t flags = 0;
    return GetCfg128Dword108(r, &flags) && !(flags & kExcluded) && IsPrintSettingAllowedForSource(r, source_id);
  };
  // The starting record comes first, then the higher ones, then the lower ones from the nearest
  // down. The index stays unchanged if none is allowed.
  for (std::int32_t i = at; i <= at + above; ++i) {
    if (allowed(i)) {
      *index = Index16(static_cast<std::uint32_t>(i));
      return 1;
    }
  }
  for (std::int32_t i = at - 1; i >= at - below; --i) {
    if (allowed(i)) {
      *index = Index16(static_cast<std::uint32_t>(i));
      return 1;
    }
  }
  return 0;
}

int CData::ResolvePrintSettingForSource(std::int32_t source_id, int from_requested) {
  const std::int32_t current = static_cast<std::int32_t>(GetDmPrintSettingId() & 0x7FFF);
  const std::int32_t requested = Get328();
  if (requested == current) return 1;
  std::uint16_t index = FindPrintSettingIndex(from_requested ? requested : current);
  // The window follows the current id even when the search starts at the requested record.
  if (FindPrintSettingAlternative(current, &index, source_id)) {
    SelectPrintSetting(index);
    std::int32_t id = 0;
    // Only id 15 takes over the id of the record found; the others keep theirs although another
    // record was selected.
    if (current == 15 && GetCfg128Word0(index, &id)) SetDmPrintSettingId(static_cast<std::uint32_t>(id));
  }
  return 1;
}

std::int32_t CData::FindFallbackPrintSettingId() {
  const std::int32_t c = Get340();
  const std::uint32_t p = Get336();
  std::int32_t r = 0;
  GetMode320Word4(GetCurrentModeIndex(), &r);
  std::int32_t w = 0;
  GetLevel8Word0(Index16(static_cast<std::uint32_t>(r < 0 ? 0 : r)), &w);
  const bool f = TestBits428(4) != 0;
  std::uint32_t b = 0, levels = 0;
  GetCountB(&b);
  GetLevelCount(&levels);

  struct Candidate {
    std::int32_t id;
    std::int32_t level_index;
    bool bit4;
    bool preferred;
  };
  std::vector<Candidate> candidates;
  std::int32_t last_id = 0;
  for (std::uint32_t i = 0; i < b && i <= 0xFFFF; ++i) {
    const std::uint16_t s = Index16(i);
    std::int32_t id = 0, colour = 0, quality = 0;
    std::uint32_t kind = 0, flags = 0, options = 0;
    if (!GetCfg128Word0(s, &id)) continue;
    // Recorded before the filters, so the last resort is the id of the last readable record, or 0
    // if there is none.
    last_id = id;
    GetCfg128Word12(s, &colour);
    GetCfg128Dword8(s, &kind);
    GetCfg128Dword108(s, &flags);
    GetCfg128Dword100(s, &options);
    if ((flags & kExcluded) || colour != c || kind != p) continue;
    GetCfg128Word6(s, &quality);
    std::int32_t level_index = 0;
    GetMode320Word4(FindModeByQuality(p, quality), &level_index);
    candidates.push_back({id, level_index, (options & 4) != 0, (flags & 0x100) != 0});
  }
  auto first = [&](auto&& condition) -> const Candidate* {
    for (const Candidate& cand : candidates)
      if (condition(cand)) return &cand;
    return nullptr;
  };
  const Candidate* found = nullptr;
  // The conditions loosen step by step: level, option 4 and preferred; level and option 4; level
  // and preferred; level alone. Within each step the earliest record wins.
  if ((found = first([&](const Candidate& x) { return x.level_index == r && x.bit4 == f && x.preferred; })))
    return found->id;
  if ((found = first([&](const Candidate& x) { return x.level_index == r && x.bit4 == f; }))) return found->id;
  if ((found = first([&](const Candidate& x) { return x.level_index == r && x.preferred; }))) return found->id;
  if ((found = first([&](const Candidate& x) { return x.level_index == r; }))) return found->id;
  if (!candidates.empty() && (w == 8 || w == 13 || w == 14)) return 6;
  // Higher levels are tried before lower ones: with r = 2 and candidates at levels 1 and 4 the one
  // at 4 is chosen, provided the level table reaches that far.
  for (std::int32_t level = r; level >= 0 && static_cast<std::uint32_t>(level) < levels; ++level)
    if ((found = first([&](const Candidate& x) { return x.level_index == level; }))) return found->id;
  for (std::int32_t level = r; level >= 0; --level)
    if ((found = first([&](const Candidate& x) { return x.level_index == level; }))) return found->id;
  return last_id;
}
