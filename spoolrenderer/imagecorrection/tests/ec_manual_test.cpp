// Manual parameter record: reading the ".Manual" results of a real tree,
// noise levels, limits, the adjustment record and the parameter data.
#include "spoolrenderer/imagecorrection/ec_manual.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "spoolrenderer/imagecorrection/tests/ec_tree_fixture.h"

namespace {

// Everything but the level and the scene stays zeroed, so a test that uses this changes just the
// two inputs it names. A level of 0 means off, as the end of MethodOneLevels shows.
ECOptions NoiseOn(int32_t scene = 0) {
  ECOptions o{};
  o.nr_level = 1;
  o.custom_scene = scene;
  return o;
}

TEST(ManualNoise, MethodOneLevels) {
  ECShootingInfo iso1600{};
  iso1600.present = 1;
  iso1600.noise_value_valid = 1;
  iso1600.noise_value = 1600;
  ECShootingInfo mode2 = iso1600;
  // Copied from iso1600 with just the noise mode added, so the step from level 2 to level 3 at
  // 1200x800 comes from that mode alone.
  mode2.noise_mode_valid = 1;
  mode2.noise_mode = 2;
  // Copied from iso1600 and not from mode2, so no noise mode is present here.
  ECShootingInfo iso100 = iso1600;
  iso100.noise_value = 100;
  struct Case {
    int32_t w, h, scene;
    const ECShootingInfo* shooting;
    int32_t mode, level;
  } cases[] = {
      {3000, 2000, 0, nullptr, 0, 3}, {640, 480, 0, nullptr, 0, 1},    {5000, 4000, 0, nullptr, 0, 4},
      {640, 480, 12, nullptr, 0, 4},  {1200, 800, 0, &iso1600, 0, 2},  {1200, 800, 0, &mode2, 0, 3},
      {1200, 800, 0, &iso100, 0, 0},  {1200, 800, 12, &iso100, 0, 4}, {1200, 800, 0, &iso1600, 1, 3},
      {6000, 4000, 12, &mode2, 1, 5},
  };
  for (const Case& c : cases) {
    const ECOptions o = NoiseOn(c.scene);
    // Start value outside the expected levels: a call that returned 0 without writing would show
    // up as -9.
    int32_t level = -9;
    ASSERT_EQ(ECCalc_NoiseLevel(c.w, c.h, &o, c.shooting, c.mode, &level), 0);
    EXPECT_EQ(level, c.level) << c.w << "x" << c.h << " scene " << c.scene;
  }
  const ECOptions off{};
  int32_t level = -9;
  EXPECT_EQ(ECCalc_NoiseLevel(3000, 2000, &off, nullptr, 0, &level), 0);
  EXPECT_EQ(level, 0);
  // The size check does not depend on the switch: a height of 0 is refused with -1 even though
  // noise reduction is off.
  EXPECT_EQ(ECCalc_NoiseLevel(3000, 0, &off, nullptr, 0, &level), -1);
  EXPECT_EQ(ECCalc_NoiseLevel(3000, 10, nullptr, nullptr, 0, &level), -1);
}

TEST(ManualNoise, MethodTwoLevels) {
  const ECOptions o = NoiseOn();
  struct Case {
    int32_t w, h, level;
  } cases[] = {{400, 300, 1}, {1000, 700, 2}, {2200, 10, 3}, {2201, 1000, 4}, {3601, 10, 5}, {-1, 10, 5}};
  for (const Case& c : cases) {
    int32_t level = -9;
    ASSERT_EQ(ECCalc_SizeLevel(c.w, c.h, &o, &level), 0);
    EXPECT_EQ(level, c.level) << c.w << "x" << c.h;
  }
}

// EC_ClampManualParams takes one of two ways. Without an adjustment record it limits the values
// and works out the noise levels; with one it takes over the record's values and leaves the limits
// out.
TEST(ManualFinish, LimitsThenAdjustments) {
  ECManualParams m{};
  m.contrast = 80;
  m.mix[2] = -90;
  m.green[1] = 120;
  m.noise_level = 9;
  m.hsb[8].attribute = 4;
  ECImageInfo info{};
  info.width2 = 640;
  info.height2 = 480;
  const ECOptions o = NoiseOn();
  ASSERT_EQ(EC_ClampManualParams(&info, nullptr, &o, &m), 0);
  EXPECT_EQ(m.contrast, 50);
  EXPECT_EQ(m.mix[2], -70);
  EXPECT_EQ(m.green[1], 120);
  // The 9 set above is overwritten by the automatic level, which is 1 for 640x480 as in
  // MethodOneLevels.
  EXPECT_EQ(m.noise_level, 1);
  EXPECT_EQ(m.filter2_level, 2);

  ECAdjustment a{};
  a.contrast = 30;
  a.shadow[0] = 5;
  // Tone, memory colour, portrait and mix entries of the record count from 0 where the parameters
  // count from 1, so tone[1] lands in tone_shift[2] and mix[0] in mix[1]. shadow[0] keeps its
  // index.
  a.tone[1][0] = 7;
  a.memory[2][0] = 3;  // skin, channel 1
  a.nr_flag = 1;
  a.nr_level = 5;
  a.hsb_count = 1;
  // Hue, saturation and brightness come first, then four bounds for each of them: outer low, inner
  // low, inner high, outer high. The inner bounds become min and max, the outer ones are turned
  // into distances, such as 60 - 40 = 20 for inf_h2 and 20 - 9 = 11 for inf_s2.
  const int32_t point[15] = {10, 20, 30, 350, 10, 40, 60, 0, 5, 9, 20, 100, 110, 120, 130};
  std::memcpy(a.hsb[0], point, sizeof point);
  a.portrait[1].count = 2;
  a.portrait[1].pairs[1][0] = 64;
  a.portrait[1].pairs[1][1] = 80;
  a.mix[0] = 4;
  info.adjustment = &a;
  m.contrast = 80;
  // Leftover input for curve 0, which has no points in the record; the call must reset it to 0.
  m.portrait_in[0] = 99;
  ASSERT_EQ(EC_ClampManualParams(&info, nullptr, &o, &m), 0);
  EXPECT_EQ(m.contrast, 80);  // no second limit
  EXPECT_EQ(m.shadow[0], 5);
  EXPECT_EQ(m.tone_shift[2], 7);
  EXPECT_EQ(m.skin[1], 3);
  EXPECT_EQ(m.noise_level, 5);
  EXPECT_EQ(m.hsb_counts[1], 1);
  // Slot 8 is the first one of the second HSB group, the one counted by hsb_counts[1].
  const ECHSBPoint& p = m.hsb[8];
  EXPECT_EQ(p.hue, 10);
  EXPECT_EQ(p.min_h, 10);
  EXPECT_EQ(p.max_h, 40);
  EXPECT_EQ(p.inf_h1, 20);  // 10 - 350 + 360
  EXPECT_EQ(p.inf_h2, 20);
  EXPECT_EQ(p.min_s, 5);
  EXPECT_EQ(p.inf_s1, 5);
  EXPECT_EQ(p.inf_s2, 11);
  EXPECT_EQ(p.inf_b2, 10);
  // Still the 4 set at the start: the record's fifteen values hold no attribute, and the call
  // keeps the old one.
  EXPECT_EQ(p.attribute, 4);
  EXPECT_EQ(m.portrait_counts[2], 2);
  // Index 21 is curve 2, point 1, with ten slots to a curve: 2 * 10 + 1.
  EXPECT_EQ(m.portrait_in[21], 64);
  EXPECT_EQ(m.portrait_out[21], 80);
  EXPECT_EQ(m.portrait_in[0], 0);
  EXPECT_EQ(m.mix[1], 4);
  EXPECT_EQ(EC_ClampManualParams(&info, nullptr, nullptr, &m), -1);
  EXPECT_EQ(EC_ClampManualParams(&info, nullptr, &o, nullptr), -1);
}

class ManualRead : public ectest::ParamTreeTest {
 protected:
  void SetUp() override {
    // Has to come first; a fatal failure in it ends this SetUp before root_ is used.
    ASSERT_NO_FATAL_FAILURE(ParamTreeTest::SetUp());
    params_.root = root_;
  }
  void Ints(const char* key, std::initializer_list<int32_t> values) {
    // Allocated as a floating block, without a reference of its own. The setter below is given no
    // count, so the block must be sized to the values exactly.
    auto* block = static_cast<int32_t*>(ECMem_ZoneAlloc(zone_, static_cast<uint32_t>(4 * values.size()), 1));
    int i = 0;
    for (int32_t v : values) block[i++] = v;
    ASSERT_EQ(ECParam_SetIntArrayByKey(root_, key, block), 0);
  }
  void Point(int j, int32_t hue) {
    const std::string base = ".Manual.HSB.Param." + std::to_string(j);
    ECParam_SetSInt(root_, (base + ".hue").c_str(), hue);
    ECParam_SetUInt(root_, (base + ".brightness").c_str(), 200);
    ECParam_SetSInt(root_, (base + ".attribute").c_str(), j);
  }
  ECParamBlock params_{};
  ECImageInfo info_{};
  ECOptions options_{};
  ECManualParams m_{};
};

TEST_F(ManualRead, FieldsFromTheTree) {
  Ints(".Manual.Level.Shadow", {1, 2, 3, 4, 5, 6, 7, 8});  // longer than the field
  Ints(".Manual.ChannelMix", {0, 90, -10, 5});
  Ints(".Manual.PortraitToneCurve.PointNum", {0, 3, 0, 0});
  // The ten leading zeros fill curve 0, so 10, 20 and 30 are the three points of curve 1.
  Ints(".Manual.PortraitToneCurve.Input", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 20, 30});
  Ints(".Manual.Dodging.ToneCurve.PointNum", {2, 0});
  // Announces far more points than the tree holds; reading has to end at the first missing one,
  // number 3.
  Ints(".Manual.HSB.PointNum", {30, 0, 0});
  ECParam_SetSInt(root_, ".Manual.Contrast", 70);
  ECParam_SetSInt(root_, ".Manual.Gamma", -12);
  ECParam_SetSInt(root_, ".Manual.Dodging.radius.XT", 256);
  ECParam_SetSInt(root_, ".Manual.Dodging.rotation.X", 3);
  for (int j = 0; j < 3; ++j) Point(j, 100 + j);
  Point(4, 1);  // after the gap: not read
  // A non-zero pattern makes a field that the call neither clears nor sets stand out.
  std::memset(&m_, 0x5A, sizeof m_);
  ASSERT_EQ(EC_ReadManualParams(&info_, &params_, &options_, &m_), 0);
  EXPECT_EQ(m_.shadow[3], 4);
  EXPECT_EQ(m_.highlight[0], 0);  // cleared first
  EXPECT_EQ(m_.contrast, 50);     // limited
  EXPECT_EQ(m_.gamma, -12);
  EXPECT_EQ(m_.mix[1], 70);
  EXPECT_EQ(m_.portrait_counts[1], 3);
  EXPECT_EQ(m_.portrait_in[12], 30);
  EXPECT_EQ(m_.dodge_counts[0], 2);
  EXPECT_EQ(m_.radius_xt, 256);
  EXPECT_EQ(m_.dodge_rotation[2], 3);
  EXPECT_EQ(m_.hsb[2].hue, 102);
  EXPECT_EQ(m_.hsb[2].brightness, 200);
  EXPECT_EQ(m_.hsb[2].attribute, 2);
  EXPECT_EQ(m_.hsb[4].hue, 0);
  EXPECT_EQ(m_.noise_level, 0);  // the tree's value is replaced by the automatic level
}

