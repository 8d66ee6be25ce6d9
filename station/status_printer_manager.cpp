/*
 * Polls a control PC on a background thread for one printer's status, keeps the result in a model
 * and passes changes to the notifier, while a second thread tracks whether that PC answers.
 * SetPolling and ConnectPrinter lead to StartPolling, whose thread runs PollingLoop: refresh,
 * send, register at the server, then wait for the interval, a stop or an update request. Threads
 * are stopped by a flag plus a condition variable, and must be joined before the model goes away.
 * The connection table is shared by all managers in the process, keyed by control PC address and
 * guarded by g_table_mutex. Notifications are sent with the model lock released.
 */
#include "station/status_printer_manager.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "station/client_types.h"
#include "station/station_clock.h"
#include "station/station_settings.h"
#include "station/status_bytes.h"
#include "station/status_core.h"
#include "station/status_notifier.h"

using namespace zel;
using namespace statusrec;

namespace {

// State for one control PC. users counts the polling loops now running against it, registered
// holds the outcome of the last register or unregister call, and a local_ip of 0 means the address
// is not known yet, which makes IsReachable look it up.
struct Connection {
  bool registered = false;
  std::int32_t users = 0;
  std::uint32_t local_ip = 0;
};

std::mutex g_table_mutex;
// Callers hold g_table_mutex. The map is allocated once and never deleted, so a thread still
// running at process exit does not meet a destroyed table.
std::map<std::uint32_t, Connection>& Table() {
  static auto* table = new std::map<std::uint32_t, Connection>;
  return *table;
}

CZELStatusCoreFacade& Facade() { return CZELStatusCoreFacade::GetInstance(); }

int Fail(const char* text, int code) {
  ZEL_TRACE_CHECK(text, code);
  return code;
}

using statusbytes::Get;

ZELComTargetInfo Target(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac) {
  ZELComTargetInfo t{};
  t.nIP = ip;
  std::memcpy(t.byMac, mac.data(), 6);
  return t;
}

}  // namespace

CZELStatusPrinterManager::CZELStatusPrinterManager() = default;

// The order matters: both threads use the model, so they are told to stop and joined before it is
// reset. StopPolling only raises the flag; the join of the polling thread is done here.
CZELStatusPrinterManager::~CZELStatusPrinterManager() {
  try {
    StopPolling();
    StopReachableCheck();
    std::unique_ptr<std::thread> thread;
    {
      std::lock_guard lk(thread_mutex_);
      // The pointer is moved out so that the join runs without thread_mutex_.
      thread = std::move(polling_thread_);
    }
    if (thread && thread->joinable()) thread->join();
    std::unique_lock lk(model_lock_);
    model_.reset();
  } catch (...) {
  }
}

// Can be called again: the model is created on the first call and initialised anew on later ones.
// Polling is switched off first, so a loop still running ends after its current round.
int CZELStatusPrinterManager::Init(const CZELVariant* variant) {
  ZEL_TRACE_IN("CZELStatusPrinterManager::Init");
  return ZelGuard([&]() -> int {
    {
      std::lock_guard lk(mode_mutex_);
      mode_ = PollingMode::Offline;
    }
    {
      std::lock_guard lk(polling_mutex_);
      stop_ = true;
    }
    SetPolling(false);
    std::uint32_t ip = 0;
    {
      // The exclusive lock keeps out the readers, which take the shared one, while the model is
      // created and initialised.
      std::unique_lock lk(model_lock_);
      if (!model_) {
        StatusModelLink link;
        link.query = [](const ZELComTargetInfo& target, std::uint32_t printer, std::uint8_t* out,
                        std::uint32_t range) -> int {
          auto client = Facade().GetComClient();
          if (!client) return ZELERROR_NO_OBJECT;
          const ZELComClientRecord requester{0};
          return client->ZELCom_CIGetPrinterStatus(&target, &requester, printer, out, range);
        };
        link.probe = [this](std::uint32_t control_pc) { return Facade().ProbeServer(control_pc, GetLocalIP()); };
        model_ = CreatePrinterStatus(std::move(link));
        if (!model_) return Fail("m_pStatus != NULL", ZELERROR_MEMORY);
      }
      const int rc = model_->Init(variant);
      if (rc != ZELERROR_NO_ERROR) return rc;
      ip = model_->GetControlPCAddress();
    }
    std::lock_guard lk(g_table_mutex);
    // An existing entry is kept as it is, so a second printer of the same control PC does not wipe
    // its registration, user count or local address.
    Table().try_emplace(ip);
    return ZELERROR_NO_ERROR;
  });
}

