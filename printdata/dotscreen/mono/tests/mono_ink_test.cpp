/*
 * Writes small ink resources into byte vectors, runs them through the parser, and checks the
 * record and setup that come back. Tests of the later steps mostly skip the parser: they fill a
 * record with a linear table whose amounts can be worked out by hand, then let BuildToneCurve or
 * ScaleInkTable change it in place. The toning test joins both routes by copying parsed toning
 * entries into the setup of such a table. Because the record is changed in place, a test takes a
 * fresh table for a new calculation, unless it means the effects to add up.
 */
#include "printdata/dotscreen/mono/mono_ink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zel::dotscreen::mono {
namespace {

// Builds ink resources block by block.
class InkResource {
 public:
  explicit InkResource(const char* version = "5000") : version_(version) {}
  void Block(const char* tag, std::vector<std::uint8_t> bytes) { blocks_.push_back({tag, std::move(bytes)}); }
  // Lays out a 24-byte head (version text at 16, block count at 20), then 8 bytes per block for
  // tag and offset, then the payloads in the order they were added. With one block the offset
  // field sits at 28 and the payload starts at 32.
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> out(24 + 8 * blocks_.size(), 0);
    std::memcpy(out.data() + 16, version_.data(), 4);
    Put32(out, 20, static_cast<std::uint32_t>(blocks_.size()));
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      // Copies exactly four characters without a terminator, so a tag must be four characters
      // long.
      std::memcpy(out.data() + 24 + 8 * i, blocks_[i].first.data(), 4);
      // The offset is the current size of the buffer, so it has to be stored before the payload is
      // appended; afterwards it would point behind the block.
      Put32(out, 24 + 8 * i + 4, static_cast<std::uint32_t>(out.size()));
      out.insert(out.end(), blocks_[i].second.begin(), blocks_[i].second.end());
    }
    return out;
  }

 private:
  static void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
  std::string version_;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> blocks_;
};

// Stores the low 16 bits, low byte first. Negative values come out in two's complement: -75
// becomes B5 FF. The caller must have sized the buffer, as nothing is appended here.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// The limit fills the last two of the 28 bytes, so values above 65535 would lose their upper bits.
std::vector<std::uint8_t> InkLimitBlock(std::uint32_t limit) {
  std::vector<std::uint8_t> b(28, 0);
  Put16(b, 26, static_cast<std::int32_t>(limit));
  return b;
}

// n inks with the given codes, L levels, amounts by a function of (row, ink).
template <typename Amount>
std::vector<std::uint8_t> GrayBlock(const std::vector<std::uint8_t>& codes, std::uint32_t levels, std::uint32_t gamma,
                                    std::uint32_t max_code, Amount amount) {
  const std::size_t n = codes.size();
  // Fifteen head bytes, one code per ink, one byte per level that stays 0, then 16-bit amounts row
  // by row. Eight inks and 256 levels give 15 + 8 + 256 + 4096 = 4375 bytes.
  std::vector<std::uint8_t> b(15 + n + levels + 2 * levels * n, 0);
  b[5] = static_cast<std::uint8_t>(n);
  Put16(b, 7, static_cast<std::int32_t>(levels));
  Put16(b, 9, static_cast<std::int32_t>(gamma));
  b[12] = static_cast<std::uint8_t>(max_code);
  for (std::size_t k = 0; k < n; ++k) b[15 + k] = codes[k];
  for (std::uint32_t r = 0; r < levels; ++r)
    for (std::size_t k = 0; k < n; ++k) Put16(b, 15 + n + levels + 2 * (r * n + k), static_cast<std::int32_t>(amount(r, k)));
  return b;
}

