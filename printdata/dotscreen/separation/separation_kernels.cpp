/*
 * Turns two image rows into one 32-bit word per plane and 2 x 2 block, either by lookup in the
 * separation grid or by copying amounts already present. A detail word holds four amounts, one per
 * pixel from upper left in the top byte to lower right in the lowest; a flat word holds a single
 * amount in its low byte, and the bitmap bit of the block tells the two apart. Cursor and seed are
 * passed by pointer and carried from block to block, so kernels must run from left to right. The
 * four functions at the end hand out the kernels.
 */
#include "printdata/dotscreen/separation/separation_kernels.h"

#include <algorithm>

#include "printdata/dotscreen/interface/dotscreen.h"

namespace zel::dotscreen {
namespace {

// Keeps two 8-bit amounts apart in 16-bit lanes. Two amounts plus a rounding bit reach at most
// 511, so both lanes can be added in one operation without a carry from one into the other.
constexpr std::uint32_t kLanes = 0x00FF00FFu;
constexpr std::uint32_t kLaneOne = 0x00010001u;

// Where plane k's amount lies in a grid entry: word and bit shift.
struct PlaneByte {
  std::uint32_t word;
  std::uint32_t shift;
};
constexpr PlaneByte kOneInk[1] = {{0, 24}};
constexpr PlaneByte kFourInks[4] = {{0, 24}, {0, 16}, {0, 8}, {0, 0}};
// Must agree with the layout that Pack writes in the table builder. From six inks on it yields the
// order of kPlaneInkOrder: plane 1 reads word 0 at shift 8, where ink 2 was packed. With five inks
// Pack places the inks so that plane k reads ink k.
constexpr PlaneByte kManyInks[10] = {{0, 24}, {0, 8},  {1, 24}, {1, 8}, {0, 16},
                                     {0, 0},  {1, 16}, {1, 0},  {2, 24}, {2, 8}};

const PlaneByte* PlaneBytes(std::int32_t ink_count) {
  return ink_count == 1 ? kOneInk : ink_count == 4 ? kFourInks : kManyInks;
}

bool Separable(std::int32_t ink_count) {
  return ink_count == 1 || (ink_count >= 4 && ink_count <= 8) || ink_count == 10;
}

// A difference of two values of one channel that makes a block detail.
bool Large(int d) { return static_cast<std::uint32_t>(d + 25) > 50u; }

// Amount of one plane from a pair of lanes (high pair: bytes 3 and 1, low
// pair: bytes 2 and 0 of the entry word).
std::uint32_t FromPairs(const std::uint32_t* hi, const std::uint32_t* lo, PlaneByte p) {
  switch (p.shift) {
    case 24: return hi[p.word] >> 16;
    case 8: return hi[p.word] & 0xFF;
    case 16: return lo[p.word] >> 16;
    default: return lo[p.word] & 0xFF;
  }
}

template <int K>
constexpr int kChannels = K == 1 ? 1 : 3;
template <int K>
constexpr std::uint32_t kWords = K <= 4 ? 1 : K <= 8 ? 2 : 3;

// The coordinate is a node number times 256 plus a fraction, and adding off before the shift picks
// the lower or the upper node in proportion to that fraction: coordinate 128 gives node 0 for off
// 126 and node 1 for off 128. Since off stays below 255 and the highest coordinate is 31 x 256,
// the node never passes 31. Gray uses the diagonal, where all three nodes are equal and the index
// is node x 1057 (1024 + 32 + 1).
template <int K>
const std::uint32_t* Entry(const SeparationTable* t, const int* value, std::uint32_t off) {
  const std::uint32_t* L = t->coordinate;
  std::uint32_t index;
  if constexpr (K == 1) {
    index = ((L[value[0]] + off) >> 8) * 1057;
  } else {
    index = ((((L[value[0]] + off) >> 8) * 32 + ((L[value[1]] + off) >> 8)) * 32) + ((L[value[2]] + off) >> 8);
  }
  return t->grid + index * kWords<K>;
}

// Decides for each block between detail and flat form, looks up the amounts and writes one word
// per plane. x0 must be even, as a block word is addressed by x / 2. The seed advances once per
// block in either form, so the sequence does not depend on the image.
template <int K, bool Halving>
void SeparatePairs(InkPlaneBuffer* planes, std::uint32_t* seed_cell, RowCursor* cursor,
                   const ResamplingPattern* pattern, const SeparationTable* table, std::int32_t x0, std::int32_t x1) {
  constexpr int kCh = kChannels<K>;
  constexpr std::uint32_t kW = kWords<K>;
  const PlaneByte* pb = PlaneBytes(K);
  std::uint32_t s = *seed_cell;
  std::uint32_t r = (s >> 24) & 254;
  std::int32_t b = (x0 / 2) % 32;
  std::uint32_t* bitmap = planes->detail_bitmap;
  // A start inside a bitmap word reloads that word, so that the bits of blocks to the left survive
  // when it is stored again.
  std::uint32_t acc = b != 0 ? bitmap[x0 / 64] : 0;
  bool restart = true;
  int remembered[3] = {-9, -9, -9};
  std::uint32_t prev_hi[3] = {}, prev_lo[3] = {};
  std::uint32_t columns = pattern->columns, advances = pattern->advances;
  const std::int32_t stride = planes->stride_words;
  std::uint32_t* base = planes->base;
  std::int32_t last = x0;
  for (std::int32_t x = x0; x < x1; x += 2) {
    std::uint32_t off;
    // Two neighbouring blocks share one draw, the second with its offset moved by 128: r = 40
    // gives 40 and then 168. The pair thus lands in opposite halves of the range, which evens out
    // the rounding between nodes.
    if ((x & 2) == 0) {
      r = (s >> 24) & 254;
      off = r;
    } else {
      off = r < 128 ? r + 128 : r - 128;
    }
    // Pixels: upper-left, upper-right, lower-left, lower-right.
    int px[4][3];
    bool one_column = false;
    const std::uint8_t* up = cursor->upper;
    const std::uint8_t* lo = cursor->lower;
    if constexpr (Halving) {
      for (int c = 0; c < kCh; ++c) {
        // Gray halving keeps the smaller of two pixels where colour takes their mean;
        // SeparateColumn makes the same choice, so lone columns match the blocks beside them.
        if constexpr (K == 1) {
          px[0][c] = std::min(up[0], up[1]), px[1][c] = std::min(up[2], up[3]);
          px[2][c] = std::min(lo[0], lo[1]), px[3][c] = std::min(lo[2], lo[3]);
        } else {
          px[0][c] = (up[c] + up[3 + c]) >> 1, px[1][c] = (up[6 + c] + up[9 + c]) >> 1;
          px[2][c] = (lo[c] + lo[3 + c]) >> 1, px[3][c] = (lo[6 + c] + lo[9 + c]) >> 1;
        }
      }
      cursor->upper += 4 * kCh;
      cursor->lower += 4 * kCh;
    } else {
      // With a nibble of 1 both columns show the cursor pixel, so nothing is read from the pixel
      // after it, and only the upper and lower rows can differ in the detail test.
      one_column = (columns & 15) == 1;
      const int next = one_column ? 0 : kCh;
      for (int c = 0; c < kCh; ++c) {
        px[0][c] = up[c], px[1][c] = up[next + c], px[2][c] = lo[c], px[3][c] = lo[next + c];
      }
      const std::uint32_t advance = (advances & 15) * kCh;
      cursor->upper += advance;
      cursor->lower += advance;
      columns >>= 4;
      advances >>= 4;
      if (columns == 0) columns = pattern->columns, advances = pattern->advances;
    }
    bool detail = false;
    for (int c = 0; c < kCh; ++c) {
      if (one_column) {
        detail = detail || Large(px[0][c] - px[2][c]);
      } else {
        detail = detail || Large(px[0][c] - px[3][c]) || Large(px[1][c] - px[0][c]) || Large(px[1][c] - px[2][c]);
      }
    }
    const std::int32_t at = x / 2;
    if (detail) {
      const std::uint32_t* e[4];
      // All four pixels use the same offset, so equal pixels in a block get equal amounts.
      for (int i = 0; i < 4; ++i) e[i] = Entry<K>(table, px[i], off);
      for (int p = 0; p < K; ++p) {
        const PlaneByte q = pb[p];
        base[p * stride + at] = ((e[0][q.word] >> q.shift) & 0xFF) << 24 | ((e[1][q.word] >> q.shift) & 0xFF) << 16 |
                                ((e[2][q.word] >> q.shift) & 0xFF) << 8 | ((e[3][q.word] >> q.shift) & 0xFF);
      }
      acc |= 1u << b;
      restart = true;
    } else {
      int avg[3];
      std::uint32_t v[3];
      for (int c = 0; c < kCh; ++c) {
        // Two seed bits replace a fixed rounding term: a sum of 401 gives 100 with 0 to 2 added
        // and 101 with 3, so the mean is kept over many blocks.
        avg[c] = (px[0][c] + px[1][c] + px[2][c] + px[3][c] + static_cast<int>((s >> 23) & 3)) >> 2;
        v[c] = table->coordinate[avg[c]] + (off >> 1);
      }
      std::uint32_t index, index2;
      if constexpr (K == 1) {
        index = (v[0] >> 8) * 1057;
        // A second lookup half a node further on is mixed with the first. Coordinate 128 with off
        // 100 gives 178 and 306, thus nodes 0 and 1, and the result is the mean of both entries.
        // As off is halved, the sum still cannot pass the last node.
        index2 = ((v[0] + 128) >> 8) * 1057;
      } else {
        index = ((v[0] >> 8) * 32 + (v[1] >> 8)) * 32 + (v[2] >> 8);
        index2 = (((v[0] + 128) >> 8) * 32 + ((v[1] + 128) >> 8)) * 32 + ((v[2] + 128) >> 8);
      }
      const std::uint32_t* e = table->grid + index * kW;
      std::uint32_t hi[3], lo_pair[3];
      for (std::uint32_t w = 0; w < kW; ++w) hi[w] = (e[w] >> 8) & kLanes, lo_pair[w] = e[w] & kLanes;
      if (index2 != index) {
        const std::uint32_t* e2 = table->grid + index2 * kW;
        const std::uint32_t t = ((s >> 22) & 1) * kLaneOne;
        for (std::uint32_t w = 0; w < kW; ++w) {
          hi[w] = ((hi[w] + ((e2[w] >> 8) & kLanes) + t) >> 1) & kLanes;
          lo_pair[w] = ((lo_pair[w] + (e2[w] & kLanes) + t) >> 1) & kLanes;
        }
      }
      // Smoothing applies only right after another flat block whose upper-left pixel was close:
      // within 8, or within 20 for the third channel. A detail block sets restart, so amounts are
      // not blended across an edge.
      bool run = !restart;
      for (int c = 0; c < kCh && run; ++c) {
        const int limit = c == 2 ? 20 : 8;
        const int d = px[0][c] - remembered[c];
        run = d <= limit && d >= -limit;
      }
      if (run) {
        const std::uint32_t u = ((s >> 20) & 1) * kLaneOne;
        for (std::uint32_t w = 0; w < kW; ++w) {
          hi[w] = ((hi[w] + prev_hi[w] + u) >> 1) & kLanes;
          lo_pair[w] = ((lo_pair[w] + prev_lo[w] + u) >> 1) & kLanes;
        }
      }
      // The smoothed amounts are what is kept, so a long flat run carries a fading share of its
      // earlier blocks.
      for (std::uint32_t w = 0; w < kW; ++w) prev_hi[w] = hi[w], prev_lo[w] = lo_pair[w];
      for (int c = 0; c < kCh; ++c) remembered[c] = px[0][c];
      restart = false;
      for (int p = 0; p < K; ++p) base[p * stride + at] = FromPairs(hi, lo_pair, pb[p]);
    }
    s = s * 17u - 1u;
    if (++b == 32) {
      // Here x is the last of the 32 blocks of the word, so x / 64 still names the word being
      // finished.
      bitmap[x / 64] = acc;
      acc = 0;
      b = 0;
    }
    last = x;
  }
  // Stores a partly filled word, with zero bits for the blocks after the end. If the range was
  // empty, acc is the word as it was loaded and goes back unchanged.
  if (b != 0) bitmap[last / 64] = acc;
  *seed_cell = s;
}

// Seven planes come as pixels of eight bytes, of which the last is not read; the step between
// pixels has to count it all the same.
std::int32_t PixelBytes(std::int32_t planes) { return planes == 7 ? 8 : planes; }
std::int32_t PlaneChannel(std::int32_t plane, std::int32_t planes) {
  return planes < 6 ? plane : static_cast<std::int32_t>(kPlaneInkOrder[plane]);
}

// Copies ink amounts with four values per word throughout, so there is no flat form, and the
// bitmap is marked in one call up to x1 before the loop. Seed and table are not used, which is why
// the table may be null for such input.
template <bool Halving>
void PassPairs(InkPlaneBuffer* planes, std::uint32_t*, RowCursor* cursor, const ResamplingPattern* pattern,
               const SeparationTable*, std::int32_t x0, std::int32_t x1) {
  MarkDetailUpTo(planes, x1);
  const std::int32_t n = planes->plane_count;
  const std::int32_t bpp = PixelBytes(n);
  std::uint32_t columns = pattern->columns, advances = pattern->advances;
  for (std::int32_t x = x0; x < x1; x += 2) {
    const std::uint8_t* up = cursor->upper;
    const std::uint8_t* lo = cursor->lower;
    if constexpr (Halving) {
      for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t c = PlaneChannel(p, n);
        planes->base[p * planes->stride_words + x / 2] =
            static_cast<std::uint32_t>((up[c] + up[bpp + c]) >> 1) << 24 |
            static_cast<std::uint32_t>((up[2 * bpp + c] + up[3 * bpp + c]) >> 1) << 16 |
            static_cast<std::uint32_t>((lo[c] + lo[bpp + c]) >> 1) << 8 |
            static_cast<std::uint32_t>((lo[2 * bpp + c] + lo[3 * bpp + c]) >> 1);
      }
      cursor->upper += 4 * bpp;
      cursor->lower += 4 * bpp;
    } else {
      const std::int32_t next = (columns & 15) == 1 ? 0 : bpp;
      for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t c = PlaneChannel(p, n);
        planes->base[p * planes->stride_words + x / 2] = static_cast<std::uint32_t>(up[c]) << 24 |
                                                         static_cast<std::uint32_t>(up[next + c]) << 16 |
                                                         static_cast<std::uint32_t>(lo[c]) << 8 | lo[next + c];
      }
      const std::int32_t advance = static_cast<std::int32_t>(advances & 15) * bpp;
      cursor->upper += advance;
      cursor->lower += advance;
      columns >>= 4;
      advances >>= 4;
      if (columns == 0) columns = pattern->columns, advances = pattern->advances;
    }
  }
}