// The shared lock keeps the model from being replaced or reset during the call; only Init and the
// destructor take it exclusively. Without a model, or on an exception, the answer is 0, as in the
// getters below.
std::uint32_t CZELStatusPrinterManager::GetCtrlPCIP() {
  try {
    std::shared_lock lk(model_lock_);
    return model_ ? model_->GetControlPCAddress() : 0;
  } catch (...) {
    return 0;
  }
}

std::array<std::uint8_t, 6> CZELStatusPrinterManager::GetCtrlPCMacAddress() {
  try {
    std::shared_lock lk(model_lock_);
    return model_ ? model_->GetControlPCMAC() : std::array<std::uint8_t, 6>{};
  } catch (...) {
    return {};
  }
}

std::int32_t CZELStatusPrinterManager::GetPrinterID() {
  try {
    std::shared_lock lk(model_lock_);
    return model_ ? model_->GetPrinterID() : 0;
  } catch (...) {
    return 0;
  }
}

std::uint32_t CZELStatusPrinterManager::GetStatusFlags() {
  try {
    std::shared_lock lk(model_lock_);
    return model_ ? model_->GetStatusFlags() : 0;
  } catch (...) {
    return 0;
  }
}

// The polling mode's interval (mode_mutex_ held).
std::chrono::milliseconds CZELStatusPrinterManager::Interval() const {
  return mode_ == PollingMode::Printing ? printing_poll_ : normal_poll_;
}

// In whole seconds, rounded up: a poll shorter than a second gives 1.
int CZELStatusPrinterManager::GetPollingInterval() {
  try {
    std::lock_guard lk(mode_mutex_);
    // With a poll of 2500 ms this is 3499 / 1000 = 3; a poll of 0 ms gives 0 and is raised to 1.
    return static_cast<int>(std::max<long long>(1, (Interval().count() + 999) / 1000));
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

// The address is fetched before the table lock is taken, so the model lock and the table lock are
// not nested here. A control PC without an entry gets an empty one and reads as 0.
std::uint32_t CZELStatusPrinterManager::GetLocalIP() {
  try {
    const std::uint32_t ip = GetCtrlPCIP();
    std::lock_guard lk(g_table_mutex);
    return Table()[ip].local_ip;
  } catch (...) {
    return 0;
  }
}

int CZELStatusPrinterManager::SetLocalIP(std::uint32_t local_ip) {
  return ZelGuard([&]() -> int {
    const std::uint32_t ip = GetCtrlPCIP();
    TraceFormatW(512, L"printerIP %x, localIP %x", ip, local_ip);
    std::lock_guard lk(g_table_mutex);
    Table()[ip].local_ip = local_ip;
    return ZELERROR_NO_ERROR;
  });
}

// Gives 0 while this PC is not registered at the control PC, whatever the model holds, and 8 when
// there is no model or the call throws.
int CZELStatusPrinterManager::GetPrinterState() {
  try {
    const std::uint32_t ip = GetCtrlPCIP();
    {
      std::lock_guard lk(g_table_mutex);
      if (!Table()[ip].registered) return 0;
    }
    std::shared_lock lk(model_lock_);
    return model_ ? model_->GetPrinterState() : 8;
  } catch (...) {
    return 8;
  }
}

// True once SetPolling(true) or a successful ConnectPrinter has set its flag. The flags are read
// under separate locks, one after the other, so the answer is not a single snapshot of both.
bool CZELStatusPrinterManager::IsMonitoring() {
  bool enabled, connected;
  {
    std::lock_guard lk(enable_mutex_);
    enabled = enabled_;
  }
  {
    std::lock_guard lk(connect_mutex_);
    connected = connected_;
  }
  return enabled || connected;
}

// A printer whose reachability thread has just started is not yet known to
// be lost: the answer waits (bounded) for the thread's first probe.
bool CZELStatusPrinterManager::GetReachable() {
  constexpr std::chrono::seconds kFirstProbeWait(10);
  std::unique_lock lk(reach_first_mutex_);
  // The result of the wait is ignored: after ten seconds without a first probe the flag is
  // returned as it stands, which is false after StopReachableCheck.
  reach_first_cv_.wait_for(lk, kFirstProbeWait, [&] { return !reach_first_pending_; });
  return reachable_.load();
}

// Asks the network only when the flag says unreachable and a periodic check exists. A good answer
// raises the shared flag; a bad one leaves it alone, since lowering it is left to the reachability
// thread and StopReachableCheck.
bool CZELStatusPrinterManager::ProbeReachable() {
  if (GetReachable()) return true;
  {
    // Without the periodic probe (no control PC known) the flag stands.
    std::lock_guard lk(reach_thread_mutex_);
    if (!reach_thread_) return false;
  }
  auto client = Facade().GetComClient();
  if (!client) return false;
  const ZELComTargetInfo target = Target(GetCtrlPCIP(), GetCtrlPCMacAddress());
  const bool reachable = client->ZELCom_CINotifyIsReachable(&target) == ZELERROR_NO_ERROR;
  if (reachable) reachable_ = true;
  return reachable;
}

// The flag changes under the mutex that GetReachable waits with, so a waiter cannot miss the
// wake-up between its test and its sleep. Only the change to false wakes anyone.
void CZELStatusPrinterManager::SetReachFirstPending(bool pending) {
  {
    std::lock_guard lk(reach_first_mutex_);
    reach_first_pending_ = pending;
  }
  if (!pending) reach_first_cv_.notify_all();
}

int CZELStatusPrinterManager::GetStatusDirectly(CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    std::shared_lock lk(model_lock_);
    if (!model_) return ZELERROR_NO_OBJECT;
    return model_->GetStatusDirectly(variant);
  });
}

