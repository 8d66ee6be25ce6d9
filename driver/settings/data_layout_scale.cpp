// The scale at which a page image is placed on its area for the layout
// that the page situation code names.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "driver/settings/data.h"

namespace {

// Turns an image size and an area size into a scale for each axis and the size the image takes
// once placed. The page situation code is mapped to a method, and one switch then does the
// arithmetic for it, mostly in 64-bit integers. A scale is expressed as a resolution, so a value
// equal to the device resolution means unscaled. Layout, binding margin and percentage are read
// from the settings when the call is made, and the results leave only through the two output
// arrays.
enum class Method {
  kNone,
  kFit,
  kFill,
  kPercent,
  kHalfPercent,
  kPagesFit,
  kPagesPercent,
  kHalfFit,
  kGapFit,
  kGapPercent,
};

Method MethodOf(std::uint16_t code) {
  switch (code) {
    case 0: case 1: case 128: case 384: case 640: case 1152: case 1408: case 1664: case 2176: case 2432:
    case 2688: case 4224: case 4480: case 4736: case 16448: case 17280: case 18304: case 19328: case 21376:
    // The truncating fit computes as the fit does.
    case 16: case 17: case 8208: case 8209:
      return Method::kFit;
    case 64: case 65: case 72: case 896: case 897: case 1920: case 1921: case 2944: case 2945: case 4992:
    case 4993: case 8272:
      return Method::kFill;
    case 2: case 18: case 8210: return Method::kPercent;
    case 6: case 22: case 8214: return Method::kHalfPercent;
    case 8: case 9: return Method::kPagesFit;
    case 10: return Method::kPagesPercent;
    case 4: case 5: case 20: case 21: case 8212: case 8213: return Method::kHalfFit;
    case 32: case 33: case 8224: case 8225: return Method::kGapFit;
    case 34: case 8226: return Method::kGapPercent;
    // An unlisted code ends as the resolution itself with a placed size of 0 by 0.
    default: return Method::kNone;
  }
}

// Rounds halves up for values that are not negative: 25 at 50 percent gives (1250 + 50) / 100 =
// 13.
std::int64_t Percent(std::int64_t v, std::int64_t p) { return (v * p + 50) / 100; }

}  // namespace

void CData::ComputeLayoutScale(const std::int32_t image[2], const std::int32_t area[2], const std::int32_t* geometry,
                               std::int32_t scale[2], std::int32_t placed[2]) {
  ComputeLayoutScaleForCode(GetPageSituationCode(), image, area, geometry, scale, placed);
}

