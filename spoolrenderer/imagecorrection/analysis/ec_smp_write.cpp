// Writers of the statistic figures into the parameter tree, and the
// conversions of channel triples to Lab and HSB.
#include <cstdio>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/ec_color_single.h"

namespace {

enum Figure { kMaxTail, kMinTail, kAve, kMed, kMode, kStd };

// FigureKey writes up to this many bytes into the buffer it is given, so a key buffer must not be
// smaller.
constexpr int kKeyBytes = 256;

// Returns 0 for an item without areas or with an empty grid, which keeps the loops below from
// touching a null areas pointer.
int32_t AreaCount(const ECSmpItem& item) {
  return item.areas && item.area_x > 0 && item.area_y > 0 ? item.area_x * item.area_y : 0;
}

// A tail index beyond the list of the area yields 0, so tails read from the tree may outnumber
// those an area holds.
uint32_t FigureOf(const ECSmpArea& a, Figure f, uint32_t tail) {
  switch (f) {
    case kMaxTail: return tail < a.max_count ? a.max_tails[tail].tone : 0;
    case kMinTail: return tail < a.min_count ? a.min_tails[tail].tone : 0;
    case kAve: return a.ave;
    case kMed: return a.med;
    case kMode: return a.mode;
    case kStd: return a.std;
  }
  return 0;
}

// Tail list of the entry in the order the areas hold it.
struct Tails {
  uint32_t count = 0;
  ECSmpTail* list = nullptr;
  // Frees the list on every way out of the scope that holds it. A copy would free it a second
  // time, so hand a Tails on by pointer.
  ~Tails() {
    if (list) ECMem_Free(list);
  }
};

int ReadTails(ECParamNode* root, const ECSmpItem& item, const char* name, Tails* out) {
  char key[kKeyBytes];
  std::snprintf(key, sizeof key, "%s.%d", item.family, item.entry);
  ECParamNode* entry = ECParam_Find(root, key);
  // A missing entry is no error: count stays 0 and the caller writes no tails.
  if (!entry) return 0;
  char child[16];
  std::snprintf(child, sizeof child, ".%s", name);
  return ECSmp_ReadTailList(entry, child, &out->count, &out->list) == 0 ? 0 : EC_SMP_NO_MEMORY;
}

// "<family>.<entry>.<name>[.<tail>].<channel>"
void FigureKey(char* key, const ECSmpItem& item, const char* name, const ECSmpTail* tail, int channel) {
  // With entry 0 and channel 2, a Max tail of 1/200 ends in "0.Max.1/200.2", and a plain 5 percent
  // tail in "0.Max.5.2". As in the statistics, a zero denominator marks a percentage.
  if (!tail)
    std::snprintf(key, kKeyBytes, "%s.%d.%s.%d", item.family, item.entry, name, channel);
  else if (tail->denominator == 0)
    std::snprintf(key, kKeyBytes, "%s.%d.%s.%d.%d", item.family, item.entry, name, tail->numerator, channel);
  else
    std::snprintf(key, kKeyBytes, "%s.%d.%s.%d/%d.%d", item.family, item.entry, name, tail->numerator,
                  tail->denominator, channel);
}

// Holds one 32-bit value per area; callers have to test for null.
uint32_t* NewBuffer(ECZone* zone, int32_t count) {
  return static_cast<uint32_t*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(count) * 4, 1));
}

// Sets the key to the buffer; with create false a missing key is left alone.
int PutBuffer(ECParamNode* root, const char* key, uint32_t* buffer, bool create) {
  // The buffer is given up in every case: it is either attached to the node or freed here. Callers
  // must not free or use it afterwards, even when an error comes back.
  ECParamNode* node = create ? ECParam_FindOrCreate(root, key) : ECParam_Find(root, key);
  if (!node) {
    ECMem_Free(buffer);
    return create ? EC_SMP_NO_MEMORY : 0;
  }
  ECParam_SetBuffer(node, buffer);
  return 0;
}

