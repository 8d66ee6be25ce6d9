/*
 * Builds the inputs of the calculation tests in two ways. CalcTree writes sampling, preset and
 * control keys under the root it gets from its base fixture, so a test can run the readers on a
 * real tree and read results back by key. Records skips the tree: it owns one of each calculation
 * record and a context that points at them, ready for calling single steps directly. Array values
 * are allocated in the fixture's zone and attached to nodes.
 */
#pragma once
// Tree fixture for the calculation tests: a zone, a root and writers of the
// sampling keys the calculation reads.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/tests/ec_tree_fixture.h"

namespace eccalc_test {

class CalcTree : public ectest::ParamTreeTest {
 protected:
  // A failed ASSERT leaves only this helper, so the calling test goes on without the key.
  void UInt(const std::string& key, uint32_t v) { ASSERT_EQ(ECParam_SetUInt(root_, key.c_str(), v), 0) << key; }
  void SInt(const std::string& key, int32_t v) { ASSERT_EQ(ECParam_SetSInt(root_, key.c_str(), v), 0) << key; }
  void Buffer(const std::string& key, const std::vector<uint32_t>& v) {
    auto* b = static_cast<uint32_t*>(ECMem_ZoneAlloc(zone_, static_cast<uint32_t>(v.size() * 4), 1));
    std::copy(v.begin(), v.end(), b);
    ECParam_SetBuffer(ECParam_FindOrCreate(root_, key.c_str()), b);
  }
  // Writes one array per component, each n elements long, so n must match the area count a reader
  // expects.
  void Triple(const std::string& prefix, uint32_t l, uint32_t a, uint32_t b, size_t n = 1) {
    Buffer(prefix + ".0", std::vector<uint32_t>(n, l));
    Buffer(prefix + ".1", std::vector<uint32_t>(n, a));
    Buffer(prefix + ".2", std::vector<uint32_t>(n, b));
  }
  // Selects an alternative and fills it: ("HighLow", 2, 80) sets HighLow.Index to 2 and HighLow.2
  // to 80.
  void Preset(const std::string& name, int32_t index, int32_t value) {
    SInt(".Preset.ECParamP." + name + ".Index", index);
    SInt(".Preset.ECParamP." + name + "." + std::to_string(index), value);
  }
  void Done() { UInt(".Sampling.Status.CalcCompletion", 1); }
  // Classifier inputs: one brightness, hue and saturation for every area.
  void SceneInputs(uint32_t b, uint32_t h, uint32_t s, uint32_t top) {
    Buffer(".Sampling.HSBHistogram.0.Ave.0", std::vector<uint32_t>(25, h));
    Buffer(".Sampling.HSBHistogram.0.Ave.1", std::vector<uint32_t>(25, s));
    Buffer(".Sampling.HSBHistogram.0.Ave.2", std::vector<uint32_t>(25, b));
    Buffer(".Sampling.YHistogram.0.Max.0.0", {top});
  }
  bool Has(const std::string& key) { return ECParam_Find(root_, key.c_str()) != nullptr; }
  int32_t Int(const std::string& key) { return ECParam_GetSInt(root_, key.c_str(), nullptr); }
  // A missing node or one without data gives an empty vector, so check presence before indexing.
  std::vector<int32_t> Ints(const std::string& key) {
    ECParamNode* n = ECParam_Find(root_, key.c_str());
    if (!n || !n->data) return {};
    const auto* v = static_cast<const int32_t*>(n->data);
    return std::vector<int32_t>(v, v + ECParam_GetElementCount(n, nullptr));
  }
};

// Records held by the test for the calculators.
struct Records {
  ECCalcImage image{};
  ECCalcSummary summary{};
  ECCalcPreset preset{};
  ECCalcControl control{};
  ECCalcContext ctx{};
  Records() {
    ctx = ECCalcContext{&image, &summary, &preset, &control, nullptr};
    control.custom_scene = 1;
    control.scene_switches = 15;
    control.level = 5;
    control.contrast = control.brightness = control.color_balance = control.saturation = control.sharpness = 3;
    summary.state = 1;
    image.width = 640;
    image.height = 480;
  }
  // The context holds addresses of this object's own members. A memberwise copy would point into
  // the source, so the pointers are rebuilt and only the root is taken over.
  Records(const Records& o)
      : image(o.image), summary(o.summary), preset(o.preset), control(o.control),
        ctx{&image, &summary, &preset, &control, o.ctx.root} {}
  Records& operator=(const Records&) = delete;
  void Class(int c) {
    // Clearing first leaves exactly one class at 100, whatever was set before.
    for (auto& v : summary.classes) v = 0;
    summary.classes[c] = 100;
  }
  void AreaMeans(int32_t y) {
    for (auto& q : summary.area_mean) q[0] = q[1] = q[2] = q[3] = y;
  }
};

}  // namespace eccalc_test
