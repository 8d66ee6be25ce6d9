/*
 * Evaluates a chain of colour stages (matrix, table, curves, scale, lift) on fixed-point vectors
 * and bakes such a chain into a three-input lookup table. ECLink_PrepareChain checks the stages
 * and derives an ECLinkWork; ECLink_EvalChain then needs that work together with the same chain,
 * whose tables are still read, until ECLink_ReleaseChain. For a table, one of the grid functions
 * first picks the grid positions, the adaptive ones by sampling the chain along an input ramp.
 * ECLink_FillClut evaluates the chain at each grid node and can finally balance the cells along
 * the gray diagonal. XYZ values are held at half scale throughout, so conversions to and from XYZ
 * carry a factor of two.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_link_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_color_matrix.h"

// Derived data of a chain, one Stage per chain stage at the same index. It is a single block from
// calloc: the array is declared with one element and extends past the struct, so it must not be
// copied by value. It keeps no pointer to the chain.
struct ECLinkWork {
  int32_t count;
  struct Stage {
    double m[EC_LINK_MAX_VECTOR][EC_LINK_MAX_VECTOR];
    double offsets[EC_LINK_MAX_VECTOR];
    bool has_offsets;
    // Distance in table entries between neighbouring nodes of each input; the last input has the
    // smallest stride, equal to the output count.
    int32_t strides[EC_LINK_MAX_VECTOR];
    // For each 8-bit input value, the index of the lower grid node of its cell. Only filled for
    // tables with explicit positions, which is why those are limited to three inputs.
    uint8_t cell_map[3][256];
    // Offset of each input's positions within the one concatenated position array.
    int32_t pos_start[3];
  } stages[1];
};

namespace {

constexpr double kOne = static_cast<double>(EC_LINK_ONE);
constexpr double kD50[3] = {0.9642, 1.0, 0.82491};

// The clamp comes before the cast because converting a double outside the int32 range is undefined
// in C++.
int32_t Clamp32(double v) { return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0)); }
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A zero denominator reads as 0 here, so code that must reject it has to check before calling.
double Ratio(const ECRational& r) { return r.den == 0 ? 0.0 : static_cast<double>(r.num) / r.den; }

// 28-bit value to 16 bits; negatives count as 0.
int32_t To16(int32_t x) {
  if (x <= 0) return 0;
  // Rounds to nearest in 64 bits, so inputs near INT32_MAX do not overflow. 255 << 20 becomes
  // 65280, while anything that would round to 65536 or more is held at 65535.
  const int64_t v = (static_cast<int64_t>(x) + (1 << 11)) >> 12;
  return static_cast<int32_t>(std::min<int64_t>(v, 0xFFFF));
}

// Values in the chain scale by powers of two: an 8-bit value v is v << 20.
int32_t From16(int64_t v) { return Clamp32(v << 12); }

// Table entry of `bits` bits as a 16-bit value (shifted, not stretched).
int64_t Entry16(const void* table, int32_t kind, int32_t bits, int64_t index) {
  int64_t v = 0;
  switch (kind) {
    case 0: v = static_cast<const uint8_t*>(table)[index]; break;
    case 1: v = static_cast<const uint16_t*>(table)[index]; break;
    default: v = static_cast<const uint32_t*>(table)[index]; break;
  }
  // An 8-bit 255 becomes 65280 and a 12-bit 4095 becomes 65520, neither reaching 65535. This
  // matches the power-of-two scale of the chain; stretching by 257 instead would shift all
  // results.
  bits = std::clamp(bits, 1, 32);
  return bits <= 16 ? v << (16 - bits) : v >> (bits - 16);
}

// Inverse of the CIE Lab function f. The cubic and the linear branch meet at t = 6/29, where both
// give 216/24389, so there is no step at the switch.
double FInv(double t) {
  constexpr double d = 6.0 / 29.0;
  return t > d ? t * t * t : (t - 16.0 / 116.0) * 3.0 * d * d;
}

// Turns the rational matrix into doubles once, so that evaluation needs no division. Inversion and
// the white adaptation to D50 apply to 3x3 matrices only and are done on rationals; other sizes
// are copied as they are. Bad dimensions and a missing matrix return the same code as a zero
// denominator.
int PrepareMatrix(const ECLinkStage& s, ECLinkWork::Stage& w) {
  if (s.rows < 1 || s.cols < 1 || s.rows > EC_LINK_MAX_VECTOR || s.cols > EC_LINK_MAX_VECTOR || !s.matrix) {
    return EC_MATRIX_ZERO_DENOMINATOR;
  }
  for (int r = 0; r < s.rows * s.cols; ++r) {
    // Must run before any Ratio call, which would silently turn such an element into 0.
    if (s.matrix[r].den == 0) return EC_MATRIX_ZERO_DENOMINATOR;
  }
  if (s.rows == 3 && s.cols == 3) {
    ECMatrix3 m;
    for (int i = 0; i < 9; ++i) m.m[i / 3][i % 3] = s.matrix[i];
    int rc = 0;
    if (s.invert == 1) {
      // An XYZ-to-RGB stage given as its RGB-to-XYZ matrix: white goes to
      // D50 before the inversion, so that the inverse undoes the forward
      // stage of the same matrix exactly.
      if (s.in_space == EC_LSPACE_XYZ && s.out_space == EC_LSPACE_RGB) {
        ECMatrix3 t;
        rc = ECMatrix_WhiteToD50Rows(&m, &t);
        m = t;
      }
      ECMatrix3 inv;
      if (rc == 0) rc = ECMatrix_Invert16(&m, &inv);
      m = inv;
    }
    // RGB to XYZ adapts rows and XYZ to RGB adapts columns, because XYZ is the output in one case
    // and the input in the other.
    if (rc == 0 && s.in_space == EC_LSPACE_RGB && s.out_space == EC_LSPACE_XYZ) {
      ECMatrix3 t;
      rc = ECMatrix_WhiteToD50Rows(&m, &t);
      m = t;
    } else if (rc == 0 && s.in_space == EC_LSPACE_XYZ && s.out_space == EC_LSPACE_RGB) {
      ECMatrix3 t;
      rc = ECMatrix_WhiteToD50Columns(&m, &t);
      m = t;
    }
    if (rc != 0) return rc;
    for (int i = 0; i < 9; ++i) w.m[i / 3][i % 3] = Ratio(m.m[i / 3][i % 3]);
  } else {
    for (int i = 0; i < s.rows * s.cols; ++i) w.m[i / s.cols][i % s.cols] = Ratio(s.matrix[i]);
  }
  w.has_offsets = s.offsets != nullptr;
  // Offsets are indexed by row and are not checked: one with a zero denominator counts as 0.
  for (int r = 0; r < s.rows && s.offsets; ++r) w.offsets[r] = Ratio(s.offsets[r]);
  return 0;
}

// Validates the table description and precomputes strides and cell lookups. The limits checked
// here are what keeps the fixed-size arrays and corner reads of the interpolation in range, so a
// table stage must pass this before it is evaluated.
int PrepareClut(const ECLinkStage& s, ECLinkWork::Stage& w) {
  if (s.entry_kind < 0 || s.entry_kind > 2) return EC_LINK_BAD_ENTRY_KIND;
  if (s.inputs < 1 || s.inputs > EC_LINK_MAX_CLUT_INPUTS || s.outputs < 1 || s.outputs > EC_LINK_MAX_VECTOR ||
      !s.grid_counts || !s.table) {
    return EC_LINK_BAD_ENTRY_KIND;
  }
  if (s.positions && s.inputs > 3) return EC_LINK_BAD_ENTRY_KIND;
  int32_t stride = s.outputs;
  // Runs backwards since the last input varies fastest. With three inputs of 17 nodes and 3
  // outputs the strides are 867, 51 and 3.
  for (int i = s.inputs - 1; i >= 0; --i) {
    if (s.grid_counts[i] < 2 || s.grid_counts[i] > 256) return EC_LINK_BAD_ENTRY_KIND;
    w.strides[i] = stride;
    stride *= s.grid_counts[i];
  }
  // Expects ascending positions. For 0, 16, 255 the values 0 to 15 map to cell 0 and 16 to 255 map
  // to cell 1; the bound n - 2 keeps c at a cell that still has an upper node.
  if (s.positions) {
    int32_t start = 0;
    for (int i = 0; i < s.inputs; ++i) {
      const uint8_t* p = s.positions + start;
      const int32_t n = s.grid_counts[i];
      w.pos_start[i] = start;
      int32_t c = 0;
      for (int v = 0; v < 256; ++v) {
        while (c < n - 2 && p[c + 1] <= v) ++c;
        w.cell_map[i][v] = static_cast<uint8_t>(c);
      }
      start += n;
    }
  }
  return 0;
}

void ECLink_XyzToLab(int32_t* v) {
  int32_t lab[3];
  ECLink_XyzToLabFixed(27, 28, v, lab);
  std::memcpy(v, lab, sizeof lab);
}

// Multiplies in place by way of a copy of the input, since v is overwritten row by row while later
// rows still need the old values. The scale supplies the factor two for XYZ: results into XYZ are
// halved, results from XYZ into RGB doubled.
void ECLinkStage_Matrix(const ECLinkStage& s, const ECLinkWork::Stage& w, int32_t options, int32_t* v) {
  int exponent = 28;
  if (s.in_space == EC_LSPACE_XYZ && s.out_space == EC_LSPACE_RGB) exponent = 29;
  if (s.in_space == EC_LSPACE_RGB && s.out_space == EC_LSPACE_XYZ) exponent = 27;
  const double scale = std::ldexp(1.0, exponent - 28);
  const bool ycc_in = s.in_space == EC_LSPACE_YCC;
  double in[EC_LINK_MAX_VECTOR];
  for (int j = 0; j < s.cols; ++j) {
    in[j] = v[j];
    // For YCC input the offsets belong to the input and are added before the product; for other
    // spaces they are added to the output further down.
    if (ycc_in && w.has_offsets && j < s.rows) in[j] += w.offsets[j] * kOne;
  }
  for (int i = 0; i < s.rows; ++i) {
    double sum = 0.0;
    for (int j = 0; j < s.cols; ++j) sum += in[j] * w.m[i][j];
    double out = std::trunc(scale * sum);
    if (ycc_in) {
      // Option bit 4 lets negative RGB from a YCC matrix through; without it they are cut to 0
      // here.
      if (out < 0.0 && s.out_space == EC_LSPACE_RGB && !(options & 4)) out = 0.0;
    } else if (w.has_offsets) {
      out += w.offsets[i] * kOne;
    }
    v[i] = Clamp32(out);
  }
}

// Cell and 16-bit fraction of one input.
void CellOf(const ECLinkStage& s, const ECLinkWork::Stage& w, int input, int32_t x28, int32_t* cell, int32_t* frac) {
  const int32_t x = To16(x28);
  const int32_t g = s.grid_counts[input];
  if (!s.positions) {
    // The product splits into the cell (high part) and the 16-bit fraction (low part). With 17
    // nodes, x = 65535 gives 65535 * 16 = 1048560, so cell 15 with fraction 65520.
    int32_t c = static_cast<int32_t>((static_cast<int64_t>(x) * (g - 1)) >> 16);
    int32_t f = static_cast<int32_t>((static_cast<int64_t>(x) * (g - 1)) & 0xFFFF);
    if (c >= g - 1) {
      c = g - 2;
      f = 0x10000;
    }
    *cell = c;
    *frac = f;
    return;
  }
  const uint8_t* p = s.positions + w.pos_start[input];
  // The lookup rounds x to the nearest 8-bit value, so an x up to 128 below a node already falls
  // into the cell above it. Its fraction is then negative and the final clamp makes it 0, which
  // yields the node itself.
  const int32_t c = w.cell_map[input][std::min((x + 128) >> 8, 255)];
  const int32_t span = p[c + 1] - p[c];
  const int32_t last = p[s.grid_counts[input] - 1];
  // x is on the 256-per-position scale; from the last position on the cell
  // ends at its upper corner.
  int32_t f = span == 0 ? 0 : static_cast<int32_t>((static_cast<int64_t>(x) - 256 * p[c]) * 255 / span);
  // An 8-bit input of 255 arrives as 65280 = 256 * 255, so with a last position of 255 it hits the
  // top node exactly.
  if (x >= 256 * last) f = 0x10000;
  *cell = c;
  *frac = std::clamp(f, 0, 0x10000);
}

// Tetrahedral interpolation of a three-input table: walk from the low
// corner, raising the input with the largest fraction first.
void ECLink_InterpTetra(const ECLinkStage& s, const ECLinkWork::Stage& w, int64_t base, const int32_t* frac,
                        int32_t* out) {
  int order[3] = {0, 1, 2};
  // The order among equal fractions does not matter: the corner that differs between the two
  // orders gets weight 0.
  std::sort(order, order + 3, [&](int a, int b) { return frac[a] > frac[b]; });
  // Weights are halved to 15 bits and add up to about 0x8000, which the shift by 15 below removes
  // again. For fractions 0xC000, 0x8000 and 0x4000 each of the four corners gets 0x2000.
  const int64_t weights[4] = {(0x10000 - frac[order[0]]) / 2, (frac[order[0]] - frac[order[1]]) / 2,
                              (frac[order[1]] - frac[order[2]]) / 2, frac[order[2]] / 2};
  int64_t corner[4];
  corner[0] = base;
  corner[1] = corner[0] + w.strides[order[0]];
  corner[2] = corner[1] + w.strides[order[1]];
  corner[3] = corner[2] + w.strides[order[2]];
  for (int k = 0; k < s.outputs; ++k) {
    int64_t sum = 0x4000;
    for (int c = 0; c < 4; ++c) sum += weights[c] * Entry16(s.table, s.entry_kind, s.out_bits, corner[c] + k);
    out[k] = From16(std::min<int64_t>(sum >> 15, 0xFFFF));
  }
}

// Multilinear interpolation over any number of inputs: the corners are
// folded one input at a time, the first input first.
void ECLink_InterpMulti(const ECLinkStage& s, const ECLinkWork::Stage& w, int64_t base, const int32_t* frac,
                        int32_t* out) {
  const int corners = 1 << s.inputs;
  for (int k = 0; k < s.outputs; ++k) {
    int64_t buf[1 << EC_LINK_MAX_CLUT_INPUTS];
    // Bit inputs - 1 - i of c tells whether input i is at its upper node, so the first input owns
    // the highest bit.
    for (int c = 0; c < corners; ++c) {
      int64_t idx = base + k;
      for (int i = 0; i < s.inputs; ++i) {
        if (c & (1 << (s.inputs - 1 - i))) idx += w.strides[i];
      }
      buf[c] = Entry16(s.table, s.entry_kind, s.out_bits, idx);
    }
    int n = corners;
    // Each pass blends the upper half of buf, where the current input is raised, into the lower
    // half, leaving half as many values. This relies on the bit order used when filling buf: after
    // the last input the result is in buf[0].
    for (int i = 0; i < s.inputs; ++i) {
      n >>= 1;
      const int64_t f = frac[i];
      for (int c = 0; c < n; ++c) buf[c] = ((f >> 1) * buf[c + n] + ((0x10000 - f) >> 1) * buf[c] + 0x4000) >> 15;
    }
    out[k] = From16(std::min<int64_t>(buf[0], 0xFFFF));
  }
}

// Finds the cell of each input, adds up the index of its low corner and interpolates from there.
// Three-input RGB goes through the tetrahedral path, which reads four corners per output; other
// inputs use the multilinear one. The result goes through a separate array since the output count
// may differ from the input count.
void ECLinkStage_Clut(const ECLinkStage& s, const ECLinkWork::Stage& w, int32_t* v) {
  int32_t cell[EC_LINK_MAX_VECTOR], frac[EC_LINK_MAX_VECTOR];
  int64_t base = 0;
  for (int i = 0; i < s.inputs; ++i) {
    CellOf(s, w, i, v[i], &cell[i], &frac[i]);
    base += static_cast<int64_t>(cell[i]) * w.strides[i];
  }
  int32_t out[EC_LINK_MAX_VECTOR];
  if (s.inputs == 3 && s.in_space == EC_LSPACE_RGB) {
    ECLink_InterpTetra(s, w, base, frac, out);
  } else {
    ECLink_InterpMulti(s, w, base, frac, out);
  }
  std::memcpy(v, out, sizeof(int32_t) * s.outputs);
}

// The input of a stage into gray: XYZ gives 2 Y, Lab the luminance of L.
void ECLink_GrayFromSpace(int32_t space, int32_t* v) {
  // Y is stored at half scale, so doubling it brings it to the gray scale; the 64-bit product
  // keeps the doubling from overflowing before the clamp.
  if (space == EC_LSPACE_XYZ) v[0] = Clamp32(2 * static_cast<int64_t>(v[1]));
  if (space == EC_LSPACE_LAB) v[0] = Clamp32(std::trunc(FInv((v[0] * 100.0 / kOne + 16.0) / 116.0) * kOne));
}

// A gray result spread over the stage's output space.
void ECLink_GrayToSpace(int32_t space, int32_t* v) {
  const int32_t g = v[0];
  // Gray becomes the D50 white scaled by g, halved for the XYZ scale. For Lab, g stays in place as
  // L and a and b go to the middle of their range.
  if (space == EC_LSPACE_XYZ) {
    v[0] = Clamp32(std::trunc(kD50[0] * g / 2.0));
    v[1] = g / 2;
    v[2] = Clamp32(std::trunc(kD50[2] * g / 2.0));
  } else if (space == EC_LSPACE_LAB) {
    v[1] = v[2] = EC_LINK_ONE / 2;
  } else {
    for (int ch = 1; ch < ECLink_SpaceChannels(space); ++ch) v[ch] = g;
  }
}

// Linear interpolation in a one-dimensional table. A missing table or one with fewer than two
// entries leaves the value as it is, so single channels can be passed through.
int32_t CurveAt(const void* table, int32_t kind, int32_t count, int32_t x28) {
  if (count < 2 || !table) return x28;
  const int32_t x = To16(x28);
  // With 256 entries, x = 0x8000 gives 32768 * 255 = 8355840: entry 127 with fraction 0x8000,
  // halfway to entry 128.
  int32_t c = static_cast<int32_t>((static_cast<int64_t>(x) * (count - 1)) >> 16);
  int64_t f = (static_cast<int64_t>(x) * (count - 1)) & 0xFFFF;
  if (c >= count - 1) {
    c = count - 2;
    f = 0x10000;
  }
  // Kind 0 entries count as 8-bit numbers; both wider kinds are read as 16-bit numbers.
  const int64_t lo = Entry16(table, kind, kind == 0 ? 8 : 16, c);
  const int64_t hi = Entry16(table, kind, kind == 0 ? 8 : 16, c + 1);
  return From16(((f >> 1) * hi + ((0x10000 - f) >> 1) * lo + 0x4000) >> 15);
}

void ECLinkStage_Curves(const ECLinkStage& s, int32_t channels, int32_t* v) {
  for (int ch = 0; ch < channels; ++ch) {
    const void* table = s.curve_tables ? s.curve_tables[ch] : nullptr;
    if (v[ch] < 0) {
      // Mirrored for negative values.
      v[ch] = -CurveAt(table, s.entry_kind, s.entry_count, -v[ch]);
    } else {
      v[ch] = CurveAt(table, s.entry_kind, s.entry_count, v[ch]);
    }
  }
}

// Evaluates one parametric curve per channel, on the magnitude of the value. The sign is passed to
// the evaluator as a flag and put back afterwards. The channel count comes from the stage, not
// from its input space.
void ECLinkStage_ParamCurves(const ECLinkStage& s, int32_t* v) {
  const int32_t n = std::min(s.channels, static_cast<int32_t>(EC_LINK_MAX_VECTOR));
  for (int ch = 0; ch < n && s.curves; ++ch) {
    int64_t in[EC_LINK_MAX_VECTOR] = {}, out[EC_LINK_MAX_VECTOR] = {};
    const bool negative = v[ch] < 0;
    // The value is widened before it is negated, since INT32_MIN has no positive counterpart in 32
    // bits.
    in[ch] = negative ? -static_cast<int64_t>(v[ch]) : v[ch];
    ECCurveIO io{28, 28, in, out};
    ECToneCurve_Eval(&s.curves[ch], ch, negative ? 1 : 0, &io);
    v[ch] = Clamp32(negative ? -out[ch] : out[ch]);
  }
}

// Raises the dark end while keeping white: y = k + (1 - k) * x^(1 / (1 - k)), so x = 0 gives k and
// x = 1 gives 1. With k = 0.5, x = 0.5 becomes 0.5 + 0.5 * 0.25 = 0.625. Only Y of XYZ, or the
// first channel of another space, is changed.
void ECLinkStage_Lift(const ECLinkStage& s, int32_t* v) {
  const int ch = s.in_space == EC_LSPACE_XYZ ? 1 : 0;
  const double k = Ratio(s.lift);
  const double x = std::max(0.0, v[ch] / kOne);
  // k of 1 or more is handled apart because the exponent would divide by zero or turn negative.
  const double y = k >= 1.0 ? 1.0 : k + (1.0 - k) * std::pow(x, 1.0 / (1.0 - k));
  v[ch] = Clamp32(std::trunc(y * kOne));
}

}  // namespace

extern "C" {

// Channel count of a colour space code; 9 to 19 stand for 5 to 15 channels, and an unknown code
// gives 0. Copies and loops here take their length from this value.
int32_t ECLink_SpaceChannels(int32_t space) {
  static const int32_t kChannels[] = {1, 3, 3, 3, 4, 3, 2, 3, 4};
  if (space >= 0 && space <= 8) return kChannels[space];
  if (space >= 9 && space <= 19) return space - 4;
  return 0;
}

// Builds the work for a chain; the caller owns it and hands it to ECLink_ReleaseChain. On failure
// *work is null and nothing stays allocated. The code returned may come from the matrix functions
// as well as from this module.
int ECLink_PrepareChain(const ECLinkChain* chain, ECLinkWork** work) {
  if (!work) return EC_LINK_NO_MEMORY;
  *work = nullptr;
  if (!chain || chain->count < 1 || !chain->stages) return EC_LINK_BAD_ENTRY_KIND;
  const size_t bytes = sizeof(ECLinkWork) + sizeof(ECLinkWork::Stage) * static_cast<size_t>(chain->count - 1);
  // Zeroed memory matters: stage kinds without a prepare step, and matrices without offsets, rely
  // on their fields being 0.
  auto* w = static_cast<ECLinkWork*>(std::calloc(1, bytes));
  if (!w) return EC_LINK_NO_MEMORY;
  w->count = chain->count;
  for (int i = 0; i < chain->count; ++i) {
    const ECLinkStage& s = chain->stages[i];
    int rc = 0;
    if (s.type == EC_STAGE_MATRIX) rc = PrepareMatrix(s, w->stages[i]);
    if (s.type == EC_STAGE_CLUT) rc = PrepareClut(s, w->stages[i]);
    if (s.type == EC_STAGE_CURVES && (s.entry_kind < 0 || s.entry_kind > 2)) rc = EC_LINK_BAD_ENTRY_KIND;
    if (rc != 0) {
      std::free(w);
      return rc;
    }
  }
  *work = w;
  return 0;
}

void ECLink_ReleaseChain(ECLinkWork* work) { std::free(work); }

void ECLink_LabToXyz(const int32_t lab[3], int32_t xyz[3]) {
  // L reaches 100 at 255 << 20, and a and b are neutral at 128 << 20; 1048576 is 1 << 20, the size
  // of one 8-bit step.
  const double fy = (lab[0] * (25600.0 / 255.0) / kOne + 16.0) / 116.0;
  const double fx = fy + (lab[1] / 1048576.0 - 128.0) / 500.0;
  const double fz = fy - (lab[2] / 1048576.0 - 128.0) / 200.0;
  const double half = kOne / 2.0;
  const double v[3] = {FInv(fx) * kD50[0] * half, FInv(fy) * half, FInv(fz) * kD50[2] * half};
  // Out-of-range colours are cut to 0 .. EC_LINK_ONE, so very saturated Lab values do not give
  // negative XYZ.
  for (int i = 0; i < 3; ++i) xyz[i] = Clamp32(std::clamp(std::trunc(v[i]), 0.0, kOne));
}

// Runs one vector through the chain. in must hold the channels of the first stage's input space
// and out those of the last stage's output space. Since the work is done in a local vector, in and
// out may be the same array. A null argument or an empty chain leaves out untouched.
void ECLink_EvalChain(const ECLinkChain* chain, const ECLinkWork* work, int32_t options, const int32_t* in,
                      int32_t* out) {
  if (!chain || !work || !in || !out || chain->count < 1) return;
  int32_t v[EC_LINK_MAX_VECTOR] = {};
  std::memcpy(v, in, sizeof(int32_t) * ECLink_SpaceChannels(chain->stages[0].in_space));
  int32_t prev_space = chain->stages[0].in_space;
  for (int i = 0; i < chain->count; ++i) {
    const ECLinkStage& s = chain->stages[i];
    const ECLinkWork::Stage& w = work->stages[i];
    // Only XYZ and Lab are converted into each other between stages. With any other mismatch the
    // values go on unchanged.
    if (s.in_space != prev_space) {
      if (prev_space == EC_LSPACE_XYZ && s.in_space == EC_LSPACE_LAB) ECLink_XyzToLab(v);
      if (prev_space == EC_LSPACE_LAB && s.in_space == EC_LSPACE_XYZ) {
        int32_t xyz[3];
        ECLink_LabToXyz(v, xyz);
        std::memcpy(v, xyz, sizeof xyz);
      }
    }
    // Reducing to gray happens before the stage and spreading from gray after it, so the stage
    // itself works on the gray value in v[0].
    if (s.out_space == EC_LSPACE_GRAY && s.in_space != EC_LSPACE_GRAY) ECLink_GrayFromSpace(s.in_space, v);
    const int32_t channels = ECLink_SpaceChannels(s.in_space);
    switch (s.type) {
      case EC_STAGE_MATRIX: ECLinkStage_Matrix(s, w, options, v); break;
      case EC_STAGE_CLUT: ECLinkStage_Clut(s, w, v); break;
      case EC_STAGE_CURVES: ECLinkStage_Curves(s, channels, v); break;
      case EC_STAGE_PARAM_CURVES: ECLinkStage_ParamCurves(s, v); break;
      case EC_STAGE_SCALE:
        for (int ch = 0; ch < 3; ++ch) {
          // The product is formed in 64 bits before the division, which keeps the precision; a
          // zero denominator gives 0.
          v[ch] = s.scale[ch].den == 0 ? 0 : Clamp32(static_cast<int64_t>(v[ch]) * s.scale[ch].num / s.scale[ch].den);
        }
        break;
      case EC_STAGE_LIFT: ECLinkStage_Lift(s, v); break;
      default: break;
    }
    if (s.in_space == EC_LSPACE_GRAY && s.out_space != EC_LSPACE_GRAY) ECLink_GrayToSpace(s.out_space, v);
    prev_space = s.out_space;
  }
  std::memcpy(out, v, sizeof(int32_t) * ECLink_SpaceChannels(prev_space));
}

// Records the chain's response to a ramp of equal channel values; for YCC only the first channel
// runs and the others stay at their midpoint. Output k fills tables[k * levels] onward, so tables
// needs levels * channels entries. Channels beyond the chain's outputs come out as 0.
void ECLink_SampleChain(const ECLinkChain* chain, const ECLinkWork* work, int32_t levels, int32_t channels,
                        uint16_t* tables) {
  if (!chain || !work || !tables || levels < 2 || chain->count < 1) return;
  const bool ycc = chain->stages[0].in_space == EC_LSPACE_YCC;
  const int32_t inputs = ECLink_SpaceChannels(chain->stages[0].in_space);
  for (int i = 0; i < levels; ++i) {
    int32_t in[EC_LINK_MAX_VECTOR], out[EC_LINK_MAX_VECTOR] = {};
    const int32_t level = static_cast<int32_t>(static_cast<int64_t>(i) * EC_LINK_ONE / (levels - 1));
    for (int ch = 0; ch < inputs; ++ch) in[ch] = (ycc && ch > 0) ? EC_LINK_ONE / 2 : level;
    ECLink_EvalChain(chain, work, 0, in, out);
    for (int k = 0; k < channels; ++k) {
      const int64_t v = (static_cast<int64_t>(out[k]) + 2048) >> 12;
      tables[k * levels + i] = static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 0xFFFF));
    }
  }
}

void ECLink_UniformGrid(int32_t count, int32_t* positions) {
  if (!positions || count < 2) return;
  // With 17 points this gives 0, 16, 32 up to 240. The last one would be 256, which does not fit
  // into a byte, hence the fixed 255 after the loop.
  for (int i = 0; i < count; ++i) positions[i] = static_cast<int32_t>(256.0 / (count - 1) * i + 0.5);
  positions[count - 1] = 255;
}

// Places grid points where a 256-entry response curve bends most, plus the ends of its flat parts,
// and fills up by halving the widest gaps. The result rises strictly from 0 to 255. A count
// outside 2 to 256 leaves positions unwritten.
void ECLink_AdaptiveGrid(int32_t count, const uint16_t* p, int32_t* positions) {
  if (!positions || !p || count < 2 || count > 256) return;
  double s[256] = {};
  for (int i = 0; i < 255; ++i) s[i] = (static_cast<double>(p[i + 1]) - p[i]) / 65535.0;
  // a is the last index up to 254 at which the curve is still 0, or 0 if there is none.
  int a = 0;
  for (int i = 0; i <= 254; ++i) {
    if (p[i] <= 0) a = i;
  }
  int e = 255;
  for (int i = 1; i <= 255; ++i) {
    // e is the first index at which the curve counts as full. The rounding yields multiples of
    // 256, and the first one not below 65025 is 65280, so p[i] must be at least 65152.
    if (((p[i] + 128) & ~0xFF) >= 65025) {
      e = i;
      break;
    }
  }
  double sm[256];
  static const double kW[7] = {0.05, 0.1, 0.2, 0.3, 0.2, 0.1, 0.05};
  for (int i = 0; i < 256; ++i) {
    // The weights sum to 1. Slopes within three steps of a and e, and outside them, stay
    // unsmoothed; this also keeps i + t within the array.
    if (i < a + 3 || i > e - 3) {
      sm[i] = s[i];
    } else {
      sm[i] = 0.0;
      for (int t = -3; t <= 3; ++t) sm[i] += kW[t + 3] * s[i + t];
    }
  }
  double b[256];
  for (int j = 1; j < 256; ++j) {
    // The change of slope measures the bend, scaled by 1e7 and capped there.
    const double d = std::fabs(sm[j] - sm[j - 1]);
    b[j] = d > 1.0 ? 1e7 : d * 1e7;
  }
  b[0] = b[1];
  int cand[256];
  int nc = 0;
  for (int m = a + 3; m < e; ++m) {
    // 1000 stands for a slope change of 1e-4 of full scale per step; weaker bends are ignored.
    if (b[m] <= 1000.0) continue;
    // Of candidates less than three apart only the stronger survives, so one bend does not use up
    // several points.
    if (nc > 0 && m - cand[nc - 1] < 3) {
      if (b[m] > b[cand[nc - 1]]) cand[nc - 1] = m;
      continue;
    }
    cand[nc++] = m;
  }
  std::stable_sort(cand, cand + nc, [&](int x, int y) { return b[x] > b[y]; });
  // Bends may take about half the grid: with 17 points at most 7, the strongest first. The rest is
  // left for the ends and the gap filling.
  const int take = std::min(nc, std::max(0, (count + 1) / 2 - 2));
  int pts[300];
  int np = 0;
  pts[np++] = 0;
  pts[np++] = 255;
  for (int i = 0; i < take; ++i) pts[np++] = cand[i];
  std::sort(pts, pts + np);
  np = static_cast<int>(std::unique(pts, pts + np) - pts);
  const bool has_a = std::find(pts, pts + np, a) != pts + np;
  const bool has_e = std::find(pts, pts + np, e) != pts + np;
  if (!has_a && a >= 1 && a <= 254) pts[np++] = a;
  if (!has_e && e >= 1 && e <= 254 && e != a) pts[np++] = e;
  std::sort(pts, pts + np);
  // Drops points less than three apart. For 0, 4, 6, 253, 255 the 6 goes because of the 4, and 255
  // replaces 253, leaving 0, 4, 255.
  int kept = 1;
  for (int i = 1; i < np; ++i) {
    if (pts[i] - pts[kept - 1] < 3) {
      // The end point stays; the one before it goes.
      if (pts[i] == 255 && kept > 1) pts[kept - 1] = 255;
      continue;
    }
    pts[kept++] = pts[i];
  }
  np = kept;
  if (np > count) {
    ECLink_UniformGrid(count, positions);
    return;
  }
  // Splits the widest gap, the lowest one among equals: 0, 255 becomes 0, 128, 255 and then 0, 64,
  // 128, 255. With fewer than 256 points some gap is at least 2, so the midpoint is always new.
  while (np < count) {
    int best = 0;
    for (int i = 1; i + 1 < np; ++i) {
      if (pts[i + 1] - pts[i] > pts[best + 1] - pts[best]) best = i;
    }
    const int mid = (pts[best] + pts[best + 1] + 1) >> 1;
    std::memmove(pts + best + 2, pts + best + 1, sizeof(int) * (np - best - 1));
    pts[best + 1] = mid;
    ++np;
  }
  for (int i = 0; i < count; ++i) positions[i] = pts[i];
  positions[count - 1] = 255;
}

}  // extern "C"

namespace {

// Chooses which inputs get an adaptive grid and which sampled output curve drives it.
enum class GridRule { kAll, kFromFirst, kAverageFirst, kFirst, kUniform };

// Shared body of the grid functions. All inputs start with uniform positions, and the rule then
// overwrites some or all of them from the sampled chain, so inputs a rule does not name stay
// uniform. The grid is cleared first and holds no complete result if an error is returned.
int BuildGrid(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid, GridRule rule) {
  if (!grid || !chain || chain->count < 1 || !chain->stages) return EC_LINK_BAD_ENTRY_KIND;
  if (entry_kind < 0 || entry_kind > 2) return EC_LINK_BAD_ENTRY_KIND;
  std::memset(grid, 0, sizeof *grid);
  const int32_t inputs = ECLink_SpaceChannels(chain->stages[0].in_space);
  const int32_t outputs = ECLink_SpaceChannels(chain->stages[chain->count - 1].out_space);
  if (inputs < 1 || outputs < 1) return EC_LINK_BAD_ENTRY_KIND;
  grid->entry_kind = entry_kind;
  grid->channels = inputs;
  grid->bits = entry_kind == 0 ? 8 : 16;
  grid->uniform = rule == GridRule::kUniform ? 1 : 0;
  int32_t pos[EC_LINK_MAX_VECTOR][EC_LINK_GRID_POINTS];
  for (int ch = 0; ch < inputs; ++ch) ECLink_UniformGrid(EC_LINK_GRID_POINTS, pos[ch]);
  if (rule != GridRule::kUniform) {
    ECLinkWork* work = nullptr;
    const int rc = ECLink_PrepareChain(chain, &work);
    if (rc != 0) return rc;
    auto* tables = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(outputs) * 256, sizeof(uint16_t)));
    if (!tables) {
      ECLink_ReleaseChain(work);
      return EC_LINK_NO_MEMORY;
    }
    ECLink_SampleChain(chain, work, 256, outputs, tables);
    ECLink_ReleaseChain(work);
    switch (rule) {
      case GridRule::kAll:
        for (int ch = 0; ch < inputs; ++ch) {
          // If there are more inputs than outputs, the surplus inputs share the last output's
          // curve.
          ECLink_AdaptiveGrid(EC_LINK_GRID_POINTS, tables + 256 * std::min(ch, outputs - 1), pos[ch]);
        }
        break;
      case GridRule::kFromFirst:
        for (int ch = 0; ch < inputs; ++ch) ECLink_AdaptiveGrid(EC_LINK_GRID_POINTS, tables, pos[ch]);
        break;
      case GridRule::kAverageFirst: {
        uint16_t mean[256];
        for (int i = 0; i < 256; ++i) {
          int64_t sum = 0;
          for (int k = 0; k < outputs; ++k) sum += tables[k * 256 + i];
          mean[i] = static_cast<uint16_t>(sum / outputs);
        }
        ECLink_AdaptiveGrid(EC_LINK_GRID_POINTS, mean, pos[0]);
        break;
      }
      default: ECLink_AdaptiveGrid(EC_LINK_GRID_POINTS, tables, pos[0]); break;
    }
    std::free(tables);
  }
  for (int ch = 0; ch < inputs; ++ch) {
    // Wider kinds store the position stretched to 16 bits (255 becomes 65535); ECLink_FillClut
    // divides by 257 to get it back.
    for (int i = 0; i < EC_LINK_GRID_POINTS; ++i) grid->positions[ch][i] = entry_kind == 0 ? pos[ch][i] : pos[ch][i] * 257;
  }
  return 0;
}

// True if all nodes with equal inputs hold equal outputs. Balancing around the diagonal only makes
// sense with a neutral diagonal as reference.
bool DiagonalGray(const uint8_t* e, int32_t n) {
  for (int i = 0; i < n; ++i) {
    const int64_t at = ((static_cast<int64_t>(i) * n + i) * n + i) * 3;
    if (e[at] != e[at + 1] || e[at] != e[at + 2]) return false;
  }
  return true;
}

// One group of three corners of the cell between diagonal points i and i+1.
void BalanceGroup(int32_t (&v)[3][3], const bool (&raised)[3][3], const uint8_t* dark, const uint8_t* light) {
  int32_t sum[3];
  for (int k = 0; k < 3; ++k) sum[k] = v[0][k] + v[1][k] + v[2][k];
  const int32_t total = sum[0] + sum[1] + sum[2];
  const int32_t g = (2 * total + 3) / 6;  // nearest integer to total / 3, halves up
  for (int k = 0; k < 3; ++k) {
    const int32_t d = sum[k] - g;
    const int32_t q = d / 3;
    // Division truncates towards zero, so r has the sign of d and lies between -2 and 2.
    const int32_t r = d - 3 * q;
    for (auto& c : v) c[k] -= q;
    if (r != 0) {
      int pick = 0;
      int32_t best = 0;
      for (int c = 0; c < 3; ++c) {
        // The remainder goes to one corner: to the one furthest below its reference when raising,
        // or furthest above it when lowering. The reference is the light diagonal value if this
        // channel's input is raised in that corner, else the dark one.
        const int32_t ref = raised[c][k] ? light[k] : dark[k];
        const int32_t room = ref - v[c][k];
        if (c == 0 || (r < 0 ? room > best : room < best)) {
          best = room;
          pick = c;
        }
      }
      v[pick][k] -= r;
    }
    for (int c = 0; c < 3; ++c) {
      const int o1 = c == 0 ? 1 : 0, o2 = c == 2 ? 1 : 2;
      // What is cut off at 0 or 255 moves to another corner of the group, which keeps the sum. It
      // must fit into one corner as a whole; if neither can take it, the channel sum changes.
      if (v[c][k] < 0) {
        const int32_t deficit = -v[c][k];
        v[c][k] = 0;
        if (v[o1][k] > deficit) {
          v[o1][k] -= deficit;
        } else if (v[o2][k] > deficit) {
          v[o2][k] -= deficit;
        }
      } else if (v[c][k] > 255) {
        const int32_t excess = v[c][k] - 255;
        v[c][k] = 255;
        if (v[o1][k] + excess <= 255) {
          v[o1][k] += excess;
        } else if (v[o2][k] + excess <= 255) {
          v[o2][k] += excess;
        }
      }
    }
  }
}

}  // namespace

extern "C" {

int ECLink_GridAllAdaptive(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid) {
  return BuildGrid(chain, entry_kind, grid, GridRule::kAll);
}
int ECLink_GridAdaptiveFromFirst(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid) {
  return BuildGrid(chain, entry_kind, grid, GridRule::kFromFirst);
}
int ECLink_GridAverageFirst(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid) {
  return BuildGrid(chain, entry_kind, grid, GridRule::kAverageFirst);
}
int ECLink_GridFirstAdaptive(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid) {
  return BuildGrid(chain, entry_kind, grid, GridRule::kFirst);
}
int ECLink_GridUniform(const ECLinkChain* chain, int32_t entry_kind, ECLinkGrid* grid) {
  return BuildGrid(chain, entry_kind, grid, GridRule::kUniform);
}

// Evaluates the chain at each node of a three-input grid and stores the results as out_bits-wide
// entries. clut is cleared without freeing, so release earlier contents first. On success the
// caller owns the buffers and frees them with ECLink_FreeClut; on failure none are left allocated.
int ECLink_FillClut(const ECLinkGrid* grid, const ECLinkChain* chain, int32_t options, int32_t entry_kind,
                    int32_t out_bits, ECLinkClut* clut) {
  if (!clut) return EC_LINK_NO_MEMORY;
  std::memset(clut, 0, sizeof *clut);
  if (!grid || !chain || chain->count < 1 || !chain->stages) return EC_LINK_BAD_ENTRY_KIND;
  if (entry_kind < 0 || entry_kind > 2 || grid->channels != 3) return EC_LINK_BAD_ENTRY_KIND;
  const int32_t max_bits = entry_kind == 0 ? 8 : (entry_kind == 1 ? 16 : 28);
  if (out_bits < 1 || out_bits > max_bits) return EC_LINK_BAD_ENTRY_KIND;
  const int32_t outputs = ECLink_SpaceChannels(chain->stages[chain->count - 1].out_space);
  if (outputs < 1) return EC_LINK_BAD_ENTRY_KIND;
  constexpr int32_t n = EC_LINK_GRID_POINTS;
  const size_t size = entry_kind == 0 ? 1 : (entry_kind == 1 ? 2 : 4);
  const size_t count = static_cast<size_t>(n) * n * n * outputs;
  ECLinkWork* work = nullptr;
  int rc = ECLink_PrepareChain(chain, &work);
  if (rc != 0) return rc;
  clut->entries = std::calloc(count, size);
  // positions stays null for a uniform grid, which is how the interpolation recognises even
  // spacing.
  if (!grid->uniform) clut->positions = static_cast<uint8_t*>(std::malloc(3 * n));
  if (!clut->entries || (!grid->uniform && !clut->positions)) {
    ECLink_ReleaseChain(work);
    ECLink_FreeClut(clut);
    return EC_LINK_NO_MEMORY;
  }
  int32_t in28[3][n];
  for (int ch = 0; ch < 3; ++ch) {
    for (int i = 0; i < n; ++i) {
      const int32_t p8 = grid->entry_kind == 0 ? grid->positions[ch][i] : grid->positions[ch][i] / 257;
      if (clut->positions) clut->positions[ch * n + i] = static_cast<uint8_t>(p8);
      // Node inputs must match the way CellOf finds cells: even spacing runs up to EC_LINK_ONE,
      // explicit positions are 8-bit values shifted by 20.
      in28[ch][i] = grid->uniform ? static_cast<int32_t>(static_cast<int64_t>(i) * EC_LINK_ONE / (n - 1)) : p8 << 20;
    }
  }
  const int64_t top = (int64_t{1} << out_bits) - 1;
  const int shift = 28 - out_bits;
  size_t at = 0;
  // The third input varies fastest, as the strides in PrepareClut expect.
  for (int r = 0; r < n; ++r) {
    for (int g = 0; g < n; ++g) {
      for (int b = 0; b < n; ++b) {
        const int32_t in[3] = {in28[0][r], in28[1][g], in28[2][b]};
        int32_t out[EC_LINK_MAX_VECTOR] = {};
        ECLink_EvalChain(chain, work, options, in, out);
        for (int k = 0; k < outputs; ++k, ++at) {
          // Rounds to nearest, then clamps. With 8 bits the shift is 20, so 100.5 << 20 gives 101,
          // and a full 1 << 28 would give 256 and is held at 255.
          const int64_t v = std::clamp<int64_t>((static_cast<int64_t>(out[k]) + (int64_t{1} << (shift - 1))) >> shift,
                                                0, top);
          if (size == 1) static_cast<uint8_t*>(clut->entries)[at] = static_cast<uint8_t>(v);
          if (size == 2) static_cast<uint16_t*>(clut->entries)[at] = static_cast<uint16_t>(v);
          if (size == 4) static_cast<uint32_t*>(clut->entries)[at] = static_cast<uint32_t>(v);
        }
      }
    }
  }
  ECLink_ReleaseChain(work);
  clut->inputs = 3;
  for (int32_t& c : clut->grid_counts) c = n;
  clut->entry_kind = entry_kind;
  clut->outputs = outputs;
  clut->out_bits = out_bits;
  clut->in_space = chain->stages[0].in_space;
  clut->out_space = chain->stages[chain->count - 1].out_space;
  if ((options & 8) && clut->in_space == EC_LSPACE_RGB && clut->out_space == EC_LSPACE_RGB) ECLink_BalanceGray(clut);
  return 0;
}

// Clears the pointers after freeing, so calling it twice does no harm. The other fields keep their
// values.
void ECLink_FreeClut(ECLinkClut* clut) {
  if (!clut) return;
  std::free(clut->entries);
  std::free(clut->positions);
  clut->entries = nullptr;
  clut->positions = nullptr;
}

// Works on the cells along the gray diagonal of an n x n x n table with three bytes per node. Each
// cell has six corners off the diagonal, balanced in two groups of three. The diagonal nodes are
// only read, and nothing changes if one of them is not neutral.
void ECLink_BalanceGray8(uint8_t* e, int32_t n) {
  if (!e || n < 2 || !DiagonalGray(e, n)) return;
  auto at = [n](int i0, int i1, int i2) { return ((static_cast<int64_t>(i0) * n + i1) * n + i2) * 3; };
  for (int i = 0; i + 1 < n; ++i) {
    const int j = i + 1;
    const uint8_t* dark = e + at(i, i, i);
    const uint8_t* light = e + at(j, j, j);
    // The first group has one input raised from i to j, the second has two; kRaised repeats this
    // per corner and input.
    const int64_t groups[2][3] = {{at(j, i, i), at(i, j, i), at(i, i, j)}, {at(j, j, i), at(j, i, j), at(i, j, j)}};
    static const bool kRaised[2][3][3] = {{{true, false, false}, {false, true, false}, {false, false, true}},
                                          {{true, true, false}, {true, false, true}, {false, true, true}}};
    for (int gi = 0; gi < 2; ++gi) {
      int32_t v[3][3];
      for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) v[c][k] = e[groups[gi][c] + k];
      }
      BalanceGroup(v, kRaised[gi], dark, light);
      for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) e[groups[gi][c] + k] = static_cast<uint8_t>(std::clamp(v[c][k], 0, 255));
      }
    }
  }
}

// Balances a table of any entry kind; wider entries go through an 8-bit copy. Tables that are not
// 3 in, 3 out with equal grid counts are left alone, as is the table when memory runs out.
void ECLink_BalanceGray(ECLinkClut* clut) {
  if (!clut || !clut->entries || clut->inputs != 3 || clut->outputs != 3) return;
  const int32_t n = clut->grid_counts[0];
  if (n < 2 || clut->grid_counts[1] != n || clut->grid_counts[2] != n) return;
  const size_t count = static_cast<size_t>(n) * n * n * 3;
  if (clut->entry_kind == 0) {
    ECLink_BalanceGray8(static_cast<uint8_t*>(clut->entries), n);
    return;
  }
  auto* bytes = static_cast<uint8_t*>(std::malloc(count));
  if (!bytes) return;
  for (size_t i = 0; i < count; ++i) {
    bytes[i] = clut->entry_kind == 1 ? static_cast<uint8_t>(static_cast<uint16_t*>(clut->entries)[i] >> 8)
                                     : static_cast<uint8_t>(std::min<uint32_t>(static_cast<uint32_t*>(clut->entries)[i] >> 8, 255));
  }
  // The copy tells which bytes the balancing changed. Without it nothing can be written back, so
  // the loop below then does no work.
  auto* before = static_cast<uint8_t*>(std::malloc(count));
  if (before) std::memcpy(before, bytes, count);
  ECLink_BalanceGray8(bytes, n);
  for (size_t i = 0; i < count && before; ++i) {
    if (bytes[i] == before[i]) continue;  // untouched entries keep their low bits
    // A changed entry is stretched from its byte, so 200 is stored as 51400.
    if (clut->entry_kind == 1) static_cast<uint16_t*>(clut->entries)[i] = static_cast<uint16_t>(bytes[i] * 257);
    else static_cast<uint32_t*>(clut->entries)[i] = static_cast<uint32_t>(bytes[i] * 257);
  }
  std::free(before);
  std::free(bytes);
}

}  // extern "C"
