#include "spoolrenderer/imagecorrection/ec_zoom.h"

namespace {

constexpr uint32_t Dpi(uint32_t dpi) { return dpi << 16; }

struct Limits {
  uint32_t dpi, threshold, limit;
};

constexpr Limits kLimits[] = {
    {240, 240, 240}, {300, 150, 300}, {360, 180, 360}, {600, 200, 600}, {720, 240, 720},
};

constexpr int32_t kFactor2[5][2] = {{0, 512}, {0, 512}, {-192, 704}, {-256, 768}, {-384, 896}};
constexpr int32_t kFactor3[5][4] = {
    {-152, 834, 417, -76}, {-152, 834, 417, -76}, {-152, 834, 417, -76},
    {-228, 872, 493, -114}, {-303, 910, 569, -152},
};

}  // namespace

extern "C" {

int32_t EC_InterpolationKind(int32_t sharp_switch, int32_t strength) {
  if (sharp_switch != 0) return 0;
  if (strength == 5) return 3;
  if (strength == 10) return 4;
  return 2;
}

int EC_ChooseZoom(uint32_t resolution, uint32_t source_width, uint32_t source_height, uint32_t target_height,
                  uint32_t* width, uint32_t* height, int32_t* factor, uint32_t* effective) {
  uint32_t w = source_width;
  uint32_t h = source_height;
  int32_t g = 1;
  uint32_t eff = 0;
  // Without a target height there is no ratio: the image stays as it is.
  const uint32_t ratio = target_height ? (source_height << 16) / target_height : 0;
  if (resolution == Dpi(120)) {
    eff = ratio * 120;
  } else {
    eff = ratio * (resolution >> 16);
    const Limits* lim = nullptr;
    for (const Limits& l : kLimits)
      if (resolution == Dpi(l.dpi)) lim = &l;
    if (lim && target_height) {
      const uint64_t f = eff;
      g = 3;
      for (int32_t c = 1; c <= 3; ++c)
        if (c * f >= Dpi(lim->threshold)) {
          g = c;
          break;
        }
      if (g * f > Dpi(lim->limit)) g -= 1;
      if (g < 1) g = 1;
      if (g > 3) g = 3;
      if (g == 2) {
        w = 2 * source_width - 1;
        h = 2 * source_height - 1;
      } else if (g == 3) {
        w = 3 * source_width;
        h = 3 * source_height;
      }
      if (g != 1) eff = (resolution / target_height) * h;
    }
  }
  if (width) *width = w;
  if (height) *height = h;
  if (factor) *factor = g;
  if (effective) *effective = eff;
  return 0;
}

int EC_ZoomDescriptor(uint32_t resolution, const ECImageDesc* source, const ECImageDesc* target,
                      ECImageDesc* working, int32_t* factor, uint32_t* effective) {
  if (!source || !target || !working || !factor) return -1;
  uint32_t w = 0, h = 0, eff = 0;
  EC_ChooseZoom(resolution, static_cast<uint32_t>(source->width), static_cast<uint32_t>(source->height),
                static_cast<uint32_t>(target->height), &w, &h, factor, &eff);
  ECImageDesc out{};
  out.width = static_cast<int32_t>(w);
  out.height = static_cast<int32_t>(h);
  out.bits_per_pixel = target->bits_per_pixel;
  out.kind = target->kind;
  for (int i = 0; i < 3; ++i) out.reserved[i] = target->reserved[i];
  *working = out;
  if (effective) *effective = eff;
  return 0;
}

int EC_CopyDesc(const ECImageDesc* source, ECImageDesc* target) {
  if (!source || !target) return -1;
  *target = *source;
  return 0;
}

int EC_MakeZoomTables(ECHandle* handle, int factor, const int32_t* tables[4]) {
  if (factor != 2 && factor != 3) return -1;
  if (!handle || !handle->context) return -1;
  int32_t kind = handle->interp_kind;
  if (kind < 0 || kind > 4) kind = 0;
  int32_t*& slot = handle->context->zoom_tables[factor - 2][kind];
  if (!slot) {
    const int count = factor == 2 ? 2 : 4;
    auto* block = static_cast<int32_t*>(ECMem_GlobalAlloc(static_cast<uint32_t>(count * 256 * sizeof(int32_t)), 1));
    if (!block) return EC_ERR_NO_MEMORY;
    for (int t = 0; t < count; ++t) {
      const int32_t c = factor == 2 ? kFactor2[kind][t] : kFactor3[kind][t];
      for (int32_t i = 0; i < 256; ++i) block[t * 256 + i] = i * c;
    }
    slot = block;
  }
  if (tables)
    for (int t = 0; t < (factor == 2 ? 2 : 4); ++t) tables[t] = slot + t * 256;
  return 0;
}

}  // extern "C"
