/*
 * Passes the calls of connected clients on to the printer objects in the rack, and brings the
 * client module's notices to the same objects. Initialize prepares the process (RPC server, error
 * table, client module); Connect then builds the rack, the observers and three worker threads, in
 * that order because the workers run on the rack. The notice handlers read the rack under one lock
 * per kind of notice, and code that replaces the rack takes all three. Tear-down ends the threads
 * first, then the observers, then the rack, so that nothing still runs on a rack that is gone.
 */
#include "stationagent/cps_facade.h"

#include <cstring>
#include <new>
#include <system_error>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/text.h"
#include "station/station_core.h"
#include "stationagent/async_workers.h"
#include "stationagent/client_notice.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/cps_rpc_server.h"
#include "stationagent/printer_rack.h"

using namespace zel;

namespace {

// Selects the module path from which SetupErrorCtrlTbl loads the error table.
constexpr std::uint32_t kModuleErrorControl = 10;

// Guards the pointer below, not the object behind it: callers must be done with an instance they
// got before DeleteInstance runs.
std::mutex g_instance_lock;
CZELCPSFacade* g_instance = nullptr;

int Failed(const char* cond, int code) {
  ZEL_TRACE_CHECK(cond, code);
  return code;
}

void Trace(const char* method, const char* text) { ZEL_TRACE_MSG(method, "%s", text); }

// A wait of the settings in milliseconds (0 to an hour, 0 not given), else
// fallback.
std::int32_t WaitSetting(const char16_t* name, std::int32_t fallback) {
  RegValue value;
  if (RegGetValue(RegHive::LocalMachine, kZELCPSSettingsKey, name, &value) == RegResult::Ok) {
    // A value of 0 or above 3,600,000 is treated like a missing one: 250 gives 250, while
    // 3,600,001 gives the fallback. The upper limit also keeps the cast to a signed 32-bit number
    // within range.
    if (auto ms = value.AsDWord(); ms && *ms > 0 && *ms <= 3600u * 1000u) return static_cast<std::int32_t>(*ms);
  }
  return fallback;
}

// The worker threads' wait between rounds without work: the settings'
// WorkerIdleWait when given, else the workers' own.
std::int32_t WorkerIdleWait() { return WaitSetting(u"WorkerIdleWait", CZELCPSASyncWorker::kIdleWaitMs); }

// The worker threads' wait between rounds once a page is taken: the
// settings' WorkerBusyWait when given, else 0.
std::int32_t WorkerBusyWait() { return WaitSetting(u"WorkerBusyWait", 0); }

}  // namespace

// Initialize tests whether this file exists and does not read it: its presence alone switches the
// log mode on. A missing, empty or non-text setting leads to the default name under the machine
// root.
std::filesystem::path LogSwitchFile() {
  RegValue value;
  if (RegGetValue(RegHive::LocalMachine, kZELCPSSettingsKey, u"LogSwitchFile", &value) == RegResult::Ok) {
    if (auto text = value.AsString(); text && !text->empty()) return std::filesystem::path(ToUtf8(*text));
  }
  return MachineRoot() / "ZELCPS.LOG";
}

// Creates the facade on first use, and answers null when there is no memory for it.
CZELCPSFacade* CZELCPSFacade::GetInstance() {
  std::lock_guard lk(g_instance_lock);
  if (!g_instance) g_instance = new (std::nothrow) CZELCPSFacade;
  return g_instance;
}

// Unlike GetInstance this creates nothing: null means that there is no facade at the moment.
CZELCPSFacade* CZELCPSFacade::PeekInstance() {
  std::lock_guard lk(g_instance_lock);
  return g_instance;
}

// The pointer is taken out under the lock, but the object is deleted after the lock is released.
// The destructor joins the worker threads, and a thread that asked for the instance meanwhile
// would otherwise wait for a lock that is itself waiting for the thread.
void CZELCPSFacade::DeleteInstance() {
  CZELCPSFacade* gone = nullptr;
  {
    std::lock_guard lk(g_instance_lock);
    std::swap(gone, g_instance);
  }
  delete gone;
}

CZELCPSFacade::CZELCPSFacade() = default;

