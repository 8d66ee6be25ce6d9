#include "printhub/maintenance/universal_orders.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/data_archiver_ex.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/sys_info_collect_basic.h"
#include "common/sys_info_collect_crush_log.h"
#include "common/sys_info_collect_evt_log.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kControllerSide = 1;
// Folders of the debug log (data IDs): the log folder always, the others
// when present.
constexpr int kDataLog = 4;
constexpr int kDataOptional[] = {2, 32, 0, 5};

// The request's record of the given tag and size, checked whole before
// anything is read: -1007 another tag, -1999 no data, -1004 too short.
int CheckRecord(const CZELVariant* request, std::uint32_t tag, std::size_t size, const char* tag_text) {
  if (request == NULL || request->GetTag() != tag) {
    ZEL_TRACE_CHECK(tag_text, zel::ZELERROR_NO_UNIT);
    return zel::ZELERROR_NO_UNIT;
  }
  if (request->GetData() == NULL) {
    ZEL_TRACE_CHECK("NULL != request data", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  if (VariantDataBytes(*request) < size) {
    ZEL_TRACE_CHECK("whole record", zel::ZELERROR_PARAMETER);
    return zel::ZELERROR_PARAMETER;
  }
  return ZELERROR_NO_ERROR;
}

// A new UUID text, cut to chars - 1 characters.
std::u16string NewUuid(std::size_t chars) {
  std::vector<char16_t> buffer(chars + 1, u'\0');
  ZEL_CHECK_OK(ZELUtilCreateUuidString(buffer.data(), static_cast<int>(chars)));
  return zel::U16Field(buffer.data(), chars);
}

// The request's record with the name written at offset (chars characters
// with the terminator), as the reply of that tag.
std::unique_ptr<CZELVariant> ReplyWithName(const CZELVariant& request, std::uint32_t tag, std::size_t size,
                                           std::size_t offset, std::size_t chars, const std::u16string& name) {
  std::vector<std::uint8_t> record(size);
  std::memcpy(record.data(), request.GetData(), size);
  std::vector<char16_t> field(chars, u'\0');
  zel::U16Copy(field.data(), chars, name);
  std::memcpy(record.data() + offset, field.data(), chars * sizeof(char16_t));
  std::unique_ptr<CZELVariant> reply(new (std::nothrow) CZELVariant());
  ZEL_CHECK(NULL != reply, zel::ZELERROR_MEMORY);
  ZEL_CHECK_OK(reply->Set(tag, static_cast<int>(size), 1, record.data()));
  return reply;
}

bool FolderExists(const std::u16string& folder) {
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(zel::PathFromU16(folder), ec);
}

}  // namespace

// The printer's data file.

int CUVRGetPrinterDataFile::Execute() {
  return zel::ZelGuard([&]() -> int {
    auto* pPrinterUnit = dynamic_cast<CPrinterUnitCtrl*>(m_pPrinterUnit);
    ZEL_CHECK(NULL != pPrinterUnit, zel::ZELERROR_UNKNOWN);
    ZEL_CHECK_OK(CheckRecord(m_pRequestData.get(), ZELTag_Universal_PrinterDataFileInfo, kPrinterDataFileInfoSize,
                             "ZEL_VariantGetTag(m_pRequestData) == ZELTag_Universal_PrinterDataFileInfo"));
    std::int32_t kind = 0;
    std::memcpy(&kind, static_cast<const std::uint8_t*>(m_pRequestData->GetData()) + kDataFileKindOffset,
                sizeof kind);
    ZEL_CHECK(kind == kDataFileWorkingRecord, zel::ZELERROR_PARAMETER);
    const std::u16string source = pPrinterUnit->GetWorkingRecordFile(kDataFileWorkingRecord);
    ZEL_CHECK(!source.empty(), zel::ZELERROR_UNKNOWN);
    const std::u16string name = NewUuid(kDataFileNameChars);
    m_pReplyData = ReplyWithName(*m_pRequestData, ZELTag_Universal_PrinterDataFileInfo, kPrinterDataFileInfoSize,
                                 kDataFileNameOffset, kDataFileNameChars, name);
    m_strTransferSource = source;
    m_strTransferName = name;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// The debug log.

CUVRGetDebugLog::~CUVRGetDebugLog() {
  WaitNotice();
  RemoveArchive();
}

void CUVRGetDebugLog::RemoveArchive() {
  if (m_strTransferSource.empty()) return;
  ZELUtilRemoveTemporaryFile(m_strTransferSource.c_str());
  m_strTransferSource.clear();
}

void CUVRGetDebugLog::AfterTransfer() { RemoveArchive(); }

int CUVRGetDebugLog::DoUniversalOrder(std::uint32_t request_id, std::uint32_t client_ip,
                                      const CZELVariant* request) {
  static constexpr const char* kMethod = "CUVRGetDebugLog::DoUniversalOrder";
  ZEL_TRACE_MSG(kMethod, "in_nRequestID[%x] in_unClientIP[%x]", request_id, client_ip);
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(StoreRequest(request_id, client_ip, request));
    ZEL_TRACE_MSG(kMethod, "ZELUniversalRequestID_GetDebugLogFile");
    ZEL_CHECK(NULL != m_pPrinterUnit, zel::ZELERROR_UNKNOWN);
    ZEL_CHECK_OK(CheckRecord(m_pRequestData.get(), ZELTag_Universal_DebugLogInfo, kDebugLogInfoSize,
                             "ZEL_VariantGetTag(m_pRequestData) == ZELTag_Universal_DebugLogInfo"));
    const int nErrCode = Execute();
    if (nErrCode != ZELERROR_NO_ERROR) {
      RemoveArchive();
      return nErrCode;
    }
    const std::u16string name = NewUuid(kDebugLogNameChars - 5) + u".zip";
    m_pReplyData = ReplyWithName(*m_pRequestData, ZELTag_Universal_DebugLogInfo, kDebugLogInfoSize,
                                 kDebugLogNameOffset, kDebugLogNameChars, name);
    m_strTransferName = name;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CUVRGetDebugLog::Execute() {
  CZELSysInfoCollectBasic basic(kControllerSide);
  CZELSysInfoCollectEvtLog event_log(kControllerSide);
  CZELSysInfoCollectCrushLog crash_log(kControllerSide);
  const int nErrCode = zel::ZelGuard([&]() -> int {
    std::vector<std::u16string> targets;
    char16_t folder[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetAppDataPath(kDataLog, folder));
    targets.push_back(zel::U16Field(folder, kZELPathChars));
    for (int data_id : kDataOptional) {
      char16_t optional[kZELPathChars] = {};
      if (ZELUtilGetAppDataPath(data_id, optional) != ZELERROR_NO_ERROR) continue;
      const std::u16string path = zel::U16Field(optional, kZELPathChars);
      if (FolderExists(path)) targets.push_back(path);
    }
    char16_t archive[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetTemporaryFileName(archive, true));
    m_strTransferSource = zel::U16Field(archive, kZELPathChars) + u".zip";
    CZELSysInfoCollect* collectors[] = {&basic, &event_log, &crash_log};
    for (CZELSysInfoCollect* collector : collectors)
      if (collector->Execute() == ZELERROR_NO_ERROR) collector->GetCollectedFiles(targets);
    ZEL_CHECK_OK(CZELDataArchiverEx(kControllerSide).Archive(m_strTransferSource, targets, true));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  basic.RemoveCollectFiles();
  event_log.RemoveCollectFiles();
  return nErrCode;
}

// The printer's static information.

int CUVRGetPrinterStaticInfo::Execute() {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK_OK(CheckRecord(m_pRequestData.get(), ZELTag_Universal_PrinterStaticInfo, kPrinterStaticInfoSize,
                             "ZEL_VariantGetTag(m_pRequestData) == ZELTag_Universal_PrinterStaticInfo"));
    std::uint8_t record[kPrinterStaticInfoSize] = {};
    std::memcpy(record, m_pRequestData->GetData(), kUniversalHeaderSize);
    auto* pPrinterUnit = dynamic_cast<CPrinterUnitCtrl*>(m_pPrinterUnit);
    ZEL_CHECK(NULL != pPrinterUnit, zel::ZELERROR_UNKNOWN);
    static_assert(kUniversalHeaderSize + CPrinterUnitCtrl::kPanelMediaBlockSize == kPrinterStaticInfoSize);
    pPrinterUnit->GetPanelMediaInfo(record + kUniversalHeaderSize);
    std::unique_ptr<CZELVariant> reply(new (std::nothrow) CZELVariant());
    ZEL_CHECK(NULL != reply, zel::ZELERROR_MEMORY);
    ZEL_CHECK_OK(reply->Set(ZELTag_Universal_PrinterStaticInfo, static_cast<int>(sizeof record), 1, record));
    m_pReplyData = std::move(reply);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
