// Stand-in of the screen matrix sets of a monochrome job, until they are
// built.
#include "printdata/dotscreen/interface/pending.h"
#include "printdata/dotscreen/mono/mono_parts.h"

namespace zel::dotscreen::mono {

int LoadMonoScreens(std::int32_t, std::int32_t, int, WorkMemory*, TableSource*, PlaneMatrix*) {
  return kStageNotBuilt;
}

}  // namespace zel::dotscreen::mono
