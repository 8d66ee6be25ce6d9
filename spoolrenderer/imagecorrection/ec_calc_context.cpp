// Correction calculation around the analysis: controls, the context's
// preparation and release, the check run and the result tree.
#include "spoolrenderer/imagecorrection/ec_calc_context.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_memory.h"

namespace {

void* Block(ECZone* zone, uint32_t bytes) { return ECMem_ZoneAlloc(zone, bytes, 0); }

// The face and extrema arrays are reached through the summary, so they go before it. Pointers are
// set to null, which makes a second call harmless; the root is left to ECCalc_Release.
void FreeRecords(ECCalcContext* c) {
  if (c->summary) {
    if (c->summary->faces) ECMem_Free(c->summary->faces);
    if (c->summary->extrema) ECMem_Free(c->summary->extrema);
  }
  void* blocks[4] = {c->image, c->summary, c->preset, c->control};
  for (void* b : blocks)
    if (b) ECMem_Free(b);
  c->image = nullptr;
  c->summary = nullptr;
  c->preset = nullptr;
  c->control = nullptr;
}

// Every calculated value of one image.
struct Results {
  // The caller starts the whole struct at zero, and those zeros are what gets written when the
  // image is not corrected.
  int32_t shadow[4], highlight[4];
  int32_t contrast, brightness;
  // The work array only serves the tone shift step and is not written to the tree.
  int32_t shift[4], offset[4], work[4];
  int32_t saturation[4];
  int32_t gamma;
  int32_t channel_mix[4];
  int32_t mem[4][4];  // green, sky, skin, red
  int32_t sharpness, sharpness_threshold;
  int32_t hsb_count;
  int32_t portrait_count[4];
  int32_t portrait_in[40], portrait_out[40];
  ECCalcHuePoint hsb[2];
  ECCalcDodging dodging;
};

// The scene classes of Part of the run: classifier, faces, movie mode and
// the scene switches. False when the classifier fails.
bool DecideScene(ECCalcContext* c, const ECSceneNet* net) {
  ECCalcSummary& s = *c->summary;
  int32_t classes[4] = {0, 0, 0, 0};
  if (ECCalc_ClassifySceneWith(c, net, classes, nullptr) != 0) return false;
  // The portrait class is decided by the faces below, so whatever the classifier gave it is
  // dropped.
  classes[EC_CLASS_PORTRAIT] = 0;
  // Counts faces from the front and stops at the first one under the threshold: with a threshold
  // of 50, confidences 90, 70, 40, 60 give 2. The count therefore depends on the order of the
  // list. With color_info set, no face is accepted.
  int32_t accepted = 0;
  if (c->control->color_info == 0 && s.faces) {
    while (accepted < s.face_count && s.faces[accepted].confidence >= c->preset->okao_confidence_thres) ++accepted;
    if (accepted >= 1) classes[EC_CLASS_PORTRAIT] = 100;
  }
  // Movie mode overrides classifier, faces and switches and leaves only the normal class.
  if (c->preset->movie_mode != 0) {
    classes[EC_CLASS_NORMAL] = 100;
    classes[EC_CLASS_PORTRAIT] = classes[EC_CLASS_SCENERY] = classes[EC_CLASS_NIGHT] = 0;
  } else {
    const int32_t bits = c->control->scene_switches;
    // With no scene switched on, all four classes become zero, the normal one included.
    if (bits == 0) {
      std::fill(classes, classes + 4, 0);
    } else {
      if (!(bits & EC_SCENE_PORTRAIT)) classes[EC_CLASS_PORTRAIT] = 0;
      // A scene that was found but is switched off falls back to normal: scenery 100 without its
      // switch becomes normal 100. Portrait above is simply cleared, without this fallback.
      if (classes[EC_CLASS_SCENERY] > 0 && !(bits & EC_SCENE_SCENERY)) {
        classes[EC_CLASS_SCENERY] = 0;
        classes[EC_CLASS_NORMAL] = 100;
      } else if (classes[EC_CLASS_NIGHT] > 0 && !(bits & EC_SCENE_NIGHT)) {
        classes[EC_CLASS_NIGHT] = 0;
        classes[EC_CLASS_NORMAL] = 100;
      }
    }
  }
  // Stored even where movie mode or the switches cleared the portrait class, so the face count and
  // the class can differ.
  s.confident_faces = accepted;
  std::copy(classes, classes + 4, s.classes);
  return true;
}

// The calculators in their order.
bool Calculate(ECCalcContext* c, Results& r) {
  // The order is part of the result: where a value has an Apply call, it goes back into the
  // context before the next calculator runs. The first failure ends the run, and the caller then
  // discards the partly filled record.
  if (ECCalc_PrepareLevels(c) != 0) return false;
  if (ECCalc_Level(c, r.shadow, r.highlight) != 0) return false;
  if (ECCalc_ApplyLevel(c, r.shadow, r.highlight) != 0) return false;
  if (ECCalc_Contrast(c, &r.contrast) != 0 || ECCalc_ApplyContrast(c, r.contrast) != 0) return false;
  if (ECCalc_Brightness(c, &r.brightness) != 0 || ECCalc_ApplyBrightness(c, r.brightness) != 0) return false;
  // Colour balance has no field of its own. It works on the highlight values of the level step,
  // and that array is later written as Level.Highlight.
  if (ECCalc_ColorBalance(c, r.highlight) != 0 || ECCalc_ApplyColorBalance(c, r.highlight) != 0) return false;
  if (ECCalc_ToneShift(c, r.shift, r.offset, r.work) != 0) return false;
  if (ECCalc_ApplyToneShift(c, r.shift, r.offset) != 0) return false;
  if (ECCalc_Saturation(c, r.saturation) != 0) return false;
  if (ECCalc_Gamma(c, &r.gamma) != 0 || ECCalc_ApplyGamma(c, r.gamma) != 0) return false;
  if (ECCalc_ChannelMix(c, r.channel_mix) != 0) return false;
  // The memory colours must be known before dodging, which takes green, sky and red as input.
  if (ECCalc_MemGreen(c, r.mem[0]) != 0 || ECCalc_MemSky(c, r.mem[1]) != 0 || ECCalc_MemSkin(c, r.mem[2]) != 0 ||
      ECCalc_MemRed(c, r.mem[3]) != 0)
    return false;
  int32_t count[3];
  if (ECCalc_HuePoints(c, count, r.hsb) != 0) return false;
  // Only the first of the three counts is used; WriteTree puts zeros in the places of the other
  // two.
  r.hsb_count = count[0];
  if (ECCalc_Dodging(c, &r.dodging, r.mem[0], r.mem[1], r.mem[3]) != 0) return false;
  if (ECCalc_ApplyDodging(c, &r.dodging) != 0) return false;
  if (ECCalc_PortraitCurve(c, r.portrait_count, r.portrait_in, r.portrait_out) != 0) return false;
  if (ECCalc_Sharpness(c, &r.sharpness, &r.sharpness_threshold) != 0) return false;
  return true;
}

// The values sit in the caller's short-lived record, so the tree gets its own copy from the zone.
int32_t* Ints(ECZone* zone, const int32_t* v, uint32_t n) {
  auto* b = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, n * 4, 1));
  if (b) std::memcpy(b, v, n * 4);
  return b;
}

