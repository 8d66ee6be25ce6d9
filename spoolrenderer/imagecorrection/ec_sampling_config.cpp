// Sampling configuration: what the analysis measures, derived from the
// installed presets and written below ".Sampling".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "spoolrenderer/imagecorrection/analysis/ec_face_info.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

namespace {

constexpr const char* kArea = ".Preset.ECParamP.ColorArea";
// The function below takes 29 of these blocks: 15 for the five colour areas, 4 for the saturation
// limits, 3 for white, 4 ranges, 2 judgement pairs and the face size. take() does not check the
// bound, so added pairs must keep the total within this number.
constexpr int kPairs = 31;

// Copies at most `max` ints of the selected entry of a preset family
// ("<family>.<index>" with the index from "<family>.Index").
void ReadSelected(ECParamNode* root, const std::string& family, int32_t* dest, uint32_t max) {
  const int32_t index = ECParam_GetSInt(root, (family + ".Index").c_str(), nullptr);
  ECParamNode* node = ECParam_Find(root, (family + "." + std::to_string(index)).c_str());
  // A missing node, another node type or a node without data leaves dest as the caller initialised
  // it, which is why the destinations start at zero.
  if (!node || (node->type != EC_NODE_INTS && node->type != EC_NODE_BUFFER) || !node->data) return;
  // A shorter entry fills only its own elements and a longer one is cut at max, so the copy stays
  // inside dest.
  const uint32_t n = std::min(ECParam_GetElementCount(node, nullptr), max);
  std::memcpy(dest, node->data, n * sizeof(int32_t));
}

// Scalar counterpart of ReadSelected: with an Index of 2 it returns the value stored at
// "<family>.2".
int32_t SelectedValue(ECParamNode* root, const std::string& family) {
  const int32_t index = ECParam_GetSInt(root, (family + ".Index").c_str(), nullptr);
  return ECParam_GetSInt(root, (family + "." + std::to_string(index)).c_str(), nullptr);
}

// Maps a hue of 0 to 359 onto 0 to 255, rounding down: 180 gives 45900 / 359 = 127, and 359 gives
// 255.
int32_t ScaleHue(int32_t h) { return static_cast<int32_t>(static_cast<uint32_t>(h) * 255u / 359u); }

struct Hsb {
  int32_t h = 0, s = 0, b = 0;
};

// Reads three consecutive ints from lab. Without a converter the result is {0, 0, 0}, so callers
// need no separate check.
Hsb ToHue(ECColorConverter* c, const int32_t* lab) {
  Hsb out;
  if (c) ECColor_ConvertTriple16(c, lab[0], lab[1], lab[2], &out.h, &out.s, &out.b);
  return out;
}

// Collects the result of a long run of writes. Once a call fails, ok stays false and the && skips
// the later tree calls, so one test at the end covers them all.
struct Writer {
  ECParamNode* root;
  bool ok = true;
  void U(const std::string& key, uint32_t v) { ok = ok && ECParam_SetUInt(root, key.c_str(), v) == 0; }
  void S(const std::string& key, int32_t v) { ok = ok && ECParam_SetSInt(root, key.c_str(), v) == 0; }
  // Creates the node without giving it a value.
  void Path(const std::string& key) { ok = ok && ECParam_FindOrCreate(root, key.c_str()) != nullptr; }
  void Pair(const std::string& key, int32_t* block) {
    ok = ok && ECParam_SetBufferByKey(root, key.c_str(), block) == 0;
  }
  // Uses the same count on both axes, so 5 asks for a grid of 5 by 5 areas.
  void Grid(const std::string& entry, uint32_t n) {
    U(entry + ".AreaNumX", n);
    U(entry + ".AreaNumY", n);
  }
  void Extremum(const std::string& entry, uint32_t smt, uint32_t amp, uint32_t max) {
    U(entry + ".Extremum.SmtLevel", smt);
    U(entry + ".Extremum.AmpThres", amp);
    U(entry + ".Extremum.MaxNum", max);
  }
};

}  // namespace

