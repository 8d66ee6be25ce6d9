// The converted upright cascade against a real-arithmetic evaluation of the
// same window test on the cascade file's own values, over windows of the
// test photos: the difference is the conversion and the integer rounding.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "spoolrenderer/imagecorrection/face/tests/ec_face_test_support.h"

namespace {

using facetest::Detector;
using facetest::Image;

struct Stump {
  double threshold, below, above;
  std::vector<std::array<double, 5>> rects;  // x, y, w, h, weight
};
struct Stage {
  double threshold;
  std::vector<Stump> stumps;
};

std::vector<Stage> LoadCascade(const char* file) {
  pugi::xml_document doc;
  std::vector<Stage> stages;
  if (!doc.load_file(file)) return stages;
  pugi::xml_node c = doc.child("opencv_storage").child("cascade");
  std::vector<std::vector<std::array<double, 5>>> features;
  for (pugi::xml_node f : c.child("features").children("_")) {
    std::vector<std::array<double, 5>> rects;
    for (pugi::xml_node r : f.child("rects").children("_")) {
      std::istringstream in(r.child_value());
      std::array<double, 5> v{};
      in >> v[0] >> v[1] >> v[2] >> v[3] >> v[4];
      rects.push_back(v);
    }
    features.push_back(rects);
  }
  for (pugi::xml_node s : c.child("stages").children("_")) {
    Stage stage{s.child("stageThreshold").text().as_double(), {}};
    for (pugi::xml_node w : s.child("weakClassifiers").children("_")) {
      std::istringstream node(w.child_value("internalNodes"));
      std::istringstream leaf(w.child_value("leafValues"));
      double l, r, fi, t, below, above;
      node >> l >> r >> fi >> t;
      leaf >> below >> above;
      stage.stumps.push_back({t, below, above, features[static_cast<size_t>(fi)]});
    }
    stages.push_back(stage);
  }
  return stages;
}

// The window test in real arithmetic: sigma over the whole window, the
// variance gate of the upright configuration, stumps against t x A x sigma
// (A the window less its border) and stage thresholds lowered by 1e-5.
// Answers the number of stages passed (all: the window passes), -1 at the gate.
int RealWindowTest(const std::vector<Stage>& stages, const std::vector<double>& gray, int stride, int x, int y) {
  auto sum = [&](double rx, double ry, double rw, double rh) {
    double s = 0;
    for (int j = static_cast<int>(ry); j < ry + rh; ++j)
      for (int i = static_cast<int>(rx); i < rx + rw; ++i) s += gray[(y + j) * stride + x + i];
    return s;
  };
  double s = 0, q = 0;
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      const double g = gray[(y + j) * stride + x + i];
      s += g;
      q += g * g;
    }
  const double mean = s / 400.0;
  const double var = q / 400.0 - mean * mean;
  const double limit = s > 400.0 * 85 ? ECFaceUprightConfig.var_bright : ECFaceUprightConfig.var_dark;
  if (var <= limit) return -1;
  const double sigma = std::sqrt(var);
  int passed = 0;
  for (const Stage& st : stages) {
    double votes = 0;
    for (const Stump& sp : st.stumps) {
      double value = 0;
      for (const auto& r : sp.rects) value += r[4] * sum(r[0], r[1], r[2], r[3]);
      votes += value < sp.threshold * 18.0 * 18.0 * sigma ? sp.below : sp.above;
    }
    if (votes < st.threshold - 1e-5) return passed;
    ++passed;
  }
  return passed;
}

struct Source {
  std::string name;
  int width, height;
  std::vector<double> gray;  // from the detector's own integral image
};

// Gray values as the integral builder saw them.
std::vector<double> GrayFromIntegral(const ECFaceDetector* d) {
  std::vector<double> g;
  for (int y = 0; y + 1 < d->integral_h; ++y)
    for (int x = 0; x + 1 < d->integral_w; ++x)
      g.push_back(static_cast<double>(d->rows[y + 1][x + 1] - d->rows[y][x + 1] - d->rows[y + 1][x] + d->rows[y][x]));
  return g;
}

TEST(FaceConversion, IntegerWindowTestAgreesWithRealArithmetic) {
  const std::vector<Stage> stages = LoadCascade(ZEL_FACE_CASCADE);
  ASSERT_EQ(stages.size(), 22u);
  Image astronaut;
  ASSERT_TRUE(facetest::ReadPngBgr(std::string(ZEL_SKIMAGE_DATA) + "/astronaut.png", &astronaut));
  std::vector<Image> crops;
  ASSERT_TRUE(facetest::ReadNpyGray(std::string(ZEL_SKIMAGE_DATA) + "/lfw_subset.npy", &crops));
  ASSERT_EQ(crops.size(), 200u);

  const int kWindows = 20000;
  int windows = 0, agree = 0, int_pass = 0, real_pass = 0, deep = 0;
  std::vector<std::string> disagreeing;
  auto run = [&](Detector& t, const std::string& name, int step) {
    const std::vector<double> gray = GrayFromIntegral(t.d);
    const int w = t.d->integral_w - 1, h = t.d->integral_h - 1;
    ASSERT_EQ(ECFace_SetScale(t.d, 1024, 0, 0), 0);
    ECFace_SetStages(t.d->cascade, t.d->config, 0, t.d->config->trained->stage_count);
    for (int y = 0; y + 20 <= h && windows < kWindows; y += step) {
      for (int x = 0; x + 20 <= w && windows < kWindows; x += step) {
        ECFaceScan s = t.Scan();
        s.x = x;
        s.y = y;
        const bool ours = ECFace_EvalWindow(&s, 1) == 0;
        const int real = RealWindowTest(stages, gray, w, x, y);
        const bool theirs = real == static_cast<int>(stages.size());
        ++windows;
        int_pass += ours;
        real_pass += theirs;
        deep += real >= 9;
        if (ours == theirs) {
          ++agree;
        } else {
          disagreeing.push_back(name + " at (" + std::to_string(x) + ", " + std::to_string(y) + "): integer " +
                                (ours ? "passes" : "rejects") + ", real passes " + std::to_string(real) + " stages");
        }
      }
    }
  };
  // The face crops at their own size, every position.
  for (size_t i = 0; i < crops.size() && windows < kWindows; ++i) {
    Detector t;
    ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
    ASSERT_EQ(ECFace_IntegralGray(t.d, crops[i].data.data(), crops[i].width, 0, 0, crops[i].width, crops[i].height), 0);
    run(t, "crop " + std::to_string(i), 1);
  }
  // The astronaut reduced so that her face spans 14 to 40 pixels.
  for (int side : {200, 160, 128, 100, 80, 64}) {
    Detector t(201 * 201);
    ASSERT_EQ(ECFace_LoadCascade(t.d), 0);
    ASSERT_EQ(ECFace_IntegralColorScaled(t.d, astronaut.data.data(), astronaut.width * 3, astronaut.width,
                                         astronaut.height, side, side),
              0);
    run(t, "astronaut " + std::to_string(side), 2);
  }
  ASSERT_EQ(windows, kWindows);
  const double rate = static_cast<double>(agree) / windows;
  std::printf("face cascade conversion: %d windows, agreement %.4f; integer passes %d, real passes %d, "
              "%d windows past the coarse stages\n",
              windows, rate, int_pass, real_pass, deep);
  for (const std::string& d : disagreeing) std::printf("  disagreeing: %s\n", d.c_str());
  EXPECT_GE(rate, 0.99);
  EXPECT_GT(real_pass, 0) << "the set holds windows that pass";
}

}  // namespace
