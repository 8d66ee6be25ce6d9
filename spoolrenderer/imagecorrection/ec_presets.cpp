// Correction presets: the built-in table, the custom entries of the
// parameter data record and the indices chosen by the correction options.
#include "spoolrenderer/imagecorrection/ec_presets.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "spoolrenderer/imagecorrection/ec_color_single.h"

namespace {

// Fills one parameter node in which a family such as HighLow has numbered entries and an Index
// naming the entry in force. ECPreset_InstallDefaults has to run first, because
// ECPreset_ApplyDataFile looks the node up and writes nothing when it is absent. ApplyDataFile
// stores the record's values as entry 100, points Index at them and, once it reaches its end,
// leaves the record's address in params->presets. ECPreset_SelectFromOptions tests that pointer:
// when it is set the options change nothing, otherwise they choose among the built-in entries.
constexpr const char* kNode = ".Preset.ECParamP";

// One preset family. A scalar family keeps each entry as a one-element vector, an array family
// keeps a whole list per entry, and the position in entries becomes the number in the key.
struct Family {
  std::string name;
  // Families with -1 are selected through a group: AttrHSB_BaseP has an Index and no entries,
  // while its H, S and B lists have entries and no Index.
  int32_t index;  // -1: a value family without an index of its own
  bool array;
  std::vector<std::vector<int32_t>> entries;
};

// Repeats part the given number of times and then appends tail, so Repeat({171, 145, 148}, 6, {0,
// 0, 0}) gives 6 * 3 + 3 = 21 values.
std::vector<int32_t> Repeat(std::initializer_list<int32_t> part, int times, std::initializer_list<int32_t> tail = {}) {
  std::vector<int32_t> v;
  for (int i = 0; i < times; ++i) v.insert(v.end(), part);
  v.insert(v.end(), tail);
  return v;
}

// Entry 0 of the forty-entry tables: value c (0 H, 1 S, 2 B) of each entry.
std::vector<int32_t> AttrHsb(int c) {
  // The first column is the slot and the other three are its values, hence r[1 + c] below. With c
  // = 1 the row {6, 94, 96, 153} puts 96 in slot 6; slots without a row stay 0.
  static const int32_t kRows[][4] = {{0, 67, 17, 21},   {6, 94, 96, 153},   {7, 115, 104, 160}, {8, 153, 98, 168},
                                     {10, 102, 118, 74}, {11, 140, 112, 82}, {12, 179, 114, 97}};
  std::vector<int32_t> v(40, 0);
  for (const auto& r : kRows) v[static_cast<size_t>(r[0])] = r[1 + c];
  return v;
}

// Builds the coefficient list for one component c by starting from 10, 8, 10 and overriding by
// slot range. Slot 8 becomes 8, 10, 10 and slot 12 becomes 10, 10, 0, so c = 2 yields 10 for slot
// 8 and 0 for slot 12.
std::vector<int32_t> HsbCoefficient(int c) {
  std::vector<int32_t> v(40, 0);
  for (int e = 0; e < 40; ++e) {
    int32_t hsb[3] = {10, 8, 10};
    if (e >= 5 && e <= 6) hsb[1] = 10;
    if (e >= 7 && e <= 9) hsb[0] = 8, hsb[1] = 10;
    if (e >= 10 && e <= 14) hsb[1] = 10, hsb[2] = 0;
    v[static_cast<size_t>(e)] = hsb[c];
  }
  return v;
}

// The table is built on the first call and lives until the program ends. ECPreset_InstallDefaults
// relies on this, since it keeps pointers to the value vectors while it fills its blocks.
const std::vector<Family>& Families() {
  static const std::vector<Family> kFamilies = [] {
    using V = std::vector<int32_t>;
    // Each number in the list becomes an entry of its own: HighLow gets entries 0 to 5, and its
    // index 3 picks 155.
    const auto s = [](std::string n, int32_t i, std::initializer_list<int32_t> e) {
      Family f{std::move(n), i, false, {}};
      for (int32_t v : e) f.entries.push_back({v});
      return f;
    };
    // Here each inner list is one entry, so FilmGreen has three entries of four values, not twelve
    // entries.
    const auto a = [](std::string n, int32_t i, std::initializer_list<V> e) { return Family{std::move(n), i, true, e}; };
    std::vector<Family> f = {
        s("YstdLimit", 0, {64}),
        s("HighLow", 3, {0, 113, 130, 155, 177, 209}),
        s("SCurveCoefficient", 2, {0, 2, 4, 8, 16}),
        s("CbCoefficient", 2, {0, 2, 4, 6}),
        s("SatuStd", 3, {0, 96, 112, 120, 128, 144, 160}),
        a("GreenStd", 0, {{176, 38, 196, 0}}),
        a("SkyStd", 0, {{54, 151, 66, 0}}),
        a("SkinStd", 0, {{215, 139, 135, 0}}),
        a("RedStd", 0, {{128, 204, 185, 0}}),
        s("GreenCoefficient", 2, {0, 7, 13, 20}),
        s("SkyCoefficient", 2, {0, 7, 13, 20}),
        s("SkinCoefficient", 2, {0, 7, 17, 34, 51, 68}),
        s("RedCoefficient", 1, {0, 13}),
        a("FilmGreen", 0, {{0, 0, 0, 0}, {0, -40, -30, -40}, {0, -60, -45, -60}}),
        a("FilmSky", 0, {{0, 0, 0, 0}, {0, -15, -10, -10}, {0, -30, -20, -20}}),
        a("FilmSkin", 0, {{0, 0, 0, 0}}),
        a("FilmRed", 0, {{0, 0, 0, 0}, {0, -25, -50, -50}, {0, -45, -65, -70}}),
        s("SharpnessLevelStd", 4, {0, 75, 100, 150, 200, 300}),
        s("SharpnessThresStd", 0, {100}),
        s("FaceBrightnessSMin", 1, {0, -1600}),
        s("FaceBrightnessSMax", 1, {1600, 3600, 4900, 6400}),
        s("FaceCbSMin", 0, {400}),
        s("FaceCbSMax", 0, {3600}),
        s("FaceBrightnessCoefficient", 0, {178}),
        s("FaceCbLowCoefficient", 0, {127}),
        a("FaceWhiteThres", 0, {{252, 128, 128, 0}}),
        s("OkaoConfidenceThres", 5, {300, 400, 500, 1000, 300, 900}),
        s("GammaLevel", 1, {0, -18}),
        Family{"AttrHSB_BaseP", 0, false, {}},
        a("AttrHSB_H_BaseP", -1, {AttrHsb(0)}),
        a("AttrHSB_S_BaseP", -1, {AttrHsb(1)}),
        a("AttrHSB_B_BaseP", -1, {AttrHsb(2)}),
        Family{"AttrHSB_Target", 0, false, {}},
        a("AttrHSB_H_Target", -1, {AttrHsb(0)}),
        a("AttrHSB_S_Target", -1, {AttrHsb(1)}),
        a("AttrHSB_B_Target", -1, {AttrHsb(2)}),
        Family{"HSB_Coefficient", 0, false, {}},
        a("HSB_H_Coefficient", -1, {HsbCoefficient(0)}),
        a("HSB_S_Coefficient", -1, {HsbCoefficient(1)}),
        a("HSB_B_Coefficient", -1, {HsbCoefficient(2)}),
        a("FaceRGBTarget", 0, {Repeat({171, 145, 148}, 6, {0, 0, 0})}),
        a("FaceHSLBaseP", 0, {{165, 131, 142, 164, 138, 162, 164, 159, 188, 166, 161, 152, 165, 153, 124, 166, 132,
                               124, 0, 0, 0}}),
        a("FaceRGBDist", 0, {{0, 0, 25, 88, 0, 0, 70, 150, 0, 0, 100, 200, 0, 31, 32, 62, 0, 54, 55, 106, 0, 0, 82,
                              189, 0, 0, 0, 0}}),
        a("FaceRGBCoefficient", 0, {{255, 204, 204, 204, 153, 255, 0}}),
        s("YMinLimit", 0, {12}),
        s("YMaxLimit", 0, {236}),
        s("WbCoefficient", 0, {100}),
        a("ColorArea.ColorBalance.Start", 0, {{142, 131, 159, 154, 128, 128, 78, 105, 124}}),
        a("ColorArea.ColorBalance.End", 0, {{119, 169, 107, 147, 115, 125, 231, 75, 119}}),
        a("ColorArea.MemGreen.Start", 0, {{145, 108, 161, 151, 122, 135, 39, 116, 142}}),
        a("ColorArea.MemGreen.End", 0, {{136, 86, 141, 133, 75, 189, 237, 88, 175}}),
        a("ColorArea.MemSky.Start", 0, {{138, 95, 118, 145, 125, 122, 117, 118, 104}}),
        a("ColorArea.MemSky.End", 0, {{95, 142, 91, 80, 121, 81, 197, 112, 92}}),
        a("ColorArea.MemSkin.Start", 0, {{116, 164, 135, 154, 128, 128, 124, 152, 149}}),
        a("ColorArea.MemSkin.End", 0, {{142, 131, 159, 123, 152, 149, 209, 165, 160}}),
        a("ColorArea.MemRed.Start", 0, {{116, 164, 135, 123, 152, 149, 124, 152, 149}}),
        a("ColorArea.MemRed.End", 0, {{142, 131, 159, 98, 178, 181, 209, 165, 160}}),
        a("ColorArea.Saturation.Start",
          0, {{75, 139, 132, 87, 125, 140, 81, 113, 136, 82, 117, 124, 69, 132, 116, 76, 142, 121}}),
        a("ColorArea.Saturation.End",
          0, {{160, 218, 206, 248, 111, 232, 212, 0, 215, 219, 46, 105, 77, 197, 14, 172, 229, 79}}),
        a("ColorArea.HighSaturation.Start",
          0, {{138, 194, 170, 204, 115, 200, 176, 36, 185, 181, 67, 111, 89, 166, 52, 147, 203, 91}}),
        a("ColorArea.HighSaturation.End",
          0, {{160, 218, 206, 248, 111, 232, 212, 0, 215, 219, 46, 105, 77, 197, 14, 172, 229, 79}}),
        a("ColorArea.White.Start", 0, {Repeat({252, 128, 128}, 3)}),
        a("ColorArea.White.End", 0, {Repeat({255, 128, 128}, 3)}),
        a("ColorArea.Range.Y", 0, {{1, 254}}),
        a("ColorArea.Range.LowHue", 0, {{0, 9}}),
        a("ColorArea.Range.HighHue", 0, {{350, 359}}),
        a("ColorArea.Range.Saturation", 0, {{16, 255}}),
        a("ColorArea.Judgement.Y.Min", 0, {{0, 1}}),
        a("ColorArea.Judgement.Saturation.Gray", 0, {{0, 0}}),
        s("MovieMode", 0, {0, 1}),
    };
    for (const char* okao : {"Okao.0", "Okao.1"}) {
      // Character 5 is the digit after "Okao.", which tells the two groups apart where their Pose
      // and Threshold lists differ.
      const bool one = okao[5] == '1';
      const std::string p = okao;
      const auto name = [&p](const char* leaf) { return p + "." + leaf; };
      f.push_back(s(name("DetectMode"), 1, {0, 1, 2}));
      f.push_back(s(name("Use"), 1, {0, 1}));
      f.push_back(s(name("MaxNum"), 0, {10, 35}));
      f.push_back(a(name("Size"), 0, {{20, 240}}));
      f.push_back(s(name("Direction"), 1, {7, 15}));
      f.push_back(s(name("Angle"), 2, {0, 1, 2}));
      f.push_back(one ? s(name("Pose"), 2, {0, 1, 3}) : s(name("Pose"), 0, {0}));
      f.push_back(a(name("Mask"), 0, {{-1, -1, -1, -1}}));
      f.push_back(one ? s(name("Threshold"), 2, {100, 500, 300}) : s(name("Threshold"), 0, {400, 1000}));
      f.push_back(s(name("TimeOut"), 0, {0}));
    }
    return f;
  }();
  return kFamilies;
}

// Keys are relative to the preset node: "HighLow" with "Index" gives ".HighLow.Index", and the
// overload below gives ".HighLow.100" for the custom entry. A family name may contain dots itself,
// as "Okao.1.Threshold" does.
std::string Key(const std::string& family, const char* leaf) { return "." + family + "." + leaf; }
std::string Key(const std::string& family, int32_t n) { return Key(family, std::to_string(n).c_str()); }

// A floating zone block of the values, or null.
int32_t* NewInts(ECZone* zone, const int32_t* values, size_t count) {
  auto* block = static_cast<int32_t*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(count * sizeof(int32_t)), 1));
  // With null values the block is handed back without this copy, and the caller fills it.
  if (block && values) std::memcpy(block, values, count * sizeof(int32_t));
  return block;
}

