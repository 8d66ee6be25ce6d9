/*
 * Exercises the colour transform from its request checks up to whole lines of pixels. The first
 * tests call the checks, code maps and stage builders directly and compare exact return codes and
 * stage lists; the later ones create a transform record, run a line through it, destroy it and
 * compare samples within a tolerance. Requests come from the fixture's Request, whose slots 0 and
 * 1 hold curves with a matrix and slot 2 a table, and tests alter single fields of it. One test
 * holds the result against LittleCMS as an independent reference.
 */
#include "spoolrenderer/imagecorrection/analysis/ec_xform.h"

#include "spoolrenderer/imagecorrection/analysis/tests/ec_xform_fixture.h"

#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace ec_xform_fixture;

// Layout codes 2 to 5 and 7 count four samples a pixel, the others three. Buffer sizes and line
// bytes in the tests are derived from this, so a new four-sample layout must be added here too.
int Samples(int32_t type) {
  const int32_t layout = ECLink_LayoutCode(type);
  return (layout >= 2 && layout <= 5) || layout == 7 ? 4 : 3;
}

// Describes a single line without padding, so the byte counts are width * samples * bits / 8: two
// three-sample pixels at 16 bits take 2 * 3 * 16 / 8 = 12 bytes.
ECXformLayout Layout(int width, int bits, int32_t in_type, int32_t out_type, int out_bits = 0) {
  // Zero stands for "same depth as the input", which is what the callers in these tests use.
  if (out_bits == 0) out_bits = bits;
  return {width, 1, bits, width * Samples(in_type) * bits / 8, in_type, out_bits, width * Samples(out_type) * out_bits / 8,
          out_type};
}

// Each case breaks or bends one field of a valid request. The cases pin the limits from both
// sides: gamma passes at 3/5 = 0.6 and -42/-10 = 4.2 but not at 0.59 or 4.3, and a matrix entry
// passes at 2 and -2 but not at 5/2. Curve and matrix values give -72600, slot descriptions -73000
// and table properties -72400.
TEST(EcXformCheck, ProfileChecks) {
  struct Case {
    const char* name;
    void (*change)(ECXformSlot*);
    int expect;
  } cases[] = {
      {"engine request", [](ECXformSlot*) {}, 0},
      {"gamma 4.3", [](ECXformSlot* s) { s[0].curves.gamma[1] = {43, 10}; }, -72600},
      {"gamma 0.6", [](ECXformSlot* s) { s[0].curves.gamma[1] = {3, 5}; }, 0},
      {"gamma 4.2", [](ECXformSlot* s) { s[1].curves.gamma[2] = {-42, -10}; }, 0},
      {"gamma 0.59", [](ECXformSlot* s) { s[1].curves.gamma[0] = {59, 100}; }, -72600},
      {"gamma over 0", [](ECXformSlot* s) { s[0].curves.gamma[0] = {1, 0}; }, -72600},
      {"second exponent", [](ECXformSlot* s) { s[0].curves.kind = 1; }, -72600},
      {"second exponents set",
       [](ECXformSlot* s) {
         // Kind 1 brings the second exponents into the check, so all three need a value in range;
         // the case above sets only the kind and is refused.
         s[0].curves.kind = 1;
         for (auto& g : s[0].curves.second) g = {1, 1};
       },
       0},
      {"kind 2 unchecked", [](ECXformSlot* s) { s[0].curves = {2, {{9, 1}, {0, 0}, {0, 0}}, {}}; }, 0},
      {"curve kind 3", [](ECXformSlot* s) { s[0].curves.kind = 3; }, -72600},
      {"matrix 5/2", [](ECXformSlot* s) { s[0].matrix[4] = {5, 2}; }, -72600},
      {"matrix -2/1", [](ECXformSlot* s) { s[0].matrix[4] = {-2, 1}; }, 0},
      {"matrix 2/-1", [](ECXformSlot* s) { s[1].matrix[8] = {2, -1}; }, 0},
      {"matrix 0 denominator", [](ECXformSlot* s) { s[1].matrix[3] = {0, 0}; }, -72600},
      {"second slot kind 0", [](ECXformSlot* s) { s[1].kind = 0; }, -73000},
      {"slot type 2", [](ECXformSlot* s) { s[2].type = 2; }, -73000},
      {"negative space", [](ECXformSlot* s) { s[0].out_space = -1; }, -73000},
      {"inverse 2", [](ECXformSlot* s) { s[1].inverse = 2; }, -73000},
      {"no grid counts", [](ECXformSlot* s) { s[2].grid_counts = nullptr; }, -72400},
      {"no table", [](ECXformSlot* s) { s[2].table = nullptr; }, -72400},
      {"four outputs", [](ECXformSlot* s) { s[2].outputs = 4; }, -72400},
      {"16 output bits", [](ECXformSlot* s) { s[2].out_bits = 16; }, -72400},
      {"entry kind 3", [](ECXformSlot* s) { s[2].entry_kind = 3; }, -72400},
  };
  for (const Case& c : cases) {
    // A new request for each case keeps one change from reaching the next.
    Request r;
    c.change(r.slots);
    EXPECT_EQ(ECXform_CheckProfiles(r.slots, 3), c.expect) << c.name;
  }
  EXPECT_EQ(ECXform_CheckProfiles(nullptr, 3), -73000);
}

