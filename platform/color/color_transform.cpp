/*
 * Builds LittleCMS transforms from opened profiles and runs pixels, bitmap rows, palettes or Lab
 * colours through them. The Create functions do the checking of profiles and intents and return
 * null on refusal, so an object that exists holds a working handle, which its destructor deletes.
 * The profiles are borrowed and needed only while Create runs, because a finished LittleCMS
 * transform does not depend on them. The translate methods change no member and check their
 * pointers before the library is called.
 */
#include "platform/color/color_transform.h"

#include <lcms2.h>

#include <cstring>

namespace zel::color {

ColorTransform::~ColorTransform() {
  if (handle_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

std::unique_ptr<ColorTransform> ColorTransform::Create(const std::vector<const ColorProfile*>& profiles,
                                                       const std::vector<std::uint32_t>& intents,
                                                       std::uint32_t flags) {
  try {
    const std::size_t n = profiles.size();
    if (n < 1 || n > 255 || intents.empty()) return nullptr;
    // With one profile only a single intent passes. With three profiles, one, two or three intents
    // do.
    if (intents.size() != 1 && intents.size() != n && intents.size() + 1 != n) return nullptr;
    std::vector<cmsHPROFILE> handles;
    for (const ColorProfile* p : profiles) {
      if (!p || !p->Valid()) return nullptr;
      handles.push_back(static_cast<cmsHPROFILE>(p->Native()));
    }
    std::vector<cmsUInt32Number> per(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t intent;
      if (intents.size() == 1) intent = intents[0];
      else if (intents.size() == n) intent = intents[i];
      else intent = intents[i == 0 ? 0 : i - 1];  // link i-1 -> i
      if (intent > kIntentAbsoluteColorimetric) return nullptr;
      per[i] = intent;
    }
    // Black point compensation is off and the adaptation state is 1.0, full adaptation, for all
    // profiles.
    std::vector<cmsBool> bpc(n, FALSE);
    std::vector<cmsFloat64Number> adaptation(n, 1.0);
    // Without LittleCMS's one-pixel cache, no earlier pixel is kept in the transform between
    // calls.
    cmsUInt32Number lcms_flags = cmsFLAGS_NOCACHE;
    // The mask drops the gamut checking bit: 0x10003 is handled as 3. Values other than proof and
    // normal, 0 included, get the high resolution tables.
    switch (flags & 0xFFFF) {
      case kProofMode: lcms_flags |= cmsFLAGS_LOWRESPRECALC; break;
      case kNormalMode: break;
      default: lcms_flags |= cmsFLAGS_HIGHRESPRECALC; break;
    }
    // Both ends are fixed to 8-bit blue, green, red, so LittleCMS refuses a chain that does not
    // start and end in a three-channel space fitting that format.
    cmsHTRANSFORM t = cmsCreateExtendedTransform(nullptr, static_cast<cmsUInt32Number>(n), handles.data(),
                                                 bpc.data(), per.data(), adaptation.data(), nullptr, 0,
                                                 TYPE_BGR_8, TYPE_BGR_8, lcms_flags);
    if (!t) return nullptr;
    std::unique_ptr<ColorTransform> out(new ColorTransform());
    out->handle_ = t;
    return out;
  } catch (...) {
    return nullptr;
  }
}

bool ColorTransform::TranslatePixel(std::uint8_t bgr[3]) const {
  if (!handle_ || !bgr) return false;
  std::uint8_t out[3];
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), bgr, out, 1);
  std::memcpy(bgr, out, 3);
  return true;
}

bool ColorTransform::TranslateBits(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t in_stride, std::uint32_t out_stride) const {
  if (!handle_ || !in || !out) return false;
  if (width == 0 || height == 0) return true;
  // Keeps width * 3 + 3 within 32 bits, so it must come before PaddedStride and the comparisons
  // below.
  if (width > 0x7FFFFFFFu / 3) return false;
  if (!in_stride) in_stride = PaddedStride(width);
  if (!out_stride) out_stride = PaddedStride(width);
  // A width of 5 needs 15 bytes and has a padded stride of 16. A given stride of 15 passes, one of
  // 14 would make rows overlap.
  if (in_stride < width * 3 || out_stride < width * 3) return false;
  // In place, a different output stride would write over rows that are not read yet.
  if (in == out && in_stride != out_stride) return false;
  cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(handle_), in, out, width, height, in_stride, out_stride, 0, 0);
  return true;
}

bool ColorTransform::TranslatePalette(std::uint8_t* entries, std::uint32_t count) const {
  if (!handle_ || (!entries && count)) return false;
  try {
    // The transform takes packed triplets, so the entries are gathered, translated and put back:
    // entry 2 moves from byte 8 to byte 6 and returns to byte 8. The fourth bytes are never
    // written. If this allocation fails, the palette is still unchanged.
    std::vector<std::uint8_t> triplets(static_cast<std::size_t>(count) * 3);
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&triplets[i * 3], entries + i * 4, 3);
    cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), triplets.data(), triplets.data(), count);
    for (std::uint32_t i = 0; i < count; ++i) std::memcpy(entries + i * 4, &triplets[i * 3], 3);
    return true;
  } catch (...) {
    return false;
  }
}

LabTransform::~LabTransform() {
  if (handle_) cmsDeleteTransform(static_cast<cmsHTRANSFORM>(handle_));
}

std::unique_ptr<LabTransform> LabTransform::Create(const ColorProfile* source, const ColorProfile* display,
                                                   std::uint32_t intent) {
  if (source == nullptr || !source->Valid() || intent > kIntentAbsoluteColorimetric) return nullptr;
  if (display != nullptr && !display->Valid()) return nullptr;
  auto in = static_cast<cmsHPROFILE>(source->Native());
  if (cmsGetColorSpace(in) != cmsSigLabData) return nullptr;
  // The sRGB profile is made only when no display is given, so srgb is non-null just when this
  // function owns it. The display's own handle belongs to its ColorProfile and must not be closed
  // here.
  cmsHPROFILE srgb = display == nullptr ? cmsCreate_sRGBProfile() : nullptr;
  cmsHPROFILE out = display != nullptr ? static_cast<cmsHPROFILE>(display->Native()) : srgb;
  cmsHTRANSFORM t = nullptr;
  // A display that is not RGB leaves t null instead of returning at once, so the close below is
  // still reached.
  if (out != nullptr && cmsGetColorSpace(out) == cmsSigRgbData)
    t = cmsCreateTransform(in, TYPE_LabV2_16, out, TYPE_RGB_16, intent, cmsFLAGS_HIGHRESPRECALC | cmsFLAGS_NOCACHE);
  if (srgb != nullptr) cmsCloseProfile(srgb);
  if (t == nullptr) return nullptr;
  std::unique_ptr<LabTransform> result(new LabTransform());
  result->handle_ = t;
  return result;
}

// Converts one colour of three words; when a pointer is null, rgb is not written.
bool LabTransform::Translate(const std::uint16_t lab[3], std::uint16_t rgb[3]) const {
  if (!handle_ || !lab || !rgb) return false;
  cmsDoTransform(static_cast<cmsHTRANSFORM>(handle_), lab, rgb, 1);
  return true;
}

}  // namespace zel::color
