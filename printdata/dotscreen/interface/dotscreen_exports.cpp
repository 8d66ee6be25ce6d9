// The library's exports, bound by ordinal through its ordinal table. No
// exception leaves them: a failed allocation is the memory code.
#include <new>

#include "platform/module_loader.h"
#include "printdata/dotscreen/interface/dotscreen.h"
#include "printdata/dotscreen/interface/halftone_interface.h"

namespace ds = zel::dotscreen;

namespace {

// Runs the call and turns any exception into on_failure. R is named at each use so that enum codes
// and plain literals convert to the export's own return type.
template <typename R, typename F>
R Guard(R on_failure, F&& call) {
  try {
    return call();
  } catch (...) {
    return on_failure;
  }
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t NvhtInit(ds::NvhtHandle* handle_out, std::int32_t version, const ds::InitParams* params) {
  return Guard<std::int32_t>(ds::kNvhtNoMemory, [&] { return ds::InitHalftone(handle_out, version, params); });
}

// An exception here is reported as a failed release, not as lack of memory.
ZEL_EXPORT std::int32_t NvhtEnd(ds::NvhtHandle handle) {
  return Guard<std::int32_t>(ds::kNvhtFreeFailed, [&] { return ds::EndHalftone(handle); });
}

// The two unnamed arguments are dropped, but they must stay in the signature: they are part of the
// eleven that callers pass through Halftone_t.
ZEL_EXPORT std::int32_t Halftone(ds::NvhtHandle handle, const ds::HalftoneRowsIn* rows_in,
                                 const ds::HalftoneRowsOut* rows_out, std::int32_t plane_stride, std::int32_t phase,
                                 std::int32_t width, std::int32_t x, std::int32_t row_count, std::int32_t y,
                                 std::int32_t, std::int32_t) {
  return Guard<std::int32_t>(ds::kNvhtNoMemory, [&] {
    return ds::HalftoneRows(handle, rows_in, rows_out, plane_stride, phase, width, x, row_count, y);
  });
}

ZEL_EXPORT std::int32_t HalftonePageEnd(ds::NvhtHandle handle) {
  return Guard<std::int32_t>(ds::kNvhtPageEndNoEngine, [&] { return ds::EndPage(handle); });
}

// There is no room for an error code in a size, so failure reads as 0.
ZEL_EXPORT std::uint32_t NvhtWorkSize(ds::NvhtHandle handle) {
  return Guard<std::uint32_t>(0, [&] { return ds::WorkSizeOf(handle); });
}

// A successful call returns at least 1, so -1 can't be mistaken for a count; refused arguments
// give the same value.
ZEL_EXPORT std::int32_t HalftoneOutColorOrder(std::uint8_t* codes_out, std::int32_t capacity, std::int32_t version,
                                              const ds::InitParams* params) {
  return Guard<std::int32_t>(-1, [&] { return ds::OutColourOrder(codes_out, capacity, version, params); });
}

// An exception gives 0, the same answer as an ink set outside the table.
ZEL_EXPORT std::int32_t HalftoneOutColorNum(std::int32_t ink_set) {
  return Guard<std::int32_t>(0, [&] { return ds::OutColourCount(ink_set); });
}

// Ordinals 1 to 7 must agree with the kOrdinal constants of the interface header; 8 to 14 lead to
// the same seven functions under their aliases. The number after @ is the argument size with 4
// bytes for each argument: Halftone has eleven, hence 44. Without extern a const array would have
// internal linkage and not be visible outside. The row of zero and nulls closes the table.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "NvhtInit", reinterpret_cast<void*>(&NvhtInit)},
    {2, "NvhtEnd", reinterpret_cast<void*>(&NvhtEnd)},
    {3, "Halftone", reinterpret_cast<void*>(&Halftone)},
    {4, "HalftonePageEnd", reinterpret_cast<void*>(&HalftonePageEnd)},
    {5, "NvhtWorkSize", reinterpret_cast<void*>(&NvhtWorkSize)},
    {6, "HalftoneOutColorOrder", reinterpret_cast<void*>(&HalftoneOutColorOrder)},
    {7, "HalftoneOutColorNum", reinterpret_cast<void*>(&HalftoneOutColorNum)},
    {8, "_A_NvhtEnd@4", reinterpret_cast<void*>(&NvhtEnd)},
    {9, "_A_NvhtInit@12", reinterpret_cast<void*>(&NvhtInit)},
    {10, "_A_NvhtWorkSize@4", reinterpret_cast<void*>(&NvhtWorkSize)},
    {11, "_A_Halftone@44", reinterpret_cast<void*>(&Halftone)},
    {12, "_A_HalftoneOutColorNum@4", reinterpret_cast<void*>(&HalftoneOutColorNum)},
    {13, "_A_HalftoneOutColorOrder@16", reinterpret_cast<void*>(&HalftoneOutColorOrder)},
    {14, "_A_HalftonePageEnd@4", reinterpret_cast<void*>(&HalftonePageEnd)},
    {0, nullptr, nullptr},
};

}  // extern "C"
