#pragma once
// The caller's tone settings on a three-dimensional source colour table:
// brightness, contrast, channel strengths and gamma through curves,
// saturation, the tone record's controls in tone mode 2, and the gray axis
// adjusted alike or dropped. The table is re-sampled by tetrahedral
// interpolation.
#include <cstdint>

#include "printdata/dotscreen/colour/colour_table.h"

namespace zel::dotscreen {

struct SourceSettings;

using ToneCurve = std::int32_t[256];

// 0, 6 (a value or the gamma out of range), 19 (missing record or work
// memory in tone mode 2) or an allocation code.
int AdjustColourTable(SourceSettings* settings, ColourTableRecord* record, WorkMemory* memory);

// The pieces, each on curve values v at levels i (clamped to 0 .. 255).
void ApplyBrightness(ToneCurve curve, std::int32_t p);
void ApplyContrast(ToneCurve curve, std::int32_t p);
// 255 x (v / 255)^(ratio / 100) in half steps, from the logarithm table.
std::int32_t GammaOfLevel(std::int32_t v, std::int32_t ratio);
// round(5000 ln x) summed over the prime factors of x, 1 <= x <= 511.
std::int32_t ToneLog(std::int32_t x);
void SmoothCurve(ToneCurve curve);
// Curves 1 to 3 (curve 0 the base) from the settings; false when out of range.
bool BuildToneCurves(std::int32_t brightness, std::int32_t contrast, const std::int32_t strength[3],
                     std::int32_t gamma, std::uint32_t reference_gamma, ToneCurve curves[4]);
// The tone record's curve, density and hue controls on ink values.
void ApplyToneControls(const ToneRecord& tone, std::int32_t* c, std::int32_t* m, std::int32_t* y);
// Saturation S on three coordinates.
void ApplySaturation(std::int32_t saturation, std::int32_t* x1, std::int32_t* x2, std::int32_t* x3);
// Tetrahedral interpolation of output `ink` of the record's table at (x1, x2, x3).
std::int32_t InterpolateTable(const ColourTableRecord& record, std::int32_t x1, std::int32_t x2, std::int32_t x3,
                              std::int32_t ink);

}  // namespace zel::dotscreen