// Answers the two counts from constants, fetches the magazine list and firmware version from the
// control PC on each call, and leaves other tags to the model. If a fetch fails, the caller's
// variant is left untouched.
int CZELStatusPrinterManager::GetStatusByTag(CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    if (!variant) return Fail("in_pVariant != NULL", ZELERROR_PARAMETER);
    switch (variant->GetTag()) {
      case ZELTag_MagazineCount: {
        // The same 128 as the number of 48-byte entries returned for ZELTag_MagazineList, so the
        // two must change together.
        const std::int32_t n = 128;
        variant->Clear();
        return variant->Set(ZELTag_MagazineCount, 4, 1, &n);
      }
      case ZELTag_FirmwareCount: {
        const std::int32_t n = 1;
        variant->Clear();
        return variant->Set(ZELTag_FirmwareCount, 4, 1, &n);
      }
      case ZELTag_MagazineList:
      case ZELTag_FirmwareVersion: {
        auto client = Facade().GetComClient();
        if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
        const ZELComTargetInfo target = Target(GetCtrlPCIP(), GetCtrlPCMacAddress());
        const ZELComClientRecord me{GetLocalIP()};
        const auto printer = static_cast<std::uint32_t>(GetPrinterID());
        // The tag is read before Clear is called on the variant, because it chooses which of the
        // two queries is made.
        if (variant->GetTag() == ZELTag_FirmwareVersion) {
          std::uint8_t record[kFirmwareSize] = {};
          const int rc = client->ZELCom_CIGetFirmwareVersionInfo(&target, printer, &me, record);
          if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
          variant->Clear();
          return variant->Set(ZELTag_FirmwareVersion, kFirmwareSize, 1, record);
        }
        std::vector<std::uint8_t> list(kMagazineListSize);
        const int rc = client->ZELCom_CIGetMagazineList(&target, &me, printer, list.data());
        if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
        // Cleared before the version test, so a list of another version leaves the caller with an
        // emptied variant besides the error.
        variant->Clear();
        if (Get<std::uint32_t>(list.data(), 0) != kVersion) return Fail("0x40000 == nVersion", ZELERROR_STATUS_VERSION);
        return variant->Set(ZELTag_MagazineList, 48, 128, list.data());
      }
      default: {
        std::shared_lock lk(model_lock_);
        if (!model_) return ZELERROR_NO_OBJECT;
        return model_->GetStatus(variant);
      }
    }
  });
}

// With a running poll, asks the loop for an early round and waits up to five seconds for it; a
// timeout also returns ZELERROR_NO_ERROR, so success does not prove the status is fresh. Without
// one, the model is updated on the calling thread and no notification is sent.
int CZELStatusPrinterManager::UpdateStatus() {
  return ZelGuard([&]() -> int {
    std::unique_lock lk(polling_mutex_);
    if (!stop_) {
      update_request_ = true;
      // polling_cv_ serves both directions, the loop waiting for requests and callers here waiting
      // for completion, so notify_all is needed: waking a single waiter could pick the wrong one.
      polling_cv_.notify_all();
      StationClock().WaitFor(polling_cv_, lk, std::chrono::seconds(5), [&] { return !update_request_.load(); });
      return ZELERROR_NO_ERROR;
    }
    // Released before the model update, so that starting or stopping the polling does not have to
    // wait for it.
    lk.unlock();
    CZELVariant v;
    const std::uint32_t zero = 0;
    int rc = v.Set(ZELTag_PrinterStatus_Second, 4, 1, &zero);
    if (rc != ZELERROR_NO_ERROR) return rc;
    std::shared_lock model(model_lock_);
    if (!model_) return ZELERROR_NO_OBJECT;
    return model_->Update(&v, nullptr);
  });
}

// Changes only the mode. The loop reads it once a round, so the shorter or longer interval applies
// from the next wait, not to one already begun.
int CZELStatusPrinterManager::BeginPrint() {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(mode_mutex_);
    mode_ = PollingMode::Printing;
    return ZELERROR_NO_ERROR;
  });
}

