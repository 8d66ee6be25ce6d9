#pragma once
// The control file of a scan bed, "scanbed.ini" in the bed folder:
//   [Bed]    ResXMin ResXMax ResYMin ResYMax Sources SourceState
//   [Scan<n>] Page (a file of the bed folder: a scan of the bed) PageDpi
//            (its resolution; 0: the X resolution set)
// A scan of number n is the requested area of the page resampled to the
// resolution set. Other keys of the file are left to the bed source in use
// (see bed_source.h). Numbers take the C forms (decimal, 0x hex); a value
// that is no number makes the file unreadable.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/private_profile.h"

namespace scanbroker {

struct BedScan {
  std::string page;  // file name in the bed folder
  double page_dpi = 0;
};

struct BedConfig {
  std::uint32_t res_x_min = 75, res_x_max = 2400, res_y_min = 75, res_y_max = 2400;
  std::uint32_t sources = 0x1;
  std::uint32_t source_state = 0;
  std::map<std::uint32_t, BedScan> scans;
};

// The folder of a device: null for a name that is no plain file name.
std::optional<std::filesystem::path> BedFolder(const char* device_name);
// The control file of the folder; nullopt when it is missing or broken.
std::optional<BedConfig> LoadBedConfig(const std::filesystem::path& folder);

// Values of a control file, read once at the first value. A missing key
// leaves the value as it is; a value that does not read clears ok().
class BedReader {
 public:
  explicit BedReader(std::filesystem::path file) : file_(std::move(file)) {}
  bool ok() const { return ok_; }
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::string> Text(const char* section, const char* key);
  void U32(const char* section, const char* key, std::uint32_t* out);
  void Double(const char* section, const char* key, double* out);
  // Comma-separated numbers.
  void List(const char* section, const char* key, std::vector<double>* out);
  // The [Scan<n>] sections of the file in file order: number, section name.
  std::vector<std::pair<std::uint32_t, std::string>> ScanSections() const;

 private:
  // The file read whole at the first look; null when it could not be.
  const zel::ProfileSnapshot* Snapshot() const;

  std::filesystem::path file_;
  mutable std::optional<zel::ProfileSnapshot> snapshot_;
  mutable bool read_ = false;
  bool ok_ = true;
  // The section last read, as given and in UTF-16.
  std::string section_;
  std::u16string section16_;
};

// A page name is a plain file name of the bed folder.
bool PlainName(const std::string& name);

}  // namespace scanbroker
