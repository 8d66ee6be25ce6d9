// A double of the maker's conversion module: ordinal 500 takes a settings
// file laid out as a u32 length n and n bytes, and writes "BRS2", n and the
// n bytes each inverted (n + 8 bytes). Asked without an output it answers
// that size. Switches: "size-fails", "convert-fails".
#include <cstdint>
#include <cstring>
#include <string>

#include "driver/outside/brs_double_log.h"
#include "platform/module_loader.h"

namespace {

struct Request {
  const void* input;
  void* output;
  std::uint32_t size;
  std::uint32_t pad12;
};

int Convert(Request* request, int zero) {
  if (!request || !request->input || zero != 0) return 1;
  std::uint32_t n = 0;
  std::memcpy(&n, request->input, sizeof n);
  const std::uint32_t need = n + 8;
  if (!request->output) {
    zel::brsdouble::Log("convert size " + std::to_string(n));
    if (zel::brsdouble::Switch("size-fails")) return 1;
    request->size = need;
    return 0;
  }
  zel::brsdouble::Log("convert " + std::to_string(n) + " into " + std::to_string(request->size));
  if (zel::brsdouble::Switch("convert-fails") || request->size < need) return 1;
  auto* out = static_cast<std::uint8_t*>(request->output);
  const auto* in = static_cast<const std::uint8_t*>(request->input) + 4;
  std::memcpy(out, "BRS2", 4);
  std::memcpy(out + 4, &n, 4);
  for (std::uint32_t i = 0; i < n; ++i) out[8 + i] = static_cast<std::uint8_t>(~in[i]);
  request->size = need;
  return 0;
}

}  // namespace

extern "C" {

ZEL_EXPORT extern const zel::OrdinalExport ZelOrdinalTable[] = {
    {500, "Convert", reinterpret_cast<void*>(&Convert)},
    {0, nullptr, nullptr},
};

}  // extern "C"