// Once the key is set the block belongs to the tree; only a failed set leaves it to be freed here.
bool PutInts(ECParamNode* root, const char* key, const int32_t* v, uint32_t n) {
  int32_t* b = Ints(ECParam_Zone(root), v, n);
  if (!b) return false;
  if (ECParam_SetIntArrayByKey(root, key, b) != 0) {
    ECMem_Free(b);
    return false;
  }
  return true;
}

bool PutInt(ECParamNode* root, const char* key, int32_t v) { return ECParam_SetSInt(root, key, v) == 0; }

// Stops at the first value that cannot be written and reports false. What was written before stays
// in the tree, so a false result means an incomplete branch.
bool WriteTree(ECParamNode* root, const Results& r) {
  bool ok = PutInts(root, ".Manual.Level.Shadow", r.shadow, 4) && PutInts(root, ".Manual.Level.Highlight", r.highlight, 4) &&
            PutInt(root, ".Manual.Contrast", r.contrast) && PutInt(root, ".Manual.Brightness", r.brightness) &&
            PutInts(root, ".Manual.ToneCurve.Shift", r.shift, 4) && PutInts(root, ".Manual.ToneCurve.Offset", r.offset, 4) &&
            PutInts(root, ".Manual.Saturation", r.saturation, 4) &&
            PutInt(root, ".Manual.Sharpness.Sharpness", r.sharpness) &&
            PutInt(root, ".Manual.Sharpness.Threshold", r.sharpness_threshold) &&
            PutInts(root, ".Manual.MemGreen", r.mem[0], 4) && PutInts(root, ".Manual.MemSky", r.mem[1], 4) &&
            PutInts(root, ".Manual.MemSkin", r.mem[2], 4) && PutInts(root, ".Manual.MemRed", r.mem[3], 4) &&
            PutInt(root, ".Manual.Gamma", r.gamma) && PutInts(root, ".Manual.ChannelMix", r.channel_mix, 4) &&
            PutInt(root, ".Manual.NoiseReduction", 0);
  const int32_t points[3] = {r.hsb_count, 0, 0};
  // The Param and Dodging nodes are created even when no hue point follows, so both exist whatever
  // the count is.
  ok = ok && PutInts(root, ".Manual.HSB.PointNum", points, 3) && ECParam_FindOrCreate(root, ".Manual.HSB.Param") &&
       ECParam_FindOrCreate(root, ".Manual.Dodging") &&
       PutInts(root, ".Manual.PortraitToneCurve.PointNum", r.portrait_count, 4) &&
       PutInts(root, ".Manual.PortraitToneCurve.Input", r.portrait_in, 40) &&
       PutInts(root, ".Manual.PortraitToneCurve.Output", r.portrait_out, 40);
  if (!ok) return false;
  char key[96];
  // These names pair by position with the values in v below, for example index 3 is minH and
  // p.min_h. A change to one list needs the same change in the other.
  static const char* const kPoint[16] = {"hue",       "saturation", "brightness", "minH",      "maxH",
                                         "minS",      "maxS",       "minB",       "maxB",      "infH1Size",
                                         "infH2Size", "infS1Size",  "infS2Size",  "infB1Size", "infB2Size",
                                         "attribute"};
  // The record has room for two points, so the loop is bounded by that as well as by the
  // calculated count.
  for (int32_t j = 0; j < r.hsb_count && j < 2; ++j) {
    const ECCalcHuePoint& p = r.hsb[j];
    const int32_t v[16] = {p.hue,   p.saturation, p.brightness, p.min_h,  p.max_h,  p.min_s,  p.max_s,  p.min_b,
                           p.max_b, p.inf_h1,     p.inf_h2,     p.inf_s1, p.inf_s2, p.inf_b1, p.inf_b2, p.attribute};
    for (int f = 0; f < 16; ++f) {
      std::snprintf(key, sizeof key, ".Manual.HSB.Param.%d.%s", static_cast<int>(j), kPoint[f]);
      if (!PutInt(root, key, v[f])) return false;
    }
  }
  const ECCalcDodging& d = r.dodging;
  // The rotations are stored in the order Z, Y, X, so rotation[0] is written as rotation.Z.
  const int32_t values[10] = {d.rotation[0], d.rotation[1], d.rotation[2], d.offset_x,  d.offset_y,
                              d.radius_xb,   d.radius_xt,   d.radius_yb,   d.radius_yt, d.radius_z};
  static const char* const kDodging[] = {".rotation.Z", ".rotation.Y", ".rotation.X", ".offset.X", ".offset.Y",
                                         ".radius.XB",  ".radius.XT",  ".radius.YB",  ".radius.YT", ".radius.Z"};
  for (int i = 0; i < 10; ++i) {
    std::snprintf(key, sizeof key, ".Manual.Dodging%s", kDodging[i]);
    if (!PutInt(root, key, values[i])) return false;
  }
  return PutInts(root, ".Manual.Dodging.ToneCurve.PointNum", d.counts, 2) &&
         PutInts(root, ".Manual.Dodging.ToneCurve.Input", &d.input[0][0], 20) &&
         PutInts(root, ".Manual.Dodging.ToneCurve.Output", &d.output[0][0], 20);
}

