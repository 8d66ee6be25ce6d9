// Calculation inputs: the image record, the scene summary, the preset table
// and the control settings read from the tree, and the photo check.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_calc.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

// Room for a whole tree key with its terminating zero. Keys are put together with snprintf, so a
// longer one is cut instead of running past the buffer.
constexpr size_t kKey = 160;

// Element i of a number or number-array node; false when absent.
bool Elem(ECParamNode* root, const char* key, uint32_t i, int64_t* out) {
  // A false return leaves *out untouched, so callers can preload a fallback. Node types outside
  // the switch, such as text or double arrays, count as absent here.
  ECParamNode* node = ECParam_Find(root, key);
  if (!node) return false;
  switch (node->type) {
    case EC_NODE_UINT:
      if (i != 0) return false;
      *out = node->value.u;
      return true;
    case EC_NODE_SINT:
      if (i != 0) return false;
      *out = node->value.i;
      return true;
    case EC_NODE_DOUBLE:
      // A scalar node acts as an array of one, so an index above 0 is absent. The cast cuts toward
      // zero: 2.9 gives 2 and -2.9 gives -2.
      if (i != 0) return false;
      *out = static_cast<int64_t>(node->value.d);
      return true;
    case EC_NODE_INTS:
    case EC_NODE_BUFFER:
      // The index is checked against the element count before the read. Both kinds hold 32-bit
      // items, but INTS widen with their sign and BUFFER without: all bits set gives -1 in one and
      // 4294967295 in the other.
      if (!node->data || i >= ECParam_GetElementCount(node, nullptr)) return false;
      *out = node->type == EC_NODE_INTS ? static_cast<const int32_t*>(node->data)[i]
                                        : static_cast<const uint32_t*>(node->data)[i];
      return true;
    default: return false;
  }
}

// The result can't tell a missing node from one that holds the fallback value. Where that matters,
// call Elem or Lab and test the returned flag.
int64_t Get(ECParamNode* root, const char* key, uint32_t i = 0, int64_t fallback = 0) {
  int64_t v = fallback;
  return Elem(root, key, i, &v) ? v : fallback;
}

// The arguments go straight to snprintf, so their types must match the format. The index i picks
// the element inside the node and is no part of the key; a missing value reads 0.
template <typename... A>
int64_t GetF(ECParamNode* root, uint32_t i, const char* fmt, A... args) {
  char key[kKey];
  std::snprintf(key, sizeof key, fmt, args...);
  return Get(root, key, i);
}

