#include "station/printer_universal.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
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
#include "station/client_maintenance_manager.h"
#include "station/client_printer_info.h"
#include "station/printer_session.h"
#include "station/station_clock.h"
#include "station/status_core.h"

using namespace zel;

namespace {

constexpr std::uint32_t kAnsweredOrder = 0x10000000;
constexpr std::int32_t kEventPrinterOffline = 5001;
constexpr std::int32_t kEventNetworkError = 5002;
constexpr int kOperatorSide = 0;
constexpr int kDataLog = 4;
constexpr int kDataOptional[] = {32, 0, 5};
constexpr std::size_t kDebugLogPathAt = 32;
constexpr std::size_t kDebugLogPathChars = 1024;
constexpr std::size_t kDebugLogInfoSize = 2080;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// The record of a request: {192, 0x40000, printer}, the rest 0.
std::vector<std::uint8_t> StaticInfoRecord(std::uint32_t printer) {
  std::vector<std::uint8_t> record(kZELStaticInfoSize, 0);
  const std::uint32_t head[3] = {static_cast<std::uint32_t>(kZELStaticInfoSize), kZELUniversalVersion, printer};
  std::memcpy(record.data(), head, sizeof head);
  return record;
}

// The first event ID of a tag-1006 variant, traced; -1004 for a null or
// other variant.
int EventOf(const CZELVariant* events, std::uint32_t printer, std::int32_t* id) {
  if (!events) return Fail("in_pEventData != NULL", ZELERROR_PARAMETER);
  if (events->GetTag() != ZELTag_PrinterStatus_Event)
    return Fail("eTag == ZELTag_PrinterStatus_Event", ZELERROR_PARAMETER);
  *id = 0;
  if (VariantDataBytes(*events) >= 4) std::memcpy(id, events->GetData(), 4);
  TraceFormatW(512, L"m_printerID[%d] pstEvent->eID[%d]", static_cast<int>(printer), *id);
  return ZELERROR_NO_ERROR;
}

bool FolderExists(const std::u16string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(PathFromU16(folder), ec);
}

}  // namespace

CZELClientPrinterUniversal::CZELClientPrinterUniversal(std::uint32_t printer)
    : printer_(printer),
      watch_(printer, "universal", [this](int code) { return AbortWaitingUniversalCompletion(code); }) {}

CZELClientPrinterUniversal::~CZELClientPrinterUniversal() {
  try {
    watch_.End();
    std::lock_guard lk(order_lock_);
    if (complete_func_) {
      auto func = std::move(complete_func_);
      complete_func_ = nullptr;
      func(0, nullptr);
    }
  } catch (...) {
  }
}

int CZELClientPrinterUniversal::OrderUniversal(std::uint32_t order, CZELVariant* request,
                                               const ZELClientNotifyFunction& completion, std::int32_t) {
  return ZelGuard([&]() -> int {
    int rc = PreOrderCheck(order, request, completion);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", rc);
    } else {
      rc = completion ? OrderWithCompletion(order, request, completion) : OrderAndWait(order, request);
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", rc);
    }
    rc = OrderUniversalPostprocess(order, request, completion, rc);
    if (rc != ZELERROR_NO_ERROR) TraceFormatW(512, L"CZELClientPrinterUniversal::OrderUniversal error %d", rc);
    return rc;
  });
}

int CZELClientPrinterUniversal::PreOrderCheck(std::uint32_t order, CZELVariant* request,
                                              const ZELClientNotifyFunction&) {
  if (order != ZELUniversalRequestID_GetPrinterStaticInfo) return ZELERROR_NO_ERROR;
  bool control_pc = false;
  int rc = ZELUtilHasControlPC(control_pc);
  if (rc != ZELERROR_NO_ERROR || !control_pc) return ZELERROR_NO_ERROR;
  ZELSessionLink link = GetSessionComClient();
  if (!link.manager) return Fail("pMaintenance != NULL", ZELERROR_NO_OBJECT);
  rc = link.manager->CheckReachable(printer_);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", rc);
    if (request) request->Clear();
  }
  return rc;
}

