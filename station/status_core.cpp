#include "station/status_core.h"

#include <cstring>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "station/client_notify_receiver.h"
#include "station/client_types.h"
#include "station/printer_status_model.h"
#include "station/station_clock.h"
#include "station/station_settings.h"
#include "station/status_bytes.h"
#include "station/status_printer_group.h"
#include "station/status_printer_manager.h"

using namespace zel;

namespace {

using statusbytes::WordAt;

constexpr std::uint32_t kModuleErrorControl = 10;
constexpr int kProductChars = 64;
constexpr int kTextChars = 512;

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

// A UTF-16 text copied into a field of chars characters with its NUL;
// false when it does not fit.
bool CopyText(std::uint8_t* to, const char16_t* text, std::size_t chars) {
  if (!text) return true;
  const std::size_t n = U16Len(text, chars);
  if (n >= chars) return false;
  std::memcpy(to, text, n * 2);
  return true;
}

CZELStatusPrinterManagerGroup::Manager Known(std::uint32_t printer, int* missing, int no_group = ZELERROR_NO_OBJECT) {
  auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
  if (!group) {
    *missing = no_group;
    return nullptr;
  }
  auto m = group->FindPrinter(static_cast<std::int32_t>(printer));
  if (!m) *missing = ZELERROR_PRINTER_UNKNOWN;
  return m;
}

CZELStatusPrinterManagerGroup::Manager Registered(std::uint32_t printer, int* missing,
                                                  int not_found = ZELERROR_PRINTER_UNREGISTERED) {
  auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
  if (!group) {
    *missing = ZELERROR_NO_OBJECT;
    return nullptr;
  }
  auto m = group->FindRegisteredPrinter(static_cast<std::int32_t>(printer));
  if (!m) *missing = not_found;
  return m;
}

// A copy of a shared object taken under its lock; null when the lock fails.
template <class T>
std::shared_ptr<T> Held(std::mutex& mutex, const std::shared_ptr<T>& object) {
  try {
    std::lock_guard lk(mutex);
    return object;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

CZELStatusCoreFacade& CZELStatusCoreFacade::GetInstance() {
  static const bool before = (CTraceChannel::GetInstance(), CZELErrorCtrlTbl::GetInstance(), true);
  (void)before;
  static CZELStatusCoreFacade instance;
  return instance;
}

CZELStatusCoreFacade::~CZELStatusCoreFacade() {
  try {
    DeleteMember();
    std::lock_guard lk(com_mutex_);
    link_peer_.Free();
  } catch (...) {
  }
}

int CZELStatusCoreFacade::InitStatusModuleCore() {
  std::unique_lock lk(init_mutex_);
  ZEL_TRACE_IN("CZELStatusCoreFacade::InitStatusModuleCore");
  if (initialized_) return ZELERROR_NO_ERROR;
  initialized_ = true;
  const int rc = ZelGuard([&] { return Start(); });
  if (rc != ZELERROR_NO_ERROR) {
    lk.unlock();
    QuitStatusModuleCore();
  }
  return rc;
}

int CZELStatusCoreFacade::Start() {
  {
    std::lock_guard lk(discovery_mutex_);
    pending_probes_ = 0;
    replies_.clear();
  }
  CZELErrorCtrlTbl* table = CZELErrorCtrlTbl::GetInstance();
  if (!table) return Fail("pErrorTable != NULL", ZELERROR_MEMORY);
  char16_t path[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleErrorControl, 1, path);
  if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  rc = table->Load(path);
  if (rc != ZELERROR_NO_ERROR && rc != ZELERROR_STATE) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  {
    std::lock_guard lk(com_mutex_);
    rc = link_peer_.Load();
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (!client_) {
      IZELComClient* raw = link_peer_.Create();
      if (!raw) return Fail("m_pComClient != NULL", ZELERROR_MEMORY);
      // LinkPeer stays loaded while the facade lives, so a holder's release
      // can still delete the object.
      CZELLinkPeerModule* module = &link_peer_;
      client_ = std::shared_ptr<IZELComClient>(raw, [module](IZELComClient* c) { module->Delete(c); });
    }
    table_ = ComClientHandlerTable{};
    receiver_.reset();
    receiver_ = std::make_unique<CZELClientNotifyReceiver>();
    ComClientHandlerTable owner{};
    owner.NotifyBootSystem = &NotifyBootSystem;
    owner.NotifyEventOccurred = &NotifyEventOccured;
    owner.NotifyCtrlPrint = &NotifyCtrlPrint;
    owner.NotifyPrinting = &NotifyPrintingProgress;
    owner.NotifyMaintenance = &NotifyCompleteMaintenance;
    owner.NotifyDiscoveryServer = &NotifyDiscoveryServerReply;
    owner.pContext = this;
    rc = receiver_->Init(&owner);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    rc = receiver_->GetComHandlerTable(&table_);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    char16_t temp[kZELPathChars] = {};
    rc = ZELUtilGetTemporaryFolder(temp, true);
    if (rc != ZELERROR_NO_ERROR) return Fail("strTempPath != NULL", ZELERROR_SYSTEM);
    rc = client_->ZELCom_CIInitialize(&table_, temp);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  {
    std::lock_guard lk(notifier_mutex_);
    if (!notifier_) notifier_ = std::make_shared<CZELStatusNotifier>();
    notifier_->Init();
  }
  CZELStatusPrinterManager::ClearConnectionTable();
  std::shared_ptr<CZELStatusPrinterManagerGroup> group;
  {
    std::lock_guard lk(group_mutex_);
    if (!group_) group_ = std::make_shared<CZELStatusPrinterManagerGroup>();
    group = group_;
  }
  return group->Init();
}

void CZELStatusCoreFacade::QuitStatusModuleCore() {
  ZEL_TRACE_IN("CZELStatusCoreFacade::QuitStatusModuleCore");
  try {
    std::lock_guard lk(init_mutex_);
    if (!initialized_) return;
    initialized_ = false;
    DeleteMember();
    CZELStatusPrinterManager::ClearConnectionTable();
  } catch (...) {
  }
}

void CZELStatusCoreFacade::DeleteMember() {
  try {
    std::shared_ptr<CZELStatusPrinterManagerGroup> group;
    {
      std::lock_guard lk(group_mutex_);
      group.swap(group_);
    }
    // Its polling and reachability threads end here.
    if (group) group->DeleteMember();
  } catch (...) {
  }
  try {
    std::lock_guard lk(com_mutex_);
    if (client_ && link_peer_.CanDelete()) client_->ZELCom_CIRelease();
    client_.reset();
    receiver_.reset();
  } catch (...) {
  }
  try {
    std::lock_guard lk(notifier_mutex_);
    notifier_.reset();
  } catch (...) {
  }
}

std::shared_ptr<CZELStatusNotifier> CZELStatusCoreFacade::GetNotifier() { return Held(notifier_mutex_, notifier_); }

std::shared_ptr<CZELStatusPrinterManagerGroup> CZELStatusCoreFacade::GetGroup() { return Held(group_mutex_, group_); }

std::shared_ptr<IZELComClient> CZELStatusCoreFacade::GetComClient() { return Held(com_mutex_, client_); }

int CZELStatusCoreFacade::ProbeServer(std::uint32_t control_pc, std::uint32_t local_ip) {
  return ZelGuard([&]() -> int {
    {
      std::lock_guard lk(discovery_mutex_);
      replies_.erase(control_pc);
      ++pending_probes_;
    }
    auto done = [&] {
      std::lock_guard lk(discovery_mutex_);
      --pending_probes_;
    };
    auto client = GetComClient();
    int rc = ZELERROR_NO_OBJECT;
    if (client) {
      const ZELComTargetInfo target{control_pc, {}, {}};
      const ZELComClientRecord me{local_ip};
      rc = client->ZELCom_CIDiscoveryServer(&target, &me);
    }
    if (IsStatusNetworkError(rc)) {
      done();
      return Fail("!ZELC_IsNetworkError(nErrCode)", rc);
    }
    if (rc != ZELERROR_NO_ERROR) {
      done();
      return Fail("nErrCode == ZELERROR_NO_ERROR", rc);
    }
    std::unique_lock lk(discovery_mutex_);
    std::condition_variable own;
    StationClock().WaitFor(own, lk, DiscoveryReplyWait(), [] { return false; });
    --pending_probes_;
    if (replies_.erase(control_pc)) return ZELERROR_NO_ERROR;
    TraceFormatW(512, L"IP %x is disconnected.", control_pc);
    return ZELERROR_COM_TIMEOUT;
  });
}

void CZELStatusCoreFacade::AddDiscoveryReply(std::uint32_t control_pc) {
  try {
    std::lock_guard lk(discovery_mutex_);
    if (pending_probes_ > 0) replies_.insert(control_pc);
  } catch (...) {
    TraceFormatW(512, L"fatal error");
  }
}

// A print server that has started anew holds none of the products it had:
// each printer of that control PC tells the print service, whose tasks with
// products there end at once.
int CZELStatusCoreFacade::NotifyBootSystem(const std::uint8_t* info, void*) {
  ZEL_TRACE_IN("CZELStatusCoreFacade::NotifyBootSystem");
  if (!info) return Fail("in_pstControlPCInfo != NULL", ZELERROR_PARAMETER);
  const std::uint32_t control_pc = WordAt(info, 0);
  TraceFormatW(512, L"Boot notice from IP %x", control_pc);
  auto group = GetInstance().GetGroup();
  if (!group) return Fail("pGroup != NULL", ZELERROR_NO_OBJECT);
  int result = ZELERROR_NO_ERROR;
  for (const auto& manager : group->RegisteredPrintersOf(control_pc)) {
    CZELVariant notice;
    int rc = notice.Set(ZELTag_Notify_BootSystem, kZELControlPcInfoSize, 1, info);
    if (rc == ZELERROR_NO_ERROR) rc = manager->ApplyNotification(&notice);
    if (rc != ZELERROR_NO_ERROR && result == ZELERROR_NO_ERROR) result = rc;
  }
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", result);
  return result;
}

int CZELStatusCoreFacade::NotifyEventOccured(std::uint32_t printer, const std::uint8_t* events, void*) {
  ZEL_TRACE_IN("CZELStatusCoreFacade::NotifyEventOccured");
  if (!events) return Fail("in_pstEventInfo != NULL", ZELERROR_PARAMETER);
  int count = 0;
  while (count < kZELEventRecordCount && WordAt(events, static_cast<std::size_t>(count) * 48) != 0) {
    const std::uint8_t* e = events + static_cast<std::size_t>(count) * 48;
    TraceFormatW(512, L"Event from ID %d, type %d, fatalCode %02x%02x%02x%02x", static_cast<int>(printer),
                 static_cast<int>(WordAt(e, 0)), e[8], e[9], e[10], e[11]);
    ++count;
  }
  return StatusCore_NotifyStatus(printer, ZELTag_PrinterStatus_Event, kZELEventRecordSize, count, events);
}

int CZELStatusCoreFacade::NotifyCtrlPrint(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                                          std::uint32_t value, const char16_t* text, void*) {
  const std::string id = product_id ? ToUtf8(std::u16string_view(product_id, U16Len(product_id, kProductChars))) : "";
  ZEL_TRACE_MSG("CZELStatusCoreFacade::NotifyCtrlPrint", "from ID %d, type %d, product %s", static_cast<int>(printer),
                static_cast<int>(kind), id.c_str());
  std::uint8_t info[statusrec::kCancelInfoSize] = {};
  std::uint32_t tag = 0;
  switch (kind) {
    case 0: tag = ZELTag_JobNotifyType_Cancel; break;
    case 1: tag = ZELTag_StatusModule_Pause; break;
    case 2: tag = ZELTag_StatusModule_Resume; break;
    default: return ZELERROR_NOTIFIER_TYPE;
  }
  if (!CopyText(info, product_id, kProductChars)) return Fail("err == 0", ZELERROR_MEMORY);
  std::memcpy(info + 128, &value, 4);
  if (kind == 0 && value == 1 && !CopyText(info + 132, text, kTextChars)) return Fail("err == 0", ZELERROR_MEMORY);
  return StatusCore_NotifyStatus(printer, tag, statusrec::kCancelInfoSize, 1, info);
}

int CZELStatusCoreFacade::NotifyPrintingProgress(std::uint32_t kind, std::uint32_t printer, const char16_t* product_id,
                                                 const std::uint8_t* progress, void*) {
  std::string image;
  if (progress) {
    const auto* text = reinterpret_cast<const char16_t*>(progress + 128);
    char16_t copy[64] = {};
    std::memcpy(copy, text, sizeof copy - 2);
    image = ToUtf8(std::u16string_view(copy, U16Len(copy, 63)));
  }
  ZEL_TRACE_MSG("CZELStatusCoreFacade::NotifyPrintingProgress", "from ID %d, type %d, image %s",
                static_cast<int>(printer), static_cast<int>(kind), image.c_str());
  std::uint8_t record[kZELProgressInfoSize] = {};
  if (progress) std::memcpy(record, progress, sizeof record);
  std::uint32_t tag = 0;
  switch (kind) {
    case 0:
      if (!progress) return Fail("in_pstProgressInfo != NULL", ZELERROR_PARAMETER);
      std::memset(record, 0, kProductChars * 2);
      if (!CopyText(record, product_id, kProductChars)) return Fail("err == 0", ZELERROR_MEMORY);
      tag = ZELTag_JobNotifyType_Start;
      break;
    case 1: tag = ZELTag_JobNotifyType_Progress; break;
    case 2: tag = ZELTag_JobNotifyType_End; break;
    default: return ZELERROR_NOTIFIER_TYPE;
  }
  if (!progress) return Fail("in_pstProgressInfo != NULL", ZELERROR_PARAMETER);
  return StatusCore_NotifyStatus(printer, tag, kZELProgressInfoSize, 1, record);
}

int CZELStatusCoreFacade::NotifyCompleteMaintenance(CZELVariant* completion, void*) {
  ZEL_TRACE_IN("CZELStatusCoreFacade::NotifyCompleteMaintenance");
  if (!completion || !completion->GetData() ||
      static_cast<std::size_t>(completion->GetDataSize()) * static_cast<std::size_t>(completion->GetDataCount()) < 16)
    return Fail("pStHeader != NULL", ZELERROR_PARAMETER);
  const std::uint32_t id = WordAt(completion->GetData(), 8);
  if (id == 3 || id == 39) return StatusCore_StopPolling(WordAt(completion->GetData(), 12));
  return ZELERROR_NO_ERROR;
}

int CZELStatusCoreFacade::NotifyDiscoveryServerReply(const std::uint8_t* info, void* context) {
  ZEL_TRACE_IN("CZELStatusCoreFacade::NotifyDiscoveryServerReply");
  if (!info) {
    ZEL_TRACE_WORD("in_pstControlPCInfo != NULL", "parameter error");
    return ZELERROR_NO_ERROR;
  }
  TraceFormatW(512, L"from IP %x", WordAt(info, 0));
  auto* self = static_cast<CZELStatusCoreFacade*>(context);
  (self ? *self : GetInstance()).AddDiscoveryReply(WordAt(info, 0));
  return ZELERROR_NO_ERROR;
}

int StatusCore_SetNotifyCallback(int type, ZELStatusNotifyCallback callback) {
  auto notifier = CZELStatusCoreFacade::GetInstance().GetNotifier();
  if (!notifier) return ZELERROR_NO_OBJECT;
  return notifier->SetCallback(type, std::move(callback));
}

int StatusCore_GetStatusDirectly(std::uint32_t printer, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m ? m->GetStatusDirectly(out) : missing;
  });
}

int StatusCore_GetStatusFlags(std::uint32_t* out, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    if (!m) return missing;
    if (!out) return ZELERROR_PARAMETER;
    *out = m->GetStatusFlags();
    return ZELERROR_NO_ERROR;
  });
}

