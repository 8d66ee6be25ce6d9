// The colour corrector: identity, balance, density, gradation and the order
// in which they combine.
#include "printdata/phototune/phototune.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Levels = std::array<std::uint8_t, 256>;

// An empty optional stands for a null block in ZELPTN_Init, which is different from a block of
// neutral values.
struct Setting {
  std::optional<std::array<std::int32_t, 3>> balance;
  std::optional<std::int32_t> density;
  std::optional<std::array<std::int32_t, 18>> gradation;
};

// Lays the three rows end to end, so component c starts at index 6c as the parameter block
// requires.
std::array<std::int32_t, 18> Gradation(std::array<std::int32_t, 6> c0, std::array<std::int32_t, 6> c1,
                                       std::array<std::int32_t, 6> c2) {
  std::array<std::int32_t, 18> g{};
  for (int k = 0; k < 6; ++k) {
    g[k] = c0[k];
    g[6 + k] = c1[k];
    g[12 + k] = c2[k];
  }
  return g;
}

// The control points lie on the diagonal between 0 and 255, so the curve through them is the
// identity.
constexpr std::array<std::int32_t, 6> kIdentityPoints = {64, 128, 191, 64, 128, 191};

class Corrector {
 public:
  explicit Corrector(const Setting& s) {
    // The pointers lead into s, often a temporary that is gone once the constructor returns. The
    // corrector must therefore work without them afterwards, as the later calls to Curves require.
    rc_ = ZELPTN_Init(s.balance ? s.balance->data() : nullptr, s.density ? &*s.density : nullptr,
                      s.gradation ? s.gradation->data() : nullptr, &handle_);
  }
  // After a refused setting the handle is null, which ZELPTN_Exit accepts.
  ~Corrector() { ZELPTN_Exit(handle_); }
  std::int32_t rc() const { return rc_; }
  ZELPTN_HANDLE handle() const { return handle_; }

  // The output of every level, per component.
  std::array<Levels, 3> Curves() const {
    // Pixel i carries level i in all three components, so one call over 256 pixels samples the
    // three curves completely. It runs in place, which also exercises equal source and
    // destination.
    std::vector<std::uint8_t> px(256 * 3);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) px[i * 3 + c] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ZELPTN_DoEnhance(handle_, 256, px.data(), px.data()), 0);
    std::array<Levels, 3> out;
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) out[c][i] = px[i * 3 + c];
    return out;
  }

 private:
  std::int32_t rc_;
  ZELPTN_HANDLE handle_ = nullptr;
};

Levels Identity() {
  Levels l;
  for (int i = 0; i < 256; ++i) l[i] = static_cast<std::uint8_t>(i);
  return l;
}

TEST(PhotoTune, NeutralSettingsLeaveEveryPixelUnchanged) {
  const auto identity_grad = Gradation(kIdentityPoints, kIdentityPoints, kIdentityPoints);
  // Each correction is tried alone and then all three together, since a block that is absent and
  // one that is neutral must give the same result.
  const Setting cases[] = {
      {std::array<std::int32_t, 3>{0, 0, 0}, std::nullopt, std::nullopt},
      {std::nullopt, 0, std::nullopt},
      {std::nullopt, std::nullopt, identity_grad},
      {std::array<std::int32_t, 3>{0, 0, 0}, 0, identity_grad},
  };
  for (const auto& s : cases) {
    Corrector c(s);
    ASSERT_EQ(c.rc(), 0);
    ASSERT_NE(c.handle(), nullptr);
    for (const auto& curve : c.Curves()) EXPECT_EQ(curve, Identity());

    // Separate source and destination, mixed pixels: a straight copy.
    std::vector<std::uint8_t> src(3 * 4096), dst(src.size(), 0xAA);
    // The three bytes of a pixel differ, so a mix-up of components would show; with gray pixels it
    // would not.
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 37 + i / 3);
    const auto before = src;
    EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), 4096, src.data(), dst.data()), 0);
    EXPECT_EQ(dst, src);
    EXPECT_EQ(src, before);
  }
}

