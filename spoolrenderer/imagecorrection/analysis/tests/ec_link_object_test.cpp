/*
 * Checks link objects that convert lines of pixels between sample layouts, using either a device
 * link table or a matrix with optional curves. A model describes the conversion and a request the
 * pixels on both sides; ECLink_Create checks the two together and yields an object or an error
 * code. ECLink_Run then converts lines with that object, which carries a run counter and a dither
 * state from one run to the next, until ECLink_Free. Identity models are used in many tests, so
 * that a difference between input and output points to the handling of layout, byte order, curves
 * or limits.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_link_object.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Samples and channel positions per layout 0..9.
struct LayoutInfo {
  int samples;
  // Place of each colour channel within the pixel; {2, 1, 0} means that the channels are stored in
  // reverse.
  int ch[3];
  // Place of the fourth sample, or -1 when the pixel has three.
  int extra;
};
constexpr LayoutInfo kInfo[10] = {
    {3, {0, 1, 2}, -1}, {3, {2, 1, 0}, -1}, {4, {1, 2, 3}, 0}, {4, {3, 2, 1}, 0}, {4, {0, 1, 2}, 3},
    {4, {2, 1, 0}, 3},  {3, {0, 1, 2}, -1}, {4, {0, 1, 2}, 3}, {3, {0, 1, 2}, -1}, {3, {0, 1, 2}, -1},
};

// Identity device link: n points per input, uniform or explicit positions.
struct IdentityLink {
  int n;
  std::vector<uint8_t> clut;
  std::vector<uint8_t> positions;
  explicit IdentityLink(int points, bool explicit_positions = true) : n(points) {
    std::vector<int> pos(n);
    // Evenly spaced, with the last point pulled in from 256 to 255: five points are 0, 64, 128,
    // 192 and 255.
    for (int i = 0; i < n; ++i) pos[i] = i == n - 1 ? 255 : (256 * i) / (n - 1);
    for (int r = 0; r < n; ++r) {
      for (int g = 0; g < n; ++g) {
        for (int b = 0; b < n; ++b) {
          clut.push_back(static_cast<uint8_t>(pos[r]));
          clut.push_back(static_cast<uint8_t>(pos[g]));
          clut.push_back(static_cast<uint8_t>(pos[b]));
        }
      }
    }
    // One run of n positions per input, one after the other. The table is the same with or without
    // them, so both variants describe the same conversion.
    if (explicit_positions) {
      for (int ch = 0; ch < 3; ++ch) {
        for (int p : pos) positions.push_back(static_cast<uint8_t>(p));
      }
    }
  }
  // The model points into this link's vectors, so the link must outlive each use of the model, and
  // its vectors must not grow in between. A null positions pointer selects evenly spaced points.
  ECLinkModel Model() const {
    ECLinkModel m{};
    m.kind = EC_LINK_MODEL_DEVICE_LINK;
    m.entry_kind = 0;
    m.position_kind = 2;
    m.inputs = 3;
    for (int i = 0; i < 3; ++i) m.grid_counts[i] = n;
    m.positions = positions.empty() ? nullptr : positions.data();
    m.outputs = 3;
    m.out_bits = 8;
    m.clut = clut.data();
    return m;
  }
};

// Everything apart from the matrix stays zero, which means no curves and no ink limit. The zero
// coefficients still need a denominator of 1, because a denominator of 0 is refused.
ECLinkModel IdentityMatrixModel() {
  ECLinkModel m{};
  m.kind = EC_LINK_MODEL_MATRIX_CURVE;
  m.matrix_rows = m.matrix_cols = 3;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.matrix.m[r][c] = {r == c ? 1 : 0, 1};
  }
  return m;
}

// Lines are packed without padding: 4 pixels of 8 bits in layout 0 take 12 bytes, 1 pixel of 16
// bits in layout 7 takes 8. The layouts index kInfo, so only 0 to 9 may be passed; tests that need
// another value set it in the finished request.
ECLinkRequest Request(int pixels, int bits, int in_layout, int out_layout, int in_order = 0, int out_order = 0) {
  const int bytes = bits / 8;
  return {pixels, 1, bits, pixels * kInfo[in_layout].samples * bytes, in_layout, in_order, bits,
          pixels * kInfo[out_layout].samples * bytes, out_layout, out_order};
}

// Its own inverse, 0x1234 to 0x3412 and back, so the same call prepares swapped input and reads
// swapped output.
uint16_t Swap(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

TEST(EcLinkObject, CodesAndLayouts) {
  // A positive code is not success by itself: 1000 maps to 0 but 5 maps to -73200, the same as -3.
  const struct {
    int in, out;
  } codes[] = {{0, 0},         {1000, 0},      {-2400, -72400}, {-1601, -72400}, {-1600, -72400}, {-1400, -72400},
               {-2200, -72800}, {-2000, -72600}, {-1800, -72600}, {-1200, -72200}, {-1000, -72000}, {5, -73200},
               {-3, -73200}};
  for (const auto& c : codes) EXPECT_EQ(ECLink_MapCode(c.in), c.out) << c.in;
  // The codes part from the types after 5: types 6, 7 and 8 become layouts 8, 6 and 9, and 9, 10
  // and -1 fall back to 0.
  const int32_t layouts[] = {0, 1, 2, 3, 4, 5, 8, 6, 9, 0, 0};
  for (int t = 0; t <= 10; ++t) EXPECT_EQ(ECLink_LayoutCode(t), layouts[t]) << t;
  EXPECT_EQ(ECLink_LayoutCode(-1), 0);
}

TEST(EcLinkObject, CreationRefusals) {
  IdentityLink link(17);
  const ECLinkModel good = link.Model();
  ECLinkObject* o = nullptr;
  // In this table -72800 answers faults in the request's values, -72600 faulty curves, and -72400
  // a model or a pairing with the request that cannot be converted.
  struct Case {
    const char* name;
    void (*change)(ECLinkModel&, ECLinkRequest&);
    int expect;
  } cases[] = {
      {"no pixels", [](ECLinkModel&, ECLinkRequest& r) { r.pixels = 0; }, -72800},
      {"no lines", [](ECLinkModel&, ECLinkRequest& r) { r.lines = 0; }, -72800},
      {"layout 16", [](ECLinkModel&, ECLinkRequest& r) { r.in_layout = 16; }, -72800},
      {"byte order 3", [](ECLinkModel&, ECLinkRequest& r) { r.out_order = 3; }, -72800},
      {"no input bytes", [](ECLinkModel&, ECLinkRequest& r) { r.in_bytes = 0; }, -72800},
      {"bits 33", [](ECLinkModel&, ECLinkRequest& r) { r.out_bits = 33; }, -72800},
      {"model kind 4", [](ECLinkModel& m, ECLinkRequest&) { m.kind = 4; }, -72400},
      {"no table", [](ECLinkModel& m, ECLinkRequest&) { m.clut = nullptr; }, -72400},
      {"entry kind 3", [](ECLinkModel& m, ECLinkRequest&) { m.entry_kind = 3; }, -72400},
      {"bad curves", [](ECLinkModel& m, ECLinkRequest&) { m.input_curves.kind = 1; }, -72600},
      {"16-bit entries", [](ECLinkModel& m, ECLinkRequest&) { m.entry_kind = 1; m.positions = nullptr; }, -72400},
      {"two inputs", [](ECLinkModel& m, ECLinkRequest&) { m.inputs = 2; }, -72400},
      {"8 to 16 bits", [](ECLinkModel&, ECLinkRequest& r) { r.out_bits = 16; }, -72400},
      {"gray layout", [](ECLinkModel&, ECLinkRequest& r) { r.out_layout = 10; }, -72400},
      {"8-bit YCC input", [](ECLinkModel&, ECLinkRequest& r) { r.in_layout = 8; }, -72400},
  };
  for (const Case& c : cases) {
    // Fresh copies for each case, so one change cannot hide behind another. The model copy still
    // shares the link's table, so a case may change fields but not the data they point to.
    ECLinkModel m = good;
    ECLinkRequest r = Request(4, 8, 0, 0);
    c.change(m, r);
    EXPECT_EQ(ECLink_Create(&o, &r, &m, 0), c.expect) << c.name;
    EXPECT_EQ(o, nullptr) << c.name;
  }
  EXPECT_EQ(ECLink_Create(&o, nullptr, &good, 0), -72800);
  EXPECT_EQ(ECLink_Run(nullptr, 1, "", nullptr), EC_LINK_ERR_BAD_OBJECT);

  // Grid positions: not from 0, not rising, not to 255.
  for (int broken : {0, 1, 2}) {
    // A new link each time, because the change is made in its own vector.
    IdentityLink bad(17);
    if (broken == 0) bad.positions[0] = 1;
    // The sixth position of the second input becomes 64 like the fifth, instead of 80: equal
    // neighbours already count as not rising.
    if (broken == 1) bad.positions[17 + 5] = bad.positions[17 + 4];
    if (broken == 2) bad.positions[3 * 17 - 1] = 254;
    const ECLinkModel m = bad.Model();
    const ECLinkRequest r = Request(4, 8, 0, 0);
    EXPECT_EQ(ECLink_Create(&o, &r, &m, 0), -72400) << broken;
  }

  // Matrix and curve: zero denominator, 4 x 3, bad curves.
  ECLinkModel m = IdentityMatrixModel();
  const ECLinkRequest r = Request(4, 8, 0, 0);
  m.matrix.m[1][2].den = 0;
  EXPECT_EQ(ECLink_Create(&o, &r, &m, 0), -72600);
  // Rebuilt before each change, so the zero denominator from the previous check does not cause
  // this refusal.
  m = IdentityMatrixModel();
  m.matrix_rows = 4;
  EXPECT_EQ(ECLink_Create(&o, &r, &m, 0), -72600);
  m = IdentityMatrixModel();
  m.output_curves.kind = 2;  // gammas missing
  EXPECT_EQ(ECLink_Create(&o, &r, &m, 0), -72600);
}

TEST(EcLinkObject, IdentityDeviceLinkInEveryLayout) {
  // A fixed seed makes the samples the same on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (bool explicit_positions : {true, false}) {
    IdentityLink link(17, explicit_positions);
    const ECLinkModel model = link.Model();
    for (int bits : {8, 16}) {
      for (int layout = 0; layout <= 9; ++layout) {
        if (layout == 8 && bits == 8) continue;  // refused above
        for (int order : {0, 1}) {
          const int pixels = 300;
          const ECLinkRequest r = Request(pixels, bits, layout, layout, order, order);
          ECLinkObject* o = nullptr;
          // The last argument 1 switches dither off; its noise would use up the tolerance of one
          // step.
          ASSERT_EQ(ECLink_Create(&o, &r, &model, 1), 0) << layout << " " << bits;
          const LayoutInfo& li = kInfo[layout];
          // Samples that the run fails to write keep 0xABCD and show up in the comparison.
          std::vector<uint16_t> in(static_cast<size_t>(pixels) * li.samples), out(in.size(), 0xABCD);
          const uint32_t top = bits == 8 ? 255 : 65535;
          for (auto& v : in) v = static_cast<uint16_t>(rng() % (top + 1));
          // In layouts of three samples, pixel 0 gets the full value and pixel 1 gets zero, so
          // both ends of the grid are hit whatever the random values are.
          for (int i = 0; i < 3; ++i) in[i] = static_cast<uint16_t>(top);  // white and black ends
          for (int i = 3; i < 6; ++i) in[i] = 0;
          std::vector<uint8_t> in8(in.begin(), in.end()), out8(out.size());
          // Holds the samples in the byte order that the request announces, while in keeps the
          // plain values for the comparison.
          std::vector<uint16_t> wire = in;
          if (order == 1) {
            for (auto& v : wire) v = Swap(v);
          }
          if (bits == 8) {
            ASSERT_EQ(ECLink_Run(o, 1, in8.data(), out8.data()), 0);
          } else {
            ASSERT_EQ(ECLink_Run(o, 1, wire.data(), out.data()), 0);
          }
          for (int p = 0; p < pixels; ++p) {
            // Covers the extra sample as well, which has to arrive unchanged within the same
            // tolerance.
            for (int k = 0; k < li.samples; ++k) {
              const size_t at = static_cast<size_t>(p) * li.samples + k;
              int32_t got = bits == 8 ? out8[at] : (order == 1 ? Swap(out[at]) : out[at]);
              const int32_t want = bits == 8 ? in8[at] : in[at];
              // 16-bit corners are 8-bit values x 257: one 8-bit step apart.
              const int tolerance = bits == 8 ? 1 : 257;
              ASSERT_NEAR(got, want, tolerance) << "layout " << layout << " bits " << bits << " pixel " << p;
            }
          }
          ECLink_Free(o);
        }
      }
    }
  }
}

TEST(EcLinkObject, EqualNeighboursAndDither) {
  // A non-trivial table (inverted) so that interpolation matters.
  IdentityLink link(5);
  // Done before the object is created; the model refers to this same table, so it sees the
  // inverted values.
  for (auto& v : link.clut) v = static_cast<uint8_t>(255 - v);
  const ECLinkModel model = link.Model();
  const int pixels = 64;
  std::vector<uint8_t> in(pixels * 3), plain(pixels * 3), dithered(pixels * 3);
  for (int p = 0; p < pixels; ++p) {
    // Pixels 0 and 1 are (37, 38, 39), pixels 2 and 3 are (40, 41, 42), and so on up to 132, so no
    // value wraps around.
    for (int k = 0; k < 3; ++k) in[p * 3 + k] = static_cast<uint8_t>(37 + (p / 2) * 3 + k);  // pairs
  }
  const ECLinkRequest r = Request(pixels, 8, 0, 0);
  ECLinkObject* o = nullptr;
  ASSERT_EQ(ECLink_Create(&o, &r, &model, 1), 0);
  EXPECT_EQ(o->dither, 0);
  ASSERT_EQ(ECLink_Run(o, 1, in.data(), plain.data()), 0);
  EXPECT_EQ(o->runs, 1u);
  for (int p = 0; p < pixels; p += 2) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(plain[p * 3 + k], plain[(p + 1) * 3 + k]) << p;
  }
  ECLink_Free(o);
  // Dither is chosen at creation, so a second object is needed for the comparison.
  ASSERT_EQ(ECLink_Create(&o, &r, &model, 0), 0);
  EXPECT_EQ(o->dither, 1);
  ASSERT_EQ(ECLink_Run(o, 1, in.data(), dithered.data()), 0);
  const uint32_t state = o->dither_state;
  // The same input again: a changed state shows that the noise goes on from the last run instead
  // of starting over.
  ASSERT_EQ(ECLink_Run(o, 1, in.data(), dithered.data()), 0);
  EXPECT_NE(o->dither_state, state);  // kept between runs
  EXPECT_EQ(o->runs, 2u);
  // Dither may move a value by one step at most from the plain result.
  for (size_t i = 0; i < in.size(); ++i) EXPECT_NEAR(dithered[i], plain[i], 1) << i;
  ECLink_Free(o);
}

TEST(EcLinkObject, MatrixShiftFollowsLargestCoefficient) {
  // The shift depends on the size and not the sign of the coefficient: below 2 it is 14, from 2 to
  // below 4 it is 13, and from 4 on it is 12.
  const struct {
    ECRational largest;
    int shift;
  } cases[] = {{{15, 10}, 14}, {{-19, 10}, 14}, {{2, 1}, 13}, {{31, 10}, 13}, {{-39, 10}, 13}, {{4, 1}, 12}, {{9, 1}, 12}};
  for (const auto& c : cases) {
    ECLinkModel m = IdentityMatrixModel();
    m.matrix.m[2][0] = c.largest;
    const ECLinkRequest r = Request(1, 8, 0, 0);
    ECLinkObject* o = nullptr;
    ASSERT_EQ(ECLink_Create(&o, &r, &m, 1), 0);
    EXPECT_EQ(o->shift, c.shift) << c.largest.num;
    // A coefficient of 1.0 is stored as 1 << shift: 0x4000 for 14, 0x2000 for 13 and 0x1000 for
    // 12.
    EXPECT_EQ(o->matrix[0][0], 0x4000 >> (14 - c.shift));
    ECLink_Free(o);
  }
}

TEST(EcLinkObject, MatrixCurveGammaRoundTrip) {
  // Input gamma 2.2 tables made at creation, identity matrix, output gamma
  // back: 16-bit values return within a few steps.
  ECLinkModel m = IdentityMatrixModel();
  m.input_curves.kind = 2;
  m.output_curves.kind = 2;
  for (int ch = 0; ch < 3; ++ch) {
    // Both sides get the same 10/22. Values can return to where they started only because the
    // output side applies it in the opposite direction.
    m.input_curves.gamma[ch] = {10, 22};
    m.output_curves.gamma[ch] = {10, 22};
  }
  const ECLinkRequest r = Request(4, 16, 0, 1, 0, 1);
  ECLinkObject* o = nullptr;
  ASSERT_EQ(ECLink_Create(&o, &r, &m, 1), 0);
  const uint16_t in[12] = {0, 1000, 65535, 30000, 30000, 30000, 12345, 50000, 777, 65535, 65535, 65535};
  uint16_t out[12];
  ASSERT_EQ(ECLink_Run(o, 1, in, out), 0);
  for (int p = 0; p < 4; ++p) {
    for (int k = 0; k < 3; ++k) {
      // Linear 16-bit steps are coarse in the darkest tones.
      const int tolerance = in[p * 3 + k] < 4096 ? 100 : 40;
      // Layout 1 stores the channels in reverse and the request asks for swapped bytes: for pixel
      // 2, channel 0 with 12345 is read from out[8] and swapped back.
      EXPECT_NEAR(Swap(out[p * 3 + 2 - k]), in[p * 3 + k], tolerance) << p << " " << k;
    }
  }
  ECLink_Free(o);
}

TEST(EcLinkObject, YccEdgesOfMatrixCurve) {
  const ECLinkModel m = IdentityMatrixModel();
  ECLinkObject* o = nullptr;
  const ECLinkRequest to_rgb = Request(2, 8, 8, 0);
  ASSERT_EQ(ECLink_Create(&o, &to_rgb, &m, 1), 0);
  // Chroma of 128 stands for no colour, so the three channels must equal the luma, 128 and 255.
  const uint8_t ycc[6] = {128, 128, 128, 255, 128, 128};
  uint8_t rgb[6];
  ASSERT_EQ(ECLink_Run(o, 1, ycc, rgb), 0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(rgb[k], 128);
  for (int k = 3; k < 6; ++k) EXPECT_EQ(rgb[k], 255);
  ECLink_Free(o);

  const ECLinkRequest to_ycc = Request(2, 8, 0, 8);
  ASSERT_EQ(ECLink_Create(&o, &to_ycc, &m, 1), 0);
  const uint8_t white_black[6] = {255, 255, 255, 0, 0, 0};
  uint8_t out[6];
  ASSERT_EQ(ECLink_Run(o, 1, white_black, out), 0);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 128);
  EXPECT_EQ(out[2], 128);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 128);
  EXPECT_EQ(out[5], 128);
  ECLink_Free(o);

  // Two-way input curves keep the negative values of the YCC conversion.
  ECLinkModel two = IdentityMatrixModel();
  std::vector<uint16_t> ramp(256), neg(256);
  // Both directions get the same straight ramp, 255 to 65535, so the curves change the number of
  // bits and not the tone.
  for (int i = 0; i < 256; ++i) ramp[i] = neg[i] = static_cast<uint16_t>(i * 257);
  two.input_curves = {};
  two.input_curves.kind = 3;
  two.input_curves.entry_kind = 1;
  two.input_curves.channels = 3;
  two.input_curves.in_bits = 8;
  two.input_curves.out_bits = 16;
  for (int ch = 0; ch < 3; ++ch) {
    two.input_curves.tables[0][ch] = ramp.data();
    two.input_curves.tables[1][ch] = neg.data();
  }
  // Output red = red + blue: a negative red from the YCC step lowers it.
  two.matrix.m[0][2] = {1, 1};
  ASSERT_EQ(ECLink_Create(&o, &to_rgb, &two, 1), 0);
  // The first pixel has red 60 + 1.402 * (0 - 128) = -119 and blue 60, together below 0. If the
  // curve step had cut red to 0, the output would be 60. The second pixel has no chroma and gives
  // 60 + 60 = 120.
  const uint8_t strong[6] = {60, 128, 0, 60, 128, 128};  // red below 0, blue 60
  ASSERT_EQ(ECLink_Run(o, 1, strong, rgb), 0);
  EXPECT_EQ(rgb[0], 0);   // 60 + (negative red) clipped
  EXPECT_EQ(rgb[3], 120);  // gray 60: red 60 + blue 60
  ECLink_Free(o);
}

TEST(EcLinkObject, InkLimits) {
  // Limits are percentages of full scale and results are rounded down. Four full inks are 400
  // percent, so a total of 300 scales them by 3/4, 255 to 191. A limit of 50 cuts single inks to
  // 127 and leaves 100 alone. Four inks of 100 add up to 400, below the allowed 765, and stay as
  // they are.
  const struct {
    int bits, total, limit;
    uint32_t in[4];
    uint32_t out[4];
  } cases[] = {
      {8, 300, 100, {255, 255, 255, 255}, {191, 191, 191, 191}},
      {8, 400, 50, {255, 0, 100, 200}, {127, 0, 100, 127}},
      {8, 300, 100, {100, 100, 100, 100}, {100, 100, 100, 100}},
      {16, 300, 100, {65535, 65535, 65535, 65535}, {49151, 49151, 49151, 49151}},
  };
  for (const auto& c : cases) {
    ECLinkModel m = IdentityMatrixModel();
    m.ink_flag = 1;
    m.ink_total = c.total;
    for (int& l : m.ink_limits) l = c.limit;
    const ECLinkRequest r = Request(1, c.bits, 7, 7);
    ECLinkObject* o = nullptr;
    ASSERT_EQ(ECLink_Create(&o, &r, &m, 1), 0);
    if (c.bits == 8) {
      uint8_t in[4], out[4];
      for (int k = 0; k < 4; ++k) in[k] = static_cast<uint8_t>(c.in[k]);
      ASSERT_EQ(ECLink_Run(o, 1, in, out), 0);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << k;
    } else {
      uint16_t in[4], out[4];
      for (int k = 0; k < 4; ++k) in[k] = static_cast<uint16_t>(c.in[k]);
      ASSERT_EQ(ECLink_Run(o, 1, in, out), 0);
      for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], c.out[k]) << k;
    }
    ECLink_Free(o);
  }
}

TEST(EcLinkObject, ExtraSamplesCarriedAndConverted) {
  IdentityLink link(17);
  const ECLinkModel model = link.Model();
  ECLinkObject* o = nullptr;
  // Extra first (layout 2) into extra last (layout 4), and no extra (0) into
  // extra (5): the missing extra becomes 0.
  ECLinkRequest r = Request(1, 8, 2, 4);
  ASSERT_EQ(ECLink_Create(&o, &r, &model, 1), 0);
  const uint8_t in[4] = {77, 10, 20, 30};
  uint8_t out[4];
  ASSERT_EQ(ECLink_Run(o, 1, in, out), 0);
  // The extra sample bypasses the table and must match exactly, while the colours are interpolated
  // and may be one step off.
  EXPECT_EQ(out[3], 77);
  EXPECT_NEAR(out[0], 10, 1);
  EXPECT_NEAR(out[2], 30, 1);
  ECLink_Free(o);
  r = Request(1, 8, 0, 5);
  ASSERT_EQ(ECLink_Create(&o, &r, &model, 1), 0);
  // Filled with 9 so that the 0 expected for the extra must have been written by the run.
  uint8_t out5[4] = {9, 9, 9, 9};
  // Layout 0 reads only the first three bytes of in, so 77 is now a colour, and the reversed
  // output is 20, 10, 77 followed by the extra.
  ASSERT_EQ(ECLink_Run(o, 1, in, out5), 0);
  EXPECT_EQ(out5[3], 0);
  EXPECT_NEAR(out5[0], 20, 1);  // layout 5 stores channels reversed
  EXPECT_NEAR(out5[2], 77, 1);
  ECLink_Free(o);
}

}  // namespace
