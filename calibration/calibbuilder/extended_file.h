#pragma once
// The extended correction file: the base correction file converted table by
// table through the conversion parameters, with the ink top release and the
// total ink limit applied to both files.
#include <filesystem>

#include "calibration/calibbuilder/work_record.h"
#include "calibration/include/ncb_requests.h"

namespace calib {

// Reads the base file back from base_path, writes the extended file to the
// path of the request's ExtendedOutputRef and, when either option is set,
// the base file again. 0 or the first failure's code.
int WriteExtendedFile(const NCBCalibRequest* request, const std::filesystem::path& base_path,
                      const CBWorkRecord* work);

}  // namespace calib
