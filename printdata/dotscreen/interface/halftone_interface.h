#pragma once
// The seven functions of the library as C++ functions; the exports wrap
// them so that no exception leaves the library.
#include <cstdint>

#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/memory/halftone_handle.h"

namespace zel::dotscreen {

// The checks NvhtInit makes before anything is made: 0, 4, 5 or 6.
int CheckInitArguments(const NvhtHandle* handle_out, std::int32_t version, const InitParams* params);

int InitHalftone(NvhtHandle* handle_out, std::int32_t version, const InitParams* params,
                 const SystemMemory& system = DefaultSystemMemory());
int EndHalftone(NvhtHandle handle);
int HalftoneRows(NvhtHandle handle, const HalftoneRowsIn* rows_in, const HalftoneRowsOut* rows_out,
                 std::int32_t plane_stride, std::int32_t phase, std::int32_t width, std::int32_t x,
                 std::int32_t row_count, std::int32_t y);
int EndPage(NvhtHandle handle);
std::uint32_t WorkSizeOf(NvhtHandle handle);
std::int32_t OutColourOrder(std::uint8_t* codes_out, std::int32_t capacity, std::int32_t version,
                            const InitParams* params);
std::int32_t OutColourCount(std::int32_t ink_set);

}  // namespace zel::dotscreen
