// Basic information of an image at its first band, the line sampling, the
// sampling finish with the photo check, and the faces read back.
#include <cstdio>
#include <cstring>

#include "spoolrenderer/imagecorrection/ec_calc_context.h"
#include "spoolrenderer/imagecorrection/ec_calc_driver.h"
#include "spoolrenderer/imagecorrection/ec_color.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_presets.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

namespace {

// Results of the sampling calls, with one code for each argument that may be missing. 1004 to 1006
// overlap the calculation's own codes, which MapCalculation moves out of the way.
enum {
  kOk = 0,
  kBadRow = 1001,
  kBadInfo = 1002,
  kBadParams = 1003,
  kBadHolder = 1004,
  kBadResults = 1005,
  kFailed = 1006,
  kNoMemory = 1008,
};

// Indexed by the image's format, 0 to 6, and then by depth, 0 for 8 bits and 1 for 16.
// WriteBasicInfo checks both indexes before it reads the table.
const char* const kFormats[7][2] = {
    {"RGB24", "RGB48"},   {"BGR24", "BGR48"},   {"XRGB32", "XRGB64"}, {"BGRX32", "BGRX64"},
    {"XBGR32", "XBGR64"}, {"RGBX32", "RGBX64"}, {"YCC24", "YCC48"},
};

// Overwrites the listed fields on each SamplingSize call, so a caller's own settings must be made
// after it. Flags 768 has bits 8 and 9 set, so bit 6, read for movie mode, and bits 0 and 5,
// copied to the results, start clear.
void SetDefaults(ECSamplingFields* f) {
  static const int32_t kValues[8] = {0, 100, 250, 359, 7, 230, 0, 0};
  static const int32_t kFace[5] = {10, 240, 20, 15, 2};
  static const int32_t kTail[4] = {-1, 100, 0, 200};
  f->flags = 768;
  std::memcpy(f->values, kValues, sizeof kValues);
  f->face_use = 1;
  std::memcpy(f->face_values, kFace, sizeof kFace);
  std::memcpy(f->tail, kTail, sizeof kTail);
}

// Moves the calculation's 1004, 1005 and 1006 to 1012, 1011 and 1013, because here those numbers
// already mean a missing holder, missing results and a failed step. Other codes pass unchanged.
int MapCalculation(int rc) {
  switch (rc) {
    case 0: return 0;
    case 1004: return 1012;
    case 1005: return 1011;
    case 1006: return 1013;
    default: return rc;
  }
}

// Gives null for a null handle as well as for a handle without sampling, so callers need one test
// for both.
ECSamplingHolder* Holder(ECHandle* handle) {
  return handle ? static_cast<ECSamplingHolder*>(handle->sampling_object) : nullptr;
}

// Copies the smaller of the two counts and leaves the rest of dest as it was. An array of 4 values
// for a field of 8 fills the first four; the others keep the zeros ReadFaces put there.
void CopyBounded(const int32_t* source, uint32_t available, int32_t* dest, uint32_t max) {
  if (!source) return;
  std::memcpy(dest, source, (available < max ? available : max) * sizeof(int32_t));
}

uint32_t Elements(ECParamNode* root, const char* key) {
  return ECParam_GetElementCount(ECParam_Find(root, key), nullptr);
}

}  // namespace

