/*
 * Keeps a printer's running counters in memory and copies each change to its own key in the
 * printer's file. Initialize has to run first, because it sets the file path that the later reads
 * and writes use. The public methods that touch the counters or the file hold one recursive lock
 * over both steps, so memory and file change in the same order. The soft-count record is a
 * separate file that joins these counters with the magazine manager's totals per paper width.
 */
#include "printhub/unit/operation_info_manager.h"

#include <charconv>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/service/print_server_config.h"

namespace {

constexpr char16_t kSection[] = u"PrinterOperationInfo";
constexpr char16_t kNotification[] = u"Notification";
constexpr char16_t kLastNotification[] = u"LastNotificationTime";
constexpr std::uint32_t kVersion = 0x40000;

// A missing file gives a plain false. Any other failure to look it up goes to ZEL_CHECK instead,
// so Initialize does not take an unreachable file for a new one and write zeros to it. Call it
// inside ZelGuard, as the callers here do.
bool Exists(const std::u16string& path) {
  std::error_code ec;
  bool exists = std::filesystem::exists(std::filesystem::path(zel::ToUtf8(path)), ec);
  ZEL_CHECK(!ec, zel::ZELERROR_UNKNOWN);
  return exists;
}

std::int32_t ReadInt(CZELFileUtility& file, const char16_t* key, int def) {
  int value = def;
  // A failed read may leave anything in value, so the default is put back.
  if (file.GetInt(kSection, key, def, value) != zel::ZELERROR_NO_ERROR) value = def;
  return value;
}

}  // namespace

// Gives the cut count as a whole percentage of 2600, rounded towards zero: 1300 cuts give 50, 2599
// give 99. The product is taken in 64 bits because a count above about 21 million times 100 would
// overflow 32 bits. The limits of 0 and 100 also keep the cast valid; 7800 cuts would be 300,
// which does not fit a byte.
std::uint8_t COperationInfoManager::CutCountRate(std::int32_t cut_count) {
  std::int64_t rate = static_cast<std::int64_t>(cut_count) * 100 / 2600;
  if (rate > 100) rate = 100;
  if (rate < 0) rate = 0;
  return static_cast<std::uint8_t>(rate);
}

int COperationInfoManager::Initialize(const PSPrinterBlock* printer) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(printer != nullptr, zel::ZELERROR_PARAMETER);
    std::lock_guard lk(m_Lock);
    // Clears everything before loading, so a second call for another printer cannot keep counts of
    // the first, and a failed load leaves zeros.
    m_stOperationInfo = SZELOperationInfo{};
    m_nCutCount = 0;
    m_strFilePath = CPrintServerConfig::get().GetOperationInfoFilePath(printer->nPrinterID);
    if (Exists(m_strFilePath)) {
      CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
      m_stOperationInfo.Version = static_cast<std::uint32_t>(ReadInt(file, u"Version", kVersion));
      m_stOperationInfo.CleaningAccumCount = ReadInt(file, u"CleaningAccumCount", 0);
      m_stOperationInfo.PrintAccumCount = ReadInt(file, u"PrintAccumCount", 0);
      m_stOperationInfo.UpperRollUsedPaperLength = ReadInt(file, u"UpperRollUsedPaperLength", 0);
      m_stOperationInfo.LowerRollUsedPaperLength = ReadInt(file, u"LowerRollUsedPaperLength", 0);
      m_nCutCount = ReadInt(file, u"CutCount", 0);
      // The rate has no key in the file; it is worked out again from the cut count.
      m_stOperationInfo.CutCountRate = CutCountRate(m_nCutCount);
      return zel::ZELERROR_NO_ERROR;
    }
    m_stOperationInfo.Version = kVersion;
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    file.WriteInt(kSection, u"Version", static_cast<int>(kVersion));
    // The new file gets each counter as an explicit 0, matching the memory cleared above.
    for (const char16_t* key : {u"CleaningAccumCount", u"PrintAccumCount", u"UpperRollUsedPaperLength",
                                u"LowerRollUsedPaperLength", u"CutCount"})
      file.WriteInt(kSection, key, 0);
    return zel::ZELERROR_NO_ERROR;
  });
}

int COperationInfoManager::GetOperationInfo(SZELOperationInfo* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  // The copy is made under the lock, so the caller gets counters from one moment.
  std::lock_guard lk(m_Lock);
  *out = m_stOperationInfo;
  return zel::ZELERROR_NO_ERROR;
}

// Callers hold the lock. The guard's result is dropped, so a failed write leaves the new count in
// memory only; since the whole total is written and not the difference, the next successful write
// of that key brings the file up to date.
void COperationInfoManager::WriteKey(const char16_t* key, std::int32_t value) {
  zel::ZelGuard([&]() -> int {
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    file.WriteInt(kSection, key, value);
    return zel::ZELERROR_NO_ERROR;
  });
}

void COperationInfoManager::IncrementPrintAccumCount() {
  std::lock_guard lk(m_Lock);
  WriteKey(u"PrintAccumCount", ++m_stOperationInfo.PrintAccumCount);
}

void COperationInfoManager::IncrementCleaningAccumCount() {
  std::lock_guard lk(m_Lock);
  WriteKey(u"CleaningAccumCount", ++m_stOperationInfo.CleaningAccumCount);
}

void COperationInfoManager::AddCutCount(std::int32_t amount) {
  std::lock_guard lk(m_Lock);
  m_nCutCount += amount;
  WriteKey(u"CutCount", m_nCutCount);
  // The rate must follow each change of the count: 2000 cuts plus 600 more moves it from 76 to
  // 100.
  m_stOperationInfo.CutCountRate = CutCountRate(m_nCutCount);
}