// Clamps in 64 bits before narrowing, so a large tree value ends at 255 instead of wrapping: 300
// gives 255, -5 gives 0.
int32_t Limit255(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// The weights add up to 128 and the shift divides by 128, so a grey keeps its value and inputs of
// 0 to 255 stay in that range. Pure green 255 gives 19380 >> 7 = 151.
int32_t Luma(int32_t r, int32_t g, int32_t b) { return (38 * r + 76 * g + 14 * b) >> 7; }

ECMatrixDesc Desc(const ECCalcSpace* s) { return ECMatrixDesc{s->rows, s->cols, s->matrix}; }

// Lab (8) through a converter made for one colour space.
struct Converter {
  // Owned by this object; null when creation failed, which turns each later conversion into a
  // false return.
  ECColorConverter* c = nullptr;
  bool wide = false;  // HSB comes out in 16-bit samples
  // The flag picks the kind of converter here and the matching convert call in Triple. The two
  // choices must stay paired, so wide is set once and not changed afterwards.
  Converter(const ECCalcSpace* s, bool hsb) : wide(hsb) {
    const ECMatrixDesc d = Desc(s);
    c = hsb ? ECColor_CreateInverse(&d, s->gamma) : ECColor_CreateInverseRGB(&d, s->gamma);
  }
  ~Converter() {
    if (c) ECColor_Destroy(c);
  }
  // A copy would hold the same handle, and both destructors would then destroy it.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // out: three components; false when the conversion failed.
  bool Triple(int64_t l, int64_t a, int64_t b, int32_t* out) const {
    if (!c) return false;
    auto convert = wide ? ECColor_ConvertTriple16 : ECColor_ConvertTriple8;
    return convert(c, static_cast<int32_t>(l), static_cast<int32_t>(a), static_cast<int32_t>(b),
                                  &out[0], &out[1], &out[2]) == 0;
  }
  // {Y, R, G, B}; with_y false keeps Y at 0.
  void Quad(int64_t l, int64_t a, int64_t b, int32_t* q, bool with_y = true) const {
    // The conversion goes into a local first, so q keeps its earlier contents when it fails.
    // Callers rely on that for their own start values.
    int32_t rgb[3] = {0, 0, 0};
    if (!Triple(l, a, b, rgb)) return;
    // The components are limited before the luminance is taken, because Luma reads them back from
    // q and needs them in 0 to 255.
    for (int k = 0; k < 3; ++k) q[k + 1] = Limit255(rgb[k]);
    q[0] = with_y ? Luma(q[1], q[2], q[3]) : 0;
  }
};

// Three channels ".0" to ".2" below a prefix, element i.
bool Lab(ECParamNode* root, const char* prefix, uint32_t i, int64_t* lab) {
  char key[kKey];
  for (int c = 0; c < 3; ++c) {
    // Prefixes are the analysis's own keys: a cut one is simply not found.
    if (std::snprintf(key, sizeof key, "%s.%c", prefix, static_cast<char>('0' + c)) >= static_cast<int>(sizeof key))
      return false;
    // Channels already read stay in lab when a later one is missing, so lab counts only after a
    // true return.
    if (!Elem(root, key, i, &lab[c])) return false;
  }
  return true;
}

// Leaves q as it was when a channel is missing or the conversion fails, so a summary field keeps
// whatever the caller put there.
void ReadLabQuad(ECParamNode* root, const Converter& conv, const char* prefix, uint32_t i, int32_t* q,
                 bool with_y = true) {
  int64_t lab[3];
  if (Lab(root, prefix, i, lab)) conv.Quad(lab[0], lab[1], lab[2], q, with_y);
}

// Multiplies before dividing, in 64 bits, and cuts the fraction: 50 of 200 gives 25, 1 of 200
// gives 0. A total of 0 gives 0 instead of a division by zero.
int32_t Share(uint32_t total, int64_t count) {
  return total == 0 ? 0 : static_cast<int32_t>(count * 100 / static_cast<int64_t>(total));
}

// ".Preset.ECParamP.<name>.Index" selects ".<name>.<n>".
int32_t PresetValue(ECParamNode* root, const char* name) {
  // Takes two lookups through one buffer. If MovieMode.Index holds 2, the value comes from
  // ".Preset.ECParamP.MovieMode.2". A missing index reads 0 and so selects alternative 0; a
  // missing value gives 0.
  char key[kKey];
  std::snprintf(key, sizeof key, ".Preset.ECParamP.%s.Index", name);
  const int64_t index = Get(root, key);
  std::snprintf(key, sizeof key, ".Preset.ECParamP.%s.%lld", name, static_cast<long long>(index));
  return static_cast<int32_t>(Get(root, key));
}

// The alternative of `value` that ".<index>.Index" names, n elements;
// missing elements read 0.
void PresetArray(ECParamNode* root, const char* index, const char* value, int64_t* out, uint32_t n) {
  // Index and value names are separate so that several arrays can follow one index. All n elements
  // of out are written, so a buffer reused between calls carries nothing over.
  char key[kKey];
  std::snprintf(key, sizeof key, ".Preset.ECParamP.%s.Index", index);
  const int64_t i = Get(root, key);
  std::snprintf(key, sizeof key, ".Preset.ECParamP.%s.%lld", value, static_cast<long long>(i));
  for (uint32_t k = 0; k < n; ++k) out[k] = Get(root, key, k);
}

// Lab triples of a preset into RGB (or HSB) triples.
void PresetTriples(ECParamNode* root, const char* name, const Converter& conv, int32_t (*out)[3], uint32_t n) {
  // Room for seven triples, which is the upper limit for n.
  int64_t v[21];
  PresetArray(root, name, name, v, n * 3);
  // The result of Triple is not looked at: without a converter the entries of out keep what they
  // held.
  for (uint32_t k = 0; k < n; ++k) conv.Triple(v[3 * k], v[3 * k + 1], v[3 * k + 2], out[k]);
}

// Reads the colour part of the preset for ECCalc_ReadPreset. One converter gives RGB and the other
// HSB, both built from the same space, so all colours here follow the space the caller read
// before.
void ReadColourPresets(ECParamNode* root, const ECCalcSpace* space, ECCalcPreset* p) {
  const Converter rgb(space, false);
  const Converter hsb(space, true);
  // This table and the three after it share one order, green, sky, skin, red. The index m ties
  // them to the rows of the preset arrays, so a change of order must be made in all four.
  static const char* const kStd[4] = {"GreenStd", "SkyStd", "SkinStd", "RedStd"};
  static const char* const kCoefficient[4] = {"GreenCoefficient", "SkyCoefficient", "SkinCoefficient",
                                              "RedCoefficient"};
  static const char* const kFilm[4] = {"FilmGreen", "FilmSky", "FilmSkin", "FilmRed"};
  static const char* const kArea[4] = {"MemGreen", "MemSky", "MemSkin", "MemRed"};
  // Scratch for each array in turn; 40 is the longest one read through it.
  int64_t v[40];
  for (int m = 0; m < 4; ++m) {
    PresetArray(root, kStd[m], kStd[m], v, 3);
    rgb.Quad(v[0], v[1], v[2], p->standard[m], false);
    p->coefficient[m] = PresetValue(root, kCoefficient[m]);
    PresetArray(root, kFilm[m], kFilm[m], v, 4);
    for (int k = 0; k < 4; ++k) p->film[m][k] = static_cast<int32_t>(v[k]);
  }
  PresetArray(root, "FaceWhiteThres", "FaceWhiteThres", v, 3);
  rgb.Quad(v[0], v[1], v[2], p->face_white, false);
  // Hue points: three arrays of 40 under one index, point k read as Lab.
  const struct {
    const char* index;
    const char* names[3];
    int32_t (*out)[3];
  } points[2] = {{"AttrHSB_BaseP", {"AttrHSB_H_BaseP", "AttrHSB_S_BaseP", "AttrHSB_B_BaseP"}, p->attr_base},
                 {"AttrHSB_Target", {"AttrHSB_H_Target", "AttrHSB_S_Target", "AttrHSB_B_Target"}, p->attr_target}};
  for (const auto& set : points) {
    int64_t c[3][40];
    // All three arrays go through the set's single index, so the parts of a point come from the
    // same alternative. Point k then takes element k of each array as its L, a and b.
    for (int k = 0; k < 3; ++k) PresetArray(root, set.index, set.names[k], c[k], 40);
    for (int k = 0; k < 40; ++k) hsb.Triple(c[0][k], c[1][k], c[2][k], set.out[k]);
  }
  static const char* const kHsbCoefficient[3] = {"HSB_H_Coefficient", "HSB_S_Coefficient", "HSB_B_Coefficient"};
  for (int k = 0; k < 3; ++k) {
    PresetArray(root, "HSB_Coefficient", kHsbCoefficient[k], v, 40);
    for (int i = 0; i < 40; ++i) p->hsb_coefficient[k][i] = static_cast<int32_t>(v[i]);
  }
  PresetTriples(root, "FaceRGBTarget", rgb, p->face_rgb_target, 7);
  PresetTriples(root, "FaceHSLBaseP", hsb, p->face_hsl_base, 7);
  PresetArray(root, "FaceRGBDist", "FaceRGBDist", v, 28);
  // 28 values laid out as seven rows of four: element 9 lands in row 2, column 1. Each row holds
  // the four break points that the portrait curve uses for one skin class.
  for (int i = 0; i < 28; ++i) p->face_rgb_dist[i / 4][i % 4] = static_cast<int32_t>(v[i]);
  PresetArray(root, "FaceRGBCoefficient", "FaceRGBCoefficient", v, 7);
  for (int i = 0; i < 7; ++i) p->face_rgb_coefficient[i] = static_cast<int32_t>(v[i]);
  // Colour areas: the hue of the first triple, the saturation of the
  // second, the brightness of the third, from the Start and End alternatives.
  char name[64];
  for (int m = 0; m < 4; ++m) {
    // Cleared for each area, so a triple that can't be converted for want of a converter gives 0
    // and not the previous area's value.
    int32_t out[2][3][3] = {};
    for (int side = 0; side < 2; ++side) {
      std::snprintf(name, sizeof name, "ColorArea.%s.%s", kArea[m], side == 0 ? "Start" : "End");
      PresetArray(root, name, name, v, 9);
      for (int t = 0; t < 3; ++t) hsb.Triple(v[3 * t], v[3 * t + 1], v[3 * t + 2], out[side][t]);
    }
    for (int c = 0; c < 3; ++c) {
      // The same c picks the triple and the component in it. Starts go to even slots and ends to
      // odd ones, so a row reads hue start, hue end, saturation start, saturation end, brightness
      // start, brightness end.
      p->color_area[m][2 * c] = out[0][c][c];
      p->color_area[m][2 * c + 1] = out[1][c][c];
    }
  }
}

}  // namespace

