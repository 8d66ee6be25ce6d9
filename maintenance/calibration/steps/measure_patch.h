#pragma once
// The measuring step: MeterBridge (module 31) measures a printed chart with
// the instrument and writes the measurement file the request names.
#include <cstdint>

#include "maintenance/calibration/steps/step_plugin.h"
#include "platform/ui/window/window_types.h"

namespace zel::calib {

struct MeasurementParameters {
  ui::HWND owner = nullptr;  // owner of the bridge's dialogs
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 1024;
  std::int32_t height = 768;
  std::int32_t locale = 0;            // system default locale ID
  std::int16_t kind = 0;              // 2 base chart, 3 creation, 4 verification
  std::int16_t resolution_x = 720;
  std::int16_t resolution_y = 720;
  std::int16_t page = 1;
  std::int16_t media_id = 0;
  char16_t instrument[64] = {};
  char16_t resource_folder[1024] = {};
  char16_t default_target_folder[1024] = {};
  char16_t measurement_file[1024] = {};
  char16_t target_file[1024] = {};
  char16_t serial[33] = {};
};

class CMeasurePatch {
 public:
  CMeasurePatch();
  virtual ~CMeasurePatch() = default;
  CMeasurePatch(const CMeasurePatch&) = delete;
  CMeasurePatch& operator=(const CMeasurePatch&) = delete;

  int Load();
  // Commands 1 to 4 while each answers 0, then 5 always: the first code
  // other than 0 of 1 to 4, -1999 when 5 fails after they succeeded, -1004
  // null parameters, -1002 no plug-in, the code of a module path that
  // cannot be formed. 2 and -1: the operator stopped the measurement.
  int MeasureColorPatch(const MeasurementParameters* parameters);
  // The request's language and country from the region code's high 16
  // bits (1 to 11); "en" and "US" for any other region.
  void SetRegionCode(std::uint32_t region_code);

  // The request as the plug-in last saw it.
  const NCQRequest& Request() const { return request_; }

 private:
  StepPlugin plugin_;
  NCQEntryFn entry_ = nullptr;
  NCQRequest request_;
  PathRef settings_, gradation_, target_, measurement_, extension_;
};

}  // namespace zel::calib
