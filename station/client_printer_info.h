#pragma once
// The settings an operator PC keeps per printer beyond the module's life:
// whether the printer's calibration files are still to be fetched, and the
// printer's panel media IDs as the print server last reported them. One
// section per printer in the client printer information file; each
// operation opens and closes the file by itself.
#include <cstdint>
#include <string>

class CZELClientPrinterInfo {
 public:
  static constexpr int kPanelCount = 8;

  explicit CZELClientPrinterInfo(std::int32_t printer);
  ~CZELClientPrinterInfo() = default;

  int GetCBFileAcquisition(bool* value);
  int SetCBFileAcquisition(bool value);
  // Row 0 columns 0 to 3, then row 1; -2 for a key that is missing, and all
  // eight -2 after a failed read.
  int GetPanelLEDSetting(std::int32_t values[kPanelCount]);
  int SetPanelLEDSetting(const std::int32_t values[kPanelCount]);

 private:
  std::u16string path_;
  std::u16string section_;
  int m_nInit = 0;
};