// Values are laid out in area order, column plus row times area_x. tail_index must be the position
// of the tail in the list that ReadTails returns, because the area's tails are looked up by
// position and not by fraction.
int WriteFigure(ECParamNode* root, const ECSmpItem& item, const char* name, const ECSmpTail* tail, Figure f,
                uint32_t tail_index) {
  const int32_t n = AreaCount(item);
  uint32_t* buffer = NewBuffer(ECParam_Zone(root), n);
  if (!buffer) return EC_SMP_NO_MEMORY;
  for (int32_t a = 0; a < n; ++a) buffer[a] = FigureOf(item.areas[a], f, tail_index);
  char key[kKeyBytes];
  FigureKey(key, item, name, tail, item.channel);
  return PutBuffer(root, key, buffer, true);
}

// The member pointer picks the counter, so one function serves all the per-area counts.
int WriteCount(ECParamNode* root, const ECSmpItem& item, const char* name, uint32_t ECSmpArea::*field) {
  const int32_t n = AreaCount(item);
  uint32_t* buffer = NewBuffer(ECParam_Zone(root), n);
  if (!buffer) return EC_SMP_NO_MEMORY;
  for (int32_t a = 0; a < n; ++a) buffer[a] = item.areas[a].*field;
  char key[kKeyBytes];
  FigureKey(key, item, name, nullptr, item.channel);
  return PutBuffer(root, key, buffer, true);
}

// Unlike the other keys, these carry the channel before the side name, as in
// "0.Extremum.2.Maximal.Num". There is one set per item, not one per area.
int WriteExtremum(ECParamNode* root, const ECSmpItem& item) {
  char key[kKeyBytes];
  const struct {
    const char* name;
    int32_t count;
    const int32_t* tones;
    const uint32_t* counts;
  } sides[] = {{"Maximal", item.maxima, item.maxima_tones, item.maxima_counts},
               {"Mininal", item.minima, item.minima_tones, item.minima_counts}};
  for (const auto& side : sides) {
    std::snprintf(key, sizeof key, "%s.%d.Extremum.%d.%s.Num", item.family, item.entry, item.channel, side.name);
    if (ECParam_SetUInt(root, key, static_cast<uint32_t>(side.count)) != 0) return EC_SMP_NO_MEMORY;
    // Num is written even when it is 0; the tone and count pairs follow only if both lists exist.
    for (int32_t i = 0; i < side.count && side.tones && side.counts; ++i) {
      std::snprintf(key, sizeof key, "%s.%d.Extremum.%d.%s.%d.Tone", item.family, item.entry, item.channel,
                    side.name, i);
      if (ECParam_SetUInt(root, key, static_cast<uint32_t>(side.tones[i])) != 0) return EC_SMP_NO_MEMORY;
      std::snprintf(key, sizeof key, "%s.%d.Extremum.%d.%s.%d.PixelNum", item.family, item.entry, item.channel,
                    side.name, i);
      if (ECParam_SetUInt(root, key, side.counts[i]) != 0) return EC_SMP_NO_MEMORY;
    }
  }
  return 0;
}

// Stops at the first failure, and keys written up to then stay in the tree.
int WriteItem(ECParamNode* root, const ECSmpItem& item) {
  int rc = 0;
  const struct {
    uint32_t flag;
    const char* name;
    Figure figure;
  } tails[] = {{EC_STAT_MAX, "Max", kMaxTail}, {EC_STAT_MIN, "Min", kMinTail}};
  for (const auto& t : tails) {
    if (!(item.flags & t.flag)) continue;
    // Declared inside the loop so that the Max list is released before the Min list is read.
    Tails list;
    if ((rc = ReadTails(root, item, t.name, &list)) != 0) return rc;
    for (uint32_t i = 0; i < list.count; ++i)
      if ((rc = WriteFigure(root, item, t.name, &list.list[i], t.figure, i)) != 0) return rc;
  }
  const struct {
    uint32_t flag;
    const char* name;
    Figure figure;
  } plain[] = {{EC_STAT_AVE, "Ave", kAve}, {EC_STAT_MED, "Med", kMed}, {EC_STAT_MODE, "Mode", kMode},
               {EC_STAT_STD, "Std", kStd}};
  for (const auto& p : plain)
    if ((item.flags & p.flag) && (rc = WriteFigure(root, item, p.name, nullptr, p.figure, 0)) != 0) return rc;
  const struct {
    uint32_t flag;
    const char* name;
    uint32_t ECSmpArea::*field;
  } counts[] = {{EC_STAT_PIXEL_NUM, "PixelNum", &ECSmpArea::pixel_num},
                {EC_STAT_AREA_PIXEL_NUM, "AreaPixelNum", &ECSmpArea::area_pixel_num},
                {EC_STAT_BAR_COUNT, "BarCount", &ECSmpArea::bar_count}};
  for (const auto& c : counts)
    if ((item.flags & c.flag) && (rc = WriteCount(root, item, c.name, c.field)) != 0) return rc;
  if (item.flags & EC_STAT_TOTAL_PIXEL_NUM) {
    char key[kKeyBytes];
    // This key has no channel part, so the items of one entry all write to the same key.
    std::snprintf(key, sizeof key, "%s.%d.TotalPixelNum", item.family, item.entry);
    if (ECParam_SetUInt(root, key, item.total_pixel_num) != 0) return EC_SMP_NO_MEMORY;
  }
  if ((item.flags & EC_STAT_EXTREMUM) && (rc = WriteExtremum(root, item)) != 0) return rc;
  return 0;
}

