// Correction presets in a real parameter tree: built-in entries, custom
// entries of a parameter data record, indices chosen by the options.
#include "spoolrenderer/imagecorrection/ec_presets.h"

#include <gtest/gtest.h>

#include <string>

#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/tests/ec_tree_fixture.h"

namespace {

class Presets : public ectest::ParamTreeTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ParamTreeTest::SetUp());
    params_.root = root_;
  }
  int32_t Index(const std::string& family) {
    return ECParam_GetSInt(root_, (".Preset.ECParamP." + family + ".Index").c_str(), nullptr);
  }
  // What a reader of the family gets: the entry its index selects.
  int32_t Scalar(const std::string& family, int32_t* found = nullptr) {
    const std::string key = ".Preset.ECParamP." + family + "." + std::to_string(Index(family));
    return ECParam_GetSInt(root_, key.c_str(), found);
  }
  const int32_t* Array(const std::string& family, int32_t entry) {
    ECParamNode* n = ECParam_Find(root_, (".Preset.ECParamP." + family + "." + std::to_string(entry)).c_str());
    return n && n->type == EC_NODE_INTS ? static_cast<const int32_t*>(n->data) : nullptr;
  }
  void Put(uint16_t tag, std::initializer_list<int32_t> values) {
    const int32_t n = ECParamTag_Number(tag);
    record_.valid = 1;
    record_.present[n] = 1;
    int k = 0;
    for (int32_t v : values) record_.values[n][k++] = v;
  }
  ECParamBlock params_{};
  ECParamData record_{};
  ECImageInfo info_{};
  ECOptions options_{};
};

TEST_F(Presets, DefaultsAreTheBuiltInTable) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  struct Case {
    const char* family;
    int32_t index, value;
  } cases[] = {{"YstdLimit", 0, 64},         {"HighLow", 3, 155},         {"SCurveCoefficient", 2, 4},
               {"SatuStd", 3, 120},          {"SkinCoefficient", 2, 17},  {"SharpnessLevelStd", 4, 200},
               {"FaceBrightnessSMin", 1, -1600}, {"OkaoConfidenceThres", 5, 900}, {"GammaLevel", 1, -18},
               {"Okao.1.Threshold", 2, 300}, {"Okao.0.Threshold", 0, 400}, {"MovieMode", 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Index(c.family), c.index) << c.family;
    EXPECT_EQ(Scalar(c.family), c.value) << c.family;
  }
  const int32_t* film = Array("FilmRed", 2);
  ASSERT_NE(film, nullptr);
  EXPECT_EQ(film[3], -70);
  const int32_t* h = Array("AttrHSB_H_BaseP", 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h[12], 179);
  EXPECT_EQ(h[1], 0);
  EXPECT_EQ(Array("HSB_B_Coefficient", 0)[12], 0);
  EXPECT_EQ(Array("HSB_H_Coefficient", 0)[8], 8);
  EXPECT_EQ(Array("FaceRGBTarget", 0)[15], 171);
  EXPECT_EQ(Array("ColorArea.HighSaturation.End", 0)[17], 79);
  EXPECT_EQ(ECParam_GetElementCount(ECParam_Find(root_, ".Preset.ECParamP.FaceRGBDist.0"), nullptr), 28u);
}

TEST_F(Presets, ExistingNodeKeepsValuesAndResetsIndices) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  ECParam_SetSInt(root_, ".Preset.ECParamP.HighLow.Index", 100);
  ECParam_SetSInt(root_, ".Preset.ECParamP.HighLow.100", 77);
  ECParam_SetSInt(root_, ".Preset.ECParamP.HighLow.2", 131);
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  EXPECT_EQ(Index("HighLow"), 3);
  EXPECT_EQ(ECParam_GetSInt(root_, ".Preset.ECParamP.HighLow.100", nullptr), 77);
  EXPECT_EQ(ECParam_GetSInt(root_, ".Preset.ECParamP.HighLow.2", nullptr), 131);
  EXPECT_EQ(ECPreset_InstallDefaults(nullptr), nullptr);
}

TEST_F(Presets, OptionsSelectIndices) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  struct Case {
    int32_t level;
    int32_t high_low, s_curve, film_green, skin;
  } cases[] = {{0, 3, 0, 0, 2}, {1, 1, 0, 0, 1}, {4, 4, 3, 1, 4}, {5, 5, 4, 2, 5}, {6, 100, 100, 100, 100},
               {-1, 100, 100, 100, 100}};
  for (const Case& c : cases) {
    options_.brightness = options_.contrast = options_.mem_green = options_.mem_skin = c.level;
    ASSERT_EQ(ECPreset_SelectFromOptions(&info_, &options_, &params_, root_), 0);
    EXPECT_EQ(Index("HighLow"), c.high_low) << c.level;
    EXPECT_EQ(Index("SCurveCoefficient"), c.s_curve) << c.level;
    EXPECT_EQ(Index("FilmGreen"), c.film_green) << c.level;
    EXPECT_EQ(Index("SkinCoefficient"), c.skin) << c.level;
  }
  int32_t found = 0;
  EXPECT_EQ(Scalar("HighLow", &found), 0);  // no ".HighLow.100": the reader gets 0
  EXPECT_EQ(found, -1);
  options_.custom_scene = 2;
  ECPreset_SelectFromOptions(&info_, &options_, &params_, root_);
  EXPECT_EQ(Scalar("OkaoConfidenceThres"), 300);
  options_.custom_scene = 3;
  ECPreset_SelectFromOptions(&info_, &options_, &params_, root_);
  EXPECT_EQ(Scalar("OkaoConfidenceThres"), 900);
  EXPECT_EQ(ECPreset_SelectFromOptions(nullptr, &options_, &params_, root_), 1102);
  EXPECT_EQ(ECPreset_SelectFromOptions(&info_, nullptr, &params_, root_), 1105);
  EXPECT_EQ(ECPreset_SelectFromOptions(&info_, &options_, nullptr, root_), 1103);
  EXPECT_EQ(ECPreset_SelectFromOptions(&info_, &options_, &params_, nullptr), -1);
}