// The preset writer's two converters (forward: RGB -> reference; attribute:
// hue form -> reference) from the Adobe RGB (1998) description.
struct Converters {
  ECColorConverter* forward = nullptr;
  ECColorConverter* attribute = nullptr;
  // Either creation may fail and leave a null pointer, so test Ok() before using a converter.
  Converters() {
    static const double kAdobe[9] = {0.6098, 0.2053, 0.1492, 0.3111, 0.6257, 0.0632, 0.0194, 0.0609, 0.7448};
    const ECMatrixDesc desc{3, 3, kAdobe};
    forward = ECColor_CreateForward(&desc, 2.2);
    attribute = ECColor_CreateForwardHue(&desc, 2.2);
  }
  // The object owns both converters. Writer holds a pointer to it and not a copy, because a copy
  // would destroy them a second time.
  ~Converters() {
    if (forward) ECColor_Destroy(forward);
    if (attribute) ECColor_Destroy(attribute);
  }
  bool Ok() const { return forward && attribute; }
};

// Bundles what is needed to write entry 100 of a family. It owns nothing. Scalar has no result,
// while Array and Colour return false after setting rc, which the caller then returns.
struct Writer {
  ECParamNode* node;
  ECZone* zone;
  const ECParamData* d;
  Converters* conv;
  int rc = 0;

