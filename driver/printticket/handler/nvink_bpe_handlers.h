#pragma once
// The keyword handlers of the three bidi job features. The driver keeps no
// calibration state and no utility path: the values are fixed here.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "driver/printticket/handler/keyword_handler.h"

// A calibration is offered as possibly due ("true", constrained to the
// device settings) and as not due; a ticket always says not due.
class CNVInkJobBPECalibrationDue : public CNVInkKeywordHandler, public IOemKeywordHandler {
 public:
  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  std::int32_t selection_type = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> options;  // value, constraint id
};

// The last calibration's time stamp: always 0.
class CNVInkJobBPELastCalibration : public CNVInkKeywordHandler, public IOemKeywordHandler {
 public:
  zel::drv::HResult BuildOptions() override;
  zel::drv::HResult GetSelection(std::int32_t* id) override;

  std::int32_t selection_type = 0;
  std::int32_t constraint = 0;
  std::int32_t time_stamp = 0;
};

// The printer utility's path: always empty.
class CNVInkJobAPPrinterUtilityPath : public CNVInkKeywordHandler, public IOemKeywordHandler {
 public:
  zel::drv::HResult BuildOptions() override;

  std::int32_t selection_type = 0;
  std::int32_t constraint = 0;
  std::u16string path;
};