int CZELStatusPrinterManager::EndPrint() {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(mode_mutex_);
    mode_ = PollingMode::Normal;
    return ZELERROR_NO_ERROR;
  });
}

// Switching off also drops the flag set by ConnectPrinter, so IsMonitoring turns false. It does
// not wait for the thread: the loop ends by itself and is joined by a later StartPolling or the
// destructor.
int CZELStatusPrinterManager::SetPolling(bool on) {
  return ZelGuard([&]() -> int {
    {
      std::scoped_lock lk(connect_mutex_, enable_mutex_);
      enabled_ = on;
      if (!on) connected_ = false;
    }
    if (on) {
      const int rc = StartPolling();
      if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
      return rc;
    }
    StopPolling();
    return ZELERROR_NO_ERROR;
  });
}

// Returns ZELERROR_NO_ERROR even if the printer cannot be reached; whether it worked shows in
// connected_, through IsMonitoring. When polling is already enabled no check is made.
int CZELStatusPrinterManager::ConnectPrinter() {
  return ZelGuard([&]() -> int {
    bool enabled;
    {
      std::lock_guard lk(enable_mutex_);
      enabled = enabled_;
    }
    if (enabled || IsReachable() == ZELERROR_NO_ERROR) {
      std::lock_guard lk(connect_mutex_);
      connected_ = true;
    } else {
      ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "bail");
    }
    return ZELERROR_NO_ERROR;
  });
}

// More than a question: on success it starts the polling. The checks run from cheap to costly,
// first the flag, then the control PC's info, then the printer's status record. GetReachable may
// make the caller wait for the first probe.
int CZELStatusPrinterManager::IsReachable() {
  return ZelGuard([&]() -> int {
    if (!GetReachable()) {
      ZEL_TRACE_WORD("IsReachable()", "bail");
      return ZELERROR_NOT_REACHABLE;
    }
    auto client = Facade().GetComClient();
    if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
    const std::uint32_t ip = GetCtrlPCIP();
    const ZELComTargetInfo target = Target(ip, GetCtrlPCMacAddress());
    // Only the success of the call counts; the content of info is not used.
    std::uint8_t info[172] = {};
    int rc = client->ZELCom_CIGetCtrlPCInfo(&target, info);
    if (rc != ZELERROR_NO_ERROR) return Fail("ZELCom_CIGetCtrlPCInfo() == ZELERROR_NO_ERROR", rc);
    std::vector<std::uint8_t> status(kSize);
    const ZELComClientRecord requester{GetLocalIP()};
    rc = client->ZELCom_CIGetPrinterStatus(&target, &requester, static_cast<std::uint32_t>(GetPrinterID()),
                                           status.data(), 1);
    if (rc != ZELERROR_NO_ERROR) return Fail("ZELCom_CIGetPrinterStatus() == ZELERROR_NO_ERROR", rc);
    const auto flags = Get<std::uint32_t>(status.data(), kFlagsAt);
    // A control PC that answers is not enough: the printer counts as unreachable with no status
    // flags at all, or while its work is starting or closing.
    if (flags == 0 || (flags & (kWaitingStartWork | kClosingWork))) return ZELERROR_NOT_REACHABLE;
    // The local address is settled before the polling starts, because RegisterAtServer sends it to
    // the control PC. One that is already set is kept, and a failed lookup does not stop the
    // start.
    if (GetLocalIP() == 0) {
      std::uint32_t local = 0;
      if (client->ZELCom_CIGetReachableIP(ip, &local) == ZELERROR_NO_ERROR) SetLocalIP(local);
    }
    return StartPolling();
  });
}