  // True when the tag has a number and the record marks it present. Values indexes the record
  // without these checks, so call Has first with the same tag.
  bool Has(uint16_t tag) const {
    const int32_t n = ECParamTag_Number(tag);
    return n >= 0 && d->present[n] == 1;
  }
  const int32_t* Values(uint16_t tag) const { return d->values[ECParamTag_Number(tag)]; }
  // Points the family at entry 100; the value itself is written separately.
  void Index(const char* family) { ECParam_SetSInt(node, Key(family, "Index").c_str(), EC_PRESET_CUSTOM); }
  void Scalar(const char* family, int32_t v) {
    Index(family);
    ECParam_SetSInt(node, Key(family, EC_PRESET_CUSTOM).c_str(), v);
  }
  // Copies count values into a zone block and attaches it as entry 100. The block is obtained
  // before Index is changed, so a failed allocation leaves the family's previous selection in
  // force.
  bool Array(const char* family, const int32_t* v, size_t count, bool index = true) {
    int32_t* block = NewInts(zone, v, count);
    if (!block) {
      rc = 1107;
      return false;
    }
    if (index) Index(family);
    ECParam_SetIntArrayByKey(node, Key(family, EC_PRESET_CUSTOM).c_str(), block);
    return true;
  }
  // Converts an RGB triple, cut to 8 bits per channel, to the reference form and stores it as four
  // values. The fourth stays 0, the same shape as the built-in {176, 38, 196, 0} of GreenStd.
  bool Colour(const char* family, int32_t r, int32_t g, int32_t b) {
    int32_t c[4] = {};
    ECColor_ConvertTriple8(conv->forward, r & 0xFF, g & 0xFF, b & 0xFF, &c[0], &c[1], &c[2]);
    return Array(family, c, 4);
  }
};

}  // namespace

