// Pixel format names, descriptor fields and the copying line conversion.
#include <cstring>

#include "spoolrenderer/imagecorrection/analysis/ec_sampling.h"

namespace {

// Maps format names to packed descriptors, unpacks the descriptor fields and converts pixel runs
// to RGB24. The field readers are the base for the line conversion here and for the reducer's
// pixel access.
struct FormatName {
  const char* name;
  uint32_t descriptor;
  int32_t bits;
};

// The gray descriptors have no name here, so parsing cannot yield them.
constexpr FormatName kFormats[] = {
    {"RGB24", EC_PIX_RGB24, 24},   {"RGB48", EC_PIX_RGB48, 48},   {"BGR24", EC_PIX_BGR24, 24},
    {"BGR48", EC_PIX_BGR48, 48},   {"RGBX32", EC_PIX_RGBX32, 32}, {"RGBX64", EC_PIX_RGBX64, 64},
    {"BGRX32", EC_PIX_BGRX32, 32}, {"BGRX64", EC_PIX_BGRX64, 64}, {"XRGB32", EC_PIX_XRGB32, 32},
    {"XRGB64", EC_PIX_XRGB64, 64}, {"XBGR32", EC_PIX_XBGR32, 32}, {"XBGR64", EC_PIX_XBGR64, 64},
    {"YCC24", EC_PIX_YCC24, 24},   {"YCC48", EC_PIX_YCC48, 48},
};

}  // namespace

extern "C" {

// The match is exact, including case. Either output may be null, and neither is touched on
// failure.
int ECSmp_ParsePixelFormat(const char* name, uint32_t* descriptor, int32_t* bits_per_pixel) {
  if (!name) return -1;
  for (const FormatName& f : kFormats) {
    if (std::strcmp(name, f.name) != 0) continue;
    if (descriptor) *descriptor = f.descriptor;
    if (bits_per_pixel) *bits_per_pixel = f.bits;
    return 0;
  }
  return -1;
}

// The top four bits hold bytes per component and the next four the component count: 0x14410120
// reads as 1 and 4, so 4 bytes per pixel.
int32_t ECPix_BytesPerComponent(uint32_t descriptor) { return static_cast<int32_t>((descriptor >> 28) & 0xF); }
int32_t ECPix_Components(uint32_t descriptor) { return static_cast<int32_t>((descriptor >> 24) & 0xF); }
int32_t ECPix_BytesPerPixel(uint32_t descriptor) {
  return ECPix_BytesPerComponent(descriptor) * ECPix_Components(descriptor);
}

// Masking with 3 lets YCC share the rule: the digits 4, 5, 6 of 0x13004560 become positions 0, 1,
// 2. For 0x14412103 the result is 2, 1, 0.
int32_t ECPix_ComponentPosition(uint32_t descriptor, int component) {
  const int shift = component == 0 ? 12 : component == 1 ? 8 : 4;
  return static_cast<int32_t>((descriptor >> shift) & 3);
}

int ECPix_ConvertLine(uint32_t source_format, uint32_t target_format, int32_t count, const void* source,
                      void* target) {
  if (!source || !target || count < 0) return -1;
  // Equal formats are copied whatever their depth; source and target must not overlap.
  if (source_format == target_format) {
    std::memcpy(target, source, static_cast<size_t>(count) * static_cast<size_t>(ECPix_BytesPerPixel(source_format)));
    return 0;
  }
  if (target_format != EC_PIX_RGB24) return -1;
  // Has to come before the next check, which would refuse YCC24 for lacking the RGB family bit.
  if (source_format == EC_PIX_YCC24) return ECPix_YccToRgb(target, source, count, 8) == 0 ? 0 : -1;
  if (ECPix_BytesPerPixel(source_format) != 3 || (source_format & EC_PIX_FAMILY_RGB) == 0) return -1;
  const auto* s = static_cast<const uint8_t*>(source);
  auto* t = static_cast<uint8_t*>(target);
  const int r = ECPix_ComponentPosition(source_format, 0);
  const int g = ECPix_ComponentPosition(source_format, 1);
  const int b = ECPix_ComponentPosition(source_format, 2);
  for (int32_t i = 0; i < count; ++i, s += 3, t += 3) {
    t[0] = s[r];
    t[1] = s[g];
    t[2] = s[b];
  }
  return 0;
}

}  // extern "C"
