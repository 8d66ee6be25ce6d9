/*
 * Checks how the enlargement factor is chosen, how the working image's descriptor is made from it,
 * and which kernel tables go with it. The first two tests call plain functions with numbers. The
 * last one needs a context and handles, because tables depend on a handle's sharpness settings and
 * are shared between handles of one context.
 */
#include "spoolrenderer/imagecorrection/ec_zoom.h"

#include <gtest/gtest.h>

#include "spoolrenderer/imagecorrection/ec_api.h"

namespace {

// Resolutions are 16.16 fixed point, with whole dpi in the upper half.
constexpr uint32_t Dpi(uint32_t d) { return d << 16; }

TEST(EcZoom, FactorBySourceResolution) {
  struct Case {
    uint32_t resolution, w, h, target_h;
    int32_t factor;
    uint32_t out_w, out_h, effective;
  } cases[] = {
      // 500 rows over 1200 at 240 dpi: 100 dpi effective, factor 3 then 2.
      {Dpi(240), 400, 500, 1200, 2, 799, 999, (Dpi(240) / 1200) * 999},
      // 300 dpi effective at 720 dpi stays.
      {Dpi(720), 400, 500, 1200, 1, 400, 500, ((500u << 16) / 1200) * 720},
      // 180 dpi never enlarges.
      {Dpi(180), 40, 100, 1000, 1, 40, 100, ((100u << 16) / 1000) * 180},
      // 50 dpi effective at 300 dpi: not even 3 x reaches 150.
      {Dpi(300), 10, 500, 3000, 3, 30, 1500, (Dpi(300) / 3000) * 1500},
      // 120 dpi keeps the size.
      {Dpi(120), 10, 100, 1000, 1, 10, 100, ((100u << 16) / 1000) * 120},
      // Above the limit at once: 1 x 720 > 360 gives 0, clamped to 1.
      {Dpi(360), 10, 1000, 100, 1, 10, 1000, ((1000u << 16) / 100) * 360},
      // No target height: the size stays.
      {Dpi(240), 10, 100, 0, 1, 10, 100, 0},
  };
  // Doubling gives 2 * n - 1 pixels, 400 to 799, because new pixels fall between old ones;
  // tripling gives 3 * n, 10 to 30.
  for (const Case& c : cases) {
    uint32_t w = 0, h = 0, eff = 0;
    int32_t f = 0;
    EXPECT_EQ(EC_ChooseZoom(c.resolution, c.w, c.h, c.target_h, &w, &h, &f, &eff), 0);
    EXPECT_EQ(f, c.factor) << (c.resolution >> 16) << " " << c.h << "/" << c.target_h;
    EXPECT_EQ(w, c.out_w);
    EXPECT_EQ(h, c.out_h);
    // Compared to the last bit, so the rounding order counts. In the first case 15728640 / 1200 is
    // cut to 13107, and times 999 that is 13093893, about 199.8 dpi.
    EXPECT_EQ(eff, c.effective) << (c.resolution >> 16);
  }
}

TEST(EcZoom, WorkingDescriptorTakesTargetFormat) {
  const ECImageDesc source{400, 500, 24, 1, 1200, {0, 0, 0}};
  // The target width of 0 does not matter: the working size comes from the source and the factor,
  // while the target gives its height for choosing the factor and its pixel format.
  const ECImageDesc target{0, 1200, 32, 4 | EC_KIND_BOTTOM_UP, 0, {1, 2, 3}};
  ECImageDesc working{};
  int32_t factor = 0;
  uint32_t eff = 0;
  ASSERT_EQ(EC_ZoomDescriptor(Dpi(240), &source, &target, &working, &factor, &eff), 0);
  EXPECT_EQ(factor, 2);
  EXPECT_EQ(working.width, 799);
  EXPECT_EQ(working.height, 999);
  EXPECT_EQ(working.bits_per_pixel, 32);
  EXPECT_EQ(working.kind, 4 | EC_KIND_BOTTOM_UP);
  EXPECT_EQ(working.reserved[2], 3);
  // A null target, result or factor pointer each gives -1.
  EXPECT_EQ(EC_ZoomDescriptor(Dpi(240), &source, nullptr, &working, &factor, &eff), -1);
  EXPECT_EQ(EC_ZoomDescriptor(Dpi(240), &source, &target, nullptr, &factor, &eff), -1);
  EXPECT_EQ(EC_ZoomDescriptor(Dpi(240), &source, &target, &working, nullptr, &eff), -1);
  ECImageDesc copy{};
  EXPECT_EQ(EC_CopyDesc(&target, &copy), 0);
  EXPECT_EQ(copy.reserved[0], 1);
  EXPECT_EQ(EC_CopyDesc(nullptr, &copy), -1);
}

TEST(EcZoom, TablesByFactorAndGrade) {
  const ECSettings job{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
  ECContext* context = nullptr;
  ASSERT_EQ(ECApi_OpenContext(0, 1, &job, nullptr, &context), 0);
  struct Case {
    // With the switch at -1 the strength has no effect on the factor 3 taps: strength 10 gives the
    // same four as 0 with the switch on. Each factor 2 pair adds up to 512, as in -192 + 704; the
    // four factor 3 taps add up to 1023 or 1024.
    int32_t sharp_switch, strength;
    int factor;
    int32_t taps[4];
  } cases[] = {
      {0, 0, 2, {-192, 704}},          {0, 5, 2, {-256, 768}},          {0, 10, 2, {-384, 896}},
      {-1, 0, 2, {0, 512}},            {0, 0, 3, {-152, 834, 417, -76}}, {0, 5, 3, {-228, 872, 493, -114}},
      {0, 10, 3, {-303, 910, 569, -152}}, {-1, 10, 3, {-152, 834, 417, -76}},
  };
  for (const Case& c : cases) {
    const ECSettings s{56, 0, 6, c.sharp_switch, c.strength, 0, {0, 0, 0, 1, 0, 0}};
    ECHandle* handle = nullptr;
    ASSERT_EQ(ECApi_Create(context, &s, &handle), 0);
    const int32_t* tables[4] = {};
    ASSERT_EQ(EC_MakeZoomTables(handle, c.factor, tables), 0);
    // Factor 2 fills two tables and factor 3 four. Each holds a tap multiplied by every byte
    // value, so entries 0, 1 and 255 show both the tap and the range.
    for (int t = 0; t < (c.factor == 2 ? 2 : 4); ++t) {
      ASSERT_NE(tables[t], nullptr);
      EXPECT_EQ(tables[t][0], 0);
      EXPECT_EQ(tables[t][1], c.taps[t]);
      EXPECT_EQ(tables[t][255], 255 * c.taps[t]) << c.strength << " table " << t;
    }
    const int32_t* again[4] = {};
    EXPECT_EQ(EC_MakeZoomTables(handle, c.factor, again), 0);
    // A second request returns the same table, not a new copy.
    EXPECT_EQ(again[0], tables[0]);
    EXPECT_EQ(EC_MakeZoomTables(handle, 4, again), -1);
    EXPECT_EQ(EC_MakeZoomTables(handle, 1, again), -1);
    EXPECT_EQ(ECApi_Close(handle), 0);
  }
  // The outer tap at strength 10.
  const ECSettings s10{56, 0, 6, 0, 10, 0, {0, 0, 0, 1, 0, 0}};
  ECHandle* handle = nullptr;
  ASSERT_EQ(ECApi_Create(context, &s10, &handle), 0);
  const int32_t* tables[4] = {};
  ASSERT_EQ(EC_MakeZoomTables(handle, 2, tables), 0);
  // 255 * -384, the largest negative product among the factor 2 cases, which needs more than 16
  // bits.
  EXPECT_EQ(tables[0][255], -97920);
  // Handles of other grades get their own set; equal grades share one.
  const ECSettings s0{56, 0, 6, 0, 0, 0, {0, 0, 0, 1, 0, 0}};
  ECHandle* other = nullptr;
  ECHandle* same = nullptr;
  ASSERT_EQ(ECApi_Create(context, &s0, &other), 0);
  ASSERT_EQ(ECApi_Create(context, &s10, &same), 0);
  const int32_t* other_tables[4] = {};
  const int32_t* same_tables[4] = {};
  ASSERT_EQ(EC_MakeZoomTables(other, 2, other_tables), 0);
  ASSERT_EQ(EC_MakeZoomTables(same, 2, same_tables), 0);
  EXPECT_NE(other_tables[0], tables[0]);
  // The same address, not just equal contents, proves the sharing, so `handle` has to stay open
  // until here.
  EXPECT_EQ(same_tables[0], tables[0]);
  EXPECT_EQ(other_tables[0][255], 255 * -192);
  ECApi_Close(other);
  ECApi_Close(same);
  ECApi_Close(handle);
  // The context goes last, after every handle made from it.
  EXPECT_EQ(ECApi_CloseContext(context), 0);
}

}  // namespace