// Writes the words into column x, and with scale code 2 into the two
// columns after it while they lie before the end.
int WriteColumns(InkPlaneBuffer* planes, const std::uint32_t* words, const ResamplingPattern* pattern,
                 std::int32_t x, std::int32_t end) {
  if (int rc = MergeColumn(planes, words, x)) return rc;
  // Under this code one input pixel covers three output columns. An odd start at 1 therefore fills
  // columns 1, 2 and 3, and the caller begins its blocks at 4; a lone column at the end fills just
  // itself.
  if (pattern->scale == 2 && x + 2 < end) {
    if (int rc = MergeColumn(planes, words, x + 1)) return rc;
    return MergeColumn(planes, words, x + 2);
  }
  return 0;
}

// Upper and lower values of the column's channels: code -1 combines the
// cursor pixel with the next one; every other code takes the cursor pixel.
void ColumnPixels(RowCursor* cursor, const ResamplingPattern* pattern, std::int32_t bpp, std::int32_t channels,
                  bool take_smaller, int* up, int* lo) {
  const std::uint8_t* u = cursor->upper;
  const std::uint8_t* l = cursor->lower;
  const bool halving = pattern->scale == -1;
  for (std::int32_t c = 0; c < channels; ++c) {
    if (!halving) {
      up[c] = u[c], lo[c] = l[c];
    } else if (take_smaller) {
      up[c] = std::min(u[c], u[bpp + c]), lo[c] = std::min(l[c], l[bpp + c]);
    } else {
      up[c] = (u[c] + u[bpp + c]) >> 1, lo[c] = (l[c] + l[bpp + c]) >> 1;
    }
  }
  // A halved column uses up two input pixels and any other column one, whatever the pattern says.
  // The move happens before the lookup, so the next kernel finds the cursor already in place.
  const std::int32_t pixels = halving ? 2 : 1;
  cursor->upper += pixels * bpp;
  cursor->lower += pixels * bpp;
}

