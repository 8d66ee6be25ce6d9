// Mode options and colour correction defaults: what the colour-mode block
// of the current mode's variant forces, allows and starts with, applied to
// the print option bits, the 2-bit option, the correction method and its
// sub-mode; and the refreshes that run these rules after a mode change.
#include <cstring>
#include <iterator>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

namespace {

// The allowed-value bit of each value of the 2-bit option (+18).
constexpr std::uint16_t kOptionBit[4] = {8, 2, 4, 1};
// The order in which the 2-bit option moves from each value.
constexpr std::uint16_t kOptionOrder[4][4] = {{0, 3, 1, 2}, {1, 3, 2, 0}, {2, 3, 1, 0}, {3, 1, 2, 0}};
// The bit of +22 that lets method 1 stand with each value of the 2-bit option.
constexpr std::uint16_t kMethod1Bit[4] = {4, 16, 32, 8};

// Without a private record nothing is stored. Copying the two bytes avoids a cast of the byte
// pointer to a 16-bit one.
void StoreWord422(std::uint8_t* record, std::int16_t value) {
  if (record) std::memcpy(record + 422, &value, sizeof value);
}

}  // namespace

// An offset that is negative or would read past the end of the block gives 0, the same as a stored
// 0, so callers can't tell the two apart.
std::uint16_t CData::ColourBlock::Word(int offset) const {
  std::uint16_t v = 0;
  if (offset >= 0 && offset + 2 <= static_cast<int>(sizeof bytes)) std::memcpy(&v, bytes + offset, sizeof v);
  return v;
}

// Returns 1 with the block filled, or 0 with the block untouched. On 0 the callers must not read
// any word of it, since their local block is then not filled.
int CData::ReadColourBlock(ColourBlock* block) {
  if (block == nullptr) return 0;
  const std::int32_t colour = Get340();
  if (colour < 0 || colour > 2) return 0;
  std::uint32_t n = 0;
  GetModeCount(&n);
  const std::uint32_t current = CurrentModeRecordIndex();
  if (current >= n) return 0;
  // Colours 0, 1 and 2 test bits 1, 2 and 8 of the mode's word: colour 2 skips bit 4, so a plain
  // shift by the colour would be wrong.
  const std::uint32_t bit = colour == 0 ? 1 : (colour == 1 ? 2 : 8);
  std::uint16_t variant = 0;
  if (!TestMode320Word48(static_cast<std::uint16_t>(current), bit) ||
      !FindModeVariant(static_cast<std::uint16_t>(current), colour, &variant))
    return 0;
  std::uint8_t rec[320];
  // The record read is the variant's, not the current mode's. It holds three colour blocks: colour
  // 1 at 56, colour 0 at 144 and colour 2 at 232.
  if (!ReadModeRecord(variant, rec)) return 0;
  std::memcpy(block->bytes, rec + (colour == 1 ? 56 : (colour == 0 ? 144 : 232)), sizeof block->bytes);
  return 1;
}

// ---- Option bits ----

void CData::ApplyVariantOptionBits() {
  std::uint16_t variant = 0;
  std::uint32_t f = 0;
  std::uint32_t n = 0;
  GetModeCount(&n);
  const std::uint32_t current = CurrentModeRecordIndex();
  if (current >= n || !FindModeVariant(static_cast<std::uint16_t>(current), Get340(), &variant) ||
      !GetMode320Dword20(variant, &f))
    return;
  // Two flags drive each option bit and the clearing one is applied last: with f = 48 (16 and 32)
  // bit 2 is set and then cleared.
  if (f & 16) SetBits428(2, 1);
  if (f & 32) SetBits428(2, 0);
  if (f & 64) SetBits428(1, 1);
  if (f & 128) SetBits428(1, 0);
}

