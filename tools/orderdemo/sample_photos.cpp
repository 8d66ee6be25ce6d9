/*
 * Paints synthetic test pictures from formulas. SamplePhoto picks a scene and a seed from the
 * number, then calls that scene's shader once per pixel with coordinates measured in image
 * heights. The shaders build their textures from Fbm, which layers ValueNoise, which blends Hash
 * values. No state or random source is involved, so a picture depends on the arguments alone.
 */
#include "tools/orderdemo/sample_photos.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orderdemo {

namespace {

struct Rgb {
  double r, g, b;
};
// Colours are not clamped here and may pass 1, as where the sun's glow is added; SamplePhoto
// clamps once at the end.
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Mix(Rgb a, Rgb b, double t) { return a * (1 - t) + b * t; }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smooth(double e0, double e1, double x) {
  const double t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Integer hash to [0, 1).
double Hash(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // Unsigned arithmetic, so overflow wraps as defined and negative coordinates work too.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777216.0;
}

double ValueNoise(double x, double y, std::uint32_t seed) {
  // Floor, not truncation, so cells stay even below zero: -0.3 lies in cell -1 at 0.7.
  // Neighbouring cells share corner hashes, so the noise has no seams.
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int32_t>(fx), iy = static_cast<std::int32_t>(fy);
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
}

// Fractal sum of value noise, about 0..1.
double Fbm(double x, double y, std::uint32_t seed, int octaves = 5) {
  double sum = 0, amplitude = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amplitude * ValueNoise(x, y, seed + static_cast<std::uint32_t>(o) * 101u);
    norm += amplitude;
    // Slightly more than 2, so the octaves' grids do not line up.
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  // Five octaves weigh 0.96875 in all; dividing by that keeps the result within 0 to 1 for any
  // number of octaves from 1 up.
  return sum / norm;
}

// Scene coordinates: y from 0 (top) to 1 (bottom), x from 0 to the aspect.
using Shader = Rgb (*)(double x, double y, double aspect, std::uint32_t seed);

Rgb Sky(double x, double y, double horizon, std::uint32_t seed) {
  // 0 at the horizon and 1 at the top, so horizon must be above 0.
  const double t = std::pow(Clamp01((horizon - y) / horizon), 0.7);
  Rgb c = Mix({1.0, 0.62, 0.32}, {0.12, 0.22, 0.52}, t);
  const double dx = x - 0.95, dy = y - 0.36;
  const double d2 = dx * dx + dy * dy;
  c = c + Rgb{1.0, 0.75, 0.45} * (0.8 * std::exp(-d2 / 0.012));
  // A disc of radius 0.05, since 0.05 squared is 0.0025. It is painted before the clouds, which
  // can then veil it by up to 60 percent.
  if (d2 < 0.0025) c = {1.0, 0.95, 0.8};
  const double cloud = Smooth(0.55, 0.75, Fbm(x * 4, y * 10, seed + 7));
  return Mix(c, Mix({0.95, 0.55, 0.6}, {0.35, 0.3, 0.45}, t), cloud * 0.6);
}

Rgb Lake(double x, double y, double aspect, std::uint32_t seed) {
  (void)aspect;
  constexpr double kHorizon = 0.56;
  auto land = [&](double px, double py, Rgb* out) {
    const double far = 0.40 + 0.09 * Fbm(px * 3, 0.5, seed + 1, 4);
    const double near = 0.47 + 0.07 * Fbm(px * 5 + 9, 1.5, seed + 2, 5);
    // The near ridge hides the far one, so it is tested first. Its edge lies between 0.47 and
    // 0.54, above the horizon at 0.56, so land always meets the water.
    if (py > near) {
      *out = Mix({0.12, 0.16, 0.10}, {0.05, 0.08, 0.06}, Fbm(px * 40, py * 40, seed + 3));
      return true;
    }
    if (py > far) {
      *out = Mix({0.35, 0.30, 0.42}, {0.22, 0.2, 0.32}, (py - far) / 0.1 + 0.3 * Fbm(px * 20, py * 20, seed + 4));
      return true;
    }
    return false;
  };
  Rgb c;
  if (y < kHorizon) {
    if (!land(x, y, &c)) c = Sky(x, y, kHorizon, seed);
  } else {
    // The mirror image in rippled water, darker and bluer.
    const double ripple = 0.008 * std::sin(y * 260 + 6 * Fbm(x * 8, y * 30, seed + 5)) * (y - kHorizon) * 8;
    // Reflects y at the horizon: 0.72 shows what stands at 0.40. The ripple is 0 at the shore and
    // can grow downward, so the reflection joins the land there.
    const double my = 2 * kHorizon - y;
    Rgb m;
    if (!land(x + ripple, my, &m)) m = Sky(x + ripple, my, kHorizon, seed);
    c = Mix(m * 0.7, {0.05, 0.12, 0.22}, Clamp01((y - kHorizon) * 1.6));
    // A boat.
    const double bx = x - 0.42, by = y - 0.72;
    // The hull narrows downward, from a half width of 0.12 at its top to 0.066 at its bottom.
    if (by > -0.015 && by < 0.012 && std::fabs(bx) < 0.09 - by * 2) c = {0.08, 0.05, 0.04};
    if (std::fabs(bx + 0.01) < 0.004 && by < -0.015 && by > -0.12) c = {0.15, 0.1, 0.08};
  }
  return c;
}

Rgb StillLife(double x, double y, double aspect, std::uint32_t seed) {
  constexpr double kTable = 0.64;
  Rgb c;
  if (y < kTable) {
    const double plaster = Fbm(x * 12, y * 12, seed + 11);
    c = Mix({0.85, 0.72, 0.55}, {0.45, 0.35, 0.3}, Clamp01(std::hypot(x - aspect * 0.3, y - 0.2) * 0.9)) *
        (0.9 + 0.2 * plaster);
  } else {
    const double grain = 0.5 + 0.5 * std::sin(x * 40 + 8 * Fbm(x * 2, y * 25, seed + 12));
    c = Mix({0.55, 0.33, 0.17}, {0.38, 0.2, 0.1}, grain) * (0.8 + 0.3 * (y - kTable));
  }
  struct Ball {
    double x, y, r;
    Rgb colour;
  };
  const Ball balls[] = {{aspect * 0.26, 0.56, 0.17, {0.85, 0.12, 0.1}},
                        {aspect * 0.52, 0.5, 0.22, {0.9, 0.8, 0.15}},
                        {aspect * 0.78, 0.6, 0.13, {0.15, 0.3, 0.85}}};
  // Shadows on the table, then the balls.
  for (const Ball& b : balls) {
    // A flat ellipse moved to the right, as the light comes from the upper left. The factor runs
    // from 0.45 in its middle to 1 at its rim, so the edge is soft.
    const double sx = (x - b.x - b.r * 0.5) / (b.r * 1.3), sy = (y - (b.y + b.r * 0.95)) / (b.r * 0.25);
    const double s = sx * sx + sy * sy;
    if (y > kTable && s < 1) c = c * (0.45 + 0.55 * s);
  }
  const double lx = -0.5, ly = -0.6, lz = 0.62;
  for (const Ball& b : balls) {
    const double dx = (x - b.x) / b.r, dy = (y - b.y) / b.r;
    const double d2 = dx * dx + dy * dy;
    if (d2 >= 1) continue;
    // With dx and dy this is the sphere's unit normal. At a ball's centre nz is 1, diffuse is 0.62
    // and the colour factor is 0.18 + 0.82 * 0.62 = 0.69.
    const double nz = std::sqrt(1 - d2);
    const double diffuse = std::max(0.0, dx * lx + dy * ly + nz * lz);
    const double rz = 2 * nz * (dx * lx + dy * ly + nz * lz) - lz;  // reflection toward the viewer
    const double specular = std::pow(std::max(0.0, rz), 40);
    c = b.colour * (0.18 + 0.82 * diffuse) + Rgb{1, 1, 1} * (0.7 * specular);
  }
  return c;
}

Rgb Flower(double x, double y, double aspect, std::uint32_t seed) {
  // A blurred garden: soft discs on a dark green ground.
  Rgb c = Mix({0.1, 0.25, 0.08}, {0.02, 0.08, 0.03}, y);
  for (int i = 0; i < 28; ++i) {
    // Place, size and tint depend only on i and the seed, so each pixel sees the same discs. Later
    // discs lie over earlier ones.
    const double bx = Hash(i, 1, seed) * aspect, by = Hash(i, 2, seed);
    const double br = 0.04 + 0.09 * Hash(i, 3, seed);
    const double d = std::hypot(x - bx, y - by) / br;
    const double w = 0.45 * (1 - Smooth(0.8, 1.0, d));
    const Rgb tint = Mix({0.45, 0.7, 0.2}, {0.95, 0.9, 0.5}, Hash(i, 4, seed));
    c = Mix(c, tint, w);
  }
  // Stem and a leaf.
  const double cx = aspect * 0.55, cy = 0.42;
  if (y > cy && std::fabs(x - cx - 0.03 * std::sin(y * 6)) < 0.012) c = Mix({0.15, 0.45, 0.1}, {0.1, 0.3, 0.05}, y);
  {
    const double lx = (x - (cx - 0.13)) / 0.14, ly = (y - 0.78 + (x - cx) * 0.5) / 0.045;
    if (lx * lx + ly * ly < 1) c = Mix({0.2, 0.6, 0.15}, {0.1, 0.35, 0.08}, 0.5 + 0.5 * ly);
  }
  // Petals round a seeded centre.
  const double dx = x - cx, dy = y - cy;
  const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
  // The absolute cosine peaks eight times a turn, which gives eight petals; the outline runs from
  // 0.165 to 0.3.
  const double petal = 0.3 * (0.55 + 0.45 * std::fabs(std::cos(4 * a)));
  if (r < petal) {
    const double t = r / petal;
    c = Mix({0.98, 0.75, 0.85}, {0.8, 0.15, 0.45}, t) * (0.85 + 0.15 * std::cos(a * 24) * t);
  }
  // Less than the outline's smallest radius, 0.165, so the centre always sits on petals.
  if (r < 0.075) {
    const double dots = Hash(static_cast<std::int32_t>(x * 300), static_cast<std::int32_t>(y * 300), seed + 9);
    c = Mix({1.0, 0.78, 0.1}, {0.6, 0.3, 0.05}, r / 0.075) * (0.8 + 0.25 * dots);
  }
  return c;
}

// Indexed by scene number. The entries must match kSampleScenes, as a missing one would be a null
// pointer.
constexpr Shader kScenes[kSampleScenes] = {Lake, StillLife, Flower};

}  // namespace

Image SamplePhoto(int number, int width, int height) {
  Image image(std::max(width, 1), std::max(height, 1), 3);
  // The second step handles negative numbers: with three scenes, -1 gives (-1 + 3) % 3 = 2.
  // Numbers 0 and 3 share a scene but differ in seed, 17 and 23774.
  const auto scene = static_cast<std::size_t>(((number % kSampleScenes) + kSampleScenes) % kSampleScenes);
  const auto seed = static_cast<std::uint32_t>(number) * 7919u + 17u;
  const double aspect = static_cast<double>(image.width) / image.height;
  for (int py = 0; py < image.height; ++py)
    for (int px = 0; px < image.width; ++px) {
      // Both axes are divided by the height, so circles stay round. At 600 x 400, x runs from
      // 0.00125 to 1.49875 and aspect is 1.5.
      const double x = (px + 0.5) / image.height, y = (py + 0.5) / image.height;
      const Rgb c = kScenes[scene](x, y, aspect, seed);
      // Film grain.
      const double grain = (Hash(px, py, seed + 99) - 0.5) * 0.05;
      std::uint8_t* p = image.At(px, py);
      p[0] = static_cast<std::uint8_t>(std::lround(Clamp01(c.r + grain) * 255));
      p[1] = static_cast<std::uint8_t>(std::lround(Clamp01(c.g + grain) * 255));
      p[2] = static_cast<std::uint8_t>(std::lround(Clamp01(c.b + grain) * 255));
    }
  return image;
}

}  // namespace orderdemo
