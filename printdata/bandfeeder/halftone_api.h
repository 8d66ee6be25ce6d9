#pragma once
// DotScreen's interface as BandFeeder calls it: the records of NvhtInit and
// the seven functions bound by ordinal. Fields are 32-bit values or native
// pointers; the index comments give each field's place in the record.
#include <cstdint>

namespace zel {
class ResourceBundle;
}

extern "C" {

struct HalftoneTag {
  std::uint32_t key;  // 0 ends the list
  const void* value;
};

inline constexpr int kMaxHalftoneTags = 12;

struct HalftoneTagList {
  std::uint32_t count;
  HalftoneTag tags[kMaxHalftoneTags];
};

struct SourceDescription {
  std::int32_t reserved0;      // 0: must be 0
  std::int32_t brightness;     // 1
  std::int32_t contrast;       // 2
  std::int32_t saturation;     // 3
  std::int32_t red;            // 4
  std::int32_t green;          // 5
  std::int32_t blue;           // 6
  std::int32_t sub_type;       // 7
  std::int32_t media_index;    // 8
  std::int32_t source_mode;    // 9
  std::int32_t document_type;  // 10
  std::int32_t reserved11;     // 11: must be 0
  std::int32_t reserved12;     // 12
  std::int32_t reserved13;     // 13
  const HalftoneTagList* tags; // 14
  std::int32_t mono_value;     // 15
};

struct OutputDescription {
  std::int32_t method;             // 0
  std::int32_t reserved1;          // 1
  std::int32_t input_kind;         // 2
  std::int32_t ink_set;            // 3
  std::int32_t horizontal_dpi;     // 4
  std::int32_t vertical_dpi;       // 5
  std::int32_t output_bits;        // 6
  std::int32_t horizontal_scale;   // 7
  std::int32_t reserved8;          // 8
  std::int32_t page_width;         // 9
  std::int32_t detail;             // 10
  std::int32_t values[9];          // 11..19: the page's output values
};

struct InitParams {
  std::uint32_t two_sources;
  const SourceDescription* primary;
  std::uint32_t primary_extra;
  const SourceDescription* second;
  std::uint32_t second_extra;
  const OutputDescription* output;
  std::uint32_t output_value1;
  std::uint32_t output_value2;
  const zel::ResourceBundle* tables;
};

// Row cursor of Halftone: upper and lower source rows, then attribute rows.
struct HalftoneRowsIn {
  const std::uint8_t* upper;
  const std::uint8_t* lower;
  const std::uint8_t* upper_attribute;
  const std::uint8_t* lower_attribute;
};
struct HalftoneRowsOut {
  std::uint8_t* upper;
  std::uint8_t* lower;
};

using NvhtInit_t = std::int32_t (*)(void** handle, std::int32_t version, const InitParams* params);
using NvhtEnd_t = std::int32_t (*)(void* handle);
using Halftone_t = std::int32_t (*)(void* handle, const HalftoneRowsIn* in, const HalftoneRowsOut* out,
                                    std::int32_t plane_stride, std::int32_t phase, std::int32_t width,
                                    std::int32_t x, std::int32_t row_count, std::int32_t y, std::int32_t spare1,
                                    std::int32_t spare2);
using HalftonePageEnd_t = std::int32_t (*)(void* handle);
using NvhtWorkSize_t = std::int32_t (*)(void* handle);
using HalftoneOutColorOrder_t = std::int32_t (*)(std::uint8_t* codes, std::int32_t capacity, std::int32_t version,
                                                 const InitParams* params);
using HalftoneOutColorNum_t = std::int32_t (*)(std::int32_t ink_set);

}  // extern "C"
