#pragma once
// The measurement file of a gradation's patches as a printer model prints
// them: what an instrument would write for the chart's target.
#include <string>

#include "calibration/chartsim/printer_model.h"

namespace zel::chartsim {

struct TargetFileOptions {
  bool lab = false;                       // L*, a*, b* instead of spectra
  std::string instrument = "Eye-One Pro";  // the header's INSTRUMENTATION
  int row_length = 1;                     // LGOROWLENGTH
};

// 0, or 1 with the reason in error.
int WriteTargetFile(const std::string& gradation, const std::string& output, const PrinterModel& model,
                    const TargetFileOptions& options, std::string* error);

}  // namespace zel::chartsim