TEST(EcXformCheck, TableSlotSizesAndPositions) {
  // Every read of a table slot is sized from its counts: counts outside
  // 2..256 and positions that do not rise from 0 to 255 are refused.
  const struct {
    const char* name;
    int counts[3];
    int broken;  // -1 none, else the position index set to its neighbour
    // Position of the last grid point in each channel. 255 closes the range; 250 still rises from
    // the point before it (239 with 17 points), so only the end value is at fault.
    int last;
    int expect;
  } cases[] = {
      {"17 points", {17, 17, 17}, -1, 255, 0},
      {"mixed counts", {2, 9, 33}, -1, 255, 0},
      {"one point", {17, 1, 17}, -1, 255, -72400},
      {"257 points", {257, 17, 17}, -1, 255, -72400},
      {"flat step", {17, 17, 17}, 20, 255, -72400},
      {"short of 255", {17, 17, 17}, -1, 250, -72400},
  };
  for (const auto& c : cases) {
    int32_t counts[3] = {c.counts[0], c.counts[1], c.counts[2]};
    std::vector<uint8_t> positions;
    for (int ch = 0; ch < 3; ++ch) {
      // A channel with one point still gets one position, and the n == 1 branch below avoids
      // dividing by n - 1 = 0.
      const int n = std::max(counts[ch], 1);
      // Spreads the points evenly with integer division: 17 points give 0, 15, 31, 47 and so on,
      // with the last one taken from the case.
      for (int i = 0; i < n; ++i) positions.push_back(static_cast<uint8_t>(n == 1 ? 0 : (i == n - 1 ? c.last : 255 * i / (n - 1))));
    }
    // Positions of the three channels lie one after another, so index 20 with 17 points is the
    // fourth point of the second channel; its 47 becomes the 31 before it.
    if (c.broken >= 0) positions[c.broken] = positions[c.broken - 1];
    // Holds more entries than the largest grid here asks for: 257 * 17 * 17 points with three
    // outputs are 222819.
    std::vector<uint8_t> table(3 * 3 * 260 * 260 * 3);
    Request r;
    // The slot takes plain pointers to these locals, so they have to outlive the check.
    r.slots[2].grid_counts = counts;
    r.slots[2].positions = positions.data();
    r.slots[2].table = table.data();
    EXPECT_EQ(ECXform_CheckProfiles(r.slots, 3), c.expect) << c.name;
  }
}

// Pins the translations between the engine's codes and the transform's. Codes with no entry of
// their own, such as -1601 and 7, fall to -73200.
TEST(EcXformCheck, CodeAndSpaceMaps) {
  const struct {
    int in, out;
  } codes[] = {{0, 0},         {1000, 0},      {-2400, -72400}, {-1600, -72400}, {-1000, -72400},
               {-2200, -72800}, {-2000, -72200}, {-1800, -72000}, {-1400, -72600}, {-1200, -72600},
               {-1601, -73200}, {7, -73200}};
  for (const auto& c : codes) EXPECT_EQ(ECXform_MapCode(c.in), c.out) << c.in;
  // Indexed by layout code; codes 1 and 9 have no stage space and give -1.
  const int32_t kinds[] = {1, -1, 1, 1, 1, 1, 5, 2, 3, -1};
  for (int code = 0; code <= 9; ++code) EXPECT_EQ(ECXform_StageKind(code), kinds[code]) << code;
  // The way back is not one to one: codes 0 and 2 to 5 share stage space 1, which returns as 0.
  // Spaces without a code give 255.
  const struct {
    int32_t stage, code;
  } back[] = {{1, 0}, {2, 7}, {3, 8}, {5, 6}, {0, 255}, {4, 255}};
  for (const auto& b : back) EXPECT_EQ(ECXform_SpaceCode(b.stage), b.code) << b.stage;
  EXPECT_EQ(ECXform_AllocRaw(0), nullptr);
  void* raw = ECXform_AllocRaw(16);
  EXPECT_NE(raw, nullptr);
  ECXform_FreeRaw(raw);
}

