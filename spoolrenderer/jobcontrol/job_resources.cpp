// Job start's use of the driver user interface (module 35) and of colour
// management: UI margins, profiles, transforms, the profile trace line.
#include <cstdio>
#include <string>

#include "common/trace.h"
#include "platform/color/color_profile.h"
#include "platform/private_profile.h"
#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "spoolrenderer/jobcontrol/ui_records.h"

namespace zel::jc {
namespace {

constexpr std::size_t kChars = 260;

using GetUiData2Fn = int (*)(const void*, UiData*, const char16_t*, const char16_t*);
using GetUiDataFn = int (*)(const void*, UiData*, const char16_t*);
using GetIccNameFn = int (*)(const void*, std::uint64_t, char16_t*, std::uint32_t, const char16_t*);

LoadedModule LoadUiModule(const JobConContext& job) {
  char16_t path[kChars] = {};
  if (!GetDriverModulePath(35, path, job.IniPath()) || !path[0]) return {};
  return LoadedModule(PathFromU16Path(path));
}

std::u16string_view RecordString(const JobConContext& job, std::size_t offset, std::size_t max_chars) {
  const auto* s = reinterpret_cast<const char16_t*>(job.record.data() + offset);
  std::size_t n = 0;
  while (n < max_chars && offset + 2 * (n + 1) <= kJobCopyArea && s[n]) ++n;
  return {s, n};
}

std::string Narrow(std::u16string_view s) { return PathFromU16(s).string(); }

}  // namespace

void FetchUiMargins(JobConContext& job) {
  job.ui_margins = {};
  const auto features = job.Get<std::uint32_t>(jr::kFeatureFlags);
  const auto layout = job.Get<std::uint16_t>(jr::kLayoutFlags);
  const bool wanted = ((features & 0x20000) && (layout & 0x400) && !(features & 0x10000)) ||
                      (features & 0x400000) || (job.Get<std::uint32_t>(jr::kJobSwitches) & 0x1) ||
                      (features & 0x2000000);
  if (!wanted) return;
  const LoadedModule ui = LoadUiModule(job);
  if (!ui.Loaded()) return;
  UiData data{};
  int result = 0;
  if (const auto get2 = ui.Function<GetUiData2Fn>("DRVUIGetUIData2"))
    result = get2(job.devmode, &data, job.IniPath(),
                  reinterpret_cast<const char16_t*>(job.record.data() + jr::kPrinterName));
  else if (const auto get = ui.Function<GetUiDataFn>("DRVUIGetUIData"))
    result = get(job.devmode, &data, job.IniPath());
  if (!result) return;
  const std::int32_t rx = job.Get<std::uint16_t>(jr::kResolutionX);
  const std::uint32_t ry = job.Get<std::uint16_t>(jr::kResolutionY);
  // 32-bit products as the record's fields are 32-bit; wrapping, not UB.
  auto scale = [](std::int32_t res, std::int32_t amount) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(res) * static_cast<std::uint32_t>(amount)) / 360;
  };
  job.ui_margins[0] = scale(rx, data.left);
  job.ui_margins[1] = scale(rx, data.top);
  job.ui_margins[2] = scale(rx, data.right);
  job.ui_margins[3] = scale(rx, data.bottom);
  if (data.second_valid > 0) {
    job.ui_margins[4] = static_cast<std::int32_t>(static_cast<std::uint32_t>(rx) *
                                                  static_cast<std::uint32_t>(data.second_x) / 360);
    job.ui_margins[5] = static_cast<std::int32_t>(ry * static_cast<std::uint32_t>(data.second_y) / 360);
  }
  const std::size_t length = job.Get<std::int16_t>(jr::kOrientation) == 2 ? jr::kSheetWidth : jr::kSheetHeight;
  if ((features & 0x400000) && data.second_valid > 0)
    job.Set<std::uint32_t>(length, static_cast<std::uint32_t>(job.ui_margins[5]));
  else
    job.Set<std::uint32_t>(length, job.Get<std::uint32_t>(length) - static_cast<std::uint32_t>(job.ui_margins[3]));
}