// Forced values of words 10 and 12 apply for any how. With 1 the block's starting values apply
// too; with 2 the present 428 bits are taken, so both words end up with the same bits 1 and 2.
void CData::ReapplyOptions(int how) {
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  const std::uint16_t h = block.Word(10), q = block.Word(12);
  int g = 0, f = 0;
  if (how == 2) {
    g = TestBits428(1) ? 1 : 2;
    f = TestBits428(2) ? 1 : 2;
  } else if (how == 1) {
    // The two words code their starting values differently: off is 2 in word 12 but 3 in word 10,
    // while 0 means on in both. Word 10 = 3 gives g = 2, which clears bit 1 in 428 and 432.
    if (q == 2) f = 2;
    else if (q == 0) f = 1;
    if (h == 3) g = 2;
    else if (h == 0) g = 1;
  }
  if (h == 1 || g == 1) {
    SetBits428(1, 1);
    SetBits432(1, 1);
  }
  if (h == 2 || g == 2) {
    SetBits428(1, 0);
    SetBits432(1, 0);
  }
  if (q == 1 || q == 4 || f == 1) {
    SetBits428(2, 1);
    SetBits432(2, 1);
  }
  if (q == 3 || q == 5 || f == 2) {
    SetBits428(2, 0);
    SetBits432(2, 0);
  }
}

void CData::ApplyOptionBit4Rule(int argument) {
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  // Values 1 and 2 force the bit on or off whatever the argument. Values 0 and 3 are starting
  // values and count with argument 0 only, so a refresh that passes 1 keeps the user's choice.
  switch (block.Word(8)) {
    case 0:
      if (argument == 0) SetBits428(4, 1);
      break;
    case 3:
      if (argument == 0) SetBits428(4, 0);
      break;
    case 1: SetBits428(4, 1); break;
    case 2: SetBits428(4, 0); break;
    default: break;
  }
}

void CData::ApplyOptionBit8Rule() {
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  if (block.Word(14) == 1) SetBits428(8, 1);
  if (block.Word(14) == 2) SetBits428(8, 0);
}

void CData::ApplyModeOptionDefaults() {
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  const std::uint16_t allowed = block.Word(18);
  const std::uint32_t option = Get342();
  // A disallowed value moves to the first allowed one in its row. With option 0 and allowed = 6,
  // bit 8 is missing; the row 0, 3, 1, 2 tries 3 (bit 1, missing) and then 1 (bit 2, present), so
  // 1 is stored. If none is allowed the option stays.
  if (option <= 3 && !(allowed & kOptionBit[option])) {
    for (std::uint16_t value : kOptionOrder[option]) {
      if (allowed & kOptionBit[value]) {
        Set342(value);
        break;
      }
    }
  }
  std::uint32_t f = 0;
  std::uint32_t n = 0;
  GetModeCount(&n);
  const std::uint32_t current = CurrentModeRecordIndex();
  // These flags come from the current mode's own record, whereas ApplyVariantOptionBits reads them
  // from the variant.
  if (current < n) GetMode320Dword20(static_cast<std::uint16_t>(current), &f);
  const std::uint16_t w10 = block.Word(10), w12 = block.Word(12), w8 = block.Word(8);
  if (w10 == 1) SetBits428(1, 1);
  if (w10 == 2) SetBits428(1, 0);
  if (w12 == 1 || w12 == 4) SetBits428(2, 1);
  if (w12 == 3 || w12 == 5) SetBits428(2, 0);
  // The mode flags follow the block words and so win over them: word 12 = 1 sets bit 2, but flag
  // 32 clears it again.
  if (f & 16) SetBits428(2, 1);
  if (f & 32) SetBits428(2, 0);
  if (w8 == 1) SetBits428(4, 1);
  if (w8 == 2) SetBits428(4, 0);
  if (f & 1) SetBits428(4, 1);
  if (f & 2) SetBits428(4, 0);
  // Must follow the choice of the 2-bit option above, because method 1 is checked against its
  // final value.
  CheckCorrectionMethod();
  Set432(Get428() & 3);
}

// ---- Correction method and sub-mode ----

void CData::ResetToMethod0() {
  // The method has to be stored first: GetDefaultSubMode looks it up again to pick the word, here
  // the one at 30.
  Set344(0);
  SetDmICMMethod(3);
  SetItem(12, GetDefaultSubMode());
}

