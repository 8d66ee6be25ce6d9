// Sampling buffer: the in-side buffer the rows are reduced into, the
// measurement of the configured statistics and faces on it, and its release.
#include <algorithm>
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_face_info.h"
#include "spoolrenderer/imagecorrection/ec_memory.h"
#include "spoolrenderer/imagecorrection/ec_sampling_steps.h"

namespace {

// Owns the life of the reduced image: ECSampling_PrepareBuffer sizes and allocates it,
// ECSampling_Measure computes statistics on it, and ECSampling_End frees it. Rows have to be
// reduced into object->image between the first two calls. The context carries the buffers from
// call to call, while results and the CalcCompletion flag go to the parameter tree. When
// preparation fails midway, blocks already stored in the context stay there for ECSampling_End.
constexpr const char* kFormat = "RGB24";

void FreeBlock(void* block) {
  if (block) ECMem_Free(block);
}

}  // namespace

extern "C" {

int ECSampling_PrepareBuffer(ECParamNode* root, ECSmpContext* object) {
  if (!root || !object) return EC_SMP_NO_MEMORY;
  ECZone* zone = ECParam_Zone(root);
  if (!zone) return EC_SMP_NO_MEMORY;
  object->root = root;
  // Reset before any work, so results are not taken as complete until ECSampling_Measure sets it
  // to 1.
  if (ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 0) != 0) return EC_SMP_NO_MEMORY;
  if (ECSmp_ReadImageInfo(root, object) != 0) return EC_SMP_BAD_CONFIG;
  if (object->sampling_width == 0 || object->sampling_height == 0) {
    // Without a configured size the default is 320 by 240, or 240 by 320 for a tall image; a
    // square one counts as wide. Each side is cut to the image separately, so 200 by 1000 gives
    // 200 by 320.
    const bool tall = object->image_width < object->image_height;
    object->sampling_width = std::min<uint32_t>(tall ? 240 : 320, object->image_width);
    object->sampling_height = std::min<uint32_t>(tall ? 320 : 240, object->image_height);
  } else if (object->sampling_width > object->image_width || object->sampling_height > object->image_height) {
    return EC_SMP_BAD_CONFIG;
  }
  // Still zero here means the image itself has an empty side.
  if (object->sampling_width == 0 || object->sampling_height == 0) return EC_SMP_BAD_CONFIG;
  const int rc = ECSmp_ReadConfig(root, object);
  if (rc != 0) return rc;

  // Computed in 64 bits so the limit check sees the true size: 320 pixels of 24 bits make 960
  // bytes a line, and 240 lines make 230400.
  const uint64_t bytes_per_line = static_cast<uint64_t>(object->sampling_width) * object->sampling_bits / 8;
  const uint64_t size = bytes_per_line * object->sampling_height;
  if (size == 0 || size > 0x7FFFFFFF) return EC_SMP_BAD_CONFIG;
  object->image = static_cast<uint8_t*>(ECMem_ZoneAlloc(zone, static_cast<uint32_t>(size), 0));
  if (!object->image) return EC_SMP_NO_MEMORY;
  object->bytes_per_line = static_cast<uint32_t>(bytes_per_line);
  const ECParamEntry keys[] = {
      {".Sampling.InSideBuffer.0.Width", EC_ENTRY_UINT_VALUE, {.value = object->sampling_width}},
      {"....Height", EC_ENTRY_UINT_VALUE, {.value = object->sampling_height}},
      {"....BytePerLine", EC_ENTRY_UINT_VALUE, {.value = object->bytes_per_line}},
      {"....Format", EC_NODE_TEXT, {const_cast<char*>(kFormat)}},
      {nullptr, 0, {nullptr}},
  };
  if (!ECParam_WriteTable(zone, root, keys)) return EC_SMP_NO_MEMORY;
  // The node does not hold the pixel address itself but points to a small zone block that contains
  // it.
  auto* address = static_cast<uint8_t**>(ECMem_ZoneAlloc(zone, sizeof(uint8_t*), 1));
  ECParamNode* pixel = ECParam_FindOrCreate(root, ".Sampling.InSideBuffer.0.Pixcel");
  if (!address || !pixel) {
    FreeBlock(address);
    return EC_SMP_NO_MEMORY;
  }
  *address = object->image;
  ECParam_ClearValue(pixel);
  ECParam_SetPointers(pixel, address);

  auto* reducer = static_cast<ECSmpReducer*>(ECMem_ZoneAlloc(zone, sizeof(ECSmpReducer), 0));
  if (!reducer) return EC_SMP_NO_MEMORY;
  // Stored before initialisation, so ECSampling_End can release the reducer even if a later step
  // fails.
  object->reducer = reducer;
  const ECSmpGeometry source{static_cast<int32_t>(object->image_width), static_cast<int32_t>(object->image_height),
                             object->format, 0, 0, 0, 0};
  const ECSmpGeometry target{static_cast<int32_t>(object->sampling_width),
                             static_cast<int32_t>(object->sampling_height), EC_PIX_RGB24, 0, 0, 0, 0};
  if (ECSmp_ReducerInit(reducer, &source, &target) != 0) return EC_SMP_BAD_CONFIG;
  const uint32_t families = EC_PIX_FAMILY_RGB | EC_PIX_FAMILY_YCC;
  // The extra block is needed when the source and the RGB24 target differ in colour family, RGB
  // against YCC. It is sized with the larger of the two pixel sizes.
  if ((object->format & families) != (static_cast<uint32_t>(EC_PIX_RGB24) & families)) {
    const int32_t bpp = std::max(ECPix_BytesPerPixel(object->format), ECPix_BytesPerPixel(EC_PIX_RGB24));
    const uint64_t line_block = static_cast<uint64_t>(bpp) * object->sampling_width * object->sampling_height;
    if (line_block > 0x7FFFFFFF) return EC_SMP_BAD_CONFIG;
    object->conversion = ECMem_ZoneAlloc(zone, static_cast<uint32_t>(line_block), 0);
    if (!object->conversion) return EC_SMP_NO_MEMORY;
  }
  if (ECSmp_ReducerAttach(reducer, object->conversion) != 0) return EC_SMP_BAD_CONFIG;
  return 0;
}

