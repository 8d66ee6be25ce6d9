// The settings object's print-setting selection with the model's keep
// flags, the duplex kind and binding tests, and the duplex kind
// availability from the exclusion flags of paper, paper kind and source.
#include <cstring>

#include "driver/settings/data.h"

namespace {

// Keep flag -> byte of the record's print-setting block.
constexpr struct {
  std::uint32_t flag;
  // An offset in the whole record. The block starts at 328, so byte 408 is block byte 80. Offset
  // 415 has no flag, hence the jump from 414 to 416.
  std::size_t byte;
} kKeptBytes[] = {{0x1, 408},  {0x2, 409},  {0x4, 410},  {0x8, 411},   {0x10, 412},
                  {0x20, 413}, {0x40, 414}, {0x80, 416}, {0x100, 417}, {0x200, 418}};

constexpr std::uint32_t kClassA = 0x400000;
constexpr std::uint32_t kClassB = 0x40000;
constexpr std::uint32_t kAutoDuplex = 0x800000;

// Cuts to 16 bits. The loops that use it stop at 0xFFFF, so a larger count cannot wrap round to
// the first records.
std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// The record's source index as an index of the source table; a negative
// one names no record.
std::uint32_t SourceAt(std::int32_t index) { return index < 0 ? 0x10000u : static_cast<std::uint32_t>(index); }

}  // namespace

// ---- Print-setting selection ----

void CData::KeepBytesOverBlock(const std::uint8_t* block128) {
  // The kept bytes are patched into a local copy, so the caller's block stays unchanged. If the
  // model's flags cannot be read, the block is applied whole.
  std::uint8_t block[128];
  std::memcpy(block, block128, sizeof block);
  std::uint32_t keep = 0;
  if (GetModelFlagsF(&keep)) {
    // The current values must be taken before SetDmPrintSetting below overwrites them.
    const std::uint8_t* record = CDevMode::GetPrivateRecord();
    for (const auto& k : kKeptBytes)
      if (keep & k.flag) block[k.byte - 328] = record[k.byte];
  }
  SetDmPrintSetting(block);
}

// Loads a print-setting record into the settings while keeping the bytes the model protects. An
// unreadable record returns 0 and changes nothing.
int CData::SelectPrintSetting(std::uint16_t setting) {
  std::uint8_t block[128];
  if (!CopyCfg128Block0(setting, block, sizeof block)) return 0;
  KeepBytesOverBlock(block);
  return 1;
}

// ---- Duplex and binding ----

int CData::ModelSupportsDuplexKind(int kind) {
  switch (kind) {
    case 1: return TestModelFlags('A', 0x400);
    case 2: return TestModelFlags('D', 4);
    case 3: return TestModelFlags('D', 8);
    default: return 0;
  }
}

// Returns 0 when duplex is off. Flag 0x20 is tested first and wins over flag 4, so 0x24 gives kind
// 3, 4 alone gives kind 2, and neither gives kind 1.
int CData::GetDuplexKindCode() {
  if (!IsDuplexOn()) return 0;
  if (TestBitsDmDuplexFlags(0x20)) return 3;
  return TestBitsDmDuplexFlags(4) ? 2 : 1;
}

// Splits kind 3 by flag 0x40 into variants 1 and 2. The result 0 means that the current kind is
// not 3.
int CData::GetDuplexKind3Variant() {
  if (!IsDuplexOn() || !TestBitsDmDuplexFlags(0x20)) return 0;
  return TestBitsDmDuplexFlags(0x40) ? 2 : 1;
}

// Writes the flag that GetDuplexKind3Variant reads: 2 sets it, any other value clears it. Without
// flag 0x20 nothing changes and the result is 0.
int CData::SetDuplexTurn(int value) {
  if (!TestBitsDmDuplexFlags(0x20)) return 0;
  SetBitsDmDuplexFlags(0x40, value == 2 ? 1 : 0);
  return 1;
}

