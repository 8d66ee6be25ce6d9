#pragma once
// The two bitmap-making functions of the preview user-interface module
// (outside the suite; the driver data file names it) that the watermark
// list calls, bound by name.
#include <cstdint>

namespace zel::drv {

inline constexpr std::size_t kWatermarkInfoBlock = 1564;

// Parses a watermark creation text ("text,frame,angle,") into the cleared
// information block.
using PreParseWBFCreateInfoFn = std::int32_t (*)(const char16_t* text, void* block);
// Writes the watermark bitmap file of the information block; the resource
// module is the driver's user-interface text module.
using PreCreateTextWBFFn = std::int32_t (*)(void* resource_module, const void* block, const char16_t* path);

inline constexpr const char* kPreParseWBFCreateInfo = "PreParseWBFCreateInfo";
inline constexpr const char* kPreCreateTextWBF = "PreCreateTextWBF";

}  // namespace zel::drv