int CZELClientPrinterUniversal::OrderWithCompletion(std::uint32_t order, CZELVariant* request,
                                                    const ZELClientNotifyFunction& completion) {
  std::unique_lock lk(order_lock_, std::try_to_lock);
  if (!lk.owns_lock() || complete_func_) return ZELERROR_SEARCH_BUSY;
  complete_func_ = completion;
  const int rc = SendUniversalOrder(order, request);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", rc);
    complete_func_ = nullptr;
    return rc;
  }
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::OrderAndWait(std::uint32_t order, CZELVariant* request) {
  std::unique_lock lk(order_lock_, std::try_to_lock);
  if (!lk.owns_lock() || complete_func_) return ZELERROR_SEARCH_BUSY;
  int rc = SendUniversalOrder(order, request);
  if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == errCode", rc);
  if (order & kAnsweredOrder) {
    rc = WaitCompletion(lk, request);
    if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == errCode", rc);
  }
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::SendUniversalOrder(std::uint32_t order, CZELVariant* request) {
  TraceFormatW(512, L"CZELClientPrinterUniversal::SendUniversalOrder Universal to [%d] id[%x]",
               static_cast<int>(printer_), order);
  int rc;
  if (!StatusCore_IsMonitoring(printer_)) {
    rc = StartReachableCheck();
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  current_order_ = order;
  ZELComTargetInfo target{};
  rc = GetTargetInfo(&target, printer_);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  rc = PrepareRequest(order, request, &target);
  if (rc != ZELERROR_NO_ERROR) return rc;
  ZELSessionLink link = GetSessionComClient();
  if (!link.client) return Fail("NULL != pComClient", ZELERROR_NO_OBJECT);
  rc = link.client->ZELCom_CISendRequest(&target, kZELUniversalVersion, order, request, nullptr, nullptr);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::PrepareRequest(std::uint32_t, CZELVariant*, ZELComTargetInfo*) {
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::WaitCompletion(std::unique_lock<std::mutex>& held, CZELVariant* reply_holder) {
  {
    std::lock_guard r(result_mutex_);
    reply_holder_ = reply_holder;
    completed_ = false;
    result_code_ = ZELERROR_NO_ERROR;
  }
  complete_func_ = [this](std::uint32_t printer, const void* completion) {
    return OnSyncCompletion(printer, static_cast<const CZELVariant*>(completion));
  };
  // A completion or abort takes the order lock, so it finds the waiter.
  held.unlock();
  int result;
  {
    std::unique_lock r(result_mutex_);
    complete_cv_.wait(r, [&] { return completed_; });
    result = result_code_;
    reply_holder_ = nullptr;
    completed_ = false;
  }
  held.lock();
  return result;
}

int CZELClientPrinterUniversal::OnSyncCompletion(std::uint32_t, const CZELVariant* completion) {
  std::lock_guard r(result_mutex_);
  if (completion) {
    result_code_ = ZELERROR_NO_ERROR;
    if (completion->GetTag() == ZELTag_ErrorResult && VariantDataBytes(*completion) >= 4)
      std::memcpy(&result_code_, completion->GetData(), 4);
    if (reply_holder_ && reply_holder_ != completion) {
      reply_holder_->Clear();
      if (completion->GetDataCount() > 0 &&
          reply_holder_->Set(completion->GetTag(), completion->GetDataSize(), completion->GetDataCount(),
                             completion->GetData()) != ZELERROR_NO_ERROR)
        result_code_ = ZELERROR_MEMORY;
      else if (completion->GetDataCount() == 0)
        reply_holder_->SetTag(completion->GetTag());
    }
  } else {
    result_code_ = ZELERROR_NO_ERROR;
    if (reply_holder_) reply_holder_->Clear();
  }
  completed_ = true;
  complete_cv_.notify_all();
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::ReceiveCompleteUniversal(std::uint32_t first, std::uint32_t version, std::int32_t order,
                                                         CZELVariant* completion, CZELVariant* reply) {
  return ZelGuard([&]() -> int {
    const auto id = static_cast<std::uint32_t>(order);
    const int rc = PreProcessCompleteCallback(first, version, id, completion, reply);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == errCode", rc);
      // The order must not be left waiting: it ends as an abort with the
      // preprocessing's error.
      ZELClientNotifyFunction func;
      {
        std::lock_guard lk(order_lock_);
        if (complete_func_ && id == current_order_) {
          func = std::move(complete_func_);
          complete_func_ = nullptr;
        }
      }
      if (func) {
        CZELVariant failed;
        if (failed.Set(ZELTag_ErrorResult, sizeof rc, 1, &rc) == ZELERROR_NO_ERROR) {
          StopReachableCheck();
          current_order_ = 0;
          TraceFormatW(512, L"Abort complete universal callback ID [%x] err [%d]", id, rc);
          func(printer_, &failed);
        }
      }
      return rc;
    }
    return Deliver(id, completion, rc);
  });
}

int CZELClientPrinterUniversal::Deliver(std::uint32_t order, CZELVariant* completion, int result) {
  ZELClientNotifyFunction func;
  {
    std::lock_guard lk(order_lock_);
    if (complete_func_ && order == current_order_) {
      func = std::move(complete_func_);
      complete_func_ = nullptr;
    }
  }
  if (!func) {
    TraceFormatW(512, L"!!! Sequence mismatch. No call complete func.");
    return result;
  }
  StopReachableCheck();
  current_order_ = 0;
  TraceFormatW(512, L"Execute complete universal callback. UniversalID [%x] Result [%d] ", order, result);
  const int rc = func(printer_, completion);
  ZEL_TRACE_MSG("CZELClientPrinterUniversal::ReceiveCompleteUniversal", "Executed callback. Result:%d ", rc);
  return rc;
}

int CZELClientPrinterUniversal::PreProcessCompleteCallback(std::uint32_t, std::uint32_t, std::uint32_t order,
                                                           CZELVariant* completion, CZELVariant*) {
  if (order == ZELUniversalRequestID_GetDebugLogFile) {
    const int rc = CollectClientLog(completion);
    if (rc != ZELERROR_NO_ERROR) return Fail("ZELERROR_NO_ERROR == errCode", rc);
    return ZELERROR_NO_ERROR;
  }
  if (order == ZELUniversalRequestID_GetPrinterStaticInfo) {
    if (completion && completion->GetTag() == ZELTag_ErrorResult) {
      std::int32_t code = 0;
      if (VariantDataBytes(*completion) >= 4) std::memcpy(&code, completion->GetData(), 4);
      ZEL_TRACE_MSG("CZELClientPrinterUniversal::PreProcessCompleteCallback", "error %d. Load mediaID from file.",
                    code);
      return LoadPrinterStaticInfo(completion);
    }
    const int rc = SavePrinterStaticInfo(completion);
    if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nLocalErr", rc);
  }
  return ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::OrderUniversalPostprocess(std::uint32_t order, CZELVariant* request,
                                                          const ZELClientNotifyFunction& completion, int result) {
  if (order != ZELUniversalRequestID_GetPrinterStaticInfo || result == ZELERROR_NO_ERROR) return result;
  ZEL_TRACE_MSG("CZELClientPrinterUniversal::OrderUniversalPostprocess", "Load mediaID from file.");
  const int rc = LoadPrinterStaticInfo(request);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", rc);
    if (request) request->Clear();
    return rc;
  }
  return completion ? ZELERROR_IMPLEMENTATION : ZELERROR_NO_ERROR;
}

int CZELClientPrinterUniversal::LoadPrinterStaticInfo(CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    std::vector<std::uint8_t> record = StaticInfoRecord(printer_);
    std::int32_t media[CZELClientPrinterInfo::kPanelCount];
    CZELClientPrinterInfo info(static_cast<std::int32_t>(printer_));
    const int rc = info.GetPanelLEDSetting(media);
    std::memcpy(record.data() + kZELStaticInfoMediaAt, media, sizeof media);
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    if (!variant) return Fail("io_pVariant != NULL", ZELERROR_PARAMETER);
    variant->Clear();
    const int set = variant->Set(ZELTag_Universal_PrinterStaticInfo, kZELStaticInfoSize, 1, record.data());
    if (set != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", set);
    for (std::int32_t id : media)
      if (id != -2) return ZELERROR_NO_ERROR;
    ZEL_TRACE_CHECK("bExistsCache", ZELERROR_BAD_FRAME);
    return ZELERROR_BAD_FRAME;
  });
}

int CZELClientPrinterUniversal::RefreshPrinterStaticInfo(CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    CZELVariant local;
    CZELVariant* v = variant ? variant : &local;
    const std::vector<std::uint8_t> record = StaticInfoRecord(printer_);
    v->Clear();
    const int rc = v->Set(ZELTag_Universal_PrinterStaticInfo, kZELStaticInfoSize, 1, record.data());
    if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    return OrderUniversal(ZELUniversalRequestID_GetPrinterStaticInfo, v, ZELClientNotifyFunction{},
                          kZELClientIndexHost);
  });
}

int CZELClientPrinterUniversal::SavePrinterStaticInfo(const CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    if (!variant || variant->GetTag() != ZELTag_Universal_PrinterStaticInfo)
      return Fail("eTag == ZELTag_Universal_PrinterStaticInfo", ZELERROR_PARAMETER);
    if (VariantDataBytes(*variant) < static_cast<std::size_t>(kZELStaticInfoSize))
      return Fail("pstStaticInfo != NULL", ZELERROR_PARAMETER);
    std::int32_t media[CZELClientPrinterInfo::kPanelCount];
    std::memcpy(media, static_cast<const std::uint8_t*>(variant->GetData()) + kZELStaticInfoMediaAt, sizeof media);
    CZELClientPrinterInfo info(static_cast<std::int32_t>(printer_));
    return info.SetPanelLEDSetting(media);
  });
}

