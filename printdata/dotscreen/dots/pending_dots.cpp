// Placeholders of the dot-size and colour table set-up.
#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/dots/level_curves.h"
#include "printdata/dotscreen/interface/pending.h"

namespace zel::dotscreen {

// The null result and the code go together; status may be null, and such a caller learns of the
// failure from the null record alone.
DotSizeRecord* MakeDotSizeRecord(std::uint32_t, const ColourOrder&, std::int32_t, WorkMemory*, TableSource*,
                                 int* status) {
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

// Reads none of its arguments, so the record keeps its curves and the caller has only the code to
// go by.
int AdjustLevelCurves(DotSizeRecord*, const CurveAdjustInput&, WorkMemory*, TableSource*) { return kStageNotBuilt; }

ColourTableRecord* CreateColourTable(SourceSettings*, std::uint32_t, std::int32_t, WorkMemory*, TableSource*,
                                     int* status) {
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

int ScaleColourTable(ColourTableRecord*, SourceSettings*, std::int32_t, std::uint32_t, WorkMemory*) {
  return kStageNotBuilt;
}

}  // namespace zel::dotscreen
