// The follow-up rules that the change operations run at their places: the
// mode matching, the mode options, the data-file profiles and the page
// geometry. Until those land, each leaves the record as it is.
#include "driver/settings/data.h"

void CData::RecomputeGeometry() {}
void CData::PlaceWatermark() {}
void CData::ApplyColourChange(int, std::int32_t) {}
void CData::ApplyQualityLookup(std::int32_t) {}
void CData::ApplySelectionMethodRules(std::int32_t) {}
void CData::ApplyPaperKindChange(std::int32_t) {}
void CData::ApplyColourCorrectionMethod(std::int32_t) {}
void CData::RematchModeOption(int, std::int32_t) {}
void CData::RematchMode(int, std::int32_t) {}
void CData::SelectDataFileProfiles() {}
void CData::ApplyPaperDependentOption() {}
std::uint16_t CData::GetDefaultSubMode() { return static_cast<std::uint16_t>(Get346()); }

// The base margins of the paper: the table-1 record that the paper's word
// +30 (the alternative margins, with bit 2 at 884 or bit 128 at 468) or +28
// names. The geometry's adjustments come with the page geometry.
int CData::GetPaperMargins(std::int32_t paper_id, int, std::int32_t* margins4) {
  if (margins4 == nullptr) return 0;
  for (int i = 0; i < 4; ++i) margins4[i] = 0;
  const bool alternative = TestBits884(2) || TestBits468(128);
  const std::int32_t source = GetDmSourceIndex();
  const std::uint32_t k = source < 0 ? 0x10000u : static_cast<std::uint32_t>(source);
  std::uint16_t index = 0;
  std::int32_t entry = -1;
  if (FindItemIndexByValue(0, paper_id, &index, k) || FindItemIndexByValue(3, 256, &index, k)) {
    std::int32_t word = 0;
    if (alternative ? GetPaper56Word30(index, &word) : GetPaper56Word28(index, &word)) entry = word;
  }
  if (paper_id >= 768 && FindUcfEntry(0, paper_id, &index, k)) {
    std::int32_t word = 0;
    if (alternative ? CUcf::GetPaperWord30(index, &word) : CUcf::GetPaperWord28(index, &word)) entry = word;
  }
  if (entry < 0 || entry > 0xFFFF) return 0;
  return CopyTable16Block0(static_cast<std::uint16_t>(entry), margins4, 16);
}
