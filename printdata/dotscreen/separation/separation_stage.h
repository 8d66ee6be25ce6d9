#pragma once
// The block engine's separation stage: the kernels chosen for the job, the
// resampling pattern of its horizontal scale, the separation table and the
// attribute plane mask; and the column pass that fills the ink-plane
// buffer for one row pair.
#include <cstdint>

#include "printdata/dotscreen/block/block_setup.h"
#include "printdata/dotscreen/block/dither_generator.h"
#include "printdata/dotscreen/interface/halftone_band.h"
#include "printdata/dotscreen/separation/attribute_mask.h"
#include "printdata/dotscreen/separation/separation_kernels.h"

namespace zel::dotscreen {

struct SeparationStage {
  ColumnKernel column_kernel;
  PairKernel pair_kernel;
  ResamplingPattern pattern;
  SeparationTable* table;  // null for input that is already ink amounts
  AttributeMask* mask;
};

// The pattern of a horizontal scale code, and the band widths it needs a
// multiple of (period). False for a code without a pattern.
bool PatternForScale(std::int32_t scale, ResamplingPattern* pattern, std::int32_t* period);
// Input kinds whose pixels already are ink amounts.
bool IsSeparatedInput(std::int32_t input_kind);

// Fills columns 0 to the band's end (rounded up to four) of the buffer for
// one row pair. 0, 11 (width not a multiple of the scale's period), or the
// status of a kernel or the mask.
int SeparateRowPair(SeparationStage* stage, InkPlaneBuffer* planes, DitherGenerator* generator,
                    const HalftoneBand& band);

}  // namespace zel::dotscreen