extern "C" {

// A missing tree or branch is no error: the call returns 0 and leaves the record as the caller set
// it. Only a null record fails.
int ECCalc_ReadBasicInfo(ECParamNode* root, ECCalcImage* image) {
  if (!image) return EC_CALC_BAD_ARG;
  if (!root || !ECParam_Find(root, ".BasicInfo")) return 0;
  image->org_width = static_cast<int32_t>(Get(root, ".BasicInfo.OrgImageWidth"));
  image->org_height = static_cast<int32_t>(Get(root, ".BasicInfo.OrgImageHeight"));
  image->width = static_cast<int32_t>(Get(root, ".BasicInfo.ImageWidth"));
  image->height = static_cast<int32_t>(Get(root, ".BasicInfo.ImageHeight"));
  const char* format = nullptr;
  ECParamEntry text[] = {{".BasicInfo.PixelFormat", EC_NODE_TEXT, {&format}}, {nullptr, 0, {nullptr}}};
  ECParam_ReadTable(root, text);
  image->pixel_format = format;
  image->matrix_cols = static_cast<int32_t>(Get(root, ".BasicInfo.ColorSpace.Matrix.colSize"));
  image->matrix_rows = static_cast<int32_t>(Get(root, ".BasicInfo.ColorSpace.Matrix.rowSize"));
  // The values are copied only up to the record's room.
  ECParamNode* m = ECParam_Find(root, ".BasicInfo.ColorSpace.Matrix.value");
  if (m && m->type == EC_NODE_DOUBLES && m->data) {
    // At most 16 doubles are taken, however many the node holds; with fewer, the rest of the
    // matrix keeps its earlier contents.
    const uint32_t n = std::min<uint32_t>(ECParam_GetElementCount(m, nullptr), 16);
    std::memcpy(image->matrix, m->data, n * sizeof(double));
  }
  ECParamNode* g = ECParam_Find(root, ".BasicInfo.ColorSpace.Gamma");
  if (g && g->type == EC_NODE_DOUBLE) image->gamma = g->value.d;
  return 0;
}

// Sets a complete sRGB D50 default first and then replaces matrix and gamma separately, each only
// when its node is usable. The caller therefore has a full space after any return of 0, even with
// a null root.
int ECCalc_ReadColorSpace(ECParamNode* root, ECCalcSpace* space) {
  if (!space) return EC_CALC_BAD_ARG;
  double m9[9];
  double gamma = 2.2;
  EC_SetSRGBD50(m9, &gamma);
  *space = ECCalcSpace{};
  space->rows = 3;
  space->cols = 3;
  std::memcpy(space->matrix, m9, sizeof m9);
  space->gamma = gamma;
  if (!root || !ECParam_Find(root, ".Control.ColorSpace")) return 0;
  const int64_t cols = Get(root, ".Control.ColorSpace.Matrix.colSize", 0, 3);
  const int64_t rows = Get(root, ".Control.ColorSpace.Matrix.rowSize", 0, 3);
  ECParamNode* m = ECParam_Find(root, ".Control.ColorSpace.Matrix.value");
  // Limiting both sizes to 1 to 4 keeps their product within the 16 places of the matrix.
  if (m && m->type == EC_NODE_DOUBLES && m->data && cols > 0 && rows > 0 && cols <= 4 && rows <= 4) {
    const uint32_t n = std::min<uint32_t>(ECParam_GetElementCount(m, nullptr), 16);
    // A matrix too short for its stated size is ignored as a whole: 3 by 3 with eight values
    // leaves the default matrix and its sizes in force.
    if (n >= static_cast<uint32_t>(cols * rows)) {
      // Clears the default values first; a 2 by 2 matrix would otherwise leave the default's fifth
      // to ninth numbers behind it.
      std::memset(space->matrix, 0, sizeof space->matrix);
      std::memcpy(space->matrix, m->data, n * sizeof(double));
      space->cols = static_cast<int32_t>(cols);
      space->rows = static_cast<int32_t>(rows);
    }
  }
  ECParamNode* g = ECParam_Find(root, ".Control.ColorSpace.Gamma");
  // Zero and negative gammas are refused and the default stays.
  if (g && g->type == EC_NODE_DOUBLE && g->value.d > 0.0) space->gamma = g->value.d;
  return 0;
}

// Fills the summary from the sampling results, then has the faces and extrema read. Colour fields
// whose keys are missing keep their contents, so the caller should hand in a summary with its
// start values set.
int ECCalc_ReadSummary(ECParamNode* root, const ECCalcSpace* space, ECCalcSummary* s) {
  if (!root || !space || !s) return EC_CALC_BAD_ARG;
  const Converter rgb(space, false);
  const Converter hsb(space, true);
  const char* cond = ".Sampling.ConditionHistogram";
  s->total = static_cast<uint32_t>(Get(root, ".Sampling.AbsoluteColorValue.0.TotalPixelNum"));
  ReadLabQuad(root, rgb, ".Sampling.AbsoluteColorValue.0.Max.5/1000", 0, s->highlight);
  ReadLabQuad(root, rgb, ".Sampling.AbsoluteColorValue.0.Min.2/1000", 0, s->shadow);
  s->y_deviation = Limit255(Get(root, ".Sampling.YHistogram.0.Std.0"));
  // The area arrays are read only for a 5 by 5 grid; otherwise area_mean and area_median stay
  // untouched. Element a of each channel belongs to area a.
  if (Get(root, ".Sampling.ConditionHistogram.10.AreaNumX") == 5 &&
      Get(root, ".Sampling.ConditionHistogram.10.AreaNumY") == 5) {
    for (uint32_t a = 0; a < EC_CALC_AREAS; ++a) {
      ReadLabQuad(root, rgb, ".Sampling.ConditionHistogram.10.LabAve", a, s->area_mean[a]);
      ReadLabQuad(root, rgb, ".Sampling.ConditionHistogram.10.LabMed", a, s->area_median[a]);
    }
  }
  char key[kKey];
  for (int e = 0; e < 5; ++e) {
    std::snprintf(key, sizeof key, "%s.%d.LabAve", cond, e);
    ReadLabQuad(root, rgb, key, 0, s->memory[e], false);
  }
  int64_t lab[3];
  int32_t h[3] = {0, 0, 0};
  if (Lab(root, ".Sampling.ConditionHistogram.5.LabAve", 0, lab) && hsb.Triple(lab[0], lab[1], lab[2], h))
    s->entry5_saturation = Limit255(h[1]);
  // Shares need the total read above; with a total of 0 none of them is written.
  if (s->total != 0) {
    for (int e = 0; e < 14; ++e) {
      // Entry 8 is worked out separately below. Entries 0, 10 and 11 get no share here, so those
      // slots keep the caller's values.
      if (e == 8 || e == 0 || e == 10 || e == 11) continue;
      s->share[e] = Share(s->total, GetF(root, 0, "%s.%d.TotalPixelNum", cond, e));
    }
    const int64_t t = s->total;
    // The share of pixels outside entry 8, unlike the others. It is cut only once, after the
    // subtraction: 255 of 1000 gives (100000 - 25500) / 1000 = 74, where 100 minus the cut share
    // would give 75.
    s->share[8] = static_cast<int32_t>((100 * t - 100 * GetF(root, 0, "%s.8.TotalPixelNum", cond)) / t);
  }
  s->y_tones = Limit255(Get(root, ".Sampling.YHistogram.0.BarCount.0"));
  for (int c = 0; c < 3; ++c) s->rgb_tones[c] = Limit255(GetF(root, 0, ".Sampling.Histogram.0.BarCount.%d", c));
  s->entry5_tones = Limit255(Get(root, ".Sampling.ConditionHistogram.5.BarCount.1"));
  // Stretches a tone of 0 to 255 to a hue of 0 to 359 degrees: 128 gives 45952 / 255 = 180. The
  // product is taken before the division to keep the precision.
  s->hue_top = static_cast<int32_t>(Get(root, ".Sampling.ConditionHistogram.11.Max.0/1000.0") * 359 / 255);
  s->hue_bottom = static_cast<int32_t>(Get(root, ".Sampling.ConditionHistogram.11.Min.0/1000.0") * 359 / 255);
  s->entry11_tones = static_cast<int32_t>(Get(root, ".Sampling.ConditionHistogram.11.BarCount.0"));
  // Extrema are read only when the faces succeeded, and the first error code is passed on. Fields
  // filled by then stay filled.
  int rc = ECCalc_ReadFaces(root, space, s);
  if (rc == 0) rc = ECCalc_ReadExtrema(root, s);
  return rc;
}

int ECCalc_ReadFaces(ECParamNode* root, const ECCalcSpace* space, ECCalcSummary* s) {
  if (!root || !space || !s) return EC_CALC_BAD_ARG;
  const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(Get(root, ".Sampling.FaceInfo.Num"), 0,
                                                               EC_CALC_MAX_FACES));
  // Reset before the allocation, so running out of memory or finding no face leaves a count of 0.
  s->face_count = 0;
  if (n == 0) return 0;
  // The array comes from the tree's own zone and is not freed here, so the summary must not use it
  // after that zone is gone.
  auto* faces = static_cast<ECCalcFace*>(
      ECMem_ZoneAlloc(ECParam_Zone(root), static_cast<uint32_t>(n * sizeof(ECCalcFace)), 0));
  if (!faces) return EC_CALC_NO_MEMORY;
  const Converter rgb(space, false);
  const char* base = ".Sampling.FaceInfo";
  char key[kKey];
  for (int32_t i = 0; i < n; ++i) {
    ECCalcFace& f = faces[i];
    for (uint32_t k = 0; k < 8; ++k) f.position[k] = static_cast<int32_t>(GetF(root, k, "%s.%d.CalcPosition", base, i));
    std::snprintf(key, sizeof key, "%s.%d.Color", base, i);
    int64_t lab[3];
    // The colour may be stored as one array of three elements or as three child nodes; the array
    // is tried first.
    if (Elem(root, key, 0, &lab[0]) && Elem(root, key, 1, &lab[1]) && Elem(root, key, 2, &lab[2]))
      rgb.Quad(lab[0], lab[1], lab[2], f.color);
    else
      ReadLabQuad(root, rgb, key, 0, f.color);  // one child per channel
    f.width = static_cast<int32_t>(GetF(root, 0, "%s.%d.CalcWidth", base, i));
    f.height = static_cast<int32_t>(GetF(root, 0, "%s.%d.CalcHeight", base, i));
    f.size = static_cast<int32_t>(GetF(root, 0, "%s.%d.CalcSize", base, i));
    f.direction = static_cast<int32_t>(GetF(root, 0, "%s.%d.Direction", base, i));
    f.confidence = static_cast<int32_t>(GetF(root, 0, "%s.%d.Confidence", base, i));
  }
  // The array is attached with its count only after each face has been filled, so the count never
  // runs ahead of the data.
  s->faces = faces;
  s->face_count = n;
  return 0;
}

