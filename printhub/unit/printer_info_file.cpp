#include "printhub/unit/printer_info_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/adapter_info.h"
#include "common/errors.h"
#include "common/file_utility.h"
#include "platform/text.h"
#include "printhub/service/print_server_config.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr char16_t kSection[] = u"Printer";

// Binds the file for reading; false when it does not exist.
bool OpenFile(CZELFileUtility& file) {
  std::u16string path = CPrintServerConfig::get().GetPrinterInfoFilePath();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(std::filesystem::path(zel::ToUtf8(path)), ec)) return false;
  file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_READMODE, ZEL_FILE_OPTION_NONE);
  return true;
}

// Binds the file for writing one key; false when it does not exist.
bool OpenForWrite(CZELFileUtility& file) {
  std::u16string path = CPrintServerConfig::get().GetPrinterInfoFilePath();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(std::filesystem::path(zel::ToUtf8(path)), ec)) return false;
  file.ZEL_SetFilePath(path.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
  return true;
}

template <std::size_t N>
void ReadText(CZELFileUtility& file, const char16_t* key, char16_t (&field)[N]) {
  file.GetString(kSection, key, u"", field, static_cast<int>(N));
  field[N - 1] = 0;
}

}  // namespace

CPrinterInfoFile::~CPrinterInfoFile() = default;

int CPrinterInfoFile::GetPrinterCount() { return 1; }

int CPrinterInfoFile::GetPrinterInfo(int /*index*/, PSPrinterBlock* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  *out = PSPrinterBlock{};
  CZELFileUtility file;
  if (!OpenFile(file)) return zel::ZELERROR_READ_FILE;
  int id = 0;
  file.GetInt(kSection, u"PrinterID", 0, id);
  out->nPrinterID = id;
  ReadText(file, u"PrinterName", out->szTexts[0]);
  ReadText(file, u"ModelName", out->szTexts[1]);
  ReadText(file, u"DriverName", out->szTexts[2]);
  ReadText(file, u"USBPort", out->szTexts[3]);
  ReadText(file, u"SerialNo", out->szSerialNo);
  // The service writes all 64 bits of the setup time.
  long long setup = 0;
  file.GetInt64(kSection, u"SetupDate", 0, setup);
  out->llValue = setup;
  for (auto& fixed : out->nBorderless) fixed = 28;
  out->nValues[0] = 1020;   // paper width, least
  out->nValues[1] = 3050;   // paper width, most
  out->nValues[2] = 890;    // print length, least
  out->nValues[3] = 12190;  // print length, most
  out->nValues[4] = static_cast<std::int32_t>(ZELUtilGetLocalIPAddress());
  return ZELERROR_NO_ERROR;
}

int CPrinterInfoFile::GetControlPcInfo(PSControlPcRecord* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  *out = PSControlPcRecord{};
  CZELFileUtility file;
  if (!OpenFile(file)) return zel::ZELERROR_READ_FILE;
  ReadText(file, u"USBPort", out->szName);
  bool control = false;
  file.GetBool(kSection, u"HasControlPC", false, control);
  out->byFlag = control ? 1 : 0;
  out->nIP = ZELUtilGetLocalIPAddress();
  std::uint8_t mac[8] = {};
  if (ZELUtilGetLocalMacAddress(mac) == ZELERROR_NO_ERROR) std::memcpy(out->byMAC, mac, sizeof out->byMAC);
  int id = 0;
  file.GetInt(kSection, u"PrinterID", 0, id);
  out->nValues[0] = id;
  return ZELERROR_NO_ERROR;
}

int CPrinterInfoFile::SetSerialNo(std::int32_t /*printer*/, const char16_t* serial) {
  if (!serial) return zel::ZELERROR_PARAMETER;
  CZELFileUtility file;
  if (!OpenForWrite(file)) return zel::ZELERROR_READ_FILE;
  file.WriteString(kSection, u"SerialNo", serial);
  return ZELERROR_NO_ERROR;
}

int CPrinterInfoFile::SetPrinterName(std::int32_t /*printer*/, const char16_t* name) {
  if (!name) return zel::ZELERROR_PARAMETER;
  CZELFileUtility file;
  if (!OpenForWrite(file)) return zel::ZELERROR_READ_FILE;
  file.WriteString(kSection, u"PrinterName", name);
  return ZELERROR_NO_ERROR;
}

int CPrinterInfoFile::SetSetupDate(std::int32_t /*printer*/, const std::int64_t* time) {
  if (!time) return zel::ZELERROR_PARAMETER;
  CZELFileUtility file;
  if (!OpenForWrite(file)) return zel::ZELERROR_READ_FILE;
  file.WriteInt64(kSection, u"SetupDate", *time);
  return ZELERROR_NO_ERROR;
}