int StatusCore_SetLocalIP(std::uint32_t printer, std::uint32_t local_ip) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m ? m->SetLocalIP(local_ip) : ZELERROR_NO_OBJECT;
  });
}

std::uint32_t StatusCore_GetLocalIP(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m ? m->GetLocalIP() : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_GetPollingInterval(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m ? m->GetPollingInterval() : missing;
  });
}

int StatusCore_BeginPrint(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->BeginPrint() : missing;
  });
}

int StatusCore_EndPrint(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->EndPrint() : missing;
  });
}

int StatusCore_GetPrinters(int kind, std::uint32_t control_pc, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->GetPrinters(out, control_pc, kind) : ZELERROR_NO_OBJECT;
  });
}

int StatusCore_CreatePrinters(const CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->CreatePrinters(variant) : ZELERROR_NO_OBJECT;
  });
}

int StatusCore_GetCtrlPCIP(std::uint32_t* out, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    if (!m) return missing;
    if (!out) return ZELERROR_PARAMETER;
    *out = m->GetCtrlPCIP();
    return ZELERROR_NO_ERROR;
  });
}

int StatusCore_GetCtrlPCMacAddress(std::uint8_t* out, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    if (!m) return missing;
    if (!out) return ZELERROR_PARAMETER;
    const auto mac = m->GetCtrlPCMacAddress();
    std::memcpy(out, mac.data(), 6);
    return ZELERROR_NO_ERROR;
  });
}

