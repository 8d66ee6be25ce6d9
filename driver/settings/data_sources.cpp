// The settings object's item lookups over the model tables and the user
// papers, the allowed-source masks (two bits per source index), and the
// paper source queries: classes, flags, compatibility and twins.
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"
#include "platform/user_locale.h"

namespace {

constexpr std::uint32_t kAutoBinSize = 277;  // "AUTO_BIN_DEF_SIZE"
constexpr std::int32_t kUserSizePaper = 256;

// First flag word of a source record.
constexpr std::uint32_t kClassC = 0x4000;
constexpr std::uint32_t kNoSecondBit = 0x2000;
constexpr std::uint32_t kClassB = 0x40000;
constexpr std::uint32_t kFirst80000 = 0x80000;
constexpr std::uint32_t kClassA = 0x400000;
constexpr std::uint32_t kClassAB = kClassA | kClassB;

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

}  // namespace

// ---- Counts ----

std::uint32_t CData::ModelPaperCount() {
  std::uint32_t n = 0;
  return CCfgDat::GetPaperCount(&n) ? n : 0;
}

std::uint32_t CData::UserPaperCount() {
  std::uint32_t n = 0;
  return CUcf::GetPaperCount(&n) ? n : 0;
}

// ---- Index lookups ----

std::uint16_t CData::PaperKindIndexOf(std::uint32_t kind) {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    if (GetPaperKindDword0(Index16(i), &k) && k == kind) return Index16(i);
  }
  return 0;
}

std::uint16_t CData::PristinePaperKindIndexOf(std::uint32_t kind) {
  std::uint32_t n = 0;
  if (!GetRawPaperKindCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    if (GetRawPaperKindDword0(Index16(i), &k) && k == kind) return Index16(i);
  }
  return 0;
}

int CData::HasPaperKind(std::uint32_t kind) {
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t k = 0;
    if (GetPaperKindDword0(Index16(i), &k) && k == kind) return 1;
  }
  return 0;
}

std::uint16_t CData::FindModeByQuality(std::uint32_t kind, std::int32_t quality) {
  std::uint32_t n = 0;
  if (!GetModeCount(&n)) return 0;
  const std::int16_t wanted = static_cast<std::int16_t>(quality);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    if (!all_modes_ && TestMode320Dword24(Index16(i), 0x80)) continue;
    std::uint32_t k = 0;
    std::int32_t q = 0;
    if (GetMode320Dword12(Index16(i), &k) && GetMode320Word0(Index16(i), &q) && k == kind && q == wanted)
      return Index16(i);
  }
  return 0;
}

std::uint16_t CData::GetModePaperKindIndex(std::uint16_t mode) {
  std::uint32_t kind = 0;
  if (!GetMode320Dword12(mode, &kind)) return 0;
  return PaperKindIndexOf(kind);
}

std::uint16_t CData::ModeVariant(std::uint16_t mode, int quality_offset) {
  std::uint32_t kind = 0;
  std::int32_t quality = 0;
  if (!GetMode320Dword12(mode, &kind)) return 0;
  const int read = quality_offset == 50   ? GetMode320Word50(mode, &quality)
                   : quality_offset == 52 ? GetMode320Word52(mode, &quality)
                                          : GetMode320Word54(mode, &quality);
  if (!read) return 0;
  return FindModeByQuality(kind, quality);
}

std::uint16_t CData::GetPrintSettingPaperKindIndex(std::uint16_t setting) {
  std::uint32_t kind = 0;
  std::int32_t quality = 0;
  if (!GetCfg128Dword8(setting, &kind) || !GetCfg128Word6(setting, &quality)) return 0;
  return GetModePaperKindIndex(FindModeByQuality(kind, quality));
}

std::uint16_t CData::SourceIndexOf(std::int32_t id) {
  std::uint32_t index = 0;
  return FirstSourceWithId(id, &index) ? Index16(index) : 0;
}

std::int32_t CData::PaperIdAt(std::uint32_t paper_index) {
  const std::uint32_t model = ModelPaperCount();
  std::int32_t id = 0;
  if (paper_index < model) return GetPaper56Word0(Index16(paper_index), &id) ? id : 0;
  return CUcf::GetPaperId(paper_index - model, &id) ? id : 0;
}