void CData::CheckCorrectionMethod() {
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  const std::uint16_t d = block.Word(22);
  const std::uint32_t o = Get342();
  switch (Get344()) {
    // With option value 2, for example, method 1 stands only if word 22 has bit 32. An option
    // above 3 has no bit and resets the method.
    case 1:
      if (o > 3 || !(d & kMethod1Bit[o])) ResetToMethod0();
      break;
    case 2:
      if (!(d & 2)) ResetToMethod0();
      break;
    case 6:
      // Method 6 isn't reset to 0 here; item 7 takes the replacement from word 24 of the block.
      if (!(d & 0x200)) SetItem(7, block.Word(24));
      break;
    case 7:
      if (!(d & 0x400)) {
        ResetToMethod0();
        // Runs after the reset, so it looks for the adjustment record of method 0.
        ApplyColourAdjustmentFromPrintSettings();
      }
      break;
    default: break;
  }
}

std::uint16_t CData::GetDefaultSubMode() {
  const std::uint32_t method = Get344();
  // Method 4 has the fixed sub-mode 3 and needs no colour block; methods without a word of their
  // own give 0.
  if (method == 4) return 3;
  int offset = 0;
  switch (method) {
    case 0: offset = 30; break;
    case 1: offset = 34; break;
    case 2: offset = 32; break;
    case 3: offset = 36; break;
    case 6: offset = 38; break;
    case 7: offset = 40; break;
    default: return 0;
  }
  ColourBlock block;
  // Without a block for the mode the sub-mode stays as it is.
  if (!ReadColourBlock(&block)) return static_cast<std::uint16_t>(Get346());
  return block.Word(offset);
}

void CData::RederiveSubMode() {
  const std::uint32_t method = Get344();
  if (method == 4 || method == 5 || method > 7) return;
  ColourBlock block;
  if (!ReadColourBlock(&block)) return;
  const std::uint32_t sub = Get346();
  // Word 28 holds one bit for each allowed sub-mode: sub-mode 3 is kept if bit 8 is set. Sub-modes
  // from 16 up have no bit and are derived anew.
  if (sub < 16 && (block.Word(28) & (1u << sub))) return;
  SetItem(12, GetDefaultSubMode());
}

void CData::ApplyColourCorrectionMethod(std::int32_t m) {
  const std::uint32_t method = Get344();
  switch (m) {
    case 0:
      // Sub-mode 3 is the one method 4 gets, so method 0 found with it is set up again although
      // the method itself doesn't change.
      if (method != 0 || Get346() == 3) {
        Set344(0);
        SetDmICMMethod(3);
        SetItem(12, GetDefaultSubMode());
        SelectDataFileProfiles();
      }
      break;
    case 1:
      if (method != 1) {
        Set344(1);
        SetItem(12, GetDefaultSubMode());
        Set340(1);
        SetDmICMMethod(2);
        SetDmICMIntent(2);
        SetDmMediaType(CurrentPaperKindCode());
      }
      break;
    case 2:
      if (method != 2) {
        // Colour 1 is stored before the sub-mode is derived, so the default comes from the block
        // of colour 1.
        Set340(1);
        Set344(2);
        SetItem(12, GetDefaultSubMode());
        SetDmICMMethod(3);
        SetBits370(1, 0);
      }
      break;
    case 3:
      if (method != 3) {
        Set344(3);
        SetDmICMMethod(3);
        SetItem(12, GetDefaultSubMode());
      }
      break;
    case 4:
      if (!(method == 4 && Get346() == 3)) {
        Set344(4);
        SetDmICMMethod(3);
        SetItem(12, GetDefaultSubMode());
        StoreWord422(CDevMode::GetPrivateRecord(), 0);
      }
      break;
    case 6:
      if (method != 6) {
        Set344(6);
        SetItem(12, GetDefaultSubMode());
        SetDmICMMethod(3);
      }
      break;
    default: break;
  }
  // Runs for any m, even when the method was already in place or m matched no case.
  RecomputeGeometry();
}