int ECCalc_ReadExtrema(ECParamNode* root, ECCalcSummary* s) {
  if (!root || !s) return EC_CALC_BAD_ARG;
  // An array that the summary already has is used again, so repeated reads take no more zone
  // memory.
  if (!s->extrema) {
    s->extrema = static_cast<ECCalcExtrema*>(ECMem_ZoneAlloc(ECParam_Zone(root), 8 * sizeof(ECCalcExtrema), 0));
    if (!s->extrema) return EC_CALC_NO_MEMORY;
  }
  char prefix[80];
  char key[kKey];
  for (int e = 0; e < 2; ++e) {
    for (int ch = 0; ch < 4; ++ch) {
      // Eight records: two histogram entries with four channels each, Y first and then the three
      // of Histogram. Entry 1, channel 2 is record 6, read below
      // ".Sampling.Histogram.1.Extremum.1".
      ECCalcExtrema& x = s->extrema[e * 4 + ch];
      if (ch == 0)
        std::snprintf(prefix, sizeof prefix, ".Sampling.YHistogram.%d.Extremum.0", e);
      else
        std::snprintf(prefix, sizeof prefix, ".Sampling.Histogram.%d.Extremum.%d", e, ch - 1);
      for (int side = 0; side < 2; ++side) {
        const char* name = side == 0 ? "Maximal" : "Mininal";
        std::snprintf(key, sizeof key, "%s.%s.Num", prefix, name);
        // Limited to the room of the tone and pixel arrays. The limited number is also what gets
        // stored, so loops over max_count or min_count stay inside them.
        const int32_t n = static_cast<int32_t>(std::clamp<int64_t>(Get(root, key), 0, EC_CALC_MAX_EXTREMA));
        int32_t* tones = side == 0 ? x.max_tone : x.min_tone;
        uint32_t* pixels = side == 0 ? x.max_pixels : x.min_pixels;
        (side == 0 ? x.max_count : x.min_count) = n;
        for (int32_t i = 0; i < n; ++i) {
          tones[i] = static_cast<int32_t>(GetF(root, 0, "%s.%s.%d.Tone", prefix, name, i));
          pixels[i] = static_cast<uint32_t>(GetF(root, 0, "%s.%s.%d.PixelNum", prefix, name, i));
        }
      }
    }
  }
  return 0;
}