std::uint16_t CData::PaperIndexOf(std::int32_t id) {
  const std::uint32_t model = ModelPaperCount();
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (GetPaper56Word0(Index16(i), &v) && v == id) return Index16(i);
  }
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user && model + i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (CUcf::GetPaperId(i, &v) && v == id) return Index16(model + i);
  }
  return 0;
}

std::uint16_t CData::GetUserPaperIndex() {
  const std::int32_t index = GetDmPaperIndex();
  const std::int32_t model = static_cast<std::int32_t>(ModelPaperCount());
  return index >= model ? Index16(static_cast<std::uint32_t>(index - model)) : 0;
}

std::int32_t CData::GetPaperKindWord16() {
  std::int32_t v = 0;
  return CCfgDat::GetPaperKindWord16(GetCurrentPaperKindIndex(), &v) ? v : 0;
}

std::int32_t CData::GetPaperKindWord16(std::uint16_t mode) {
  std::int32_t v = 0;
  return CCfgDat::GetPaperKindWord16(GetModePaperKindIndex(mode), &v) ? v : 0;
}

// ---- Source masks ----

std::uint32_t CData::GetPlainSourceMask() {
  const std::int32_t i = GetDmSourceIndex();
  return i >= 0 && i < 16 ? 1u << (2 * i) : 0;
}

std::uint32_t CData::GetSourceMaskByIndex(std::uint32_t source_index) {
  if (source_index >= 16) return 0;
  const bool second = TestBitsDmScalingFlags(1) && !(SourceWord(source_index, true) & kNoSecondBit);
  return 1u << (2 * source_index + (second ? 1 : 0));
}

std::uint32_t CData::GetSourceMaskById(std::int32_t source_id) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(source_id, &index)) {
    std::uint32_t n = 0;
    index = GetSourceCount(&n) ? n : 0;
  }
  return GetSourceMaskByIndex(index);
}

namespace {

std::uint32_t SearchMask(int type, std::uint32_t source_index) {
  if (type == 3) return 0xFFFFFFFFu;
  if (source_index >= 16) return 0;
  const std::uint32_t shift = 2 * source_index;
  if (type == 1) return 2u << shift;
  if (type == 2) return 1u << shift;
  return 3u << shift;
}

}  // namespace

int CData::FindItemIndexByValue(int type, std::int32_t paper_id, std::uint16_t* index,
                                std::uint32_t source_index) {
  if (index) *index = 0;
  return FindPaperWithSources(paper_id, SearchMask(type, source_index), index);
}

int CData::FindUcfEntry(int type, std::int32_t paper_id, std::uint16_t* index, std::uint32_t source_index) {
  if (index) *index = 0;
  const std::uint32_t mask = SearchMask(type, source_index);
  const std::uint32_t n = UserPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    std::uint32_t sources = 0;
    if (CUcf::GetPaperId(i, &id) && id == paper_id && CUcf::GetPaperSources(i, &sources) && (sources & mask)) {
      if (index) *index = Index16(i);
      return 1;
    }
  }
  return 0;
}

int CData::FindModelPaper(int type, std::int32_t paper_id, std::uint16_t* index) {
  const std::int32_t source = GetDmSourceIndex();
  return FindItemIndexByValue(type, paper_id, index, source < 0 ? 16u : static_cast<std::uint32_t>(source));
}

int CData::FindUserPaper(int type, std::int32_t paper_id, std::uint16_t* index) {
  const std::int32_t source = GetDmSourceIndex();
  return FindUcfEntry(type, paper_id, index, source < 0 ? 16u : static_cast<std::uint32_t>(source));
}

std::int32_t CData::FindUsablePaper(std::uint32_t* kind) {
  const std::int32_t id = TestBitsDmScalingFlags(1) ? static_cast<std::int32_t>(GetDmOutputPaper()) : GetDmPaperSize();
  const std::int32_t source = GetDmSourceIndex();
  const std::uint32_t at = source < 0 ? 16u : static_cast<std::uint32_t>(source);
  std::uint16_t index = 0;
  // Any type other than 1 to 3 searches with the either-bit mask.
  if (FindItemIndexByValue(0, id, &index, at)) {
    if (kind) *kind = 1;
    return index;
  }
  if (FindUcfEntry(0, id, &index, at)) {
    if (kind) *kind = 2;
    return index;
  }
  if (kind) *kind = 0;
  return -1;
}

