// Stand-ins of the block engine's band-processing parts until they are
// built: every one reports kStageNotBuilt.
#include "printdata/dotscreen/block/block_stages.h"
#include "printdata/dotscreen/interface/pending.h"

namespace zel::dotscreen {

SeparationStage* CreateSeparationStage(const MergedSettings&, std::int32_t, const std::uint32_t*, WorkMemory*,
                                       int* status) {
  // The status pointer may be null; the null result alone then tells the caller that there is no
  // stage.
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

ScreenStage* CreateScreenStage(const MergedSettings&, std::int32_t, const std::uint32_t*, WorkMemory*,
                               TableSource*, int* status) {
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

PostPass* CreatePostPass(const OutputDescription&, std::int32_t, std::int32_t, WorkMemory*, int* status) {
  if (status) *status = kStageNotBuilt;
  return nullptr;
}

// Hands the code back without reading the engine or the band, so the output rows stay exactly as
// the caller left them.
int RunBlockBand(BlockEngine*, const HalftoneBand&) { return kStageNotBuilt; }

int ScreenStagePageEnd(ScreenStage*) { return kStageNotBuilt; }

}  // namespace zel::dotscreen
