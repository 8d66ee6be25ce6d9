#pragma once
// DotScreen, the halftoning library of the band path: the records a caller
// hands over, the result codes and the seven functions, bound by ordinal
// through the library's ordinal table (each also under a decorated alias).
//
// Calling order: HalftoneOutColorNum and HalftoneOutColorOrder at any time;
// NvhtInit once per job; Halftone for each row pair of a page in ascending
// page lines; HalftonePageEnd after each page; NvhtWorkSize while the handle
// lives; NvhtEnd once at the end. A handle is used by one thread at a time.
#include <cstdint>

namespace zel {
class ResourceBundle;
}

namespace zel::dotscreen {

// Result codes (0 is success everywhere).
enum NvhtCode : std::int32_t {
  kNvhtOk = 0,
  kNvhtNoMemory = 1,           // the system refused memory
  kNvhtFreeFailed = 2,         // the system failed to free memory
  kNvhtTableMissing = 3,       // a table resource is missing
  kNvhtNoHandlePlace = 4,      // NvhtInit: no place for the handle
  kNvhtBadVersion = 5,         // NvhtInit: version not 1
  kNvhtBadParams = 6,          // a record or description is invalid; ink set above 28
  kNvhtNoEngine = 8,           // Halftone: no handle or engine
  kNvhtBadRows = 11,           // Halftone: row pointers or row count (monochrome: width overrun)
  kNvhtPageEndNoEngine = 12,   // HalftonePageEnd: no handle or engine
  kNvhtParameterTable = 13,    // the parameter table is malformed
  kNvhtColourTable = 14,       // a colour table resource is malformed
  kNvhtDotSizeTable = 15,      // a dot-size table is malformed
  kNvhtLayerTable = 16,        // the layer table is malformed
  kNvhtInkWeightTable = 17,    // the ink weight table is malformed
  kNvhtNoParameterRow = 18,    // no usable parameter row
  kNvhtMissing = 19,           // an internal record or argument is missing; block engine width overrun
  kNvhtBadCount = 20,          // a plane count or output kind out of range
  kNvhtUnpackFailed = -200,    // a packed table failed to unpack
  kNvhtReorderFailed = -300,   // a colour table failed its reorder check
};

inline constexpr std::int32_t kNvhtVersion = 1;
inline constexpr std::int32_t kMonochromeDocumentType = 7;
inline constexpr int kMaxPlanes = 10;

// Tag keys of a source's tag list.
inline constexpr std::uint32_t kTagGamma = 1;          // value: s32 gamma in hundredths
inline constexpr std::uint32_t kTagSwitchValues = 514;  // value: switch value bytes
inline constexpr std::uint32_t kTagCurveSet = 560;      // value: curve set (its total size at offset 0)
inline constexpr std::uint32_t kTagTableScale = 768;    // value: s32 table scale factor

struct Tag {
  std::uint32_t key;
  const void* value;
};
// A count below 1 means no tags; the first pair with a key wins.
struct TagList {
  std::int32_t count;
  const Tag* tags;
};

// One source image. Fields 0 and 11 must be 0.
struct SourceDescription {
  std::int32_t reserved0;      // 0
  std::int32_t brightness;     // 1: -50 to 50
  std::int32_t contrast;       // 2
  std::int32_t saturation;     // 3
  std::int32_t redStrength;    // 4
  std::int32_t greenStrength;  // 5
  std::int32_t blueStrength;   // 6
  std::int32_t subType;        // 7: "subType" of the parameter table
  std::int32_t mediaIndex;     // 8: 0 to 255
  std::int32_t sourceMode;     // 9: 1 forces document type 4, 4 selects 0
  std::int32_t documentType;   // 10: 7 = monochrome engine
  std::int32_t reserved11;     // 11: 0
  std::int32_t field12;
  std::int32_t field13;
  const TagList* tags;         // 14
  std::int32_t monoValue;      // 15: monochrome engine only, not 0
};

// The output of a job.
struct OutputDescription {
  std::int32_t halftoneMethod;        // 0: "Halftone" list index, 0 stands for 3
  std::int32_t field1;
  std::int32_t inputKind;             // 2: pixel format of the source rows
  std::int32_t inkSet;                // 3: 0 to 28
  std::int32_t horizontalResolution;  // 4
  std::int32_t verticalResolution;    // 5
  std::int32_t outputBits;            // 6: 1, 2, 34, 66
  std::int32_t horizontalScale;       // 7
  std::int32_t field8;
  std::int32_t pageWidth;             // 9: pixels; no band reaches beyond it
  std::int32_t detail;                // 10: 3 enables the detail stage
  // 11 to 19: the page's tone values (monochrome engine): toneA, toneB,
  // gamma numerator, brightness, contrast, shadow, highlight, fade, dim;
  // all 0 when the page has none.
  std::int32_t toneValues[9];
};

// Curve provider of the screen stage: called with its context and a
// request the screen stage defines; 0 on success.
using CurveProvider = std::int32_t (*)(void* context, void* request);

// InitParams fields 5 to 7, handed on together.
struct OutputTriple {
  const OutputDescription* output;  // required
  CurveProvider provider;           // may be null
  void* providerContext;
};

// NvhtInit's parameter record; read only during the call.
struct InitParams {
  std::uint32_t twoSources;            // 0 = one source, 1 = two
  const SourceDescription* primary;    // required
  std::uint32_t primaryExtra;          // second scale value of its colour table
  const SourceDescription* second;     // required with two sources
  std::uint32_t secondExtra;
  OutputTriple output;
  const zel::ResourceBundle* tables;  // the loaded ScreenTables (type-2000 resources)
};

// Colour codes of a job's planes; code 0 of a table row marks the black slot.
struct ColourOrder {
  std::int32_t count;          // 1 to 10
  std::uint32_t codes[kMaxPlanes];
  std::int32_t blackSlot;      // -1 when none
};

// Halftone's row records.
struct HalftoneRowsIn {
  const std::uint8_t* source[2];     // upper, lower source row
  const std::uint8_t* attribute[2];  // upper, lower attribute row
};
struct HalftoneRowsOut {
  std::uint8_t* rows[2];  // upper, lower output row (planes plane_stride apart)
};

using NvhtHandle = void*;

// Ordinals of the exports and of their decorated aliases.
inline constexpr unsigned kOrdinalNvhtInit = 1;
inline constexpr unsigned kOrdinalNvhtEnd = 2;
inline constexpr unsigned kOrdinalHalftone = 3;
inline constexpr unsigned kOrdinalHalftonePageEnd = 4;
inline constexpr unsigned kOrdinalNvhtWorkSize = 5;
inline constexpr unsigned kOrdinalHalftoneOutColorOrder = 6;
inline constexpr unsigned kOrdinalHalftoneOutColorNum = 7;

using NvhtInit_t = std::int32_t (*)(NvhtHandle* handle_out, std::int32_t version, const InitParams* params);
using NvhtEnd_t = std::int32_t (*)(NvhtHandle handle);
using Halftone_t = std::int32_t (*)(NvhtHandle handle, const HalftoneRowsIn* rows_in,
                                    const HalftoneRowsOut* rows_out, std::int32_t plane_stride,
                                    std::int32_t phase, std::int32_t width, std::int32_t x,
                                    std::int32_t row_count, std::int32_t y, std::int32_t spare1,
                                    std::int32_t spare2);
using HalftonePageEnd_t = std::int32_t (*)(NvhtHandle handle);
using NvhtWorkSize_t = std::uint32_t (*)(NvhtHandle handle);
using HalftoneOutColorOrder_t = std::int32_t (*)(std::uint8_t* codes_out, std::int32_t capacity,
                                                 std::int32_t version, const InitParams* params);
using HalftoneOutColorNum_t = std::int32_t (*)(std::int32_t ink_set);

}  // namespace zel::dotscreen