extern "C" {

// Writes entries and indices when the node is new. When it already exists, just the indices go
// back to their defaults, and the numbered entries, including any entry 100, are left alone.
ECParamNode* ECPreset_InstallDefaults(ECParamNode* root) {
  if (!root) return nullptr;
  ECZone* zone = ECParam_Zone(root);
  ECParamNode* node = ECParam_Find(root, kNode);
  const bool fresh = node == nullptr;
  if (fresh) node = ECParam_FindOrCreate(root, kNode);
  if (!node) {
    if (zone) ECMem_Sweep(zone);
    return nullptr;
  }
  try {
    const std::vector<Family>& families = Families();
    // The table stores c_str() pointers into these strings, so all keys are collected before the
    // first pointer is taken. Adding a key later could move the strings and leave earlier pointers
    // dangling.
    std::vector<std::string> keys;
    std::vector<ECParamEntry> table;
    std::vector<std::pair<int32_t*, const std::vector<int32_t>*>> fills;
    for (const Family& f : families) {
      if (f.index >= 0) keys.push_back(Key(f.name, "Index"));
      if (fresh)
        for (size_t e = 0; e < f.entries.size(); ++e) keys.push_back(Key(f.name, static_cast<int32_t>(e)));
    }
    // One more than the keys, for the empty entry that ends the table.
    table.reserve(keys.size() + 1);
    size_t k = 0;
    bool missing = false;
    // This pass must visit families and entries in the same order and under the same conditions as
    // the first, since k alone pairs a key with its value.
    for (const Family& f : families) {
      if (f.index >= 0) {
        ECParamEntry e{};
        e.key = keys[k++].c_str();
        e.type = EC_ENTRY_SINT_VALUE;
        e.dest.value = f.index;
        table.push_back(e);
      }
      if (!fresh) continue;
      for (const std::vector<int32_t>& values : f.entries) {
        ECParamEntry e{};
        e.key = keys[k++].c_str();
        if (f.array) {
          int32_t* block = NewInts(zone, nullptr, values.size());
          // A failed block is noted and the loop goes on; the check after the loops comes before
          // any copy, so no null block is filled.
          missing = missing || !block;
          e.type = EC_NODE_INTS;
          e.dest.ptr = block;
          // The copy is put off: the pair remembers the target block and the list in the static
          // table.
          fills.emplace_back(block, &values);
        } else {
          e.type = EC_ENTRY_SINT_VALUE;
          e.dest.value = values[0];
        }
        table.push_back(e);
      }
    }
    if (missing) {
      ECMem_Sweep(zone);
      return nullptr;
    }
    for (auto& [block, values] : fills) std::memcpy(block, values->data(), values->size() * sizeof(int32_t));
    // An empty entry with a null key marks the end for ECParam_WriteTable.
    table.push_back(ECParamEntry{});
    ECParam_WriteTable(zone, node, table.data());
  } catch (...) {
    // Strings and vectors can throw when memory runs out, and the exception must not leave a
    // function with C linkage; it becomes a null result.
    ECMem_Sweep(zone);
    return nullptr;
  }
  ECMem_Sweep(zone);
  return node;
}

// Writes the tags found in the record as custom entries and skips absent ones, whose families keep
// their current index. Running out of zone blocks returns 1107 at once; entries written before
// that stay, but params->presets remains null.
int ECPreset_ApplyDataFile(ECParamBlock* params, const ECParamData* record) {
  if (!params) return 1103;
  // Cleared before anything can fail, so a pointer from an earlier record cannot survive an early
  // return.
  params->presets = nullptr;
  ECParamNode* root = params->root;
  ECZone* zone = root ? ECParam_Zone(root) : nullptr;
  ECParamNode* node = root ? ECParam_Find(root, kNode) : nullptr;
  // Nothing to apply counts as success: a null or invalid record, or a missing node, returns 0
  // with presets null.
  if (!zone || !node || !record || record->valid == 0) return 0;
  Converters conv;
  if (!conv.Ok()) return 0;
  Writer w{node, zone, record, &conv};

  if (w.Has(0x1201)) {
    const int32_t v = w.Values(0x1201)[0];
    int32_t c[3] = {};
    // HighLow is one level, so the grey v, v, v is converted and the first reference component is
    // kept.
    ECColor_ConvertTriple8(conv.forward, v, v, v, &c[0], &c[1], &c[2]);
    w.Scalar("HighLow", c[0]);
  }
  if (w.Has(0x1202)) w.Scalar("SCurveCoefficient", w.Values(0x1202)[0]);
  if (w.Has(0x1203)) w.Scalar("CbCoefficient", w.Values(0x1203)[0]);
  static const char* const kStd[4] = {"GreenStd", "SkyStd", "SkinStd", "RedStd"};
  for (uint16_t i = 0; i < 4; ++i) {
    // Tags run in step with the names: i = 2 gives 0x120A, which is SkinStd.
    const uint16_t tag = static_cast<uint16_t>(0x1208 + i);
    if (!w.Has(tag)) continue;
    const int32_t* v = w.Values(tag);
    // The colour sits in v[1] to v[3]; v[0] is not used here.
    if (!w.Colour(kStd[i], v[1], v[2], v[3])) return w.rc;
  }
  static const char* const kScalars[8] = {"SatuStd",        "GreenCoefficient",  "SkyCoefficient",
                                          "SkinCoefficient", "RedCoefficient",    "SharpnessLevelStd",
                                          "SharpnessThresStd", "YstdLimit"};
  for (uint16_t i = 0; i < 8; ++i) {
    // The order of kScalars is the order of the tags from 0x120C (SatuStd) to 0x1213 (YstdLimit),
    // so moving a name would give it another tag's value.
    const uint16_t tag = static_cast<uint16_t>(0x120C + i);
    if (w.Has(tag)) w.Scalar(kScalars[i], w.Values(tag)[0]);
  }
  static const char* const kFilm[4] = {"FilmGreen", "FilmSky", "FilmSkin", "FilmRed"};
  for (uint16_t i = 0; i < 4; ++i) {
    const uint16_t tag = static_cast<uint16_t>(0x1214 + i);
    // Film values are stored as they come, without colour conversion; the built-in ones include
    // negative numbers.
    if (w.Has(tag) && !w.Array(kFilm[i], w.Values(tag), 4)) return w.rc;
  }

  bool any_attr = false;
  // The forty tags run from 0x1220 to 0x1247. A single one present is enough to write all nine
  // lists, because they are selected together.
  for (uint16_t i = 0; i < 40; ++i) any_attr = any_attr || w.Has(static_cast<uint16_t>(0x1220 + i));
  if (any_attr) {
    static const char* const kBlocks[9] = {"AttrHSB_H_BaseP",  "AttrHSB_S_BaseP",  "AttrHSB_B_BaseP",
                                           "AttrHSB_H_Target", "AttrHSB_S_Target", "AttrHSB_B_Target",
                                           "HSB_H_Coefficient", "HSB_S_Coefficient", "HSB_B_Coefficient"};
    int32_t* blocks[9] = {};
    for (int b = 0; b < 9; ++b) {
      // Blocks have room for 64 values, though the loop below fills at most the first 40.
      blocks[b] = NewInts(zone, nullptr, 64);
      if (!blocks[b]) return 1107;
    }
    for (uint16_t k = 0; k < 40; ++k) {
      const uint16_t tag = static_cast<uint16_t>(0x1220 + k);
      if (!w.Has(tag)) continue;
      const int32_t* v = w.Values(tag);
      // A record supplies nine values: base triple v[0..2], target triple v[3..5] and three
      // coefficients v[6..8]. Both triples go through the attribute converter, and slot k of the
      // nine lists describes the same entry.
      ECColor_ConvertTriple16In(conv.attribute, &blocks[0][k], &blocks[1][k], &blocks[2][k], v[0], v[1], v[2]);
      ECColor_ConvertTriple16In(conv.attribute, &blocks[3][k], &blocks[4][k], &blocks[5][k], v[3], v[4], v[5]);
      blocks[6][k] = v[6];
      blocks[7][k] = v[7];
      blocks[8][k] = v[8];
    }
    // The indices belong to the three group names; the H, S and B lists have none of their own,
    // which is why Writer::Array is not used here.
    w.Index("AttrHSB_BaseP");
    w.Index("AttrHSB_Target");
    w.Index("HSB_Coefficient");
    for (int b = 0; b < 9; ++b) ECParam_SetIntArrayByKey(node, Key(kBlocks[b], EC_PRESET_CUSTOM).c_str(), blocks[b]);
  }

  if (w.Has(0x1260)) {
    const int32_t* v = w.Values(0x1260);
    int32_t target[21] = {};
    int32_t c[3] = {};
    ECColor_ConvertTriple8(conv.forward, v[0], v[1], v[2], &c[0], &c[1], &c[2]);
    // Copies the one converted colour to positions 3 to 17, that is triples 1 to 5. Triple 0 and
    // triple 6 stay 0.
    for (int at = 3; at <= 15; at += 3) std::memcpy(&target[at], c, sizeof c);
    if (!w.Array("FaceRGBTarget", target, 21)) return w.rc;
  }

  bool any_face = false;
  for (uint16_t i = 0; i < 6; ++i) any_face = any_face || w.Has(static_cast<uint16_t>(0x1261 + i));
  if (any_face) {
    // Sized for seven slots of 3, 4 and 1 values. The six tags from 0x1261 fill slots 0 to 5.
    int32_t* base = NewInts(zone, nullptr, 21);
    int32_t* dist = NewInts(zone, nullptr, 28);
    int32_t* coef = NewInts(zone, nullptr, 7);
    if (!base || !dist || !coef) return 1107;
    for (uint16_t k = 0; k < 6; ++k) {
      const uint16_t tag = static_cast<uint16_t>(0x1261 + k);
      if (!w.Has(tag)) continue;
      const int32_t* v = w.Values(tag);
      // The eight values split into a colour v[0..2], four distances v[3..6] and a coefficient
      // v[7]. For k = 5 they land at base 15 to 17, dist 20 to 23 and coef 5.
      ECColor_ConvertTriple16In(conv.attribute, &base[3 * k], &base[3 * k + 1], &base[3 * k + 2], v[0], v[1], v[2]);
      for (int j = 0; j < 4; ++j) dist[4 * k + j] = v[3 + j];
      coef[k] = v[7];
    }
    const char* names[3] = {"FaceHSLBaseP", "FaceRGBDist", "FaceRGBCoefficient"};
    int32_t* blocks[3] = {base, dist, coef};
    for (int b = 0; b < 3; ++b) {
      w.Index(names[b]);
      ECParam_SetIntArrayByKey(node, Key(names[b], EC_PRESET_CUSTOM).c_str(), blocks[b]);
    }
  }

  if (w.Has(0x2201)) {
    const int32_t* v = w.Values(0x2201);
    w.Scalar("FaceBrightnessSMin", v[0]);
    w.Scalar("FaceBrightnessSMax", v[1]);
    w.Scalar("FaceCbSMin", v[2]);
    w.Scalar("FaceCbSMax", v[3]);
  }
  if (w.Has(0x2202)) {
    w.Scalar("FaceBrightnessCoefficient", w.Values(0x2202)[0]);
    w.Scalar("FaceCbLowCoefficient", w.Values(0x2202)[1]);
  }
  if (w.Has(0x2203)) {
    const int32_t* v = w.Values(0x2203);
    if (!w.Colour("FaceWhiteThres", v[1], v[2], v[3])) return w.rc;
  }
  if (w.Has(0x2204)) w.Scalar("Okao.1.Threshold", w.Values(0x2204)[0]);
  if (w.Has(0x2205)) w.Scalar("OkaoConfidenceThres", w.Values(0x2205)[0]);
  if (w.Has(0x2206)) w.Scalar("GammaLevel", w.Values(0x2206)[0]);
  // Set last, so a non-null pointer means the whole record was applied. The address is kept, not a
  // copy, so the record must outlive its use through params.
  params->presets = const_cast<ECParamData*>(record);
  return 0;
}

// Maps the job's options to built-in entries by rewriting Index values; the entries themselves are
// not touched.
int ECPreset_SelectFromOptions(const ECImageInfo* info, const ECOptions* options, ECParamBlock* params,
                               ECParamNode* root) {
  if (!info) return 1102;
  if (!options) return 1105;
  if (!params) return 1103;
  if (!root) return -1;
  // A record that was applied wins over the options, and its indices of 100 stay.
  if (params->presets) return 0;
  ECPreset_ApplyDataFile(params, nullptr);
  // levels[option] is the entry number to select for option values 0 to 5.
  struct Row {
    const char* key;
    int32_t option;
    int32_t levels[6];
  };
  // Brightness 4 selects HighLow entry 4, which is 177, while 0 selects entry 3, the default 155.
  // Memory colours drive two families: mem_green 5 selects GreenCoefficient entry 3 (20) and
  // FilmGreen entry 2 (0, -60, -45, -60). The numbers must stay within the entry lists in
  // Families().
  const Row rows[] = {
      {"HighLow", options->brightness, {3, 1, 2, 3, 4, 5}},
      {"SCurveCoefficient", options->contrast, {0, 0, 1, 2, 3, 4}},
      {"CbCoefficient", options->color_balance, {0, 2, 1, 2, 3, 2}},
      {"SatuStd", options->saturation, {0, 1, 2, 4, 5, 6}},
      {"SharpnessLevelStd", options->sharpness, {0, 1, 2, 3, 4, 5}},
      {"GreenCoefficient", options->mem_green, {2, 1, 2, 3, 3, 3}},
      {"FilmGreen", options->mem_green, {0, 0, 0, 0, 1, 2}},
      {"SkyCoefficient", options->mem_sky, {2, 1, 2, 3, 3, 3}},
      {"FilmSky", options->mem_sky, {0, 0, 0, 0, 1, 2}},
      {"SkinCoefficient", options->mem_skin, {2, 1, 2, 3, 4, 5}},
      {"FilmSkin", options->mem_skin, {0, 0, 0, 0, 0, 0}},
      {"RedCoefficient", options->mem_red, {1, 1, 1, 1, 1, 1}},
      {"FilmRed", options->mem_red, {0, 0, 0, 0, 1, 2}},
  };
  char key[96];
  for (const Row& r : rows) {
    // An option outside 0 to 5 would read past levels, so it selects entry 100 instead.
    const int32_t index = r.option >= 0 && r.option <= 5 ? r.levels[r.option] : EC_PRESET_CUSTOM;
    // Keys start from root here, so the node path is put in front, unlike the keys Writer builds.
    std::snprintf(key, sizeof key, "%s.%s.Index", kNode, r.key);
    ECParam_SetSInt(root, key, index);
  }
  std::snprintf(key, sizeof key, "%s.OkaoConfidenceThres.Index", kNode);
  // Custom scene 2 selects entry 4, a threshold of 300; other scenes select entry 5, which is 900.
  ECParam_SetSInt(root, key, options->custom_scene == 2 ? 4 : 5);
  return 0;
}

}  // extern "C"