// Converts one triple; false leaves the outputs as they were.
using TripleFn = bool (*)(ECColorConverter* c, const uint32_t in[3], int32_t out[3]);

bool RgbToLab(ECColorConverter* c, const uint32_t in[3], int32_t out[3]) {
  return ECColor_ConvertTriple8(c, static_cast<int32_t>(in[0]), static_cast<int32_t>(in[1]),
                                static_cast<int32_t>(in[2]), &out[0], &out[1], &out[2]) == 0;
}

// Adding 127 before the division rounds to the nearest degree, or just below a half: byte 128
// becomes 46079 / 255 = 180, and byte 255 becomes 359.
bool HsbToLab(ECColorConverter* c, const uint32_t in[3], int32_t out[3]) {
  // Hue bytes are in steps of 255/359 degree; the converter takes degrees.
  const int32_t degrees = static_cast<int32_t>((in[0] * 359 + 127) / 255);
  // This converter call takes its outputs first and its inputs last, the reverse of the call in
  // RgbToLab.
  return ECColor_ConvertTriple16In(c, &out[0], &out[1], &out[2], degrees, static_cast<int32_t>(in[1]),
                                   static_cast<int32_t>(in[2])) == 0;
}

// The converter argument is ignored, which is why ECSmp_WriteHsb can pass null.
bool RgbToHsb(ECColorConverter*, const uint32_t in[3], int32_t out[3]) {
  int32_t h = 0, s = 0, v = 0;
  if (ECColor_ConvertOne(static_cast<int32_t>(in[0]), static_cast<int32_t>(in[1]), static_cast<int32_t>(in[2]), &h,
                         &s, &v) != 0)
    return false;
  // The converter's hue runs 0..359 for a full turn; in whole degrees first,
  // as the HSB work image's hue bytes are.
  const int32_t degrees = ((h * 360 + 179) / 359) % 360;
  out[0] = degrees * 255 / 359;
  out[1] = s;
  out[2] = v;
  return true;
}

// Items i, i + 1, i + 2 are the three channels of one entry.
bool IsTriple(const ECSmpContext* c, int32_t i) {
  // Keeps the two items that follow within the list before they are read.
  if (i + 2 >= c->item_count) return false;
  const ECSmpItem* it = c->items + i;
  // The family is compared by address, not by text, so the three items must point to the same
  // string.
  return it[0].channel == 0 && it[1].channel == 1 && it[2].channel == 2 && it[1].entry == it[0].entry &&
         it[2].entry == it[0].entry && it[1].family == it[0].family && it[2].family == it[0].family;
}