// Toning entries for codes 3, 4 and 5: positions -40 -20 20 40, values
// (at max, at min, 0, v3, v4, v5) as given.
std::vector<std::uint8_t> ToningBlock(std::uint8_t unit, std::int16_t range = 75, std::int16_t third = 0) {
  // The trailing code 0 gets positions and values like the others, but there are only three
  // ranges.
  const std::vector<std::uint8_t> codes = {3, 4, 5, 0};
  const std::size_t m = codes.size();
  std::vector<std::uint8_t> b(8 + m + 12 + 8 * m + 12 * m, 0);
  b[4] = static_cast<std::uint8_t>(m);
  b[6] = 4;
  b[7] = unit;
  for (std::size_t i = 0; i < m; ++i) b[8 + i] = codes[i];
  std::size_t at = 8 + m;
  // The maximum goes before the minimum. The loop also moves `at` past the ranges, from 12 to 24,
  // where the positions begin.
  for (int r = 0; r < 3; ++r, at += 4) {
    Put16(b, at, range);
    Put16(b, at + 2, -range);
  }
  for (std::size_t i = 0; i < m; ++i) {
    const std::int16_t pos[4] = {-40, -20, 20, 40};
    for (int j = 0; j < 4; ++j) Put16(b, at + 8 * i + 2 * j, pos[j]);
  }
  at += 8 * m;
  for (std::size_t i = 0; i < m; ++i) {
    // Values: V0 at the range max, V1 at the range min, V2 (= 0 for the
    // units), V3 at P[1] = -20, V4 at P[2] = 20, V5 at P[3] = 40.
    const std::int16_t values[6] = {50, -50, third, -10, 10, 20};
    for (int j = 0; j < 6; ++j) Put16(b, at + 12 * i + 2 * j, values[j]);
  }
  return b;
}

// Tests address inks by their index in this list, so its order matters: index 4 is code 3 and
// index 5 is code 0, the black ink.
const std::vector<std::uint8_t> kCodes = {1, 4, 2, 5, 3, 0, 7, 11};

struct Parsed {
  std::unique_ptr<MonoInkRecord> record = std::make_unique<MonoInkRecord>();
  MonoInkSetup setup{};
  // Starts at a value other than 0, so a result that was never filled in can't pass for success.
  int rc = -1;
};

Parsed Parse(const std::vector<std::uint8_t>& bytes) {
  Parsed p;
  *p.record = MonoInkRecord{};
  p.rc = ParseInkResource(bytes.data(), bytes.size(), p.record.get(), &p.setup);
  return p;
}

TEST(MonoInk, ReadsTheThreeBlocks) {
  InkResource res;
  res.Block("inkd", InkLimitBlock(400));
  // A tag the parser doesn't know must be passed over. Its three bytes also push the next block to
  // the odd offset 87, so 16-bit fields there are not aligned.
  res.Block("xxxx", {1, 2, 3});
  res.Block("gtnp", GrayBlock(kCodes, 256, 100, 3, [](std::uint32_t r, std::size_t k) { return r * 10 + k; }));
  res.Block("ctcn", ToningBlock(1));
  Parsed p = Parse(res.Bytes());
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.setup.ink_limit, 400u);
  EXPECT_EQ(p.setup.amount_max, 65280u);
  EXPECT_EQ(p.setup.gamma_base, 100u);
  EXPECT_EQ(p.record->ink_count, 8u);
  EXPECT_EQ(p.record->level_count, 256u);
  EXPECT_EQ(p.record->codes[1], 4u);
  // Row 255, ink 7 is the last amount in the block: 255 x 10 + 7. A wrong row stride or start
  // would show up here.
  EXPECT_EQ(p.record->table[255][7], 2557u);
  EXPECT_EQ(p.setup.toning.unit, 1);
  EXPECT_TRUE(p.setup.toning.entries[0].present);
  EXPECT_EQ(p.setup.toning.entries[2].values[5], 20);
  // Shows that the field is read as signed; taken as unsigned, the same two bytes would give
  // 65461.
  EXPECT_EQ(p.setup.toning.range_min[2], -75);
}

TEST(MonoInk, Version5100TakesTheLimitOfKindTwenty) {
  InkResource res("5100");
  // Three kinds 7, 20, 9; limits follow at 6 + 3: 111, 222, 333.
  std::vector<std::uint8_t> inkd = {0, 0, 0, 0, 0, 3, 7, 20, 9, 0, 0, 0, 0, 0, 0};
  Put16(inkd, 9, 111);
  Put16(inkd, 11, 222);
  Put16(inkd, 13, 333);
  res.Block("inkd", inkd);
  // Kind 20 is the second of the three, so its limit lies at 9 + 2 x 1 = 11. Taking the first
  // limit would give 111, the last 333.
  Parsed p = Parse(res.Bytes());
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.setup.ink_limit, 222u);
}

