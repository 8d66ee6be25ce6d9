// Reading of the image's basic information and of the ".Sampling"
// statistic families into statistic items.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"
#include "spoolrenderer/imagecorrection/ec_keys.h"

namespace {

// Turns the parameter tree into the parts of an ECSmpContext that the statistics need.
// ECSmp_ReadImageInfo fills sizes, format, matrix and gamma; ECSmp_ReadConfig builds the item
// array. The latter counts the entries of the kFamilies table, allocates once, then has
// ECSmp_ReadFamily fill the array family by family, handing on the next free index. An entry
// becomes one item per channel, with its own areas, tail tables and extremum arrays. This memory
// is taken from the tree's zone and belongs to the context until ECSmp_FreeItems.
struct Family {
  const char* key;
  int32_t type;
  int32_t channels;
};

// Table order is item order, since the families are read one after another into the same array.
// The channel counts size that array and must agree with the rule in ECSmp_ReadFamily, which uses
// 1 for EC_ITEM_Y and 3 otherwise.
constexpr Family kFamilies[] = {
    {".Sampling.Histogram", EC_ITEM_RGB, 3},          {".Sampling.MultiAreaHistogram", EC_ITEM_RGB, 3},
    {".Sampling.HSBHistogram", EC_ITEM_HSB, 3},       {".Sampling.YHistogram", EC_ITEM_Y, 1},
    {".Sampling.AbsoluteColorValue", EC_ITEM_ABSOLUTE, 3}, {".Sampling.ConditionHistogram", EC_ITEM_CONDITION, 3},
};

// One key of an entry and the flags it switches on: plain for most item types, absolute for
// EC_ITEM_ABSOLUTE.
struct FlagKey {
  const char* name;
  uint32_t plain;
  uint32_t absolute;
};

// For absolute items Max, Min, Ave and Med also request their Lab counterpart, so "Ave" gives 0x10
// | 0x1000 = 0x1010. Mode and Std do not; a Lab mode has to be asked for by "LabMode".
constexpr FlagKey kFlagKeys[] = {
    {"Max", EC_STAT_MAX, EC_STAT_MAX | EC_STAT_LAB_MAX},
    {"Min", EC_STAT_MIN, EC_STAT_MIN | EC_STAT_LAB_MIN},
    {"Ave", EC_STAT_AVE, EC_STAT_AVE | EC_STAT_LAB_AVE},
    {"Med", EC_STAT_MED, EC_STAT_MED | EC_STAT_LAB_MED},
    {"Mode", EC_STAT_MODE, EC_STAT_MODE},
    {"Std", EC_STAT_STD, EC_STAT_STD},
    {"LabMax", EC_STAT_LAB_MAX, EC_STAT_LAB_MAX},
    {"LabMin", EC_STAT_LAB_MIN, EC_STAT_LAB_MIN},
    {"LabAve", EC_STAT_LAB_AVE, EC_STAT_LAB_AVE},
    {"LabMed", EC_STAT_LAB_MED, EC_STAT_LAB_MED},
    {"LabMode", EC_STAT_LAB_MODE, EC_STAT_LAB_MODE},
    {"PixelNum", EC_STAT_PIXEL_NUM, EC_STAT_PIXEL_NUM},
    {"AreaPixelNum", EC_STAT_AREA_PIXEL_NUM, EC_STAT_AREA_PIXEL_NUM},
    {"TotalPixelNum", EC_STAT_TOTAL_PIXEL_NUM, EC_STAT_TOTAL_PIXEL_NUM},
    {"BarCount", EC_STAT_BAR_COUNT, EC_STAT_BAR_COUNT},
    {"Extremum", EC_STAT_EXTREMUM, EC_STAT_EXTREMUM},
};

// Indexed by the EC_RANGE_ constants, so the order here must follow that enum.
constexpr const char* kRangeKeys[EC_RANGE_COUNT] = {
    ".ColorRange.R", ".ColorRange.G", ".ColorRange.B", ".ColorRange.Y",
    ".ColorRange.Hue", ".ColorRange.Saturation", ".ColorRange.Brightness",
};

// Entries the extremum search may fill: it keeps at most 128 pairs and
// needs room for two points even below that.
int32_t ExtremumSlots(int32_t max_num) { return std::clamp(max_num, 2, 128); }

// The size is computed in 64 bits by the callers and checked here before it is narrowed to 32, so
// an oversized count gives null instead of a wrapped, too small block.
void* Alloc(ECZone* zone, uint64_t bytes) {
  if (bytes > 0x7FFFFFF0u) return nullptr;
  return ECMem_ZoneAlloc(zone, static_cast<uint32_t>(bytes), 0);
}

// Leaves the range untouched unless the node holds at least two integers, so the caller must store
// the defaults first. The two values are taken in the order given, without comparing them.
void ReadRange(ECParamNode* entry, const char* key, ECSmpRange* range) {
  ECParamNode* node = ECParam_Find(entry, key);
  if (!node || (node->type != EC_NODE_INTS && node->type != EC_NODE_BUFFER)) return;
  if (ECParam_GetElementCount(node, nullptr) < 2 || !node->data) return;
  const auto* v = static_cast<const int32_t*>(node->data);
  range->set = 1;
  range->min = v[0];
  range->max = v[1];
}

}  // namespace