// Terminate may have run before; its steps look at what is still there, so a second pass finds
// nothing left to stop or release.
CZELCPSFacade::~CZELCPSFacade() { Terminate(); }

// A step that fails ends the start at once and leaves the earlier ones in place. client_if_ tells
// whether the client module was started, so a later Terminate releases it just in that case.
int CZELCPSFacade::Initialize() {
  ZEL_TRACE_IN("CZELCPSFacade::Initialize");
  return ZelGuard([&]() -> int {
    CZELCPSRPCServer* server = CZELCPSRPCServer::GetInstance();
    if (!server || !server->Listen()) return Failed("SharedRPCServer()->Setup()", ZELERROR_CPS_RPC);
    Trace("CZELCPSFacade::Initialize", "PSC$ OK Setup RPC.");
    int rc = SetupErrorCtrlTbl();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    Trace("CZELCPSFacade::Initialize", "PSC$ OK Setup ErrorCtrlTbl.");
    rc = InitializeClientIF();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    Trace("CZELCPSFacade::Initialize", "PSC$ OK InitializeClientIF.");
    {
      std::error_code ec;
      // With the error code overload, a path that cannot be examined counts as a missing file and
      // does not throw.
      const bool exists = std::filesystem::exists(LogSwitchFile(), ec);
      // The member and the diagnostic switch change together under the lock, so IsLogMode does not
      // answer from the middle of the change.
      std::lock_guard lk(log_lock_);
      log_mode_ = exists;
      cpsdiag::SetOn(exists);
    }
    bool control_pc = false;
    rc = ZELUtilHasControlPC(control_pc);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    if (control_pc) {
      char16_t path[kZELPathChars] = {};
      // An empty path is turned away here, before it could reach remove_all.
      if (ZELUtilGetAppDataPath(ZELAppDataID_Temporary, path) == ZELERROR_NO_ERROR && path[0]) {
        const std::filesystem::path folder(ToUtf8(path));
        std::error_code ec;
        // On a control PC the temporary folder is deleted with its contents and made anew at each
        // start, so nothing that has to last belongs in it. Errors end up in ec and are not looked
        // at: a leftover file does not stop the start.
        std::filesystem::remove_all(folder, ec);
        std::filesystem::create_directories(folder, ec);
      }
    }
    return ZELERROR_NO_ERROR;
  });
}

// The order matters. The workers hold a plain pointer to the rack, so they are joined before it
// goes; removing the observers needs the client module, so that is released last.
int CZELCPSFacade::Terminate() {
  ZEL_TRACE_IN("CZELCPSFacade::Terminate");
  TerminateNotifierThread();
  TerminateRequestSendThread();
  TerminateSenderThread();
  // The client module calls the facade no more once its observers are gone.
  UnregistCallbackClientIF();
  TerminatePrinterRack();
  TerminateErrorCtrlTbl();
  TerminateClientIF();
  return ZELERROR_NO_ERROR;
}