std::uint32_t CData::ListPapersForSource(std::int16_t* ids) {
  const std::uint32_t mask = GetPlainSourceMask();
  const std::uint32_t n = ModelPaperCount();
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    if (!TestPaper56Dword16(Index16(i), mask)) continue;
    std::int32_t id = 0;
    GetPaper56Word0(Index16(i), &id);
    if (ids) ids[count] = static_cast<std::int16_t>(id);
    ++count;
  }
  return count;
}

std::uint32_t CData::CountPapersForMask(std::uint32_t mask, int with_user_papers) {
  std::uint32_t count = 0;
  const std::uint32_t n = ModelPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
    if (TestPaper56Dword16(Index16(i), mask)) ++count;
  if (with_user_papers) {
    const std::uint32_t user = UserPaperCount();
    for (std::uint32_t i = 0; i < user; ++i)
      if (CUcf::TestPaperSources(i, mask)) ++count;
  }
  return count;
}

std::uint16_t CData::DefaultPaperForSource(std::uint32_t source_bit) {
  // The source's first paper of each measure system's mark; the user's
  // measure system is read only when the two differ.
  constexpr int kNone = -1;
  int first = kNone, by_mark[2] = {kNone, kNone};
  const std::uint32_t n = ModelPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    if (!TestPaper56Dword16(Index16(i), source_bit)) continue;
    if (first == kNone) first = static_cast<int>(i);
    for (int m = 0; m < 2; ++m)
      if (by_mark[m] == kNone && TestPaper56Word4(Index16(i), m == 0 ? 1u : 2u)) by_mark[m] = static_cast<int>(i);
    if (by_mark[0] != kNone && by_mark[1] != kNone) break;
  }
  int chosen = by_mark[0];
  if (by_mark[0] != by_mark[1]) chosen = by_mark[zel::UserMeasureSystem() == 1 ? 1 : 0];
  if (chosen == kNone) chosen = first;
  return chosen == kNone ? 0 : Index16(static_cast<std::uint32_t>(chosen));
}

std::uint32_t CData::GetStoredValue277() {
  std::uint32_t v = 0, size = sizeof v;
  if (Reg().ReadStoredValue(kAutoBinSize, &v, &size, 0) == 0) return v;
  const std::int32_t source = GetDmSourceIndex();
  return DefaultPaperForSource(GetSourceMaskByIndex(source < 0 ? 16u : static_cast<std::uint32_t>(source)));
}

// ---- Source records ----

std::uint32_t CData::SourceWord(std::uint32_t source_index, bool first) {
  if (source_index > 0xFFFF) return 0;
  std::uint32_t v = 0;
  const int read = first ? GetTable72Dword8(Index16(source_index), &v) : GetTable72Dword12(Index16(source_index), &v);
  return read ? v : 0;
}

bool CData::FirstSourceWithId(std::int32_t id, std::uint32_t* index) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return false;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (GetTable72Word0(Index16(i), &v) && v == id) {
      *index = i;
      return true;
    }
  }
  return false;
}

std::uint16_t CData::FindSourceIndex() { return SourceIndexOf(GetDmDefaultSource()); }

int CData::FindSourceIndexById(std::int32_t* index, std::int32_t source_id) {
  std::uint32_t n = 0;
  if (!index || !GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (!GetTable72Word0(Index16(i), &v)) return 0;
    if (v == source_id) {
      *index = static_cast<std::int32_t>(i);
      return 1;
    }
  }
  *index = -1;
  return 1;
}

int CData::AreSourcesCompatible(std::uint32_t a, std::uint32_t b) {
  const std::uint32_t a1 = SourceWord(a, true), b1 = SourceWord(b, true);
  const std::uint32_t a2 = SourceWord(a, false), b2 = SourceWord(b, false);
  auto both = [&](std::uint32_t bit) { return (a2 & bit) && (b2 & bit); };
  if (both(128)) return 1;
  if (both(64)) return 1;
  if (both(16)) return !(a2 & 64) && !(b2 & 64) ? 1 : 0;
  if (both(0x2000)) return 1;
  if ((a1 & kClassC) && (b1 & kClassC)) {
    if (!TestModelFlags('C', 0x200)) return 1;
    if ((a1 & kFirst80000) && (b1 & kFirst80000)) return 1;
    return both(8) ? 1 : 0;
  }
  for (const std::uint32_t bit : {1u, 4u, 2u, 0x20000u, 0x40000u})
    if (both(bit)) return 1;
  if (a2 & 0x80000) return (b2 & 0x80000) ? 1 : 0;
  return 0;
}