// Slot 0 gives stage types 3 then 0, slot 1 the mirrored 0 then 3, and the table slot a single
// type 1. A source or target of type 6 adds one type 0 stage at its own end, so 6 to 6 around the
// table is 0, 1, 0.
TEST(EcXformStages, StageOrder) {
  Request r;
  struct Case {
    int32_t src, dst;
    int first_slot, count;
    std::vector<int32_t> types;
    std::vector<int32_t> ins;
  } cases[] = {
      {0, 0, 0, 3, {3, 0, 0, 3, 1}, {1, 1, 3, 3, 1}},
      {6, 0, 0, 2, {0, 3, 0, 0, 3}, {5, 1, 1, 3, 3}},
      {0, 6, 2, 1, {1, 0}, {1, 1}},
      {6, 6, 2, 1, {0, 1, 0}, {5, 1, 1}},
  };
  for (const Case& c : cases) {
    // The count has to be asked first, because FillStages writes into arrays the caller has sized.
    const int32_t n = ECXform_StageCount(r.slots + c.first_slot, c.count, c.src, c.dst);
    ASSERT_EQ(n, static_cast<int32_t>(c.types.size()));
    std::vector<ECLinkStage> stages(n);
    // Three curve records are set aside for each slot, one per channel, even when the slot is a
    // table.
    std::vector<ECToneCurve> curves(3 * c.count);
    ECXform_FillStages(stages.data(), curves.data(), r.slots + c.first_slot, c.count, c.src, c.dst);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(stages[i].type, c.types[i]) << c.src << c.dst << " stage " << i;
      EXPECT_EQ(stages[i].in_space, c.ins[i]) << c.src << c.dst << " stage " << i;
    }
  }
  // Curve records: gamma per channel with the slot's inverse flag; kind 1
  // gives type 5 with the second exponent.
  r.slots[1].curves.kind = 1;
  for (auto& g : r.slots[1].curves.second) g = {3, 2};
  std::vector<ECLinkStage> stages(4);
  std::vector<ECToneCurve> curves(6);
  ECXform_FillStages(stages.data(), curves.data(), r.slots, 2, 0, 0);
  EXPECT_EQ(curves[0].type, 0);
  EXPECT_DOUBLE_EQ(curves[0].g, 2.2);
  EXPECT_EQ(curves[0].inverse, 0);
  // Record 3 is the first channel of slot 1, since slot 0 takes records 0 to 2. Its second
  // exponent 3/2 arrives as 1.5.
  EXPECT_EQ(curves[3].type, 5);
  EXPECT_DOUBLE_EQ(curves[3].g2, 1.5);
  EXPECT_EQ(curves[3].inverse, 1);
  EXPECT_EQ(stages[2].invert, 1);
}

TEST(EcXformStages, BalanceOnlyEightBitTables) {
  // A 2 x 2 x 2 grid with three outputs: entries 0 to 2 are the first node, 21 to 23 the last. The
  // nodes between start at 100, and setting entry 3 to 91 below makes the second node unequal, so
  // balancing has something to change.
  std::vector<uint16_t> wide(8 * 3, 100);
  for (int k = 0; k < 3; ++k) {
    wide[k] = 0;
    wide[21 + k] = 255;
  }
  wide[3] = 91;
  const std::vector<uint16_t> before = wide;
  const int32_t counts[3] = {2, 2, 2};
  ECXformSlot s{};
  s.entry_kind = 1;
  s.inputs = s.outputs = 3;
  s.grid_counts = counts;
  s.table = wide.data();
  ECXform_BalanceGray(&s);
  EXPECT_EQ(wide, before);

  // The same numbers as bytes; none exceeds 255, so nothing is lost and the entry kind alone
  // explains the different outcome.
  std::vector<uint8_t> narrow(before.begin(), before.end());
  s.entry_kind = 0;
  s.table = narrow.data();
  ECXform_BalanceGray(&s);
  EXPECT_NE(narrow, std::vector<uint8_t>(before.begin(), before.end()));
}

