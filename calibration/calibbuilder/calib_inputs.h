#pragma once
// Reading of the three inputs both entry points share (gradation file,
// target and measured Lab files) into the working record, and the checks
// of the gradation table.
#include "calibration/calibbuilder/work_record.h"
#include "calibration/datafiles/printer_base_info.h"
#include "calibration/include/ncb_requests.h"

namespace calib {

// The inks the validation counts at most.
constexpr int kMaxCheckedInks = 8;

// Fills the patch count and the three value arrays; work's ink count and
// step counts must be set. 0 or the failing step's code (-3, -4, -5, -2, or
// a data file's own code).
int ReadCalibInputs(const NCBCalibData& data, const CPrinterBaseInfo& info, CBWorkRecord& work);

// The rules of the gradation table; 0 or -5.
int ValidateGradation(const CBWorkRecord& work);

}  // namespace calib