TEST(PhotoTune, BalanceShiftsEachComponentOnItsOwn) {
  Corrector c({std::array<std::int32_t, 3>{10, 0, -10}, std::nullopt, std::nullopt});
  ASSERT_EQ(c.rc(), 0);
  const auto curves = c.Curves();
  EXPECT_EQ(curves[0][0], 10);
  // 244 + 10 = 254 is the last sum below full level; from 245 on the result is held at 255.
  EXPECT_EQ(curves[0][244], 254);
  for (int i = 245; i < 256; ++i) EXPECT_EQ(curves[0][i], 255) << i;
  EXPECT_EQ(curves[1], Identity());
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(curves[2][i], 0) << i;
  EXPECT_EQ(curves[2][11], 1);
  EXPECT_EQ(curves[2][249], 239);
  // A negative shift still reaches near full level at the top.
  EXPECT_EQ(curves[2][250], 240);
  // A plain shift would give 243 here and 245 at level 255. Above 250 the reduction shrinks
  // instead, so 253 loses 5 and 255 loses only 1.
  EXPECT_EQ(curves[2][253], 248);
  EXPECT_EQ(curves[2][255], 254);
}

TEST(PhotoTune, BalanceBeyondASignedByteIsClamped) {
  // 1000 must act as 127 and -1000 as -128. At level 128 these give 255 and 0.
  Corrector wide({std::array<std::int32_t, 3>{1000, -1000, 0}, std::nullopt, std::nullopt});
  Corrector edge({std::array<std::int32_t, 3>{127, -128, 0}, std::nullopt, std::nullopt});
  ASSERT_EQ(wide.rc(), 0);
  ASSERT_EQ(edge.rc(), 0);
  EXPECT_EQ(wide.Curves(), edge.Curves());
  EXPECT_EQ(edge.Curves()[0][128], 255);
  EXPECT_EQ(edge.Curves()[1][128], 0);
}

TEST(PhotoTune, DensityIsAGammaAndRefusedFromFifty) {
  struct Case {
    std::int32_t d;
    int level, expected;
  };
  // -50 acts as a square root: 255 * sqrt(64 / 255) is about 127.7, so 128. 25 acts as a square:
  // 255 * (128 / 255)^2 is about 64.3, so 64. Levels 0 and 255 stay where they are.
  const Case cases[] = {{-50, 64, 128}, {25, 128, 64}, {25, 0, 0}, {25, 255, 255}, {-128, 1, 53}};
  for (const auto& k : cases) {
    Corrector c({std::nullopt, k.d, std::nullopt});
    ASSERT_EQ(c.rc(), 0) << k.d;
    for (const auto& curve : c.Curves()) EXPECT_EQ(curve[k.level], k.expected) << k.d;
  }
  // 49 is the last density accepted, and the steepest curve: even level 254 falls to 210.
  Corrector steep({std::nullopt, 49, std::nullopt});
  ASSERT_EQ(steep.rc(), 0);
  EXPECT_EQ(steep.Curves()[0][254], 210);

  // The limit is tested on the full 32-bit value. Cut to a signed byte, 2147483647 would be -1 and
  // pass. The valid balance given alongside doesn't rescue the call.
  for (std::int32_t d : {50, 51, 127, 2147483647}) {
    Corrector c({std::array<std::int32_t, 3>{1, 2, 3}, d, std::nullopt});
    EXPECT_EQ(c.rc(), ZELPTN_ERROR_DENSITY) << d;
    EXPECT_EQ(c.handle(), nullptr);
  }
}

TEST(PhotoTune, GradationFollowsTheCurveThroughTheControlPoints) {
  Corrector c({std::nullopt, std::nullopt,
               Gradation({64, 128, 191, 80, 140, 200}, {60, 120, 200, 40, 100, 230},
                         kIdentityPoints)});
  ASSERT_EQ(c.rc(), 0);
  const auto curves = c.Curves();
  // These levels lie between the control points, where the spline departs from straight lines: the
  // first curve gives 21 at level 16 where a line from 0 to P1 gives 20, and the second 74 at
  // level 100 where a line gives 80.
  const int levels[] = {16, 32, 100, 160, 230, 250};
  const int first[] = {21, 42, 115, 171, 235, 251};
  const int second[] = {10, 20, 74, 169, 250, 255};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(curves[0][levels[k]], first[k]) << levels[k];
    EXPECT_EQ(curves[1][levels[k]], second[k]) << levels[k];
  }
  // The curve passes through its points and ends.
  EXPECT_EQ(curves[0][0], 0);
  EXPECT_EQ(curves[0][64], 80);
  EXPECT_EQ(curves[0][128], 140);
  EXPECT_EQ(curves[0][191], 200);
  EXPECT_EQ(curves[0][255], 255);
  // The third component keeps the identity although the other two are bent, so each has its own
  // curve.
  EXPECT_EQ(curves[2], Identity());
}