TEST(MonoInk, MalformedResourcesAreRefused) {
  auto gray = [](std::uint32_t n_codes, std::uint32_t levels, std::uint32_t gamma, std::uint32_t max_code) {
    std::vector<std::uint8_t> codes(n_codes, 1);
    return GrayBlock(codes, levels, gamma, max_code, [](std::uint32_t, std::size_t) { return 0; });
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    InkResource r("5001");
    cases.push_back({"version 5001", r.Bytes()});
  }
  {
    InkResource r("5100");
    r.Block("inkd", {0, 0, 0, 0, 0, 0});
    cases.push_back({"no kinds", r.Bytes()});
  }
  {
    InkResource r("5100");
    // One kind and one limit, 6 + 1 + 2 = 9 bytes, so the block has its full length and only the
    // kind is wrong.
    r.Block("inkd", {0, 0, 0, 0, 0, 1, 7, 0, 0});
    cases.push_back({"no kind 20", r.Bytes()});
  }
  // The values are ink count, levels, gamma and maximum code. The rounds try 11 inks, a gamma of 0
  // and a maximum code of 4 in turn. Naming the array type in the first element lets the other two
  // be plain braces.
  for (auto [n, l, g, m] : {std::array<std::uint32_t, 4>{11, 4, 1, 0}, {2, 4, 0, 0}, {2, 4, 1, 4}}) {
    InkResource r;
    r.Block("gtnp", gray(n, l, g, m));
    cases.push_back({"gray table", r.Bytes()});
  }
  {
    InkResource r;
    r.Block("ctcn", ToningBlock(1, 76));
    cases.push_back({"range beyond 75", r.Bytes()});
  }
  {
    InkResource r;
    r.Block("ctcn", ToningBlock(2, 75, 5));
    cases.push_back({"third value not 0", r.Bytes()});
  }
  {
    InkResource r;
    auto block = ToningBlock(1);
    // The codes start at byte 8, so this replaces the fourth one, the 0 that parses without
    // complaint in the default block.
    block[8 + 3] = 9;  // an ink code that is neither taken nor skipped
    r.Block("ctcn", block);
    cases.push_back({"unknown toning code", r.Bytes()});
  }
  {
    InkResource r;
    r.Block("gtnp", gray(8, 256, 1, 3));
    auto bytes = r.Bytes();
    // The gray block is the last one, so dropping one byte leaves half of a 16-bit amount.
    bytes.resize(bytes.size() - 1);  // the last amount cut short
    cases.push_back({"short amounts", bytes});
  }
  {
    InkResource r;
    r.Block("inkd", InkLimitBlock(1));
    auto bytes = r.Bytes();
    // Changes the low byte of the only offset from 32 to 240, while the resource is just 60 bytes
    // long.
    bytes[28] = 0xF0;  // block offset far beyond the end
    cases.push_back({"offset outside", bytes});
  }
  {
    // At 22 bytes the version is complete, but the 32-bit count at 20 has only two of its four
    // bytes.
    std::vector<std::uint8_t> bytes(22, 0);
    std::memcpy(bytes.data() + 16, "5000", 4);
    cases.push_back({"no directory count", bytes});
  }
  for (const Case& c : cases) EXPECT_EQ(Parse(c.bytes).rc, kInkResourceBad) << c.name;
}

