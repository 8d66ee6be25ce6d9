/*
 * Prepares what a diffusion kernel needs before the first line: error lines for each plane, a
 * 256-entry level table and the kernel pointer. The depth and algorithm select one row of a table,
 * which names the knot set to interpolate and the narrow or wide kernel. Buffers are set up before
 * that lookup, so an unknown pair is refused late, with error 19. Other methods leave early with
 * the bare record.
 */
#include "printdata/dotscreen/mono/diffusion_stage.h"

#include <cstddef>
#include <span>

#include "printdata/dotscreen/mono/diffusion_kernels.h"

namespace zel::dotscreen::mono {
namespace {

constexpr int kMissing = 19;

// x and y run in parallel and have equal length. x must rise strictly from 0 to 255, since its
// differences are divisors; y may fall, as from 254 to 170 between x = 12 and 13 in the first set.
struct KnotSet {
  std::span<const int> x;
  std::span<const int> y;
};

constexpr int kX1[] = {0, 1, 3, 6, 12, 13, 24, 35, 52, 53, 102, 125, 144, 160, 170, 190, 210, 255};
constexpr int kY1[] = {89, 89, 148, 170, 254, 170, 238, 260, 260, 280, 330, 390, 410, 460, 510, 560, 550, 642};
constexpr int kX2[] = {0, 1, 2, 5, 8, 9, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int kY2[] = {70, 80, 100, 183, 242, 150, 170, 190, 220, 280, 280, 290, 340, 550, 640};
constexpr int kX3[] = {0, 1, 2, 5, 8, 14, 23, 40, 41, 48, 49, 102, 180, 255};
constexpr int kY3[] = {70, 80, 100, 183, 242, 170, 190, 220, 280, 280, 290, 340, 550, 640};
constexpr int kX4[] = {0,  5,  8,  9,  16, 17,  24,  28,  29,  38,  48,  49, 55,
                       70, 85, 100, 120, 135, 150, 165, 180, 200, 220, 230, 255};
constexpr int kY4[] = {48,  127, 171, 204, 302, 208, 236, 241, 243, 271, 277, 294, 287,
                       294, 327, 341, 382, 402, 430, 482, 546, 549, 586, 605, 645};

struct Choice {
  int depth;
  int algorithm;
  int knot_set;
  PlaneKernel narrow;
  PlaneKernel wide;
};

// The algorithm numbers match the codes that KernelSetCode returns for 1 and 2 bits, so a new code
// needs a row here too.
constexpr Choice kChoices[] = {
    {1, 7, 1, &DiffuseLine7, &DiffuseLine7Wide},
    {1, 8, 2, &DiffuseLine8, &DiffuseLine8Wide},
    {2, 1, 1, &DiffuseLine1, &DiffuseLine1Wide},
    {2, 3, 3, &DiffuseLine3, &DiffuseLine3Wide},
    {2, 5, 4, &DiffuseLine5, &DiffuseLine5Wide},
};

}  // namespace

bool BuildDiffusionLevelTable(int knot_set, std::uint32_t table[256]) {
  KnotSet set;
  switch (knot_set) {
    case 1: set = {kX1, kY1}; break;
    case 2: set = {kX2, kY2}; break;
    case 3: set = {kX3, kY3}; break;
    case 4: set = {kX4, kY4}; break;
    default: return false;
  }
  // v rises, so k moves forward and is not reset. It stops on the first knot at or above v.
  std::size_t k = 1;
  for (int v = 0; v < 256; ++v) {
    while (k + 1 < set.x.size() && v > set.x[k]) ++k;
    const int dx = set.x[k] - set.x[k - 1];
    const int y0 = 4 * set.y[k - 1];
    const int dy = 4 * set.y[k] - y0;
    // Adding dx / 2 rounds to the nearest value. Set 1 at v = 2 lies between (1, 89) and (3, 148):
    // (236 * 1 + 2 * 356 + 1) / 2 = 474.
    table[v] = static_cast<std::uint32_t>((dy * (v - set.x[k - 1]) + dx * y0 + dx / 2) / dx);
  }
  return true;
}

DiffusionStage* CreateDiffusionStage(int method, int planes, std::uint32_t width, int depth, int input_kind,
                                     int algorithm, WorkMemory* memory, int* error) {
  if (!error) return nullptr;
  if (!memory) {
    *error = kMissing;
    return nullptr;
  }
  if (planes < 1 || planes > 10) {
    *error = kMissing;
    return nullptr;
  }
  auto* stage = WorkNew<DiffusionStage>(memory, error);
  if (!stage) return nullptr;
  *error = 0;
  if (method != kDiffusionMethod) return stage;

  // Each half holds width entries with 30 spare ones on both sides, room for the light rules that
  // reach from e[-17] to e[18]. For width 1000 a half is 4240 bytes, line2 starts at byte 120 and
  // line1 at byte 4360.
  const std::size_t half = 4u * static_cast<std::size_t>(width) + 240;
  for (int k = 0; k < planes; ++k) {
    auto* block = static_cast<std::uint8_t*>(WorkAllocate(memory, 2 * half, true, error));
    if (!block) return nullptr;
    stage->buffers[k] = reinterpret_cast<std::int32_t*>(block);
    stage->line1[k] = reinterpret_cast<std::int32_t*>(block + half + 120);
    stage->line2[k] = reinterpret_cast<std::int32_t*>(block + 120);
  }
  // Counts 32-bit entries over both halves together, margins included: 2120 for width 1000.
  stage->line_length = 2 * width + 120;
  for (const Choice& c : kChoices) {
    if (c.depth == depth && c.algorithm == algorithm) {
      BuildDiffusionLevelTable(c.knot_set, stage->level_table);
      stage->kernel = IsWideInput(input_kind) ? c.wide : c.narrow;
      *error = 0;
      return stage;
    }
  }
  *error = kMissing;
  return nullptr;
}

}  // namespace zel::dotscreen::mono