// Without a summary all counts and classes are written as zero, so the keys exist for uncorrected
// images too.
bool WriteScene(ECParamNode* root, const ECCalcSummary* s) {
  const int32_t zero[4] = {0, 0, 0, 0};
  const int32_t* classes = s ? s->classes : zero;
  return PutInt(root, ".Calculation.FaceInfo.Num", s ? s->confident_faces : 0) &&
         PutInt(root, ".Calculation.SceneInfo.Confidence.Standard", classes[EC_CLASS_NORMAL]) &&
         PutInt(root, ".Calculation.SceneInfo.Confidence.Portrait", classes[EC_CLASS_PORTRAIT]) &&
         PutInt(root, ".Calculation.SceneInfo.Confidence.Scenery", classes[EC_CLASS_SCENERY]) &&
         PutInt(root, ".Calculation.SceneInfo.Confidence.Night", classes[EC_CLASS_NIGHT]);
}

}  // namespace

extern "C" {

// Returns 0 when the controls are written, -1 on failure and 1 when the image is to be left alone:
// both markers are 1 and color_info is 0. In that last case nothing has been written. A null info
// is accepted and counts as having no shooting record.
int ECCalc_WriteControls(const ECImageInfo* info, const ECOptions* options, ECParamNode* root) {
  if (!root || !options) return -1;
  const auto* shoot = info ? static_cast<const ECShootingInfo*>(info->shooting) : nullptr;
  const bool marked = shoot && shoot->marker1 == 1 && shoot->marker2 == 1;
  if (options->color_info == 0 && marked) return 1;
  const struct {
    const char* key;
    int32_t value;
  } keys[] = {{".Control.Calculation.CustomScene", options->custom_scene},
              {".Control.Calculation.Level", options->level},
              {".Control.Calculation.Brightness", options->brightness},
              {".Control.Calculation.Contrast", options->contrast},
              {".Control.Calculation.ColorBalance", options->color_balance},
              {".Control.Calculation.Saturation", options->saturation},
              {".Control.Calculation.Sharpness", options->sharpness},
              {".Control.Calculation.MemGreen", options->mem_green},
              {".Control.Calculation.MemSky", options->mem_sky},
              {".Control.Calculation.MemSkin", options->mem_skin},
              {".Control.Calculation.MemRed", options->mem_red},
              {".Control.Calculation.ColorInfo", options->color_info}};
  for (const auto& k : keys)
    if (ECParam_SetSInt(root, k.key, k.value) != 0) return -1;
  const bool present = shoot && shoot->present != 0;
  // White mode needs a present record without both markers, a valid flag of exactly 1 and bit 0 of
  // the white bits. One missing condition gives 0.
  const int32_t white = present && !marked && shoot->white_valid == 1 && (shoot->white_bits & 1) ? 1 : 0;
  if (ECParam_SetSInt(root, ".Control.Calculation.WhiteMode", white) != 0) return -1;
  // Remains zero without a present record, without the valid flag or with a zero denominator.
  double exposure = 0.0;
  // 64-bit division: the smallest numerator over -1 stays defined.
  if (present && shoot->exposure_valid != 0 && shoot->exposure_den != 0)
    exposure = static_cast<double>(static_cast<int64_t>(shoot->exposure_num) / shoot->exposure_den);
  ECParamNode* node = ECParam_FindOrCreate(root, ".Control.Calculation.Exposure");
  if (!node) return -1;
  // The old value is cleared while the node's type still describes it; only then is the type
  // changed.
  ECParam_ClearValue(node);
  node->type = EC_NODE_DOUBLE;
  node->value.d = exposure;
  return 0;
}

// Needs a finished sampling: the status node must exist and CalcCompletion must be 1. Refusals up
// to that point leave the context untouched, so it has to be zeroed before the call if it will be
// released afterwards. A context still holding records must be released first, since its pointers
// are overwritten.
int ECCalc_Prepare(ECParamNode* root, ECCalcContext* c) {
  if (!c || !root || !ECParam_Find(root, ".Sampling.Status")) return EC_CALC_BAD_ARG;
  ECParamNode* done = ECParam_Find(root, ".Sampling.Status.CalcCompletion");
  if (!done || ECParam_GetInt(root, ".Sampling.Status.CalcCompletion", nullptr) != 1) return EC_CALC_NOT_READY;
  ECZone* zone = ECParam_Zone(root);
  *c = ECCalcContext{};
  c->image = static_cast<ECCalcImage*>(Block(zone, sizeof(ECCalcImage)));
  c->summary = static_cast<ECCalcSummary*>(Block(zone, sizeof(ECCalcSummary)));
  c->preset = static_cast<ECCalcPreset*>(Block(zone, sizeof(ECCalcPreset)));
  c->control = static_cast<ECCalcControl*>(Block(zone, sizeof(ECCalcControl)));
  // All four records or none: the ones that did succeed are freed, and the context keeps no root.
  if (!c->image || !c->summary || !c->preset || !c->control) {
    FreeRecords(c);
    return EC_CALC_NO_MEMORY;
  }
  ECCalc_ReadBasicInfo(root, c->image);
  ECCalcSpace space{};
  if (ECCalc_ReadColorSpace(root, &space) == 0) ECCalc_ReadSummary(root, &space, c->summary);
  ECCalc_ReadPreset(root, &space, c->preset);
  ECCalc_ReadControl(root, c->control);
  // The context holds its own reference to the tree, given back in ECCalc_Release.
  ECMem_Retain(root);
  c->root = root;
  // Set last; the check and the calculation refuse a context in another state.
  c->summary->state = 1;
  return 0;
}

// On success marks the image as correctable, which WriteResultsWith requires before it calculates
// anything. The four listed codes reach the caller as they are, and others are folded into
// EC_CALC_FAILED.
int ECCalc_CheckStep(ECCalcContext* c) {
  if (!c || !c->summary) return EC_CALC_BAD_ARG;
  if (c->summary->state != 1) return EC_CALC_NOT_READY;
  const int rc = ECCalc_CheckPhoto(c);
  if (rc == 0) {
    c->summary->correctable = 1;
    return 0;
  }
  return rc == EC_CALC_BAD_ARG || rc == EC_CALC_NOT_PHOTO || rc == EC_CALC_NO_TOTAL || rc == EC_CALC_FLAT
             ? rc
             : EC_CALC_FAILED;
}

// Runs only the photo check. The correction values themselves are worked out later, in
// ECCalc_WriteResultsWith.
int ECCalc_Compute(ECCalcContext* c) {
  if (!c || !c->summary) return EC_CALC_BAD_ARG;
  if (c->summary->state != 1) return EC_CALC_NOT_READY;
  const int rc = ECCalc_CheckStep(c);
  if (rc == 0 || rc == EC_CALC_BAD_ARG || rc == EC_CALC_NOT_PHOTO || rc == EC_CALC_NO_TOTAL || rc == EC_CALC_FLAT)
    return rc;
  return EC_CALC_FAILED;
}

ECParamNode* ECCalc_WriteResults(ECCalcContext* c, ECParamNode* root) {
  return ECCalc_WriteResultsWith(c, root, nullptr);
}

// An image that failed the check or has an incomplete context still gets a full set of keys, all
// values zero. When the scene or a calculator fails, null is returned before the tree is touched;
// when a write fails, null is returned with part of it filled.
ECParamNode* ECCalc_WriteResultsWith(ECCalcContext* c, ECParamNode* root, const ECSceneNet* net) {
  Results r{};
  const bool ran = c && c->summary && c->preset && c->control && c->image && c->root && c->summary->correctable == 1;
  if (ran) {
    // A null net selects the built-in one, which is how ECCalc_WriteResults calls it.
    if (!DecideScene(c, net ? net : ECCalc_BuiltInSceneNet())) return nullptr;
    if (!Calculate(c, r)) return nullptr;
  }
  // Tested after the calculation, so a null root still leaves the scene classes and face count in
  // the summary.
  if (!root) return nullptr;
  if (!WriteTree(root, r)) return nullptr;
  if (!WriteScene(root, ran ? c->summary : nullptr)) return nullptr;
  return ECParam_Find(root, ".Manual");
}

// Accepts null, a zeroed context and a second call. The records come from the zone of the root, so
// they are freed while the context still holds its reference to the tree.
void ECCalc_Release(ECCalcContext* c) {
  if (!c) return;
  FreeRecords(c);
  if (c->root) ECParam_Release(c->root);
  c->root = nullptr;
}

}  // extern "C"