int CZELClientPrinterUniversal::CollectClientLog(CZELVariant* completion) {
  bool control_pc = false;
  int rc = ZELUtilHasControlPC(control_pc);
  if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
  if (!control_pc) {
    ZEL_TRACE_MSG("CZELClientPrinterUniversal::CollectClientLog", "Not save client log.");
    return ZELERROR_NO_ERROR;
  }
  char16_t folder[kZELPathChars] = {};
  rc = ZELUtilGetAppDataPath(kDataLog, folder);
  if (rc != ZELERROR_NO_ERROR) return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
  if (!completion || completion->GetTag() != ZELTag_Universal_DebugLogInfo)
    return Fail("ZEL_VariantGetTag(io_Request) == ZELTag_Universal_DebugLogInfo", ZELERROR_PARAMETER);
  if (VariantDataBytes(*completion) < kDebugLogInfoSize) return Fail("pstHeaderInfo != NULL", ZELERROR_PARAMETER);
  auto* field = reinterpret_cast<char16_t*>(static_cast<std::uint8_t*>(completion->GetData()) + kDebugLogPathAt);
  const std::u16string received = U16Field(field, kDebugLogPathChars);

  CZELSysInfoCollectBasic basic(kOperatorSide);
  CZELSysInfoCollectEvtLog event_log(kOperatorSide);
  CZELSysInfoCollectCrushLog crash_log(kOperatorSide);
  rc = ZelGuard([&]() -> int {
    char16_t temporary[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetTemporaryFolder(temporary, true));
    char16_t uuid[64] = {};
    ZEL_CHECK_OK(ZELUtilCreateUuidString(uuid, 64));
    const std::u16string archive = U16Field(temporary, kZELPathChars) + u"/" + U16Field(uuid, 64) + u".zip";
    std::vector<std::u16string> targets{received, U16Field(folder, kZELPathChars)};
    CZELSysInfoCollect* collectors[] = {&basic, &event_log, &crash_log};
    for (CZELSysInfoCollect* collector : collectors)
      if (collector->Execute() == ZELERROR_NO_ERROR) collector->GetCollectedFiles(targets);
    for (int data_id : kDataOptional) {
      char16_t optional[kZELPathChars] = {};
      if (ZELUtilGetAppDataPath(data_id, optional) != ZELERROR_NO_ERROR) continue;
      const std::u16string path = U16Field(optional, kZELPathChars);
      if (FolderExists(path)) targets.push_back(path);
    }
    const int archived = CZELDataArchiverEx(kOperatorSide).Archive(archive, targets, true);
    if (archived == ZELERROR_NO_ERROR && archive.size() < kDebugLogPathChars)
      U16Copy(field, kDebugLogPathChars, archive);
    return archived;
  });
  ZELUtilRemoveTemporaryFile(received.c_str());
  basic.RemoveCollectFiles();
  event_log.RemoveCollectFiles();
  crash_log.RemoveCollectFiles();
  return rc;
}

