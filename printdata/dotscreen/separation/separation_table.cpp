/*
 * Builds the lookup grid that maps three channel values to packed ink amounts, along with the
 * coordinates that lead from a channel value into it. Source amounts are carried through a curve,
 * interpolated there between the nodes of the colour table and carried back by an inverse table.
 * The order of the later passes matters: the grid is filled first, then amounts of 1 are dropped
 * for certain ink codes, and last the gray axis replaces the diagonal. Everything is checked
 * before the first allocation, and the result is filled in only at the end.
 */
#include "printdata/dotscreen/separation/separation_table.h"

namespace zel::dotscreen {
namespace {

// Both lists must rise strictly from 0 to 255, because InvertNodes divides by the gap between
// neighbours and expects a node at each end.
constexpr std::uint8_t kNodes32[32] = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,
                                       98,  107, 116, 125, 134, 143, 152, 161, 170, 179, 188,
                                       197, 206, 215, 224, 233, 239, 244, 248, 252, 255};
constexpr std::uint8_t kNodes64[64] = {0,   5,   10,  15,  20,  24,  28,  32,  37,  41,  45,  49,  54,
                                       58,  62,  66,  71,  75,  79,  83,  88,  92,  96,  100, 105, 109,
                                       113, 117, 122, 126, 130, 134, 139, 143, 147, 151, 156, 160, 164,
                                       168, 173, 177, 181, 185, 190, 194, 198, 202, 207, 211, 215, 219,
                                       223, 227, 231, 234, 237, 240, 243, 246, 249, 251, 253, 255};

constexpr std::uint32_t kCurveEnd = 8160;  // 255 x 32

// Scratch of the build, taken from the work memory and given back.
struct WorkBlock {
  // node and fraction place a channel value between two source nodes, with the fraction running
  // from 0 to 128. fwd holds the curve for amounts 0 to 255, and inv has one entry more because
  // Inverse also reads the entry after its index.
  std::uint32_t node[256];
  std::uint32_t fraction[256];
  std::uint32_t inv[257];
  std::uint32_t fwd[256];
};

std::uint32_t Curve(std::uint32_t a, std::uint32_t b, std::uint32_t x) {
  std::uint32_t d1 = (a - b) * (kCurveEnd - x) / 100;
  d1 = d1 * (kCurveEnd - x) / kCurveEnd;
  const std::uint32_t d2 = b * kCurveEnd / 100;
  return x * 65280 / (d1 + d2);
}

// Back from the curve's domain (0 to 65280) to an amount 0 to 255.
std::uint32_t Inverse(const std::uint32_t* inv, std::uint32_t value) {
  const std::uint32_t i = value >> 8;
  // inv counts in 1/32 amounts, so adding 16 before the shift by 5 rounds to nearest. On the
  // straight curve amount 10 becomes 2560, inv[10] is 320, and (320 + 16) >> 5 gives 10 again.
  return ((((inv[i + 1] - inv[i]) * (value & 255)) >> 8) + inv[i] + 16) >> 5;
}

// Fixes the byte of each ink within an entry; the plane tables of the kernels read the same
// places. One ink returns early because the other values are not set.
void Pack(const std::uint32_t* v, int k, std::uint32_t* w) {
  if (k == 1) {
    w[0] = v[0] << 24;
    return;
  }
  w[0] = v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
  switch (k) {
    case 5:
      w[0] = v[0] << 24 | v[4] << 16 | v[1] << 8;
      w[1] = v[2] << 24 | v[3] << 8;
      break;
    case 6: w[1] = v[4] << 24 | v[5] << 8; break;
    case 7: w[1] = v[4] << 24 | v[6] << 16 | v[5] << 8; break;
    case 8: w[1] = v[4] << 24 | v[6] << 16 | v[5] << 8 | v[7]; break;
    case 10:
      w[1] = v[4] << 24 | v[6] << 16 | v[5] << 8 | v[7];
      w[2] = v[8] << 24 | v[9] << 8;
      break;
    default: break;
  }
}

// Interpolates over four corners of the cell rather than eight. It goes from the base corner to
// the far one, taking the axis with the largest fraction first, and the gaps between the sorted
// fractions are the weights. Fractions 100, 60 and 20 give 28, 40, 40 and 20, which add up to 128,
// hence the shift by 7. The mixing is done on curve values, not on the amounts themselves.
bool Interpolate(const SeparationSource& src, const WorkBlock& wb, std::uint32_t va, std::uint32_t vb,
                 std::uint32_t vc, std::uint32_t* out) {
  const std::uint32_t n = static_cast<std::uint32_t>(src.node_count);
  const std::uint32_t k = static_cast<std::uint32_t>(src.output_count);
  const std::uint32_t fa = wb.fraction[va], fb = wb.fraction[vb], fc = wb.fraction[vc];
  const std::uint32_t step_a = n * n * k, step_b = n * k, step_c = k;
  const std::uint8_t* base = src.table + ((wb.node[va] * n + wb.node[vb]) * n + wb.node[vc]) * k;
  std::uint32_t w0, w1, w2, w3, second, third;
  const bool b_below_c = fb < fc, a_below_c = fa < fc, a_below_b = fa < fb;
  if (!a_below_b) {
    if (!b_below_c) {  // fa >= fb >= fc
      w0 = 128 - fa, second = step_a, w1 = fa - fb, third = step_a + step_b, w2 = fb - fc, w3 = fc;
    } else if (!a_below_c) {  // fa >= fc > fb
      w0 = 128 - fa, second = step_a, w1 = fa - fc, third = step_a + step_c, w2 = fc - fb, w3 = fb;
    } else {  // fc > fa >= fb
      w0 = 128 - fc, second = step_c, w1 = fc - fa, third = step_a + step_c, w2 = fa - fb, w3 = fb;
    }
  } else if (!a_below_c) {  // fb > fa >= fc
    w0 = 128 - fb, second = step_b, w1 = fb - fa, third = step_a + step_b, w2 = fa - fc, w3 = fc;
  } else if (!b_below_c) {  // fb >= fc > fa
    w0 = 128 - fb, second = step_b, w1 = fb - fc, third = step_b + step_c, w2 = fc - fa, w3 = fa;
  } else {  // fc > fb > fa
    w0 = 128 - fc, second = step_c, w1 = fc - fb, third = step_b + step_c, w2 = fb - fa, w3 = fa;
  }
  const std::uint32_t far = step_a + step_b + step_c;
  for (std::uint32_t ink = 0; ink < k; ++ink) {
    const std::uint32_t s = w0 * wb.fwd[base[ink]] + w1 * wb.fwd[base[second + ink]] +
                            w2 * wb.fwd[base[third + ink]] + w3 * wb.fwd[base[far + ink]];
    out[ink] = Inverse(wb.inv, s >> 7);
  }
  return true;
}

// Strict rise keeps every span above zero, and the end value 255 stops the node search. At least
// two nodes are needed, since the last cell begins at count - 2.
bool NodesUsable(const std::uint8_t* nodes, std::int32_t count) {
  if (!nodes || count < 2 || count > 64 || nodes[0] != 0 || nodes[count - 1] != 255) return false;
  for (std::int32_t i = 1; i < count; ++i) {
    if (nodes[i] <= nodes[i - 1]) return false;
  }
  return true;
}

// A first level of 0 makes sure that a value between levels has a level below it, and a last level
// of at least 255 ends the search. Values above 255 would index past the forward curve.
bool GrayAxisUsable(const SeparationGrayAxis& g, int k) {
  if (g.kind != 8 || !g.values || !g.levels || g.level_count < 1 || g.values_per_level < static_cast<std::uint32_t>(k))
    return false;
  if (g.levels[0] != 0 || g.levels[g.level_count - 1] < 255) return false;
  for (std::uint32_t i = 1; i < g.level_count; ++i) {
    if (g.levels[i] <= g.levels[i - 1]) return false;
  }
  for (std::uint64_t i = 0; i < std::uint64_t{g.level_count} * g.values_per_level; ++i) {
    if (g.values[i] > 255) return false;
  }
  return true;
}

// Gives each value its node position times 256. While nodes[k] lies above i the quotient is
// negative and counts back from node k: with nodes 0 and 8, value 4 gives 256 - 128 = 128.
void InvertNodes(std::uint32_t* out, const std::uint8_t* nodes) {
  std::int32_t k = 0;
  for (std::int32_t i = 0; i < 256; ++i) {
    if (nodes[k] == i) {
      out[i] = static_cast<std::uint32_t>(256 * k);
      ++k;
    } else {
      out[i] = static_cast<std::uint32_t>(256 * k + ((i - nodes[k]) * 256) / (nodes[k] - nodes[k - 1]));
    }
  }
}

}  // namespace