// The steps return early when their part already exists, so a second client normally adds just the
// ZEL_ClientBeginUtilization call. The first failure skips the remaining steps; what was built by
// then stays for the next attempt.
int CZELCPSFacade::Connect(std::int32_t) {
  ZEL_TRACE_IN("CZELCPSFacade::Connect");
  return ZelGuard([&]() -> int {
    int rc = SetupPrinterList();
    if (rc == ZELERROR_NO_ERROR) rc = RegistCallbackClientIF();
    if (rc == ZELERROR_NO_ERROR) rc = InitializeRequestSendThread();
    if (rc == ZELERROR_NO_ERROR) rc = InitializeNotifierThread();
    if (rc == ZELERROR_NO_ERROR) rc = InitializeSenderThread();
    if (rc == ZELERROR_NO_ERROR) rc = ZEL_ClientBeginUtilization();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

// The shared parts are taken down when no registered client is left, so the leaving client must
// already be unregistered when this is called. The client module and the error table stay up until
// Terminate, and a later Connect builds the rest again.
int CZELCPSFacade::Disconnect(std::int32_t) {
  ZEL_TRACE_IN("CZELCPSFacade::Disconnect");
  return ZelGuard([&]() -> int {
    ZEL_ClientQuitUtilization();
    if (CZELCPSRPCServer::CountRegisteredClients() == 0) {
      Trace("CZELCPSFacade::Disconnect", "PSC$ Disconnect - RegisteredClientCount == 0. Internal Data Clear.");
      TerminateSenderThread();
      TerminateRequestSendThread();
      TerminateNotifierThread();
      UnregistCallbackClientIF();
      TerminatePrinterRack();
    }
    return ZELERROR_NO_ERROR;
  });
}

// Here the leaving client still counts, hence the comparison with 1 where Disconnect compares with
// 0. The workers are asked to stop but not joined; that shortens the wait in Disconnect. If
// another client connects in between, StartWorker notices the stopped workers and replaces them.
int CZELCPSFacade::BeforeDisconnect(std::int32_t) {
  if (CZELCPSRPCServer::CountRegisteredClients() == 1) {
    if (sender_) sender_->Stop();
    if (monitor_) monitor_->Stop();
    if (notifier_) notifier_->Stop();
  }
  return ZELERROR_NO_ERROR;
}

// Fills code when it returns null and leaves it alone otherwise, so callers may read it in the
// null case and have no need to in the other. The printer belongs to the rack and is gone after
// TerminatePrinterRack.
CZELCPSPrinter* CZELCPSFacade::FindPrinter(std::uint32_t printer, int* code) {
  if (!rack_) {
    *code = Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
    return nullptr;
  }
  CZELCPSPrinter* found = rack_->GetCPSPrinter(printer);
  if (!found) *code = Failed("printerObj != NULL", ZELERROR_CPS_NO_PRINTER);
  return found;
}

int CZELCPSFacade::GetLockedTaskID(std::int32_t, std::uint32_t printer, std::int32_t* task_id) {
  if (!task_id) return ZELERROR_PARAMETER;
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  if (!p) return rc;
  *task_id = p->GetLockedTaskID();
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::LockPrinterQue(std::int32_t connection, std::uint32_t printer, std::int32_t* task_id) {
  ZEL_TRACE_IN("CZELCPSFacade::LockPrinterQue");
  if (!task_id) return ZELERROR_PARAMETER;
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  if (!p) return rc;
  // Checked before a number is drawn, so a refusal because of a locked queue uses up no task ID.
  if (p->IsQueueLocked()) return Failed("IsQueueLocked() == false", ZELERROR_CPS_QUEUE_LOCKED);
  *task_id = ++task_counter_;
  // The task ID is handed out before the result of the lock is known; it means something to the
  // caller just when the return code is success.
  return p->LockPrinterQue(connection, *task_id);
}

int CZELCPSFacade::UnLockPrinterQue(std::int32_t connection, std::uint32_t printer, std::int32_t task_id) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->UnLockPrinterQue(connection, task_id) : rc;
}

int CZELCPSFacade::GetPrinterList(CZELVariant* variant) {
  if (!variant) return ZELERROR_PARAMETER;
  ZEL_TRACE_IN("CZELCPSFacade::GetPrinterList");
  return ZelGuard([&]() -> int {
    RegValue value;
    bool saved = false;
    // The first data byte decides, whatever the type of the value. A DWORD of 1, stored low byte
    // first, selects the saved printers; 0, an empty value or a missing one selects the registered
    // printers.
    if (RegGetValue(RegHive::LocalMachine, kZELInstallerKey, u"NORVO", &value) == RegResult::Ok)
      saved = !value.data.empty() && value.data[0] != 0;
    return saved ? ZEL_ClientGetSavedPrinters(0, variant) : ZEL_ClientGetRegisteredPrinters(0, variant);
  });
}

// A printer registered after the rack was filled is added here on demand, so clients can open it
// without a new Connect.
int CZELCPSFacade::OpenPrinterW(std::int32_t connection, std::uint32_t printer, std::uint8_t flag) {
  ZEL_TRACE_IN("CZELCPSFacade::OpenPrinterW");
  return ZelGuard([&]() -> int {
    if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
    CZELCPSPrinter* p = rack_->GetCPSPrinter(printer);
    if (!p && IsRegisteredPrinter(printer)) {
      rack_->AddPrinter(printer);
      // AddPrinter's outcome is read off by looking the printer up again; if it is still missing,
      // the caller gets the no-printer error.
      p = rack_->GetCPSPrinter(printer);
    }
    if (!p) return Failed("pPrinter != NULL", ZELERROR_CPS_NO_PRINTER);
    return p->Connect(connection, flag != 0);
  });
}

// A connection with requests still under way at the printer is refused, so its tasks do not lose
// their client before their last notice.
int CZELCPSFacade::ClosePrinter(std::int32_t connection, std::uint32_t printer) {
  ZEL_TRACE_IN("CZELCPSFacade::ClosePrinter");
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  if (!p) return rc;
  bool found = false;
  rc = p->PrinterIsSelfOperation(connection, &found);
  if (rc != ZELERROR_NO_ERROR) return rc;
  if (found) return Failed("bFoundRequest == false", ZELERROR_CPS_UNFINISHED_REQUEST);
  return p->Disconnect(connection, false);
}

int CZELCPSFacade::GetPrintCountInformation(std::int32_t connection, std::uint32_t printer, std::int32_t* unsent,
                                            std::int32_t* server_queue, std::int32_t* in_printer, std::int32_t* total) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->GetPrintCountInformation(connection, unsent, server_queue, in_printer, total) : rc;
}

int CZELCPSFacade::SetPrinterEventReaction(std::int32_t connection, std::uint32_t printer, const SZELEventInfo&,
                                           const SZELEventReplyInfo& reply) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->SetPrinterEventReaction(connection, reply) : rc;
}

// With all equal to 0 the one printer is asked, otherwise the printers in the rack one after the
// other until one says yes. For the answers no, yes, no the loop stops at the second printer and
// out becomes 1.
int CZELCPSFacade::PrinterIsSelfOperation(std::int32_t connection, std::uint8_t all, std::uint32_t printer,
                                          std::uint8_t* out) {
  if (!out) return ZELERROR_PARAMETER;
  if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
  bool answer = false;
  if (all == 0) {
    int rc = 0;
    CZELCPSPrinter* p = FindPrinter(printer, &rc);
    if (!p) return rc;
    rc = p->PrinterIsSelfOperation(connection, &answer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    *out = answer ? 1 : 0;
    return ZELERROR_NO_ERROR;
  }
  const int count = rack_->GetPrinterCount();
  if (count == 0) return ZELERROR_NO_ERROR;
  for (int i = 0; i < count; ++i) {
    CZELCPSPrinter* p = rack_->GetCPSPrinterByIndex(i);
    if (!p) return ZELERROR_UNKNOWN;
    answer = false;
    const int rc = p->PrinterIsSelfOperation(connection, &answer);
    if (rc != ZELERROR_NO_ERROR) return rc;
    if (answer) break;
  }
  *out = answer ? 1 : 0;
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::GetPrinterInformation(std::int32_t connection, std::uint32_t printer, CZELVariant* variant) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->GetStatusByTag(connection, variant) : rc;
}

int CZELCPSFacade::GetPrinterStatus(std::int32_t connection, std::uint32_t printer, CZELVariant* variant) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->GetStatusByTagEx(connection, variant) : rc;
}

int CZELCPSFacade::GetPageInformation(std::int32_t connection, std::uint32_t printer, std::int32_t page_id,
                                      CZELVariant* variant) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->GetPageInformation(connection, page_id, variant) : rc;
}

