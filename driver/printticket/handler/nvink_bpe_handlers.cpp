/*
 * Fills in fixed answers for three job features without consulting the attached handler.
 * BuildOptions sets the public fields and marks the options as built; GetSelection, where
 * overridden, reports 0 whatever was built.
 */
#include "driver/printticket/handler/nvink_bpe_handlers.h"

using zel::drv::HResult;
using zel::drv::kEInvalidArg;
using zel::drv::kSOk;

namespace {
// Ids of the selection-type and constrained tables.
constexpr std::int32_t kPickOne = 1;
constexpr std::int32_t kNone = 1;
constexpr std::int32_t kDeviceSettings = 4;
}  // namespace

HResult CNVInkJobBPECalibrationDue::BuildOptions() {
  selection_type = kPickOne;
  // Value 1 carries constraint id 4 and value 0 carries 1; assigning the whole list keeps a
  // repeated build from adding duplicates.
  options = {{1, kDeviceSettings}, {0, kNone}};
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkJobBPECalibrationDue::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  *id = 0;
  return kSOk;
}

HResult CNVInkJobBPELastCalibration::BuildOptions() {
  selection_type = kPickOne;
  constraint = kNone;
  time_stamp = 0;
  SetOptionsBuilt();
  return kSOk;
}

HResult CNVInkJobBPELastCalibration::GetSelection(std::int32_t* id) {
  if (!id) return kEInvalidArg;
  *id = 0;
  return kSOk;
}

HResult CNVInkJobAPPrinterUtilityPath::BuildOptions() {
  selection_type = kPickOne;
  constraint = kNone;
  path.clear();
  SetOptionsBuilt();
  return kSOk;
}
