// A halftoning library for BandFeeder's tests: it takes the descriptions
// NvhtInit gets and writes, for every output row and plane, the first source
// byte plus the plane number into the plane's first byte. The environment
// variable FAKE_DOTSCREEN_REFUSE lists document types whose start fails
// (with code 18), as "6,5"; FAKE_DOTSCREEN_TONE lists the nine tone values
// the output description must carry, as "0,75,100,0,0,0,0,0,0" (others
// fail with 18). With FAKE_DOTSCREEN_ROWS naming a file, every
// start and every row it is handed are appended to that file as text:
// "init sources T types A,B tags K:V,..." (V the value a tag points to, as
// an s32) and "row Y x X: SOURCE-HEX / ATTRIBUTE-HEX" ("-" for none);
// every start, refused ones too, also gives
// "start types A,B sub-types S,T ok" (or "refused").
#include <cstdio>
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
  int bytes_per_pixel;
  int scale;
};

// Source pixels under n printer columns at a horizontal scale code.
int SourceColumns(int scale, int n) {
  switch (scale) {
    case -1: return n * 2;
    case 1: case 3: case 7: case 15: return n / (scale + 1);
    case 1027: return n * 3 / 4;
    case 2051: return n * 3 / 8;
    default: return n;
  }
}

int BytesPerPixel(int input_kind) {
  switch (input_kind) {
    case 0: return 1;
    case 3: case 4: case 7: return 4;
    case 6: return 6;
    case 12: return 5;
    default: return 3;
  }
}

void Record(const std::string& text) {
  const char* path = std::getenv("FAKE_DOTSCREEN_ROWS");
  if (!path) return;
  if (std::FILE* f = std::fopen(path, "a")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
}

std::string Hex(const std::uint8_t* bytes, int count) {
  if (!bytes) return "-";
  std::string s;
  char b[4];
  for (int i = 0; i < count; ++i) {
    std::snprintf(b, sizeof b, "%02x", bytes[i]);
    s += b;
  }
  return s;
}

std::string Tags(const SourceDescription* d) {
  std::string s;
  if (!d || !d->tags) return s;
  for (std::int32_t i = 0; i < d->tags->count; ++i) {
    const Tag& t = d->tags->tags[i];
    if (!s.empty()) s += ",";
    s += std::to_string(t.key);
    if (t.key == 1 || t.key == 768 || t.key == 1024)
      s += ":" + std::to_string(*static_cast<const std::int32_t*>(t.value));
  }
  return s;
}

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
  const bool refused = Refused(params->primary->documentType) || ToneDiffers(*params->output.output);
  {
    const SourceDescription* second = params->twoSources == 1 ? params->second : nullptr;
    Record("start types " + std::to_string(params->primary->documentType) + "," +
           (second ? std::to_string(second->documentType) : std::string("-")) + " sub-types " +
           std::to_string(params->primary->subType) + "," +
           (second ? std::to_string(second->subType) : std::string("-")) + (refused ? " refused\n" : " ok\n"));
  }
  if (refused) return 18;
  *handle = new (std::nothrow) FakeHandle{6, params->output.output->pageWidth, 0,
                                          BytesPerPixel(params->output.output->inputKind),
                                          params->output.output->horizontalScale};
  const bool two = params->twoSources == 1 && params->second;
  Record("init sources " + std::to_string(two ? 2 : 1) + " types " + std::to_string(params->primary->documentType) +
         "," + (two ? std::to_string(params->second->documentType) : std::string("-")) + " kind " +
         std::to_string(params->output.output->inputKind) + " tags " + Tags(params->primary) + " / " +
         (two ? Tags(params->second) : std::string("-")) + "\n");
  return *handle ? 0 : 1;
}

ZEL_EXPORT std::int32_t FakeNvhtEnd(void* handle) {
  delete static_cast<FakeHandle*>(handle);
  return 0;
}

ZEL_EXPORT std::int32_t FakeHalftone(void* handle, const HalftoneRowsIn* in, const HalftoneRowsOut* out,
                                     std::int32_t stride, std::int32_t, std::int32_t width, std::int32_t x,
                                     std::int32_t rows, std::int32_t y, std::int32_t, std::int32_t) {
  auto* h = static_cast<FakeHandle*>(handle);
  if (!h) return 8;
  if (!in || !out || (rows != 1 && rows != 2)) return 11;
  if (x + width > h->page_width) return 19;
  const std::uint8_t* const* src = in->source;
  std::uint8_t* const* dst = out->rows;
  for (int r = 0; r < rows; ++r) {
    if (!src[r] || !dst[r]) return 11;
    for (int p = 0; p < h->planes; ++p) dst[r][p * stride] = static_cast<std::uint8_t>(src[r][0] + p);
    if (std::getenv("FAKE_DOTSCREEN_ROWS"))
      Record("row " + std::to_string(y + r) + " x " + std::to_string(SourceColumns(h->scale, x)) + ": " +
             Hex(src[r], SourceColumns(h->scale, width) * h->bytes_per_pixel) + " / " +
             Hex(in->attribute[r], SourceColumns(h->scale, width)) + "\n");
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