// Restarts the check: an earlier thread is stopped and joined first. Without a control PC in the
// model's answer no thread is started and the printer simply counts as reachable.
int CZELStatusPrinterManager::StartReachableCheck() {
  return ZelGuard([&]() -> int {
    CZELVariant pc;
    pc.SetTag(ZELTag_PrinterStatus_ControlPC);
    {
      std::shared_lock lk(model_lock_);
      if (!model_) return ZELERROR_NO_OBJECT;
      const int rc = model_->GetStatus(&pc);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    StopReachableCheck();
    std::lock_guard lk(reach_thread_mutex_);
    // The lock was free between the stop and this line, so another caller may have started a
    // thread already; that one is kept.
    if (reach_thread_) return ZELERROR_NO_ERROR;
    const bool has_pc = pc.GetData() && static_cast<const std::uint8_t*>(pc.GetData())[10] != 0;
    if (has_pc) {
      // Set before the thread exists. If it came after, a fast first probe could clear the flag
      // first, and GetReachable would then wait its full ten seconds for nothing.
      SetReachFirstPending(true);
      try {
        reach_thread_ = std::make_unique<std::thread>([this] { DoPollingReachableCheck(); });
      } catch (...) {
        // No thread will ever answer, so those waiting in GetReachable are released before the
        // exception goes on.
        SetReachFirstPending(false);
        throw;
      }
      TraceFormatW(512, L"PollingReachableCheck thread wakeup... PrinterID[%d] errCode[%d]", GetPrinterID(), 0);
    } else {
      reachable_ = true;
      TraceFormatW(512, L"PollingReachableCheck thread not wakeup... PrinterID[%d] errCode[%d]", GetPrinterID(), 0);
    }
    return ZELERROR_NO_ERROR;
  });
}

void CZELStatusPrinterManager::SetReachStop(bool stop) {
  std::lock_guard lk(reach_stop_mutex_);
  if (reach_stop_ == stop) return;
  reach_stop_ = stop;
  reach_cv_.notify_all();
}

// Waits for a probe in progress to finish. The join happens under reach_thread_mutex_, so the
// reachability thread must not take that mutex.
int CZELStatusPrinterManager::StopReachableCheck() {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(reach_thread_mutex_);
    if (reach_thread_) {
      SetReachStop(true);
      if (reach_thread_->joinable()) reach_thread_->join();
      reach_thread_.reset();
    }
    // Reset only after the join, otherwise the thread's last probe could set the flag to true
    // again. The stop flag is lowered last, ready for the next start.
    reachable_ = false;
    SetReachFirstPending(false);
    SetReachStop(false);
    return ZELERROR_NO_ERROR;
  });
}

// Body of the reachability thread. The address and MAC are read once, so a different control PC
// takes effect only after a restart through StartReachableCheck.
void CZELStatusPrinterManager::DoPollingReachableCheck() {
  const std::uint32_t ip = GetCtrlPCIP();
  ZEL_TRACE_MSG("CZELStatusPrinterManager::DoPollingReachableCheck", "server IP %x", ip);
  const ZELComTargetInfo target = Target(ip, GetCtrlPCMacAddress());
  const std::chrono::milliseconds interval = ReachableCheckInterval();
  try {
    for (;;) {
      int rc = ZELERROR_NO_OBJECT;
      if (auto client = Facade().GetComClient()) rc = client->ZELCom_CINotifyIsReachable(&target);
      // Stored before the pending flag is cleared, so that a caller released in GetReachable reads
      // this probe's answer. Having no client counts as unreachable.
      reachable_ = rc == ZELERROR_NO_ERROR;
      SetReachFirstPending(false);
      if (rc != ZELERROR_NO_ERROR)
        TraceFormatA(512, "error at CZELStatusPrinterManager::DoPollingReachableCheck() %d\n", rc);
      std::unique_lock lk(reach_stop_mutex_);
      if (!reach_stop_) StationClock().WaitFor(reach_cv_, lk, interval, [&] { return reach_stop_; });
      if (reach_stop_) break;
    }
  } catch (...) {
  }
  // Also reached after an exception, where the first probe may never have cleared the flag.
  SetReachFirstPending(false);
  TraceFormatW(512, L"DoPollingReachableCheck End...PrinterID[%d] errCode[%d]", GetPrinterID(), 0);
}

int CZELStatusPrinterManager::ApplyNotification(const CZELVariant* variant) {
  return ZelGuard([&]() -> int {
    CZELStatusNotification set;
    int rc;
    {
      // The scope ends before the sending, because SendNotification calls GetPrinterID, which
      // takes this lock again, and one thread must not lock a shared_mutex twice. Changes
      // collected before an error are still sent.
      std::shared_lock lk(model_lock_);
      if (!model_) return Fail("m_pStatus != NULL", ZELERROR_NO_OBJECT);
      rc = model_->Update(variant, &set);
    }
    if (!set.IsEmpty()) SendNotification(set);
    return rc;
  });
}

void CZELStatusPrinterManager::SendNotification(CZELStatusNotification& set) {
  auto notifier = Facade().GetNotifier();
  set.Send(notifier.get(), GetPrinterID());
}

