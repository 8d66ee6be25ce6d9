// Print mode matching: the best-match search over the mode records, the
// print-setting lookups of the three groups, and the rules that keep the
// print-setting block on a valid print-setting and mode record after a
// colour, paper-kind, selection-method or mode-option change.
#include <cstring>

#include "driver/settings/data.h"
#include "driver/settings/record_bytes.h"

using zel::drv::ReadField;

namespace {

std::uint16_t Index16(std::uint32_t i) { return static_cast<std::uint16_t>(i); }

// The colour-mode bit of a mode record's +48 word.
std::uint32_t ColourBit(std::int32_t colour) { return colour == 0 ? 1 : (colour == 2 ? 8 : 2); }

// The offset of a mode record's variant quality id for a colour mode.
int VariantOffset(std::int32_t colour) { return colour == 0 ? 52 : (colour == 2 ? 54 : 50); }

std::int16_t DmColorFor(std::int32_t colour) { return colour == 0 ? 1 : 2; }

}  // namespace

// ---- Mode records ----

bool CData::ReadModeRecord(std::uint32_t index, std::uint8_t* rec320) {
  return index <= 0xFFFF && CopyRecord(cfgdat::Kind::Mode, Index16(index), rec320, 320) == 1;
}

bool CData::FindModeVariant(std::uint16_t mode, std::int32_t colour, std::uint16_t* variant) {
  std::uint8_t rec[320];
  if (!ReadModeRecord(mode, rec)) return false;
  const std::uint32_t kind = ReadField<std::uint32_t>(rec, 12);
  const auto quality = ReadField<std::int16_t>(rec, VariantOffset(colour));
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t i = 0; i < n && i <= 0xFFFF; ++i) {
    std::uint8_t other[320];
    if (!ModeVisible(Index16(i)) || !ReadModeRecord(i, other)) continue;
    if (ReadField<std::uint32_t>(other, 12) == kind && ReadField<std::int16_t>(other, 0) == quality) {
      *variant = Index16(i);
      return true;
    }
  }
  return false;
}

std::uint32_t CData::CurrentPaperKindCode() {
  std::uint32_t kind = 0;
  GetPaperKindDword0(GetCurrentPaperKindIndex(), &kind);
  return kind;
}

// ---- Best match ----

int CData::MatchBestMode(std::uint32_t mask, std::uint32_t want, std::uint32_t kind_index, std::int32_t level,
                         std::int32_t group, std::uint16_t start) {
  const std::int32_t colour = Get340();
  if (level >= 0) {
    std::int32_t code = 0;
    if (GetLevel8Word0(Index16(static_cast<std::uint32_t>(level)), &code) && code == 14 && colour == 0) --level;
  }
  int best_score = 0;
  std::uint16_t best = start;
  std::uint32_t n = 0;
  GetModeCount(&n);
  auto raise = [&](int score, std::uint16_t i) {
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  };
  const std::uint32_t colour_bit = colour == 0 ? 1 : (colour == 1 ? 2 : (colour == 2 ? 8 : 0));
  for (std::uint32_t at = 0; at < n && at <= 0xFFFF; ++at) {
    const std::uint16_t i = Index16(at);
    std::uint8_t rec[320];
    if (!ModeVisible(i) || !IsModeAllowedForSource(i, GetDmDefaultSource()) || !ReadModeRecord(i, rec)) continue;
    const std::uint32_t f = ReadField<std::uint32_t>(rec, 20);
    const bool c = (ReadField<std::uint16_t>(rec, 48) & colour_bit) != 0;
    const bool m = GetModePaperKindIndex(i) == kind_index;
    if (want != 0 && !(((f & mask) & want) != 0 && c && m)) continue;
    raise(1, i);
    if (!c) continue;
    raise(2, i);
    if (kind_index != 0xFFFF && !m) continue;
    raise(3, i);
    if (level != -1 && ReadField<std::int16_t>(rec, 4) != level) continue;
    raise(4, i);
    if (group != -1 && ReadField<std::int16_t>(rec, 6) != group) continue;
    raise(5, i);
    if (want != 0) {
      const std::uint32_t x = want ^ f;
      if (((want & 0xC0) && (x & 0xC0)) || ((want & 0x30) && (x & 0x30)) || ((want & 0x03) && (x & 0x03)))
        continue;
    }
    raise(6, i);
    std::uint16_t variant = 0;
    if ((f & 0x40) && FindModeVariant(i, colour, &variant) && TestMode320Dword20(variant, 0x40)) raise(7, i);
    if (level == -1 || ReadField<std::int16_t>(rec, 0) == Get334()) {
      SelectModeRecord(i);
      return best_score;
    }
  }
  SelectModeRecord(best);
  return best_score;
}