TEST_F(ManualRead, PointCountAboveTheSlots) {
  Ints(".Manual.HSB.PointNum", {30, 0, 0});
  // Hue is the point number plus one, so slot 7 must show 8, and a ninth point would show as 9 in
  // slot 8, where the next group starts.
  for (int j = 0; j < 30; ++j) Point(j, j + 1);
  ASSERT_EQ(EC_ReadManualParams(&info_, &params_, &options_, &m_), 0);
  // At most eight calculated points, in slots 0 to 7.
  EXPECT_EQ(m_.hsb[7].hue, 8);
  EXPECT_EQ(m_.hsb[8].hue, 0);
  EXPECT_EQ(m_.hsb[24].hue, 0);
}

TEST_F(ManualRead, MissingArguments) {
  EXPECT_EQ(EC_ReadManualParams(nullptr, &params_, &options_, &m_), 1102);
  EXPECT_EQ(EC_ReadManualParams(&info_, nullptr, &options_, &m_), 1103);
  EXPECT_EQ(EC_ReadManualParams(&info_, &params_, nullptr, &m_), 1105);
  ECParamBlock empty{};
  // A block without a root counts as a missing block and gives the same code.
  EXPECT_EQ(EC_ReadManualParams(&info_, &empty, &options_, &m_), 1103);
}