// Refreshes once on the calling thread and starts the loop only if the printer shows status flags;
// with flags of 0 it returns success without a thread. Events are cleared first so that
// CollectNewEvents compares against a fresh start. Settings are read only when a thread is
// created, so a running one keeps its intervals.
int CZELStatusPrinterManager::StartPolling() {
  {
    std::shared_lock lk(model_lock_);
    if (!model_) return Fail("m_pStatus != NULL", ZELERROR_NO_OBJECT);
    model_->ClearEvents();
  }
  RefreshStatus(nullptr);
  AnnounceNewEvents();
  if (GetStatusFlags() == 0) return ZELERROR_NO_ERROR;
  std::scoped_lock lk(polling_mutex_, thread_mutex_);
  if (polling_thread_ && stop_) {
    // polling_mutex_ is unlocked by hand for the join and must be locked again before the scope
    // ends, since the scoped_lock unlocks it there. thread_mutex_ stays held, so nobody else can
    // replace the thread meanwhile.
    if (polling_thread_->joinable()) {
      // The old thread takes the polling lock on its way out.
      polling_mutex_.unlock();
      polling_thread_->join();
      polling_mutex_.lock();
    }
    polling_thread_.reset();
    // The old thread may have set the printer's state to 0 on its way out, so the model is
    // refreshed again. The null set matters: with one, RefreshStatus could try to lock
    // polling_mutex_, which is held here.
    RefreshStatus(nullptr);
  } else if (polling_thread_) {
    return ZELERROR_NO_ERROR;
  }
  // Lowered before the thread is created, as the loop tests it after its first round; a failed
  // creation raises it again.
  stop_ = false;
  {
    // The settings as they are when the polling starts.
    const auto normal = StatusPollInterval(false), printing = StatusPollInterval(true);
    std::lock_guard m(mode_mutex_);
    normal_poll_ = normal;
    printing_poll_ = printing;
  }
  try {
    polling_thread_ = std::make_unique<std::thread>([this] { DoPolling(); });
  } catch (...) {
    stop_ = true;
    return Fail("m_pPollingThread != NULL", ZELERROR_MEMORY);
  }
  return ZELERROR_NO_ERROR;
}

// Only requests the end and returns at once. The locks are taken in the order thread_mutex_, then
// polling_mutex_; without a thread nothing changes.
void CZELStatusPrinterManager::StopPolling() {
  std::lock_guard lk(thread_mutex_);
  if (!polling_thread_) return;
  std::lock_guard p(polling_mutex_);
  stop_ = true;
  polling_cv_.notify_all();
}

// Updates the whole model and sends what changed. With a null set the model is updated silently
// and the flag handling below is skipped.
int CZELStatusPrinterManager::RefreshStatus(CZELStatusNotification* set) {
  return ZelGuard([&]() -> int {
    int rc;
    {
      std::shared_lock lk(model_lock_);
      if (!model_) return ZELERROR_NO_OBJECT;
      rc = model_->UpdateAll(set);
    }
    if (rc != ZELERROR_NO_ERROR || !set || set->IsEmpty()) return rc;
    if (CZELVariant* change = set->Slot(ZELClientNotifyType_Status);
        change && change->GetDataCount() >= 2 && change->GetDataSize() == kSize) {
      // The status change carries two records, the new one first and the old one kSize bytes
      // later. Both flags are copied out before CollectNewEvents, which hands the same set to the
      // model again.
      const auto* records = static_cast<const std::uint8_t*>(change->GetData());
      const auto fresh_flags = Get<std::uint32_t>(records, kFlagsAt);
      const auto old_flags = Get<std::uint32_t>(records + kSize, kFlagsAt);
      // Old flags of 0 mean the printer has just come back, so events already standing in its
      // record are gathered too. A failure here becomes ZELERROR_UNKNOWN, yet the set is still
      // sent.
      if (old_flags == 0 && CollectNewEvents(set) != ZELERROR_NO_ERROR) rc = ZELERROR_UNKNOWN;
      // The printer's work is only starting: polling and both monitoring flags are switched off,
      // and PollingLoop ends when it next tests stop_.
      if (fresh_flags & kWaitingStartWork) {
        std::scoped_lock lk(enable_mutex_, polling_mutex_, connect_mutex_);
        stop_ = true;
        enabled_ = false;
        connected_ = false;
      }
    }
    SendNotification(*set);
    return rc;
  });
}

