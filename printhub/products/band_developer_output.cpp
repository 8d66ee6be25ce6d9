#include "printhub/products/band_developer_output.h"

#include <ctime>
#include <string>

#include "common/errors.h"
#include "common/file_utility.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/products/band_interface.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kOutPrnData = 26;

std::tm LocalNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The printer's serial number as part of a file name: letters, digits, '-'
// and '_' are kept, anything else becomes '_'.
std::string SerialForName(const char16_t* serial) {
  std::string out;
  for (int i = 0; serial && i < 16 && serial[i] != u'\0'; ++i) {
    const char16_t c = serial[i];
    const bool plain = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-' ||
                       c == u'_';
    out += plain ? static_cast<char>(c) : '_';
  }
  return out;
}

std::FILE* Create(const std::u16string& path) { return std::fopen(zel::ToUtf8(path).c_str(), "wb"); }

}  // namespace

int DeveloperOutputFolder(std::u16string* folder) {
  char16_t path[kZELPathChars] = {};
  int rc = ZELUtilGetAppDataPath(kOutPrnData, path);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetDevSupp == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  CZELFileUtility files;
  rc = files.CreateFolders(path);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetDevSupp == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  *folder = path;
  return ZELERROR_NO_ERROR;
}

int OpenPrnOutput(PrnOutputRecord* record, IMachineCtrlIF* machine_ctrl, const char16_t* serial) {
  ZEL_TRACE_MSG("IBryceIF::InitializeJob", "[Output PRN]Enable.");
  record->machine_ctrl = machine_ctrl;
  std::u16string folder;
  int rc = DeveloperOutputFolder(&folder);
  if (rc != ZELERROR_NO_ERROR) return rc;
  const std::tm t = LocalNow();
  char name[128];
  std::snprintf(name, sizeof name, "%s_PRN_%04d%02d%02d%02d%02d%02d.prn", SerialForName(serial).c_str(),
                t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  record->path = folder + zel::ToUtf16(name);
  record->file = Create(record->path);
  if (!record->file) {
    ZEL_TRACE_MSG("IBryceIF::InitializeJob", "[Output PRN]File opne error.");
    return zel::ZELERROR_SYSTEM;
  }
  return ZELERROR_NO_ERROR;
}

void ClosePrnOutput(PrnOutputRecord* record) {
  if (record->file) std::fclose(record->file);
  record->file = nullptr;
}

std::uint8_t BandOutputWithPrnCopy(void* param, const void* data, std::uint32_t length) {
  auto* record = static_cast<PrnOutputRecord*>(param);
  if (!record) return BandOutputToMachineCtrl(nullptr, data, length);
  const std::uint8_t delivered = BandOutputToMachineCtrl(record->machine_ctrl, data, length);
  if (delivered != 1) return delivered;
  static constexpr const char* kMethod = "ZEL_WritePrinterDeveloperSupport";
  if (!record->file) {
    ZEL_TRACE_MSG(kMethod, "[Output PRN]File opne error.");
    ZEL_TRACE_CHECK("0", zel::ZELERROR_SYSTEM);
  } else if (length != 0 && std::fwrite(data, 1, length, record->file) != length) {
    ZEL_TRACE_MSG(kMethod, "[Output PRN]File write error.");
    ZEL_TRACE_CHECK("0", zel::ZELERROR_SYSTEM);
  }
  return 1;
}

void CBandImageDump::OnBand(std::uint16_t band_counter, const std::uint8_t* bits, std::int32_t bytes_per_line,
                            std::int32_t top, std::int32_t right, std::int32_t bottom) {
  static constexpr const char* kMethod = "IBryceIF::OutputBandLog";
  try {
    if (band_counter == 0) {
      ZEL_TRACE_MSG(kMethod, "Enable developper suport output RGB image.");
      Close();
      m_nFirstTop = top;
      std::u16string folder;
      if (DeveloperOutputFolder(&folder) != ZELERROR_NO_ERROR) return;
      const std::tm t = LocalNow();
      char name[64];
      std::snprintf(name, sizeof name, "BRYCE_%02d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                    t.tm_hour, t.tm_min, t.tm_sec);
      const std::u16string base = folder + zel::ToUtf16(name);
      m_pFile = Create(base + u".img");
      if (!m_pFile) return;
      m_strInfoPath = base + u".imf";
      CZELFileUtility info(m_strInfoPath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_CREATE_NEW);
      info.WriteInt(u"PageInfo", u"ColorDepth", 24);
      info.WriteInt(u"PageInfo", u"ImageSizeW", right);
    }
    if (!m_pFile || !bits || bottom <= top) return;
    const std::size_t bytes = static_cast<std::size_t>(bottom - top) * static_cast<std::size_t>(bytes_per_line);
    if (std::fwrite(bits, 1, bytes, m_pFile) != bytes) {
      Close();
      return;
    }
    std::fflush(m_pFile);
    CZELFileUtility info(m_strInfoPath.c_str(), ZEL_FILE_WRITEMODE, ZEL_FILE_OPTION_NONE);
    info.WriteInt(u"PageInfo", u"ImageSizeH", bottom - m_nFirstTop);
  } catch (...) {
    Close();
  }
}

void CBandImageDump::Close() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
}
