/*
 * Builds small cascade texts in memory and checks the integer tables that ConvertCascadeText makes
 * of them number for number, then checks that unfit texts are refused, and last that a real
 * cascade file converts and can be written as source. Stump writes the weak classifiers and
 * Cascade wraps them with the features; a stump names its feature by position in that feature
 * list. The expected numbers follow from the units given in the header, so a changed unit or
 * rounding in the converter shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tools/cascade2ec/cascade_convert.h"

namespace {

// The position of an entry is the class number stored in the codes: weight 2 is 2048 at position
// 3, weight 3 is 3072 at position 4. Reordering the table changes the codes expected below.
const std::vector<int32_t> kClasses = {0, -1023, 1024, 2048, 3072, 1792, 9216};

// A cascade of one stage with the given stumps (internal node text, leaf
// text) and features (rectangle lines, optional tilted flag).
std::string Cascade(const std::vector<std::string>& features, const std::string& stumps, int side = 20,
                    double stage_threshold = 0.5) {
  // maxWeakCount stays 1 however many stumps are passed. The first test passes three and expects a
  // stage size of 3, so the size has to come from the stumps. to_string keeps only six decimals of
  // the stage threshold.
  std::string xml =
      "<?xml version=\"1.0\"?>\n<!-- licence text -->\n<opencv_storage><cascade>"
      "<stageType>BOOST</stageType><featureType>HAAR</featureType>"
      "<height>" + std::to_string(side) + "</height><width>" + std::to_string(side) + "</width>"
      "<stageNum>1</stageNum><stages><_><maxWeakCount>1</maxWeakCount><stageThreshold>" +
      std::to_string(stage_threshold) + "</stageThreshold><weakClassifiers>" + stumps +
      "</weakClassifiers></_></stages><features>";
  for (const std::string& f : features) xml += "<_>" + f + "</_>";
  return xml + "</features></cascade></opencv_storage>";
}

// In OpenCV's node text a child of zero or less is a leaf, so "0 -1" leads to leaf 0 or leaf 1.
// %.17g lets a double be parsed back exactly.
std::string Stump(int feature, double threshold, double below, double above) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "<_><internalNodes>0 -1 %d %.17g</internalNodes><leafValues>%.17g %.17g</leafValues></_>",
                feature, threshold, below, above);
  return buf;
}

TEST(CascadeConvert, TwoAndThreeRectangleFeaturesBecomeCodesClassesAndScaledValues) {
  // Features 0 to 2 are zero-sum in weight times area, as in -56 + 2 x 28. Feature 3 sums to 16
  // and has a zero weight; it does no harm because no stump uses it.
  const std::string text = Cascade(
      {"<rects><_>3 7 14 4 -1.</_><_>3 9 14 2 2.</_></rects>",
       "<rects><_>1 2 18 4 -1.</_><_>7 2 6 4 3.</_></rects>",
       "<rects><_>0 0 4 4 -1.</_><_>0 0 2 2 2.</_><_>2 2 2 2 2.</_></rects>",
       "<rects><_>3 7 14 4 -1.</_><_>7 2 6 4 3.</_><_>0 0 1 1 0.</_></rects>"},
      Stump(0, 4.0141958743333817e-03, 3.3794190734624863e-02, 8.3781069517135620e-01) +
          Stump(1, -0.01, -0.5, 0.25) + Stump(2, 0.002, 0.1, -0.1),
      20, 8.2268941402435303e-01);
  cascade2ec::Tables t;
  std::string error;
  ASSERT_EQ(cascade2ec::ConvertCascadeText(text, kClasses, &t, &error), 0) << error;
  EXPECT_EQ(t.side, 20);
  EXPECT_EQ(t.notice, " licence text ");
  ASSERT_EQ(t.stage_sizes, std::vector<uint16_t>{3});
  // The text holds 0.822689, which gives about 862641.46, while the full literal gives about
  // 862641.89; floor makes both 862641.
  EXPECT_EQ(t.stage_thresholds[0], static_cast<int32_t>(std::floor((8.2268941402435303e-01 - 1e-5) * 1048576.0)));
  // Thresholds x 1024 x 18 x 18, rounded; leaves x 2^20, rounded.
  EXPECT_EQ(t.feature_thresholds, (std::vector<int32_t>{1332, -3318, 664}));
  EXPECT_EQ(t.leaves, (std::vector<int32_t>{35436, 878508, -524288, 262144, 104858, -104858}));
  // Rectangles kept once, in order of first use; feature 3 is never used.
  EXPECT_EQ(t.rects, (std::vector<uint8_t>{3, 7, 14, 4, 3, 9, 14, 2, 1, 2, 18, 4, 7, 2, 6, 4, 0, 0, 4, 4, 0, 0, 2, 2,
                                           2, 2, 2, 2}));
  // Count and base, then class (2048 -> 3, 3072 -> 4) and rectangle.
  EXPECT_EQ(t.codes, (std::vector<uint16_t>{(2 << 13) | 0, (3 << 13) | 1, (2 << 13) | 2, (4 << 13) | 3,
                                            (3 << 13) | 4, (3 << 13) | 5, (3 << 13) | 6}));
}

TEST(CascadeConvert, RefusesWhatTheTablesCannotHold) {
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string ok_stump = Stump(0, 0.01, 0.1, 0.2);
  // The tilted, outside-the-window and missing-feature texts are zero-sum, so the sum cannot be
  // why they are refused. The first text is not: -16 + 3 x 4 = -4. A feature index of -0.5 would
  // truncate to 0, a valid index, so it has to be refused while still a double.
  const std::vector<Case> cases = {
      {"not zero-sum", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 2 3.</_></rects>"}, ok_stump)},
      {"tilted", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects><tilted>1</tilted>"}, ok_stump)},
      {"no base", Cascade({"<rects><_>0 0 4 4 1.</_><_>0 0 2 4 2.</_></rects>"}, ok_stump)},
      {"one rectangle", Cascade({"<rects><_>0 0 4 4 -1.</_></rects>"}, ok_stump)},
      {"weight without class", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 4 2 2.</_><_>0 2 4 1 0.</_></rects>"}, ok_stump)},
      {"outside the window", Cascade({"<rects><_>0 0 24 4 -1.</_><_>0 0 12 4 2.</_></rects>"}, ok_stump)},
      {"not square", [] {
         std::string s = Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"}, Stump(0, 0.01, 0.1, 0.2));
         return s.replace(s.find("<width>20"), 9, "<width>24");
       }()},
      {"missing feature", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"}, Stump(3, 0.01, 0.1, 0.2))},
      {"deeper tree", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"},
                              "<_><internalNodes>1 -1 0 0.01</internalNodes><leafValues>0.1 0.2</leafValues></_>")},
      {"not XML", "<opencv_storage><cascade>"},
      // Numbers beyond int, not a number and infinity are refused before any conversion.
      {"huge coordinate", Cascade({"<rects><_>0 2.1e70 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"}, ok_stump)},
      {"huge width", Cascade({"<rects><_>0 0 4 -2.1e70 -1.</_><_>0 0 2 4 2.</_></rects>"}, ok_stump)},
      {"coordinate not a number", Cascade({"<rects><_>nan 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"}, ok_stump)},
      {"huge feature index", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"},
                                     "<_><internalNodes>0 -1 2.1e70 0.01</internalNodes><leafValues>0.1 0.2</leafValues></_>")},
      {"negative feature index", Cascade({"<rects><_>0 0 4 4 -1.</_><_>0 0 2 4 2.</_></rects>"},
                                         "<_><internalNodes>0 -1 -0.5 0.01</internalNodes><leafValues>0.1 0.2</leafValues></_>")},
  };
  for (const Case& c : cases) {
    cascade2ec::Tables t;
    std::string error;
    EXPECT_EQ(cascade2ec::ConvertCascadeText(c.text, kClasses, &t, &error), -1) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(CascadeConvert, InstalledFaceCascadeConvertsWithItsCounts) {
  cascade2ec::Tables t;
  std::string error;
  ASSERT_EQ(cascade2ec::ConvertCascade(ZEL_FACE_CASCADE, kClasses, &t, &error), 0) << error;
  EXPECT_EQ(t.side, 20);
  EXPECT_EQ(t.stage_sizes.size(), 22u);
  EXPECT_EQ(t.feature_thresholds.size(), 2135u);
  // One base word per feature and one word per further rectangle: 2495 further words over 2135
  // features of two or three rectangles mean that 360 features have three.
  EXPECT_EQ(t.codes.size(), 2135u + 1435u + 1060u);
  // Four bytes make a rectangle and each code word refers to one, so fewer rectangles than words
  // shows that features share them.
  EXPECT_LT(t.rects.size() / 4, t.codes.size());
  EXPECT_NE(t.notice.find("Intel License Agreement"), std::string::npos);
  const std::string source = cascade2ec::WriteSource({{"Face", t}}, "face.xml");
  EXPECT_NE(source.find("Intel License Agreement"), std::string::npos);
  EXPECT_NE(source.find("extern const ECFaceTrained Face = {\n  20, 22, 2135,"), std::string::npos);
}

}  // namespace