int CData::AnySourceWithoutAutoDuplex() {
  std::uint32_t n = 0;
  if (!GetSourceCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
    if (!(SourceWord(i, true) & kAutoDuplex)) return 1;
  return 0;
}

// Besides a source without the automatic duplex flag, kind 3 with orientation 2 is blocked on
// every source.
int CData::SourceBlocksAutoDuplex() {
  if (!(SourceWord(SourceAt(GetDmSourceIndex()), true) & kAutoDuplex)) return 1;
  return GetDuplexKindCode() == 3 && GetDmOrientation() == 2 ? 1 : 0;
}

int CData::IsBorderlessSource() {
  const std::uint32_t source = SourceAt(GetDmSourceIndex());
  // SourceWord reads one of two flag words, chosen by its second argument, so 0x400000 and 0x800
  // come from different words. All five conditions must hold.
  return TestModelFlags('D', 1) && (SourceWord(source, true) & kClassA) && !TestBitsDmScalingFlags(0x0A) &&
                 Get478() != 1 && (SourceWord(source, false) & 0x800)
             ? 1
             : 0;
}

int CData::HasSourceFlag800Only() {
  const std::uint32_t source = SourceAt(GetDmSourceIndex());
  return !(SourceWord(source, true) & kClassA) && (SourceWord(source, false) & 0x800) ? 1 : 0;
}

// ---- Duplex kind availability ----

std::uint32_t CData::FindDuplexPaperKind(int kind) {
  std::uint32_t code = 0;
  // Kinds other than 1 and 2 have no flags to search by and get the code of the first paper kind.
  if (kind != 1 && kind != 2) return GetPaperKindDword0(0, &code) ? code : 0;
  // The paper kind must lack one bit and have another. Flags 0x0C suit kind 1, as bit 1 is clear
  // and bit 4 is set. Flags 0x05 suit neither: bit 1 rules out kind 1, and kind 2 misses bit 8.
  const std::uint32_t without = kind == 1 ? 1 : 2, with = kind == 1 ? 4 : 8;
  std::uint32_t n = 0;
  if (!GetPaperKindCount(&n)) return 0;
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t flags = 0;
    if (!GetPaperKindDword12(Index16(i), &flags)) continue;
    if (!(flags & without) && (flags & with)) return GetPaperKindDword0(Index16(i), &code) ? code : 0;
  }
  return 0;
}

// Finds the first print-setting record of the leading group for this paper kind and turns its
// level into a bit: level 0 gives 1, level 3 gives 8. A level that is out of range or unreadable
// gives 0, and later records are not tried.
int CData::GetPaperKindLevelBit(std::uint32_t paper_kind) {
  std::uint32_t a = 0;
  if (!GetCountA(&a)) return 0;
  for (std::uint32_t i = 0; i < a && i <= 0xFFFF; ++i) {
    std::uint32_t kind = 0;
    if (!GetCfg128Dword8(Index16(i), &kind) || kind != paper_kind) continue;
    std::int32_t level = -1;
    GetCfg128Word2(Index16(i), &level);
    return level >= 0 && level <= 3 ? 1 << level : 0;
  }
  return 0;
}

namespace {

// The exclusion flag of a paper's word at offset 20 for a duplex kind; 0
// for kinds without one.
std::uint32_t PaperExclusion(int kind) {
  switch (kind) {
    case 1: return 0x10000;
    case 2: return 16;
    case 3: return 0x20000;
    default: return 0;
  }
}

}  // namespace

int CData::IsDuplexKindOkForPaper(std::uint16_t paper, int kind) {
  const std::uint32_t exclusion = PaperExclusion(kind);
  // A kind without an exclusion flag passes before the paper is read. For the others, an
  // unreadable paper counts as not allowed.
  if (exclusion == 0) return 1;
  std::uint32_t flags = 0;
  if (!GetPaper56Dword20(paper, &flags)) return 0;
  return (flags & exclusion) ? 0 : 1;
}

int CData::IsDuplexKindOkForUserPaper(std::uint32_t paper, int kind) {
  const std::uint32_t exclusion = PaperExclusion(kind);
  if (exclusion == 0) return 1;
  std::uint32_t flags = 0;
  if (!CUcf::GetPaperValue20(paper, &flags)) return 0;
  return (flags & exclusion) ? 0 : 1;
}

// Kinds 1 and 2 test flags in the word at offset 8. Kind 3 tests the word at 12 by its current
// variant, and passes without a lookup if kind 3 is not selected.
int CData::IsDuplexKindOkForPaperKind(std::uint16_t kind_index, int kind) {
  std::uint32_t flags = 0;
  switch (kind) {
    case 1:
    case 2:
      if (!GetPaperKindDword8(kind_index, &flags)) return 0;
      return (flags & (kind == 1 ? 0x400u : 0x200u)) ? 0 : 1;
    case 3: {
      const int variant = GetDuplexKind3Variant();
      if (variant == 0) return 1;
      if (!GetPaperKindDword12(kind_index, &flags)) return 0;
      return (flags & (variant == 1 ? 1u : 2u)) ? 0 : 1;
    }
    default:
      return 1;
  }
}