std::unique_ptr<color::ColorProfile> OpenJobProfile(const JobConContext& job, std::u16string_view name) {
  std::u16string resolved(name);
  if (name.substr(0, 4) == u"ECFN" && name.find(u'.') == std::u16string_view::npos) {
    const LoadedModule ui = LoadUiModule(job);
    const auto get = ui.Function<GetIccNameFn>("DRVUIGetICCName");
    if (!get) return nullptr;
    char16_t out[kChars] = {};
    if (!get(job.devmode, job.Get<std::uint64_t>(jr::kPrinterHandle), out, kChars, resolved.c_str())) return nullptr;
    out[kChars - 1] = 0;
    resolved = out;
  }
  const auto folder = color::ColorDirectory();
  std::filesystem::path file;
  if (color::IsPlainProfileName(resolved)) {
    file = folder / PathFromU16(resolved);
  } else {
    // The user interface may answer the full path in the colour directory.
    file = PathFromU16(resolved);
    if (file.parent_path() != folder || !color::IsPlainProfileName(file.filename().u16string()))
      return nullptr;
  }
  if (file.native().size() > kChars - 1) return nullptr;
  auto profile = color::ColorProfile::Open(file);
  if (!profile || !profile->Valid()) return nullptr;
  return profile;
}

void CreateTransforms(JobConContext& job) {
  const auto cm = job.Get<std::uint32_t>(jr::kCmFlags);
  // Record order: image, graphic, text; the context keeps image, text, graphic.
  struct Kind {
    std::uint32_t bit;
    int slot;
  };
  constexpr Kind kKinds[3] = {{0x8, 0}, {0x10, 2}, {0x20, 1}};
  for (int k = 0; k < 3; ++k) {
    if (!(cm & kKinds[k].bit)) continue;
    std::uint32_t intent = 0;
    switch (job.Get<std::uint32_t>(jr::kIntents + 4 * k)) {
      case 1: intent = color::kIntentSaturation; break;
      case 2: intent = color::kIntentPerceptual; break;
      case 3: intent = color::kIntentRelativeColorimetric; break;
      case 4: intent = color::kIntentAbsoluteColorimetric; break;
      default: continue;
    }
    const auto in = OpenJobProfile(job, RecordString(job, jr::kInputProfiles + 32 * k, jr::kProfileNameChars));
    const auto out = OpenJobProfile(job, RecordString(job, jr::kOutputProfiles + 32 * k, jr::kProfileNameChars));
    if (!in || !out) continue;
    job.transforms[kKinds[k].slot] = color::ColorTransform::Create(
        {in.get(), out.get()}, {intent, intent}, color::kBestMode | color::kEnableGamutChecking);
  }
  char message[3001];
  std::snprintf(message, sizeof message,
                "#ClientPD# Profiles : wszInputImage=%s,wszInputGraphic=%s,wszInputText=%s,wszOutputImage=%s,"
                "wszOutputGraphic=%s,wszOutputText=%s,dwIntentImage=%d,dwIntentGraphic=%d,dwIntentText=%d,"
                "dwICMFlag=%d",
                Narrow(RecordString(job, jr::kInputProfiles, 16)).c_str(),
                Narrow(RecordString(job, jr::kInputProfiles + 32, 16)).c_str(),
                Narrow(RecordString(job, jr::kInputProfiles + 64, 16)).c_str(),
                Narrow(RecordString(job, jr::kOutputProfiles, 16)).c_str(),
                Narrow(RecordString(job, jr::kOutputProfiles + 32, 16)).c_str(),
                Narrow(RecordString(job, jr::kOutputProfiles + 64, 16)).c_str(),
                static_cast<int>(job.Get<std::uint32_t>(jr::kIntents)),
                static_cast<int>(job.Get<std::uint32_t>(jr::kIntents + 4)),
                static_cast<int>(job.Get<std::uint32_t>(jr::kIntents + 8)), static_cast<int>(cm));
  TraceFormatA(3100, "%s %s(%d): %s %s %s\n", "[ZEL]", "jcentry", __LINE__, "", "", message);
}

}  // namespace zel::jc
