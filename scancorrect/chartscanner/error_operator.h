#pragma once
// The error recorder: copies the files a failed run left behind (logs,
// scans, intermediate images, location and correction data, density CSV
// files) into a refuge folder of their own, one per failure, named by date,
// printer ID and time, and keeps the refuge within a disk budget by
// deleting the oldest failures first. Best effort: nothing is logged and no
// failure of the saving is reported.
//
// The run's files are looked for in the log folder, then in the work
// folder (a name in both is taken from the log folder); a relative refuge
// folder is resolved against the log folder.
//
// Built with ZEL_ERRORS_SHADEMAPPER it takes ShadeMapper's parameter
// records, failure prefix "SHM", file set and 32-bit disk budget.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#ifdef ZEL_ERRORS_SHADEMAPPER
#include "scancorrect/shademapper/param_file.h"
#else
#include "scancorrect/chartscanner/param_file.h"
#endif

namespace scancorrect {
#ifdef ZEL_ERRORS_SHADEMAPPER
inline namespace errors_shademapper {
using shademapper::ParamFile;
#endif

class CErrorOperator {
 public:
  // Bytes available to the caller on the volume of a folder; false when
  // unknown.
  using FreeSpaceQuery = std::function<bool(const std::string& folder, std::uint64_t* free)>;

  // Folders with their trailing '/'.
  CErrorOperator(const char* log_folder, const char* work_folder);
  ~CErrorOperator();
  CErrorOperator(const CErrorOperator&) = delete;
  CErrorOperator& operator=(const CErrorOperator&) = delete;

  // Saves the files of a failure when param is present, code is not 0 and
  // ERROR_REFUGE_FILES_SWITCH is 1. Returns code in every case.
  int Record(int code, const char* printer_id, const ParamFile* param);

  // Deletes the oldest failure folder below root (with its date folder
  // when that is left empty); 1 when something was deleted.
  static int DeleteOldest(const std::string& root);

  void SetFreeSpaceQuery(FreeSpaceQuery query);
  // The refuge folder of the last saving (empty before one).
  std::string LastFolder() const;

 private:
  void Save(const char* printer_id, const ParamFile& param);

  std::mutex mutex_;
  std::string log_folder_;
  std::string work_folder_;
  FreeSpaceQuery free_space_;
  std::string last_folder_;
};

#ifdef ZEL_ERRORS_SHADEMAPPER
}  // namespace errors_shademapper
#endif
}  // namespace scancorrect
