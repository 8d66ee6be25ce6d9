// Stands in for the driver user interface's exports that the preview asks:
// page geometry, user-interface margins and the disc geometry of a
// settings record whose first byte is 'D'.
#include <cstdint>
#include <cstring>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/ui_records.h"

namespace {
using JobData = zel::jc::UiJobData;
struct Request {
  const std::uint8_t* devmode;
  const char16_t* printer;
};
struct Handle {
  bool disc;
};
}  // namespace

extern "C" {

ZEL_EXPORT int DRVUIGetJobDataEx2(void*, JobData* out, const char16_t*) {
  if (out->kind != 1 || out->caller_path[0] == 0) return 0;
  const std::int32_t margin[4] = {10, 20, 30, 40}, extra[4] = {1, 2, 3, 4};
  std::memcpy(out->margin, margin, sizeof margin);
  std::memcpy(out->extra, extra, sizeof extra);
  out->page_extent = 0;
  return 1;
}

ZEL_EXPORT std::uint32_t DRVUIExFunc1(std::int32_t operation, std::int32_t reserved, void* argument, void* out) {
  if (reserved != 0) return 0;
  switch (operation) {
    case 3: {
      const auto* r = static_cast<const Request*>(argument);
      if (!r || !r->devmode || !out) return 999;
      *static_cast<Handle**>(out) = new Handle{r->devmode[0] == 'D'};
      return 1;
    }
    case 7: {
      const auto* h = static_cast<const Handle*>(argument);
      if (!h || !h->disc || !out) return 999;
      const std::uint32_t g[5] = {2000, 300, 2100, 2150, 1};
      std::memcpy(out, g, sizeof g);
      return 1;
    }
    case 4:
      delete static_cast<Handle*>(argument);
      return 1;
    default:
      return 0;
  }
}

}  // extern "C"
