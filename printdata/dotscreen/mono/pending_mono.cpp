// Stand-in of the monochrome engine until it is built.
#include "printdata/dotscreen/interface/pending.h"
#include "printdata/dotscreen/mono/mono_engine.h"

namespace zel::dotscreen {

int CreateMonoEngine(WorkMemory*, TableSource*, const InitParams&, MonoEngine** out) {
  if (out) *out = nullptr;
  return kStageNotBuilt;
}

int RunMonoBand(MonoEngine*, const HalftoneBand&) { return kStageNotBuilt; }

}  // namespace zel::dotscreen