// Compares the events in the full status record with those the model holds separately, and feeds
// the missing ones back through Update, which fills the set. Finding none is a success.
int CZELStatusPrinterManager::CollectNewEvents(CZELStatusNotification* set) {
  CZELVariant all;
  all.SetTag(ZELTag_PrinterStatus_ALL);
  CZELVariant held;
  held.SetTag(ZELTag_PrinterStatus_Event);
  {
    std::shared_lock lk(model_lock_);
    if (!model_) return ZELERROR_NO_OBJECT;
    int rc = model_->GetStatus(&all);
    if (rc == ZELERROR_NO_ERROR) rc = model_->GetStatus(&held);
    if (rc != ZELERROR_NO_ERROR) return Fail("errCode == ZELERROR_NO_ERROR", rc);
  }
  const auto* record = static_cast<const std::uint8_t*>(all.GetData());
  if (!record) return ZELERROR_NO_ERROR;
  // The count comes from the record, so it is limited to the 32 entries read at most: 40 becomes
  // 32, and -1 becomes 0 and ends the search.
  const int count = std::clamp(Get<std::int32_t>(record, kEventCountAt), 0, 32);
  if (count == 0) return ZELERROR_NO_ERROR;
  if (!CZELErrorCtrlTbl::GetInstance()) return Fail("pErrorTbl != NULL", ZELERROR_NO_OBJECT);
  const std::uint32_t local = GetLocalIP();
  const auto* held_events = static_cast<const std::uint8_t*>(held.GetData());
  const int held_count = held_events ? held.GetDataCount() : 0;
  CZELVariant fresh;
  for (int i = 0; i < count; ++i) {
    // Events are 48 bytes each, so the third one (i = 2) starts 96 bytes after kEventsAt.
    const std::uint8_t* e = record + kEventsAt + static_cast<std::size_t>(i) * 48;
    SZELErrorControlInfo entry{};
    const int rc = LookupEventControl(Get<std::uint32_t>(e, 0), &entry);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // An event marked for its requester is dropped unless the address at offset 40 is this PC's
    // local address.
    if (entry.bForRequester && Get<std::uint32_t>(e, 40) != local) continue;
    bool known = false;
    for (int h = 0; h < held_count && !known; ++h) {
      const std::uint8_t* k = held_events + static_cast<std::size_t>(h) * 48;
      // Two events are the same when the words at offsets 0, 16 and 20 all agree; an equal first
      // word with a different one at 16 still counts as new.
      known = Get<std::uint32_t>(k, 0) == Get<std::uint32_t>(e, 0) && Get<std::uint32_t>(k, 16) == Get<std::uint32_t>(e, 16) &&
              Get<std::uint32_t>(k, 20) == Get<std::uint32_t>(e, 20);
    }
    if (known) continue;
    const int added = fresh.Add(ZELTag_PrinterStatus_Event, 48, 1, e);
    if (added != ZELERROR_NO_ERROR) return added;
  }
  if (fresh.GetDataCount() == 0) return ZELERROR_NO_ERROR;
  // The lock was released during the comparison, so the model has to be checked again.
  std::shared_lock lk(model_lock_);
  if (!model_) return ZELERROR_NO_OBJECT;
  const int rc = model_->Update(&fresh, set);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR", rc);
  return rc;
}

// The result of the collection is ignored on purpose of the call: whatever reached the set is
// sent, and a failure does not hold up StartPolling.
void CZELStatusPrinterManager::AnnounceNewEvents() {
  CZELStatusNotification set;
  CollectNewEvents(&set);
  if (!set.IsEmpty()) SendNotification(set);
}

void CZELStatusPrinterManager::DoPolling() {
  const std::int32_t printer = GetPrinterID();
  ZEL_TRACE_MSG("CZELStatusPrinterManager::DoPolling", "ID %d", printer);
  const std::uint32_t ip = GetCtrlPCIP();
  const auto mac = GetCtrlPCMacAddress();
  int rc = ZelGuard([&]() -> int {
    // Counted before the loop starts, because RegisterAtServer does nothing for a control PC
    // without users.
    AddServerUser(ip);
    auto set = std::make_unique<CZELStatusNotification>();
    int loop = PollingLoop(ip, mac, *set);
    // Must come before the unregistering, which is skipped while users remain. With two polled
    // printers the first to end takes the count from 2 to 1 and stays registered; the second takes
    // it to 0 and unregisters.
    ReleaseServerUser(ip);
    UnregisterAtServer(ip, mac);
    if (loop != ZELERROR_NO_ERROR) {
      ZEL_TRACE_WORD("errCode == ZELERROR_NO_ERROR", "bail2");
      return loop;
    }
    // Clients see the printer go off line when its polling ends.
    CZELVariant offline;
    const std::uint32_t zero = 0;
    loop = offline.Set(ZELTag_PrinterStatus_State, 4, 1, &zero);
    if (loop != ZELERROR_NO_ERROR) return loop;
    // Emptied so that the changes of the last round, already sent, do not go out again with the
    // off-line state.
    set->Clear();
    {
      std::shared_lock lk(model_lock_);
      if (!model_) return ZELERROR_NO_OBJECT;
      loop = model_->Update(&offline, set.get());
    }
    if (!set->IsEmpty()) SendNotification(*set);
    return loop;
  });
  TraceFormatW(512, L"ID %d End Polling %d", printer, rc);
}

