// Stands in for the driver user interface's two exports the job start calls.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/ui_records.h"

using zel::jc::UiData;

extern "C" {

ZEL_EXPORT int DRVUIGetUIData2(const void*, UiData* out, const char16_t*, const char16_t*) {
  *out = UiData{};
  out->left = 36;
  out->top = 72;
  out->right = 36;
  out->bottom = 180;
  out->second_valid = 1;
  out->second_x = 360;
  out->second_y = 3600;
  return 1;
}

// "ECFN0001" is the sRGB profile; other names are unknown.
ZEL_EXPORT int DRVUIGetICCName(const void*, std::uint64_t, char16_t* out, std::uint32_t capacity,
                               const char16_t* name) {
  if (std::u16string(name) != u"ECFN0001" || capacity < 9) return 0;
  std::memcpy(out, u"srgb.icc", 9 * sizeof(char16_t));
  return 1;
}

}  // extern "C"
