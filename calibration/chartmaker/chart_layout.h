#pragma once
// Composition of a chart page into items: gradation and identification
// patches on the settings' grid, frames, the title and the information text.
// Functions return 0 or a negative result code (-2, -3, -8).
#include <cstdint>
#include <memory>
#include <vector>

#include "calibration/chartmaker/chart_id.h"
#include "calibration/chartmaker/chart_items.h"
#include "calibration/datafiles/tiff_settings.h"

namespace zel::chart {

using ItemList = std::vector<std::unique_ptr<CInfo>>;

// What a chart takes from a settings file once it is read, without the
// file's text and lines.
struct ChartSettings {
  explicit ChartSettings(const CTiffSettings& s);
  bool Complete(CTiffSettings::Section s) const { return complete[s]; }

  bool complete[CTiffSettings::kSectionCount] = {};
  TiffChartGrid chart;
  TiffPatchPlacement patch, id_patch;
  TiffTextBox text, id_text;
  std::vector<TiffDuty> duty;
  std::vector<TiffFrame> frames;
};

// Places n patches from cell `Offset` on; row k takes the first value_count
// numbers of values[k]. With bars each patch gets a black top and bottom bar.
int AddGridPatches(const int32_t* const* values, const TiffChartGrid& grid, const TiffPatchPlacement& placement,
                   uint16_t value_count, int n, bool bars, ItemList& items);
int AddFrame(const TiffFrame& frame, int32_t unit, uint16_t value_count, ItemList& items);
// A text box's size must lie in 0 to 72 points (-8 otherwise).
int AddText(const char16_t* text, const TiffTextBox* box, int32_t unit, uint16_t value_count, ItemList& items);

// The items of one calibration chart page.
int ComposeCalibrationPage(const NCBChartRequest& request, const int32_t* const* rows, const ChartSettings& settings,
                           const ChartIdentification& id, uint16_t ink_count, int patch_count, ItemList& items);

}  // namespace zel::chart