int CZELCPSFacade::PrintPage(std::int32_t connection, std::uint32_t printer, std::int32_t task_id,
                             std::int32_t paper_source, std::int32_t magazine_id, std::int32_t quality,
                             std::int32_t paper_kind, std::int32_t paper_type, const SZELSize& size_px,
                             const SZELSize& size_mm, const SZELPagePrintInfo& page, std::int32_t image_kind,
                             const char16_t* image_name, std::int32_t image_offset, std::int32_t* page_id) {
  if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
  // Without the workers a page would be accepted but not sent or reported, so the call is refused
  // before a page number is drawn.
  if (!monitor_ || !notifier_ || !sender_)
    return Failed("(m_pAsyncMonitor != NULL) && (m_pAsyncNotifier != NULL) && (m_pAsyncSender != NULL)",
                  ZELERROR_STATE);
  if (!page_id) return Failed("out_pClientUniquePageID != NULL", ZELERROR_PARAMETER);
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  if (!p) return rc;
  *page_id = ++page_counter_;
  rc = p->PrintPage(connection, task_id, *page_id, paper_source, magazine_id, quality, paper_kind, paper_type,
                    size_px.nWidth, size_px.nHeight, size_mm.nWidth, size_mm.nHeight, &page, image_kind, image_name,
                    image_offset);
  if (rc == ZELERROR_NO_ERROR) {
    // An accepted page takes the workers off their idle wait. A WorkerBusyWait of 100 gives 100 ms
    // to all three; without the setting (0) they get 500, 400 and 300 ms.
    const std::int32_t given = busy_wait_ms_;
    const auto busy = [given](std::int32_t own) { return given > 0 ? given : own; };
    monitor_->SetWaitTime(busy(500));
    notifier_->SetWaitTime(busy(400));
    sender_->SetWaitTime(busy(300));
  } else {
    --page_counter_;
  }
  return rc;
}