int CheckColumnArguments(InkPlaneBuffer* planes, const RowCursor* cursor, const ResamplingPattern* pattern) {
  if (!planes || !planes->base || !planes->detail_bitmap || !cursor || !pattern) return kNvhtMissing;
  if (planes->plane_count < 1 || planes->plane_count > kMaxPlanes) return kNvhtBadCount;
  if (!cursor->upper || !cursor->lower) return kNvhtMissing;
  return 0;
}

int SeparateColumn(InkPlaneBuffer* planes, const std::uint32_t* seed, RowCursor* cursor,
                   const ResamplingPattern* pattern, const SeparationTable* table, std::int32_t x,
                   std::int32_t width, std::int32_t first) {
  if (int rc = CheckColumnArguments(planes, cursor, pattern)) return rc;
  if (!seed || !table || !table->grid) return kNvhtMissing;
  const std::int32_t n = planes->plane_count;
  if (!Separable(n)) return kNvhtBadCount;
  const bool gray = n == 1;
  const std::int32_t channels = gray ? 1 : 3;
  int up[3] = {}, lo[3] = {};
  ColumnPixels(cursor, pattern, channels, channels, gray, up, lo);
  // The seed is read but not stepped, since it arrives as const; the caller steps it before the
  // blocks.
  const std::uint32_t off = (*seed >> 24) & 254;
  const std::uint32_t words_per_entry = SeparationEntryWords(n);
  auto entry = [&](const int* v) {
    const std::uint32_t* L = table->coordinate;
    const std::uint32_t index = gray ? ((L[v[0]] + off) >> 8) * 1057
                                     : ((((L[v[0]] + off) >> 8) * 32 + ((L[v[1]] + off) >> 8)) * 32) +
                                           ((L[v[2]] + off) >> 8);
    return table->grid + index * words_per_entry;
  };
  const std::uint32_t* upper = entry(up);
  const std::uint32_t* lower = entry(lo);
  const PlaneByte* pb = PlaneBytes(n);
  std::uint32_t words[kMaxPlanes];
  for (std::int32_t p = 0; p < n; ++p) {
    const std::uint32_t u = (upper[pb[p].word] >> pb[p].shift) & 0xFF;
    const std::uint32_t l = (lower[pb[p].word] >> pb[p].shift) & 0xFF;
    // Left and right get the same amount, so the word is the same whether x is the odd or the even
    // column of its block.
    words[p] = u << 24 | u << 16 | l << 8 | l;
  }
  return WriteColumns(planes, words, pattern, x, width + first);
}