// Each setting is the alternative its own index names, 0 when missing. The space must be read
// beforehand, because HighLow and the colour presets are converted through it.
int ECCalc_ReadPreset(ECParamNode* root, const ECCalcSpace* space, ECCalcPreset* p) {
  if (!root || !space || !p) return EC_CALC_BAD_ARG;
  p->ystd_limit = PresetValue(root, "YstdLimit");
  {
    // Taken as Lab L with a = b = 128, kept as its luminance.
    const Converter rgb(space, false);
    // Starts at zero so that high_low becomes 0 when the conversion fails.
    int32_t q[4] = {0, 0, 0, 0};
    rgb.Quad(PresetValue(root, "HighLow"), 128, 128, q);
    p->high_low = q[0];
  }
  p->s_curve = PresetValue(root, "SCurveCoefficient");
  p->cb_coefficient = PresetValue(root, "CbCoefficient");
  p->satu_std = PresetValue(root, "SatuStd");
  p->sharpness_level_std = PresetValue(root, "SharpnessLevelStd");
  p->sharpness_thres_std = PresetValue(root, "SharpnessThresStd");
  p->face_brightness_min = PresetValue(root, "FaceBrightnessSMin");
  p->face_brightness_max = PresetValue(root, "FaceBrightnessSMax");
  p->face_cb_min = PresetValue(root, "FaceCbSMin");
  p->face_cb_max = PresetValue(root, "FaceCbSMax");
  p->face_brightness_coefficient = PresetValue(root, "FaceBrightnessCoefficient");
  p->face_cb_low_coefficient = PresetValue(root, "FaceCbLowCoefficient");
  p->okao_confidence_thres = PresetValue(root, "OkaoConfidenceThres");
  p->gamma_level = PresetValue(root, "GammaLevel");
  p->y_min_limit = PresetValue(root, "YMinLimit");
  p->y_max_limit = PresetValue(root, "YMaxLimit");
  p->wb_coefficient = PresetValue(root, "WbCoefficient");
  p->movie_mode = PresetValue(root, "MovieMode");
  ReadColourPresets(root, space, p);
  return 0;
}

