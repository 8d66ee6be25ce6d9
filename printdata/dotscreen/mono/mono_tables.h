#pragma once
// The monochrome engine's table record: per plane its kernel, dot rows,
// level table and matrix, the gray-to-ink table and the per-band rows, and
// the column kernel record; with the engine's band call.
#include <cstdint>

#include "printdata/dotscreen/dots/dot_size_record.h"
#include "printdata/dotscreen/dots/dot_value_tables.h"
#include "printdata/dotscreen/interface/halftone_band.h"
#include "printdata/dotscreen/mono/column_kernels.h"
#include "printdata/dotscreen/mono/diffusion_stage.h"
#include "printdata/dotscreen/mono/mono_engine.h"
#include "printdata/dotscreen/mono/mono_ink.h"
#include "printdata/dotscreen/mono/mono_parts.h"
#include "printdata/dotscreen/screening/screen_stage.h"

namespace zel::dotscreen {

struct MonoColumnKernels {
  mono::ColumnPattern pattern;
  bool separated;  // 16-bit ink amounts per plane instead of 3-byte pixels
};

struct MonoTableRecord {
  std::int32_t plane_count;
  std::int32_t input_kind;
  std::int32_t output_kind;
  mono::PlaneKernel kernels[kMaxPlanes];
  MonoValueTables* values;                     // 511 points per dot table
  const DotValue* dot_rows[kMaxPlanes];        // the plane's 511 points
  std::uint32_t sizes[kMaxPlanes];             // dot sizes in use
  DotValue* wide_rows;                         // 65535 records per plane, separated input only
  CurveSet curves;                             // the planes' level tables, per band
  mono::PlaneMatrix matrices[kMaxPlanes];
  mono::DiffusionStage* diffusion;
  std::uint32_t gray_to_ink[256][kMaxPlanes];
  std::uint32_t curve_rows[256][kMaxPlanes];
  mono::DotValue level_rows[8][256];
};

namespace mono {

// Input kinds the engine takes: gray-reduced 3-byte pixels, or 16-bit ink
// amounts per plane (9 and 10).
bool AcceptedInputKind(std::int32_t kind);

struct MonoTableInputs {
  std::int32_t plane_count;
  std::int32_t ink_set;
  std::int32_t method;      // screening method (OutputDescription word 0)
  std::int32_t kernel_set;  // diffusion algorithm for method 1, else 0
  std::int32_t input_kind;
  std::int32_t output_kind;
  std::int32_t page_width;
  const OutputDescription* output;
  const DotSizeRecord* dot_sizes;  // 511 rows per table
  const MonoInkRecord* ink;        // finished gray-to-ink table
  const PlaneMatrix* matrices;     // one per plane
  CurveProvider provider = nullptr;  // of the output triple; may be null
  void* provider_context = nullptr;
};

// 0, 19 (plane count other than 8 or 10, not 256 levels) or 18 (ink count
// other than the plane count): the gray-to-ink table fits the job.
int CheckGrayToInk(std::int32_t plane_count, const MonoInkRecord& ink);

// 0, 18 (ink count other than the plane count), 19 (missing part, plane
// count other than 8 or 10, 256 levels wanted), 20 (kernels), or the
// work memory's and diffusion stage's codes.
int CreateMonoTableRecord(const MonoTableInputs& inputs, WorkMemory* memory, MonoTableRecord** out);

// The engine's block buffers and column kernel record for the page width,
// plane count, input kind and scale code. 0, 20 (scale code) or memory codes.
int CreateMonoBuffers(MonoEngine* engine, std::int32_t input_kind, std::int32_t scale_code, WorkMemory* memory);

}  // namespace mono
}  // namespace zel::dotscreen