void CData::ComputeLayoutScaleForCode(std::uint16_t code, const std::int32_t image[2], const std::int32_t area[2],
                                      const std::int32_t*, std::int32_t scale[2], std::int32_t placed[2]) {
  std::uint32_t rx = 0, ry = 0;
  GetDmResolution(&rx, &ry);
  const std::int64_t X = rx, Y = ry;
  const std::int64_t w = image[0], h = image[1], W = area[0], H = area[1];
  const std::int64_t p = GetDmScalePercent();
  const auto set = [&](std::int64_t sx, std::int64_t sy, std::int64_t px, std::int64_t py) {
    scale[0] = static_cast<std::int32_t>(sx);
    scale[1] = static_cast<std::int32_t>(sy);
    placed[0] = static_cast<std::int32_t>(px);
    placed[1] = static_cast<std::int32_t>(py);
  };
  Method method = MethodOf(code);
  // Nothing to place, or nowhere to place it: the resolution as it is.
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0 || X <= 0 || Y <= 0) method = Method::kNone;
  // One scale serves both axes, and the placed size is rounded to the nearest dot. An image 1000
  // wide in an area of 500 at 600 gets scale 300 and width (300000 + 300) / 600 = 500.
  const auto fit = [&](std::int64_t g) { set(g, g, (w * g + X / 2) / X, (h * g + Y / 2) / Y); };
  // The area halved: the longer side with two pages side by side.
  std::int64_t half_w = W / 2, half_h = H / 2;
  // For layout 2 an area of 4000 by 6000 gives halves of 3000 by 4000; other layouts halve both
  // sides.
  if (GetDmLayout() == 2) {
    half_w = std::max(W, H) / 2;
    half_h = std::min(W, H);
  }
  // Dots in 20/360 of an inch, taken from the horizontal resolution for both axes; 600 gives 33.
  const std::int64_t m = X * 20 / 360;
  // The gap from the binding margin value, in dots.
  const std::int64_t gap360 = TestBitsDmDuplexFlags(16) ? GetDmBindingMargin() * 360 / 254
                                                        : GetDmBindingMargin() * 360 / 100;
  // Both divisions truncate. With bit 16 set, a margin of 100 becomes 141 and then 235 dots at
  // 600; without it, 50 becomes 180 and then 300.
  const std::int64_t gap = gap360 * X / 360;
  const std::int64_t S = std::min(W, H), L = std::max(W, H);
  // An upright area loses the gap from half its longer side, a wide or square one from its shorter
  // side.
  const std::int64_t e = W >= H ? 0 : gap, f = W >= H ? gap : 0;
  const auto pages = [&]() -> std::int64_t {
    const std::int64_t n = std::abs(static_cast<std::int64_t>(GetDmLayout()));
    const std::int64_t a = TestBits880(1) && TestBits880(8) ? X * 20 / 360 : 0;
    const bool cd = TestBits880(2) && TestBits880(8);
    const std::int64_t c = cd ? X * 142 / 360 : 0, d = cd ? X * 98 / 360 : 0;
    // All counts but 4 share one integer formula. With n = 2, a = 33 and no c or d, U is 132,
    // taken from three times the area's side.
    if (n != 4) {
      const std::int64_t U = (n * a + d * (n + 1)) * 2 + n * c;
      return std::min((W * (n + 1) - U) * X / w, Y * (H * (n + 1) - U) / h);
    }
    const double a2 = static_cast<double>(2 * a + 2 * d);
    const double dw = static_cast<double>(w), dh = static_cast<double>(h);
    double g = 0;
    // For four pages the image width is measured against twice the area's shorter side, and the
    // image height against the longer one, when the area is wide; an upright area swaps the two.
    if (H < W)
      g = std::min(((static_cast<double>(H) - a2) * 2 - static_cast<double>(c)) / dw * 360,
                   (static_cast<double>(W) - a2) / dh * 360);
    else
      g = std::min(((static_cast<double>(W) - a2) * 2 - static_cast<double>(c)) / dh * 360,
                   (static_cast<double>(H) - a2) / dw * 360);
    return static_cast<std::int64_t>(std::trunc(g));
  };
  switch (method) {
    case Method::kFit:
      fit(std::min(W * X / w, Y * H / h));
      return;
    case Method::kFill: {
      // Rounding up and taking the larger scale lets the image cover the area. An image 999 wide
      // on 1000 at 600 needs 601; a truncated 600 would place only 999 dots.
      const std::int64_t g = std::max((h + Y * H - 1) / h, (w + W * X - 1) / w);
      set(g, g, w * g / X, h * g / Y);
      return;
    }
    case Method::kPercent: {
      // The area plays no part here, and each axis keeps its own resolution, so 100 percent places
      // the image at its own size.
      const std::int64_t sx = Percent(X, p), sy = Percent(Y, p);
      set(sx, sy, (w * sx + X / 2) / X, (h * sy + Y / 2) / Y);
      return;
    }
    case Method::kHalfFit:
      fit(std::min(X * (half_w - m) / w, Y * (half_h - m) / h));
      return;
    case Method::kHalfPercent: {
      // The image size is not used: the scale is the half area's share of the whole area, then the
      // percentage. The placed size is the half area itself, not a scaled image.
      const std::int64_t g = std::min(Percent(X * (half_w - m) / W, p), Percent(Y * (half_h - m) / H, p));
      set(g, g, half_w - m, half_h - m);
      return;
    }
    case Method::kGapFit:
      fit(std::min((L / 2 - e) * X / w, Y * (S - f) / h));
      return;
    case Method::kGapPercent: {
      // The percentage lowers the scale but not the placed size, which stays the room left beside
      // the gap.
      const std::int64_t g = std::min(Percent((L / 2 - e) * X / w, p), Percent((S - f) * Y / h, p));
      set(g, g, L / 2 - e, S - f);
      return;
    }
    case Method::kPagesFit: {
      const std::int64_t g = pages();
      set(g, g, w * g / X, h * g / Y);
      return;
    }
    case Method::kPagesPercent: {
      const std::int64_t g = Percent(pages(), p);
      set(g, g, w * g / X, h * g / Y);
      return;
    }
    case Method::kNone:
      set(X, Y, 0, 0);
      return;
  }
}