// Converts one figure of the triple for every area and writes the three
// channel keys under `name`.
int ConvertFigure(ECParamNode* root, const ECSmpItem* items, const char* name, const ECSmpTail* tail, Figure f,
                  uint32_t tail_index, ECColorConverter* converter, TripleFn fn, bool create) {
  // The first item sets the number of areas; a channel item with fewer areas contributes 0 for the
  // rest.
  const int32_t n = AreaCount(items[0]);
  ECZone* zone = ECParam_Zone(root);
  uint32_t* out[3] = {NewBuffer(zone, n), NewBuffer(zone, n), NewBuffer(zone, n)};
  // Some of the three may have been allocated, so each one is checked and freed by itself.
  if (!out[0] || !out[1] || !out[2]) {
    for (uint32_t* b : out)
      if (b) ECMem_Free(b);
    return EC_SMP_NO_MEMORY;
  }
  // Declared outside the loop: when a conversion fails, the area repeats the triple of the area
  // before it, or gets zeros if it is the first.
  int32_t value[3] = {0, 0, 0};
  for (int32_t a = 0; a < n; ++a) {
    uint32_t in[3];
    for (int k = 0; k < 3; ++k) in[k] = a < AreaCount(items[k]) ? FigureOf(items[k].areas[a], f, tail_index) : 0;
    fn(converter, in, value);
    // Lab components can be negative and are stored as their 32-bit pattern: -5 becomes
    // 4294967291, so a reader has to convert back to signed.
    for (int k = 0; k < 3; ++k) out[k][a] = static_cast<uint32_t>(value[k]);
  }
  int rc = 0;
  for (int k = 0; k < 3; ++k) {
    char key[kKeyBytes];
    FigureKey(key, items[0], name, tail, k);
    // PutBuffer has already disposed of the buffer that failed, but the later ones still belong to
    // this function.
    if (rc != 0) {
      ECMem_Free(out[k]);
      continue;
    }
    rc = PutBuffer(root, key, out[k], create);
  }
  return rc;
}

// Links a statistic flag to the figure to convert and the key name that receives the result.
struct Conversion {
  uint32_t flag;
  const char* name;  // tail or figure key part
  Figure figure;
};

// The flags of the first item decide for all three channels. The input comes from the areas and
// not from the tree, so replacing a key in place does not disturb the conversion of another.
int ConvertEntry(ECParamNode* root, const ECSmpItem* items, const Conversion* list, int list_count,
                 ECColorConverter* converter, TripleFn fn, bool create) {
  for (int i = 0; i < list_count; ++i) {
    const Conversion& cv = list[i];
    if (!(items[0].flags & cv.flag)) continue;
    int rc;
    if (cv.figure == kMaxTail || cv.figure == kMinTail) {
      Tails tails;
      // The tail numbers come from the plain ".Max" / ".Min" lists.
      if ((rc = ReadTails(root, items[0], cv.figure == kMaxTail ? "Max" : "Min", &tails)) != 0) return rc;
      for (uint32_t t = 0; t < tails.count; ++t)
        if ((rc = ConvertFigure(root, items, cv.name, &tails.list[t], cv.figure, t, converter, fn, create)) != 0)
          return rc;
    } else if ((rc = ConvertFigure(root, items, cv.name, nullptr, cv.figure, 0, converter, fn, create)) != 0) {
      return rc;
    }
  }
  return 0;
}

// These names differ from the plain ones, so the channel figures stay in the tree beside the Lab
// values.
constexpr Conversion kLabKeys[] = {{EC_STAT_LAB_MAX, "LabMax", kMaxTail}, {EC_STAT_LAB_MIN, "LabMin", kMinTail},
                                   {EC_STAT_LAB_AVE, "LabAve", kAve},     {EC_STAT_LAB_MED, "LabMed", kMed},
                                   {EC_STAT_LAB_MODE, "LabMode", kMode}};
// The Lab flags are paired with plain key names here: the Lab values replace the channel figures,
// and only under keys that already exist.
constexpr Conversion kLabInPlace[] = {{EC_STAT_LAB_MAX, "Max", kMaxTail}, {EC_STAT_LAB_MIN, "Min", kMinTail},
                                      {EC_STAT_LAB_AVE, "Ave", kAve},     {EC_STAT_LAB_MED, "Med", kMed},
                                      {EC_STAT_LAB_MODE, "Mode", kMode}};
constexpr Conversion kHsbInPlace[] = {{EC_STAT_MAX, "Max", kMaxTail}, {EC_STAT_MIN, "Min", kMinTail},
                                      {EC_STAT_AVE, "Ave", kAve},     {EC_STAT_MED, "Med", kMed},
                                      {EC_STAT_MODE, "Mode", kMode},  {EC_STAT_STD, "Std", kStd}};