std::uint32_t SeparationEntryWords(int ink_count) { return ink_count <= 4 ? 1 : ink_count <= 8 ? 2 : 3; }

int BuildSeparationTable(SeparationTable* out, const SeparationSource* src, int ink_count,
                         const std::uint32_t* ink_codes, int grid_size, WorkMemory* memory) {
  if (!out || !src || !src->table || !memory || !ink_codes) return kSeparationBad;
  if (grid_size != 32 && grid_size != 64) return kSeparationBad;
  const int k = src->output_count;
  // Seven planes are served by a table with eight outputs; every other count must match exactly.
  if (ink_count == 7 ? k != 8 : ink_count != k) return kSeparationInkCount;
  if (k < 1 || k > 10) return kSeparationInkCount;
  // Only these ink counts have an entry layout; a grid of another count
  // stays empty (no kernel reads it).
  const bool packed = k == 1 || (k >= 4 && k <= 8) || k == 10;
  // The curve is sound only for 100 <= B <= A <= B + 6450: below, it runs
  // past its inverse; above, its arithmetic overflows.
  const std::uint32_t a = src->dot_gain[0], b = src->dot_gain[1];
  if (b < 100 || a < b || a - b > 6450 || a > 65535) return kSeparationBad;
  if (!NodesUsable(src->node_values, src->node_count)) return kSeparationBad;
  if (src->gray_axis && !GrayAxisUsable(*src->gray_axis, k)) return kSeparationBad;

  int error = 0;
  auto* gridnode = static_cast<std::uint8_t*>(WorkAllocate(memory, static_cast<std::size_t>(grid_size), false, &error));
  if (!gridnode) return error;
  for (int i = 0; i < grid_size; ++i) gridnode[i] = grid_size == 32 ? kNodes32[i] : kNodes64[i];
  auto* wb = WorkNew<WorkBlock>(memory, &error);
  if (!wb) return error;

  for (std::uint32_t v = 0; v < 256; ++v) wb->fwd[v] = Curve(a, b, 32 * v);
  const std::uint32_t top = Curve(a, b, kCurveEnd);
  std::uint32_t x = 0;
  // Finds for each curve step the smallest x that reaches it. x is not reset, since the targets
  // rise, so the whole search takes one walk along the curve. Targets above the top of the curve
  // are capped there, or the walk would run off the end.
  for (std::uint32_t t = 0; t < 256; ++t) {
    const std::uint32_t target = t * 256 < top ? t * 256 : top;
    while (Curve(a, b, x) < target) {
      if (++x > kCurveEnd) return kSeparationBad;
    }
    wb->inv[t] = x;
  }
  wb->inv[256] = wb->inv[255];

  const std::uint8_t* nodes = src->node_values;
  const std::uint32_t n = static_cast<std::uint32_t>(src->node_count);
  std::uint32_t j = 0;
  for (std::uint32_t v = 0; v < 255; ++v) {
    while (v >= nodes[j + 1]) ++j;
    const std::uint32_t span = nodes[j + 1] - nodes[j];
    wb->node[v] = j;
    wb->fraction[v] = (span / 2 + (v - nodes[j]) * 128) / span;
  }
  // 255 counts as the far end of the last cell, not as the start of a new one, so the corner
  // lookups stay inside the table.
  wb->node[255] = n - 2;
  wb->fraction[255] = 128;

  const std::uint32_t g = static_cast<std::uint32_t>(grid_size);
  const std::uint32_t words = SeparationEntryWords(k);
  auto* grid = static_cast<std::uint32_t*>(
      WorkAllocate(memory, std::size_t{g} * g * g * words * sizeof(std::uint32_t), true, &error));
  if (!grid) return error;
  std::uint32_t inks[10];
  for (std::uint32_t ia = 0; ia < g; ++ia) {
    for (std::uint32_t ib = 0; ib < g; ++ib) {
      for (std::uint32_t ic = 0; ic < g; ++ic) {
        if (!packed) continue;
        Interpolate(*src, *wb, gridnode[ia], gridnode[ib], gridnode[ic], inks);
        Pack(inks, k, grid + ((ia * g + ib) * g + ic) * words);
      }
    }
  }

  bool light_inks = false;
  for (int i = 0; k >= 4 && i < k; ++i) light_inks |= ink_codes[i] == 4 || ink_codes[i] == 5;
  if (light_inks) {
    auto clear_one = [](std::uint32_t& word, int byte) {
      // Zeroes a byte only if it is exactly 1; 0 and amounts from 2 upwards stay as they are.
      if (((word >> (8 * byte)) & 0xFF) == 1) word &= ~(0xFFu << (8 * byte));
    };
    for (std::size_t e = 0; e < std::size_t{g} * g * g; ++e) {
      std::uint32_t* w = grid + e * words;
      clear_one(w[0], 3);
      clear_one(w[0], 1);
      if (words >= 2) clear_one(w[1], 1);
    }
  }

  // Runs after the pass above, so an amount of 1 given by the gray axis is kept.
  if (const SeparationGrayAxis* gray = packed ? src->gray_axis : nullptr) {
    for (std::uint32_t i = 0; i < g; ++i) {
      const std::uint32_t v = gridnode[i];
      std::uint32_t m = 0;
      while (gray->levels[m] < v) ++m;
      const std::uint32_t* upper = gray->values + std::size_t{m} * gray->values_per_level;
      if (gray->levels[m] == v) {
        for (int ink = 0; ink < k; ++ink) inks[ink] = upper[ink];
      } else {
        const std::uint32_t* lower = upper - gray->values_per_level;
        const std::uint32_t hi = gray->levels[m], lo = gray->levels[m - 1];
        for (int ink = 0; ink < k; ++ink) {
          // Mixes neighbouring levels by distance in the curve's domain: v = 8 between levels 0
          // and 16 takes half of each.
          const std::uint32_t value =
              ((wb->fwd[upper[ink]] * (v - lo) + wb->fwd[lower[ink]] * (hi - v)) / (hi - lo)) & 0x1FFFFFF;
          inks[ink] = Inverse(wb->inv, value);
        }
      }
      // Entry (i, i, i) is index 1057 x i on a 32 grid, the one that gray lookups use.
      Pack(inks, k, grid + ((i * g + i) * g + i) * words);
    }
  }

  out->grid = grid;
  out->grid_again = grid;
  out->grid_size = g;
  out->entry_words = words;
  // Has to come before the node list is given back. The grid itself stays allocated, as the result
  // points to it.
  InvertNodes(out->coordinate, gridnode);
  WorkFree(memory, wb);
  WorkFree(memory, gridnode);
  return 0;
}

}  // namespace zel::dotscreen
