// Capability, job attribute and colour profile queries.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include "driver/support/entry_settings.h"
#include "driver/ui/entry_points.h"
#include "platform/color/color_profile.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"

using namespace zel::drvui;

namespace {

// All bits set is the -1 that callers of the capability query take for failure, which leaves 0
// free as a real answer, such as no staples or an empty list.
constexpr std::uint32_t kFailed = 0xFFFFFFFF;

// A null output asks only for the number of entries. A buffer comes without its capacity, so the
// list cases depend on the caller having sized it from such a first call.
std::uint32_t Capability(CData* s, std::uint16_t index, void* output) {
  switch (index) {
    case DC_FIELDS: return s->GetDmFields();
    case DC_PAPERS: return s->ListPaperIds(static_cast<std::uint16_t*>(output), nullptr);
    case DC_PAPERSIZE: {
      if (!output) return s->ListPaperIds(nullptr, nullptr);
      // With a buffer, an empty paper list is a failure, not a count of 0; the null query above
      // still reports the plain count.
      if (s->ListPaperIds(nullptr, nullptr) == 0) return kFailed;
      return s->ListPaperSizes(static_cast<std::int32_t(*)[2]>(output), nullptr);
    }
    case DC_MINEXTENT:
    case DC_MAXEXTENT: {
      std::int32_t pair[2] = {};
      s->GetModePaperExtent(index == DC_MAXEXTENT ? 1 : 0, pair);
      // Each extent must fit its 16-bit half and stay positive when read as a signed short. A pair
      // of 2100 and 2970 becomes 0x0B9A0834, the first value in the low word; a negative value
      // left unclamped would spill ones over the other half.
      const auto half = [](std::int32_t v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 32767)); };
      return half(pair[0]) | (half(pair[1]) << 16);
    }
    case DC_BINS: return s->ListSourceIds(static_cast<std::uint16_t*>(output), nullptr);
    // Bit 0x1000 of the field mask is DM_DUPLEX, and 0x8000 in the collate case is DM_COLLATE, so
    // both answers follow from what the settings declare as supported.
    case DC_DUPLEX: return (s->GetDmFields() & 0x1000) ? 1 : 0;
    case DC_SIZE: return s->GetDmSize();
    case DC_EXTRA: return s->GetDmDriverExtra();
    case DC_VERSION: return s->GetDmSpecVersion();
    case DC_DRIVER: return s->GetDmDriverVersion();
    case DC_BINNAMES: return s->ListSourceNames(static_cast<char16_t(*)[24]>(output), nullptr);
    case DC_FILEDEPENDENCIES:
      if (output) static_cast<char16_t*>(output)[0] = 0;
      return 0;
    case DC_TRUETYPE: return 0;
    case DC_PAPERNAMES: return s->ListPaperNames(static_cast<char16_t(*)[64]>(output), nullptr);
    // Degrees by which landscape is turned from portrait.
    case DC_ORIENTATION: return 270;
    case DC_COPIES: return 9999;
    case DC_BINADJUST: return 2;
    case DC_EMF_COMPLIANT: return 1;
    case DC_COLLATE: return (s->GetDmFields() & 0x8000) ? 1 : 0;
    case DC_PERSONALITY:
      if (output) {
        auto* entry = static_cast<char16_t*>(output);
        // An entry is 32 characters wide. Clearing it first supplies the terminator, since the
        // copy writes six letters and no zero.
        std::fill(entry, entry + 32, u'\0');
        std::char_traits<char16_t>::copy(entry, u"NSCPL2", 6);
      }
      return 1;
    case DC_MEDIAREADY:
    case DC_STAPLE: return 0;
    case DC_COLORDEVICE: return 1;
    case DC_MEDIATYPENAMES: return s->ListPaperKindNames(static_cast<char16_t(*)[64]>(output), nullptr);
    case DC_MEDIATYPES: return s->ListPaperKindIds(static_cast<std::uint32_t*>(output), nullptr);
  }
  return kFailed;
}

