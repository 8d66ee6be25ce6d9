// The manual parameter record: reading, finishing and the parameter data
// adjustments.
#include "spoolrenderer/imagecorrection/ec_manual.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kCalculatedSlot = 0;
constexpr int32_t kCalculatedPoints = 8;
// Adjustment points are cut to eight, slots 8 to 15, so they cannot run into the parameter data
// points that start at 17.
constexpr int32_t kAdjustmentSlot = 8;
constexpr int32_t kDataSlot = 17;

int32_t Limit(int32_t v, int32_t lo, int32_t hi) { return std::clamp(v, lo, hi); }

void Limit4(int32_t* v, int32_t lo, int32_t hi) {
  for (int i = 0; i < 4; ++i) v[i] = Limit(v[i], lo, hi);
}

// Copies at most `capacity` elements of an integer array node.
void ReadInts(ECParamNode* root, const char* key, int32_t* dest, uint32_t capacity) {
  // A missing node or one of another type leaves dest as it was, which is zero here because
  // EC_ReadManualParams clears the record first. A short array fills just the front elements.
  ECParamNode* node = ECParam_Find(root, key);
  if (!node || node->type != EC_NODE_INTS || !node->data) return;
  const uint32_t count = std::min(ECParam_GetElementCount(node, nullptr), capacity);
  std::memcpy(dest, node->data, static_cast<size_t>(count) * sizeof(int32_t));
}

int32_t ReadSInt(ECParamNode* root, const char* key) { return ECParam_GetSInt(root, key, nullptr); }

// One bound pair of an HSB point from four bounds; hue differences wrap.
void Bounds(const int32_t* b, bool hue, int32_t* min, int32_t* max, int32_t* inf1, int32_t* inf2) {
  *min = b[1];
  *max = b[2];
  *inf1 = b[1] - b[0];
  *inf2 = b[3] - b[2];
  // A hue span may cross 0 degrees: an outer start of 350 and an inner start of 10 give -340,
  // which becomes a width of 20.
  if (hue && *inf1 < 0) *inf1 += 360;
  if (hue && *inf2 < 0) *inf2 += 360;
}

}  // namespace