// Returns ZELERROR_NO_ERROR only when stopped; a failed refresh, or a registration error that is
// not a network error, ends it with that code.
int CZELStatusPrinterManager::PollingLoop(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac,
                                          CZELStatusNotification& set) {
  std::uint32_t previous = GetStatusFlags();
  for (;;) {
    set.Clear();
    int rc = RefreshStatus(&set);
    if (rc != ZELERROR_NO_ERROR) return rc;
    // The request is cleared after the refresh, so UpdateStatus returns with the round done.
    // Taking the mutex before notifying ensures that a caller which has just tested the flag is
    // already asleep and gets the wake-up.
    if (update_request_.exchange(false)) {
      std::lock_guard lk(polling_mutex_);
      polling_cv_.notify_all();
    }
    const std::uint32_t flags = GetStatusFlags();
    std::chrono::milliseconds interval;
    {
      std::lock_guard lk(mode_mutex_);
      if (flags == 0) {
        mode_ = PollingMode::Offline;
        // Only the change to 0 drops the registration, so that it is made again when the printer
        // returns. A printer that stays off line does not undo the registration another printer of
        // the same control PC made.
        if (previous != 0) {
          std::lock_guard t(g_table_mutex);
          Table()[ip].registered = false;
        }
      } else if (mode_ != PollingMode::Printing) {
        mode_ = PollingMode::Normal;
      }
      interval = Interval();
    }
    if (flags != 0) {
      rc = RegisterAtServer(ip, mac);
      // A network error is tolerated: the entry stays unregistered, so the next round tries again.
      if (!(rc == ZELERROR_NO_ERROR || IsStatusNetworkError(rc))) {
        ZEL_TRACE_CHECK("errCode == ZELERROR_NO_ERROR || ZELC_IsNetworkError(errCode)", rc);
        return rc;
      }
    }
    previous = flags;
    std::unique_lock lk(polling_mutex_);
    // Tested before waiting as well, since RefreshStatus may itself have raised the flag in this
    // round.
    if (stop_) return ZELERROR_NO_ERROR;
    StationClock().WaitFor(polling_cv_, lk, interval,
                           [&] { return stop_ || update_request_.load(); });
    if (stop_) return ZELERROR_NO_ERROR;
  }
}

// Drops user counts and local addresses along with the registrations, so it belongs where no
// polling runs: a loop that finds no entry gets ZELERROR_STATE from RegisterAtServer and ends.
void CZELStatusPrinterManager::ClearConnectionTable() {
  std::lock_guard lk(g_table_mutex);
  Table().clear();
}

bool CZELStatusPrinterManager::IsClientRegistered(std::uint32_t control_pc) {
  std::lock_guard lk(g_table_mutex);
  // Uses find, unlike the accessors above, so that asking about an unknown control PC does not
  // create an entry.
  const auto it = Table().find(control_pc);
  return it != Table().end() && it->second.registered;
}

void CZELStatusPrinterManager::AddServerUser(std::uint32_t ip) {
  std::lock_guard lk(g_table_mutex);
  ++Table()[ip].users;
}

void CZELStatusPrinterManager::ReleaseServerUser(std::uint32_t ip) {
  std::lock_guard lk(g_table_mutex);
  --Table()[ip].users;
}

// Called every round, but contacts the control PC only while it is unregistered and has users. The
// table lock is held during the call, so two loops of one control PC cannot both register; other
// users of the table wait meanwhile.
int CZELStatusPrinterManager::RegisterAtServer(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac) {
  std::lock_guard lk(g_table_mutex);
  auto it = Table().find(ip);
  if (it == Table().end()) return Fail("itr != s_connectionTable.end()", ZELERROR_STATE);
  if (it->second.registered || it->second.users <= 0) return ZELERROR_NO_ERROR;
  auto client = Facade().GetComClient();
  if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  const ZELComTargetInfo target = Target(ip, mac);
  const ZELComClientRecord me{it->second.local_ip};
  const int rc = client->ZELCom_CIRegistClient(&target, &me);
  it->second.registered = rc == ZELERROR_NO_ERROR;
  return rc;
}

int CZELStatusPrinterManager::UnregisterAtServer(std::uint32_t ip, const std::array<std::uint8_t, 6>& mac) {
  std::lock_guard lk(g_table_mutex);
  auto it = Table().find(ip);
  if (it == Table().end()) return Fail("itr != s_connectionTable.end()", ZELERROR_STATE);
  if (!it->second.registered || it->second.users > 0) return ZELERROR_NO_ERROR;
  auto client = Facade().GetComClient();
  if (!client) return Fail("pComClient != NULL", ZELERROR_NO_OBJECT);
  const ZELComTargetInfo target = Target(ip, mac);
  const ZELComClientRecord me{it->second.local_ip};
  const int rc = client->ZELCom_CIUnRegistClient(&target, &me);
  // A failed call leaves the entry marked as registered, the reverse of the assignment in
  // RegisterAtServer.
  it->second.registered = rc != ZELERROR_NO_ERROR;
  return rc;
}