int ECCalc_ReadControl(ECParamNode* root, ECCalcControl* c) {
  if (!c) return EC_CALC_BAD_ARG;
  auto get = [&](const char* name, int64_t fallback) {
    char key[kKey];
    std::snprintf(key, sizeof key, ".Control.Calculation.%s", name);
    // A null root gives the fallback for each setting, so the control record can be filled without
    // a tree.
    return static_cast<int32_t>(root ? Get(root, key, 0, fallback) : fallback);
  };
  c->custom_scene = get("CustomScene", 1);
  // Read as bits: scene 0 turns all off, 1 sets the low four, 2 the low two, and other values,
  // negative ones included, just the lowest. The fallback scene 1 gives 15.
  c->scene_switches = c->custom_scene == 0 ? 0 : c->custom_scene == 1 ? 15 : c->custom_scene == 2 ? 3 : 1;
  c->level = get("Level", 5);
  c->contrast = get("Contrast", 3);
  c->brightness = get("Brightness", 3);
  c->color_balance = get("ColorBalance", 3);
  c->saturation = get("Saturation", 3);
  c->sharpness = get("Sharpness", 3);
  c->mem_green = get("MemGreen", 0);
  c->mem_sky = get("MemSky", 0);
  c->mem_skin = get("MemSkin", 0);
  c->mem_red = get("MemRed", 0);
  c->color_info = get("ColorInfo", 0);
  c->white_mode = get("WhiteMode", 0);
  c->portrait_mode = get("PortraitMode", 1);
  c->exposure = 0.0;
  // Exposure is taken from a double node only; an integer node leaves it at 0.0.
  ECParamNode* x = root ? ECParam_Find(root, ".Control.Calculation.Exposure") : nullptr;
  if (x && x->type == EC_NODE_DOUBLE) c->exposure = x->value.d;
  return ECCalc_ReadColorSpace(root, &c->space);
}