TEST(MonoInk, ToneParameterRanges) {
  struct Case {
    ToneParameters tone;
    int want;
  };
  // The order is toning point (two values), gamma numerator, brightness, contrast, shadow,
  // highlight, fade, dim. The first two rows straddle the circle: 60² + 45² = 5625 = 75², while
  // 60² + 46² = 5716.
  const Case cases[] = {
      {{60, 45, 1, 0, 0, 0, 0, 0, 0}, 0},  // radius exactly 75
      {{60, 46, 1, 0, 0, 0, 0, 0, 0}, kToneOutOfRange},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, kToneOutOfRange},
      {{0, 0, 1, 26, 0, 0, 0, 0, 0}, kToneOutOfRange},
      {{0, 0, 1, 0, -26, 0, 0, 0, 0}, kToneOutOfRange},
      {{0, 0, 1, 0, 0, 25, -25, 0, 0}, 0},
      {{0, 0, 1, 0, 0, 0, 0, -50, 1}, 0},
      {{0, 0, 1, 0, 0, 0, 0, 1, 0}, kToneOutOfRange},
      {{0, 0, 1, 0, 0, 0, 0, 0, 2}, kToneOutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckToneParameters(c.tone), c.want) << c.tone.tone_b << " " << c.tone.fade;
}

// Curve values worked from the formulas, one parameter at a time.
TEST(MonoInk, ToneCurveVectors) {
  struct Case {
    const char* name;
    ToneParameters tone;
    int index;
    double want;
  };
  // A gamma numerator of 100 over the base of 100 is neutral, so the other parameter acts alone.
  // In the last row 220 / 100 gives (128 / 255)^2.2 = 0.2195.
  const Case cases[] = {
      {"brightness 25", {0, 0, 100, 25, 0, 0, 0, 0, 0}, 128, 0.8519173994195294},
      {"brightness 25 at 0", {0, 0, 100, 25, 0, 0, 0, 0, 0}, 0, 0.0},
      {"brightness -25", {0, 0, 100, -25, 0, 0, 0, 0, 0}, 200, 0.5890843016637642},
      {"contrast 25 low", {0, 0, 100, 0, 25, 0, 0, 0, 0}, 51, 0.0539848},
      {"contrast 25 high", {0, 0, 100, 0, 25, 0, 0, 0, 0}, 200, 0.9364391621623659},
      {"contrast -25 low", {0, 0, 100, 0, -25, 0, 0, 0, 0}, 20, 0.2400089927502349},
      {"contrast -25 high", {0, 0, 100, 0, -25, 0, 0, 0, 0}, 230, 0.7365458725217309},
      {"shadow 25", {0, 0, 100, 0, 0, 25, 0, 0, 0}, 30, 0.14213823529411762},
      {"shadow -10", {0, 0, 100, 0, 0, -10, 0, 0, 0}, 10, 0.029539389978213506},
      {"shadow leaves 60 on", {0, 0, 100, 0, 0, 25, 0, 0, 0}, 60, 60 / 255.0},
      {"highlight -25", {0, 0, 100, 0, 0, 0, -25, 0, 0}, 240, 0.89136664799253},
      {"highlight 25", {0, 0, 100, 0, 0, 0, 25, 0, 0}, 250, 0.998038717215281},
      {"highlight leaves 192", {0, 0, 100, 0, 0, 0, 25, 0, 0}, 192, 192 / 255.0},
      {"fade -50", {0, 0, 100, 0, 0, 0, 0, -50, 0}, 0, 0.7232},
      {"fade -20", {0, 0, 100, 0, 0, 0, 0, -20, 0}, 100, 0.5475838077360894},
      {"dim", {0, 0, 100, 0, 0, 0, 0, 0, 1}, 255, 0.9608},
      {"gamma 2.2", {0, 0, 220, 0, 0, 0, 0, 0, 0}, 128, 0.21951971807486795},
  };
  for (const Case& c : cases) {
    double curve[256];
    EXPECT_TRUE(BuildCurve(c.tone, 100, curve)) << c.name;
    EXPECT_NEAR(curve[c.index], c.want, 1e-12) << c.name;
  }
  double curve[256];
  // False means that the tone changes nothing, yet the curve is still filled, with exactly i /
  // 255.
  EXPECT_FALSE(BuildCurve({0, 0, 100, 0, 0, 0, 0, 0, 0}, 100, curve));
  EXPECT_EQ(curve[77], 77 / 255.0);
}

struct Table {
  std::unique_ptr<MonoInkRecord> record = std::make_unique<MonoInkRecord>();
  MonoInkSetup setup{};
};