extern "C" {

// Takes a base level from the shooting information, or 3 without it, shifts it by the image size
// and lets a scene setting override the result.
int ECCalc_NoiseLevel(int32_t dim1, int32_t dim2, const ECOptions* options, const ECShootingInfo* shooting,
                      int32_t mode, int32_t* level) {
  if (dim2 <= 0 || !options || !level) return -1;
  if (options->nr_level == 0) {
    *level = 0;
    return 0;
  }
  int32_t d = 3;
  bool sized = true;
  if (shooting && shooting->present == 1) {
    // The sensitivity steps depend on the mode: a value of 1600 gives 3 in mode 0 but 4 in mode 1,
    // and mode 1 does not go below 3.
    if (shooting->noise_value_valid == 1) {
      const uint32_t v = shooting->noise_value;
      if (mode == 1) {
        d = v <= 800 ? 3 : (v <= 3200 ? 4 : 5);
      } else {
        d = v <= 200 ? 0 : (v <= 400 ? 1 : (v <= 800 ? 2 : (v <= 3200 ? 3 : 4)));
      }
    }
    if (shooting->noise_mode_valid == 1) {
      // The noise mode can raise the level to a floor of 3 or 4 but does not lower a higher one.
      if (shooting->noise_mode == 1) d = std::max(d, 3);
      if (shooting->noise_mode == 2) d = std::max(d, 4);
    }
    // A level of 0 found from the shooting information skips the size step; otherwise an image
    // over 3600 would be raised to 1.
    sized = d != 0;
  }
  if (sized) {
    // The longer side shifts the level. With the default of 3, 640 x 480 gives 1, 3000 x 2000
    // stays at 3 and 4000 x 3000 gives 4.
    const int32_t m = std::max(dim1, dim2);
    if (m <= 800) {
      d -= 2;
    } else if (m <= 1700) {
      d -= 1;
    } else if (m > 3600) {
      d += 1;
    }
    d = Limit(d, 0, 5);
  }
  // This comes after the size step so that the size cannot move the forced 4; a level of 5 is
  // kept.
  if (options->custom_scene == 12 && d != 5) d = 4;
  *level = d;
  return 0;
}

// Uses the longer side alone, without shooting information: 1600 x 1200 falls in the band up to
// 2200 and gives 3. A zero nr_level switches the result to 0.
int ECCalc_SizeLevel(int32_t dim1, int32_t dim2, const ECOptions* options, int32_t* level) {
  if (dim2 <= 0 || !options || !level) return -1;
  if (options->nr_level == 0) {
    *level = 0;
    return 0;
  }
  const uint32_t m = std::max(static_cast<uint32_t>(dim1), static_cast<uint32_t>(dim2));
  *level = m <= 400 ? 1 : (m <= 1000 ? 2 : (m <= 2200 ? 3 : (m <= 3600 ? 4 : 5)));
  return 0;
}

// The order matters: levels first, then the limits, then the image's adjustment record. The deltas
// are added after limiting, so a brightness of 45 with a delta of 10 ends at 55.
int EC_ClampManualParams(const ECImageInfo* info, const ECGridOptions*, const ECOptions* options,
                         ECManualParams* m) {
  if (!options || !m) return -1;
  const int32_t width = info ? info->width2 : 0;
  const int32_t height = info ? info->height2 : 0;
  int32_t level = 0;
  // Whatever noise level the tree supplied is replaced here; it stays 0 without image information
  // or when the level cannot be calculated.
  m->noise_level = 0;
  if (width > 0 && ECCalc_NoiseLevel(width, height, options, static_cast<const ECShootingInfo*>(info->shooting), 0,
                                     &level) == 0) {
    m->noise_level = level;
  }
  level = 0;
  m->filter2_level = 0;
  if (width > 0 && ECCalc_SizeLevel(width, height, options, &level) == 0) m->filter2_level = static_cast<uint8_t>(level);

  for (int32_t* v : {&m->brightness, &m->contrast, &m->gamma, &m->sharpness, &m->sharpness_threshold, &m->noise_level})
    *v = Limit(*v, -50, 50);
  // The memory colours green, sky, skin and red are not limited here, while the channel mix has
  // its own wider range.
  for (int32_t* v : {m->highlight, m->shadow, m->tone_shift, m->tone_offset, m->saturation}) Limit4(v, -50, 50);
  Limit4(m->mix, -70, 70);

  const auto* a = info ? static_cast<const ECAdjustment*>(info->adjustment) : nullptr;
  if (!a) return 0;
  m->brightness += a->brightness;
  m->contrast += a->contrast;
  for (int i = 0; i < 4; ++i) {
    m->highlight[i] += a->highlight[i];
    m->shadow[i] += a->shadow[i];
  }
  // The order of these pointers must match the rows of ECAdjustment.memory: green, sky, skin, red.
  int32_t* memory[4] = {m->green, m->sky, m->skin, m->red};
  // The record holds three channels, which go to elements 1 to 3; element 0 of these arrays keeps
  // its value. Highlight and shadow above have deltas for element 0 too.
  for (int c = 0; c < 3; ++c) {
    m->tone_shift[c + 1] += a->tone[c][0];
    m->tone_offset[c + 1] += a->tone[c][1];
    m->saturation[c + 1] += a->saturation[c];
    for (int k = 0; k < 4; ++k) memory[k][c + 1] += a->memory[k][c];
  }
  m->sharpness += a->sharpness;
  m->sharpness_threshold += a->sharpness_threshold;
  // An explicit level in the record replaces the calculated one instead of adding to it, and comes
  // after the limits, so it can be anything from 0 to 255.
  if ((a->nr_flag & 0xFF) == 1 && a->nr_guard == 0) m->noise_level = a->nr_level & 0xFF;

  const int32_t n = Limit(a->hsb_count, 0, 8);
  m->hsb_counts[1] = n;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t* p = a->hsb[k];
    // These points are assigned, not added, so a second pass over the same record gives the same
    // slots. The attribute field is left alone.
    ECHSBPoint& q = m->hsb[kAdjustmentSlot + k];
    q.hue = p[0];
    q.saturation = p[1];
    q.brightness = p[2];
    // After the three centre values come four bounds per component, so hue starts at index 3,
    // saturation at 7 and brightness at 11. Only hue is circular.
    Bounds(p + 3, true, &q.min_h, &q.max_h, &q.inf_h1, &q.inf_h2);
    Bounds(p + 7, false, &q.min_s, &q.max_s, &q.inf_s1, &q.inf_s2);
    Bounds(p + 11, false, &q.min_b, &q.max_b, &q.inf_b1, &q.inf_b2);
  }

  // One non-empty list is enough to replace the calculated portrait curves as a whole; channels
  // whose list is empty then end with a count of 0. Without such a list the calculated curves
  // remain.
  bool portrait = false;
  for (const ECAdjustPortrait& g : a->portrait) portrait = portrait || (g.count & 0xFF) > 0;
  if (portrait) {
    std::memset(m->portrait_in, 0, sizeof m->portrait_in);
    std::memset(m->portrait_out, 0, sizeof m->portrait_out);
    m->portrait_counts[0] = 0;
    for (int g = 1; g <= 3; ++g) {
      // The count sits in the low byte and is cut to the curve's capacity, because the curves lie
      // back to back and a longer one would run into the next.
      const int32_t count = std::min(a->portrait[g - 1].count & 0xFF, static_cast<int32_t>(EC_PORTRAIT_SLOTS));
      m->portrait_counts[g] = static_cast<uint8_t>(count);
      for (int32_t i = 0; i < count; ++i) {
        m->portrait_in[EC_PORTRAIT_SLOTS * g + i] = a->portrait[g - 1].pairs[i][0];
        m->portrait_out[EC_PORTRAIT_SLOTS * g + i] = a->portrait[g - 1].pairs[i][1];
      }
    }
  }
  for (int c = 0; c < 3; ++c) m->mix[c + 1] += a->mix[c];
  return 0;
}