int CData::ClassifySourcesForPaper(std::int32_t* plain, std::int32_t* class_a, std::int32_t* class_b,
                                   std::uint32_t source_index) {
  if (plain) *plain = -1;
  if (class_a) *class_a = -1;
  if (class_b) *class_b = -1;
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    if (!AreSourcesCompatible(source_index, i)) continue;
    const std::uint32_t first = SourceWord(i, true);
    std::int32_t* out = (first & kClassA) ? class_a : (first & kClassB) ? class_b : plain;
    if (out) *out = static_cast<std::int32_t>(i);
  }
  return 1;
}

std::uint32_t CData::FindCompatibleSource(std::uint32_t source_index) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return source_index;
  const bool from_ab = (SourceWord(source_index, true) & kClassAB) != 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    const bool ab = (SourceWord(i, true) & kClassAB) != 0;
    if (ab != from_ab && AreSourcesCompatible(source_index, i)) return i;
  }
  return source_index;
}

int CData::HasCompatibleClassABSource(std::uint32_t source_index) {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
    if ((SourceWord(i, true) & kClassAB) && AreSourcesCompatible(source_index, i)) return 1;
  return 0;
}

int CData::HasSourceId4() {
  if (TestModelFlags('C', 0x80)) return 1;
  std::uint32_t index = 0;
  return FirstSourceWithId(4, &index) ? 1 : 0;
}

// ---- Source classes and flags ----

int CData::FirstSourceFlag(std::int32_t id, std::uint32_t all, std::uint32_t none) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(id, &index)) return 0;
  const std::uint32_t first = SourceWord(index, true);
  return (first & all) == all && !(first & none) ? 1 : 0;
}

int CData::FirstSourceFlagAny(std::int32_t id, std::uint32_t any) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(id, &index)) return 0;
  return (SourceWord(index, true) & any) ? 1 : 0;
}

int CData::IsClassABSourceId(std::int32_t id) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(id, &index)) return 0;
  const std::uint32_t first = SourceWord(index, true);
  return !(first & kClassC) && (first & kClassAB) ? 1 : 0;
}

int CData::IsClassCSourceId(std::int32_t id) { return FirstSourceFlag(id, kClassC, 0); }
int CData::IsClassCBSourceId(std::int32_t id) { return FirstSourceFlag(id, kClassC | kClassB, 0); }
int CData::IsClassCOnlySourceId(std::int32_t id) { return FirstSourceFlag(id, kClassC, kClassB); }

int CData::IsClassABSourceIndex(std::uint32_t source_index) {
  return (SourceWord(source_index, true) & kClassAB) ? 1 : 0;
}

int CData::IsClassASourceId(std::int32_t id) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(id, &index)) return 0;
  const std::uint32_t mask = TestModelFlags('C', 0x200) ? kClassAB : kClassA;
  return (SourceWord(index, true) & mask) ? 1 : 0;
}

int CData::SourceHasSecondFlag1(std::int32_t id) {
  std::uint32_t index = 0;
  if (!FirstSourceWithId(id, &index)) return 0;
  return (SourceWord(index, false) & 1) ? 1 : 0;
}

int CData::SourceFlagOf(std::int32_t id, bool first, std::uint32_t mask) {
  std::uint32_t index = 0;
  if (id == GetDmDefaultSource()) {
    const std::int32_t current = GetDmSourceIndex();
    if (current < 0) return 0;
    index = static_cast<std::uint32_t>(current);
  } else if (!FirstSourceWithId(id, &index)) {
    return 0;
  }
  return (SourceWord(index, first) & mask) ? 1 : 0;
}

// ---- Allowed with a source ----

int CData::IsPrintSettingAllowedForSource(std::uint16_t setting, std::int32_t source_id) {
  return TestCfg128Dword96(setting, GetSourceMaskById(source_id));
}

int CData::IsUserSettingAllowedForSource(std::uint32_t setting, std::int32_t source_id) {
  return CUcf::TestSettingValue424(setting, GetSourceMaskById(source_id));
}

int CData::IsPaperKindAllowedForSource(std::uint16_t kind_index, std::int32_t source_id) {
  return TestPaperKindDword4(kind_index, GetSourceMaskById(source_id));
}

