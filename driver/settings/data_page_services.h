#pragma once
// Settings queries and changes that the main page, its groups and the
// quality details dialog ask of the settings object, over the settings
// model's own operations: the combination check of a paper source, the
// print-mode selection by quality class or level, the level of the current
// quality mode and the paper-source record tests.
#include <cstdint>

class CData;

namespace PageSettings {

// Members a caller gives itself; the others come from the settings.
inline constexpr std::uint16_t kGivenMedia = 0x10, kGivenMode = 0x20, kGivenSource = 0x40, kGivenOutputSize = 0x80,
                               kGivenPaperSize = 0x100;
struct ConflictRequest {
  std::uint16_t flags = 0;
  std::int32_t paperSize = 0;
  std::int32_t outputSize = 0;
  std::int32_t mediaIndex = 0;
  std::int32_t modeIndex = 0;
  std::int32_t source = 0;
};
// What the source does not allow: 0x10 the paper type, 0x20 the print
// mode, 0x40 the output paper size, 0x80 the paper size (1 and 2: the print
// and user settings).
std::uint32_t CheckConflicts(CData& d, const ConflictRequest& request);

// Selects the print mode of media, quality class (0 detailed, 1, 2),
// level, colour mode, selection kind and smoothing (the mode record's
// smoothing word; -1 keeps each); with out, only the quality mode record
// index it would give, nothing changed.
int SelectPrintMode(CData& d, std::int32_t media, std::int32_t quality_class, std::int32_t level, std::int32_t colour,
                    std::int32_t kind, std::uint16_t* out, std::int32_t smoothing = -1);

// The quality mode record of the current print mode in the colour mode's
// table (colour 1, colour 2, the others); with two_tables colour 2 takes
// the others' table.
std::uint16_t CurrentQualityMode(CData& d, bool two_tables);
// The level word (1-based) of the current quality mode record; 0 when none.
std::int32_t CurrentLevel(CData& d);
// The level word of a quality mode record in the current colour mode.
std::int32_t LevelOfMode(CData& d, std::uint16_t mode);
// The number of quality levels of the model: the highest level word of its
// mode records (at most 16); 0 without model data.
std::uint32_t QualityLevelCount(CData& d);
// The bidirectional kind of the current quality mode record (0 or 3 the
// user's choice, 1 or 2 fixed); -1 without one.
std::int32_t CurrentBidirKind(CData& d);

// Paper-source records.
std::uint32_t SourceCount(CData& d);
int SourceFlags8(CData& d, std::uint32_t source, std::uint32_t mask);
int SourceFlags12(CData& d, std::uint32_t source, std::uint32_t mask);
int IsBorderlessSource(CData& d, std::uint32_t source);
// The source's name: string 1530 plus this.
std::int32_t SourceNameNumber(CData& d, std::uint32_t source);
// The source a paper type falls back to (0 for an unknown type).
std::int32_t MediaSourceFallback(CData& d, std::uint32_t media_index);
std::int32_t CurrentSource(CData& d);
// Stores the source and runs the dependent rules.
void SelectSourceIndex(CData& d, std::int32_t source);

// Duplex: the model has the unit (kind 2 or 3), and the address-side state
// (duplex kind 3 on its address side) in which the source follows the job.
int ModelHasDuplex(CData& d);
int IsAddressSideDuplex(CData& d);

// Item 13 back to the default gamma of the current settings, when it is
// among the allowed values.
void ResetGammaToDefault(CData& d);

// The model's ink list by gauge position: the ink-set key of the model
// entry in force (16 bytes); false when there is none.
bool GetInkList(CData& d, std::uint8_t out[16]);

// Bit 4 of the dword at byte 428: bidirectional printing.
int IsBidirOn(CData& d);

}  // namespace PageSettings