TEST_F(Presets, InvalidRecordLetsTheOptionsSelect) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  Put(0x1201, {128});
  record_.valid = 0;
  ASSERT_EQ(ECPreset_ApplyDataFile(&params_, &record_), 0);
  EXPECT_EQ(params_.presets, nullptr);
  options_.brightness = 1;
  ASSERT_EQ(ECPreset_SelectFromOptions(&info_, &options_, &params_, root_), 0);
  EXPECT_EQ(Index("HighLow"), 1);
  EXPECT_EQ(ECPreset_ApplyDataFile(nullptr, &record_), 1103);
}

TEST_F(Presets, RecordWithOnlyHighLowOverridesTheOptions) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  Put(0x1201, {128});
  ASSERT_EQ(ECPreset_ApplyDataFile(&params_, &record_), 0);
  EXPECT_EQ(params_.presets, &record_);
  options_.brightness = options_.contrast = options_.saturation = options_.mem_green = 1;
  options_.custom_scene = 2;
  ASSERT_EQ(ECPreset_SelectFromOptions(&info_, &options_, &params_, root_), 0);
  EXPECT_EQ(Index("HighLow"), 100);
  // The gray level goes through the forward converter; its first coordinate.
  static const double kAdobe[9] = {0.6098, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0194, 0.0609, 0.7448};
  const ECMatrixDesc desc{3, 3, kAdobe};
  ECColorConverter* forward = ECColor_CreateForward(&desc, 2.2);
  int32_t c[3] = {};
  ASSERT_EQ(ECColor_ConvertTriple8(forward, 128, 128, 128, &c[0], &c[1], &c[2]), 0);
  ECColor_Destroy(forward);
  EXPECT_EQ(Scalar("HighLow"), c[0]);
  EXPECT_EQ(Index("SCurveCoefficient"), 2);
  EXPECT_EQ(Index("SatuStd"), 3);
  EXPECT_EQ(Index("FilmGreen"), 0);
  EXPECT_EQ(Index("OkaoConfidenceThres"), 5);
}

TEST_F(Presets, CustomEntriesOfEveryKind) {
  ASSERT_NE(ECPreset_InstallDefaults(root_), nullptr);
  Put(0x120A, {0, 255, 255, 255});     // SkinStd: white
  Put(0x120D, {9});                    // GreenCoefficient
  Put(0x1216, {1, -2, 3, -4});         // FilmSkin
  Put(0x1222, {120, 200, 100, 240, 50, 60, 7, 8, 9});  // HSB attribute 3
  Put(0x1260, {200, 100, 50});         // FaceRGBTarget
  Put(0x1263, {30, 40, 50, 1, 2, 3, 4, 99});  // face colour 3
  Put(0x2201, {-5, 6, 7, 8});
  Put(0x2202, {11, 12, 13});
  Put(0x2205, {777});
  Put(0x2206, {-9, 0});
  ASSERT_EQ(ECPreset_ApplyDataFile(&params_, &record_), 0);
  const int32_t* skin = Array("SkinStd", 100);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(Index("SkinStd"), 100);
  EXPECT_GT(skin[0], 250);  // white: full lightness
  EXPECT_EQ(skin[3], 0);
  EXPECT_EQ(Scalar("GreenCoefficient"), 9);
  EXPECT_EQ(Array("FilmSkin", 100)[3], -4);
  for (const char* f : {"AttrHSB_BaseP", "AttrHSB_Target", "HSB_Coefficient", "FaceHSLBaseP", "FaceRGBDist"})
    EXPECT_EQ(Index(f), 100) << f;
  const int32_t* coef = Array("HSB_S_Coefficient", 100);
  ASSERT_NE(coef, nullptr);
  EXPECT_EQ(ECParam_GetElementCount(ECParam_Find(root_, ".Preset.ECParamP.HSB_S_Coefficient.100"), nullptr), 64u);
  EXPECT_EQ(coef[2], 8);
  for (int k = 0; k < 64; ++k) {
    if (k != 2) {
      EXPECT_EQ(coef[k], 0) << k;  // absent items stay 0
    }
  }
  EXPECT_NE(Array("AttrHSB_H_BaseP", 100)[2], 0);
  EXPECT_EQ(Array("AttrHSB_H_BaseP", 100)[3], 0);
  const int32_t* target = Array("FaceRGBTarget", 100);
  EXPECT_EQ(target[0], 0);
  EXPECT_EQ(target[3], target[15]);
  EXPECT_EQ(target[18], 0);
  EXPECT_EQ(Array("FaceRGBDist", 100)[11], 4);
  EXPECT_EQ(Array("FaceRGBCoefficient", 100)[2], 99);
  EXPECT_EQ(Array("FaceRGBCoefficient", 100)[0], 0);
  EXPECT_EQ(Scalar("FaceBrightnessSMin"), -5);
  EXPECT_EQ(Scalar("FaceCbSMax"), 8);
  EXPECT_EQ(Scalar("FaceCbLowCoefficient"), 12);
  EXPECT_EQ(Scalar("OkaoConfidenceThres"), 777);
  EXPECT_EQ(Scalar("GammaLevel"), -9);
  EXPECT_EQ(Index("HighLow"), 3);
}

}  // namespace
