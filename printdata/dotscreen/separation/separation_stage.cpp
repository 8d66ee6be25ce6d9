/*
 * Prepares the separation of a job once and then runs it for each row pair. Creation looks up the
 * resampling pattern, chooses table or pass-through kernels by input kind, builds the grid where
 * one is needed and adds the mask. The row pass clears the margin, writes an odd first column,
 * whole blocks and an odd last column in that order, and masks at the end. Cursor and seed are
 * local to the pass, while the generator gives each row pair its seed.
 */
#include "printdata/dotscreen/separation/separation_stage.h"

#include "printdata/dotscreen/block/block_stages.h"

namespace zel::dotscreen {
namespace {

struct ScalePattern {
  std::int32_t scale;
  std::uint32_t columns, advances, count;
  std::int32_t period;
};
// For code 2 the nibbles read 1, 2, 1 and the advances 0, 1, 1. Block one shows pixel A twice,
// block two A and B, block three B twice, so each pixel fills three columns. Columns and advances
// have to be changed together, and period is the band width after which a pixel group is complete.
constexpr ScalePattern kPatterns[] = {
    {-1, 0x44444444, 0x44444444, 8, 1},   {0, 0x22222222, 0x22222222, 8, 1},
    {1, 0x11111111, 0x11111111, 8, 2},    {2, 0x00121121, 0x00110110, 6, 3},
    {3, 0x11111111, 0x10101010, 8, 4},    {7, 0x11111111, 0x10001000, 8, 8},
    {15, 0x11111111, 0x10000000, 8, 16},  {1027, 0x12121212, 0x12121212, 8, 4},
    {2051, 0x11211121, 0x11101110, 8, 8},
};

bool SeparatedThroughTable(std::int32_t kind) { return kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 7; }

SeparationGrayAxis GrayAxisView(const GrayAxisRecord& g) {
  return SeparationGrayAxis{static_cast<std::uint32_t>(g.kind), static_cast<std::uint32_t>(g.level_count),
                            static_cast<std::uint32_t>(g.values_per_level), g.levels, g.values};
}

}  // namespace

bool PatternForScale(std::int32_t scale, ResamplingPattern* pattern, std::int32_t* period) {
  for (const ScalePattern& p : kPatterns) {
    if (p.scale != scale) continue;
    if (pattern) *pattern = ResamplingPattern{p.scale, p.columns, p.advances, p.count};
    if (period) *period = p.period;
    return true;
  }
  return false;
}

bool IsSeparatedInput(std::int32_t kind) { return kind == 6 || (kind >= 8 && kind <= 12); }

// Returns null with a nonzero code whenever a step fails; the stage is handed out only once
// kernels, pattern and mask are all set.
SeparationStage* CreateSeparationStage(const MergedSettings& merged, std::int32_t plane_count,
                                       const std::uint32_t* colour_codes, WorkMemory* memory, int* status) {
  if (!status) return nullptr;
  *status = kNvhtMissing;
  if (!merged.output || !merged.output->output || !merged.primary_profile || !colour_codes || plane_count < 1 ||
      plane_count > kMaxPlanes) {
    return nullptr;
  }
  const OutputDescription& output = *merged.output->output;
  const std::int32_t input = output.inputKind;
  ResamplingPattern pattern{};
  if ((!SeparatedThroughTable(input) && !IsSeparatedInput(input)) ||
      !PatternForScale(output.horizontalScale, &pattern, nullptr)) {
    *status = kNvhtBadCount;
    return nullptr;
  }
  auto* stage = WorkNew<SeparationStage>(memory, status);
  if (!stage) return nullptr;
  const bool halving = output.horizontalScale < 0;
  if (SeparatedThroughTable(input)) {
    stage->table = WorkNew<SeparationTable>(memory, status);
    if (!stage->table) return nullptr;
    const ColourTableRecord& record = *merged.primary_profile;
    SeparationGrayAxis gray{};
    if (record.gray_axis) gray = GrayAxisView(*record.gray_axis);
    // The source and the gray view live on the stack. That is enough, because the builder reads
    // them during the call and stores none of their pointers in the table.
    const SeparationSource source{{record.dot_gain[0], record.dot_gain[1]},
                                  record.output_count,
                                  record.nodes[0],
                                  record.node_values[0],
                                  record.table,
                                  record.gray_axis ? &gray : nullptr};
    // The grid size must stay 32: the kernels compute their indices with fixed factors of 32 and
    // 1057.
    if ((*status = BuildSeparationTable(stage->table, &source, plane_count, colour_codes, 32, memory)) != 0) {
      return nullptr;
    }
    stage->column_kernel = SeparatingColumnKernel();
    stage->pair_kernel = SeparatingPairKernel(plane_count, halving);
    // Counts such as 2 or 3 can pass the table builder, which leaves their grid without entries;
    // the missing kernel stops them here.
    if (!stage->pair_kernel) {
      *status = kNvhtMissing;
      return nullptr;
    }
  } else {
    stage->column_kernel = PassThroughColumnKernel();
    stage->pair_kernel = PassThroughPairKernel(halving);
  }
  stage->pattern = pattern;
  // The first plane with the code wins; if none has it, -1 stays and the mask does nothing.
  std::int32_t masked = -1;
  for (std::int32_t i = 0; i < plane_count; ++i) {
    if (colour_codes[i] == kMaskedInkCode) {
      masked = i;
      break;
    }
  }
  stage->mask = CreateAttributeMask(static_cast<std::uint32_t>(merged.two_sources), merged.primary_profile,
                                    merged.second_profile, masked, memory, status);
  if (!stage->mask) return nullptr;
  *status = 0;
  return stage;
}

int SeparateRowPair(SeparationStage* stage, InkPlaneBuffer* planes, DitherGenerator* generator,
                    const HalftoneBand& band) {
  std::int32_t period = 1;
  PatternForScale(stage->pattern.scale, nullptr, &period);
  if (stage->pattern.scale != -1 && band.width % period != 0) return kNvhtBadRows;
  const HalftoneRowsIn& in = *band.rows_in;
  // A single row serves as both upper and lower row, so the kernels need no special case for it.
  const bool one_row = band.row_count == 1;
  const RowCursor start_cursor{in.source[0], one_row ? in.source[0] : in.source[1], in.attribute[0],
                               one_row ? in.attribute[0] : in.attribute[1]};
  RowCursor cursor = start_cursor;
  std::uint32_t seed = DrawSeed(generator);
  for (std::int32_t x = 0; x < band.phase; ++x) {
    if (int rc = ClearColumn(planes, x)) return rc;
  }
  const std::int32_t end = band.phase + band.width;
  std::int32_t first = band.phase;
  if ((band.phase & 1) && band.width > 0) {
    if (int rc = stage->column_kernel(planes, &seed, &cursor, &stage->pattern, stage->table, band.phase, band.width,
                                      band.phase)) {
      return rc;
    }
    // The blocks start at the next even column that is still unwritten, which is three further on
    // when the lone column was spread over three.
    first = band.phase + (stage->pattern.scale == 2 ? 3 : 1);
  }
  seed = StepSeed(seed);
  // With phase 1, width 6 and code 0, end is 7: column 1 is written alone, blocks cover 2 to 5,
  // and column 6 follows alone. The last column reads on from where the blocks left the cursor, so
  // the order of the three calls matters.
  stage->pair_kernel(planes, &seed, &cursor, &stage->pattern, stage->table, first, end & ~1);
  if ((end & 1) && band.width > 0) {
    if (int rc = stage->column_kernel(planes, &seed, &cursor, &stage->pattern, stage->table, end - 1, band.width,
                                      band.phase)) {
      return rc;
    }
  }
  // Clears up to the next multiple of four: an end of 7 clears column 7, an end of 8 nothing.
  for (std::int32_t x = end; x < ((end + 3) & ~3); ++x) {
    if (int rc = ClearColumn(planes, x)) return rc;
  }
  // The kernels have moved the image row pointers, so the mask gets a cursor at the start of the
  // band again.
  cursor = start_cursor;
  return ApplyAttributeMask(planes, stage->mask, &cursor, band.width, band.phase, &stage->pattern);
}

}  // namespace zel::dotscreen
