#include "printhub/unit/printer_settings_file.h"

#include <filesystem>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"

namespace {

constexpr char16_t kSection[] = u"PrinterSettings";

int ReadInt(CZELFileUtility& file, const char16_t* key, int def) {
  int value = def;
  if (file.GetInt(kSection, key, def, value) != zel::ZELERROR_NO_ERROR) value = def;
  return value;
}

bool ReadBool(CZELFileUtility& file, const char16_t* key, bool def) {
  return ReadInt(file, key, def ? 1 : 0) != 0;
}

}  // namespace

int CPrinterSettingsFile::Initialize(const PSPrinterBlock* printer) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(printer != nullptr, zel::ZELERROR_PARAMETER);
    m_strFilePath = CPrintServerConfig::get().GetPrinterSettingsFilePath(printer->nPrinterID);
    std::filesystem::path path(zel::ToUtf8(m_strFilePath));
    if (std::filesystem::exists(path)) {
      CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
      m_nAIDMode = ReadInt(file, u"AIDMode", 1);
      m_nBuzzerMode = ReadInt(file, u"BuzzerMode", 1);
      m_nPrintQuality = ReadInt(file, u"PrintQuality", 1);
      m_nDoorOpenMode = ReadInt(file, u"DoorOpenMode", 0);
      m_bHasMoistureControlUnit = ReadBool(file, u"HasMoistureControlUnit", true);
      m_bUseSorter = ReadBool(file, u"UseSorter", true);
      m_bUseBackPrintUnit = ReadBool(file, u"UseBackPrintUnit", true);
      m_nPrinterSettingMode = ReadInt(file, u"PrinterSettingMode", 0x21);
      m_nHasFrontRoll = ReadInt(file, u"HasFrontRoll", -1);
      m_bHideLongPrintMessage = ReadBool(file, u"HideLongPrintMessage", false);
      return zel::ZELERROR_NO_ERROR;
    }
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    file.WriteInt(kSection, u"AIDMode", m_nAIDMode);
    file.WriteInt(kSection, u"BuzzerMode", m_nBuzzerMode);
    file.WriteInt(kSection, u"PrintQuality", m_nPrintQuality);
    file.WriteInt(kSection, u"DoorOpenMode", m_nDoorOpenMode);
    file.WriteInt(kSection, u"HasMoistureControlUnit", m_bHasMoistureControlUnit ? 1 : 0);
    file.WriteInt(kSection, u"UseSorter", m_bUseSorter ? 1 : 0);
    file.WriteInt(kSection, u"UseBackPrintUnit", m_bUseBackPrintUnit ? 1 : 0);
    file.WriteInt(kSection, u"PrinterSettingMode", m_nPrinterSettingMode);
    file.WriteInt(kSection, u"HasFrontRoll", m_nHasFrontRoll);
    file.WriteInt(kSection, u"HideLongPrintMessage", m_bHideLongPrintMessage ? 1 : 0);
    return zel::ZELERROR_NO_ERROR;
  });
}

int CPrinterSettingsFile::WriteKey(const char16_t* key, int value) {
  return zel::ZelGuard([&]() -> int {
    CZELFileUtility file(m_strFilePath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    file.WriteInt(kSection, key, value);
    return zel::ZELERROR_NO_ERROR;
  });
}

// A failed write still changes the value; the file catches up with the next
// write of that key.
int CPrinterSettingsFile::SetPrintQuality(std::int32_t value) {
  int nErrCode = WriteKey(u"PrintQuality", value);
  m_nPrintQuality = value;
  return nErrCode;
}

int CPrinterSettingsFile::SetAIDMode(std::int32_t value) {
  int nErrCode = WriteKey(u"AIDMode", value);
  m_nAIDMode = value;
  return nErrCode;
}

int CPrinterSettingsFile::SetBuzzerMode(std::int32_t value) {
  int nErrCode = WriteKey(u"BuzzerMode", value);
  m_nBuzzerMode = value;
  return nErrCode;
}

int CPrinterSettingsFile::SetHasMoistureControlUnit(std::uint8_t value) {
  int nErrCode = WriteKey(u"HasMoistureControlUnit", value);
  m_bHasMoistureControlUnit = value != 0;
  return nErrCode;
}

int CPrinterSettingsFile::SetUseSorter(std::uint8_t value) {
  int nErrCode = WriteKey(u"UseSorter", value);
  m_bUseSorter = value != 0;
  return nErrCode;
}

int CPrinterSettingsFile::SetPrinterSettingMode(std::int32_t value) {
  int nErrCode = WriteKey(u"PrinterSettingMode", value);
  m_nPrinterSettingMode = value;
  return nErrCode;
}

int CPrinterSettingsFile::SetHasFrontRoll(std::int32_t value) {
  int nErrCode = WriteKey(u"HasFrontRoll", value);
  m_nHasFrontRoll = value;
  return nErrCode;
}

int CPrinterSettingsFile::SetDoorOpenMode(std::int32_t value) {
  int nErrCode = WriteKey(u"DoorOpenMode", value);
  m_nDoorOpenMode = value;
  return nErrCode;
}
