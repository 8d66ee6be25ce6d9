// A halftoning library for end-to-end tests: it passes every call to the
// real DotScreen (the library named by DOTSCREEN_TAP_REAL) and appends the
// dots each Halftone call gave to the file named by DOTSCREEN_TAP_FILE.
// Records (host byte order): s32 line, s32 plane, s32 dots, s32 phase,
// s32 bits per dot, then the row's bytes from the first dot's byte on;
// s32 -1 marks a page end; s32 -2, s32 count, then
// count bytes gives the colour order of the planes.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "platform/module_loader.h"
#include "printdata/dotscreen/interface/dotscreen.h"

namespace {

using namespace zel::dotscreen;

// Every export below forwards through these pointers, looked up once in the constructor. With
// DOTSCREEN_TAP_REAL unset they all stay null, so each export tests its pointer before the call
// and returns a fallback code instead.
struct Real {
  Real() {
    const char* path = std::getenv("DOTSCREEN_TAP_REAL");
    if (!path) return;
    module = zel::LoadedModule(path);
    init = module.Function<NvhtInit_t>(kOrdinalNvhtInit);
    end = module.Function<NvhtEnd_t>(kOrdinalNvhtEnd);
    halftone = module.Function<Halftone_t>(kOrdinalHalftone);
    page_end = module.Function<HalftonePageEnd_t>(kOrdinalHalftonePageEnd);
    work_size = module.Function<NvhtWorkSize_t>(kOrdinalNvhtWorkSize);
    colour_order = module.Function<HalftoneOutColorOrder_t>(kOrdinalHalftoneOutColorOrder);
    colour_num = module.Function<HalftoneOutColorNum_t>(kOrdinalHalftoneOutColorNum);
  }
  zel::LoadedModule module;
  NvhtInit_t init = nullptr;
  NvhtEnd_t end = nullptr;
  Halftone_t halftone = nullptr;
  HalftonePageEnd_t page_end = nullptr;
  NvhtWorkSize_t work_size = nullptr;
  HalftoneOutColorOrder_t colour_order = nullptr;
  HalftoneOutColorNum_t colour_num = nullptr;
};

// Built on the first call to an export, so the environment variable must be set before then; later
// changes to it are not seen.
Real& R() {
  static Real real;
  return real;
}

// What a handle's output looks like.
struct Shape {
  // Zero planes makes the plane loop in TapHalftone write nothing.
  int planes = 0;
  int bits = 2;
};

// Guards both the shape map and writes to the tap file. It is not recursive and Append locks it,
// so a caller must release it before calling Append.
std::mutex g_mutex;
std::map<void*, Shape>& Shapes() {
  static std::map<void*, Shape> shapes;
  return shapes;
}

// The tap file, opened on first use and kept open.
std::FILE* TapFile() {
  // Append mode keeps what earlier runs wrote. An unset variable or a failed open gives null for
  // the rest of the process, and Append then drops its records.
  static std::FILE* f = [] {
    const char* path = std::getenv("DOTSCREEN_TAP_FILE");
    return path ? std::fopen(path, "ab") : nullptr;
  }();
  return f;
}

// Head and bytes go out under one lock, so records from different threads don't interleave. The
// head must not be empty, since its first value is read.
void Append(const std::vector<std::int32_t>& head, const std::uint8_t* bytes, std::size_t n) {
  std::lock_guard lock(g_mutex);
  std::FILE* f = TapFile();
  if (!f) return;
  std::fwrite(head.data(), sizeof(std::int32_t), head.size(), f);
  if (n) std::fwrite(bytes, 1, n, f);
  // Negative heads are the page end and colour order markers; dot rows may stay buffered until one
  // of them is written.
  if (head[0] < 0) std::fflush(f);
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t TapNvhtInit(void** handle, std::int32_t version, const InitParams* params) {
  if (!R().init) return kNvhtMissing;
  const std::int32_t r = R().init(handle, version, params);
  if (r == 0 && handle && params && params->output.output && R().colour_num) {
    const OutputDescription& o = *params->output.output;
    Shape s;
    s.planes = R().colour_num(o.inkSet);
    // Only the low four bits count: 0x11 gives 1 bit per dot, 0x12 gives 2.
    s.bits = (o.outputBits & 0xF) == 1 ? 1 : 2;
    std::lock_guard lock(g_mutex);
    Shapes()[*handle] = s;
  }
  return r;
}

ZEL_EXPORT std::int32_t TapNvhtEnd(void* handle) {
  {
    std::lock_guard lock(g_mutex);
    // Erased before the real end call: once that frees the handle, another thread's init could get
    // the same address, and a later erase would remove its new shape.
    Shapes().erase(handle);
  }
  return R().end ? R().end(handle) : kNvhtNoEngine;
}

ZEL_EXPORT std::int32_t TapHalftone(void* handle, const HalftoneRowsIn* in, const HalftoneRowsOut* out,
                                    std::int32_t stride, std::int32_t phase, std::int32_t width, std::int32_t x,
                                    std::int32_t count, std::int32_t y, std::int32_t s1, std::int32_t s2) {
  if (!R().halftone) return kNvhtNoEngine;
  const std::int32_t r = R().halftone(handle, in, out, stride, phase, width, x, count, y, s1, s2);
  Shape s;
  {
    std::lock_guard lock(g_mutex);
    auto it = Shapes().find(handle);
    // A handle with no recorded shape still gets its halftoning, but no records.
    if (it == Shapes().end()) return r;
    s = it->second;
  }
  if (r != 0 || !out) return r;
  const std::int32_t dots = width;  // printer columns
  // The row is counted from its start, leading phase dots included, and rounded up to whole bytes:
  // phase 3, width 10 at 2 bits is 26 bits, so 4 bytes.
  const std::size_t bytes = static_cast<std::size_t>((phase + dots) * s.bits + 7) / 8;
  // At most two rows are recorded, as lines y and y + 1. Planes lie stride bytes apart, so with
  // stride 64 plane 2 starts at byte 128.
  for (int k = 0; k < count && k < 2; ++k) {
    if (!out->rows[k]) continue;
    for (int plane = 0; plane < s.planes; ++plane)
      Append({y + k, plane, dots, phase, s.bits}, out->rows[k] + static_cast<std::ptrdiff_t>(plane) * stride, bytes);
  }
  return r;
}

ZEL_EXPORT std::int32_t TapHalftonePageEnd(void* handle) {
  // The marker is written before forwarding, whatever the real call returns.
  Append({-1}, nullptr, 0);
  return R().page_end ? R().page_end(handle) : kNvhtPageEndNoEngine;
}

ZEL_EXPORT std::uint32_t TapNvhtWorkSize(void* handle) { return R().work_size ? R().work_size(handle) : 0; }

ZEL_EXPORT std::int32_t TapHalftoneOutColorOrder(std::uint8_t* codes, std::int32_t capacity, std::int32_t version,
                                                 const InitParams* params) {
  if (!R().colour_order) return -1;
  const std::int32_t n = R().colour_order(codes, capacity, version, params);
  if (n > 0 && codes) Append({-2, n}, codes, static_cast<std::size_t>(n));
  return n;
}

ZEL_EXPORT std::int32_t TapHalftoneOutColorNum(std::int32_t ink_set) {
  return R().colour_num ? R().colour_num(ink_set) : -1;
}

// Without extern a const array at namespace scope would have internal linkage. The casts drop the
// signatures, so the compiler won't notice a function that doesn't match its entry.
ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "NvhtInit", reinterpret_cast<void*>(&TapNvhtInit)},
    {2, "NvhtEnd", reinterpret_cast<void*>(&TapNvhtEnd)},
    {3, "Halftone", reinterpret_cast<void*>(&TapHalftone)},
    {4, "HalftonePageEnd", reinterpret_cast<void*>(&TapHalftonePageEnd)},
    {5, "NvhtWorkSize", reinterpret_cast<void*>(&TapNvhtWorkSize)},
    {6, "HalftoneOutColorOrder", reinterpret_cast<void*>(&TapHalftoneOutColorOrder)},
    {7, "HalftoneOutColorNum", reinterpret_cast<void*>(&TapHalftoneOutColorNum)},
    {0, nullptr, nullptr},
};

}  // extern "C"
