#pragma once
// PageImageableSize: the current paper's size and printable area in the
// current orientation, in micrometres.
#include <cstdint>

#include "driver/printticket/handler/keyword_handler.h"
#include "driver/printticket/utility/nvink_utility.h"

struct NVInkImageableSize {
  std::int32_t width = 0, height = 0;  // ImageableSizeWidth, ImageableSizeHeight
  std::int32_t origin_width = 0, origin_height = 0;
  std::int32_t extent_width = 0, extent_height = 0;
};

// The six values from a paper size and margins in tenths of a millimetre,
// an optional extension block (left, top, right, bottom in 1/360 inch)
// and the orientation (2 landscape).
NVInkImageableSize ComputeImageableSize(NVInkSize size, const NVInkMargins& margins, const std::int32_t* extension,
                                        std::int32_t orientation);

class CNVInkPageImageableSize : public CNVInkKeywordHandler, public IOemKeywordHandler {
 public:
  zel::drv::HResult BuildOptions() override;

  NVInkImageableSize values;
};
