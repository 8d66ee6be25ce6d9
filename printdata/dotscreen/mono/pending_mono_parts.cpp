// Stand-ins of the parts the monochrome engine takes from the dot-size
// tables and the screen matrix sets, until those are built.
#include "printdata/dotscreen/interface/pending.h"
#include "printdata/dotscreen/mono/mono_parts.h"

namespace zel::dotscreen::mono {

DotSizeRecord* LoadMonoDotSizes(std::uint32_t, const ColourOrder&, std::int32_t, WorkMemory*, TableSource*,
                                int* status) {
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

int LoadMonoScreens(std::int32_t, std::int32_t, int, WorkMemory*, TableSource*, PlaneMatrix*) {
  return kStageNotBuilt;
}

}  // namespace zel::dotscreen::mono