int StatusCore_GetPrinterState(std::int32_t* out, std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Known(printer, &missing);
    if (!m) return missing;
    if (!out) return ZELERROR_PARAMETER;
    *out = m->GetPrinterState();
    return ZELERROR_NO_ERROR;
  });
}

int StatusCore_UpdateStatus(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing, ZELERROR_PRINTER_UNKNOWN);
    return m ? m->UpdateStatus() : missing;
  });
}

int StatusCore_GetStatusByTag(std::uint32_t printer, CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->GetStatusByTag(variant) : missing;
  });
}

int StatusCore_IsConnected(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m && m->IsMonitoring() && m->GetStatusFlags() != 0 ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_IsMonitoring(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m && m->IsMonitoring() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_IsReachable(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m && m->GetReachable() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_ProbeReachable(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m && m->ProbeReachable() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_IsRegisteredAtControlPC(std::uint32_t printer) {
  try {
    int missing = 0;
    auto m = Known(printer, &missing);
    return m && CZELStatusPrinterManager::IsClientRegistered(m->GetCtrlPCIP()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int StatusCore_SearchPrinterID(std::uint32_t control_pc, const void* name, std::uint32_t* out) {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    if (!group) return ZELERROR_NO_OBJECT;
    return group->SearchPrinterID(control_pc, static_cast<const char16_t*>(name), out);
  });
}

int StatusCore_SetPolling(std::uint32_t printer, bool on) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->SetPolling(on) : missing;
  });
}

int StatusCore_ConnectPrinter(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->ConnectPrinter() : missing;
  });
}