// Walks the items in order, keeping in work a copy of the image in the form the current type
// needs. Then it writes the statistics, runs face detection if configured and marks completion
// last; an error before that leaves the flag at 0.
int ECSampling_Measure(ECSmpContext* object, ECParamNode* root) {
  if (!object || !root || !object->image) return EC_SMP_NO_MEMORY;
  ECZone* zone = ECParam_Zone(root);
  if (!zone) return EC_SMP_NO_MEMORY;
  const uint32_t size = object->sampling_height * object->bytes_per_line;
  // One bit per pixel, rounded up: 321 pixels need 41 bytes.
  const uint32_t mask_size = (object->sampling_width * object->sampling_height + 7) / 8;
  auto* work = static_cast<uint8_t*>(ECMem_ZoneAlloc(zone, size, 0));
  auto* mask = static_cast<uint8_t*>(ECMem_ZoneAlloc(zone, mask_size, 0));
  int rc = work && mask ? 0 : EC_SMP_NO_MEMORY;
  int32_t type = -1;
  for (int32_t i = 0, group = 1; rc == 0 && i < object->item_count; i += group) {
    ECSmpItem& item = object->items[i];
    // The channels of an entry count the same pixels: one pass for them all.
    group = 1;
    // Extends the group over following neighbours that can share a pass with the first item, up to
    // EC_SMP_GROUP_MAX. The outer loop then steps over the whole group.
    while (group < EC_SMP_GROUP_MAX && i + group < object->item_count &&
           ECSmp_SharePass(&item, &object->items[i + group]))
      ++group;
    // The work copy is rebuilt only when the type changes, so items of one type standing together
    // save conversions.
    if (item.type != type) {
      type = item.type;
      switch (type) {
        case EC_ITEM_RGB:
        case EC_ITEM_HSB:
        case EC_ITEM_ABSOLUTE: rc = ECSmp_CopyRGB(object, work); break;
        case EC_ITEM_Y: rc = ECSmp_MakeY(object, work); break;
        case EC_ITEM_CONDITION:
          // The mask starts empty, so no bits from an earlier condition pass remain.
          std::memset(mask, 0, mask_size);
          rc = ECSmp_MakeHSB(object, work, mask);
          break;
        default: rc = EC_SMP_BAD_CONFIG;
      }
      if (rc != 0) break;
    }
    rc = ECSmp_GroupStats(object, &item, group, work, mask);
  }
  FreeBlock(work);
  FreeBlock(mask);
  if (rc != 0) return rc;

  // The writers run in this order and the first failure stops the rest.
  rc = ECSmp_WriteStats(object, root);
  if (rc == 0) rc = ECSmp_WriteLab(object, root, EC_ITEM_CONDITION);
  if (rc == 0) rc = ECSmp_WriteLabFromHsb(object, root);
  if (rc == 0) rc = ECSmp_WriteLab(object, root, EC_ITEM_ABSOLUTE);
  if (rc == 0) rc = ECSmp_WriteHsb(object, root);
  if (rc != 0) return rc;
  ECMem_Sweep(zone);
  // Items are freed only after the writers have run on the context that holds them.
  ECSmp_FreeItems(object);

  if (ECParam_Find(root, ".Sampling.FaceInfo")) {
    ECFace_Detect(root, static_cast<int32_t>(object->sampling_width), static_cast<int32_t>(object->sampling_height),
                  EC_FACE_ORDER_RGB, object->image);
    // The counts are read after detection, and positions are written for both the final and the
    // raw faces.
    const auto count = static_cast<int32_t>(ECParam_GetInt(root, ".Sampling.FaceInfo.Num", nullptr));
    ECFace_WritePositions(object, count, ECParam_Find(root, ".Sampling.FaceInfo"));
    const auto raw = static_cast<int32_t>(ECParam_GetInt(root, ".Sampling.FaceInfo.Raw.Num", nullptr));
    ECFace_WritePositions(object, raw, ECParam_Find(root, ".Sampling.FaceInfo.Raw"));
  }
  if (ECParam_SetUInt(root, ".Sampling.Status.CalcCompletion", 1) != 0) return EC_SMP_NO_MEMORY;
  return 0;
}

// Can be called on a partly prepared context and again later, because freed pointers are set to
// null.
int ECSampling_End(ECSmpContext* object) {
  if (!object) return 0;
  if (object->reducer) {
    // The reducer was attached to the conversion block, so it is released before that block is
    // freed.
    ECSmp_ReducerRelease(object->reducer);
    ECMem_Free(object->reducer);
    object->reducer = nullptr;
  }
  FreeBlock(object->conversion);
  object->conversion = nullptr;
  FreeBlock(object->image);
  object->image = nullptr;
  ECParamNode* sampling = object->root ? ECParam_Find(object->root, ".Sampling") : nullptr;
  ECParamNode* inside = sampling ? ECParam_ChildByName(sampling, "InSideBuffer") : nullptr;
  // The node still leads to the address of the freed image, so it is removed from the tree.
  if (inside) ECParam_RemoveChild(sampling, inside);
  ECSmp_FreeItems(object);
  return 0;
}

}  // extern "C"