// Clears the record, fills it from tables of keys and destinations, reads the calculated HSB
// points and hands over to EC_ClampManualParams, whose result it returns.
int EC_ReadManualParams(const ECImageInfo* info, const ECParamBlock* params, const ECOptions* options,
                        ECManualParams* m) {
  if (!info) return 1102;
  if (!params) return 1103;
  if (!options) return 1105;
  if (!m) return 1106;
  std::memset(m, 0, sizeof *m);
  ECParamNode* root = params->root;
  if (!root) return 1103;

  struct Array {
    const char* key;
    int32_t* dest;
    uint32_t capacity;
  };
  // The record keeps these counts as bytes while ReadInts writes 32-bit integers, so they pass
  // through a local array.
  int32_t portrait_counts[4] = {};
  // Each capacity must match the length of its destination, since it is the bound that ReadInts
  // copies by.
  const Array arrays[] = {
      {".Manual.Level.Shadow", m->shadow, 4},
      {".Manual.Level.Highlight", m->highlight, 4},
      {".Manual.ToneCurve.Shift", m->tone_shift, 4},
      {".Manual.ToneCurve.Offset", m->tone_offset, 4},
      {".Manual.Saturation", m->saturation, 4},
      {".Manual.MemGreen", m->green, 4},
      {".Manual.MemSky", m->sky, 4},
      {".Manual.MemSkin", m->skin, 4},
      {".Manual.MemRed", m->red, 4},
      {".Manual.ChannelMix", m->mix, 4},
      {".Manual.HSB.PointNum", m->hsb_counts, 3},
      {".Manual.PortraitToneCurve.PointNum", portrait_counts, 4},
      {".Manual.PortraitToneCurve.Input", m->portrait_in, 4 * EC_PORTRAIT_SLOTS},
      {".Manual.PortraitToneCurve.Output", m->portrait_out, 4 * EC_PORTRAIT_SLOTS},
      {".Manual.Dodging.ToneCurve.PointNum", m->dodge_counts, 2},
      {".Manual.Dodging.ToneCurve.Input", m->dodge_in, 2 * EC_DODGE_SLOTS},
      {".Manual.Dodging.ToneCurve.Output", m->dodge_out, 2 * EC_DODGE_SLOTS},
  };
  for (const Array& a : arrays) ReadInts(root, a.key, a.dest, a.capacity);
  for (int i = 0; i < 4; ++i) m->portrait_counts[i] = static_cast<uint8_t>(portrait_counts[i]);

  struct Value {
    const char* key;
    int32_t* dest;
  };
  const Value values[] = {
      {".Manual.Contrast", &m->contrast},
      {".Manual.Brightness", &m->brightness},
      {".Manual.Sharpness.Sharpness", &m->sharpness},
      {".Manual.Sharpness.Threshold", &m->sharpness_threshold},
      {".Manual.Gamma", &m->gamma},
      {".Manual.NoiseReduction", &m->noise_level},
      {".Manual.Dodging.rotation.Z", &m->dodge_rotation[0]},
      {".Manual.Dodging.rotation.Y", &m->dodge_rotation[1]},
      {".Manual.Dodging.rotation.X", &m->dodge_rotation[2]},
      {".Manual.Dodging.offset.X", &m->dodge_offset_x},
      {".Manual.Dodging.offset.Y", &m->dodge_offset_y},
      {".Manual.Dodging.radius.XB", &m->radius_xb},
      {".Manual.Dodging.radius.XT", &m->radius_xt},
      {".Manual.Dodging.radius.YB", &m->radius_yb},
      {".Manual.Dodging.radius.YT", &m->radius_yt},
      {".Manual.Dodging.radius.Z", &m->radius_z},
  };
  for (const Value& v : values) *v.dest = ReadSInt(root, v.key);

  // Calculated points take slots 0..7: the adjustment (8..) and parameter
  // data (17..) points follow them.
  const int32_t n = std::min(m->hsb_counts[0], kCalculatedPoints);
  // The order must match the fields array in the loop below, as both are walked by the same index.
  static const char* const kPointKeys[16] = {"hue",       "saturation", "brightness", "minH",      "maxH",
                                             "minS",      "maxS",       "minB",       "maxB",      "infH1Size",
                                             "infH2Size", "infS1Size",  "infS2Size",  "infB1Size", "infB2Size",
                                             "attribute"};
  for (int32_t j = 0; j < n; ++j) {
    char key[64];
    std::snprintf(key, sizeof key, ".Manual.HSB.Param.%d", static_cast<int>(j));
    ECParamNode* point = ECParam_Find(root, key);
    // Reading stops at the first missing point; the remaining slots stay zero and hsb_counts[0]
    // keeps the value read from the tree.
    if (!point) break;
    ECHSBPoint& p = m->hsb[kCalculatedSlot + j];
    int32_t* fields[16] = {&p.hue,    &p.saturation, &p.brightness, &p.min_h,  &p.max_h,  &p.min_s,
                           &p.max_s,  &p.min_b,      &p.max_b,      &p.inf_h1, &p.inf_h2, &p.inf_s1,
                           &p.inf_s2, &p.inf_b1,     &p.inf_b2,     &p.attribute};
    // The keys are now relative to the point's node, such as ".hue", so the buffer that held the
    // point's path can be reused. Brightness, field 2, goes through a different getter.
    for (int f = 0; f < 16; ++f) {
      std::snprintf(key, sizeof key, ".%s", kPointKeys[f]);
      *fields[f] = f == 2 ? static_cast<int32_t>(ECParam_GetInt(point, key, nullptr)) : ReadSInt(point, key);
    }
  }
  return EC_ClampManualParams(info, nullptr, options, m);
}