void CData::ApplyModeColourFallback(std::uint32_t kind_index) {
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t at = 0; at < n && at <= 0xFFFF; ++at) {
    const std::uint16_t i = Index16(at);
    if (!ModeVisible(i) || GetModePaperKindIndex(i) != kind_index) continue;
    if (TestMode320Word48(i, 2)) {
      Set340(1);
      CDevMode::SetDmColor(2);
    } else if (TestMode320Word48(i, 1)) {
      Set340(0);
      CDevMode::SetDmColor(1);
    } else if (TestMode320Word48(i, 8)) {
      Set340(2);
      CDevMode::SetDmColor(2);
    }
    return;
  }
}

void CData::RematchMode(int kind, std::int32_t value) {
  std::uint32_t kind_index = 0;
  std::int32_t level = 0;
  std::uint8_t rec[320];
  if (kind == 6) {
    kind_index = GetCurrentPaperKindIndex();
    level = value;
  } else if (kind == 5) {
    kind_index = static_cast<std::uint16_t>(value);
    level = ReadModeRecord(CurrentModeRecordIndex(), rec) ? ReadField<std::int16_t>(rec, 4) : 0;
  }
  if (MatchBestMode(0xF3, 0, kind_index, level, -1, 0) < 3) {
    ApplyModeColourFallback(kind_index);
    MatchBestMode(0xF3, 0, kind_index, level, -1, 0);
  }
  ApplyVariantOptionBits();
  ReapplyOptions(2);
  ApplyOptionBit4Rule(1);
  if (GetDmSelectionMethod() == 0) ApplyModeOptionDefaults();
  ApplyOptionBit8Rule();
  if (kind == 5) CheckCorrectionMethod();
  if (kind == 6) RederiveSubMode();
}

// ---- Print-setting lookups ----

namespace {

struct Groups {
  std::uint32_t a = 0, b = 0, c = 0;
};

Groups ReadGroups(CData& data) {
  Groups g;
  data.GetCountA(&g.a);
  data.GetCountB(&g.b);
  data.GetCountC(&g.c);
  return g;
}

}  // namespace

void CData::RestoreColour() {
  if (previous_colour_ < 0 || previous_colour_ > 2) return;
  Set340(previous_colour_);
  CDevMode::SetDmColor(DmColorFor(previous_colour_));
}

bool CData::LookupPrintSetting(std::int32_t a, int t) {
  const Groups g = ReadGroups(*this);
  std::uint32_t b = 0;
  std::int32_t d = 0, c = 0;
  switch (t) {
    case 1:
    case 21: b = GetCurrentPaperKindIndex(); d = a; c = Get330(); break;
    case 2: b = GetCurrentPaperKindIndex(); d = Get340(); c = a; break;
    case 4: b = GetCurrentPaperKindIndex(); d = Get340(); c = 0; break;
    case 5: b = static_cast<std::uint16_t>(a); d = Get340(); c = Get330(); break;
    default: break;
  }
  auto find = [&](bool by_colour, bool by_level, std::uint16_t* out) {
    for (std::uint32_t i = 0; i < g.a && i <= 0xFFFF; ++i) {
      std::int32_t colour = 0, level = 0;
      if (GetPrintSettingPaperKindIndex(Index16(i)) != b) continue;
      if (by_colour && (!GetCfg128Word12(Index16(i), &colour) || colour != d)) continue;
      if (by_level && (!GetCfg128Word2(Index16(i), &level) || level != c)) continue;
      *out = Index16(i);
      return true;
    }
    return false;
  };
  std::uint16_t found = 0;
  if ((t != 4 && t != 5 && find(true, true, &found)) || find(true, false, &found)) {
    SelectPrintSetting(found);
    return true;
  }
  if (t == 21) {
    for (std::uint32_t i = 0; i < g.a && i <= 0xFFFF; ++i) {
      std::int32_t colour = 0;
      if (GetCfg128Word12(Index16(i), &colour) && colour == d) {
        SelectPrintSetting(Index16(i));
        return true;
      }
    }
    RestoreColour();
    return false;
  }
  if (t == 1) {
    RestoreColour();
    return false;
  }
  if (find(false, false, &found)) {
    const std::int32_t before = Get340();
    SelectPrintSetting(found);
    if (Get340() != before) CDevMode::SetDmColor(DmColorFor(Get340()));
  }
  return true;
}

