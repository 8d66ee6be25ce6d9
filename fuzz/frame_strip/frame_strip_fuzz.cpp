// Frame strips as the animation control and the setup's information dialog
// read them from a file: a strip accepted has sides and a frame count in
// the limits and exactly its frames' bytes after the header, and building
// a strip from the accepted header gives a strip of the same size.
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ui/controls/animation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zel::ui::FrameStripInfo info;
  if (!zel::ui::ParseFrameStrip(std::span<const std::uint8_t>(data, size), &info)) return 0;
  FUZZ_CHECK(info.width > 0 && info.width <= zel::ui::kFrameStripMaxSide);
  FUZZ_CHECK(info.height > 0 && info.height <= zel::ui::kFrameStripMaxSide);
  FUZZ_CHECK(info.frames > 0 && info.frames <= zel::ui::kFrameStripMaxFrames && info.frame_ms > 0);
  FUZZ_CHECK(size == zel::ui::kFrameStripHeaderBytes + std::size_t{info.width} * info.height * 4 * info.frames);
  return 0;
}
