// The frame of the diffusion kernels: line set-up, noise, the cell loop
// with word packing, the 2-bit cascade (large dots from the matrix, then the
// medium and the small stage) and the line end.
#include "printdata/dotscreen/mono/diffusion_kernels.h"

#include <algorithm>

#include "printdata/dotscreen/mono/cell_dither.h"
#include "printdata/dotscreen/mono/diffusion_rules.h"
#include "printdata/dotscreen/mono/diffusion_stage.h"

namespace zel::dotscreen::mono {
namespace {

using BandFn = void (*)(StageState&, StageCell&);

// Four full dots of 4080 sum to 16320, and 16320 >> 6 = 255, the last table entry; sums outside
// the range are clamped to the ends.
std::int32_t Level(const DiffusionStage& stage, std::int64_t S) {
  const std::int64_t i = std::clamp<std::int64_t>(S >> 6, 0, 255);
  return static_cast<std::int32_t>(stage.level_table[i]);
}

// Takes the low five noise bits to a raise between 6 * 32 = 192 and 37 * 32 = 1184.
std::int32_t Raise(std::uint32_t w) { return static_cast<std::int32_t>(((w & 31) + 6) * 32); }

void Fill(StageCell& cell, const DotValue* const r[4], int value, const DiffusionStage& stage) {
  std::int64_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    // The cap keeps the sum of four values well within 32 bits.
    cell.v[i] = static_cast<std::int32_t>(std::min<std::uint32_t>(r[i]->v[value], 0x7FFFFF));
    sum += cell.v[i];
  }
  cell.S = static_cast<std::int32_t>(sum);
  cell.Th = Level(stage, sum);
}

// Shift of a place's 2-bit field: top-left and bottom-left at b, the right
// places at b - 2.
inline std::uint32_t& Row(std::uint32_t& top, std::uint32_t& bottom, int place) {
  return place < 2 ? top : bottom;
}
inline int FieldShift(int b, int place) { return (place & 1) ? b - 2 : b; }

// Takes a line pair cell by cell: the samples become dot value records, the band rule decides the
// dots from them and the carried error, and the dots collect in one word per row until it is full.
// kRun sets the run length in the stage state, and band selects the rule table.
template <int kBits, CellWidth kWidth, int kRun>
void DiffuseLine(const PlaneLine& a, BandFn band) {
  const DiffusionStage* stage = a.stage;
  // Both error lines must be present even for 1-bit output, which uses just the first; otherwise
  // the line is left unwritten.
  if (!stage || a.plane < 0 || a.plane > 9 || !stage->line1[a.plane] || !stage->line2[a.plane]) return;
  constexpr int kStep = kBits == 1 ? 2 : 4;
  constexpr int kRestart = kBits == 1 ? 31 : 30;
  constexpr int kLow = kBits == 1 ? 1 : 2;

  std::uint32_t g = a.random;
  std::uint32_t w = 0;
  StageState small{nullptr, 0, 0, 0, 0, 0, 0, kRun, kRun, kBits == 1 ? StageKind::kOneBit : StageKind::kSmall,
                   kBits == 2};
  StageState medium{nullptr, 0, 0, 0, 0, 0, 0, kRun, kRun, StageKind::kMedium, true};
  std::int32_t* line1 = stage->line1[a.plane];
  std::int32_t* line2 = stage->line2[a.plane];

  std::uint32_t top = 0, bottom = 0;
  std::uint32_t pos = a.position;
  const std::uint32_t x0 = a.phase;
  StartCellLine<kBits, kWidth>(top, bottom, a.rows, pos, a.cells, a.matrix, a.values, a.level_table, x0);

  // Rounds up, because StartCellLine has already dithered the cell of an odd phase. For x0 = 3 and
  // 1 bit, c = 2, b = 27 and x starts one column further on.
  std::uint32_t c = ((x0 + 1) & ~1u) / 2;
  int b = kBits == 1 ? 31 - 2 * static_cast<int>(c) : 30 - 4 * static_cast<int>(c);
  std::int64_t x = static_cast<std::int64_t>(a.column) + (x0 & 1);
  const std::int64_t e = static_cast<std::int64_t>(a.column) + a.count;
  std::uint32_t o = 0;
  bool ran = false;
  std::int64_t last = 0;
  const std::uint32_t* t = a.matrix.thresholds;

  while (x < e) {
    const DotValue* r[4];
    CellRecords<kWidth>(a.cells, c, a.values, a.level_table, r);
    if constexpr (kBits == 1) {
      StageCell cell{};
      Fill(cell, r, 0, *stage);
      // A draw gives 16 bits, used four at a time, so it lasts at most four cells; it is replaced
      // sooner when the remaining bits are zero, as 0x00A5 is after two cells. Starting with w = 0
      // forces a draw at the first cell.
      w >>= 4;
      if (w == 0) {
        g = g * 17 - 1;
        w = g >> 16;
      }
      cell.w = w;
      cell.N = Raise(w);
      small.e = line1 + x;
      band(small, cell);
      const std::uint32_t left = 1u << b, right = 1u << (b - 1);
      if (cell.dots & 1) top |= left;
      if (cell.dots & 2) top |= right;
      if (cell.dots & 4) bottom |= left;
      if (cell.dots & 8) bottom |= right;
    } else {
      // Large dots from the matrix: top-left p, bottom-left p + 1,
      // top-right p + 2, bottom-right p + 3.
      const std::uint32_t thresholds[4] = {t[pos], t[pos + 2], t[pos + 1], t[pos + 3]};
      for (int i = 0; i < 4; ++i)
        if (r[i]->v[2] > thresholds[i]) Row(top, bottom, i) |= 3u << FieldShift(b, i);
      // One stage of the cascade: the running sum of its dot size (dot
      // code - 1), noise drawn with its generator multiplier, its band rule
      // on its own error line, and its dot code in the places it gives a
      // dot. A place holding a bigger dot keeps it unless the rule forces
      // the small one.
      auto cascade = [&](StageState& s, std::int32_t* line, std::uint32_t code, std::uint32_t multiplier) {
        StageCell cell{};
        Fill(cell, r, static_cast<int>(code) - 1, *stage);
        w >>= 4;
        if (w == 0) {
          g = g * multiplier - 1;
          w = g >> 16;
        }
        cell.w = w;
        cell.N = Raise(w);
        for (int i = 0; i < 4; ++i) {
          // Bit 1 is set in codes 2 and 3, so the medium stage sees large dots here and the small
          // stage sees large and medium ones.
          cell.bigger[i] = ((Row(top, bottom, i) >> FieldShift(b, i)) & 2u) != 0;
          cell.any_bigger = cell.any_bigger || cell.bigger[i];
        }
        s.e = line + x;
        band(s, cell);
        // Codes are ORed in, so a forced 1 turns a held 2 into 3 and leaves a 3 as it is.
        for (int i = 0; i < 4; ++i)
          if ((cell.dots & kPlaceBit[i]) && (cell.force_small || !cell.bigger[i]))
            Row(top, bottom, i) |= code << FieldShift(b, i);
      };
      // Medium must run first: the small stage reads the fields it has just written, and both draw
      // from the same g and w, so swapping them would also change the noise.
      cascade(medium, line2, 2, 17);
      cascade(small, line1, 1, 9);

      pos = StepMatrixPosition(pos, a.matrix);
    }
    ran = true;
    last = x;
    b -= kStep;
    ++c;
    // The word is stored here only if both columns of the cell lie in the line. A cell cut by an
    // odd end stays in the accumulators so that its right column can be masked below.
    if (b < kLow && x + 1 < e) {
      StoreWord(a.rows[1] + o, bottom);
      StoreWord(a.rows[0] + o, top);
      top = bottom = 0;
      o += 4;
      b = kRestart;
    }
    x += 2;
  }

  // The error left after the last cell goes back to that cell's two entries for later use. With an
  // odd end, last + 1 is the column just past the line, so the error lines need room for it. If
  // the loop did not run, they stay untouched.
  if (ran) {
    line1[last] = small.A;
    line1[last + 1] = small.B;
    if constexpr (kBits == 2) {
      line2[last] = medium.A;
      line2[last + 1] = medium.B;
    }
  }
  const std::uint32_t total = static_cast<std::uint32_t>(a.count) + x0;
  // Dots in the final partial word, counted from the start of the first output byte.
  const std::uint32_t tail = total & (kBits == 1 ? 31u : 15u);
  // An odd total means the last cell reaches one column too far. For 37 dots at 1 bit, tail is 5,
  // the mask is 0xF8000000 and one byte is stored; at 2 bits it is two bytes. An odd total never
  // has tail 0, so the shift stays below 32.
  if (total & 1) {
    const std::uint32_t keep = kBits == 1 ? ~0u << (32 - tail) : ~0u << (2 * (16 - tail));
    top &= keep;
    bottom &= keep;
  }
  if (b < kRestart && tail != 0) {
    const int bytes = kBits == 1 ? static_cast<int>((tail + 7) >> 3) : static_cast<int>((tail + 3) >> 2);
    StoreWord(a.rows[1] + o, bottom, bytes);
    StoreWord(a.rows[0] + o, top, bytes);
  }
}

}  // namespace