void CData::LookupPrintSettingByColour(std::int32_t colour, std::uint16_t kind_index) {
  const Groups g = ReadGroups(*this);
  auto find = [&](bool by_colour, std::uint16_t* out) {
    for (std::uint32_t i = 0; i < g.a && i <= 0xFFFF; ++i) {
      std::int32_t c = 0;
      if (GetPrintSettingPaperKindIndex(Index16(i)) != kind_index) continue;
      if (by_colour && (!GetCfg128Word12(Index16(i), &c) || c != colour)) continue;
      *out = Index16(i);
      return true;
    }
    return false;
  };
  std::uint16_t found = 0;
  if (!find(true, &found) && !find(false, &found)) return;
  const std::int32_t before = Get340();
  SelectPrintSetting(found);
  if (Get340() != before) CDevMode::SetDmColor(DmColorFor(Get340()));
  MarkPresetModified();
}

void CData::LookupGroupB(std::int32_t a, int t) {
  const Groups g = ReadGroups(*this);
  std::int32_t colour = Get340(), id = Get328();
  std::uint16_t kind_index = GetCurrentPaperKindIndex();
  switch (t) {
    case 5: kind_index = static_cast<std::uint16_t>(a); break;
    case 1: colour = a; break;
    case 3: id = a; break;
    default: return;
  }
  for (std::uint32_t i = g.a; i < g.a + g.b && i <= 0xFFFF; ++i) {
    std::int32_t c = 0, s = 0;
    if (!GetCfg128Word12(Index16(i), &c) || c != colour || !GetCfg128Word0(Index16(i), &s) || s != id) continue;
    if (t == 3) {
      std::uint32_t kind = 0;
      if (!GetCfg128Dword8(Index16(i), &kind) || kind != Get336()) continue;
    } else if (GetPrintSettingPaperKindIndex(Index16(i)) != kind_index) {
      continue;
    }
    SelectPrintSetting(Index16(i));
    return;
  }
  LookupPrintSettingByColour(colour, kind_index);
}

void CData::LookupGroupC(std::int32_t a, int t) {
  const Groups g = ReadGroups(*this);
  std::int32_t id = Get328();
  std::uint16_t kind_index = GetCurrentPaperKindIndex();
  switch (t) {
    case 5: kind_index = static_cast<std::uint16_t>(a); break;
    case 3: id = a; break;
    case 4: break;
    default: return;
  }
  const std::uint32_t from = g.a + g.b, to = g.a + g.b + g.c;
  auto find = [&](bool by_id, std::uint16_t* out) {
    for (std::uint32_t i = from; i < to && i <= 0xFFFF; ++i) {
      std::int32_t s = 0;
      if (GetPrintSettingPaperKindIndex(Index16(i)) != kind_index) continue;
      if (by_id && (!GetCfg128Word0(Index16(i), &s) || s != id)) continue;
      *out = Index16(i);
      return true;
    }
    return false;
  };
  std::uint16_t found = 0;
  if (find(t != 4, &found) || find(false, &found)) {
    SelectPrintSetting(found);
    return;
  }
  LookupPrintSettingByColour(1, kind_index);
}

void CData::ApplyQualityLookup(std::int32_t key) { LookupPrintSetting(key, 2); }

// ---- Colour, paper-kind and selection-method rules ----

void CData::ApplyChangeFollowUps() {
  ApplyIcmFields();
  ApplyResolutionRule();
  RecomputeGeometry();
}

void CData::ApplyColourChange(int kind, std::int32_t a) {
  previous_colour_ = Get340();
  if (a == previous_colour_) return;
  Set340(a);
  switch (GetDmSelectionMethod()) {
    case 1:
      if (!LookupPrintSetting(a, kind)) return;
      break;
    case 2:
      if (kind == 1 && a != 1) {
        Set340(a);
        SetSelectionMethod(1);
      }
      break;
    case 0:
      // A refused change has restored the colour: nothing else changes.
      if (!ApplyModeChange(kind, a)) return;
      break;
    default: break;
  }
  ApplyChangeFollowUps();
  if (a == 2 || previous_colour_ == 2) ApplyColourAdjustmentFromPrintSettings();
}

bool CData::SelectAnyModeForColour(std::int32_t colour) {
  std::uint32_t n = 0;
  GetModeCount(&n);
  for (std::uint32_t at = 0; at < n && at <= 0xFFFF; ++at) {
    const std::uint16_t i = Index16(at);
    if (!IsModeAllowedForSource(i, GetDmDefaultSource()) || !TestMode320Word48(i, ColourBit(colour))) continue;
    SelectModeRecord(i);
    RefreshDependentSettings();
    return true;
  }
  return false;
}

