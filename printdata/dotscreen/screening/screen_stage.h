#pragma once
// The block engine's screening stage: the planes' level curves (with an
// optional per-band curve provider), the compiled screens with each plane's
// start offset and kernel, and the screening generator that continues the
// engine generator's sequence band by band.
#include <cstdint>

#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/block/ink_plane_buffer.h"
#include "printdata/dotscreen/interface/halftone_band.h"
#include "printdata/dotscreen/screening/screen_compiler.h"
#include "printdata/dotscreen/screening/screen_kernels.h"

namespace zel::dotscreen {

// What the curve provider receives: the plane count and the planes' blocks
// of the dot-size record on its first call (0 and null later), the page
// line rounded down to even, and the array of per-plane modulation tables
// (256 values of 12 bits) it fills.
struct CurveRequest {
  std::int32_t plane_count;
  const DotSizePlane* const* planes;
  std::int32_t page_line;
  const std::uint32_t** modulation;
};

struct CurveSet {
  std::uint32_t levels[kMaxPlanes][256];  // level x 256 of every amount
  CurveProvider provider;
  void* context;
  std::int32_t called;
  std::uint32_t base[kMaxPlanes][256];
  const DotSizePlane* planes[kMaxPlanes];
  std::int32_t plane_count;
  const std::uint32_t* modulation[kMaxPlanes];
};

struct ScreenStage {
  CurveSet curves;
  CompiledScreens screens;
  ScreenKernel kernel[kMaxPlanes];
  std::int32_t output_kind;
  std::int32_t plane_count;
  DitherGenerator* generator;
};

// Base curves and plane blocks from the dot-size record, the provider and
// its context from the output triple; the level tables start as the base
// curves.
void InitCurveSet(CurveSet* curves, const DotSizeRecord& record, CurveProvider provider, void* context);
// Brings the level tables up to date for a band. 0, or 1 when the
// provider failed.
int UpdateCurves(CurveSet* curves, std::int32_t page_line);
// Screens the planes of the buffer into the output rows. 0, 11 (phase too
// large), 19 (missing parts, a kernel failure).
int ScreenRowPair(ScreenStage* stage, DitherGenerator* engine_generator, InkPlaneBuffer* planes,
                  const HalftoneBand& band);

}  // namespace zel::dotscreen
