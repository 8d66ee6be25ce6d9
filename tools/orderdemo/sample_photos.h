#pragma once
// The demo's sample photos, drawn procedurally: a lake at dusk, a still life
// of three spheres on a wooden table, a flower before a blurred garden.
// Gradients, shaded shapes, texture and grain, the same for the same
// arguments on every run.
#include "tools/orderdemo/png_file.h"

namespace orderdemo {

inline constexpr int kSampleScenes = 3;

// Scene number % kSampleScenes at width x height (both > 0).
Image SamplePhoto(int number, int width, int height);

}  // namespace orderdemo
