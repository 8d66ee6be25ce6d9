/*
 * Runs tables of settings through three calls: the check of allowed values, the derived correction
 * options, and the query for which passes a job needs. Settings builds the input for all three and
 * varies just scene, sharpening switch, sharpening strength and noise method. Refused settings
 * answer 11, missing output pointers 13, and success is 0.
 */
#include "spoolrenderer/imagecorrection/ec_settings.h"

#include <gtest/gtest.h>

namespace {

ECSettings Settings(int32_t scene, int32_t sharp_switch, int32_t strength, int32_t nr_method) {
  return ECSettings{56, 0, scene, sharp_switch, strength, nr_method, {0, 0, 0, 1, 0, 0}};
}

// Strength counts only while sharpening is on: 7 is refused with switch 0 but accepted with switch
// -1.
TEST(EcSettings, CheckRefusesValuesOutsideTheirSets) {
  struct Case {
    ECSettings s;
    int rc;
  } cases[] = {
      {Settings(4, 0, 0, 0), 11},   {Settings(5, 0, 0, 0), 11},  {Settings(13, 0, 0, 0), 11},
      {Settings(-2, 0, 0, 0), 11},  {Settings(3, 1, 0, 0), 11},  {Settings(3, 0, 0, 3), 11},
      {Settings(3, 0, 7, 0), 11},   {Settings(3, -1, 7, 0), 0},  {Settings(-1, -1, 0, 0), 0},
      {Settings(12, 0, 10, 2), 0},  {Settings(6, 0, 5, 1), 0},   {Settings(3, 0, 0, -1), 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ECApi_CheckSettings(&c.s), c.rc)
        << c.s.scene << " " << c.s.sharp_switch << " " << c.s.sharp_strength << " " << c.s.nr_method;
  EXPECT_EQ(ECApi_CheckSettings(nullptr), 11);
}

// With switch 0, strengths 0, 5 and 10 become sharpness 2, 3 and 4; switch -1 gives 0. A noise
// method of 1 or 2 yields level 2 for scenes 12, 6 and -1, but 0 for scenes 8, 3, 7 and 9.
TEST(EcSettings, DerivedOptions) {
  struct Case {
    ECSettings s;
    // set, contrast, brightness, balance, saturation, sharpness, nr, skin, info
    int32_t want[9];
  } cases[] = {
      {Settings(12, 0, 0, 1), {5, 3, 1, 0, 3, 2, 2, 0, 0}},
      {Settings(12, -1, 0, 2), {5, 3, 1, 0, 3, 0, 2, 0, 0}},
      {Settings(12, 0, 5, 0), {5, 3, 1, 0, 3, 3, 0, 0, 0}},
      {Settings(8, 0, 10, 2), {1, 3, 3, 3, 3, 4, 0, 0, 4}},
      {Settings(8, 0, 0, 0), {1, 3, 3, 3, 3, 2, 0, 0, 4}},
      {Settings(3, 0, 0, 1), {1, 3, 3, 3, 3, 2, 0, 0, 3}},
      {Settings(7, -1, 0, 1), {1, 3, 3, 3, 3, 0, 0, 0, 1}},
      {Settings(9, -1, 0, 1), {1, 3, 3, 3, 3, 0, 0, 0, 5}},
      {Settings(6, 0, 0, 1), {1, 3, 3, 3, 3, 2, 2, 0, 0}},
      {Settings(10, 0, 0, 0), {2, 2, 4, 3, 2, 2, 0, 2, 0}},
      {Settings(11, 0, 0, 0), {3, 4, 2, 3, 4, 2, 0, 0, 0}},
      {Settings(-1, -1, 0, 0), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {Settings(-1, 0, 10, 1), {0, 0, 0, 0, 0, 4, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    ECOptions o;
    ASSERT_EQ(ECApi_DeriveOptions(&c.s, &o), 0);
    // The order must match the columns of want, because the two arrays are compared by index.
    const int32_t got[9] = {o.custom_scene, o.contrast, o.brightness, o.color_balance, o.saturation,
                            o.sharpness,    o.nr_level, o.mem_skin,   o.color_info};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], c.want[i]) << "scene " << c.s.scene << " field " << i;
    // These three do not depend on the settings in the table; even scene -1 gets them.
    EXPECT_EQ(o.level, 5);
    EXPECT_EQ(o.level2, 5);
    EXPECT_EQ(o.scene_flags, 0);
  }
}

// The kind is 0x80000 with the pixel kind added, so 8 gives 0x80008, except that pixel kind 3 adds
// nothing. Enlargement is 1 just when no_enlarge is 0 and job_enlarge is 1. Scene 3 asks for
// sampling even with no_enlarge set, while the row without a scene and with no_enlarge set does
// not, despite its sharpening and noise method.
TEST(EcSettings, NeedsQuery) {
  struct Case {
    ECSettings s;
    int pixel_kind, no_enlarge, job_enlarge;
    int32_t kind, sampling, enlargement;
  } cases[] = {
      {Settings(-1, -1, 0, 0), 2, 0, 1, 0x80002, 0, 1},
      {Settings(-1, -1, 0, 0), 3, 0, 1, 0x80000, 0, 1},
      {Settings(-1, -1, 0, 1), 1, 0, 1, 0x80001, 1, 1},
      {Settings(-1, 0, 5, 0), 8, 0, 1, 0x80008, 1, 1},
      {Settings(-1, 0, 5, 1), 4, 1, 1, 0x80004, 0, 0},
      {Settings(3, -1, 0, 0), 1, 1, 1, 0x80001, 1, 0},
      {Settings(3, -1, 0, 0), 1, 0, 0, 0x80001, 1, 0},
      {Settings(3, -1, 0, 0), 1, 1, 0, 0x80001, 1, 0},
  };
  for (const Case& c : cases) {
    // -5 is not an expected answer, so an output the call leaves unwritten fails the comparison.
    int32_t kind = -5, always = -5, sampling = -5, analysis = -5, enlargement = -5;
    ASSERT_EQ(ECApi_SetPasses(&kind, &always, &sampling, &analysis, &enlargement, c.no_enlarge, c.job_enlarge,
                              &c.s, c.pixel_kind),
              0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(always, 1);
    EXPECT_EQ(sampling, c.sampling) << c.s.scene << " " << c.s.sharp_switch << " " << c.no_enlarge;
    // Analysis has no column of its own, as it is expected to equal sampling.
    EXPECT_EQ(analysis, c.sampling);
    EXPECT_EQ(enlargement, c.enlargement) << c.no_enlarge << " " << c.job_enlarge;
  }
  int32_t kind = 0;
  const ECSettings s = Settings(3, 0, 0, 0);
  // The settings and kind are valid here, so the refusal comes from the four null outputs.
  EXPECT_EQ(ECApi_SetPasses(&kind, nullptr, nullptr, nullptr, nullptr, 0, 1, &s, 1), 13);
}

}  // namespace
