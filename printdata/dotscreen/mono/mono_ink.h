#pragma once
// The gray-to-ink table of a monochrome job: read from the ink resource,
// bent by the job's tone curve, tinted by the toning point, capped by the
// ink limit and scaled.
#include <cstddef>
#include <cstdint>

#include "printdata/dotscreen/tables/table_source.h"

namespace zel::dotscreen::mono {

inline constexpr int kToneOutOfRange = 6;
inline constexpr int kInkResourceBad = 14;
inline constexpr int kToningOutside = 19;

// The job's nine tone values, in this order.
struct ToneParameters {
  std::int32_t tone_a;
  std::int32_t tone_b;
  std::int32_t gamma_numerator;
  std::int32_t brightness;
  std::int32_t contrast;
  std::int32_t shadow;
  std::int32_t highlight;
  std::int32_t fade;
  std::int32_t dim;
};

struct ToningEntry {
  bool present;
  std::int16_t positions[4];
  std::int16_t values[6];
};

struct ToningTable {
  std::int32_t unit;  // 1 hundredths, 2 thousandths
  std::int32_t range_min[3];
  std::int32_t range_max[3];
  ToningEntry entries[3];  // ink codes 3, 4 and 5
};

inline constexpr int kMaxInks = 10;
inline constexpr int kMaxLevels = 256;

struct MonoInkRecord {
  std::uint32_t ink_count;
  std::uint32_t level_count;
  std::uint32_t codes[kMaxInks];
  std::uint32_t table[kMaxLevels][kMaxInks];
  std::uint32_t work[kMaxLevels][kMaxInks];
};

// What the ink resource sets beside the table.
struct MonoInkSetup {
  std::uint32_t ink_limit;
  std::uint32_t amount_max;
  std::uint32_t gamma_base;
  ToningTable toning;
};

// Parses an unpacked ink resource; 0 or 14.
int ParseInkResource(const std::uint8_t* data, std::size_t size, MonoInkRecord* record, MonoInkSetup* setup);
// Fetches the resource from the table source and parses it; 0, 14 or the
// source's code. The resource is released after a successful read.
int ReadInkResource(MonoInkRecord* record, MonoInkSetup* setup, std::uint32_t resource_id, TableSource* source);

// The tone of a job from the nine values its output description carries
// (the page's tone record). A job without one carries nine zeros and prints
// neutral: gamma numerator equal to the gamma base, nothing else changed.
ToneParameters JobTone(const std::int32_t values[9], std::uint32_t gamma_base);

// 0 or 6.
int CheckToneParameters(const ToneParameters& tone);
// The 256-point curve of the tone parameters; true when a step changed it.
bool BuildCurve(const ToneParameters& tone, std::uint32_t gamma_base, double curve[256]);
// Curve, toning and ink limit on the record's table; 0, 6, 14 or 19.
int BuildToneCurve(MonoInkRecord* record, const MonoInkSetup& setup, const ToneParameters& tone);
// Every amount v becomes min(65280, (v x factor + 512) >> 10); 1024 and
// negative factors leave the table unchanged.
void ScaleInkTable(MonoInkRecord* record, std::int32_t factor);

// The toning distances of a point (a, b): d0, d1, d2.
void ToningDistances(std::int32_t a, std::int32_t b, double d[3]);

}  // namespace zel::dotscreen::mono