bool CData::ApplyModeChange(int t, std::int32_t a) {
  if (t == 1 || t == 21) {
    std::uint8_t rec[320];
    bool allowed = false;
    if (ReadModeRecord(CurrentModeRecordIndex(), rec)) {
      const std::uint16_t variant = FindModeByQuality(Get336(), ReadField<std::int16_t>(rec, VariantOffset(a)));
      std::uint8_t other[320];
      allowed = ReadModeRecord(variant, other) && ReadField<std::uint32_t>(other, 12) == Get336() &&
                ReadField<std::int16_t>(other, 0) == ReadField<std::int16_t>(rec, VariantOffset(a)) &&
                (ReadField<std::uint16_t>(other, 48) & ColourBit(a)) != 0;
    }
    if (!allowed && (t == 1 || !SelectAnyModeForColour(a))) {
      RestoreColour();
      return false;
    }
  }
  Set340(a);
  if (a == 0) Set344(0);
  if (a == 2) Set344(7);
  if (t == 4) {
    Set368(0);
  } else {
    if (t != 21 && Get452() != 5 && Get452() != 2) {
      LookupGroupB(a, 1);
      return true;
    }
    std::uint8_t rec[320];
    if (ReadModeRecord(CurrentModeRecordIndex(), rec)) Set334(ReadField<std::int16_t>(rec, VariantOffset(a)));
    ApplyModeOptionDefaults();
    SetItem(12, GetDefaultSubMode());
  }
  MarkPresetModified();
  return true;
}

void CData::ApplyPaperKindChange(std::int32_t v) {
  switch (GetDmSelectionMethod()) {
    case 0:
      if (Get452() == 5 || Get452() == 2)
        RematchMode(5, v);
      else
        LookupGroupB(v, 5);
      if (Get452() == 2) MarkPresetModified();
      break;
    case 1: LookupPrintSetting(v, 5); break;
    case 2: LookupGroupC(v, 5); break;
    default: break;
  }
  ApplyChangeFollowUps();
  if (Get340() == 2) ApplyColourAdjustmentFromPrintSettings();
}

void CData::ApplySelectionMethodRules(std::int32_t) {
  switch (GetDmSelectionMethod()) {
    case 1: LookupPrintSetting(Get340(), 4); break;
    case 2: LookupGroupC(0, 4); break;
    case 0: ApplyModeChange(4, Get340()); break;
    default: break;
  }
  ApplyChangeFollowUps();
}

// ---- Mode options ----

void CData::RematchModeOption(int kind, std::int32_t v) {
  std::uint8_t rec[320];
  const std::uint32_t current = CurrentModeRecordIndex();
  if (!ReadModeRecord(current, rec)) return;
  const auto level = ReadField<std::int16_t>(rec, 4);
  const auto group = ReadField<std::int16_t>(rec, 6);
  const std::uint16_t kind_index = GetCurrentPaperKindIndex();
  const int on = v != 0 ? 1 : 0;
  switch (kind) {
    case 14:
      SetBits428(1, on);
      SetBits432(1, on);
      MatchBestMode(0xC0, on ? 64 : 128, kind_index, level, group, Index16(current));
      break;
    case 15:
      SetBits428(4, on);
      MatchBestMode(0x03, on ? 1 : 2, kind_index, level, group, Index16(current));
      break;
    case 16:
      SetBits428(2, on);
      SetBits432(2, on);
      MatchBestMode(0x30, on ? 16 : 32, kind_index, level, group, Index16(current));
      break;
    case 17: MatchBestMode(0xF3, ReadField<std::uint32_t>(rec, 20) & 0xF3, kind_index, level, on, 0); break;
    default: return;
  }
  if (kind == 14) {
    ColourBlock block;
    const std::uint16_t h = ReadColourBlock(&block) ? block.Word(10) : 0;
    ReapplyOptions(h != 0 && h != 3 ? 1 : 2);
    ApplyOptionBit4Rule(1);
  } else if (kind == 17) {
    ReapplyOptions(2);
    ApplyOptionBit4Rule(1);
    RecomputeGeometry();
  } else {
    ReapplyOptions(2);
  }
}

// ---- Colour-matching fields and resolution ----

void CData::ApplyIcmFields() {
  if (Get344() == 1) {
    SetDmICMMethod(2);
    SetDmICMIntent(2);
  } else if (GetDmFields() & 0x800000) {
    SetDmICMMethod(3);
  }
  SetDmMediaType(CurrentPaperKindCode());
}

void CData::ApplyResolutionRule() {
  std::uint8_t rec[320];
  if (!ReadModeRecord(CurrentModeRecordIndex(), rec)) return;
  std::uint32_t x = ReadField<std::uint16_t>(rec, 40), y = ReadField<std::uint16_t>(rec, 42);
  if (x == 0 || y == 0) x = y = 360;
  if (IsPosterLayout() && x == y && (x == 720 || x == 540)) {
    x /= 2;
    y /= 2;
  }
  SetDmPrintQuality(static_cast<std::int16_t>(x));
  SetDmYResolution(static_cast<std::int16_t>(y));
  SetDmResolution(x, y);
  const std::uint32_t pair[2] = {x, y};
  SetGeometry800(pair);
}
