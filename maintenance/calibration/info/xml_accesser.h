#pragma once
// The ColorCalibration element of the maintenance settings file in memory:
// base files per instrument, corrections per printer, the selected base
// file per instrument and medium, the instrument last chosen. Lookups read
// the file anew on every call; every change opens, changes and saves the
// whole file under the settings file's lock.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zel::calib {

class CExtendXMLAccess;

struct BasefileInfo {
  std::int32_t number = 0;
  std::int32_t media = 0;
  std::u16string name;
};

struct SpectrometerInfo {
  std::u16string instrument;
  std::vector<BasefileInfo> files;
};

struct OutputfileInfo {
  std::int32_t number = 0;
  std::u16string name;
  std::int64_t time = 0;  // seconds since 1970
  std::vector<std::int32_t> media;
};

struct PrinterSerialInfo {
  std::u16string serial;
  std::vector<OutputfileInfo> files;
};

struct SelectedTargetInfo {
  std::u16string instrument;
  std::int32_t media = 0;
  std::int32_t number = 0;  // selected base file, 0: none
};

class XMLAccesser {
 public:
  enum Part : int { kTarget = 0, kOutput = 1, kSelectedTarget = 2, kCCMeasurement = 3 };

  // Every call forms the settings file's path anew.
  XMLAccesser() = default;
  // Every call uses this path (as FilePath() gave it once).
  explicit XMLAccesser(std::u16string settings_file);

  // Clears the image, then fills the part from the file; a missing or
  // damaged file reads as empty.
  void Read(int part);

  int GetBasefileCount(const std::u16string& instrument) const;
  int GetOutputfileCount(const std::u16string& serial) const;
  // Read the part anew; throw -1004 for an entry that is not there.
  BasefileInfo GetBasefile(const std::u16string& instrument, int index);
  OutputfileInfo GetOutputfile(int index, const std::u16string& serial);
  // {instrument, media, 0} when the pair has no selection.
  SelectedTargetInfo GetSelectedTarget(const std::u16string& instrument, std::int32_t media);

  // Changes of the file; the image stays as it is. 0, or the code of the
  // failure with the file left as it was.
  int AddBasefile(const std::u16string& instrument, const BasefileInfo& file);
  int AddOutputfile(const std::u16string& serial, const OutputfileInfo& file);
  int AddSelectedTarget(const SelectedTargetInfo& entry);
  int SetCCMeasurement(std::int32_t index);
  // 1 when an entry was removed; 0 when none matched or the change failed.
  int DelBasefile(const std::u16string& instrument, const BasefileInfo& file);
  int DelSelectedTarget(const SelectedTargetInfo& entry);

  const std::vector<SpectrometerInfo>& Targets() const { return targets_; }
  const std::vector<PrinterSerialInfo>& Outputs() const { return outputs_; }
  const std::vector<SelectedTargetInfo>& SelectedTargets() const { return selected_; }
  std::int32_t CCMeasurement() const { return cc_measurement_; }

 private:
  std::vector<SpectrometerInfo> targets_;
  std::vector<PrinterSerialInfo> outputs_;
  std::vector<SelectedTargetInfo> selected_;
  std::int32_t cc_measurement_ = 0;
  std::u16string path_;
  std::filesystem::path file_;  // path_ as a file path, when path_ is set
  // The document of the last read (or that it did not load) and the bytes
  // it was parsed from: a read of the same bytes takes it again.
  std::string read_bytes_;
  std::shared_ptr<CExtendXMLAccess> read_;
  bool read_damaged_ = false;
};

// The media list of a correction's Media text: pieces split at ",", an
// empty piece 0 while a piece with text still follows, trailing commas
// dropped.
std::vector<std::int32_t> ParseMediaList(std::u16string_view text);

}  // namespace zel::calib
