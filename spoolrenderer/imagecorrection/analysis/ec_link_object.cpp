/*
 * Turns pixel lines of 8- or 16-bit samples into another colour space, either through a
 * three-input colour table (device link) or through curves, a 3x3 matrix and curves. ECLink_Create
 * checks model and request, then builds lookup tables sized for the sample depth; ECLink_Run
 * converts one line per call from those tables, and ECLink_Free releases them. Input is first
 * brought to native byte order and, for 8-bit YCC, to RGB in buffers held by the object. Results
 * pass through a 16-bit stage before dithering or rounding to 8 bits. Scratch buffers, dither
 * state and run counter live in the object, so runs on one object must not overlap.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_link_object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// `samples` is the step from pixel to pixel and `ch[k]` the place of colour channel k inside a
// pixel. {4, {3, 2, 1}, 0} therefore has the extra sample first and the colours in reverse order
// after it.
struct Layout {
  int32_t samples;
  int32_t ch[3];
  int32_t extra;  // -1: none
};

// Layouts that carry three colour channels.
constexpr Layout kLayouts[10] = {
    {3, {0, 1, 2}, -1}, {3, {2, 1, 0}, -1}, {4, {1, 2, 3}, 0}, {4, {3, 2, 1}, 0}, {4, {0, 1, 2}, 3},
    {4, {2, 1, 0}, 3},  {3, {0, 1, 2}, -1}, {4, {0, 1, 2}, 3}, {3, {0, 1, 2}, -1}, {3, {0, 1, 2}, -1},
};

// The range is that of the kLayouts index, so this must hold before the table is read;
// CheckRequest alone lets layouts up to 15 through.
bool ThreeChannel(int32_t layout) { return layout >= 0 && layout <= 9; }

// A zero denominator yields 0 instead of a division by zero; the checks below refuse such values
// where a real ratio is needed.
double Ratio(const ECRational& r) { return r.den == 0 ? 0.0 : static_cast<double>(r.num) / r.den; }

// Kind 0 has no data, kind 2 one gamma per channel, kind 1 one set of tables and kind 3 two sets.
// Gammas must be above 0 because CurveTable may take their reciprocal.
int CheckCurves(const ECLinkCurves& c) {
  if (c.kind == 0) return 0;
  if (c.kind == 2) {
    for (int ch = 0; ch < 3; ++ch) {
      if (c.gamma[ch].den == 0 || Ratio(c.gamma[ch]) <= 0.0) return EC_LINK_ERR_CURVES;
    }
    return 0;
  }
  if (c.kind != 1 && c.kind != 3) return EC_LINK_ERR_CURVES;
  if (c.entry_kind < 0 || c.entry_kind > 2 || c.channels < 1 || c.channels > 9 || c.in_bits < 1 || c.in_bits > 16 ||
      c.out_bits < 1 || c.out_bits > 32) {
    return EC_LINK_ERR_CURVES;
  }
  for (int set = 0; set < (c.kind == 3 ? 2 : 1); ++set) {
    for (int ch = 0; ch < c.channels; ++ch) {
      if (!c.tables[set][ch]) return EC_LINK_ERR_CURVES;
    }
  }
  return 0;
}

// Largest value of `bits` bits. The shift is done in 64 bits because `bits` may be 32, which a
// 32-bit shift could not take.
uint64_t TopOf(int32_t bits) { return (uint64_t{1} << bits) - 1; }

// Each input's run must start at 0, rise strictly and end at the full value of the entry kind.
// PrepareDeviceLink relies on this when it walks the cells upwards and sets both ends itself. For
// 8-bit entries 0, 100, 255 passes, while 0, 100, 100, 255 and 0, 100, 250 do not.
int CheckPositions(const ECLinkModel& m) {
  if (!m.positions) return 0;
  const int bits = m.entry_kind == 0 ? 8 : (m.entry_kind == 1 ? 16 : 32);
  size_t at = 0;
  for (int i = 0; i < m.inputs; ++i) {
    const int32_t n = m.grid_counts[i];
    if (n >= 2) {
      uint64_t prev = 0;
      for (int j = 0; j < n; ++j) {
        uint64_t p = 0;
        if (m.entry_kind == 0) p = static_cast<const uint8_t*>(m.positions)[at + j];
        if (m.entry_kind == 1) p = static_cast<const uint16_t*>(m.positions)[at + j];
        if (m.entry_kind == 2) p = static_cast<const uint32_t*>(m.positions)[at + j];
        if ((j == 0 && p != 0) || (j > 0 && p <= prev)) return EC_LINK_ERR_POSITIONS;
        prev = p;
      }
      if (prev != TopOf(bits)) return EC_LINK_ERR_POSITIONS;
    }
    // Runs lie back to back, so `at` moves on even for a run too short to be checked.
    at += static_cast<size_t>(std::max(n, 0));
  }
  return 0;
}

// Checks the model by itself, without the request. The limits here are wider than what the pixel
// paths handle; CheckRunnable narrows them afterwards.
int CheckModel(const ECLinkModel& m) {
  switch (m.kind) {
    // Curve kinds stop at 2 here, so two-set curves occur only with matrix models.
    case EC_LINK_MODEL_DEVICE_LINK: {
      if (m.entry_kind < 0 || m.entry_kind > 2 || m.input_curves.kind < 0 || m.input_curves.kind > 2 ||
          m.output_curves.kind < 0 || m.output_curves.kind > 2 || m.inputs < 1 || m.inputs > 9 || m.out_bits < 1 ||
          m.out_bits > 32 || m.outputs < 1 || m.outputs > 9 || !m.clut) {
        return EC_LINK_ERR_UNSUPPORTED;
      }
      for (int i = 0; i < m.inputs; ++i) {
        // With at least two points every input has a cell, and with at most 256 the cell index
        // fits the one-byte `cells` entries.
        if (m.grid_counts[i] < 2 || m.grid_counts[i] > 256) return EC_LINK_ERR_UNSUPPORTED;
      }
      if (CheckCurves(m.input_curves) != 0 || CheckCurves(m.output_curves) != 0) return EC_LINK_ERR_CURVES;
      return CheckPositions(m);
    }
    case EC_LINK_MODEL_MATRIX_CURVE: {
      if (m.matrix_rows < 1 || m.matrix_rows > 9 || m.matrix_cols < 1 || m.matrix_cols > 9) return EC_LINK_ERR_TABLES;
      if (CheckCurves(m.input_curves) != 0 || CheckCurves(m.output_curves) != 0) return EC_LINK_ERR_CURVES;
      for (int r = 0; r < std::min(m.matrix_rows, 3); ++r) {
        for (int c = 0; c < std::min(m.matrix_cols, 3); ++c) {
          if (m.matrix.m[r][c].den == 0) return EC_LINK_ERR_TABLES;
        }
      }
      return 0;
    }
    case EC_LINK_MODEL_CURVES: return CheckCurves(m.input_curves) != 0 ? EC_LINK_ERR_CURVES : 0;
    default: return EC_LINK_ERR_BAD_OBJECT;
  }
}

int CheckRequest(const ECLinkRequest& r) {
  const bool ok = r.pixels > 0 && r.lines > 0 && r.in_layout >= 0 && r.in_layout <= 15 && r.in_order >= 0 &&
                  r.in_order <= 2 && r.in_bytes > 0 && r.in_bits >= 1 && r.in_bits <= 32 && r.out_layout >= 0 &&
                  r.out_layout <= 15 && r.out_order >= 0 && r.out_order <= 2 && r.out_bytes > 0 && r.out_bits >= 1 &&
                  r.out_bits <= 32;
  return ok ? 0 : EC_LINK_ERR_REQUEST;
}

// Combinations the pixel paths run; the rest is refused at creation.
int CheckRunnable(const ECLinkModel& m, const ECLinkRequest& r) {
  // Input and output depth must be equal, either 8 or 16 bits. ReadSample and WriteSample treat
  // every depth other than 8 as 16-bit samples.
  const bool depth = r.in_bits == r.out_bits && (r.in_bits == 8 || r.in_bits == 16);
  const bool layouts = ThreeChannel(r.in_layout) && ThreeChannel(r.out_layout);
  if (m.kind == EC_LINK_MODEL_DEVICE_LINK) {
    // 8-bit YCC input would need a conversion buffer the device link lacks.
    const bool ycc8_in = r.in_layout == EC_LAYOUT_YCC && r.in_bits == 8;
    const bool ok = m.entry_kind == 0 && m.position_kind == 2 && m.inputs == 3 && m.outputs == 3 && m.out_bits == 8 &&
                    depth && layouts && !ycc8_in;
    return ok ? 0 : EC_LINK_ERR_UNSUPPORTED;
  }
  if (m.kind == EC_LINK_MODEL_MATRIX_CURVE) {
    // The YCC conversions around the matrix use 8-bit constants such as the centre 128, so YCC
    // with 16-bit samples is refused.
    const bool ycc16 = (r.in_layout == EC_LAYOUT_YCC || r.out_layout == EC_LAYOUT_YCC) && r.in_bits != 8;
    const bool ok = m.matrix_rows == 3 && m.matrix_cols == 3 && depth && layouts && !ycc16;
    return ok ? 0 : EC_LINK_ERR_TABLES;
  }
  // Curve-only models pass CheckModel but end here, so no object is created for them.
  return EC_LINK_ERR_TABLES;
}

uint16_t* NewTable(size_t entries) { return static_cast<uint16_t*>(std::malloc(entries * sizeof(uint16_t))); }

uint64_t TableEntry(const ECLinkCurves& c, int set, int ch, uint32_t index) {
  const void* t = c.tables[set][ch];
  switch (c.entry_kind) {
    case 0: return static_cast<const uint8_t*>(t)[index];
    case 1: return static_cast<const uint16_t*>(t)[index];
    default: return static_cast<const uint32_t*>(t)[index];
  }
}

// 2^bits 16-bit entries per channel for `set` of the curve description:
// identity (kind 0), a gamma (kind 2, `invert` takes 1/gamma) or the given
// tables resampled to `bits`.
uint16_t* CurveTable(const ECLinkCurves& c, int set, int ch, int32_t bits, bool invert) {
  // The caller owns the table and gets null when memory runs out. Example for gamma 2 at 16 bits
  // without `invert`: j = 32768 gives about 0.5, squared about 0.25, stored as 16384.
  const uint32_t n = 1u << bits;
  uint16_t* t = NewTable(n);
  if (!t) return nullptr;
  const double top = static_cast<double>(n - 1);
  for (uint32_t j = 0; j < n; ++j) {
    double v = j / top;
    if (c.kind == 2) {
      const double g = Ratio(c.gamma[ch]);
      v = std::pow(v, invert ? 1.0 / g : g);
    } else if (c.kind == 1 || c.kind == 3) {
      // When there are fewer tables than channels the last one serves the rest, so a single table
      // covers all three.
      const int cch = std::min(ch, c.channels - 1);
      const uint32_t tn = 1u << c.in_bits;
      // Maps the ends of both ranges onto each other and takes the nearest entry, without
      // interpolation. With a 16-entry table and 8-bit input, j = 128 gives 128 x 15 / 255 = 7.53,
      // hence entry 8.
      const auto index = static_cast<uint32_t>(std::lround(static_cast<double>(j) * (tn - 1) / top));
      v = static_cast<double>(TableEntry(c, set, cch, index)) / static_cast<double>(TopOf(c.out_bits));
    }
    // Gamma values are cut off, identity and table values rounded to nearest. The clamp keeps the
    // cast within 16 bits.
    t[j] = static_cast<uint16_t>(std::clamp(std::trunc(v * 65535.0 + (c.kind == 2 ? 0.0 : 0.5)), 0.0, 65535.0));
  }
  return t;
}

// On failure the tables built so far stay in the object; ECLink_Create releases them through
// FreeTables. Input tables have one entry per input sample value, output tables always 65536
// because the matrix result is 16-bit.
int PrepareMatrixCurve(ECLinkObject* o) {
  const ECLinkModel& m = o->model;
  const int32_t bits = o->request.in_bits;
  for (int ch = 0; ch < 3; ++ch) {
    o->in_tables[0][ch] = CurveTable(m.input_curves, 0, ch, bits, true);
    if (!o->in_tables[0][ch]) return EC_LINK_ERR_TABLES;
    // The second set serves negative samples, which RunMatrixCurve looks up by magnitude.
    if (m.input_curves.kind == 3) {
      o->in_tables[1][ch] = CurveTable(m.input_curves, 1, ch, bits, true);
      if (!o->in_tables[1][ch]) return EC_LINK_ERR_TABLES;
    }
    o->out_tables[ch] = CurveTable(m.output_curves, 0, ch, 16, false);
    if (!o->out_tables[ch]) return EC_LINK_ERR_TABLES;
  }
  double largest = 0.0;
  for (const auto& row : m.matrix.m) {
    for (const ECRational& v : row) largest = std::max(largest, std::fabs(Ratio(v)));
  }
  // Larger coefficients give up fraction bits, and `shift` drops by the same amount, so the two
  // must change together. For a largest entry of 2.5, d is 1: 2.5 x 16384 = 40960 is stored as
  // 20480 and the sum is shifted by 13, which again multiplies by 2.5.
  const int d = largest < 2.0 ? 0 : (largest < 4.0 ? 1 : 2);
  o->shift = 14 - d;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      const double v = Ratio(m.matrix.m[r][c]);
      // Rounds half away from zero. The clamp on the next line comes before the cast because
      // converting an out-of-range double to an integer is undefined.
      const double f = std::trunc(v * 0x4000 + (v < 0.0 ? -0.5 : 0.5));
      o->matrix[r][c] = static_cast<int32_t>(std::clamp(f, -2147483648.0, 2147483647.0)) >> d;
    }
  }
  return 0;
}

// Tabulates for every sample value the grid cell it falls in and its weight towards the upper grid
// point, so that Interpolate needs no search or division.
int PrepareDeviceLink(ECLinkObject* o) {
  const ECLinkModel& m = o->model;
  const bool wide = o->request.in_bits > 8;
  const uint32_t top = wide ? 65535 : 255;
  const double scale = wide ? 65535.0 : 255.0;
  size_t at = 0;
  int32_t stride = 3;
  int32_t strides[3];
  // The last input varies fastest and each grid point holds three outputs. A 17-point grid gives
  // strides 3, 51 and 867 for inputs 2, 1 and 0.
  for (int i = 2; i >= 0; --i) {
    strides[i] = stride;
    stride *= m.grid_counts[i];
  }
  for (int i = 0; i < 3; ++i) {
    const int32_t n = m.grid_counts[i];
    o->cells[i] = static_cast<uint8_t*>(std::malloc(top + 1));
    o->fracs[i] = static_cast<uint32_t*>(std::malloc((top + 1) * sizeof(uint32_t)));
    auto* pos = static_cast<double*>(std::malloc(sizeof(double) * n));
    if (!o->cells[i] || !o->fracs[i] || !pos) {
      // `pos` is local and must be freed here; the other two already belong to the object and go
      // with FreeTables.
      std::free(pos);
      return EC_LINK_ERR_TABLES;
    }
    const double pos_top = m.entry_kind == 0 ? 255.0 : (m.entry_kind == 1 ? 65535.0 : 4294967295.0);
    for (int j = 0; j < n; ++j) {
      if (m.positions) {
        double p = 0.0;
        if (m.entry_kind == 0) p = static_cast<const uint8_t*>(m.positions)[at + j];
        if (m.entry_kind == 1) p = static_cast<const uint16_t*>(m.positions)[at + j];
        if (m.entry_kind == 2) p = static_cast<const uint32_t*>(m.positions)[at + j];
        // Brings positions to the scale of the samples: an 8-bit position 128 becomes 32896 for
        // wide input.
        pos[j] = std::round(p * top / pos_top);
      } else {
        // Even spacing over top + 1 steps: 17 points at 8 bits lie at 0, 16, 32 and so on. The
        // last would be 256, which is why the ends are set explicitly below.
        pos[j] = std::trunc((top + 1.0) / (n - 1) * j);
      }
    }
    pos[0] = 0.0;
    pos[n - 1] = top;
    int32_t c = 0;
    // `c` only moves forward since both v and the positions rise. It stops at n - 2, so the upper
    // corner c + 1 stays inside the grid. With points 16 apart, v = 24 lies in cell 1 with weight
    // 8 / 16 x 255 + 0.5 = 128.
    for (uint32_t v = 0; v <= top; ++v) {
      while (c < n - 2 && pos[c + 1] <= v) ++c;
      const double span = pos[c + 1] - pos[c];
      uint32_t f = span <= 0.0 ? 0 : static_cast<uint32_t>((v - pos[c]) / span * scale + 0.5);
      // The weight scale ends at 255 or 65535, but Interpolate counts 256 or 65536 as one. Without
      // this step the top sample would keep a small share of the lower grid point.
      if (v == top) f += 1;  // full weight on the top corner
      o->cells[i][v] = static_cast<uint8_t>(c);
      o->fracs[i][v] = std::min<uint32_t>(f, wide ? 65536 : 256);
    }
    std::free(pos);
    at += static_cast<size_t>(n);
  }
  // Bit 2 of k selects the upper point of input 0, bit 1 that of input 1 and bit 0 that of input
  // 2. Interpolate depends on this numbering, also when it reads the plain strides back from
  // corners 4, 2 and 1.
  for (int k = 0; k < 8; ++k) {
    o->corners[k] = ((k & 4) ? strides[0] : 0) + ((k & 2) ? strides[1] : 0) + ((k & 1) ? strides[2] : 0);
  }
  return 0;
}

// Works on a partly built object, since calloc leaves unset pointers null. Pointers are reset
// after freeing, so a second call does nothing.
void FreeTables(ECLinkObject* o) {
  for (auto& set : o->in_tables) {
    for (uint16_t*& t : set) {
      std::free(t);
      t = nullptr;
    }
  }
  for (int i = 0; i < 3; ++i) {
    std::free(o->out_tables[i]);
    std::free(o->cells[i]);
    std::free(o->fracs[i]);
    o->out_tables[i] = nullptr;
    o->cells[i] = nullptr;
    o->fracs[i] = nullptr;
  }
  std::free(o->swap);
  std::free(o->ycc);
  o->swap = nullptr;
  o->ycc = nullptr;
}

uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

uint32_t ReadSample(const void* line, int32_t bits, size_t index) {
  return bits == 8 ? static_cast<const uint8_t*>(line)[index] : static_cast<const uint16_t*>(line)[index];
}

void WriteSample(void* line, int32_t bits, size_t index, uint32_t v, bool swap) {
  if (bits == 8) {
    static_cast<uint8_t*>(line)[index] = static_cast<uint8_t>(v);
  } else {
    const auto w = static_cast<uint16_t>(v);
    static_cast<uint16_t*>(line)[index] = swap ? Swap16(w) : w;
  }
}

// 16-bit values are v x 257 of 8-bit ones; v - (v >> 8) brings them to the
// x 256 scale that the 8-bit steps below assume.
uint32_t Scale256(uint32_t v) { return v - (v >> 8); }

uint32_t Reduce8(uint32_t v) { return std::min<uint32_t>((Scale256(v) + 128) >> 8, 255); }

// Four ink channels within their total and own limits.
void InkLimits(const ECLinkModel& m, int32_t bits, uint32_t* v) {
  // The arithmetic is 64-bit because v x full x total exceeds 32 bits for 16-bit samples.
  // `ink_total` is a percentage over four channels, up to 400.
  const uint64_t full = bits == 8 ? 255 : 65535;
  const uint64_t total = static_cast<uint64_t>(std::clamp(m.ink_total, 0, 400));
  const uint64_t sum = static_cast<uint64_t>(v[0]) + v[1] + v[2] + v[3];
  // Scales all four by one factor, which keeps their proportions. Four times 255 with a total of
  // 300 gives 255 x 255 x 300 / 102000 = 191 each. A sum of 0 never gets in, so the division has
  // no zero divisor.
  if (100 * sum > full * total) {
    for (int k = 0; k < 4; ++k) v[k] = static_cast<uint32_t>(v[k] * full * total / (100 * sum));
  }
  for (int k = 0; k < 4; ++k) {
    const uint64_t limit = full * static_cast<uint64_t>(std::clamp(m.ink_limits[k], 0, 100)) / 100;
    v[k] = static_cast<uint32_t>(std::min<uint64_t>(v[k], limit));
  }
}

// Factors are scaled by 1024; 0x20200 is the centre 128 x 1024 plus 512 for rounding. The chroma
// factors cancel out for grays, giving 128. Pure blue gives cb = 256, so the upper clamp is
// needed.
void RgbToYcc(uint32_t* v) {
  const int32_t r = static_cast<int32_t>(v[0]), g = static_cast<int32_t>(v[1]), b = static_cast<int32_t>(v[2]);
  const int32_t y = (306 * r + 601 * g + 117 * b + 512) >> 10;
  const int32_t cb = (512 * b - 339 * g - 173 * r + 0x20200) >> 10;
  const int32_t cr = (512 * r - 429 * g - 83 * b + 0x20200) >> 10;
  v[0] = static_cast<uint32_t>(std::clamp(y, 0, 255));
  v[1] = static_cast<uint32_t>(std::clamp(cb, 0, 255));
  v[2] = static_cast<uint32_t>(std::clamp(cr, 0, 255));
}

// Returns the unclamped value, which can leave 0..255 on both sides: y = 0 with cr = 0 gives red
// -179. ECLink_Run decides what to do with negatives.
int32_t YccToRgb(int32_t y, int32_t cb, int32_t cr, int ch) {
  switch (ch) {
    case 0: return (1024 * y + 1436 * (cr - 128) + 512) >> 10;
    case 1: return (1024 * y - 352 * (cb - 128) - 731 * (cr - 128) + 512) >> 10;
    default: return (1024 * y + 1815 * (cb - 128) + 512) >> 10;
  }
}

// `in` is the line after any byte swapping, so the extra sample is read in native order too. The
// layouts are references into kLayouts.
struct Writer {
  ECLinkObject* o;
  const void* in;
  void* out;
  const Layout& li;
  const Layout& lo;

  // Stores the three channels of pixel p (output bits) with the extra sample.
  void Store(int32_t p, uint32_t* v) const {
    // `v` must have room for four values, because v[3] is overwritten with the extra sample. That
    // sample skips the colour transform; it is 0 when the input has none and dropped when the
    // output has no place for it.
    const ECLinkRequest& r = o->request;
    uint32_t extra = 0;
    if (lo.extra >= 0 && li.extra >= 0) {
      extra = ReadSample(in, r.in_bits, static_cast<size_t>(p) * li.samples + li.extra);
      if (r.in_bits == 16 && r.out_bits == 8) extra = Reduce8(extra);
      if (r.in_bits == 8 && r.out_bits == 16) extra *= 257;
    }
    v[3] = extra;
    // Runs after v[3] is set, as the fourth channel counts towards the ink total.
    if (r.out_layout == EC_LAYOUT_INK && o->model.ink_flag) InkLimits(o->model, r.out_bits, v);
    // Matrix results are RGB and need converting, while a device link's table values are written
    // as they are.
    if (r.out_layout == EC_LAYOUT_YCC && r.out_bits == 8 && o->model.kind == EC_LINK_MODEL_MATRIX_CURVE) RgbToYcc(v);
    const size_t base = static_cast<size_t>(p) * lo.samples;
    const bool swap = r.out_order == 1;
    for (int k = 0; k < 3; ++k) WriteSample(out, r.out_bits, base + lo.ch[k], v[k], swap);
    if (lo.extra >= 0) WriteSample(out, r.out_bits, base + lo.extra, v[3], swap);
  }
};

// Adds a term that alternates from pixel to pixel, and flips with each run, to a pseudo-random
// one. The state starts at 0 from calloc and the + 1 gets it moving. It carries on across runs, so
// the same line can come out differently the second time.
uint32_t DitherOffset(ECLinkObject* o, int32_t p) {
  o->dither_state = 13 * o->dither_state + 1;
  return 128 * ((static_cast<uint32_t>(p) + o->runs) & 1) + (o->dither_state >> 25);
}

// An exact 8-bit level scales to a multiple of 256, so an offset below 256 leaves it unchanged;
// in-between values are spread over the two neighbouring levels.
void To8(ECLinkObject* o, int32_t p, const uint32_t* v16, uint32_t* v) {
  if (o->dither) {
    const uint32_t n = DitherOffset(o, p);
    for (int k = 0; k < 3; ++k) v[k] = std::min<uint32_t>((Scale256(v16[k]) + n) >> 8, 255);
  } else {
    for (int k = 0; k < 3; ++k) v[k] = Reduce8(v16[k]);
  }
}

void RunMatrixCurve(ECLinkObject* o, const void* in, const Writer& w) {
  const ECLinkRequest& r = o->request;
  const bool two_way = o->model.input_curves.kind == 3;
  for (int32_t p = 0; p < r.pixels; ++p) {
    int32_t x[3];
    const size_t base = static_cast<size_t>(p) * w.li.samples;
    for (int k = 0; k < 3; ++k) {
      int32_t s = o->ycc ? o->ycc[static_cast<size_t>(p) * 3 + k]
                         : static_cast<int32_t>(ReadSample(in, r.in_bits, base + w.li.ch[k]));
      // Zero also takes the negative set here. The index is the magnitude, limited to the last
      // table entry, and the result gets its sign back before the matrix.
      if (two_way && s <= 0) {
        x[k] = -static_cast<int32_t>(o->in_tables[1][k][std::min(-s, (1 << r.in_bits) - 1)]);
      } else {
        x[k] = o->in_tables[0][k][std::max(s, 0)];
      }
    }
    uint32_t v16[4], v[4] = {};
    for (int k = 0; k < 3; ++k) {
      // The last term is half a unit of the shift, for rounding. Sums below zero or above 65535
      // are clamped next, since they index a 65536-entry table.
      const int64_t sum = static_cast<int64_t>(o->matrix[k][0]) * x[0] + static_cast<int64_t>(o->matrix[k][1]) * x[1] +
                          static_cast<int64_t>(o->matrix[k][2]) * x[2] + (int64_t{1} << (o->shift - 1));
      v16[k] = o->out_tables[k][std::clamp<int64_t>(sum >> o->shift, 0, 65535)];
    }
    if (r.out_bits == 16) {
      std::memcpy(v, v16, sizeof(uint32_t) * 3);
    } else {
      To8(o, p, v16, v);
    }
    w.Store(p, v);
  }
}

// Trilinear interpolation of the three outputs: 8-bit fractions (0..256)
// for 8-bit input, 16-bit fractions (0..65536) for wide input.
template <bool kWide>
void Interpolate(const ECLinkObject* o, const uint8_t* clut, const uint32_t* s, uint32_t* v16) {
  using Acc = std::conditional_t<kWide, uint64_t, uint32_t>;
  // The shift matches the weight scale from PrepareDeviceLink, where weights are capped at kOne; a
  // larger one would make kOne - f wrap around.
  constexpr int kShift = kWide ? 16 : 8;
  constexpr Acc kOne = Acc{1} << kShift, kHalf = kOne >> 1;
  const Acc f0 = o->fracs[0][s[0]], f1 = o->fracs[1][s[1]], f2 = o->fracs[2][s[2]];
  const int32_t* st = o->corners;
  // Address of the cell's lowest corner; the other seven are reached through `corners`.
  const uint8_t* c = clut + static_cast<size_t>(o->cells[0][s[0]]) * st[4] +
                     static_cast<size_t>(o->cells[1][s[1]]) * st[2] + static_cast<size_t>(o->cells[2][s[2]]) * st[1];
  auto lerp = [](Acc lo, Acc hi, Acc f) { return (lo * (kOne - f) + hi * f + kHalf) >> kShift; };
  for (int k = 0; k < 3; ++k, ++c) {
    // Multiplying by 257 spreads 8-bit entries over the full 16-bit range, so 255 becomes 65535.
    auto e = [c, st](int corner) { return static_cast<Acc>(c[st[corner]]) * 257; };
    const Acc c00 = lerp(e(0), e(1), f2), c01 = lerp(e(2), e(3), f2);
    const Acc c10 = lerp(e(4), e(5), f2), c11 = lerp(e(6), e(7), f2);
    const Acc v = lerp(lerp(c00, c01, f1), lerp(c10, c11, f1), f0);
    v16[k] = static_cast<uint32_t>(std::min<Acc>(v, 0xFFFF));
  }
}

// 8-bit device link: a pixel equal to the previous one reuses its result.
struct PixelCache {
  // Keys use 24 bits, so this start value matches no pixel and the first lookup always computes.
  uint32_t key = 0xFFFFFFFF;
  uint32_t v16[3] = {};
  const uint32_t* Lookup(const ECLinkObject* o, const uint8_t* clut, const uint32_t* s) {
    // Packing works for 8-bit samples only, which is why wide input bypasses the cache.
    const uint32_t k = s[0] | (s[1] << 8) | (s[2] << 16);
    if (k != key) {
      Interpolate<false>(o, clut, s, v16);
      key = k;
    }
    return v16;
  }
};

// Plain RGB-like layouts: no extra sample, no ink limits, native order.
template <typename T>
void RunDeviceLinkPlain(ECLinkObject* o, const T* in, T* out, const Layout& li, const Layout& lo) {
  constexpr bool kWide = sizeof(T) == 2;
  const auto* clut = static_cast<const uint8_t*>(o->model.clut);
  PixelCache cache;
  const int32_t pixels = o->request.pixels;
  for (int32_t p = 0; p < pixels; ++p, in += li.samples, out += lo.samples) {
    const uint32_t s[3] = {in[li.ch[0]], in[li.ch[1]], in[li.ch[2]]};
    uint32_t v[3];
    if constexpr (kWide) {
      Interpolate<true>(o, clut, s, v);
    } else {
      // The cache holds values from before the reduction, so equal neighbours still get dither
      // offsets of their own.
      To8(o, p, cache.Lookup(o, clut, s), v);
    }
    for (int k = 0; k < 3; ++k) out[lo.ch[k]] = static_cast<T>(v[k]);
  }
}

void RunDeviceLink(ECLinkObject* o, const void* in, const Writer& w) {
  const ECLinkRequest& r = o->request;
  // These are the cases where Writer::Store would only place three samples. Whatever is added to
  // Store must be reflected in this condition, or the plain path will skip it.
  if (w.li.extra < 0 && w.lo.extra < 0 && r.out_order != 1 && r.out_layout != EC_LAYOUT_YCC) {
    if (r.in_bits == 8) {
      RunDeviceLinkPlain(o, static_cast<const uint8_t*>(in), static_cast<uint8_t*>(w.out), w.li, w.lo);
    } else {
      RunDeviceLinkPlain(o, static_cast<const uint16_t*>(in), static_cast<uint16_t*>(w.out), w.li, w.lo);
    }
    return;
  }
  const auto* clut = static_cast<const uint8_t*>(o->model.clut);
  const bool wide = r.in_bits == 16;
  PixelCache cache;
  for (int32_t p = 0; p < r.pixels; ++p) {
    const size_t base = static_cast<size_t>(p) * w.li.samples;
    uint32_t s[3];
    for (int k = 0; k < 3; ++k) s[k] = ReadSample(in, r.in_bits, base + w.li.ch[k]);
    uint32_t v[4] = {};
    if (wide) {
      Interpolate<true>(o, clut, s, v);
    } else {
      To8(o, p, cache.Lookup(o, clut, s), v);
    }
    w.Store(p, v);
  }
}

}  // namespace

extern "C" {

// Turns internal codes into the ones ECLink_Create returns, merging several causes: -1800 and
// -2000 both become -72600. Unlisted codes become -73200.
int ECLink_MapCode(int code) {
  switch (code) {
    case 0:
    case 1000: return 0;
    case -2400:
    case -1601:
    case -1600:
    case -1400: return -72400;
    case -2200: return -72800;
    case -2000:
    case -1800: return -72600;
    case -1200: return -72200;
    case -1000: return -72000;
    default: return -73200;
  }
}

// Types 1 to 5 keep their number, while 6, 7 and 8 become 8, 6 and 9. Anything else gives layout
// 0, so the result is always a valid kLayouts index.
int32_t ECLink_LayoutCode(int32_t pixel_type) {
  switch (pixel_type) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    case 5: return 5;
    case 6: return 8;
    case 7: return 6;
    case 8: return 9;
    default: return 0;
  }
}

// `*object` is null after any failure past the first check. The model is copied as a struct, so
// the colour table it points to stays the caller's and must outlive the object; curve tables and
// grid positions are read only during this call.
int ECLink_Create(ECLinkObject** object, const ECLinkRequest* request, const ECLinkModel* model, int32_t options) {
  if (!object) return ECLink_MapCode(EC_LINK_ERR_BAD_OBJECT);
  *object = nullptr;
  if (!request) return ECLink_MapCode(EC_LINK_ERR_REQUEST);
  if (!model) return ECLink_MapCode(EC_LINK_ERR_BAD_OBJECT);
  int rc = CheckModel(*model);
  if (rc == 0) rc = CheckRequest(*request);
  if (rc == 0) rc = CheckRunnable(*model, *request);
  if (rc != 0) return ECLink_MapCode(rc);
  auto* o = static_cast<ECLinkObject*>(std::calloc(1, sizeof(ECLinkObject)));
  if (!o) return ECLink_MapCode(EC_LINK_ERR_OBJECT_MEMORY);
  o->model = *model;
  o->request = *request;
  // Dithering is on unless bit 0 of `options` is set.
  o->dither = (options & 1) ? 0 : 1;
  rc = model->kind == EC_LINK_MODEL_DEVICE_LINK ? PrepareDeviceLink(o) : PrepareMatrixCurve(o);
  const Layout& li = kLayouts[request->in_layout];
  const size_t sample_bytes = request->in_bits == 8 ? 1 : 2;
  const size_t line = static_cast<size_t>(request->pixels) * li.samples * sample_bytes;
  if (rc == 0 && request->in_order == 1 && request->in_bits > 8) {
    // The buffer holds at least one full line of samples, even if `in_bytes` is smaller, because
    // ECLink_Run copies by pixel count.
    o->swap_bytes = static_cast<uint32_t>(std::max(line, static_cast<size_t>(request->in_bytes)));
    o->swap = std::malloc(o->swap_bytes);
    if (!o->swap) rc = EC_LINK_ERR_TABLES;
  }
  if (rc == 0 && request->in_layout == EC_LAYOUT_YCC && request->in_bits == 8) {
    // Signed 32-bit values, since RGB derived from YCC can be negative and two-set curves keep the
    // sign.
    o->ycc = static_cast<int32_t*>(std::malloc(static_cast<size_t>(request->pixels) * 3 * sizeof(int32_t)));
    if (!o->ycc) rc = EC_LINK_ERR_TABLES;
  }
  if (rc != 0) {
    FreeTables(o);
    std::free(o);
    return ECLink_MapCode(rc);
  }
  *object = o;
  return 0;
}

// Converts `request.pixels` pixels, whatever `count` says. Errors are returned as internal codes,
// not passed through ECLink_MapCode.
int ECLink_Run(ECLinkObject* o, int32_t count, const void* in, void* out) {
  (void)count;
  if (!o) return EC_LINK_ERR_BAD_OBJECT;
  const ECLinkRequest& r = o->request;
  if (r.lines < 1) return EC_LINK_ERR_NO_PIXELS;
  if (!in || !out) return EC_LINK_ERR_BAD_OBJECT;
  if (CheckRunnable(o->model, r) != 0) return o->model.kind == EC_LINK_MODEL_DEVICE_LINK ? EC_LINK_ERR_UNSUPPORTED : EC_LINK_ERR_TABLES;
  const Layout& li = kLayouts[r.in_layout];
  const Layout& lo = kLayouts[r.out_layout];
  const void* src = in;
  if (o->swap) {
    const size_t samples = static_cast<size_t>(r.pixels) * li.samples;
    auto* s = static_cast<uint16_t*>(o->swap);
    // Swaps in a copy, so the caller's input line stays unchanged.
    std::memcpy(s, in, samples * 2);
    for (size_t i = 0; i < samples; ++i) s[i] = Swap16(s[i]);
    src = s;
  }
  if (o->ycc) {
    const bool keep_negative = o->model.input_curves.kind == 3;
    for (int32_t p = 0; p < r.pixels; ++p) {
      const auto* px = static_cast<const uint8_t*>(src) + static_cast<size_t>(p) * li.samples;
      const int32_t y = px[li.ch[0]], cb = px[li.ch[1]], cr = px[li.ch[2]];
      for (int k = 0; k < 3; ++k) {
        // The upper limit always applies, as the first curve set ends at entry 255. Negatives
        // survive only when a second set exists to look them up.
        const int32_t v = std::min(YccToRgb(y, cb, cr, k), 255);
        o->ycc[static_cast<size_t>(p) * 3 + k] = keep_negative ? v : std::max(v, 0);
      }
    }
  }
  const Writer w{o, src, out, li, lo};
  if (o->model.kind == EC_LINK_MODEL_DEVICE_LINK) {
    RunDeviceLink(o, src, w);
  } else {
    RunMatrixCurve(o, src, w);
  }
  // Shifts the dither pattern by one pixel for the next line.
  o->runs += 1;
  return 0;
}

void ECLink_Free(ECLinkObject* o) {
  if (!o) return;
  FreeTables(o);
  std::free(o);
}

}  // extern "C"