void CData::ApplyColourAdjustmentFromPrintSettings() {
  std::uint32_t a = 0;
  GetCountA(&a);
  // The index is passed as 16 bits; without the second bound, i = 65536 would wrap and read record
  // 0 again.
  for (std::uint32_t i = 0; i < a && i <= 0xFFFF; ++i) {
    std::uint8_t rec[128];
    if (!CopyCfg128Block0(static_cast<std::uint16_t>(i), rec, sizeof rec)) continue;
    const auto kind = zel::drv::ReadField<std::uint32_t>(rec, 8);
    const auto colour = zel::drv::ReadField<std::int16_t>(rec, 12);
    const auto method = zel::drv::ReadField<std::uint16_t>(rec, 16);
    // Kind, colour and method must all match, and the first such record ends the search. Without a
    // match the present adjustment stays.
    if (kind != Get336() || colour != Get340() || method != Get344()) continue;
    SetItem(12, GetDefaultSubMode());
    Set350(zel::drv::ReadField<std::uint16_t>(rec, 22));
    // 372, 374, ... 396 from +44, +46, ... +68: the block's own places.
    if (std::uint8_t* record = CDevMode::GetPrivateRecord()) std::memcpy(record + 372, rec + 44, 26);
    return;
  }
}

void CData::ApplyPaperDependentOption() {
  bool on = TestBits468(1) != 0;
  if (!on) on = (CurrentPaperFlags() & 1) != 0;
  if (!on) {
    std::uint32_t n = 0;
    GetModeCount(&n);
    const std::uint32_t current = CurrentModeRecordIndex();
    on = current < n && TestMode320Dword20(static_cast<std::uint16_t>(current), 512);
  }
  SetBits460(8, on ? 1 : 0);
}

// ---- Refreshes ----

void CData::RefreshDependentSettings() {
  ApplyVariantOptionBits();
  ReapplyOptions(1);
  ApplyOptionBit4Rule(1);
  // The starting values apply only with selection method 0; otherwise the forced values set above
  // are all that is imposed. The bit 8 rule follows in either case.
  if (GetDmSelectionMethod() == 0) ApplyModeOptionDefaults();
  ApplyOptionBit8Rule();
}

int CData::ReselectMatchingItem() {
  // Cleared before the search and set again on a match, so a return of 0 leaves it cleared.
  all_modes_ = 0;
  std::uint8_t rec[320];
  // Bytes 30 and 31 form a signed word, low byte first: FE FF gives -2. An unreadable record makes
  // the wanted quality 0.
  const std::int16_t wanted = ReadModeRecord(GetCurrentModeIndex(), rec)
                                  ? static_cast<std::int16_t>(rec[30] | (rec[31] << 8))
                                  : std::int16_t{0};
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint32_t kind = 0;
    std::int32_t quality = 0;
    if (!GetMode320Dword12(static_cast<std::uint16_t>(i), &kind) ||
        !GetMode320Word0(static_cast<std::uint16_t>(i), &quality) || kind != Get336() || quality != wanted)
      continue;
    Set334(wanted);
    all_modes_ = 1;
    RefreshDependentSettings();
    return 1;
  }
  return 0;
}

void CData::SyncListIndex13() {
  std::uint32_t count = 0;
  std::uint16_t list[5] = {};
  int is_long = 0, fixed = 0;
  if (!GetAllowedValueList(0, 0, &count, list, &is_long) || count == 0) return;
  const std::uint32_t gamma = GetDefaultGamma(0, 0, &fixed);
  // Item 13 takes the position in the list, not the gamma value. The second bound keeps the loop
  // inside the five-entry array if count is larger; a gamma not in the list changes nothing.
  for (std::uint32_t i = 0; i < count && i < std::size(list); ++i) {
    if (list[i] == gamma) {
      SetItem(13, static_cast<std::uint16_t>(i));
      return;
    }
  }
}
