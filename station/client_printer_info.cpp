/*
 * Reads and writes one printer's settings in a shared file, in a section named by the printer
 * number. The constructor resolves path and section once and keeps its outcome in m_nInit, which
 * the operations return before touching the file if it is an error.
 */
#include "station/client_printer_info.h"

#include <cstdio>
#include <exception>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr int kDataClientPrinterInfo = 30;
constexpr char16_t kCBFileAcquisition[] = u"CBFileAcquisition";

// "PanelLEDSetting_%d_%d" for the row and the column.
std::u16string PanelKey(int row, int column) {
  char key[32];
  std::snprintf(key, sizeof key, "PanelLEDSetting_%d_%d", row, column);
  return ToUtf16(key);
}

}  // namespace

// Failures do not leave the constructor as exceptions; they are kept in m_nInit for the later
// calls to report.
CZELClientPrinterInfo::CZELClientPrinterInfo(std::int32_t printer) {
  try {
    char16_t path[kZELPathChars] = {};
    m_nInit = ZELUtilGetAppDataPath(kDataClientPrinterInfo, path);
    if (m_nInit != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("m_nInit == ZELERROR_NO_ERROR", m_nInit);
      return;
    }
    path_ = U16Field(path, kZELPathChars);
    section_ = ToUtf16(std::to_string(printer));
  } catch (const std::exception& e) {
    ZEL_TRACE_MSG("CZELClientPrinterInfo::CZELClientPrinterInfo", "bad cast:%s", e.what());
    m_nInit = ZELERROR_UNKNOWN;
  } catch (...) {
    m_nInit = ZELERROR_UNKNOWN;
  }
}

int CZELClientPrinterInfo::GetCBFileAcquisition(bool* value) {
  if (m_nInit != ZELERROR_NO_ERROR) return m_nInit;
  return ZelGuard([&]() -> int {
    if (!value) return ZELERROR_PARAMETER;
    *value = false;
    CZELFileUtility file(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    return file.GetBool(section_.c_str(), kCBFileAcquisition, false, *value);
  });
}

int CZELClientPrinterInfo::SetCBFileAcquisition(bool value) {
  if (m_nInit != ZELERROR_NO_ERROR) return m_nInit;
  return ZelGuard([&]() -> int {
    CZELFileUtility file(path_.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    return file.WriteBool(section_.c_str(), kCBFileAcquisition, value, 1);
  });
}

int CZELClientPrinterInfo::GetPanelLEDSetting(std::int32_t values[kPanelCount]) {
  if (m_nInit != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("m_nInit == ZELERROR_NO_ERROR", m_nInit);
    // This branch comes before the null check on values, so it needs its own.
    if (values)
      for (int i = 0; i < kPanelCount; ++i) values[i] = -2;
    return m_nInit;
  }
  if (!values) return ZELERROR_PARAMETER;
  const int rc = ZelGuard([&]() -> int {
    CZELFileUtility file(path_.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 4; ++column) {
        int v = -2;
        const int nErrCode = file.GetInt(section_.c_str(), PanelKey(row, column).c_str(), -2, v);
        if (nErrCode != ZELERROR_NO_ERROR) {
          ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", nErrCode);
          return nErrCode;
        }
        // Row 1, column 2 lands in element 1 * 4 + 2 = 6.
        values[row * 4 + column] = v;
      }
    return ZELERROR_NO_ERROR;
  });
  // A failure halfway has already stored some values; they are overwritten so that the caller does
  // not see a mix of read and unread panels.
  if (rc != ZELERROR_NO_ERROR)
    for (int i = 0; i < kPanelCount; ++i) values[i] = -2;
  return rc;
}

int CZELClientPrinterInfo::SetPanelLEDSetting(const std::int32_t values[kPanelCount]) {
  if (m_nInit != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("m_nInit == ZELERROR_NO_ERROR", m_nInit);
    return m_nInit;
  }
  if (!values) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    CZELFileUtility file(path_.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    for (int row = 0; row < 2; ++row)
      for (int column = 0; column < 4; ++column) {
        // The first failed write ends the loop and the remaining panels are not written.
        const int nErrCode = file.WriteInt(section_.c_str(), PanelKey(row, column).c_str(), values[row * 4 + column]);
        if (nErrCode != ZELERROR_NO_ERROR) {
          ZEL_TRACE_CHECK("nErrCode == ZELERROR_NO_ERROR", nErrCode);
          return nErrCode;
        }
      }
    // Closed explicitly so that an error on closing reaches the caller.
    return file.Close();
  });
}
