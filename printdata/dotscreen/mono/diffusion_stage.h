#pragma once
// The error-diffusion stage of a monochrome job: per-plane error lines, the
// level table of the chosen algorithm and the chosen kernel.
#include <cstdint>

#include "printdata/dotscreen/memory/work_memory.h"
#include "printdata/dotscreen/mono/plane_kernel.h"

namespace zel::dotscreen::mono {

inline constexpr int kDiffusionMethod = 1;

struct DiffusionStage {
  std::int32_t* buffers[10];
  std::int32_t* line1[10];  // small-dot (1-bit: the only) error line of each plane
  std::int32_t* line2[10];  // medium-dot error line (2-bit kernels)
  std::uint32_t line_length;
  std::uint32_t level_table[256];
  PlaneKernel kernel;
};

// Input kinds 9 and 10 carry 16-bit amounts.
inline bool IsWideInput(int input_kind) { return input_kind == 9 || input_kind == 10; }

// Null with no code when error is null; else null with *error 19 (no work
// memory, a plane count outside 1 to 10, an unsupported algorithm for the
// depth) or the work memory's code. Methods other than 1 give a record
// without buffers, table or kernel.
DiffusionStage* CreateDiffusionStage(int method, int planes, std::uint32_t width, int depth, int input_kind,
                                     int algorithm, WorkMemory* memory, int* error);

// Four times the algorithm curve, by knot set 1 to 4; false for another set.
bool BuildDiffusionLevelTable(int knot_set, std::uint32_t table[256]);

}  // namespace zel::dotscreen::mono