// Algorithms 7 and 1 share Band7 with run 5, and 8 and 3 share Band8 with run 7, differing in bits
// per dot; algorithm 5 has Band5 with run 12.
void DiffuseLine7(const PlaneLine& l) { DiffuseLine<1, CellWidth::k8, 5>(l, &Band7); }
void DiffuseLine7Wide(const PlaneLine& l) { DiffuseLine<1, CellWidth::k16, 5>(l, &Band7); }
void DiffuseLine8(const PlaneLine& l) { DiffuseLine<1, CellWidth::k8, 7>(l, &Band8); }
void DiffuseLine8Wide(const PlaneLine& l) { DiffuseLine<1, CellWidth::k16, 7>(l, &Band8); }
void DiffuseLine1(const PlaneLine& l) { DiffuseLine<2, CellWidth::k8, 5>(l, &Band7); }
void DiffuseLine1Wide(const PlaneLine& l) { DiffuseLine<2, CellWidth::k16, 5>(l, &Band7); }
void DiffuseLine3(const PlaneLine& l) { DiffuseLine<2, CellWidth::k8, 7>(l, &Band8); }
void DiffuseLine3Wide(const PlaneLine& l) { DiffuseLine<2, CellWidth::k16, 7>(l, &Band8); }
void DiffuseLine5(const PlaneLine& l) { DiffuseLine<2, CellWidth::k8, 12>(l, &Band5); }
void DiffuseLine5Wide(const PlaneLine& l) { DiffuseLine<2, CellWidth::k16, 12>(l, &Band5); }

}  // namespace zel::dotscreen::mono