// The layouts list width, lines, input depth, bytes and type, then output depth, bytes and type.
// Sizes, depths and types out of range give -72800, while combinations that are valid by
// themselves but not supported together give -72400.
TEST(EcXformCreate, RefusedRequests) {
  Request r;
  ECXformRecord* x = nullptr;
  struct Case {
    const char* name;
    ECXformLayout layout;
    int expect;
  } cases[] = {
      {"no pixels", {0, 1, 8, 30, 0, 8, 30, 0}, -72800},
      {"no lines", {10, 0, 8, 30, 0, 8, 30, 0}, -72800},
      {"12 bits", {10, 1, 12, 30, 0, 8, 30, 0}, -72800},
      {"negative type", {10, 1, 8, 30, -1, 8, 30, 0}, -72800},
      {"negative bytes", {10, 1, 8, 30, 0, 8, -1, 0}, -72800},
      {"8-bit YCC input", {10, 1, 8, 30, 6, 8, 30, 0}, -72400},
      {"8 to 16 bits", {10, 1, 8, 30, 0, 16, 60, 0}, -72400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ECXform_Create(r.slots, &c.layout, 1, &x), c.expect) << c.name;
    // A refused request must leave the caller's pointer null, so it can be tested without looking
    // at the code.
    EXPECT_EQ(x, nullptr);
  }
  const ECXformLayout ok = Layout(4, 8, 0, 0);
  EXPECT_EQ(ECXform_Create(nullptr, &ok, 0, &x), -73000);
  EXPECT_EQ(ECXform_Create(r.slots, &ok, 0, nullptr), -73000);
  // Shows that Create runs the profile checks too: the same change gives -73000 in ProfileChecks.
  r.slots[1].kind = 0;
  EXPECT_EQ(ECXform_Create(r.slots, &ok, 0, &x), -73000);
  EXPECT_EQ(ECXform_RunLine(nullptr, "", nullptr), 1201);
  EXPECT_EQ(ECXform_FreePart(nullptr, nullptr), -72400);
  ECXform_Destroy(nullptr);
}

// Runs one line of random pixels through the engine's request.
struct LineRun {
  // Samples are kept in 16 bits for both depths, so callers compare them in one way.
  std::vector<uint16_t> in, out;
};

// Uses EXPECT because the ASSERT macros need a function returning void. When creation fails the
// vectors come back empty, which is why callers assert the sizes before reading.
LineRun RunLine(const Request& r, int width, int bits, int32_t in_type, int32_t out_type, int32_t options, uint32_t seed) {
  LineRun run;
  const ECXformLayout layout = Layout(width, bits, in_type, out_type);
  ECXformRecord* x = nullptr;
  EXPECT_EQ(ECXform_Create(r.slots, &layout, options, &x), 0) << in_type << " " << bits;
  if (!x) return run;
  EXPECT_EQ(x->parts, 1);
  EXPECT_EQ(x->chained, 0);
  // The same seed, width, depth and input type repeat the same pixels, which the dithering test
  // relies on to compare two runs.
  std::mt19937 rng(seed);
  const uint32_t top = bits == 8 ? 255 : 65535;
  run.in.resize(static_cast<size_t>(width) * Samples(in_type));
  run.out.resize(static_cast<size_t>(width) * Samples(out_type));
  for (auto& v : run.in) v = static_cast<uint16_t>(rng() % (top + 1));
  if (bits == 8) {
    // An 8-bit line is packed bytes, so the samples are narrowed for the run and widened again
    // afterwards.
    std::vector<uint8_t> in8(run.in.begin(), run.in.end()), out8(run.out.size());
    EXPECT_EQ(ECXform_RunLine(x, in8.data(), out8.data()), 0);
    run.out.assign(out8.begin(), out8.end());
  } else {
    EXPECT_EQ(ECXform_RunLine(x, run.in.data(), run.out.data()), 0);
  }
  ECXform_Destroy(x);
  return run;
}