// The task ID comes before the printer here, the other way round than in UnLockPrinterQue and
// MoveUpSorterTray. Swapped arguments would still compile, as the integer types convert into each
// other.
int CZELCPSFacade::PrintCancel(std::int32_t connection, std::int32_t task_id, std::uint32_t printer,
                               std::int32_t page_id) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->PrintCancel(connection, task_id, page_id, true) : rc;
}

int CZELCPSFacade::MoveUpSorterTray(std::int32_t connection, std::uint32_t printer, std::int32_t task_id) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->MoveUpSorterTray(connection, task_id) : rc;
}

int CZELCPSFacade::PrintStop(std::int32_t connection, std::uint32_t printer, std::int32_t, std::int32_t) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->PrintStop(connection) : rc;
}

int CZELCPSFacade::PrintResume(std::int32_t connection, std::uint32_t printer, std::int32_t, std::int32_t) {
  int rc = 0;
  CZELCPSPrinter* p = FindPrinter(printer, &rc);
  return p ? p->PrintResume(connection) : rc;
}

// A failure is traced and answered with 0, so callers have to take 0 as no address.
std::uint32_t CZELCPSFacade::GetIPAddressOfSelf(std::uint32_t printer) {
  std::uint32_t ip = 0;
  const int rc = ZEL_ClientGetLocalIP(printer, &ip);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CZELCPSFacade::GetIPAddressOfSelf", "%s error(%d)", "CZELCPSFacade::GetIPAddressOfSelf", rc);
    return 0;
  }
  return ip;
}

