#pragma once
// Renders a chart image job: reads the base chart, draws the items into its
// samples in list order and writes the output. Returns a renderer code.
#include "calibration/chartmaker/chart_items.h"
#include "calibration/chartmaker/make_tiff_file.h"

namespace zel::chart {

class CNCBMakeTiff {
 public:
  CNCBMakeTiff() = default;
  virtual ~CNCBMakeTiff() = default;

  int Render(ChartImageJob& job);

  // Converts the item's geometry to pixels with the image's resolution.
  void PrepareRect(CInfoRect& rect) const;
  void PrepareText(CInfoText& text) const;
  int DrawRect(CInfoRect& rect);

  CMakeTiffFile& file() { return file_; }

 private:
  CMakeTiffFile file_;
};

// Values for an outline drawn in the colour that stands out from the pixel
// with these samples (b: 7 entries, c: at least 7 entries, all set here).
void ComplementaryColour(const int* b, uint16_t count, int32_t* c);

}  // namespace zel::chart
