#include "station/client_help_common.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/xml_access.h"
#include "platform/number_text.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "station/station_settings.h"

using namespace zel;

namespace {

constexpr std::uint32_t kModuleEventHelp = 11;
constexpr int kDataMaintenanceSettings = 7;

}  // namespace

int CZELClientHelpCommon::ShowHelp(std::int32_t event_id) {
  return ZelGuard([&]() -> int {
    std::u16string path;
    const int rc = BuildTopicPath(path, event_id);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "bail");
      return rc;
    }
    std::thread(&CZELClientHelpCommon::ShowHelpThread, std::move(path)).detach();
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientHelpCommon::BuildTopicPath(std::u16string& out, std::int32_t event_id) {
  int rc = RefreshHelpFile();
  if (rc != ZELERROR_NO_ERROR) return rc;
  CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance();
  if (!table) {
    ZEL_TRACE_CHECK("pErrorTable != NULL", ZELERROR_NO_OBJECT);
    return ZELERROR_NO_OBJECT;
  }
  SZELErrorControlInfo entry{};
  rc = table->Get(event_id, entry);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  out = help_file_ + u"::html/" + std::u16string(entry.strHelpFile, U16Len(entry.strHelpFile, 64));
  return ZELERROR_NO_ERROR;
}

int CZELClientHelpCommon::RefreshHelpFile() {
  std::int32_t language = 0;
  int rc = ReadLanguage(language);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (language == 0) return ZELERROR_NO_ERROR;
  char16_t path[kZELPathChars] = {};
  rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleEventHelp | static_cast<std::uint32_t>(language), 1, path);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
    return rc;
  }
  help_file_ = path;
  return ZELERROR_NO_ERROR;
}

int CZELClientHelpCommon::ReadLanguage(std::int32_t& out) {
  out = 0;
  const int rc = ZelGuard([&]() -> int {
    char16_t path[kZELPathChars] = {};
    int code = ZELUtilGetAppDataPath(kDataMaintenanceSettings, path);
    if (code != ZELERROR_NO_ERROR) return code;
    const std::filesystem::path file = PathFromU16(std::u16string_view(path, U16Len(path)));
    const auto written = std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
    const std::int64_t stamp =
        std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
    if (stamp <= stamp_) return ZELERROR_NO_ERROR;
    CXMLAccess xml;
    if (!xml.LoadDocument(path)) {
      ZEL_TRACE_CHECK("bResult", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    auto nodes = xml.GetElementsByTagName(u"Word");
    if (!nodes) {
      ZEL_TRACE_CHECK("pNodeList != NULL", ZELERROR_BAD_FRAME);
      return ZELERROR_BAD_FRAME;
    }
    if (nodes->empty()) {
      ZEL_TRACE_CHECK("pLocaleElement != NULL", ZELERROR_BAD_FRAME);
      return ZELERROR_BAD_FRAME;
    }
    const std::u16string text = xml.GetNodeValueText(nodes->front());
    if (text.empty()) {
      ZEL_TRACE_CHECK("!strLocale.empty()", ZELERROR_BAD_FRAME);
      return ZELERROR_BAD_FRAME;
    }
    std::int32_t value = 0;
    if (!ReadSettingNumber(text, value)) throw ZelError{ZELERROR_UNKNOWN};
    out = value;
    stamp_ = stamp;
    return ZELERROR_NO_ERROR;
  }, ZELERROR_UNKNOWN);
  if (rc == ZELERROR_UNKNOWN) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
  return rc;
}

void CZELClientHelpCommon::ShowHelpThread(std::u16string path) {
  ZEL_TRACE_IN("ShowHelpThread");
  const std::string viewer = HelpViewerProgram();
  if (StartDetachedProgram({viewer, ToUtf8(path)}) != ZELERROR_NO_ERROR) {
    ZEL_TRACE_WORD("hHelp != NULL", "error");
    ZEL_TRACE_MSG("ShowHelpThread", "Error at HtmlHelp() %d", errno);
  }
}