int CZELClientPrinterUniversal::AbortWaitingUniversalCompletion(int code) {
  TraceFormatW(512, L"PrinterID %d", static_cast<int>(printer_));
  const int result = ZelGuard([&]() -> int {
    std::lock_guard lk(order_lock_);
    if (!complete_func_) return ZELERROR_NO_ERROR;
    CZELVariant failed;
    int rc = failed.Set(ZELTag_ErrorResult, sizeof code, 1, &code);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    // The preprocessing works on a copy: when it fails, the function gets
    // the error and not what the preprocessing left half made.
    CZELVariant processed(failed);
    rc = PreProcessCompleteCallback(0, kZELUniversalVersion, current_order_, &processed, nullptr);
    if (rc != ZELERROR_NO_ERROR) TraceFormatW(512, L"err [%d]", rc);
    TraceFormatW(512, L"Abort complete universal callback ID [%x] err [%d]", current_order_.load(), code);
    auto func = std::move(complete_func_);
    complete_func_ = nullptr;
    rc = func(printer_, rc == ZELERROR_NO_ERROR ? &processed : &failed);
    ZEL_TRACE_MSG("CZELClientPrinterUniversal::AbortWaitingUniversalCompletion", "Aborted callback. Result:%d", rc);
    return rc;
  });
  StopReachableCheck();
  current_order_ = 0;
  return result;
}