// The image's colour space: its matrix when one was given (gamma 2.2 when
// none was), else sRGB for D50.
struct Space {
  ECMatrixDesc desc{};
  // Points into this same object, so a copy of Space would refer to the desc of the one it was
  // copied from.
  const ECMatrixDesc* ptr = nullptr;
  double gamma = 2.2;
  explicit Space(const ECSmpContext* c) {
    if (c->image_flags & 2) gamma = c->gamma;
    // A matrix with more than 4 rows or columns is passed over as if none had been given. The
    // gamma has its own flag bit and applies with or without a matrix.
    if ((c->image_flags & 1) && c->matrix_rows <= 4 && c->matrix_cols <= 4) {
      desc = {static_cast<int32_t>(c->matrix_rows), static_cast<int32_t>(c->matrix_cols), c->matrix};
      ptr = &desc;
    }
  }
};

// A negative data_type matches every item.
int ConvertEntries(ECSmpContext* context, ECParamNode* root, int32_t type, int32_t data_type,
                   ECColorConverter* converter, TripleFn fn, const Conversion* list, int list_count, bool create) {
  for (int32_t i = 0; i < context->item_count; ++i) {
    const ECSmpItem& item = context->items[i];
    // Only a channel 0 item can begin a triple, so channels 1 and 2 are passed over here and
    // converted along with their first item.
    if (item.type != type || item.channel != 0 || (data_type >= 0 && item.data_type != data_type)) continue;
    // An entry without all three channels in a row is skipped without an error.
    if (!IsTriple(context, i)) continue;
    const int rc = ConvertEntry(root, context->items + i, list, list_count, converter, fn, create);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

extern "C" {

// Has to run before the conversions that work in place: they look for the keys created here and
// leave missing ones alone. Run after them, it would write the channel figures again.
int ECSmp_WriteStats(ECSmpContext* context, ECParamNode* root) {
  if (!context || !root) return EC_SMP_BAD_CONFIG;
  for (int32_t i = 0; i < context->item_count; ++i) {
    const int rc = WriteItem(root, context->items[i]);
    if (rc != 0) return rc;
  }
  return 0;
}

// Any type other than EC_ITEM_ABSOLUTE is handled as a condition item. Absolute items have their
// figures overwritten, while condition items gain separate Lab keys.
int ECSmp_WriteLab(ECSmpContext* context, ECParamNode* root, int32_t type) {
  if (!context || !root) return EC_SMP_BAD_CONFIG;
  const Space space(context);
  ECColorConverter* converter = ECColor_CreateForward(space.ptr, space.gamma);
  if (!converter) return EC_SMP_STAT_FAILED;
  int rc;
  if (type == EC_ITEM_ABSOLUTE)
    rc = ConvertEntries(context, root, EC_ITEM_ABSOLUTE, 0, converter, RgbToLab, kLabInPlace, 5, false);
  else
    rc = ConvertEntries(context, root, EC_ITEM_CONDITION, 0, converter, RgbToLab, kLabKeys, 5, true);
  // Reached after success and failure alike, so the converter is released either way.
  ECColor_Destroy(converter);
  return rc;
}

// Takes the condition items of data_type 1, whose histograms CountArea fills from the work image.
// Their figures are thus hue, saturation and brightness bytes, which need the hue converter.
int ECSmp_WriteLabFromHsb(ECSmpContext* context, ECParamNode* root) {
  if (!context || !root) return EC_SMP_BAD_CONFIG;
  const Space space(context);
  ECColorConverter* converter = ECColor_CreateForwardHue(space.ptr, space.gamma);
  if (!converter) return EC_SMP_STAT_FAILED;
  const int rc = ConvertEntries(context, root, EC_ITEM_CONDITION, 1, converter, HsbToLab, kLabKeys, 5, true);
  ECColor_Destroy(converter);
  return rc;
}

int ECSmp_WriteHsb(ECSmpContext* context, ECParamNode* root) {
  if (!context || !root) return EC_SMP_BAD_CONFIG;
  // The list length is passed by hand and must follow the table when an entry is added or removed.
  return ConvertEntries(context, root, EC_ITEM_HSB, -1, nullptr, RgbToHsb, kHsbInPlace, 6, false);
}

}  // extern "C"
