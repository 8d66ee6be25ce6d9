#pragma once
// A printer's operator settings, in memory and in its settings file. Each
// setter writes its key first, then changes the value.
#include <cstdint>
#include <string>

#include "printhub/service/print_server_records.h"

class CPrinterSettingsFile {
 public:
  CPrinterSettingsFile() = default;
  virtual ~CPrinterSettingsFile() = default;

  // Loads the file of the record's printer, or creates it with every key.
  int Initialize(const PSPrinterBlock* printer);

  std::int32_t GetPrintQuality() const { return m_nPrintQuality; }
  std::int32_t GetAIDMode() const { return m_nAIDMode; }
  std::int32_t GetBuzzerMode() const { return m_nBuzzerMode; }
  std::int32_t GetDoorOpenMode() const { return m_nDoorOpenMode; }
  bool GetHasMoistureControlUnit() const { return m_bHasMoistureControlUnit; }
  bool GetUseSorter() const { return m_bUseSorter; }
  bool GetUseBackPrintUnit() const { return m_bUseBackPrintUnit; }
  std::int32_t GetPrinterSettingMode() const { return m_nPrinterSettingMode; }
  std::int32_t GetHasFrontRoll() const { return m_nHasFrontRoll; }
  bool IsHideLongPrintMessage() const { return m_bHideLongPrintMessage; }

  int SetPrintQuality(std::int32_t value);
  int SetAIDMode(std::int32_t value);
  int SetBuzzerMode(std::int32_t value);
  int SetHasMoistureControlUnit(std::uint8_t value);
  int SetUseSorter(std::uint8_t value);
  int SetPrinterSettingMode(std::int32_t value);
  int SetHasFrontRoll(std::int32_t value);
  int SetDoorOpenMode(std::int32_t value);

 private:
  int WriteKey(const char16_t* key, int value);

  std::int32_t m_nPrintQuality = 1;
  std::int32_t m_nAIDMode = 1;
  std::int32_t m_nBuzzerMode = 1;
  std::int32_t m_nDoorOpenMode = 0;
  bool m_bHasMoistureControlUnit = true;
  bool m_bUseSorter = true;
  bool m_bUseBackPrintUnit = true;
  std::int32_t m_nPrinterSettingMode = 0x21;
  std::int32_t m_nHasFrontRoll = -1;
  bool m_bHideLongPrintMessage = false;
  std::u16string m_strFilePath;
};