// The profile of the record's colour mode; an error to report in *error.
// The settings object is gone by the time the caller reports it, so that
// nothing its teardown does can overwrite the error.
int ColorProfileOf(PrinterHandle printer, const void* devmode, void* buffer, std::uint32_t* size, std::uint32_t* kind,
                   std::uint32_t* error) {
  EntrySettings settings(printer, devmode);
  if (!settings.built()) return 0;
  const std::int32_t colour = settings->Get340();
  // These colour modes have no profile: the answer is 0 with *error still 0, so the caller sets no
  // error code.
  if (colour == 4 || (colour == 0 && settings->Get346() == 10)) return 0;
  std::u16string name = u"sRGB Color Space Profile.icm";
  std::filesystem::path file = zel::color::ColorDirectory() / zel::PathFromU16(name);
  // Only mode 1 hands back the string found in the settings. Otherwise the caller gets the bare
  // file name, and the colour directory serves just for the existence check.
  if (colour == 1) {
    char16_t path[260] = {};
    if (!settings->GetDriverFilePathByKey(u"StandardICCProfile", path, 260) || path[0] == 0) return 0;
    name = path;
    file = zel::PathFromU16(name);
  }
  // A profile that is not there is no profile.
  std::error_code ec;
  // The error_code overload turns an unreachable path into false instead of an exception.
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  // The buffer is counted in bytes; a name that does not fit is not cut.
  const std::uint32_t needed = static_cast<std::uint32_t>((name.size() + 1) * 2);
  // The 28-character sRGB name needs 58 bytes and fits the 260 the entry point insists on, so this
  // branch is reached only by a name from the settings longer than 129 characters in a buffer of
  // that minimum.
  if (needed > *size) {
    *size = needed;
    *error = zel::spooler::kErrorInsufficientBuffer;
    return 0;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *kind = QCP_PROFILEDISK;
  return 1;
}

}  // namespace

extern "C" {

// Exceptions end here as the failure value, because none may cross the C boundary into the caller.
ZEL_EXPORT std::uint32_t DrvDeviceCapabilities(PrinterHandle printer, const char16_t*, std::uint16_t capability,
                                               void* output, const void* devmode) {
  try {
    EntrySettings settings(printer, devmode);
    if (!settings.ok()) return kFailed;
    return Capability(settings.get(), capability, output);
  } catch (...) {
    return kFailed;
  }
}

ZEL_EXPORT int DrvQueryJobAttributes(PrinterHandle printer, const void* devmode, std::uint32_t level,
                                     AttributeInfo* info) {
  try {
    if ((level != 1 && level != 2) || !devmode || !info) return 0;
    EntrySettings settings(printer, devmode);
    if (!settings.built()) return 0;
    // Reverse page order is bit 0x80 of the private option flags.
    const std::uint32_t reverse = settings->TestBits460(0x80) ? 1 : 0;
    info->job_pages_per_side = 1;
    info->driver_pages_per_side = 1;
    info->nup_border_flags = 1;
    info->job_page_order_flags = reverse;
    info->driver_page_order_flags = reverse;
    info->job_copies = static_cast<std::uint32_t>(settings->GetDmCopies());
    info->driver_copies = info->job_copies;
    // The level 1 structure ends before this field, so writing it for level 1 would run past the
    // caller's memory.
    if (level == 2) info->color_optimization = 0;
    return 1;
  } catch (...) {
    return 0;
  }
}

ZEL_EXPORT int DrvQueryColorProfile(PrinterHandle printer, const void* devmode, std::uint32_t query_mode,
                                    void* buffer, std::uint32_t* size, std::uint32_t* kind) {
  try {
    if (!printer || !buffer || !size || !kind || query_mode != QCP_DEVICEPROFILE) return 0;
    // The size is in bytes and is tested before the settings are built; the raised value tells the
    // caller what to allocate for a second try.
    if (*size < 260) {
      *size = 260;
      SetEntryError(zel::spooler::kErrorInsufficientBuffer);
      return 0;
    }
    std::uint32_t error = 0;
    const int answer = ColorProfileOf(printer, devmode, buffer, size, kind, &error);
    if (error) SetEntryError(error);
    return answer;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
