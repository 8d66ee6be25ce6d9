// A halftoning library for BandFeeder's tests: it takes the descriptions
// NvhtInit gets and writes, for every output row and plane, the first source
// byte plus the plane number into the plane's first byte. The environment
// variable FAKE_DOTSCREEN_REFUSE lists document types whose start fails
// (with code 18), as "6,5"; FAKE_DOTSCREEN_TONE lists the nine tone values
// the output description must carry, as "0,75,100,0,0,0,0,0,0" (others
// fail with 18).
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/module_loader.h"
#include "printdata/dotscreen/interface/dotscreen.h"

namespace {

using namespace zel::dotscreen;

struct FakeHandle {
  int planes;
  int page_width;
  int pages_ended;
};

bool Refused(int document_type) {
  const char* list = std::getenv("FAKE_DOTSCREEN_REFUSE");
  if (!list) return false;
  std::string s = std::string(",") + list + ",";
  return s.find("," + std::to_string(document_type) + ",") != std::string::npos;
}

bool ToneDiffers(const OutputDescription& output) {
  const char* list = std::getenv("FAKE_DOTSCREEN_TONE");
  if (!list) return false;
  const char* p = list;
  for (std::int32_t value : output.toneValues) {
    char* end = nullptr;
    if (std::strtol(p, &end, 10) != value || end == p) return true;
    p = *end == ',' ? end + 1 : end;
  }
  return false;
}

}  // namespace

extern "C" {

ZEL_EXPORT std::int32_t FakeNvhtInit(void** handle, std::int32_t version, const InitParams* params) {
  if (!handle) return 4;
  if (!params) return 6;
  if (version != 1) return 5;
  *handle = nullptr;
  if (!params->primary || !params->output.output) return 6;
  if (Refused(params->primary->documentType) || ToneDiffers(*params->output.output)) return 18;
  *handle = new (std::nothrow) FakeHandle{6, params->output.output->pageWidth, 0};
  return *handle ? 0 : 1;
}

ZEL_EXPORT std::int32_t FakeNvhtEnd(void* handle) {
  delete static_cast<FakeHandle*>(handle);
  return 0;
}

ZEL_EXPORT std::int32_t FakeHalftone(void* handle, const HalftoneRowsIn* in, const HalftoneRowsOut* out,
                                     std::int32_t stride, std::int32_t, std::int32_t width, std::int32_t x,
                                     std::int32_t rows, std::int32_t, std::int32_t, std::int32_t) {
  auto* h = static_cast<FakeHandle*>(handle);
  if (!h) return 8;
  if (!in || !out || (rows != 1 && rows != 2)) return 11;
  if (x + width > h->page_width) return 19;
  const std::uint8_t* const* src = in->source;
  std::uint8_t* const* dst = out->rows;
  for (int r = 0; r < rows; ++r) {
    if (!src[r] || !dst[r]) return 11;
    for (int p = 0; p < h->planes; ++p) dst[r][p * stride] = static_cast<std::uint8_t>(src[r][0] + p);
  }
  return 0;
}

ZEL_EXPORT std::int32_t FakeHalftonePageEnd(void* handle) {
  auto* h = static_cast<FakeHandle*>(handle);
  if (!h) return 12;
  ++h->pages_ended;
  return 0;
}

ZEL_EXPORT std::uint32_t FakeNvhtWorkSize(void* handle) { return handle ? 64 : 0; }

ZEL_EXPORT std::int32_t FakeHalftoneOutColorOrder(std::uint8_t* codes, std::int32_t capacity, std::int32_t version,
                                                  const InitParams* params) {
  static const std::uint8_t kOrder[6] = {1, 2, 3, 0, 4, 5};
  if (version != 1 || !params || !params->output.output || !codes || capacity < 6) return -1;
  std::memcpy(codes, kOrder, sizeof kOrder);
  return 6;
}

ZEL_EXPORT std::int32_t FakeHalftoneOutColorNum(std::int32_t ink_set) { return ink_set > 28 ? 0 : 6; }

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {1, "NvhtInit", reinterpret_cast<void*>(&FakeNvhtInit)},
    {2, "NvhtEnd", reinterpret_cast<void*>(&FakeNvhtEnd)},
    {3, "Halftone", reinterpret_cast<void*>(&FakeHalftone)},
    {4, "HalftonePageEnd", reinterpret_cast<void*>(&FakeHalftonePageEnd)},
    {5, "NvhtWorkSize", reinterpret_cast<void*>(&FakeNvhtWorkSize)},
    {6, "HalftoneOutColorOrder", reinterpret_cast<void*>(&FakeHalftoneOutColorOrder)},
    {7, "HalftoneOutColorNum", reinterpret_cast<void*>(&FakeHalftoneOutColorNum)},
    {0, nullptr, nullptr},
};

}  // extern "C"