TEST(PhotoTune, DegenerateGradationPointsGiveDefinedLevels) {
  // Coinciding input points leave the curve without a value; its levels are
  // limited to 0 like any other below the range.
  Corrector c({std::nullopt, std::nullopt, std::array<std::int32_t, 18>{}});
  // Init accepts coinciding points and doesn't answer with ZELPTN_ERROR_GRADATION. The whole curve
  // is then 0, level 255 included.
  ASSERT_EQ(c.rc(), 0);
  for (const auto& curve : c.Curves()) EXPECT_EQ(curve, Levels{});
}

TEST(PhotoTune, CorrectionsApplyBalanceThenDensityThenGradation) {
  // Balance 10 takes 54 to 64, density -50 takes 64 to 128; the other order
  // would give 127.
  Corrector c({std::array<std::int32_t, 3>{10, 10, 10}, -50, std::nullopt});
  ASSERT_EQ(c.rc(), 0);
  // In the other order, density takes 54 to 117 and balance then makes it 127.
  EXPECT_EQ(c.Curves()[0][54], 128);

  // Gradation last: it lifts the 128 to 140.
  Corrector all({std::array<std::int32_t, 3>{10, 10, 10}, -50,
                 Gradation({64, 128, 191, 80, 140, 200}, kIdentityPoints, kIdentityPoints)});
  ASSERT_EQ(all.rc(), 0);
  EXPECT_EQ(all.Curves()[0][54], 140);
  // Component 2 has identity points, so it shows the value before the gradation step.
  EXPECT_EQ(all.Curves()[1][54], 128);
}

TEST(PhotoTune, InitNeedsABlockAndAPlaceForTheHandle) {
  // Starts as a non-null value so that the check can tell whether Init cleared it.
  ZELPTN_HANDLE h = reinterpret_cast<ZELPTN_HANDLE>(1);
  EXPECT_EQ(ZELPTN_Init(nullptr, nullptr, nullptr, &h), ZELPTN_ERROR_NO_PARAMETER);
  EXPECT_EQ(h, nullptr);
  const std::int32_t d = 0;
  // A valid block is given here; only the place for the handle is missing.
  EXPECT_EQ(ZELPTN_Init(nullptr, &d, nullptr, nullptr), ZELPTN_ERROR_NO_PARAMETER);
}

TEST(PhotoTune, EnhanceIgnoresMissingArguments) {
  Corrector c({std::array<std::int32_t, 3>{50, 50, 50}, std::nullopt, std::nullopt});
  ASSERT_EQ(c.rc(), 0);
  std::uint8_t src[6] = {1, 2, 3, 4, 5, 6};
  std::uint8_t dst[6] = {};
  EXPECT_EQ(ZELPTN_DoEnhance(nullptr, 2, src, dst), 0);
  EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), 2, nullptr, dst), 0);
  EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), 2, src, nullptr), 0);
  EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), 0, src, dst), 0);
  EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), -5, src, dst), 0);
  // A balance of 50 would have changed every byte, so zeros prove that none of the five calls
  // above wrote a pixel, including those with a count of 0 or below.
  for (auto b : dst) EXPECT_EQ(b, 0);
  EXPECT_EQ(ZELPTN_DoEnhance(c.handle(), 1, src, dst), 0);
  // The same arguments with a count of 1 do write: 1 + 50 = 51.
  EXPECT_EQ(dst[0], 51);
  EXPECT_EQ(dst[3], 0);  // only the pixels counted
  EXPECT_EQ(ZELPTN_Exit(nullptr), 0);
}

TEST(PhotoTune, GrayDataSizeIs26) {
  std::int32_t size = 0;
  EXPECT_EQ(ZELPTN_GetGrayDataSize(&size), 0);
  EXPECT_EQ(size, 26);
}

}  // namespace