// With equal profiles at both ends and an identity table, output should equal input in each
// layout. One 8-bit level is allowed, which is 1 at 8 bits and 65535 / 255 = 257 at 16 bits.
TEST(EcXformRun, IdentityTableInEveryLayout) {
  for (bool explicit_positions : {false, true}) {
    const Request r(kSRGBD50, kSRGBD50, Table(17, explicit_positions));
    for (int bits : {8, 16}) {
      for (int32_t type = 0; type <= 8; ++type) {
        if (type == 6) continue;  // YCC below
        const LineRun run = RunLine(r, 257, bits, type, type, 1, static_cast<uint32_t>(type * 31 + bits));
        const int32_t layout = ECLink_LayoutCode(type);
        // Channel samples only; the extra sample is carried unchanged.
        const int tolerance = bits == 8 ? 1 : 257;
        for (size_t i = 0; i < run.in.size(); ++i) {
          ASSERT_NEAR(run.out[i], run.in[i], tolerance) << "type " << type << " layout " << layout << " bits " << bits
                                                       << " sample " << i;
        }
      }
    }
  }
}

// Neutral colours are used because their result is known without a reference: chroma rests at 128
// and only luma moves.
TEST(EcXformRun, YccEnds) {
  const Request r;
  ECXformRecord* x = nullptr;
  // RGB white and black into 8-bit YCC.
  const ECXformLayout to_ycc = Layout(2, 8, 0, 6);
  ASSERT_EQ(ECXform_Create(r.slots, &to_ycc, 1, &x), 0);
  const uint8_t rgb[6] = {255, 255, 255, 0, 0, 0};
  uint8_t ycc[6];
  ASSERT_EQ(ECXform_RunLine(x, rgb, ycc), 0);
  EXPECT_NEAR(ycc[0], 255, 1);
  EXPECT_NEAR(ycc[1], 128, 1);
  EXPECT_NEAR(ycc[2], 128, 1);
  EXPECT_NEAR(ycc[3], 0, 1);
  EXPECT_NEAR(ycc[4], 128, 1);
  ECXform_Destroy(x);

  // 16-bit YCC mid gray into RGB, and a YCC round trip.
  const ECXformLayout to_rgb = Layout(2, 16, 6, 0);
  ASSERT_EQ(ECXform_Create(r.slots, &to_rgb, 1, &x), 0);
  // Multiplying by 257 widens a byte to 16 bits, so 128 becomes 32896. The second pixel has full
  // luma with neutral chroma, which is white.
  const uint16_t gray[6] = {128 * 257, 128 * 257, 128 * 257, 65535, 128 * 257, 128 * 257};
  uint16_t out[6];
  ASSERT_EQ(ECXform_RunLine(x, gray, out), 0);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], 128 * 257, 300) << k;
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(out[k], 65535, 300) << k;
  ECXform_Destroy(x);
}

// Option bit 0 turns dithering off. Both runs use seed 5, so the option is the only difference; at
// least one sample must change, or dithering would not be working at all.
TEST(EcXformRun, DitheringStaysWithinOneLevel) {
  const Request r;
  const LineRun plain = RunLine(r, 500, 8, 0, 0, 1, 5);
  const LineRun dithered = RunLine(r, 500, 8, 0, 0, 0, 5);
  ASSERT_EQ(plain.out.size(), dithered.out.size());
  int differ = 0;
  for (size_t i = 0; i < plain.out.size(); ++i) {
    EXPECT_NEAR(dithered.out[i], plain.out[i], 1);
    differ += dithered.out[i] != plain.out[i];
  }
  EXPECT_GT(differ, 0);
}

TEST(EcXformOracle, SrgbToAdobeAgainstLittleCms) {
  const Request r(kSRGBD50, kAdobeD50);
  const int n = 33;
  std::vector<uint8_t> in;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        // Steps of 8 cover the cube with 33 * 33 * 33 = 35937 colours; the last step, 32 * 8 =
        // 256, is clamped to 255 so that full white is included.
        for (int v : {i, j, k}) in.push_back(static_cast<uint8_t>(std::min(255, v * 8)));
      }
    }
  }
  const int pixels = n * n * n;
  const ECXformLayout layout = Layout(pixels, 8, 0, 0);
  ECXformRecord* x = nullptr;
  ASSERT_EQ(ECXform_Create(r.slots, &layout, 1, &x), 0);
  std::vector<uint8_t> ours(in.size()), theirs(in.size());
  ASSERT_EQ(ECXform_RunLine(x, in.data(), ours.data()), 0);
  ECXform_Destroy(x);

  cmsHPROFILE src = MatrixShaper(kSRGBD50);
  cmsHPROFILE dst = MatrixShaper(kAdobeD50);
  // LittleCMS's own 8-bit matrix-shaper shortcut drops dark channels of a
  // few 1e-5 in linear light; its full pipeline keeps them.
  cmsHTRANSFORM t =
      cmsCreateTransform(src, TYPE_RGB_8, dst, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  ASSERT_NE(t, nullptr);
  cmsDoTransform(t, in.data(), theirs.data(), static_cast<cmsUInt32Number>(pixels));
  cmsDeleteTransform(t);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);

  // Two limits work together: the worst sample catches a local error, the mean a small shift
  // spread over the whole cube.
  int worst = 0;
  double sum = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const int d = std::abs(static_cast<int>(ours[i]) - static_cast<int>(theirs[i]));
    worst = std::max(worst, d);
    sum += d;
  }
  EXPECT_LE(worst, 2);
  EXPECT_LT(sum / static_cast<double>(in.size()), 1.0);
  RecordProperty("worst", worst);
}

}  // namespace


