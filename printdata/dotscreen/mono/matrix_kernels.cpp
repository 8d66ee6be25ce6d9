/*
 * Screens a pair of rows by comparing dot values with matrix thresholds, two columns at a time,
 * and packs the codes into 32-bit words from the top bit down. One template serves the four
 * exported kernels, with bit depth and cell width fixed at compile time. StartCellLine runs first,
 * the main loop then stores full words, and a tail step stores the bytes that remain.
 */
#include "printdata/dotscreen/mono/matrix_kernels.h"

#include "printdata/dotscreen/mono/cell_dither.h"

namespace zel::dotscreen::mono {
namespace {

// Tests the highest code first, so the values should fall from v[0] to v[2], as the running sums
// of BuildLevelRows do. Values 200, 120, 40 against t = 100 give code 2. Equality gives no dot.
template <int kBits>
std::uint32_t Code(const DotValue* v, std::uint32_t t) {
  if constexpr (kBits == 1) {
    return v->v[0] > t ? 1 : 0;
  } else {
    if (v->v[2] > t) return 3;
    if (v->v[1] > t) return 2;
    return v->v[0] > t ? 1 : 0;
  }
}

template <int kBits, CellWidth kWidth>
void MatrixLine(const PlaneLine& a) {
  constexpr int kStep = kBits == 1 ? 2 : 4;
  constexpr int kRestart = kBits == 1 ? 31 : 30;
  constexpr int kLow = kBits == 1 ? 1 : 2;
  std::uint32_t top = 0, bottom = 0;
  std::uint32_t pos = a.position;
  const std::uint32_t p = a.phase;
  StartCellLine<kBits, kWidth>(top, bottom, a.rows, pos, a.cells, a.matrix, a.values, a.level_table, p);

  const std::int64_t end = static_cast<std::int64_t>(a.column) + a.count;
  // An odd phase starts one column later, on a pair boundary: phase 3 gives block 2 and, at 1 bit,
  // bit 27.
  std::int64_t x = static_cast<std::int64_t>(a.column) + (p & 1);
  std::uint32_t block = ((p + 1) & 254) / 2;
  int bit = kBits == 1 ? 31 - static_cast<int>((p + 1) & 254) : 30 - 2 * static_cast<int>((p + 1) & 254);
  std::uint32_t o = 0;
  const std::uint32_t* t = a.matrix.thresholds;
  while (x < end) {
    const DotValue* r[4];
    CellRecords<kWidth>(a.cells, block, a.values, a.level_table, r);
    top |= Code<kBits>(r[0], t[pos]) << bit;
    bottom |= Code<kBits>(r[2], t[pos + 1]) << bit;
    top |= Code<kBits>(r[1], t[pos + 2]) << (bit - kBits);
    bottom |= Code<kBits>(r[3], t[pos + 3]) << (bit - kBits);
    pos = StepMatrixPosition(pos, a.matrix);
    bit -= kStep;
    // If the last pair reaches past the end, the full word is held back so that the tail can mask
    // it first.
    if (bit < kLow && x + 1 < end) {
      // The lower row is stored first: ScreenPlanes may pass one row twice, and then the upper
      // row's dots remain.
      StoreWord(a.rows[1] + o, bottom);
      StoreWord(a.rows[0] + o, top);
      top = bottom = 0;
      o += 4;
      bit = kRestart;
    }
    x += 2;
    ++block;
  }
  const std::uint32_t total = static_cast<std::uint32_t>(a.count) + p;
  const std::uint32_t r = total & (kBits == 1 ? 31u : 15u);
  // An odd count means the last pair also coded a column outside the line. At 2 bits, total 21
  // gives r = 5: the mask keeps the top 10 bits and 2 bytes are stored.
  if (r & 1) {
    const std::uint32_t keep = kBits == 1 ? ~0u << (32 - r) : ~0u << ((16 - r) * 2);
    top &= keep;
    bottom &= keep;
  }
  if (bit < kRestart) {
    const int bytes = kBits == 1 ? static_cast<int>((r + 7) / 8) : static_cast<int>((r + 3) / 4);
    StoreWord(a.rows[1] + o, bottom, bytes);
    StoreWord(a.rows[0] + o, top, bytes);
  }
}

}  // namespace

void MatrixLine1Bit8(const PlaneLine& line) { MatrixLine<1, CellWidth::k8>(line); }
void MatrixLine2Bit8(const PlaneLine& line) { MatrixLine<2, CellWidth::k8>(line); }
void MatrixLine1Bit16(const PlaneLine& line) { MatrixLine<1, CellWidth::k16>(line); }
void MatrixLine2Bit16(const PlaneLine& line) { MatrixLine<2, CellWidth::k16>(line); }

}  // namespace zel::dotscreen::mono
