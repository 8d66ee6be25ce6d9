// The binding margin range, the duplex kind and binding edge setters, the
// binding defaults and the layout restriction tests.
#include "driver/settings/data.h"

namespace {

std::uint32_t SourceAt(std::int32_t index) { return index < 0 ? 0x10000u : static_cast<std::uint32_t>(index); }

}  // namespace

int CData::GetBindingMarginRange(std::uint16_t* minimum, std::uint16_t* maximum) {
  if (minimum == nullptr || maximum == nullptr) return 0;
  const bool mm = IsMillimetreUnit() != 0;
  const auto fixed = [&] {
    *minimum = mm ? 30 : 12;
    *maximum = mm ? 300 : 118;
    return 1;
  };
  if (IsBindingActive()) return fixed();
  std::int32_t m[4] = {0, 0, 0, 0};
  GetPaperMargins(GetDmOutputPaper(), 0, m);
  const std::int32_t orientation = GetDmOrientation(), layout = GetDmLayout();
  const bool rotated = (orientation == 2 && layout != 2) || (orientation == 1 && layout == 2);
  const std::uint32_t edge = GetDmBindingEdge();
  const std::int32_t e = edge == 1 ? (rotated ? m[3] : m[2]) : edge == 2 ? (rotated ? m[2] : m[1]) : (rotated ? m[1] : m[0]);
  std::int32_t g = (e * 254 + 180) / 360;
  if (TestModelFlags('D', 0x4000) && IsDuplexKindBitSet() && edge == 1 && rotated) g = 160;
  if (g < 30) return fixed();
  const std::int32_t h = (g * 100 + 127) / 254;
  if (g <= 300) {
    *minimum = static_cast<std::uint16_t>(mm ? g : h);
    *maximum = mm ? 300 : 118;
  } else {
    *minimum = *maximum = static_cast<std::uint16_t>(mm ? g : h);
  }
  return 1;
}

void CData::SetDuplexKindCode(int code) {
  if (code == 0) {
    SetDuplex(1);
    return;
  }
  if (code < 1 || code > 3) return;
  SetDuplex(2);
  SetBitsDmDuplexFlags(0x265, 0);
  if (code == 2) SetBitsDmDuplexFlags(4, 1);
  if (code == 3) SetBitsDmDuplexFlags(0x20, 1);
}

void CData::SetBindingEdgeTo(std::uint16_t edge) {
  SetDmBindingEdge(edge);
  ApplyDuplexDirectionRule();
  RecomputeGeometry();
}

void CData::SetMillimetreUnit(std::uint32_t margin) {
  SetBitsDmDuplexFlags(0x10, 1);
  SetBindingMargin(static_cast<std::uint16_t>((margin * 127 + 25) / 50));
}

void CData::SetInchUnit(std::uint32_t margin) {
  SetBitsDmDuplexFlags(0x10, 0);
  SetBindingMargin(static_cast<std::uint16_t>((margin * 100 + 127) / 254));
}

void CData::BindingDefault() {
  SetBitsDmDuplexFlags(1, 1);
  SetBits456(0x100, 0);
  SetDmLayout(1);
  RecomputeGeometry();
  ApplyDuplexRules();
}

void CData::BindingReset() {
  if (IsBindingActive()) SetBitsDmDuplexFlags(0x201, 0);
  const std::uint32_t edge = GetDmBindingEdge();
  SetDmBindingEdge(edge <= 2 ? static_cast<std::uint16_t>(edge) : 0);
  ApplyDuplexRules();
}

int CData::IsLayoutRestricted() {
  bool s = (SourceWord(SourceAt(GetDmSourceIndex()), true) & 0x1000) != 0;
  if (IsBorderlessSource() || HasSourceFlag800Only()) s = false;
  const std::uint32_t a = PaperCategory(GetDmPaperSize()), b = PaperCategory(GetDmOutputPaper());
  return s || a == 2 || a == 3 || b == 2 || b == 3 ? 1 : 0;
}

int CData::ApplyLayoutRestriction() {
  bool s = (SourceWord(SourceAt(GetDmSourceIndex()), true) & 0x1000) != 0;
  if (IsPosterLayout() && (IsBorderlessSource() || HasSourceFlag800Only())) s = false;
  if (IsCurrentPaperSquare() && GetDmLayout() >= 2) s = true;
  const std::uint32_t a = PaperCategory(GetDmPaperSize()), b = PaperCategory(GetDmOutputPaper());
  if (!(s || a == 2 || a == 3 || b == 2 || b == 3)) return 0;
  SetDmLayout(1);
  SetBits456(0x40, 0);
  return 1;
}

int CData::IsPaperAspectBelow2() {
  std::int32_t w = 0, h = 0;
  GetOutputPaperSize(&w, &h);
  const std::int32_t longer = w > h ? w : h, shorter = w > h ? h : w;
  return longer > shorter && longer < 2 * shorter ? 1 : 0;
}

int CData::IsPaperLandscapeShaped() {
  std::int32_t w = 0, h = 0;
  GetOutputPaperSize(&w, &h);
  if (GetDmOrientation() == 2) return w < h ? 1 : 0;
  return h < w ? 1 : 0;
}

void CData::ResetDuplexAndCollate() {
  if (IsDuplexKindBitSet()) SetBitsDmDuplexFlags(4, 0);
  if (IsDuplexOn()) {
    BindingReset();
    SetDuplex(1);
  }
  if (TestModelFlags('C', 0x80)) {
    SetDmCollate(0);
    SetRotate180(0);
    SetBits456(0x80, 0);
  }
}
