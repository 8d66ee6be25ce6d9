/*
 * Compares the grids of BuildSeparationTable with an independent, slower model of the same
 * arithmetic, and pins down which arguments are refused. Most grid tests follow one path: make a
 * source table, build the grid, unpack an entry into ink order and compare it with Model at the
 * node values of kGrid32. Further tests fix the coordinate table, the clearing of amounts of 1 and
 * the gray axis that replaces the grid's diagonal. The model neither clears amounts nor knows a
 * gray axis, so tests that compare with it must use ink codes that trigger no clearing.
 */
#include "printdata/dotscreen/separation/separation_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zel::dotscreen {
namespace {

// Channel values of the 32 grid nodes. The steps are 8 or 9 up to 233 and shrink to 3 at the end,
// so a node's value cannot be computed as a multiple of its index.
const std::vector<int> kGrid32 = {0,   8,   17,  26,  35,  44,  53,  62,  71,  80,  89,  98,  107, 116, 125, 134,
                                  143, 152, 161, 170, 179, 188, 197, 206, 215, 224, 233, 239, 244, 248, 252, 255};

// A straightforward model of the grid build: 64-bit curve arithmetic
// truncated as the build does, the tetrahedron found by sorting the
// fractions, the inverse found by search.
struct Model {
  std::int64_t a, b;
  std::vector<std::uint8_t> nodes;
  int k;
  const std::uint8_t* table;