int CData::IsModeAllowedForSource(std::uint16_t mode, std::int32_t source_id) {
  return TestMode320Dword16(mode, GetSourceMaskById(source_id));
}

int CData::IsPaperKindAllowedForSourceIndex(std::uint16_t kind_index, std::uint32_t source_index) {
  return TestPaperKindDword4(kind_index, GetSourceMaskByIndex(source_index));
}

int CData::IsModeAllowedForSourceIndex(std::uint16_t mode, std::uint32_t source_index) {
  return TestMode320Dword16(mode, GetSourceMaskByIndex(source_index));
}

int CData::CheckMediaForSource(std::uint16_t kind_index, std::int32_t source_id) {
  if (!IsPaperKindAllowedForSource(kind_index, source_id)) return 50;
  if (!IsModeAllowedForSource(GetCurrentModeIndex(), source_id)) return 51;
  return 0;
}

int CData::CheckPresetForSource(std::int32_t source_id) {
  std::uint32_t n = 0;
  std::uint16_t setting = 0;
  bool found = false;
  if (GetSumABCD(&n)) {
    for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
      std::int32_t id = 0;
      if (GetCfg128Word0(Index16(i), &id) && id == Get328()) {
        setting = Index16(i);
        found = true;
        break;
      }
    }
  }
  if (found && IsPrintSettingAllowedForSource(setting, source_id)) return 0;
  if (source_id == 256 || source_id == 257) return 2;
  if (source_id == 259) return 4;
  return 0;
}

int CData::IsUserSourceAllowed(std::int32_t source_id) {
  const std::uint32_t mask = GetSourceMaskById(source_id);
  const std::uint32_t n = ModelPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (GetPaper56Word0(Index16(i), &id) && id == kUserSizePaper && TestPaper56Dword16(Index16(i), mask)) return 1;
  }
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user; ++i)
    if (CUcf::TestPaperSources(i, mask)) return 1;
  return 0;
}

// ---- Papers ----

int CData::StoreUserSizeInPaper() {
  if (GetDmPaperSize() != kUserSizePaper && GetDmOutputPaper() != kUserSizePaper) return 0;
  const std::int64_t w = GetDmUserPaperWidth(), h = GetDmUserPaperHeight();
  const bool tenth_mm = GetDmUserPaperUnit() == 1;
  auto to360 = [&](std::int64_t v) {
    return static_cast<std::int32_t>(tenth_mm ? (v * 360 + 127) / 254 : (v * 360 + 50) / 100);
  };
  const std::int32_t size[2] = {to360(w), to360(h)};
  const std::uint32_t n = ModelPaperCount();
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (GetPaper56Word0(Index16(i), &id) && id == kUserSizePaper) return SetPaper56Block8(Index16(i), size, 8);
  }
  return 0;
}

int CData::CurrentPaper(std::uint16_t* index) {
  const std::int32_t id = TestBitsDmScalingFlags(2 | 8) ? static_cast<std::int32_t>(GetDmOutputPaper())
                                                        : PaperIdAt(static_cast<std::uint32_t>(GetDmPaperIndex()));
  return LocatePaper(id, index);
}

int CData::GetCurrentPaperIndex(std::uint16_t* index) {
  std::uint16_t at = 0;
  const int found = CurrentPaper(&at);
  if (index) *index = at;
  return found == 1 ? 1 : 0;
}

std::uint32_t CData::CurrentPaperFlags() {
  std::uint16_t paper = 0;
  std::uint32_t flags = 0;
  switch (CurrentPaper(&paper)) {
    case 1:
      GetPaper56Dword20(paper, &flags);
      break;
    case 2:
      // A user paper carries the model paper's fields, its flags at 20 too.
      CUcf::GetPaperValue20(paper, &flags);
      break;
    default:
      break;
  }
  return flags;
}

int CData::SyncDetailByte416(int mode, int store) {
  const std::uint32_t flags = CurrentPaperFlags();
  std::uint32_t d = 0;
  int result = 0;
  if (!(flags & 0x40)) {
    std::uint32_t f = 0;
    GetPaperKindByte20(GetCurrentPaperKindIndex(), &f);
    d = mode == 1 ? f : Get416();
    result = d == 0 || f == 0 ? 1 : 0;
  }
  if (store == 1) Set416(d);
  return result;
}