TEST(ManualParamData, AdjustmentsAdd) {
  ECParamData d{};
  // Stores values under the tag's table number and marks the entry present. The tag must be a
  // known one, because the number is used as an index unchecked.
  const auto put = [&d](uint16_t tag, std::initializer_list<int32_t> values) {
    const int32_t n = ECParamTag_Number(tag);
    d.present[n] = 1;
    int k = 0;
    for (int32_t v : values) d.values[n][k++] = v;
  };
  ECManualParams m{};
  m.tone_shift[0] = 1;
  m.portrait_counts[1] = 8;
  m.portrait_in[10] = 5;
  EXPECT_EQ(ECCalc_AddParamData(&m, &d), 0);  // not valid: nothing added
  put(0x1305, {2, 3, 4, 5});
  put(0x1303, {-7});
  put(0x130E, {6});
  put(0x1311, {1, 2, 3});
  d.face_count = 1;
  // Unlike the adjustment record, these values already hold distances: inf_h1 is the 1 itself and
  // inf_s2 the 8, with no subtraction.
  const int32_t face[15] = {-10, 50, -50, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::memcpy(d.faces[0], face, sizeof face);
  // List 0 feeds portrait curve 1, whose slots start at 10: input 5 + 7 = 12, output 0 + 9 = 9.
  d.list_counts[0] = 4;
  d.lists[0][0][0] = 7;
  d.lists[0][0][1] = 9;
  d.valid = 1;
  ASSERT_EQ(ECCalc_AddParamData(&m, &d), 0);
  EXPECT_EQ(m.tone_shift[0], 3);
  EXPECT_EQ(m.tone_shift[3], 5);
  EXPECT_EQ(m.contrast, -7);
  EXPECT_EQ(m.gamma, 6);
  EXPECT_EQ(m.mix[0], 0);
  EXPECT_EQ(m.mix[3], 3);
  EXPECT_EQ(m.hsb_counts[2], 1);
  const ECHSBPoint& p = m.hsb[17];
  EXPECT_EQ(p.hue, -10);
  EXPECT_EQ(p.brightness, -50);
  EXPECT_EQ(p.inf_h1, 1);
  EXPECT_EQ(p.max_h, 3);
  EXPECT_EQ(p.inf_s2, 8);
  EXPECT_EQ(p.min_b, 10);
  EXPECT_EQ(m.portrait_counts[1], 10);  // 8 + 4, limited
  EXPECT_EQ(m.portrait_in[10], 12);
  EXPECT_EQ(m.portrait_out[10], 9);
  EXPECT_EQ(m.portrait_counts[0], 0);
  EXPECT_EQ(ECCalc_AddParamData(nullptr, &d), 1106);
}

}  // namespace