namespace {

TEST(EcXformRun, TableInSecondSlotAndNoTable) {
  // Split at slot 1: the first chain is slot 0 alone (an RGB identity with
  // gamma 1), the second the built table and slot 1; slot 2 takes no part.
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  Request r;
  r.slots[0] = MatrixSlot(EC_XSPACE_RGB, EC_XSPACE_RGB, identity, 0);
  for (auto& g : r.slots[0].curves.gamma) g = {1, 1};
  r.slots[1] = r.table.Slot();
  // Filled with a valid slot although it takes no part in the result.
  r.slots[2] = MatrixSlot(EC_XSPACE_XYZ, EC_XSPACE_RGB, kAdobeD50, 1);
  const LineRun run = RunLine(r, 300, 8, 0, 0, 1, 11);
  ASSERT_EQ(run.out.size(), run.in.size());
  for (size_t i = 0; i < run.in.size(); ++i) ASSERT_NEAR(run.out[i], run.in[i], 1) << i;

  // No table in slot 1 or 2.
  r.slots[1] = MatrixSlot(EC_XSPACE_XYZ, EC_XSPACE_RGB, kAdobeD50, 1);
  const ECXformLayout layout = Layout(4, 8, 0, 0);
  ECXformRecord* x = nullptr;
  // Create needs a table in slot 1 or 2 to split the request into its two chains; without one it
  // refuses and leaves the pointer null.
  EXPECT_EQ(ECXform_Create(r.slots, &layout, 1, &x), -73000);
  EXPECT_EQ(x, nullptr);
}

}  // namespace

namespace {

TEST(EcXformStages, BuildStagesCodesAndOptions) {
  Request r;
  ECLinkClut* table = nullptr;
  ECLinkChain* chain = nullptr;
  // A table stage with one grid point cannot be prepared.
  int32_t one_point[3] = {1, 17, 17};
  ECXformSlot bad = r.table.Slot();
  bad.grid_counts = one_point;
  // Both outputs stay null after a failure, so the caller has nothing to free.
  EXPECT_EQ(ECXform_BuildStages(&table, &chain, &bad, 1, 0, 0, 0), -72400);
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(ECXform_BuildStages(&table, &chain, r.slots, 0, 0, 0, 0), -73000);

  // One chain over the two matrix slots: an RGB table with 17 points.
  ASSERT_EQ(ECXform_BuildStages(&table, &chain, r.slots, 2, 0, 0, 0), 0);
  // Two stages for each of the two matrix slots.
  EXPECT_EQ(chain->count, 4);
  EXPECT_EQ(table->in_space, EC_LSPACE_RGB);
  EXPECT_EQ(table->out_space, EC_LSPACE_RGB);
  EXPECT_EQ(table->grid_counts[0], 17);
  ECXform_FreeStages(table, chain);
  ECXform_FreeStages(nullptr, nullptr);

  // Option bit 1 keeps negative values inside the chains; the transform
  // still builds and runs.
  for (int32_t options : {0, 1, 2, 3}) {
    const LineRun run = RunLine(r, 64, 8, 0, 0, options, 3);
    ASSERT_EQ(run.out.size(), run.in.size()) << options;
    // Options 0 and 2 leave dithering on, yet one level of tolerance covers all four runs.
    for (size_t i = 0; i < run.in.size(); ++i) ASSERT_NEAR(run.out[i], run.in[i], 1) << options << " " << i;
  }
}

}  // namespace