int CData::IsSquarePaper(std::int32_t paper_id) {
  std::int32_t size[2] = {0, 0};
  const std::uint32_t model = ModelPaperCount();
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
    std::int32_t id = 0;
    if (!GetPaper56Word0(Index16(i), &id) || id != paper_id) continue;
    if (id == kUserSizePaper) return GetDmUserPaperWidth() == GetDmUserPaperHeight() ? 1 : 0;
    if (!CopyPaper56Block8(Index16(i), size, 8)) return 0;
    return size[0] == size[1] ? 1 : 0;
  }
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user; ++i) {
    std::int32_t id = 0;
    if (!CUcf::GetPaperId(i, &id) || id != paper_id) continue;
    if (!CUcf::GetPaperSize(i, size, 8)) return 0;
    return size[0] == size[1] ? 1 : 0;
  }
  return 0;
}

// ---- Mode and option tests ----

int CData::IsCurrentModeFeatureOn() {
  return TestMode320Dword20(GetCurrentModeIndex(), 0x2000000) && TestBits456(4) ? 1 : 0;
}

int CData::IsModeFlag80000ForSource(std::uint16_t mode) {
  if (!FirstSourceFlagAny(GetDmDefaultSource(), kClassAB)) return 0;
  return TestMode320Dword20(mode, 0x80000);
}

void CData::SetSecondDetailByte() {
  const std::int32_t source = GetDmSourceIndex();
  const std::uint32_t first = source < 0 ? 0 : SourceWord(static_cast<std::uint32_t>(source), true);
  std::uint32_t v = 0;
  const std::uint16_t kind = GetCurrentPaperKindIndex();
  const int read = (first & (kFirst80000 | kClassC)) ? GetPaperKindByte20(kind, &v) : GetPaperKindByte19(kind, &v);
  if (read) Set411(v);
}

int CData::IsFeature256Enabled() {
  return TestModelFlags('B', 0x2000000) && Get340() == 1 && TestMode320Dword24(GetCurrentModeIndex(), 0x100) ? 1
                                                                                                            : 0;
}

int CData::IsRollModeCase() {
  if (!IsFeature256Enabled() || Get344() != 2) return 0;
  const std::uint32_t v = Get352();
  return v == 6 || v == 10 || v == 11 || v == 12 ? 1 : 0;
}

int CData::IsClassABSourceAndUserFlag(std::uint32_t setting) {
  return FirstSourceFlagAny(GetDmDefaultSource(), kClassAB) && CUcf::TestSettingFlags436(setting, 0x20000) ? 1 : 0;
}

int CData::HasColourSubFlag200() {
  const std::int32_t colour = Get340();
  if (colour < 0 || colour > 2) return 0;
  std::uint32_t modes = 0;
  const std::uint16_t mode = GetCurrentModeIndex();
  if (!GetModeCount(&modes) || mode >= modes) return 0;
  const std::uint8_t* sub = GetModeSubRecord(mode, colour);
  if (sub == nullptr) return 0;
  return (zel::drv::ReadField<std::uint16_t>(sub, 22) & 0x200) ? 1 : 0;
}

// Over the first count-B records, as the mode searches count them.
std::uint16_t CData::FindDefaultPrintSettingB() {
  std::uint32_t b = 0;
  if (!GetCountB(&b)) return 0;
  for (std::uint32_t i = 0; i < b && i <= 0xFFFF; ++i)
    if (TestCfg128Dword108(Index16(i), 0x80)) return Index16(i);
  return 0;
}

// ---- Paper twins ----

std::int32_t CData::GetTwinPaperId(std::int32_t id) {
  const bool bit = TestModelFlags('C', 0x200) != 0;
  switch (id) {
    case 2: return 4;
    case 4: return 2;
    case 35: return 37;
    case 36: return 38;
    case 37: return 35;
    case 38: return 36;
    case 42: return 43;
    case 43: return 42;
    case 46: return 47;
    case 47: return 46;
    case 48: return 49;
    case 49: return 48;
    case 50: return 51;
    case 51: return 50;
    case 0: return bit ? 10 : 12;
    case 1: return bit ? 41 : 1;
    case 10: return bit ? 0 : 10;
    case 12: return bit ? 12 : 0;
    case 33: return bit ? 34 : 33;
    case 34: return bit ? 33 : 34;
    case 41: return bit ? 1 : 41;
    default: return id;
  }
}
