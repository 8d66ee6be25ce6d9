#pragma once
// The error recorder's saving: copies the files a failed run left behind
// into a refuge folder of their own, one per failure, named by date,
// printer ID and time, and keeps the refuge within a disk budget by
// deleting the oldest failures first. Best effort: nothing is logged and no
// failure of the saving is reported.
//
// The run's files are looked for in the log folder, then in the work
// folder (a name in both is taken from the log folder); a relative refuge
// folder is resolved against the log folder. Each scanner library says
// which files its parameters name (scancorrect/*/error_operator.h).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace scancorrect {

// A name field of the parameters as text (up to its first NUL).
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A library's own form of the saving.
struct RefugeForm {
  // The failure folders' prefix, three letters.
  const char* prefix;
  // The older budget: space is freed only while less than 4 GiB are free.
  bool below_4gib_only;
};

// What one failure saves, from the library's parameters.
struct RefugeRequest {
  // Names (with wildcards) within the log and work folders.
  std::vector<std::string> patterns;
  // Names within their date folder "yyyymmdd/".
  std::vector<std::string> csv_patterns;
  // The refuge folder as the parameters hold it, and the field's size.
  const char* refuge_folder;
  std::size_t refuge_folder_size;
  // Megabytes kept free beyond what the copies need (at most 4000).
  std::uint64_t margin_mb;
};

class CErrorRefuge {
 public:
  // Bytes available to the caller on the volume of a folder; false when
  // unknown.
  using FreeSpaceQuery = std::function<bool(const std::string& folder, std::uint64_t* free)>;

  // Folders with their trailing '/'.
  CErrorRefuge(const RefugeForm& form, const char* log_folder, const char* work_folder);
  ~CErrorRefuge();
  CErrorRefuge(const CErrorRefuge&) = delete;
  CErrorRefuge& operator=(const CErrorRefuge&) = delete;

  // Saves the files of a failure.
  void Save(const char* printer_id, const RefugeRequest& request);

  // Deletes the oldest failure folder of that prefix below root (with its
  // date folder when that is left empty); 1 when something was deleted.
  static int DeleteOldest(const std::string& root, const char* prefix);

  void SetFreeSpaceQuery(FreeSpaceQuery query);
  // The refuge folder of the last saving (empty before one).
  std::string LastFolder() const;

 private:
  void Store(const char* printer_id, const RefugeRequest& request);

  const RefugeForm& form_;
  std::mutex mutex_;
  std::string log_folder_;
  std::string work_folder_;
  FreeSpaceQuery free_space_;
  std::string last_folder_;
};

// A library's error recorder over its parameter records P, whose Ini holds
// the refuge's switch (ERROR_REFUGE_FILES_SWITCH), folder and margin; the
// library names the files.
template <class P>
class CErrorRecorder {
 public:
  using FreeSpaceQuery = CErrorRefuge::FreeSpaceQuery;

  // Saves the files of a failure when param is present, code is not 0 and
  // ERROR_REFUGE_FILES_SWITCH is 1. Returns code in every case.
  int Record(int code, const char* printer_id, const P* param) {
    if (param == nullptr || code == 0 || param->Ini.ERROR_REFUGE_FILES_SWITCH != 1) return code;
    try {
      RefugeRequest request = names_(*param);
      request.refuge_folder = param->Ini.ERROR_REFUGE_FILES_DIR;
      request.refuge_folder_size = sizeof param->Ini.ERROR_REFUGE_FILES_DIR;
      request.margin_mb = param->Ini.ERROR_REFUGE_DISKFREECHECK_MARGIN;
      refuge_.Save(printer_id, request);
    } catch (...) {
      // Best effort: the code goes back unchanged.
    }
    return code;
  }

  void SetFreeSpaceQuery(FreeSpaceQuery query) { refuge_.SetFreeSpaceQuery(std::move(query)); }
  // The refuge folder of the last saving (empty before one).
  std::string LastFolder() const { return refuge_.LastFolder(); }

 protected:
  // The names a failure saves, its patterns and CSV patterns.
  using Names = RefugeRequest (*)(const P& param);

  // Folders with their trailing '/'.
  CErrorRecorder(const RefugeForm& form, Names names, const char* log_folder, const char* work_folder)
      : refuge_(form, log_folder, work_folder), names_(names) {}

 private:
  CErrorRefuge refuge_;
  Names names_;
};

}  // namespace scancorrect