// Returns 0 for a photo and otherwise the code of the first test that fails, so the order of the
// tests decides which reason the caller sees.
int ECCalc_CheckPhoto(const ECCalcContext* context) {
  if (!context || !context->summary) return EC_CALC_BAD_ARG;
  const ECCalcSummary& s = *context->summary;
  const int64_t t = s.total;
  // Limits are cut to whole pixels and compared with "greater than": a total of 1001 gives 250 and
  // 50, so a peak needs 251 or 51 pixels.
  const auto quarter = static_cast<uint32_t>(0.25 * static_cast<double>(t));
  const auto twentieth = static_cast<uint32_t>(0.05 * static_cast<double>(t));
  int32_t m25 = 0, m5 = 0;
  bool every_over_15 = s.extrema != nullptr;
  // Without extrema both counters stay 0 and the flag is false, so the two peak tests can't reject
  // the image.
  if (s.extrema) {
    for (int ch = 0; ch < 4; ++ch) {
      // Looks at the second histogram entry, records 4 to 7. The counters add up over its four
      // channels, and a peak above a quarter counts in both.
      const ECCalcExtrema& x = s.extrema[4 + ch];
      for (int32_t i = 0; i < x.max_count; ++i) {
        if (x.max_pixels[i] > quarter) ++m25;
        if (x.max_pixels[i] > twentieth) ++m5;
      }
      if (x.max_count <= 15) every_over_15 = false;
    }
  }
  // Comes before the test for an empty total. With a total of 0 both limits are 0, so each peak
  // that holds pixels counts, and NOT_PHOTO can be returned ahead of NO_TOTAL.
  if (m5 > 10) return EC_CALC_NOT_PHOTO;
  if (m25 > 2 && every_over_15) return EC_CALC_NOT_PHOTO;
  // Since share[8] is the part outside entry 8, a value below 25 means that more than 75 percent
  // of the pixels fell into that entry.
  if (t == 0 || s.share[8] < 25) return EC_CALC_NO_TOTAL;
  if (s.share[6] > 75) return EC_CALC_NOT_PHOTO;
  if (s.y_tones < 64 || s.rgb_tones[0] < 64 || s.rgb_tones[1] < 64 || s.rgb_tones[2] < 64) return EC_CALC_NOT_PHOTO;
  if (s.entry5_tones > 15) return s.share[9] <= 80 ? 0 : EC_CALC_FLAT;
  return EC_CALC_NOT_PHOTO;
}

}  // extern "C"