int PassColumn(InkPlaneBuffer* planes, const std::uint32_t*, RowCursor* cursor, const ResamplingPattern* pattern,
               const SeparationTable*, std::int32_t x, std::int32_t width, std::int32_t first) {
  if (int rc = CheckColumnArguments(planes, cursor, pattern)) return rc;
  const std::int32_t n = planes->plane_count;
  const std::int32_t bpp = PixelBytes(n);
  int up[8] = {}, lo[8] = {};
  ColumnPixels(cursor, pattern, bpp, bpp, false, up, lo);
  std::uint32_t words[kMaxPlanes];
  for (std::int32_t p = 0; p < n; ++p) {
    const auto u = static_cast<std::uint32_t>(up[PlaneChannel(p, n)]);
    const auto l = static_cast<std::uint32_t>(lo[PlaneChannel(p, n)]);
    words[p] = u << 24 | u << 16 | l << 8 | l;
  }
  return WriteColumns(planes, words, pattern, x, width + first);
}

}  // namespace

// Each count gets its own instantiation, so channel count, entry size and plane layout are fixed
// at compile time. A new count needs a case here as well as a layout in Pack and in PlaneBytes.
PairKernel SeparatingPairKernel(std::int32_t ink_count, bool halving) {
  switch (ink_count) {
    case 1: return halving ? SeparatePairs<1, true> : SeparatePairs<1, false>;
    case 4: return halving ? SeparatePairs<4, true> : SeparatePairs<4, false>;
    case 5: return halving ? SeparatePairs<5, true> : SeparatePairs<5, false>;
    case 6: return halving ? SeparatePairs<6, true> : SeparatePairs<6, false>;
    case 7: return halving ? SeparatePairs<7, true> : SeparatePairs<7, false>;
    case 8: return halving ? SeparatePairs<8, true> : SeparatePairs<8, false>;
    case 10: return halving ? SeparatePairs<10, true> : SeparatePairs<10, false>;
    default: return nullptr;
  }
}

PairKernel PassThroughPairKernel(bool halving) { return halving ? PassPairs<true> : PassPairs<false>; }
ColumnKernel SeparatingColumnKernel() { return SeparateColumn; }
ColumnKernel PassThroughColumnKernel() { return PassColumn; }

}  // namespace zel::dotscreen
