#pragma once
// What a block engine holds for the whole job. Its parts are made by the
// engine creation in this order: ink-plane buffer, separation stage, screen
// stage, dither generator, post-pass record.
#include <cstdint>

#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/block/ink_plane_buffer.h"

namespace zel::dotscreen {

// Defined by the band processing.
struct SeparationStage;
struct ScreenStage;
struct PostPass;

struct BlockEngine {
  InkPlaneBuffer* ink_plane_buffer;
  DitherGenerator* dither_generator;
  SeparationStage* separation_stage;
  ScreenStage* screen_stage;
  std::int32_t page_width;  // OutputDescription page width
  PostPass* post_pass;
};

}  // namespace zel::dotscreen