// Adds onto a record that has already been filled and applies no limits to the sums. An absent or
// invalid data record counts as success and changes nothing.
int ECCalc_AddParamData(ECManualParams* m, const ECParamData* d) {
  if (!m) return 1106;
  if (!d || d->valid == 0) return 0;
  // Tags are turned into indices by ECParamTag_Number; the result points to that tag's row of
  // values.
  const auto values = [d](uint16_t tag) { return d->values[ECParamTag_Number(tag)]; };
  const auto add4 = [](int32_t* to, const int32_t* from) {
    for (int i = 0; i < 4; ++i) to[i] += from[i];
  };
  add4(m->shadow, values(0x1301));
  add4(m->highlight, values(0x1302));
  m->contrast += values(0x1303)[0];
  m->brightness += values(0x1304)[0];
  add4(m->tone_shift, values(0x1305));
  add4(m->tone_offset, values(0x1306));
  add4(m->saturation, values(0x1307));
  m->sharpness += values(0x1308)[0];
  m->sharpness_threshold += values(0x1309)[0];
  add4(m->green, values(0x130A));
  add4(m->sky, values(0x130B));
  add4(m->skin, values(0x130C));
  add4(m->red, values(0x130D));
  m->gamma += values(0x130E)[0];

  const int32_t n = std::clamp(d->face_count, 0, static_cast<int32_t>(EC_PD_FACES));
  m->hsb_counts[2] = n;
  for (int32_t k = 0; k < n; ++k) {
    // Three centre values are followed by four numbers per component: f[9], with c = 1 and i = 2,
    // is added to max_s. The outer numbers go straight into the width fields, unlike the absolute
    // bounds in EC_ClampManualParams.
    const int32_t* f = d->faces[k];
    ECHSBPoint& p = m->hsb[kDataSlot + k];
    p.hue += f[0];
    p.saturation += f[1];
    p.brightness += f[2];
    int32_t* comp[3][4] = {{&p.inf_h1, &p.min_h, &p.max_h, &p.inf_h2},
                           {&p.inf_s1, &p.min_s, &p.max_s, &p.inf_s2},
                           {&p.inf_b1, &p.min_b, &p.max_b, &p.inf_b2}};
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < 4; ++i) *comp[c][i] += f[3 + 4 * c + i];
  }
  const int32_t* mix = values(0x1311);
  for (int c = 0; c < 3; ++c) m->mix[c + 1] += mix[c];
  for (int g = 1; g <= 3; ++g) {
    const int32_t count = std::clamp(d->list_counts[g - 1], 0, static_cast<int32_t>(EC_PD_LIST_PAIRS));
    m->portrait_counts[g] =
        static_cast<uint8_t>(std::min<int32_t>(m->portrait_counts[g] + count, EC_PORTRAIT_SLOTS));
    for (int32_t i = 0; i < count; ++i) {
      m->portrait_in[EC_PORTRAIT_SLOTS * g + i] += d->lists[g - 1][i][0];
      m->portrait_out[EC_PORTRAIT_SLOTS * g + i] += d->lists[g - 1][i][1];
    }
  }
  return 0;
}

}  // extern "C"