  // The curve on x = 0 to 8160, which is 32 times an amount. Each division truncates, so the order
  // of the operations is part of the result. With both gains 100 the divisor is 8160 and F(x) =
  // 8x; with 160 and 100, amount 100 (x = 3200) gives 20956 instead of 25600.
  std::int64_t F(std::int64_t x) const {
    std::int64_t d1 = (a - b) * (8160 - x) / 100;
    d1 = d1 * (8160 - x) / 8160;
    return x * 65280 / (d1 + b * 8160 / 100);
  }
  std::int64_t Fwd(int v) const { return F(32 * v); }
  // Smallest x whose curve value reaches the target, by bisection.
  std::int64_t Inv(int t) const {
    // The target is capped at the top of the curve, or no x would reach it. With gains 400 and 300
    // the curve ends at 21760, far below 256 * 255. Capping t at 255 lets Back ask for entry 256.
    const std::int64_t target = std::min<std::int64_t>(256 * std::min(t, 255), F(8160));
    std::int64_t lo = 0, hi = 8160;
    // The answer stays within lo and hi. This relies on a curve that does not fall, which holds
    // when a is not below b.
    while (lo < hi) {
      const std::int64_t mid = (lo + hi) / 2;
      if (F(mid) < target) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }
  // Interpolates between the inverses of two neighbouring multiples of 256, then divides by 32,
  // with 16 added to round to nearest. With gains of 100, value 25700 gives i = 100 and a
  // remainder of 100: 3200 + 12 + 16 = 3228, which shifts down to 100.
  int Back(std::int64_t value) const {
    const int i = static_cast<int>(value >> 8);
    return static_cast<int>((((Inv(i + 1) - Inv(i)) * (value & 255)) >> 8) + Inv(i) + 16) >> 5;
  }
  // Finds the source cell j of a channel value and its place f in that cell in 128ths, rounded to
  // nearest. With nodes 40 and 100, value 71 gives (30 + 31 * 128) / 60 = 66.
  void Position(int v, int* j, int* f) const {
    const int n = static_cast<int>(nodes.size());
    // The search below uses half-open cells, so 255 lies in none of them and would run past the
    // list. It gets the last cell at full weight instead.
    if (v == 255) {
      *j = n - 2, *f = 128;
      return;
    }
    *j = 0;
    while (!(nodes[*j] <= v && v < nodes[*j + 1])) ++*j;
    const int span = nodes[*j + 1] - nodes[*j];
    *f = (span / 2 + (v - nodes[*j]) * 128) / span;
  }
  std::vector<int> At(int va, int vb, int vc) const {
    const int n = static_cast<int>(nodes.size());
    int j[3], f[3];
    Position(va, &j[0], &f[0]);
    Position(vb, &j[1], &f[1]);
    Position(vc, &j[2], &f[2]);
    int axes[3] = {0, 1, 2};
    // Falling fractions choose the tetrahedron and keep all four weights at 0 or above. Equal
    // fractions may come in either order, because the corner between them then has weight 0.
    std::stable_sort(axes, axes + 3, [&](int p, int q) { return f[p] > f[q]; });
    std::vector<int> out(k);
    for (int ink = 0; ink < k; ++ink) {
      int at[3] = {j[0], j[1], j[2]};
      auto value = [&] { return static_cast<std::int64_t>(table[((at[0] * n + at[1]) * n + at[2]) * k + ink]); };
      // Walks from the low corner of the cell to the high one, a single axis at a time. The
      // weights add up to 128, hence the shift by 7; fractions 96, 64 and 32 give four weights of
      // 32. The sum is taken over curve values, not over amounts.
      std::int64_t s = (128 - f[axes[0]]) * Fwd(static_cast<int>(value()));
      ++at[axes[0]];
      s += (f[axes[0]] - f[axes[1]]) * Fwd(static_cast<int>(value()));
      ++at[axes[1]];
      s += (f[axes[1]] - f[axes[2]]) * Fwd(static_cast<int>(value()));
      ++at[axes[2]];
      s += f[axes[2]] * Fwd(static_cast<int>(value()));
      out[ink] = Back(s >> 7);
    }
    return out;
  }
};

// Unpacks an entry into inks in the ink order of the colour table.
std::vector<int> Unpack(const std::uint32_t* w, int k) {
  auto byte = [&](int word, int b) { return static_cast<int>((w[word] >> (8 * b)) & 0xFF); };
  if (k == 1) return {byte(0, 3)};
  std::vector<int> v = {byte(0, 3), byte(0, 2), byte(0, 1), byte(0, 0)};
  // Five inks have their own layout: ink 1 sits in byte 1 of word 0, and byte 2 holds ink 4.
  if (k == 5) return {byte(0, 3), byte(0, 1), byte(1, 3), byte(1, 1), byte(0, 2)};
  if (k >= 6) v.push_back(byte(1, 3));
  if (k >= 6) v.push_back(byte(1, 1));
  if (k >= 7) v.push_back(byte(1, 2));
  if (k >= 8) v.push_back(byte(1, 0));
  if (k == 10) v.push_back(byte(2, 3)), v.push_back(byte(2, 1));
  return v;
}

std::vector<std::uint8_t> RandomTable(int n, int k, std::uint32_t seed) {
  std::vector<std::uint8_t> t(static_cast<std::size_t>(n * n * n * k));
  for (auto& v : t) {
    seed = seed * 1103515245u + 12345u;
    // Bits 23 to 30 of the generator state. A seed gives the same table on every run, so a failure
    // can be repeated.
    v = static_cast<std::uint8_t>(seed >> 23);
  }
  return t;
}

class Separation : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    ASSERT_TRUE(memory_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  WorkMemory* memory_ = nullptr;
  SeparationTable out_{};
  // Codes 4 and 5 are left out because they switch on the clearing of amounts of 1, which the
  // model does not do.
  std::uint32_t codes_[10] = {1, 2, 3, 0, 6, 7, 8, 9, 10, 11};
};

TEST_F(Separation, GridEqualsTheModelForEveryInkCount) {
  const std::vector<std::uint8_t> nodes = {0, 40, 100, 170, 255};
  for (int k : {1, 4, 5, 6, 8, 10}) {
    const auto table = RandomTable(5, k, static_cast<std::uint32_t>(k));
    const SeparationSource src{{160, 100}, k, 5, nodes.data(), table.data(), nullptr};
    ASSERT_EQ(BuildSeparationTable(&out_, &src, k, codes_, 32, memory_), 0) << k;
    EXPECT_EQ(out_.grid, out_.grid_again);
    EXPECT_EQ(out_.entry_words, SeparationEntryWords(k));
    const Model model{160, 100, nodes, k, table.data()};
    // Six inks are checked at every node; the other counts take every third plane of the first
    // axis to save time.
    for (int a = 0; a < 32; a += (k == 6 ? 1 : 3)) {
      for (int b = 0; b < 32; ++b) {
        for (int c = 0; c < 32; ++c) {
          const std::uint32_t* entry = out_.grid + ((a * 32 + b) * 32 + c) * out_.entry_words;
          ASSERT_EQ(Unpack(entry, k), model.At(kGrid32[a], kGrid32[b], kGrid32[c]))
              << "k " << k << " at " << a << "," << b << "," << c;
        }
      }
    }
  }
}

TEST_F(Separation, EqualDotGainsInterpolateLinearly) {
  // Ink 0 = the red node value, ink 1 = 255 - green, so the grid holds the
  // grid's own node values (within rounding of the 128ths).
  const std::vector<std::uint8_t> nodes = {0, 128, 255};
  std::vector<std::uint8_t> table;
  for (int r : nodes)
    for (int g : nodes)
      for (int b : nodes) {
        (void)b;
        // Blue does not affect the amounts, but the table still needs an entry for each of its
        // nodes, with blue running fastest.
        table.insert(table.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(255 - g), 0, 0});
      }
  const SeparationSource src{{100, 100}, 4, 3, nodes.data(), table.data(), nullptr};
  ASSERT_EQ(BuildSeparationTable(&out_, &src, 4, codes_, 32, memory_), 0);
  for (int a = 0; a < 32; ++a) {
    const std::uint32_t w = out_.grid[(a * 32 + 5) * 32 + 9];
    EXPECT_NEAR(static_cast<int>(w >> 24), kGrid32[a], 1) << a;
    EXPECT_NEAR(static_cast<int>((w >> 16) & 0xFF), 255 - kGrid32[5], 1);
  }
  // The last grid node lands on the last source node with full weight.
  EXPECT_EQ(out_.grid[(31 * 32 + 31) * 32 + 31] >> 24, 255u);
  EXPECT_EQ((out_.grid[(31 * 32 + 31) * 32 + 31] >> 16) & 0xFF, 0u);
  // Coordinates: node values map to 256 j, values between them in between.
  EXPECT_EQ(out_.coordinate[0], 0u);
  EXPECT_EQ(out_.coordinate[8], 256u);
  EXPECT_EQ(out_.coordinate[4], 128u);
  // Value 12 lies 4 of 9 steps from node value 8 to 17: 256 + 4 * 256 / 9, rounded, is 370.
  EXPECT_EQ(out_.coordinate[12], 370u);
  EXPECT_EQ(out_.coordinate[255], 31u * 256);
}

// The cases refuse a second gain below 100 and a first gain below the second. With second gain 100
// the limit falls between 6550 and 6551: at x = 0 the model's product before the division by 8160
// is 4294771200 for 6550, just under 2^32, and 4295432160 for 6551, just over it.
TEST_F(Separation, DotGainPairsOutsideTheSoundRangeAreRefused) {
  const std::vector<std::uint8_t> nodes = {0, 255};
  const auto table = RandomTable(2, 4, 3);
  struct Case {
    std::uint32_t a, b;
    int rc;
  };
  const Case cases[] = {
      {100, 0, kSeparationBad},    {100, 99, kSeparationBad},  {99, 100, kSeparationBad},
      {6551, 100, kSeparationBad}, {30, 10, kSeparationBad},   {100, 100, 0},
      {6550, 100, 0},              {400, 300, 0},              {6500, 300, 0},
  };
  for (const Case& c : cases) {
    const SeparationSource src{{c.a, c.b}, 4, 2, nodes.data(), table.data(), nullptr};
    EXPECT_EQ(BuildSeparationTable(&out_, &src, 4, codes_, 32, memory_), c.rc) << c.a << "/" << c.b;
    if (c.rc == 0) {
      // Every amount stays an amount: the inverse is never read past its end.
      const Model model{c.a, c.b, nodes, 4, table.data()};
      EXPECT_EQ(Unpack(out_.grid + (31 * 32 + 31) * 32 + 31, 4), model.At(255, 255, 255));
    }
  }
}

TEST_F(Separation, ArgumentAndInkCountChecks) {
  const std::vector<std::uint8_t> nodes = {0, 255};
  const auto t8 = RandomTable(2, 8, 5);
  const SeparationSource eight{{100, 100}, 8, 2, nodes.data(), t8.data(), nullptr};
  EXPECT_EQ(BuildSeparationTable(&out_, &eight, 7, codes_, 32, memory_), 0);  // 7 inks read an 8-ink table
  EXPECT_EQ(out_.entry_words, 2u);
  // An 8-ink table serves 7 or 8 inks but not 6, and a source that itself declares 7 inks is
  // refused even for 7.
  EXPECT_EQ(BuildSeparationTable(&out_, &eight, 6, codes_, 32, memory_), kSeparationInkCount);
  const SeparationSource seven{{100, 100}, 7, 2, nodes.data(), t8.data(), nullptr};
  EXPECT_EQ(BuildSeparationTable(&out_, &seven, 7, codes_, 32, memory_), kSeparationInkCount);
  EXPECT_EQ(BuildSeparationTable(&out_, &eight, 8, codes_, 48, memory_), kSeparationBad);
  EXPECT_EQ(BuildSeparationTable(&out_, &eight, 8, nullptr, 32, memory_), kSeparationBad);
  EXPECT_EQ(BuildSeparationTable(&out_, &eight, 8, codes_, 32, nullptr), kSeparationBad);
  // The lists break one rule each: end at 255, start at 0, rise strictly. The third would need 512
  // table bytes where t8 has 64, so the refusal has to come before the table is read.
  const std::vector<std::uint8_t> bad_nodes[] = {{0, 200}, {10, 255}, {0, 100, 100, 255}};
  for (const auto& n : bad_nodes) {
    const SeparationSource src{{100, 100}, 8, static_cast<std::int32_t>(n.size()), n.data(), t8.data(), nullptr};
    EXPECT_EQ(BuildSeparationTable(&out_, &src, 8, codes_, 32, memory_), kSeparationBad);
  }
  // A 64-node grid.
  ASSERT_EQ(BuildSeparationTable(&out_, &eight, 8, codes_, 64, memory_), 0);
  EXPECT_EQ(out_.grid_size, 64u);
  EXPECT_EQ(out_.coordinate[5], 256u);
}

// With codes 4 and 5 present, inks 0, 2 and 5 lose their amount of 1 while inks 1, 3 and 4 keep
// it.
TEST_F(Separation, AmountsOfOneAreClearedOnlyWithLightInks) {
  // Every node holds 1 in every ink.
  const std::vector<std::uint8_t> nodes = {0, 255};
  const std::vector<std::uint8_t> ones(2 * 2 * 2 * 6, 1);
  const SeparationSource src{{100, 100}, 6, 2, nodes.data(), ones.data(), nullptr};
  std::uint32_t plain[10] = {1, 2, 3, 0, 6, 7};
  ASSERT_EQ(BuildSeparationTable(&out_, &src, 6, plain, 32, memory_), 0);
  EXPECT_EQ(out_.grid[0], 0x01010101u);
  EXPECT_EQ(out_.grid[1], 0x01000100u);
  std::uint32_t light[10] = {1, 2, 3, 0, 4, 5};
  ASSERT_EQ(BuildSeparationTable(&out_, &src, 6, light, 32, memory_), 0);
  // The step of 997 samples 33 entries spread over the grid. Each entry takes two words, hence the
  // index 2 * e.
  for (int e = 0; e < 32 * 32 * 32; e += 997) {
    EXPECT_EQ(out_.grid[2 * e], 0x00010001u) << e;      // word 0 bytes 3 and 1 cleared
    EXPECT_EQ(out_.grid[2 * e + 1], 0x01000000u) << e;  // word 1 byte 1 cleared
  }
}

TEST_F(Separation, GrayAxisOverwritesTheDiagonal) {
  const std::vector<std::uint8_t> nodes = {0, 255};
  const auto table = RandomTable(2, 4, 9);
  const std::uint8_t levels[] = {0, 8, 100, 255};
  // Four inks a level; level 8 is a grid node (taken as it is).
  const std::uint32_t values[] = {0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 250, 240, 230, 220};
  const SeparationGrayAxis gray{8, 4, 4, levels, values};
  const SeparationSource src{{130, 100}, 4, 2, nodes.data(), table.data(), &gray};
  ASSERT_EQ(BuildSeparationTable(&out_, &src, 4, codes_, 32, memory_), 0);
  const Model model{130, 100, nodes, 4, table.data()};
  auto diagonal = [&](int i) { return Unpack(out_.grid + (i * 32 + i) * 32 + i, 4); };
  EXPECT_EQ(diagonal(1), (std::vector<int>{10, 20, 30, 40}));
  // Node 17 lies between levels 8 and 100: the amounts are interpolated in
  // the curve's domain and mapped back.
  for (int i : {2, 12, 30}) {
    // The node values are 17, 107 and 252, so the first uses levels 8 and 100 and the others 100
    // and 255. For 17, ink 0 weighs amount 50 by 9 and amount 10 by 83, over 92, and comes back as
    // 14.
    const int v = kGrid32[i];
    const int m = v <= 100 ? 2 : 3;
    std::vector<int> expected(4);
    for (int ink = 0; ink < 4; ++ink) {
      const std::int64_t hi = values[m * 4 + ink], lo = values[(m - 1) * 4 + ink];
      const std::int64_t value = (model.Fwd(static_cast<int>(hi)) * (v - levels[m - 1]) +
                                  model.Fwd(static_cast<int>(lo)) * (levels[m] - v)) /
                                 (levels[m] - levels[m - 1]);
      expected[ink] = model.Back(value);
    }
    EXPECT_EQ(diagonal(i), expected) << i;
  }
  // Off the diagonal the interpolated values stay.
  EXPECT_EQ(Unpack(out_.grid + (2 * 32 + 3) * 32 + 2, 4), model.At(17, 26, 17));

  // A gray axis of another kind, with a level list not starting at 0, or
  // with 12-bit values cannot be built.
  SeparationGrayAxis other = gray;
  // Each altered axis differs from the good one in a single point, so that point alone must cause
  // the refusal.
  other.kind = 7;
  const std::uint8_t late[] = {4, 8, 100, 255};
  SeparationGrayAxis late_start = gray;
  late_start.levels = late;
  std::uint32_t wide[16];
  std::copy(values, values + 16, wide);
  wide[5] = 4000;
  SeparationGrayAxis twelve_bit = gray;
  twelve_bit.values = wide;
  for (const SeparationGrayAxis* g : {&other, &late_start, &twelve_bit}) {
    const SeparationSource bad{{130, 100}, 4, 2, nodes.data(), table.data(), g};
    EXPECT_EQ(BuildSeparationTable(&out_, &bad, 4, codes_, 32, memory_), kSeparationBad);
  }
}

TEST_F(Separation, WithoutGrayAxisTheDiagonalKeepsTheInterpolation) {
  const std::vector<std::uint8_t> nodes = {0, 90, 255};
  const auto table = RandomTable(3, 5, 11);
  // With a second gain of 120 the curve ends at 54400, so the cap in Inv can come into play here.
  const SeparationSource src{{180, 120}, 5, 3, nodes.data(), table.data(), nullptr};
  ASSERT_EQ(BuildSeparationTable(&out_, &src, 5, codes_, 32, memory_), 0);
  const Model model{180, 120, nodes, 5, table.data()};
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(Unpack(out_.grid + ((i * 32 + i) * 32 + i) * 2, 5), model.At(kGrid32[i], kGrid32[i], kGrid32[i]));
  }
}

}  // namespace
}  // namespace zel::dotscreen