extern "C" {

// Fields are filled before the format name is checked, so the context is already changed when
// EC_SMP_BAD_CONFIG comes back for an unknown format.
int ECSmp_ReadImageInfo(ECParamNode* root, ECSmpContext* context) {
  if (!root || !context) return EC_SMP_BAD_CONFIG;
  const char* format = nullptr;
  ECParamEntry table[] = {
      {".BasicInfo.ImageWidth", EC_NODE_UINT, {&context->image_width}},
      {".BasicInfo.ImageHeight", EC_NODE_UINT, {&context->image_height}},
      {".BasicInfo.PixelFormat", EC_NODE_TEXT, {&format}},
      {".BasicInfo.SamplingWidth", EC_NODE_UINT, {&context->sampling_width}},
      {".BasicInfo.SamplingHeight", EC_NODE_UINT, {&context->sampling_height}},
      {".BasicInfo.ColorSpace.Matrix.colSize", EC_NODE_UINT, {&context->matrix_cols}},
      {".BasicInfo.ColorSpace.Matrix.rowSize", EC_NODE_UINT, {&context->matrix_rows}},
      {".BasicInfo.ColorSpace.Gamma", EC_NODE_DOUBLE, {&context->gamma}},
      {nullptr, 0, {nullptr}},
  };
  ECParam_ReadTable(root, table);
  // The matrix values are copied only up to the record's room.
  std::memset(context->matrix, 0, sizeof context->matrix);
  bool values = false;
  ECParamNode* matrix = ECParam_Find(root, ".BasicInfo.ColorSpace.Matrix.value");
  if (matrix && matrix->type == EC_NODE_DOUBLES && matrix->data) {
    // A longer list is cut to 16 values; a shorter one leaves zeros behind it from the memset.
    const uint32_t n = std::min<uint32_t>(ECParam_GetElementCount(matrix, nullptr), EC_SMP_MATRIX_VALUES);
    std::memcpy(context->matrix, matrix->data, n * sizeof(double));
    values = n > 0;
  }
  context->sampling_bits = 24;
  context->image_flags = 0;
  // The matrix counts as given only with at least one value and both dimensions nonzero; a gamma
  // of 0 likewise means none was given.
  if (values && context->matrix_cols != 0 && context->matrix_rows != 0) context->image_flags |= 1;
  if (context->gamma != 0.0) context->image_flags |= 2;
  // format stays null when the table read does not set it, and the parser answers a null name with
  // -1.
  if (ECSmp_ParsePixelFormat(format, &context->format, &context->source_bits) != 0) return EC_SMP_BAD_CONFIG;
  return 0;
}

// Counts children named by a decimal index below the number of children. With children "0", "1"
// and one other name, the indexes 0 to 2 are tried and the result is 2.
int32_t ECSmp_CountItems(ECParamNode* root, const char* family) {
  ECParamNode* node = ECParam_Find(root, family);
  if (!node) return 0;
  const int32_t children = ECParam_GetArrayCount(node);
  int32_t count = 0;
  char name[16];
  for (int32_t i = 0; i < children; ++i) {
    std::snprintf(name, sizeof name, "%d", i);
    if (ECParam_ChildByName(node, name)) ++count;
  }
  return count;
}

// Null means either an empty table or a failed allocation, so callers must look at count to tell
// them apart. Entries start as -1/-1 with tone 0.
ECSmpTail* ECSmp_NewTailTable(uint32_t count, ECZone* zone) {
  if (count == 0) return nullptr;
  auto* t = static_cast<ECSmpTail*>(Alloc(zone, static_cast<uint64_t>(count) * sizeof(ECSmpTail)));
  if (!t) return nullptr;
  for (uint32_t i = 0; i < count; ++i) t[i] = {-1, -1, 0};
  return t;
}

// Each child's name is itself the tail size: "1/1000" gives numerator 1 and denominator 1000,
// while "5" gives 5 and 0, a percentage. A missing or empty list is a success with count 0. The
// outputs are set only once the whole list is read, so after a failure they are still 0 and null.
// The caller owns the list.
int ECSmp_ReadTailList(ECParamNode* entry, const char* name, uint32_t* count, ECSmpTail** pairs) {
  if (count) *count = 0;
  if (pairs) *pairs = nullptr;
  ECParamNode* node = ECParam_Find(entry, name);
  if (!node || !count || !pairs) return 0;
  const int32_t n = ECParam_GetArrayCount(node);
  if (n <= 0) return 0;
  ECZone* zone = ECParam_Zone(entry);
  ECSmpTail* list = ECSmp_NewTailTable(static_cast<uint32_t>(n), zone);
  if (!list) return EC_SMP_NO_MEMORY;
  for (int32_t i = 0; i < n; ++i) {
    ECKeyPart* parts = ECMem_SplitKey(zone, ECParam_Name(node->children[i]), '/');
    if (!parts) {
      // The list has not been handed out yet, so it must be released here.
      ECMem_Free(list);
      return EC_SMP_NO_MEMORY;
    }
    list[i].numerator = static_cast<int32_t>(std::strtol(ECMem_KeyPartText(parts[0]), nullptr, 10));
    list[i].denominator = parts[1] ? static_cast<int32_t>(std::strtol(ECMem_KeyPartText(parts[1]), nullptr, 10)) : 0;
    list[i].tone = 0;
    ECMem_FreeKeyList(parts);
  }
  *count = static_cast<uint32_t>(n);
  *pairs = list;
  return 0;
}

// Only the presence of a key matters; its value is not read.
uint32_t ECSmp_ReadStatFlags(ECParamNode* entry, int32_t type) {
  uint32_t flags = 0;
  for (const FlagKey& k : kFlagKeys)
    if (ECParam_ChildByName(entry, k.name)) flags |= type == EC_ITEM_ABSOLUTE ? k.absolute : k.plain;
  return flags;
}

// Fills items from index first and returns the next free index. Items of one entry are neighbours
// with the same type, grid and ranges, differing in channel, which lets their pixels be counted in
// one pass. status is written only on failure, so the caller must set it to 0 beforehand; items
// filled up to then stay in the context.
int32_t ECSmp_ReadFamily(ECParamNode* root, ECSmpContext* context, int32_t type, const char* family, int32_t first,
                         ECZone* zone, int* status) {
  const int32_t entries = ECSmp_CountItems(root, family);
  const int32_t channels = type == EC_ITEM_Y ? 1 : 3;
  ECParamNode* family_node = ECParam_Find(root, family);
  int32_t index = first;
  char name[16];
  for (int32_t e = 0; e < entries; ++e) {
    std::snprintf(name, sizeof name, "%d", e);
    ECParamNode* entry = ECParam_ChildByName(family_node, name);
    if (!entry) break;
    int32_t found = 0;
    const int32_t data_type = ECParam_GetSInt(entry, ".DataType", &found);
    const int32_t area_x = static_cast<int32_t>(ECParam_GetInt(entry, ".AreaNumX", &found));
    const int32_t area_y = static_cast<int32_t>(ECParam_GetInt(entry, ".AreaNumY", &found));
    uint32_t min_n = 0, max_n = 0;
    ECSmpTail* min_list = nullptr;
    ECSmpTail* max_list = nullptr;
    // If the second list fails, the first is already allocated and has to be freed; the failing
    // call leaves its own pointer null.
    if (ECSmp_ReadTailList(entry, ".Min", &min_n, &min_list) != 0 ||
        ECSmp_ReadTailList(entry, ".Max", &max_n, &max_list) != 0) {
      if (min_list) ECMem_Free(min_list);
      if (status) *status = EC_SMP_NO_MEMORY;
      return index;
    }
    int rc = 0;
    for (int32_t ch = 0; ch < channels && rc == 0; ++ch) {
      // Keeps the fill inside the array that ECSmp_ReadConfig sized from its count.
      if (index >= context->item_count) break;
      ECSmpItem* item = &context->items[index++];
      item->type = type;
      // A negative grid size becomes 0, which gives an item without areas.
      item->area_x = std::max(area_x, 0);
      item->area_y = std::max(area_y, 0);
      item->data_type = data_type;
      item->channel = ch;
      item->family = family;
      item->entry = e;
      item->flags = ECSmp_ReadStatFlags(entry, type);
      for (int k = 0; k < EC_RANGE_COUNT; ++k) {
        // The full 8-bit span with set at 0 stays in force when the entry names no such range.
        item->ranges[k] = {0, 0, 255};
        ReadRange(entry, kRangeKeys[k], &item->ranges[k]);
      }
      if (ECParam_Find(entry, ".Extremum")) {
        item->smt_level = ECParam_GetSInt(entry, ".Extremum.SmtLevel", &found);
        item->amp_thres = ECParam_GetSInt(entry, ".Extremum.AmpThres", &found);
        item->max_num = ECParam_GetSInt(entry, ".Extremum.MaxNum", &found);
        // found is looked at right after the MaxNum lookup; nonzero selects the default of 5
        // points.
        if (found != 0) item->max_num = 5;
      }
      // The four arrays are allocated even without an ".Extremum" node. MaxNum 5 gives 5 slots of
      // 4 bytes per array, 1 is raised to 2, and 300 is cut to 128.
      const uint64_t slots = static_cast<uint64_t>(ExtremumSlots(item->max_num));
      item->maxima_tones = static_cast<int32_t*>(Alloc(zone, slots * 4));
      item->maxima_counts = static_cast<uint32_t*>(Alloc(zone, slots * 4));
      item->minima_tones = static_cast<int32_t*>(Alloc(zone, slots * 4));
      item->minima_counts = static_cast<uint32_t*>(Alloc(zone, slots * 4));
      if (!item->maxima_tones || !item->maxima_counts || !item->minima_tones || !item->minima_counts) {
        rc = EC_SMP_NO_MEMORY;
        break;
      }
      // Multiplied in 64 bits, because two large 32-bit grid sizes would overflow a 32-bit
      // product.
      const uint64_t areas = static_cast<uint64_t>(item->area_x) * item->area_y;
      if (areas > 0) {
        item->areas = static_cast<ECSmpArea*>(Alloc(zone, areas * sizeof(ECSmpArea)));
        if (!item->areas) {
          rc = EC_SMP_NO_MEMORY;
          break;
        }
      }
      for (uint64_t a = 0; a < areas && rc == 0; ++a) {
        ECSmpArea& area = item->areas[a];
        area.min_count = min_n;
        area.max_count = max_n;
        // Each area needs its own tables, since every tail has a tone field belonging to that area
        // and the lists read from the entry are freed below.
        area.min_tails = ECSmp_NewTailTable(min_n, zone);
        area.max_tails = ECSmp_NewTailTable(max_n, zone);
        // A null table is a failure only when its count is nonzero.
        if ((min_n && !area.min_tails) || (max_n && !area.max_tails)) {
          rc = EC_SMP_NO_MEMORY;
          break;
        }
        for (uint32_t i = 0; i < min_n; ++i) area.min_tails[i] = min_list[i];
        for (uint32_t i = 0; i < max_n; ++i) area.max_tails[i] = max_list[i];
      }
    }
    if (min_list) ECMem_Free(min_list);
    if (max_list) ECMem_Free(max_list);
    if (rc != 0) {
      if (status) *status = rc;
      return index;
    }
  }
  return index;
}

// Returns 0 with no items when no family has entries. Two ".Sampling.Histogram" entries and one
// ".Sampling.YHistogram" entry make 2 * 3 + 1 = 7 items, the Y item being the last.
int ECSmp_ReadConfig(ECParamNode* root, ECSmpContext* context) {
  if (!root || !context) return EC_SMP_BAD_CONFIG;
  ECZone* zone = ECParam_Zone(root);
  int64_t count = 0;
  for (const Family& f : kFamilies) count += static_cast<int64_t>(f.channels) * ECSmp_CountItems(root, f.key);
  context->item_count = 0;
  context->items = nullptr;
  if (count == 0) return 0;
  context->items = static_cast<ECSmpItem*>(Alloc(zone, static_cast<uint64_t>(count) * sizeof(ECSmpItem)));
  if (!context->items) return EC_SMP_NO_MEMORY;
  context->item_count = static_cast<int32_t>(count);
  int status = 0;
  int32_t next = 0;
  for (const Family& f : kFamilies) {
    next = ECSmp_ReadFamily(root, context, f.type, f.key, next, zone, &status);
    if (status != 0) return status;
  }
  return 0;
}

// Walks the areas by area_x and area_y, so the grid must not change after reading. A second call
// does nothing, because items is reset to null.
void ECSmp_FreeItems(ECSmpContext* context) {
  if (!context || !context->items) return;
  for (int32_t i = 0; i < context->item_count; ++i) {
    ECSmpItem& item = context->items[i];
    if (item.areas) {
      const int64_t areas = static_cast<int64_t>(item.area_x) * item.area_y;
      for (int64_t a = 0; a < areas; ++a) {
        // The tail pointers live inside the area array, so they must be freed before it.
        if (item.areas[a].min_tails) ECMem_Free(item.areas[a].min_tails);
        if (item.areas[a].max_tails) ECMem_Free(item.areas[a].max_tails);
      }
      ECMem_Free(item.areas);
    }
    if (item.maxima_tones) ECMem_Free(item.maxima_tones);
    if (item.maxima_counts) ECMem_Free(item.maxima_counts);
    if (item.minima_tones) ECMem_Free(item.minima_tones);
    if (item.minima_counts) ECMem_Free(item.minima_counts);
  }
  ECMem_Free(context->items);
  context->items = nullptr;
  context->item_count = 0;
}

}  // extern "C"
