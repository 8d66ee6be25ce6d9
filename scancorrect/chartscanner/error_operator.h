#pragma once
// ChartScanner's error recorder: the files its parameters name, saved into the
// refuge of a failure (scancorrect/common/error_refuge.h) under the prefix
// "BRS".
#include <string>

#include "scancorrect/common/error_refuge.h"
#include "scancorrect/chartscanner/param_file.h"

namespace scancorrect {

class CErrorOperator : public CErrorRecorder<ParamFile> {
 public:
  // Folders with their trailing '/'.
  CErrorOperator(const char* log_folder, const char* work_folder);

  // Deletes the oldest "BRS" failure folder below root (with its date
  // folder when that is left empty); 1 when something was deleted.
  static int DeleteOldest(const std::string& root);
};

}  // namespace scancorrect