// An existing rack is kept as it is and the list is not read again; printers that turn up later
// come in through OpenPrinterW.
int CZELCPSFacade::SetupPrinterList() {
  if (rack_) return ZELERROR_NO_ERROR;
  int rc = InitializePrinterRack();
  if (rc != ZELERROR_NO_ERROR) return rc;
  CZELVariant list;
  rc = GetPrinterList(&list);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  // A list without data or with records of another size is passed over: the setup still succeeds,
  // with an empty rack.
  if (list.GetDataSize() == static_cast<int>(sizeof(SZELPrinterInfo)) && list.GetData()) {
    const auto* records = static_cast<const SZELPrinterInfo*>(list.GetData());
    for (int i = 0; i < list.GetDataCount(); ++i) {
      // The serial number serves as the printer ID that clients name in their calls.
      const auto id = static_cast<std::uint32_t>(records[i].nSerial);
      rack_->AddPrinter(id);
      if (!rack_->GetCPSPrinter(id)) return Failed("pPrinterObj != NULL", ZELERROR_MEMORY);
    }
  }
  Trace("CZELCPSFacade::SetupPrinterList", "PSC$ OK SetupPrinterList.");
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::InitializePrinterRack() {
  if (rack_) return ZELERROR_NO_ERROR;
  // The rack is built before the locks are taken, so notices wait just for the pointer to be moved
  // in.
  std::unique_ptr<CZELCPSPrinterRack> rack(new (std::nothrow) CZELCPSPrinterRack);
  if (!rack) return Failed("m_pPrinterRack != NULL", ZELERROR_MEMORY);
  // The notices of the client module read the rack under their locks.
  std::scoped_lock lk(event_lock_, reply_lock_, state_lock_);
  rack_ = std::move(rack);
  return ZELERROR_NO_ERROR;
}

// The workers must have been joined by now: they use the plain rack pointer they got at their
// start and do not take these locks for it.
int CZELCPSFacade::TerminatePrinterRack() {
  std::unique_ptr<CZELCPSPrinterRack> gone;
  {
    // A notice already on its way finds no rack once this is done.
    std::scoped_lock lk(event_lock_, reply_lock_, state_lock_);
    gone = std::move(rack_);
  }
  // Destroyed outside the locks, so that a notice arriving meanwhile finds an empty rack_ at once
  // and does not wait until the printers are gone.
  gone.reset();
  Trace("CZELCPSFacade::TerminatePrinterRack", "PSC$ TerminatePrinterRack.");
  return ZELERROR_NO_ERROR;
}

// client_if_ keeps the start and the release of the client module in pairs, however often the two
// methods are called.
int CZELCPSFacade::InitializeClientIF() {
  if (client_if_) return ZELERROR_NO_ERROR;
  const int rc = ZEL_ClientInit(1);
  if (rc != ZELERROR_NO_ERROR) return rc;
  client_if_ = true;
  Trace("CZELCPSFacade::InitializeClientIF", "PSC$ OK ZEL_ClientInit.");
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::TerminateClientIF() {
  if (client_if_) {
    ZEL_ClientRelease();
    client_if_ = false;
  }
  return ZELERROR_NO_ERROR;
}

// The client module is given the addresses of the three member function objects. They must
// therefore be filled before the registration and stay in place until the observers are removed,
// which is why Terminate does that before the facade goes.
int CZELCPSFacade::RegistCallbackClientIF() {
  if (callbacks_) return ZELERROR_NO_ERROR;
  event_fn_ = [this](std::uint32_t printer, std::uint8_t on, const void* variant, const void*) {
    return CallBackClientIFPrinterEvent(printer, on, static_cast<const CZELVariant*>(variant));
  };
  reply_fn_ = [this](std::uint32_t printer, const void* variant) {
    return CallBackClientIFReplyNotify(printer, static_cast<const CZELVariant*>(variant));
  };
  state_fn_ = [this](std::uint32_t printer, const void* variant) {
    return CallBackClientIFStateChange(printer, static_cast<const CZELVariant*>(variant));
  };
  int rc = ZEL_ClientAddBoostObserver(ZELClientNotifyType_Event, &event_fn_);
  if (rc == ZELERROR_NO_ERROR) rc = ZEL_ClientAddBoostObserver(ZELClientNotifyType_Printing, &reply_fn_);
  if (rc == ZELERROR_NO_ERROR) rc = ZEL_ClientAddBoostObserver(ZELClientNotifyType_Status, &state_fn_);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  callbacks_ = true;
  Trace("CZELCPSFacade::RegistCallbackClientIF", "PSC$ OK RegistCallbackClientIF.");
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::UnregistCallbackClientIF() {
  // The handlers hold one of these locks while they work, so with all three taken no notice is in
  // the middle of a handler when the observers go.
  std::scoped_lock lk(event_lock_, reply_lock_, state_lock_);
  // Tests client_if_ and not callbacks_: after a registration that failed halfway callbacks_ is
  // still false, although some observers are already in place.
  if (client_if_) ZEL_ClientRemoveAllObservers();
  callbacks_ = false;
  Trace("CZELCPSFacade::UnregistCallbackClientIF", "PSC$ OK UnregistCallbackClientIF.");
  return ZELERROR_NO_ERROR;
}

// A missing path, an empty path and a failed load all become the one code for a missing error
// table; the original code is not passed on.
int CZELCPSFacade::SetupErrorCtrlTbl() {
  char16_t path[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(ZELSide_Operator, kModuleErrorControl, 1, path);
  if (rc != ZELERROR_NO_ERROR || !path[0]) return Failed("nRet == ZELERROR_NO_ERROR", ZELERROR_CPS_NO_ERROR_TABLE);
  rc = CZELErrorCtrlTbl::GetInstance()->Load(path);
  // A table already filled in this process serves as it is.
  if (rc != ZELERROR_NO_ERROR && rc != ZELERROR_STATE)
    return Failed("nRet == ZELERROR_NO_ERROR", ZELERROR_CPS_NO_ERROR_TABLE);
  error_table_ = true;
  return ZELERROR_NO_ERROR;
}

// There is nothing to undo: the table stays in its own singleton, and a later SetupErrorCtrlTbl
// accepts it as already filled.
int CZELCPSFacade::TerminateErrorCtrlTbl() { return ZELERROR_NO_ERROR; }

// Leaves a running worker alone, replaces one that was asked to stop, and otherwise makes a new
// one. The thread gets plain pointers to worker and rack, so both must outlive it; StopWorker
// therefore has to come before the rack is removed.
template <class W>
int CZELCPSFacade::StartWorker(std::unique_ptr<W>& worker, std::thread& thread, const char* name, const char* ok) {
  // A worker asked to stop before its last client left is made anew.
  if (worker && thread.joinable() && worker->IsStopped()) StopWorker(worker, thread, "PSC$ OK Restart Worker.");
  if (worker && thread.joinable()) return ZELERROR_NO_ERROR;
  if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
  try {
    if (!worker) {
      worker.reset(new W);
      // The waits are set before the thread starts, so its first round uses them already. The
      // settings are read again for each new worker, so a changed value takes effect when a worker
      // is made and not while it runs.
      const std::int32_t idle = WorkerIdleWait();
      worker->SetIdleWaitTime(idle);
      worker->SetWaitTime(idle);
      busy_wait_ms_ = WorkerBusyWait();
    }
    // The thread gets its own copies of the pointers and does not read rack_ or the worker member,
    // which other threads may change.
    CZELCPSPrinterRack* rack = rack_.get();
    W* w = worker.get();
    thread = std::thread([w, rack] { w->RunThread(rack); });
  } catch (...) {
    // If memory or the thread itself cannot be had, the worker is dropped, so that the next
    // Connect starts from nothing and does not meet a worker without a thread.
    worker.reset();
    return Failed(name, ZELERROR_MEMORY);
  }
  Trace("CZELCPSFacade::StartWorker", ok);
  return ZELERROR_NO_ERROR;
}

template <class W>
void CZELCPSFacade::StopWorker(std::unique_ptr<W>& worker, std::thread& thread, const char* ok) {
  if (worker && thread.joinable()) {
    // Stop just asks; join waits until RunThread has returned. The worker can be freed after that
    // and not before, as the thread still uses it.
    worker->Stop();
    thread.join();
  }
  // With nothing to stop this returns without a trace, so repeated tear-downs do not fill the log.
  if (!worker && !thread.joinable()) return;
  worker.reset();
  Trace("CZELCPSFacade::StopWorker", ok);
}

// The request send thread is the one that runs monitor_; the worker in sender_ has a thread of its
// own, started by InitializeSenderThread.
int CZELCPSFacade::InitializeRequestSendThread() {
  return StartWorker(monitor_, monitor_thread_, "m_pAsyncMonitor != NULL", "PSC$ OK InitializeRequestSendThread.");
}

int CZELCPSFacade::TerminateRequestSendThread() {
  StopWorker(monitor_, monitor_thread_, "PSC$ OK TerminateRequestSendThread.");
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::InitializeNotifierThread() {
  return StartWorker(notifier_, notifier_thread_, "m_pAsyncNotifier != NULL", "PSC$ OK InitializeNotifierThread.");
}

int CZELCPSFacade::TerminateNotifierThread() {
  StopWorker(notifier_, notifier_thread_, "PSC$ OK TerminateNotifierThread.");
  return ZELERROR_NO_ERROR;
}

int CZELCPSFacade::InitializeSenderThread() {
  return StartWorker(sender_, sender_thread_, "m_pAsyncSender != NULL", "PSC$ OK InitializeSenderThread.");
}

int CZELCPSFacade::TerminateSenderThread() {
  StopWorker(sender_, sender_thread_, "PSC$ OK TerminateSenderThread.");
  return ZELERROR_NO_ERROR;
}

// Asks the client module anew at each call, and for the registered printers even where
// GetPrinterList would give the saved ones. A failed call, a list of another layout and an
// exception all count as not registered.
bool CZELCPSFacade::IsRegisteredPrinter(std::uint32_t printer) {
  try {
    CZELVariant list;
    if (ZEL_ClientGetRegisteredPrinters(0, &list) != ZELERROR_NO_ERROR) return false;
    if (list.GetDataSize() != static_cast<int>(sizeof(SZELPrinterInfo)) || !list.GetData()) return false;
    const auto* records = static_cast<const SZELPrinterInfo*>(list.GetData());
    for (int i = 0; i < list.GetDataCount(); ++i)
      if (static_cast<std::uint32_t>(records[i].nSerial) == printer) return true;
  } catch (...) {
  }
  return false;
}

bool CZELCPSFacade::IsLogMode() {
  std::lock_guard lk(log_lock_);
  return log_mode_;
}

int CZELCPSFacade::CallBackClientIFPrinterEvent(std::uint32_t printer, std::uint8_t on, const CZELVariant* event) {
  // Notices of this kind run one at a time, while those of the other two kinds may run alongside.
  // The lock also keeps the rack in place until the printer has taken the event.
  std::lock_guard lk(event_lock_);
  return ZelGuard([&]() -> int {
    // With no client registered there is nobody to tell, so the event is dropped as a success.
    if (CZELCPSRPCServer::CountRegisteredClients() == 0) return ZELERROR_NO_ERROR;
    // The total size is compared, not count and size separately: for a record of, say, 64 bytes,
    // both 1 times 64 and 64 times 1 are accepted.
    if (!event || event->GetDataCount() * event->GetDataSize() != static_cast<int>(sizeof(SZELEventInfo)) ||
        !event->GetData())
      return Failed("(pVariantEventInfo->GetDataCount() * pVariantEventInfo->GetDataSize()) == sizeof(SZELEventInfo)",
                    ZELERROR_CPS_INVALID_NOTICE);
    if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
    CZELCPSPrinter* p = rack_->GetCPSPrinter(printer);
    if (!p) return Failed("printerObj != NULL", ZELERROR_CPS_INVALID_NOTICE);
    SZELEventInfo record{};
    // The record is copied out, so the printer does not depend on the alignment or the lifetime of
    // the variant's buffer.
    std::memcpy(&record, event->GetData(), sizeof record);
    return p->CallBackClientIFPrinterEvent(record, on != 0);
  });
}

// Only null is turned away here; the layout of the notice is left to the printer, which gets the
// variant as it came.
int CZELCPSFacade::CallBackClientIFReplyNotify(std::uint32_t printer, const CZELVariant* notice) {
  std::lock_guard lk(reply_lock_);
  return ZelGuard([&]() -> int {
    if (!notice) return Failed("in_pNotifyInfo != NULL", ZELERROR_CPS_INVALID_NOTICE);
    if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
    CZELCPSPrinter* p = rack_->GetCPSPrinter(printer);
    if (!p) return Failed("printerObj != NULL", ZELERROR_CPS_INVALID_NOTICE);
    return p->CallBackClientIFReplyNotify(notice);
  });
}

// The variant must hold exactly two status records, again judged by the total size. They are
// copied out and passed on in the order in which they came, so the printer can tell them apart by
// position.
int CZELCPSFacade::CallBackClientIFStateChange(std::uint32_t printer, const CZELVariant* states) {
  std::lock_guard lk(state_lock_);
  return ZelGuard([&]() -> int {
    if (!states) return ZELERROR_PARAMETER;
    if (!rack_) return Failed("m_pPrinterRack != NULL", ZELERROR_STATE);
    CZELCPSPrinter* p = rack_->GetCPSPrinter(printer);
    if (!p || states->GetDataSize() * states->GetDataCount() != static_cast<int>(2 * sizeof(SZELStatusInfo)) ||
        !states->GetData())
      return Failed(
          "(pVariant->GetDataSize() * pVariant->GetDataCount()) == (sizeof(SZELStatusInfo) * "
          "CHANGE_PRINTER_STATE_COUNT)",
          ZELERROR_CPS_INVALID_NOTICE);
    auto records = std::make_unique<SZELStatusInfo[]>(2);
    std::memcpy(records.get(), states->GetData(), 2 * sizeof(SZELStatusInfo));
    return p->CallBackClientIFStateChange(records[0], records[1]);
  });
}