int CZELClientPrinterUniversal::NotifyEventOn(const CZELVariant* events) {
  return ZelGuard([&]() -> int {
    std::int32_t id = 0;
    const int checked = EventOf(events, printer_, &id);
    if (checked != ZELERROR_NO_ERROR) return checked;
    int rc = ZELERROR_NO_ERROR;
    if (id == kEventPrinterOffline)
      rc = AbortWaitingUniversalCompletion(ZELERROR_PRINTER_OFFLINE);
    else if (id == kEventNetworkError)
      rc = AbortWaitingUniversalCompletion(ZELERROR_PRINTER_LOST);
    if (rc != ZELERROR_NO_ERROR)
      ZEL_TRACE_MSG("CZELClientPrinterUniversal::NotifyEventOn", "AbortWaitingUniversalCompletion error %d ", rc);
    return rc;
  });
}

int CZELClientPrinterUniversal::NotifyEventOff(const CZELVariant* events) {
  return ZelGuard([&]() -> int {
    std::int32_t id = 0;
    const int checked = EventOf(events, printer_, &id);
    if (checked != ZELERROR_NO_ERROR) return checked;
    return ZELERROR_NO_ERROR;
  });
}

int CZELClientPrinterUniversal::StartReachableCheck() { return watch_.Start(); }

int CZELClientPrinterUniversal::StopReachableCheck() { return watch_.Stop(); }
