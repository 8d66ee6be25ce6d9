#pragma once
// What the three calibration steps share: the plug-in they load from the
// colour-base folder, the instrument names they accept, the preset ID of a
// medium and path references into buffers of the step.
#include <cstdint>
#include <string>
#include <string_view>

#include "calibration/include/ncb_requests.h"
#include "platform/module_loader.h"

namespace zel::calib {

// Result codes of the steps.
inline constexpr int kStepNoParameter = -1004;
inline constexpr int kStepNoLibrary = -1002;
inline constexpr int kStepFailed = -1999;

// Module IDs of the plug-ins in the colour-base folder (module 24).
inline constexpr std::uint32_t kModuleCalibBuilder = 25;  // ZELCBCalibration
inline constexpr std::uint32_t kModuleChartMaker = 26;    // ZELCBChart
inline constexpr std::uint32_t kModuleMeterBridge = 31;   // ZELCBColorimetric

// One loaded plug-in of a step.
class StepPlugin {
 public:
  StepPlugin() = default;
  ~StepPlugin();
  StepPlugin(const StepPlugin&) = delete;
  StepPlugin& operator=(const StepPlugin&) = delete;

  // Frees a loaded library (-1999 when that fails), then loads the module's
  // file from the colour-base folder: the lookup's code when a module path
  // cannot be formed, -1002 when the library does not load.
  int Load(std::uint32_t module_id);
  // The entry point of that name, or null.
  void* Symbol(const char* name) const;
  bool Loaded() const { return handle_ != nullptr; }
  // The module whose path the last Load could not form, or 0.
  std::uint32_t FailedLookup() const { return failed_lookup_; }
  // Frees the library; false when that fails.
  bool Free();

 private:
  ModuleHandle handle_ = nullptr;
  std::uint32_t failed_lookup_ = 0;
};

// Binds every name of the list into the matching slot; false (and the
// library freed, the slots cleared) when one is missing.
template <typename... F>
bool BindAll(StepPlugin& plugin, std::pair<const char*, F*>... slots) {
  const bool ok = (((*slots.second = reinterpret_cast<F>(plugin.Symbol(slots.first))) != nullptr) && ...);
  if (!ok) {
    ((*slots.second = nullptr), ...);
    plugin.Free();
  }
  return ok;
}

// The instrument's subfolder ("i1/", ...) and display name ("i1Pro", ...),
// compared without regard to case; empty for a name outside the list.
std::u16string InstrumentSubfolder(std::u16string_view instrument);
std::u16string InstrumentDisplayName(std::u16string_view instrument);

// "P" and three lowercase hexadecimal digits of the media ID at 720 dpi, of
// the media ID + 1 at 1440 dpi.
std::u16string PresetId(std::int32_t media_id, int resolution);
// True when a preset ID holds only decimal digits after the "P": the chart
// identification reads decimal digits alone.
bool PresetIdIdentifiable(std::u16string_view preset);

// The chart information block of a chart kind, resolution and instrument
// (variant 3, sub-variant 1, page 1, one copy).
void FillChartInfo(NCBChartInfo& info, int chart_kind, int resolution_x, int resolution_y, int page,
                   std::u16string_view instrument);

// A folder and a name joined with one separator between them.
std::u16string JoinPath(std::u16string_view folder, std::u16string_view name);

// A path and the reference of kind 1 that points at it, alive as long as
// the object.
class PathRef {
 public:
  void Set(std::u16string path);
  void Clear();
  const NCBDataRef& Ref() const { return ref_; }
  const std::u16string& Text() const { return text_; }

 private:
  std::u16string text_;
  NCBDataRef ref_{};
};

// The developer flags of the colour calibration, read once per call.
struct DeveloperFlags {
  bool no_instrument = false;     // NoUseCalibrationMachine: demo mode
  bool allow_different = false;   // AllowDifferentIdentify
  bool colorimetry_lab = false;   // ColorimetryMethod is 1
};
DeveloperFlags ReadDeveloperFlags();

}  // namespace zel::calib
