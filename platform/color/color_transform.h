#pragma once
// Colour transforms through one or more profiles on 8-bit pixels stored
// blue, green, red (the triplet layout of device-independent bitmaps), with
// LittleCMS 2.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/color/color_profile.h"

namespace zel::color {

// Intent numbers of the platform.
inline constexpr std::uint32_t kIntentPerceptual = 0;
inline constexpr std::uint32_t kIntentRelativeColorimetric = 1;
inline constexpr std::uint32_t kIntentSaturation = 2;
inline constexpr std::uint32_t kIntentAbsoluteColorimetric = 3;

// Transform flags: the quality in the low bits; gamut checking is accepted
// and dropped (it would need a gamut profile).
inline constexpr std::uint32_t kProofMode = 1;
inline constexpr std::uint32_t kNormalMode = 2;
inline constexpr std::uint32_t kBestMode = 3;
inline constexpr std::uint32_t kEnableGamutChecking = 0x10000;

class ColorTransform {
 public:
  ~ColorTransform();
  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;

  // A transform through the profiles in order. Intents: one for all, or
  // one per profile, or one per link (profiles - 1). Null when a profile is
  // missing or not valid, an intent is unknown, or LittleCMS refuses.
  static std::unique_ptr<ColorTransform> Create(const std::vector<const ColorProfile*>& profiles,
                                                const std::vector<std::uint32_t>& intents,
                                                std::uint32_t flags = kBestMode);

  // One pixel, in place: bgr[0] blue, bgr[1] green, bgr[2] red.
  bool TranslatePixel(std::uint8_t bgr[3]) const;
  // Rows of width triplets; a stride of 0 means rows padded to 4 bytes. In
  // and out may be the same buffer when their strides are equal.
  bool TranslateBits(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, std::uint32_t height,
                     std::uint32_t in_stride = 0, std::uint32_t out_stride = 0) const;
  // Palette entries of 4 bytes whose first three are the triplet; the
  // fourth stays as it is.
  bool TranslatePalette(std::uint8_t* entries, std::uint32_t count) const;

  static std::uint32_t PaddedStride(std::uint32_t width) { return (width * 3 + 3) & ~3u; }

 private:
  ColorTransform() = default;
  void* handle_ = nullptr;
};

// Lab in the 16-bit words of the ICC version 2 encoding (L 0 to 0xFF00 for 0
// to 100, a and b 0 to 0xFFFF for -128 to 127.996) through a Lab source
// profile into a display profile's RGB, 16 bits a channel.
class LabTransform {
 public:
  ~LabTransform();
  LabTransform(const LabTransform&) = delete;
  LabTransform& operator=(const LabTransform&) = delete;

  // The display null stands for sRGB. Null when the source is not a Lab
  // profile, the display not an RGB one, or LittleCMS refuses.
  static std::unique_ptr<LabTransform> Create(const ColorProfile* source, const ColorProfile* display,
                                              std::uint32_t intent = kIntentRelativeColorimetric);

  bool Translate(const std::uint16_t lab[3], std::uint16_t rgb[3]) const;

 private:
  LabTransform() = default;
  void* handle_ = nullptr;
};

}  // namespace zel::color
