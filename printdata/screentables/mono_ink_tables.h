#pragma once
// Gray-to-ink resources of the monochrome jobs: for every gray level the
// amount of each ink (8.8 fixed point levels), the ink limit, the gamma base
// and the toning entries of the colour inks.
//
// Ink columns, in the resource's order: cyan 1, light cyan 4, magenta 2,
// light magenta 5, yellow 3, black 0, gray 7, light gray 11, and for ten
// inks light-light gray 14 and photo gray 15. A gray level is laid mostly
// with gray and light gray, black taking over in the shadows; a trace of the
// colour inks keeps the gray neutral and gives toning its inks. The gray
// engine leaves the ninth and tenth planes unprinted, so the ten-ink table
// lays no ink in its light-light and photo gray columns.
#include <cstdint>
#include <vector>

namespace zel::screentables {

// Amount of each ink column at gray level g (0 black to 255 white), in 1/256
// levels (0 to 65280).
std::vector<std::vector<std::uint32_t>> GrayInkAmounts(int inks);

// The whole resource (version "5000"): "inkd", "gtnp" and "ctcn" blocks.
std::vector<std::uint8_t> MonoInkTable(int inks);

inline constexpr std::uint32_t kMonoInkLimit = 680;  // of 255 per full ink: no gray level is capped
inline constexpr std::uint32_t kMonoGammaBase = 100;

}  // namespace zel::screentables