extern "C" {

// Builds ".Sampling" in three stages: allocate the blocks, fill them from the selected presets,
// then attach them to their entries. Returns null for a null root, a failed allocation, a missing
// ColorArea node or a failed write; in the last case entries written before the failure are not
// removed here.
ECParamNode* ECSampling_Configure(ECParamNode* root) {
  if (!root) return nullptr;
  ECZone* zone = ECParam_Zone(root);
  int32_t* pairs[kPairs] = {};
  int32_t* mask = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, 4 * sizeof(int32_t), 1));
  bool have = mask != nullptr;
  // After one failed allocation the remaining pointers are set to null without trying again, and
  // the check below gives up before anything is written to the tree.
  for (int32_t*& p : pairs) {
    p = have ? static_cast<int32_t*>(ECMem_ZoneAlloc(zone, 2 * sizeof(int32_t), 1)) : nullptr;
    have = have && p;
  }
  if (!have || !ECParam_Find(root, kArea)) {
    ECMem_Sweep(zone);
    return nullptr;
  }
  int next = 0;
  // Hands out the blocks in sequence; each call moves on, so a block gets one role, although
  // several entries may then be given the same pointer.
  const auto take = [&]() { return pairs[next++]; };

  // Selected colour-area entries in reference coordinates.
  static const char* const kMemory[5] = {"ColorBalance", "MemGreen", "MemSky", "MemSkin", "MemRed"};
  // Each Start or End entry holds three colour triples of three ints. Entries that cannot be read
  // remain zero.
  int32_t memory[5][2][9] = {};
  int32_t white[2][9] = {};
  int32_t saturation[2][18] = {};  // Saturation.Start, HighSaturation.Start
  const std::string area = kArea;
  for (int a = 0; a < 5; ++a) {
    ReadSelected(root, area + "." + kMemory[a] + ".Start", memory[a][0], 9);
    ReadSelected(root, area + "." + kMemory[a] + ".End", memory[a][1], 9);
  }
  ReadSelected(root, area + ".White.Start", white[0], 9);
  ReadSelected(root, area + ".White.End", white[1], 9);
  ReadSelected(root, area + ".Saturation.Start", saturation[0], 18);
  ReadSelected(root, area + ".HighSaturation.Start", saturation[1], 18);

  ECSmpColorSpace space{};
  ECSmp_ReadColorSpace(root, &space);
  // desc points at the matrix owned by space, so space may be freed only after the second
  // converter has been created from it.
  const ECMatrixDesc desc{space.rows, space.cols, space.matrix};
  ECColorConverter* to_hue = space.matrix ? ECColor_CreateInverse(&desc, space.gamma) : nullptr;

  int32_t* hue[5];
  int32_t* sat[5];
  int32_t* bri[5];
  for (int a = 0; a < 5; ++a) {
    // Each triple supplies one component only: the first the hue, the second the saturation, the
    // third the brightness. Start gives the lower element of the pair and End the upper one.
    const Hsb s0 = ToHue(to_hue, memory[a][0]), e0 = ToHue(to_hue, memory[a][1]);
    const Hsb s1 = ToHue(to_hue, memory[a][0] + 3), e1 = ToHue(to_hue, memory[a][1] + 3);
    const Hsb s2 = ToHue(to_hue, memory[a][0] + 6), e2 = ToHue(to_hue, memory[a][1] + 6);
    hue[a] = take();
    sat[a] = take();
    bri[a] = take();
    hue[a][0] = s0.h;
    hue[a][1] = e0.h;
    sat[a][0] = s1.s;
    sat[a][1] = e1.s;
    bri[a][0] = s2.b;
    bri[a][1] = e2.b;
  }
  int32_t* sat_s[2];
  int32_t* sat_b[2];
  for (int k = 0; k < 2; ++k) {
    int32_t s_sum = 0, b_sum = 0;
    // The lower limit is the mean over six triples, rounded down, and the upper limit is fixed at
    // 255. Saturations of 100, 110, 120, 130, 140 and 150 add up to 750 and give the pair {125,
    // 255}.
    for (int c = 0; c < 6; ++c) {
      const Hsb v = ToHue(to_hue, saturation[k] + 3 * c);
      s_sum += v.s;
      b_sum += v.b;
    }
    sat_s[k] = take();
    sat_b[k] = take();
    sat_s[k][0] = s_sum / 6;
    sat_s[k][1] = 255;
    sat_b[k][0] = b_sum / 6;
    sat_b[k][1] = 255;
  }
  if (to_hue) ECColor_Destroy(to_hue);

  ECColorConverter* to_working = space.matrix ? ECColor_CreateInverseRGB(&desc, space.gamma) : nullptr;
  int32_t* white_pair[3];
  // Triple c supplies only channel c: the conversion fills all three bytes, but just start[c] and
  // end[c] are kept. Without a converter the pair is {0, 0}.
  for (int c = 0; c < 3; ++c) {
    uint8_t start[3] = {0, 0, 0}, end[3] = {0, 0, 0};
    const int32_t* s = white[0] + 3 * c;
    const int32_t* e = white[1] + 3 * c;
    if (to_working) {
      ECColor_ConvertTriple8Bytes(to_working, &start[0], &start[1], &start[2], s[0], s[1], s[2]);
      ECColor_ConvertTriple8Bytes(to_working, &end[0], &end[1], &end[2], e[0], e[1], e[2]);
    }
    white_pair[c] = take();
    white_pair[c][0] = start[c];
    white_pair[c][1] = end[c];
  }
  if (to_working) ECColor_Destroy(to_working);
  ECSmp_FreeColorSpace(&space);
  // Only the hues are rescaled; saturation and brightness stay as converted.
  for (int a = 0; a < 5; ++a) {
    hue[a][0] = ScaleHue(hue[a][0]);
    hue[a][1] = ScaleHue(hue[a][1]);
  }

  // Ranges and judgement pairs ({0, 0} without their nodes).
  int32_t* range_y = take();
  int32_t* low_hue = take();
  int32_t* high_hue = take();
  int32_t* range_sat = take();
  if (ECParam_Find(root, (area + ".Range").c_str())) {
    ReadSelected(root, area + ".Range.Y", range_y, 2);
    ReadSelected(root, area + ".Range.LowHue", low_hue, 2);
    ReadSelected(root, area + ".Range.HighHue", high_hue, 2);
    ReadSelected(root, area + ".Range.Saturation", range_sat, 2);
    // These hues come straight from the presets and need the same scaling as the converted ones: a
    // limit of 30 becomes 7650 / 359 = 21.
    for (int k = 0; k < 2; ++k) {
      low_hue[k] = ScaleHue(low_hue[k]);
      high_hue[k] = ScaleHue(high_hue[k]);
    }
  }
  int32_t* judge_y = take();
  int32_t* judge_gray = take();
  if (ECParam_Find(root, (area + ".Judgement").c_str())) {
    ReadSelected(root, area + ".Judgement.Y.Min", judge_y, 2);
    ReadSelected(root, area + ".Judgement.Saturation.Gray", judge_gray, 2);
  }

  // Face detector settings.
  static const char* const kOkao[8] = {"DetectMode", "Use", "MaxNum", "Direction",
                                       "Angle",      "Pose", "Threshold", "TimeOut"};
  int32_t okao[8] = {};
  int32_t* size = take();
  const std::string detector = ".Preset.ECParamP.Okao.1";
  if (ECParam_Find(root, detector.c_str())) {
    for (int k = 0; k < 8; ++k) okao[k] = SelectedValue(root, detector + "." + kOkao[k]);
    ReadSelected(root, detector + ".Size", size, 2);
    ReadSelected(root, detector + ".Mask", mask, 4);
  }

  Writer w{root};
  const std::string s = ".Sampling.";
  w.Grid(s + "AbsoluteColorValue.0", 1);
  for (const char* p : {"Max.5/1000", "Min.2/1000", "TotalPixelNum"}) w.Path(s + "AbsoluteColorValue.0." + p);
  w.Grid(s + "AbsoluteColorValue.1", 5);
  for (const char* p : {"Ave", "Med"}) w.Path(s + "AbsoluteColorValue.1." + p);
  w.Grid(s + "Histogram.0", 1);
  w.Path(s + "Histogram.0.BarCount");
  w.Extremum(s + "Histogram.0", 2, 10, 5);
  w.Grid(s + "Histogram.1", 1);
  w.Extremum(s + "Histogram.1", 0, 5, 20);
  const std::string ch = s + "ConditionHistogram.";
  // Entries 0 to 4 follow the order of kMemory. range_y is one block whose pointer is passed to
  // all of them and to later entries, so changing its contents would concern them all.
  for (int a = 0; a < 5; ++a) {
    const std::string e = ch + std::to_string(a);
    w.Grid(e, 1);
    w.Pair(e + ".ColorRange.Y", range_y);
    w.Pair(e + ".ColorRange.Hue", hue[a]);
    w.Pair(e + ".ColorRange.Saturation", sat[a]);
    w.Pair(e + ".ColorRange.Brightness", bri[a]);
    w.Path(e + ".LabAve");
    if (a != 0) w.Path(e + ".TotalPixelNum");
  }
  // Entries 5 and 6 take the Saturation and HighSaturation limits and set no hue range; only entry
  // 5 also gets LabAve and BarCount.
  for (int k = 0; k < 2; ++k) {
    const std::string e = ch + std::to_string(5 + k);
    w.Grid(e, 1);
    w.Pair(e + ".ColorRange.Y", range_y);
    w.Pair(e + ".ColorRange.Saturation", sat_s[k]);
    w.Pair(e + ".ColorRange.Brightness", sat_b[k]);
    if (k == 0) w.Path(e + ".LabAve");
    w.Path(e + ".TotalPixelNum");
    if (k == 0) w.Path(e + ".BarCount");
    w.U(e + ".DataType", 1);
  }
  w.Grid(ch + "7", 1);
  w.Pair(ch + "7.ColorRange.Y", range_y);
  w.Pair(ch + "7.ColorRange.R", white_pair[0]);
  w.Pair(ch + "7.ColorRange.G", white_pair[1]);
  w.Pair(ch + "7.ColorRange.B", white_pair[2]);
  w.Path(ch + "7.TotalPixelNum");
  w.Grid(ch + "8", 1);
  w.Pair(ch + "8.ColorRange.Y", judge_y);
  w.Path(ch + "8.TotalPixelNum");
  w.Grid(ch + "9", 1);
  w.Pair(ch + "9.ColorRange.Y", range_y);
  w.Pair(ch + "9.ColorRange.Saturation", judge_gray);
  w.Path(ch + "9.TotalPixelNum");
  w.Grid(ch + "10", 5);
  w.Pair(ch + "10.ColorRange.Y", range_y);
  w.Path(ch + "10.LabAve");
  w.Path(ch + "10.LabMed");
  w.Grid(ch + "11", 1);
  w.U(ch + "11.DataType", 1);
  w.Pair(ch + "11.ColorRange.Saturation", range_sat);
  for (const char* p : {"Max.0/1000", "Min.0/1000", "BarCount"}) w.Path(ch + "11." + p);
  w.Grid(ch + "12", 1);
  w.Pair(ch + "12.ColorRange.Hue", low_hue);
  w.Pair(ch + "12.ColorRange.Saturation", range_sat);
  w.Path(ch + "12.TotalPixelNum");
  w.Grid(ch + "13", 1);
  w.Pair(ch + "13.ColorRange.Hue", high_hue);
  w.Pair(ch + "13.ColorRange.Saturation", range_sat);
  w.Path(ch + "13.TotalPixelNum");
  w.Grid(s + "HSBHistogram.0", 5);
  for (const char* p : {"Max.0", "Min.0", "Ave"}) w.Path(s + "HSBHistogram.0." + p);
  w.Grid(s + "YHistogram.0", 1);
  for (const char* p : {"Max.0", "Std", "BarCount"}) w.Path(s + "YHistogram.0." + p);
  w.Extremum(s + "YHistogram.0", 2, 10, 5);
  w.Grid(s + "YHistogram.1", 1);
  w.Extremum(s + "YHistogram.1", 0, 5, 20);
  const std::string f = s + "FaceInfo.Okao.1.";
  // Written even when the detector preset is absent; the values are then 0.
  for (int k = 0; k < 8; ++k) w.S(f + kOkao[k], okao[k]);
  w.Pair(f + "Size", size);
  w.Pair(f + "Mask", mask);
  // Blocks that no node took are swept.
  ECMem_Sweep(zone);
  if (!w.ok) return nullptr;
  return ECParam_Find(root, ".Sampling");
}

}  // extern "C"
