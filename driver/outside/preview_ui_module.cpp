// A preview user-interface module of our own (the real one lies outside the
// suite): makes the bitmap files of the watermarks from their creation
// texts. The information block holds the text (256 UTF-16 units at 0), the
// frame (u32 at 512: 0 none, 1 circle, 2 square) and the angle (i32 at
// 516). The bitmap is a 1-bit image whose width follows the text's length,
// square when framed, with its frame drawn; glyphs are not drawn.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/support/preview_module_abi.h"
#include "platform/atomic_file.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"

namespace {

constexpr std::size_t kTextUnits = 256;
constexpr std::size_t kFrameAt = 512;
constexpr std::size_t kAngleAt = 516;
constexpr std::int32_t kCellWidth = 24;
constexpr std::int32_t kHeight = 40;

void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); }

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t PreParseWBFCreateInfo(const char16_t* text, void* block) {
  if (text == nullptr || block == nullptr) return 0;
  // text, frame keyword, angle: each followed by a comma.
  std::u16string fields[3];
  int field = 0;
  for (const char16_t* p = text; *p != 0 && field < 3; ++p) {
    if (*p == u',') {
      ++field;
    } else {
      fields[field].push_back(*p);
    }
  }
  if (field < 3 || fields[0].empty() || fields[0].size() >= kTextUnits) return 0;
  auto* b = static_cast<std::uint8_t*>(block);
  std::memcpy(b, fields[0].data(), 2 * fields[0].size());
  const std::uint32_t frame = fields[1] == u"CIRCLE" ? 1 : fields[1] == u"SQUARE" ? 2 : 0;
  std::int32_t angle = 0;
  for (char16_t c : fields[2]) {
    if (c < u'0' || c > u'9' || angle > 3600) return 0;
    angle = angle * 10 + (c - u'0');
  }
  std::memcpy(b + kFrameAt, &frame, 4);
  std::memcpy(b + kAngleAt, &angle, 4);
  return 1;
}

ZEL_EXPORT std::int32_t PreCreateTextWBF(void* /*resource_module*/, const void* block, const char16_t* path) {
  if (block == nullptr || path == nullptr) return 0;
  const auto* b = static_cast<const std::uint8_t*>(block);
  std::int32_t units = 0;
  while (units < static_cast<std::int32_t>(kTextUnits) - 1 && (b[2 * units] | b[2 * units + 1]) != 0) ++units;
  if (units == 0) return 0;
  std::uint32_t frame = 0;
  std::memcpy(&frame, b + kFrameAt, 4);
  std::int32_t width = units * kCellWidth + 16, height = kHeight;
  if (frame != 0) width = height = std::max(width, height);
  const std::int32_t stride = ((width + 31) / 32) * 4;
  const std::size_t pixels = 14 + 40 + 8;
  std::vector<std::uint8_t> f(pixels + static_cast<std::size_t>(stride) * height, 0);
  f[0] = 'B';
  f[1] = 'M';
  Put32(f, 2, static_cast<std::uint32_t>(f.size()));
  Put32(f, 10, static_cast<std::uint32_t>(pixels));
  Put32(f, 14, 40);
  Put32(f, 18, static_cast<std::uint32_t>(width));
  Put32(f, 22, static_cast<std::uint32_t>(height));
  Put16(f, 26, 1);
  Put16(f, 28, 1);
  Put32(f, 34, static_cast<std::uint32_t>(stride) * height);
  Put32(f, 46, 2);
  // Palette: white (index 1), black (index 0) for the frame.
  Put32(f, 58, 0x00FFFFFF);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const bool edge = frame != 0 && (x < 2 || y < 2 || x >= width - 2 || y >= height - 2);
      if (!edge) f[pixels + static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return zel::WriteFileAtomic(zel::PathFromU16(path), std::string(f.begin(), f.end()), false) ? 1 : 0;
}

}  // extern "C"