void COperationInfoManager::AddRollUsedPaperLength(const std::int32_t* paper_source, const std::int32_t* length) {
  if (!paper_source || !length) return;
  std::lock_guard lk(m_Lock);
  if (*paper_source == 0) {
    m_stOperationInfo.UpperRollUsedPaperLength += *length;
    WriteKey(u"UpperRollUsedPaperLength", m_stOperationInfo.UpperRollUsedPaperLength);
  } else {
    m_stOperationInfo.LowerRollUsedPaperLength += *length;
    WriteKey(u"LowerRollUsedPaperLength", m_stOperationInfo.LowerRollUsedPaperLength);
  }
}

// A null pointer or an unknown kind changes nothing. Each known kind clears the value in memory
// and its key in the file together, otherwise the old count would return at the next Initialize.
void COperationInfoManager::ResetOperationCounter(const std::int32_t* kind) {
  if (!kind) return;
  std::lock_guard lk(m_Lock);
  switch (*kind) {
    case 0:
      m_nCutCount = 0;
      // Derived from the cut count, so it is cleared with it.
      m_stOperationInfo.CutCountRate = 0;
      WriteKey(u"CutCount", 0);
      break;
    case 1:
      m_stOperationInfo.PrintAccumCount = 0;
      WriteKey(u"PrintAccumCount", 0);
      break;
    case 2:
      m_stOperationInfo.CleaningAccumCount = 0;
      WriteKey(u"CleaningAccumCount", 0);
      break;
    case 3:
      m_stOperationInfo.UpperRollUsedPaperLength = 0;
      WriteKey(u"UpperRollUsedPaperLength", 0);
      break;
    case 4:
      m_stOperationInfo.LowerRollUsedPaperLength = 0;
      WriteKey(u"LowerRollUsedPaperLength", 0);
      break;
    default:
      break;
  }
}

std::int64_t COperationInfoManager::ReadLastNotificationTime() {
  std::lock_guard lk(m_Lock);
  // Stays 0 when the file or the key is missing or the text does not parse, so 0 means that no
  // time is known.
  std::int64_t value = 0;
  int nErrCode = zel::ZelGuard([&]() -> int {
    if (!Exists(m_strFilePath)) return zel::ZELERROR_NO_ERROR;
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    char16_t text[513] = {};
    if (file.GetString(kNotification, kLastNotification, u"", text, 513) != zel::ZELERROR_NO_ERROR)
      return zel::ZELERROR_NO_ERROR;
    std::string digits = zel::ToUtf8(text);
    long long parsed = 0;
    // Reads the leading number and ignores what follows, so "123x" gives 123. Text that starts
    // with a space or a plus sign, or a number beyond 64 bits, sets an error and leaves value at
    // 0.
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    if (ec == std::errc()) value = parsed;
    return zel::ZELERROR_NO_ERROR;
  });
  if (nErrCode != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("COperationInfoManager::ReadLastNotificationTime", "nErrCode = %d", nErrCode);
    return 0;
  }
  return value;
}

int COperationInfoManager::WriteLastNotificationTime(std::int64_t value) {
  std::lock_guard lk(m_Lock);
  int nErrCode = zel::ZelGuard([&]() -> int {
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    // Stored as decimal text because the value has 64 bits, while the counters are written as int.
    file.WriteString(kNotification, kLastNotification, zel::ToUtf16(std::to_string(value)).c_str());
    return zel::ZELERROR_NO_ERROR;
  });
  if (nErrCode != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("COperationInfoManager::WriteLastNotificationTime", "nErrCode = %d", nErrCode);
  return nErrCode;
}

std::u16string COperationInfoManager::CreateSoftCountRecord(const PSPrinterBlock* printer,
                                                            CMagazineInfoManager* magazines) {
  std::u16string path;
  int nErrCode = zel::ZelGuard([&]() -> int {
    ZEL_CHECK(printer != nullptr && magazines != nullptr, zel::ZELERROR_PARAMETER);
    // Held until the record is complete, so the counters written at the end belong together.
    std::lock_guard lk(m_Lock);
    path = CPrintServerConfig::get().GetSoftCountRecordFilePath(printer->nPrinterID);
    CZELFileUtility file(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    // Each width names a section, for example 1020 gives MAGAZINE_1020. The first loop writes the
    // used lengths and the second adds the paper-end counts to the same sections.
    static constexpr int kWidths[] = {1020, 1270, 1520, 2030, 2540, 3050, 2100};
    for (int width : kWidths)
      file.WriteInt((u"MAGAZINE_" + zel::ToUtf16(std::to_string(width))).c_str(), u"UsedPaperLength",
                    magazines->GetUsedPaperLengthOfWidth(width));
    for (int width : kWidths)
      file.WriteInt((u"MAGAZINE_" + zel::ToUtf16(std::to_string(width))).c_str(), u"PaperEndCount",
                    magazines->GetPaperEndCountOfWidth(width));
    const SZELOperationInfo& info = m_stOperationInfo;
    file.WriteInt(u"Counter", u"TotalPrintAccumCount", info.PrintAccumCount);
    file.WriteInt(u"Counter", u"CleaningAccumCount", info.CleaningAccumCount);
    file.WriteInt(u"Counter", u"UpperRollUsedPaperLength", info.UpperRollUsedPaperLength);
    file.WriteInt(u"Counter", u"LowerRollUsedPaperLength", info.LowerRollUsedPaperLength);
    file.WriteInt(u"Counter", u"CutCount", m_nCutCount);
    return zel::ZELERROR_NO_ERROR;
  });
  // The path is set before the file is opened, so the error code decides whether the caller gets
  // it.
  return nErrCode == zel::ZELERROR_NO_ERROR ? path : std::u16string();
}