extern "C" {

// Fixes the shorter side at 240 and scales the longer one by the image's proportions, up to 320.
// 1200 x 1000 gives 1200 * 240 / 1000 = 288, so 288 x 240; 6000 x 4000 would give 360 and is held
// at 320. A portrait image gets the same numbers with the sides swapped.
int ECInfo_SamplingSize(const ECImageInfo* info, ECSamplingHolder* holder, const ECParamBlock*) {
  if (!info || !holder) return kBadInfo;
  SetDefaults(&holder->fields);
  const int32_t w = info->width2, h = info->height2;
  // Smaller images are refused, since sampling only reduces. The defaults are already in the
  // holder by then.
  if (w < 240 || h < 240) return kBadInfo;
  // 64-bit values keep the products with 320 and 240 from overflowing for large images.
  const int64_t longer = w > h ? w : h, shorter = w > h ? h : w;
  const auto side = static_cast<uint32_t>(shorter * 320 >= longer * 240 ? longer * 240 / shorter : 320);
  holder->fields.sampling_width = h >= w ? 240 : side;
  holder->fields.sampling_height = h >= w ? side : 240;
  return kOk;
}

int ECInfo_FacePresets(ECParamNode* root, const ECSamplingFields* fields) {
  if (!root || !fields) return -1;
  // Keys that start with several dots continue the path of the entry before them, so the order of
  // this table matters.
  const ECParamEntry table[] = {
      {".Preset.ECParamP.MovieMode.Index", EC_ENTRY_SINT_VALUE, {.value = (fields->flags >> 6) & 1}},
      {".Preset.ECParamP.Okao.1.DetectMode.Index", EC_ENTRY_SINT_VALUE, {.value = 1}},
      {".....Use.Index", EC_ENTRY_SINT_VALUE, {.value = fields->face_use ? 1 : 0}},
      {".....Direction.Index", EC_ENTRY_SINT_VALUE, {.value = 1}},
      {".....Angle.Index", EC_ENTRY_SINT_VALUE, {.value = 2}},
      {".....Pose.Index", EC_ENTRY_SINT_VALUE, {.value = 2}},
      {nullptr, 0, {nullptr}},
  };
  return ECParam_WriteTable(ECParam_Zone(root), root, table) ? 0 : -1;
}

// Fills the tree for a new image and then prepares the reducer from it. The sampling size comes
// first because it is written into the tree, and the presets come before the sampling setup that
// is handed the same tree.
int ECInfo_WriteBasicInfo(const ECImageInfo* info, ECParamBlock* params, ECSamplingHolder* holder) {
  if (!info) return kBadInfo;
  if (!params) return kBadParams;
  if (!holder) return kBadHolder;
  if (ECInfo_SamplingSize(info, holder, params) != 0) return kFailed;
  ECParamNode* root = params->root;
  ECZone* zone = root ? ECParam_Zone(root) : nullptr;
  if (!zone) return kNoMemory;
  static const char* const kBranches[3] = {"BasicInfo", "Sampling", "Preset"};
  // Clears the three branches before anything is written to them; moved further down, it would
  // wipe the new values.
  ECParam_ResetBranches(root, kBranches, 3, 0);

  const int bits = info->bits_per_channel == 8 ? 0 : info->bits_per_channel == 16 ? 1 : -1;
  if (bits < 0 || info->format < 0 || info->format > 6) return kBadInfo;
  const char* format = kFormats[info->format][bits];

  auto* matrix = static_cast<double*>(ECMem_ZoneAlloc(zone, 9 * sizeof(double), 1));
  if (!matrix) return kNoMemory;
  // From here the function holds its own reference to the matrix. Later failures therefore set rc
  // and run on to the release at the end instead of returning.
  ECMem_Retain(matrix);
  double gamma = 2.2;
  if (const ECColorSpace* cs = info->input_space) {
    // The colour space stores ten-thousandths and tenths: 4361 becomes 0.4361 and a gamma of 22
    // becomes 2.2.
    for (int i = 0; i < 9; ++i) matrix[i] = cs->matrix[i] / 10000.0;
    gamma = (cs->gamma_negative ? cs->gamma10_again : cs->gamma10) / 10.0;
  } else {
    EC_SetSRGBD50(matrix, &gamma);
  }
  const ECParamEntry table[] = {
      {".BasicInfo.OrgImageWidth", EC_ENTRY_UINT_VALUE, {.value = static_cast<uint32_t>(info->width)}},
      {"..OrgImageHeight", EC_ENTRY_UINT_VALUE, {.value = static_cast<uint32_t>(info->height)}},
      {"..ImageWidth", EC_ENTRY_UINT_VALUE, {.value = static_cast<uint32_t>(info->width)}},
      {"..ImageHeight", EC_ENTRY_UINT_VALUE, {.value = static_cast<uint32_t>(info->height)}},
      {"..SamplingWidth", EC_ENTRY_UINT_VALUE, {.value = holder->fields.sampling_width}},
      {"..SamplingHeight", EC_ENTRY_UINT_VALUE, {.value = holder->fields.sampling_height}},
      {"..PixelFormat", EC_NODE_TEXT, {const_cast<char*>(format)}},
      {"..ColorSpace.Matrix.colSize", EC_ENTRY_UINT_VALUE, {.value = 3}},
      {"....rowSize", EC_ENTRY_UINT_VALUE, {.value = 3}},
      {"....value", EC_NODE_DOUBLES, {matrix}},
      {"...Gamma", EC_NODE_DOUBLE, {&gamma}},
      {nullptr, 0, {nullptr}},
  };
  int rc = kOk;
  if (!ECParam_WriteTable(zone, root, table)) rc = kNoMemory;
  if (rc == kOk) {
    if (!ECPreset_InstallDefaults(root)) rc = kNoMemory;
    params->presets = nullptr;  // no custom values applied to this image yet
  }
  if (rc == kOk) {
    // Comes after the defaults are installed, so that the face settings of this image are the ones
    // that stay.
    ECInfo_FacePresets(root, &holder->fields);
    ECSampling_Configure(root);
    holder->object = static_cast<ECSmpContext*>(ECMem_ZoneAlloc(zone, sizeof(ECSmpContext), 0));
    if (!holder->object) rc = kNoMemory;
  }
  if (rc == kOk) {
    holder->rows = 0;
    rc = ECSampling_PrepareBuffer(root, holder->object);
  }
  ECMem_Unref(matrix);
  ECMem_Sweep(zone);
  return rc;
}

// Fails with 1006 until WriteBasicInfo has set up the object with its image and reducer.
int ECInfo_SampleLine(const ECImageInfo* band, const ECParamBlock* params, ECSamplingHolder* holder,
                      const uint8_t* row, int32_t row_number) {
  if (!band) return kBadInfo;
  if (!params) return kBadParams;
  if (!holder) return kBadHolder;
  if (!row) return kBadRow;
  ECSmpContext* object = holder->object;
  if (!object || !object->image || !object->reducer) return kFailed;
  ECSmpLineResult result{};
  if (ECSmp_ReducerFeedLine(object->reducer, row, object->image, band->y + row_number, band->x, band->width,
                            &result) == 1)
    holder->rows += 1;
  return kOk;
}

// Reads the faces in two passes, first their number and then one table of entries per face, and
// leaves them sorted by falling confidence. No faces is a success with both counts at zero.
int ECInfo_ReadFaces(const ECImageInfo* info, const ECParamBlock* params, ECSamplingHolder* holder,
                     ECSamplingResults* results) {
  if (!info || !params || !holder || !results || !params->root) return kFailed;
  ECParamNode* root = params->root;
  results->face_count = 0;
  results->confident_faces = 0;
  uint32_t count = 0;
  const ECParamEntry num[] = {{".Sampling.FaceInfo.Num", EC_NODE_UINT, {&count}}, {nullptr, 0, {nullptr}}};
  const int missing = ECParam_ReadTable(root, num);
  if (missing != 0) return missing;
  if (count == 0) return kOk;
  // Sized for the faces kept, so a large count cannot wrap the size.
  const uint32_t kept = count < static_cast<uint32_t>(EC_SAMPLING_MAX_FACES) ? count : static_cast<uint32_t>(EC_SAMPLING_MAX_FACES);
  enum { kEntries = 10 };  // 240 bytes a face
  auto* tables = static_cast<ECParamEntry*>(
      ECMem_ZoneAlloc(ECParam_Zone(root), static_cast<uint32_t>(kEntries * sizeof(ECParamEntry)) * kept, 0));
  if (!tables) return kNoMemory;
  ECParam_ReadTable(root, num);
  int32_t n = 0;
  for (; n < static_cast<int32_t>(kept) && n < static_cast<int32_t>(count); ++n) {
    char base[48];
    std::snprintf(base, sizeof base, ".Sampling.FaceInfo.%d", n);
    // A gap in the numbering ends the list, so face_count can be lower than the number stored in
    // the tree.
    if (!ECParam_Find(root, base)) break;
    char first[64];
    std::snprintf(first, sizeof first, "%s.OrgPosition", base);
    ECSampledFace& f = results->faces[n];
    // Cleared first, because values missing from the tree and the unused ends of the arrays are
    // not written later.
    f = ECSampledFace{};
    const int32_t* org = nullptr;
    const int32_t* color = nullptr;
    const int32_t* position = nullptr;
    uint32_t confidence = 0;
    ECParamEntry* t = tables + n * kEntries;
    // A key such as ....Color after .Sampling.FaceInfo.0.OrgPosition means
    // .Sampling.FaceInfo.0.Color. The array entries deliver only a pointer, so their lengths are
    // looked up by full path below before copying.
    const ECParamEntry entries[kEntries] = {
        {first, EC_NODE_INTS, {&org}},
        {"....Color", EC_NODE_INTS, {&color}},
        {"....Confidence", EC_NODE_UINT, {&confidence}},
        {"....Width", EC_NODE_SINT, {&f.width}},
        {"....Height", EC_NODE_SINT, {&f.height}},
        {"....Size", EC_NODE_SINT, {&f.size}},
        {"....Direction", EC_NODE_SINT, {&f.direction}},
        {"....AdjState", EC_NODE_SINT, {&f.adj_state}},
        {"....Position", EC_NODE_INTS, {&position}},
        {nullptr, 0, {nullptr}},
    };
    std::memcpy(t, entries, sizeof entries);
    ECParam_ReadTable(root, t);
    f.confidence = static_cast<int32_t>(confidence);
    char key[64];
    std::snprintf(key, sizeof key, "%s.OrgPosition", base);
    CopyBounded(org, Elements(root, key), f.org_position, 8);
    std::snprintf(key, sizeof key, "%s.Color", base);
    CopyBounded(color, Elements(root, key), f.color, 4);
    std::snprintf(key, sizeof key, "%s.Position", base);
    CopyBounded(position, Elements(root, key), f.position, 8);
  }
  ECMem_Free(tables);
  results->face_count = n;
  // Selection sort, enough for a list this short: 40, 90, 70 becomes 90, 40, 70 and then 90, 70,
  // 40.
  for (int32_t i = 0; i < n; ++i) {
    int32_t best = i;
    for (int32_t j = i + 1; j < n; ++j)
      if (results->faces[j].confidence > results->faces[best].confidence) best = j;
    if (best != i) {
      const ECSampledFace t = results->faces[i];
      results->faces[i] = results->faces[best];
      results->faces[best] = t;
    }
  }
  for (int32_t i = 0; i < n; ++i)
    if (results->faces[i].confidence >= EC_SAMPLING_CONFIDENT) ++results->confident_faces;
  return kOk;
}

// Measures the sampled image, reads the faces back and runs the photo check. The status starts as
// failed, so an early stop is recorded in the tree just like a calculation result.
int ECInfo_FinishSampling(const ECImageInfo* info, const ECParamBlock* params, ECSamplingHolder* holder,
                          ECSamplingResults* results) {
  if (!info) return kBadInfo;
  if (!params) return kBadParams;
  if (!holder) return kBadHolder;
  if (!results) return kBadResults;
  ECParamNode* root = params->root;
  if (!root) return kFailed;
  int status = kFailed;
  if (holder->object && ECSampling_Measure(holder->object, root) == 0 &&
      ECInfo_ReadFaces(info, params, holder, results) == 0) {
    // Takes bits 0 and 5 from the holder and keeps the other result flags.
    results->flags = (results->flags & ~0x21) | (holder->fields.flags & 0x21);
    // Starts zeroed because Prepare can refuse before touching it, and Release runs in either
    // case.
    ECCalcContext calc{};
    int rc = ECCalc_Prepare(root, &calc);
    if (rc == 0) rc = ECCalc_Compute(&calc);
    ECCalc_Release(&calc);
    status = MapCalculation(rc);
  }
  ECParam_SetUInt(root, ".Sampling.Status.YPFSamplingStatus", static_cast<uint32_t>(status));
  ECMem_Sweep(ECParam_Zone(root));
  return status;
}

// The holder is created on the first call and reused while it exists. If writing fails, HandleEnd
// removes it, and later lines are answered with 1004 until this is called again.
int ECInfo_HandleBasicInfo(ECHandle* handle) {
  if (!handle) return kBadInfo;
  ECParamNode* root = handle->params.root;
  ECZone* zone = root ? ECParam_Zone(root) : nullptr;
  if (!zone) return kBadParams;
  auto* holder = Holder(handle);
  if (!holder) {
    holder = static_cast<ECSamplingHolder*>(ECMem_ZoneAlloc(zone, sizeof(ECSamplingHolder), 0));
    if (!holder) return kNoMemory;
    handle->sampling_object = holder;
  }
  const int rc = ECInfo_WriteBasicInfo(&handle->info, &handle->params, holder);
  if (rc != 0) ECInfo_HandleEnd(handle);
  return rc;
}

int ECInfo_HandleSampleLine(ECHandle* handle, const ECImageInfo* band, const uint8_t* row, int32_t row_number) {
  if (!handle) return kBadInfo;
  return ECInfo_SampleLine(band, &handle->params, Holder(handle), row, row_number);
}

int ECInfo_HandleFinish(ECHandle* handle) {
  if (!handle) return kBadInfo;
  ECSamplingHolder* holder = Holder(handle);
  // A missing holder is reported as 1004 before the null results pointer is looked at.
  return ECInfo_FinishSampling(&handle->info, &handle->params, holder, holder ? &holder->results : nullptr);
}

// The results are copied to the calculation state before the holder that contains them is freed.
// Returns -1 when there was no holder or no sampling object, but a holder without an object is
// still freed.
int ECInfo_HandleEnd(ECHandle* handle) {
  ECSamplingHolder* holder = Holder(handle);
  if (!holder) return -1;
  const bool had_object = holder->object != nullptr;
  // The results stay with the handle for the calculation.
  if (ECCalcHandleState* state = ECCalc_HandleState(handle)) state->results = holder->results;
  if (holder->object) {
    // The object's contents are ended before its own memory goes.
    ECSampling_End(holder->object);
    ECMem_Free(holder->object);
  }
  ECMem_Free(holder);
  handle->sampling_object = nullptr;
  return had_object ? 0 : -1;
}

}  // extern "C"