// Eight inks (codes 1 4 2 5 3 0 7 11), amount of ink k at row r = 100 r + k.
Table LinearTable(std::uint32_t ink_limit = 2000) {
  Table t;
  *t.record = MonoInkRecord{};
  t.record->ink_count = 8;
  t.record->level_count = 256;
  for (int k = 0; k < 8; ++k) t.record->codes[k] = kCodes[k];
  for (std::uint32_t r = 0; r < 256; ++r)
    for (std::uint32_t k = 0; k < 8; ++k) t.record->table[r][k] = 100 * r + k;
  t.setup.ink_limit = ink_limit;
  t.setup.amount_max = 65280;
  t.setup.gamma_base = 100;
  return t;
}

TEST(MonoInk, ResampleFollowsTheCurve) {
  Table t = LinearTable();
  Table same = LinearTable();
  // Gamma 2: row i takes the amounts at x = (i / 255)^2 x 255.
  ASSERT_EQ(BuildToneCurve(t.record.get(), t.setup, {0, 0, 200, 0, 0, 0, 0, 0, 0}), 0);
  // x is 64.25, so the expected amount lies a quarter of the way from row 64 to row 65: 6403 +
  // 25.09, cut to 6428.
  const double x = std::exp(std::log(128 / 255.0) * 2.0) * 255;
  const int j = static_cast<int>(x);
  EXPECT_EQ(t.record->table[128][3], static_cast<std::uint32_t>(100 * j + 3 + 100 * (x - j)));
  // Both ends of the curve map onto themselves. The last row has no row after it to interpolate
  // with.
  EXPECT_EQ(t.record->table[255][0], 25500u);
  EXPECT_EQ(t.record->table[0][5], 5u);
  // No tone change and toning (0, 0): the table stays as it is.
  ASSERT_EQ(BuildToneCurve(same.record.get(), same.setup, {0, 0, 100, 0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(same.record->table[128][3], 12803u);
  EXPECT_EQ(std::memcmp(same.record->table, LinearTable().record->table, sizeof(same.record->table)), 0);
}

TEST(MonoInk, ToningDistancesAndFactors) {
  double d[3];
  // A point on the second axis counts in full for the third distance and with -0.5 for the other
  // two: 75 x -0.5 = -37.5.
  ToningDistances(0, 75, d);
  EXPECT_DOUBLE_EQ(d[0], -37.5);
  EXPECT_DOUBLE_EQ(d[1], -37.5);
  EXPECT_DOUBLE_EQ(d[2], 75);
  ToningDistances(0, -75, d);
  EXPECT_DOUBLE_EQ(d[2], -75);

  // Toning (0, 75) with the entries of ToningBlock: d0 = d1 = -37.5 lies
  // between (-40, V2 = 0) and (-20, V3 = -10): factor 1 + (-1.25) x 0.01;
  // d2 = 75 at the range maximum: V0 = 50, factor 1.5.
  InkResource res;
  res.Block("ctcn", ToningBlock(1));
  Parsed p = Parse(res.Bytes());
  ASSERT_EQ(p.rc, 0);
  // The high limit keeps the ink cap from lowering the amounts that toning raises.
  Table t = LinearTable(65535);
  t.setup.toning = p.setup.toning;
  ASSERT_EQ(BuildToneCurve(t.record.get(), t.setup, {0, 75, 100, 0, 0, 0, 0, 0, 0}), 0);
  const double f01 = 1 - 1.25 * 0.01;
  EXPECT_EQ(t.record->table[100][0], static_cast<std::uint32_t>(10000 * f01));  // code 1
  // The fraction is cut, not rounded: 10001 x 0.9875 = 9875.99 gives 9875.
  EXPECT_EQ(t.record->table[100][1], static_cast<std::uint32_t>(10001 * f01));  // code 4
  EXPECT_EQ(t.record->table[100][2], static_cast<std::uint32_t>(10002 * f01));  // code 2
  EXPECT_EQ(t.record->table[100][4], static_cast<std::uint32_t>(10004 * 1.5));  // code 3
  EXPECT_EQ(t.record->table[100][5], 10005u);                                    // black untouched

  // A record whose ranges stop short of the point refuses it.
  InkResource narrow;
  // The distances of -37.5 still fit into -70 to 70; only the third one, 75, falls outside.
  narrow.Block("ctcn", ToningBlock(1, 70));
  Parsed q = Parse(narrow.Bytes());
  Table u = LinearTable(65535);
  u.setup.toning = q.setup.toning;
  EXPECT_EQ(BuildToneCurve(u.record.get(), u.setup, {0, 75, 100, 0, 0, 0, 0, 0, 0}), kToningOutside);
  // No toning entries at all: refused as a malformed resource.
  Table v = LinearTable(65535);
  // Missing entries matter only once there is a toning point to apply; at (0, 0) a setup without
  // entries is accepted, as the resampling test shows.
  v.setup.toning.unit = 1;
  EXPECT_EQ(BuildToneCurve(v.record.get(), v.setup, {10, 10, 100, 0, 0, 0, 0, 0, 0}), kInkResourceBad);
}

TEST(MonoInk, InkLimitCapsTheLargestRow) {
  // Largest row (255): sum 8 x 25500 + 28 = 204028.
  Table under = LinearTable(800);  // limit 800 / 255 x 65280 = 204800
  ASSERT_EQ(BuildToneCurve(under.record.get(), under.setup, {0, 0, 100, 0, 0, 0, 0, 0, 0}), 0);
  EXPECT_EQ(std::memcmp(under.record->table, LinearTable().record->table, sizeof(under.record->table)), 0);

  Table over = LinearTable(700);  // limit 179200
  ASSERT_EQ(BuildToneCurve(over.record.get(), over.setup, {0, 0, 100, 0, 0, 0, 0, 0, 0}), 0);
  std::uint64_t largest = 0;
  // Goes through the whole table, because after the reduction another row than 255 could hold the
  // largest sum.
  for (int r = 0; r < 256; ++r) {
    std::uint64_t sum = 0;
    for (int k = 0; k < 8; ++k) sum += over.record->table[r][k];
    largest = std::max(largest, sum);
  }
  EXPECT_LE(largest, 179200u);
  // Black and the two other inks are never reduced.
  EXPECT_EQ(over.record->table[255][5], 25505u);
  EXPECT_EQ(over.record->table[255][6], 25506u);
  // First round by hand: e = 204028 - 179200 = 24828; code 4 (a4 = 25501)
  // f0 = 1 - (3/7) 24828 / 25501; code 1 takes the same factor.
  const double f0 = 1 - (3.0 / 7.0) * 24828 / 25501;
  // f0 is about 0.5827, which gives 14859. This is an upper bound only, leaving room for further
  // rounds to lower the amount.
  EXPECT_LE(over.record->table[255][0], static_cast<std::uint32_t>(25500 * f0));

  Table missing = LinearTable(700);
  // Index 4 held code 3. The limit of 700 forces a reduction, and that can't be done without this
  // ink.
  missing.record->codes[4] = 14;  // no ink of code 3
  EXPECT_EQ(BuildToneCurve(missing.record.get(), missing.setup, {0, 0, 100, 0, 0, 0, 0, 0, 0}), kInkResourceBad);
}

TEST(MonoInk, ScaleInkTable) {
  Table t = LinearTable();
  // The scale is in 1/1024 steps, so 1024 is a factor of 1; -1 leaves the table alone too.
  ScaleInkTable(t.record.get(), 1024);
  ScaleInkTable(t.record.get(), -1);
  EXPECT_EQ(t.record->table[200][1], 20001u);
  ScaleInkTable(t.record.get(), 2048);
  EXPECT_EQ(t.record->table[200][1], 40002u);
  EXPECT_EQ(t.record->table[255][0], 51000u);
  // Works on the amounts already doubled above: 51000 x 1.5 = 76500 goes over the maximum of
  // 65280, while row 1 goes from 200 to 300.
  ScaleInkTable(t.record.get(), 1536);
  EXPECT_EQ(t.record->table[255][0], 65280u);  // capped
  EXPECT_EQ(t.record->table[1][0], 300u);      // (200 x 1536 + 512) >> 10
}

}  // namespace
}  // namespace zel::dotscreen::mono
