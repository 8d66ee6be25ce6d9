// The follow-up rules that the change operations run at their places: the
// mode matching, the mode options, the data-file profiles and the page
// geometry. Until those land, each leaves the record as it is.
#include "driver/settings/data.h"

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

