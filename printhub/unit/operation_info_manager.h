#pragma once
// A printer's life counters as the print server counts them (prints,
// cleanings, paper per roll, cuts), in memory and in the printer's
// operation information file, with the time of the last periodic
// notification.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "printhub/service/print_server_records.h"

class CMagazineInfoManager;

struct SZELOperationInfo {
  std::uint32_t Version;
  std::uint8_t byReserved1[120];
  std::int32_t CleaningAccumCount;
  std::int32_t PrintAccumCount;
  std::int32_t UpperRollUsedPaperLength;
  std::int32_t LowerRollUsedPaperLength;
  std::uint8_t byReserved2[4];
  std::uint8_t CutCountRate;
  std::uint8_t byReserved3[19];
};
static_assert(sizeof(SZELOperationInfo) == 164);
static_assert(offsetof(SZELOperationInfo, CleaningAccumCount) == 124);
static_assert(offsetof(SZELOperationInfo, LowerRollUsedPaperLength) == 136);
static_assert(offsetof(SZELOperationInfo, CutCountRate) == 144);

class COperationInfoManager {
 public:
  COperationInfoManager() = default;
  virtual ~COperationInfoManager() = default;
  COperationInfoManager(const COperationInfoManager&) = delete;
  COperationInfoManager& operator=(const COperationInfoManager&) = delete;

  // Loads the file of the record's printer, or creates it.
  int Initialize(const PSPrinterBlock* printer);
  int GetOperationInfo(SZELOperationInfo* out);

  void IncrementPrintAccumCount();
  void IncrementCleaningAccumCount();
  void AddCutCount(std::int32_t amount);
  // Source 0 is the upper roll, any other the lower.
  void AddRollUsedPaperLength(const std::int32_t* paper_source, const std::int32_t* length);
  // Kind 0 cut count, 1 prints, 2 cleanings, 3 upper roll, 4 lower roll.
  void ResetOperationCounter(const std::int32_t* kind);

  std::int64_t ReadLastNotificationTime();
  int WriteLastNotificationTime(std::int64_t value);

  // Writes the soft-count record of the printer; its path, or empty when it
  // could not be written.
  std::u16string CreateSoftCountRecord(const PSPrinterBlock* printer, CMagazineInfoManager* magazines);

  static std::uint8_t CutCountRate(std::int32_t cut_count);

 private:
  void WriteKey(const char16_t* key, std::int32_t value);

  std::int32_t m_nCutCount = 0;
  std::recursive_mutex m_Lock;
  SZELOperationInfo m_stOperationInfo{};
  std::u16string m_strFilePath;
};