int CData::IsDuplexKindOkForSource(std::uint32_t source_index, int kind) {
  std::uint32_t s = source_index;
  if ((SourceWord(s, false) & 64) && IsAutoBinDefault() == 1 && GetDuplexKindCode() != 3) {
    std::uint32_t n = 0;
    if (GetSourceCount(&n)) {
      const std::uint32_t class_a = SourceWord(source_index, true) & kClassA;
      for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i)
        if ((SourceWord(i, false) & 0x2000) && (SourceWord(i, true) & kClassA) == class_a) s = i;
    }
  }
  const std::uint32_t first = SourceWord(s, true);
  switch (kind) {
    case 1: return (first & 0x8000000) ? 0 : 1;
    case 2: return (first & 0x4000000) ? 0 : 1;
    case 3:
      // Flag 0x1000 rules kind 3 out at once. Otherwise a source in neither class takes both
      // variants, and a source in class A or B takes only variant 2.
      if (SourceWord(s, false) & 0x1000) return 0;
      if (!(first & (kClassA | kClassB))) return 1;
      return GetDuplexKind3Variant() == 2 ? 1 : 0;
    default:
      return 1;
  }
}

int CData::IsDuplexKind3Current() {
  return (ModelSupportsDuplexKind(2) || ModelSupportsDuplexKind(3)) && GetDuplexKindCode() == 3 ? 1 : 0;
}

// The current paper kind and source must both allow the duplex kind, and then the output paper,
// which is looked up by its id.
int CData::IsDuplexKindAvailable(int kind) {
  if (!IsDuplexKindOkForPaperKind(GetCurrentPaperKindIndex(), kind)) return 0;
  if (!IsDuplexKindOkForSource(SourceAt(GetDmSourceIndex()), kind)) return 0;
  const std::int32_t id = GetDmOutputPaper();
  bool any = false, all = true;
  const std::uint32_t model = ModelPaperCount();
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF; ++i) {
    std::int32_t v = 0;
    if (!GetPaper56Word0(Index16(i), &v) || v != id) continue;
    any = true;
    // The id may occur more than once in the model's list, and a single entry that excludes the
    // kind is enough to refuse it.
    if (!IsDuplexKindOkForPaper(Index16(i), kind)) all = false;
  }
  // An id in the model's list is settled there, and user papers with the same id are not
  // consulted. An id found in neither list excludes nothing, so the result is 1.
  if (any) return all ? 1 : 0;
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user; ++i) {
    std::int32_t v = 0;
    if (CUcf::GetPaperId(i, &v) && v == id && !IsDuplexKindOkForUserPaper(i, kind)) return 0;
  }
  return 1;
}

// Compares the stored pair 276 and 277 with the current paper kind index and output paper index.
// Both must match.
int CData::IsAutoBinDefault() {
  const std::uint32_t a = GetStoredValue276(), b = GetStoredValue277();
  const std::uint32_t k = GetCurrentPaperKindIndex();
  const std::int32_t id = GetDmOutputPaper();
  std::uint32_t paper = 0;
  const std::uint32_t model = ModelPaperCount();
  bool found = false;
  for (std::uint32_t i = 0; i < model && i <= 0xFFFF && !found; ++i) {
    std::int32_t v = 0;
    if (GetPaper56Word0(Index16(i), &v) && v == id) {
      paper = i;
      found = true;
    }
  }
  const std::uint32_t user = UserPaperCount();
  for (std::uint32_t i = 0; i < user && !found; ++i) {
    std::int32_t v = 0;
    if (CUcf::GetPaperId(i, &v) && v == id) {
      // User papers are numbered after the model's: with 40 model papers, user entry 2 becomes 42.
      // The first match counts, and an id found nowhere leaves the index at 0.
      paper = model + i;
      found = true;
    }
  }
  return a == k && b == paper ? 1 : 0;
}

// Either the paper's own flag or bit 32 of the current paper kind is enough.
int CData::IsPaperDuplexFlagged() {
  if (CurrentPaperFlags() & 0x80000) return 1;
  return TestPaperKindDword12(GetCurrentPaperKindIndex(), 32);
}
