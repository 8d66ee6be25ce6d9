#pragma once
// DotScreen's interface as BandFeeder binds it.
#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::bandfeeder {

using dotscreen::HalftoneOutColorNum_t;
using dotscreen::HalftoneOutColorOrder_t;
using dotscreen::HalftonePageEnd_t;
using dotscreen::HalftoneRowsIn;
using dotscreen::HalftoneRowsOut;
using dotscreen::Halftone_t;
using dotscreen::InitParams;
using dotscreen::NvhtEnd_t;
using dotscreen::NvhtInit_t;
using dotscreen::NvhtWorkSize_t;
using dotscreen::OutputDescription;
using dotscreen::SourceDescription;
using dotscreen::Tag;
using dotscreen::TagList;

inline constexpr int kMaxHalftoneTags = 12;

// A source's tag list with its own storage.
struct HalftoneTagList {
  TagList list{0, nullptr};
  Tag tags[kMaxHalftoneTags]{};
};

}  // namespace zel::bandfeeder