int StatusCore_NotifyStatus(std::uint32_t printer, std::uint32_t tag, int size, int count, const void* records) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    if (!m) return Fail(missing == ZELERROR_NO_OBJECT ? "pGroup != NULL" : "pPrinter != NULL", missing);
    CZELVariant v;
    int rc = count > 0 ? v.Set(tag, size, count, records) : v.SetTag(tag);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
    return m->ApplyNotification(&v);
  });
}

int StatusCore_StopPolling(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    int missing = 0;
    auto m = Registered(printer, &missing);
    return m ? m->SetPolling(false) : ZELERROR_NO_ERROR;
  });
}

int StatusGroup_RegisterPrinter(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->RegisterPrinter(static_cast<std::int32_t>(printer)) : ZELERROR_NO_OBJECT;
  });
}

int StatusGroup_UnregisterPrinter(std::uint32_t printer) {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->UnregisterPrinter(static_cast<std::int32_t>(printer)) : ZELERROR_NO_OBJECT;
  });
}

int StatusGroup_BeginUtilization() {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->BeginUtilization() : ZELERROR_NO_OBJECT;
  });
}

int StatusGroup_QuitUtilization() {
  return ZelGuard([&]() -> int {
    auto group = CZELStatusCoreFacade::GetInstance().GetGroup();
    return group ? group->QuitUtilization() : ZELERROR_NO_OBJECT;
  });
}
