/*
 * Keeps the state of one printer for the connected clients and passes their print, cancel, lock
 * and count requests to a shared request spooler. Connect creates the spooler on demand, and
 * Disconnect drops it with the last client unless told to keep it. Before requests go to the
 * server, the two stop flags and the live printer state are checked. Notices from the client
 * module come back through the CallBackClientIF methods, which first bring the spooler's request
 * states up to date and, for events and state changes, then call every connected client. Separate
 * locks guard the connections, spooler pointer, stop flags and status queries.
 */
#include "stationagent/cps_printer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/media_property.h"
#include "common/trace.h"
#include "common/variant.h"
#include "station/station_core.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_facade.h"
#include "stationagent/cps_rpc_server.h"
#include "stationagent/request_spooler.h"

using namespace zel;

namespace {

// PrintStop and PrintResume test this bit by name. CanSendRequestToServer and
// CallBackClientIFStateChange spell the same 0x100 out inside their own masks, so a change here
// has to be carried over to them.
constexpr std::uint32_t kStatePausing = 0x100;

// Failed step: trace the condition with the code.
int Failed(const char* cond, int code) {
  ZEL_TRACE_CHECK(cond, code);
  return code;
}

}  // namespace

// The printer number has no field of its own: it lives in nSerial of the record, and PrinterID
// reads it back from there.
CZELCPrinterBase::CZELCPrinterBase(std::uint32_t printer_id) {
  record_.nSerial = static_cast<std::int32_t>(printer_id);
}

CZELCPrinterBase::~CZELCPrinterBase() = default;

// Replaces the whole record, nSerial included. The caller must pass a record with this printer's
// own number, or PrinterID and every client module call made with it will address another printer.
int CZELCPrinterBase::SetPrinterInfo(const SZELPrinterInfo& info) {
  std::lock_guard lk(record_lock_);
  record_ = info;
  return ZELERROR_NO_ERROR;
}

const SZELPrinterInfo* CZELCPrinterBase::GetPrinterInfo() {
  std::lock_guard lk(record_lock_);
  return &record_;
}

std::uint32_t CZELCPrinterBase::PrinterID() { return static_cast<std::uint32_t>(GetPrinterInfo()->nSerial); }

CZELCPSPrinter::CZELCPSPrinter(std::uint32_t printer_id) : CZELCPrinterBase(printer_id) {}

// The spooler was built with a pointer to this printer, so it is let go first, while the media
// table and the other members still exist.
CZELCPSPrinter::~CZELCPSPrinter() {
  spooler_.reset();
  media_.reset();
}

// ---- connections ----

int CZELCPSPrinter::Connect(std::int32_t connection, bool event_reaction) {
  return ZelGuard([&]() -> int {
    int reacting = 0;
    {
      std::lock_guard lk(connection_lock_);
      // Counted before the new entry goes in, so 0 means that no earlier client reacts to events.
      // With one non-reacting client present, a second that does react still finds 0 and switches
      // the receiver on below; a third finds 1 and leaves it alone.
      reacting = GetEventReactionConnectionCount();
      if (connections_.count(connection)) {
        ZEL_TRACE_MSG("CZELCPSPrinter::Connect", "PSC$ !! Error. Printer Re Open(Connect).");
        return ZELERROR_STATE;
      }
      connections_[connection] = ConnectionEntry{connection, event_reaction};
      // The view is a second set of the connection numbers under its own lock. It lets IsConnected
      // answer while connection_lock_ is held for long calls to clients. Both sets must change
      // together, here and in Disconnect, and the locks are taken in this order in both places.
      std::lock_guard view(connection_view_lock_);
      connection_view_.insert(connection);
    }
    // From here on connection_lock_ is free again, so the creation steps and the client module
    // calls do not hold up other users of the connection map. Both Create methods do nothing when
    // their object exists, so later clients share what the first one made.
    int rc = CreateRequestSpooler();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    if (reacting == 0 && event_reaction) {
      rc = ZEL_ClientSetEventReceiver(PrinterID(), 1);
      if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    }
    rc = ZEL_ClientConnectPrinter(PrinterID());
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    rc = CreateMediaProperty();
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    return ZELERROR_NO_ERROR;
  });
}

// The connection lock is held to the end, so the count of reacting clients cannot change between
// the two readings. Callers must not hold that lock already, which is why CheckClientConnection
// releases it first. An unknown connection gives ZELERROR_STATE and changes nothing.
int CZELCPSPrinter::Disconnect(std::int32_t connection, bool keep_spooler) {
  return ZelGuard([&]() -> int {
    std::lock_guard lk(connection_lock_);
    const int before = GetEventReactionConnectionCount();
    auto it = connections_.find(connection);
    if (it == connections_.end()) {
      ZEL_TRACE_MSG("CZELCPSPrinter::Disconnect", "PSC$ !! Error. Printer Re Close(Disconnect).");
      return ZELERROR_STATE;
    }
    connections_.erase(it);
    {
      std::lock_guard view(connection_view_lock_);
      connection_view_.erase(connection);
    }
    // With keep_spooler the spooler outlives its last client, so work already taken over from a
    // lost client can still go on.
    if (!keep_spooler && connections_.empty()) DeleteRequestSpooler();
    int rc = ZELERROR_NO_ERROR;
    // The receiver is changed only when the last reacting client leaves, that is when the count
    // goes from 1 to 0. If a client that does not react leaves, the count stays as it was and no
    // call is made.
    if (before == 1 && GetEventReactionConnectionCount() == 0) rc = ZEL_ClientSetEventReceiver(PrinterID(), 2);
    ClearEventReactionInfo(connection);
    return rc;
  });
}

int CZELCPSPrinter::GetConnectionCount() {
  std::lock_guard lk(connection_lock_);
  return static_cast<int>(connections_.size());
}

int CZELCPSPrinter::GetEventReactionConnectionCount() {
  // Counted without a lock of its own: callers hold the connection lock or
  // accept a count that may change at once.
  return static_cast<int>(
      std::count_if(connections_.begin(), connections_.end(), [](const auto& e) { return e.second.event_reaction; }));
}

// Reads the view and not the map, so it does not wait for a client call running under
// connection_lock_.
bool CZELCPSPrinter::IsConnected(std::int32_t connection) {
  std::lock_guard lk(connection_view_lock_);
  return connection_view_.count(connection) != 0;
}

// Takes no lock itself, so the caller must hold connection_lock_ while the map is walked. The
// result is a copy and stays usable after the lock is released.
std::vector<std::int32_t> CZELCPSPrinter::ConnectionIDs() {
  std::vector<std::int32_t> ids;
  for (const auto& e : connections_) ids.push_back(e.first);
  return ids;
}

// Works in two passes. The first calls each client under the connection lock, lets the spooler
// recover the work of those that do not answer, and notes their numbers. The second disconnects
// them after the lock is released, because Disconnect takes it itself. The spooler is kept even if
// no client remains.
int CZELCPSPrinter::CheckClientConnection() {
  return ZelGuard([&]() -> int {
    std::vector<std::int32_t> gone;
    {
      std::lock_guard lk(connection_lock_);
      for (std::int32_t id : ConnectionIDs()) {
        const int rc = CZELCPSRPCServer::CallAlive(id, static_cast<std::int32_t>(PrinterID()));
        if (rc == ZELERROR_NO_ERROR) continue;
        ZEL_TRACE_MSG("CZELCPSPrinter::CheckClientConnection", "PSC$ Client Connection Lost. ConnectionID[%d] nRet[%d]",
                      id, rc);
        if (auto s = Spooler()) s->RecoverClientDisconnect(id);
        gone.push_back(id);
      }
    }
    for (std::int32_t id : gone) Disconnect(id, true);
    return ZELERROR_NO_ERROR;
  });
}

// ---- queue and request forwarders ----

bool CZELCPSPrinter::IsQueueLocked() {
  // The forwarders in this group work on a shared copy of the spooler pointer. The spooler
  // therefore lives until the call ends, even if the last client disconnects meanwhile and
  // DeleteRequestSpooler empties the member.
  auto s = Spooler();
  return s && s->GetLockedTaskID() != 0;
}

std::int32_t CZELCPSPrinter::GetLockedTaskID() {
  auto s = Spooler();
  return s ? s->GetLockedTaskID() : 0;
}

int CZELCPSPrinter::LockPrinterQue(std::int32_t connection, std::int32_t task_id) {
  auto s = Spooler();
  return s ? s->Lock(connection, task_id) : ZELERROR_STATE;
}

int CZELCPSPrinter::UnLockPrinterQue(std::int32_t connection, std::int32_t task_id) {
  auto s = Spooler();
  return s ? s->Unlock(connection, task_id) : ZELERROR_STATE;
}

int CZELCPSPrinter::MoveUpSorterTray(std::int32_t connection, std::int32_t task_id) {
  auto s = Spooler();
  return s ? s->SetRequestToMoveUpSorterTray(connection, task_id) : ZELERROR_STATE;
}

int CZELCPSPrinter::UpdateRequestStatusAtProductStart(const SZELPrintProgressInfo* record) {
  auto s = Spooler();
  return s ? s->UpdateRequestStatusAtProductStart(record) : ZELERROR_STATE;
}

int CZELCPSPrinter::UpdateRequestStatusAtPrintProgress(const SZELPrintProgressInfo* record) {
  auto s = Spooler();
  return s ? s->UpdateRequestStatusAtPrintProgress(record) : ZELERROR_STATE;
}

int CZELCPSPrinter::UpdateRequestStatusAtCancel(const void* record) {
  auto s = Spooler();
  return s ? s->UpdateRequestStatusAtCancel(record) : ZELERROR_STATE;
}

int CZELCPSPrinter::UpdateRequestStatusAtNGRetryEffective() {
  ZEL_TRACE_IN("CZELCPSPrinter::UpdateRequestStatusAtNGRetryEffective");
  auto s = Spooler();
  return s ? s->UpdateRequestStatusAtNGRetryEffective() : ZELERROR_STATE;
}

int CZELCPSPrinter::UpdateRequestStatusAtAbnormalTerminate() {
  ZEL_TRACE_IN("CZELCPSPrinter::UpdateRequestStatusAtAbnormalTerminate");
  auto s = Spooler();
  if (!s) return ZELERROR_STATE;
  // Pages and cancels still waiting for the asynchronous workers are dropped before the spooler
  // changes its request states, so that they are not sent for requests that have been ended.
  // Without a spooler the method has returned already and the waiting entries stay.
  RemoveAllSendPageDataInfoAsync();
  RemoveAllCancelInfoAsync();
  return s->UpdateRequestStatusAtAbnormalTerminate();
}

int CZELCPSPrinter::UpdateRequestStatusAtServerRestart() {
  ZEL_TRACE_IN("CZELCPSPrinter::UpdateRequestStatusAtServerRestart");
  // No job of the old server is paused any more.
  SetRecieveNotifyPrintStop(false);
  auto s = Spooler();
  // Having no spooler counts as success here, unlike in the neighbouring methods: with no requests
  // held there is nothing to end, and the boot notice must not be reported as failed. The pause
  // flag has been cleared by then in either case.
  if (!s) return ZELERROR_NO_ERROR;
  int ended = 0;
  const int rc = s->UpdateRequestStatusAtServerRestart(&ended);
  ZEL_TRACE_MSG("CZELCPSPrinter::UpdateRequestStatusAtServerRestart", "PSC$ Tasks ended by the restart [%d]", ended);
  return rc;
}

int CZELCPSPrinter::DeleteCompletedTask() {
  auto s = Spooler();
  return s ? s->DeleteCompletedTask() : ZELERROR_STATE;
}

bool CZELCPSPrinter::HasTasks() {
  // Holds the lock during the whole query instead of copying the pointer, so the spooler cannot be
  // replaced or removed until the answer is there.
  std::lock_guard lk(task_query_lock_);
  return spooler_ && spooler_->HasTasks();
}

int CZELCPSPrinter::SendRequestToServer() {
  auto s = Spooler();
  if (!s) return ZELERROR_STATE;
  // Being held back is not an error. The caller gets the same code whether the spooler was asked
  // to send or the printer cannot take requests now, so success does not prove that anything went
  // out.
  if (!CanSendRequestToServer()) return ZELERROR_NO_ERROR;
  return s->SendRequestToServer();
}

// ---- printer status ----

std::uint32_t CZELCPSPrinter::GetPrinterState() {
  // The whole status query runs under state_lock_, so callers wait for one another here. The
  // result 0 stands for a state that could not be read, and callers must treat it as unknown.
  std::lock_guard lk(state_lock_);
  CZELVariant variant;
  variant.SetTag(cpstag::kState);
  const int rc = ZEL_ClientGetStatus(PrinterID(), &variant);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
    return 0;
  }
  // The size must be exactly four bytes, for example one item of 4 or four items of 1. Any other
  // shape is refused before the copy, which would otherwise read past the data or take only a part
  // of it.
  if (variant.GetDataSize() * variant.GetDataCount() != static_cast<int>(sizeof(std::uint32_t)) || !variant.GetData()) {
    ZEL_TRACE_WORD("(variant.GetDataSize() * variant.GetDataCount()) == sizeof(ZELPrinterState)", "error");
    return 0;
  }
  std::uint32_t state = 0;
  std::memcpy(&state, variant.GetData(), sizeof state);
  return state;
}

bool CZELCPSPrinter::CanSendRequestToServer() {
  // The two flags are tested first because they are held locally, while the printer state costs a
  // call to the client module. Our own stop and a pause reported by the server are separate flags,
  // and either one is enough to hold requests back.
  if (IsPrintStopRequestOfSelf()) {
    ZEL_TRACE_MSG("CZELCPSPrinter::CanSendRequestToServer",
                  "PSC$ Don't Send Request To Server. -> IsPrintStopRequestOfSelf()");
    return false;
  }
  if (IsRecieveNotifyPrintStop()) {
    ZEL_TRACE_MSG("CZELCPSPrinter::CanSendRequestToServer",
                  "PSC$ Don't Send Request To Server. -> IsRecieveNotifyPrintStop()");
    return false;
  }
  const std::uint32_t state = GetPrinterState();
  // A request may go only if the state is known and none of the blocking bits is set: the low
  // three bits, 0x100, 0x40000000 and 0x80000000. State 0x10 passes; 0x110 is held back by 0x100,
  // and 0x12 by the low bits.
  if (state == 0 || (state & 0x7u) != 0 || (state & 0xC0000100u) != 0) {
    ZEL_TRACE_MSG("CZELCPSPrinter::CanSendRequestToServer", "PSC$ Don't Send Request To Server. -> ServerStatus[%x]",
                  state);
    return false;
  }
  return true;
}

bool CZELCPSPrinter::CanSendEventReaction() { return CanSendCancel(); }

// Weaker on purpose of use than the test for print requests: any readable state will do, so a
// cancel or an event reply can still go to a paused printer.
bool CZELCPSPrinter::CanSendCancel() { return GetPrinterState() != 0; }

bool CZELCPSPrinter::IsPrintStopRequestOfSelf() {
  std::lock_guard lk(self_stop_lock_);
  return self_stop_;
}

void CZELCPSPrinter::SetPrintStopRequestOfSelf(bool flag) {
  std::lock_guard lk(self_stop_lock_);
  self_stop_ = flag;
}

bool CZELCPSPrinter::IsRecieveNotifyPrintStop() {
  std::lock_guard lk(notified_stop_lock_);
  return notified_stop_;
}

void CZELCPSPrinter::SetRecieveNotifyPrintStop(bool flag) {
  std::lock_guard lk(notified_stop_lock_);
  notified_stop_ = flag;
}

// The tag already set in the variant selects what is asked for, so the caller sets it before the
// call, as the queries in this class do. The connection number is not used.
int CZELCPSPrinter::GetStatusByTag(std::int32_t, CZELVariant* variant) {
  if (!variant) return ZELERROR_PARAMETER;
  const int rc = ZEL_ClientGetStatus(PrinterID(), variant);
  if (rc != ZELERROR_NO_ERROR) ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
  return rc;
}

int CZELCPSPrinter::GetStatusByTagEx(std::int32_t connection, CZELVariant* variant) {
  return GetStatusByTag(connection, variant);
}

int CZELCPSPrinter::GetTag1010Item(SZELPrinterOptionInfo* out) {
  if (!out) return ZELERROR_PARAMETER;
  CZELVariant variant;
  variant.SetTag(cpstag::kOption);
  const int rc = ZEL_ClientGetStatus(PrinterID(), &variant);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  // Data that is missing or too short leaves the output untouched, yet the call still succeeds.
  // Callers therefore have to fill the record with defaults first.
  if (variant.GetData() && variant.GetDataSize() * variant.GetDataCount() >= static_cast<int>(sizeof *out))
    std::memcpy(out, variant.GetData(), sizeof *out);
  return ZELERROR_NO_ERROR;
}

bool CZELCPSPrinter::IsNoPaperSourceRefused() {
  // Starts from zeros and ignores the return code. If the query fails or brings too little data,
  // the byte stays 0, which differs from 1, and a page without a paper source is refused.
  SZELPrinterOptionInfo item{};
  GetTag1010Item(&item);
  return item.byValues[5] != 1;
}

int CZELCPSPrinter::GetEventInfoList(std::vector<SZELEventInfo>& out) {
  return ZelGuard([&]() -> int {
    out.clear();
    CZELVariant variant;
    variant.SetTag(cpstag::kEvents);
    const int rc = ZEL_ClientGetStatus(PrinterID(), &variant);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    // Records of another size, or no data at all, give an empty list with a success code, since rc
    // is ZELERROR_NO_ERROR at this point. The list was cleared at the start, so no old events
    // remain in it.
    if (variant.GetDataSize() != static_cast<int>(sizeof(SZELEventInfo)) || !variant.GetData()) return rc;
    const auto* events = static_cast<const SZELEventInfo*>(variant.GetData());
    out.assign(events, events + variant.GetDataCount());
    return ZELERROR_NO_ERROR;
  });
}

bool CZELCPSPrinter::HasAbnormalTerminateEvent() {
  std::lock_guard lk(abnormal_event_lock_);
  return FindAbnormalEvent(true);
}

bool CZELCPSPrinter::HasNGRetryEvent() {
  std::lock_guard lk(abnormal_event_lock_);
  return FindAbnormalEvent(false);
}

// Sorts current events by their rule in the error table. With retry_invalid set it looks for an
// event whose rule has bInvalidAutoRetry; otherwise for one with neither bInvalidAutoRetry nor
// bAutoRecovery. Events with type bit 0x8 match neither search. CallBackClientIFPrinterEvent
// applies the same split to incoming events, so the two have to stay in step. An exception or a
// failed list query counts as not found.
bool CZELCPSPrinter::FindAbnormalEvent(bool retry_invalid) {
  try {
    std::vector<SZELEventInfo> events;
    const int err = GetEventInfoList(events);
    if (err != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nErr == ZELERROR_NO_ERROR", err);
      return false;
    }
    for (const SZELEventInfo& e : events) {
      SZELErrorControlInfo entry{};
      const int rc = CZELErrorCtrlTbl::GetInstance()->Get(e.eID, entry);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
        return false;
      }
      if (e.eType & 0x8) continue;
      if (retry_invalid && entry.bInvalidAutoRetry) {
        ZEL_TRACE_MSG("CZELCPSPrinter::FindAbnormalEvent", "PSC$ Found Happen AbnormalEvent 1. stEventInfo.eID[%d]",
                      e.eID);
        return true;
      }
      if (!retry_invalid && !entry.bInvalidAutoRetry && !entry.bAutoRecovery) {
        ZEL_TRACE_MSG("CZELCPSPrinter::FindAbnormalEvent", "PSC$ Found Happen AbnormalEvent 2. stEventInfo.eID[%d]",
                      e.eID);
        return true;
      }
    }
  } catch (...) {
  }
  return false;
}

int CZELCPSPrinter::PrinterIsSelfOperation(std::int32_t, bool* out) {
  if (!out) return ZELERROR_PARAMETER;
  return ZelGuard([&]() -> int {
    // The tests run in a fixed order and stop at the first yes: the client address the server
    // reports, then a locked queue, then unfinished tasks. With no client connected the answer is
    // no, without asking the server. If the status query fails, the output is not written.
    if (GetConnectionCount() == 0) {
      *out = false;
      return ZELERROR_NO_ERROR;
    }
    CZELVariant variant;
    variant.SetTag(cpstag::kStatusAll);
    const int rc = ZEL_ClientGetStatus(PrinterID(), &variant);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
    if (variant.GetData() &&
        variant.GetDataSize() * variant.GetDataCount() >= static_cast<int>(sizeof(SZELStatusInfo))) {
      const auto* status = static_cast<const SZELStatusInfo*>(variant.GetData());
      const std::uint32_t self =
          CZELCPSFacade::GetIPAddressOfSelf(static_cast<std::uint32_t>(status->stPrinterInfo.nSerial));
      if (self != 0) {
        *out = self == static_cast<std::uint32_t>(status->nClientIP);
        if (*out) {
          ZEL_TRACE_MSG("CZELCPSPrinter::PrinterIsSelfOperation",
                        "PSC$ PrinterIsSelfOperation() GetIPAddressOfSelf() == pALLStatus->nClientIP");
          return ZELERROR_NO_ERROR;
        }
      }
    }
    *out = IsQueueLocked();
    if (*out) {
      ZEL_TRACE_MSG("CZELCPSPrinter::PrinterIsSelfOperation",
                    "PSC$ PrinterIsSelfOperation() Now RequestSpooler Locking.");
      return ZELERROR_NO_ERROR;
    }
    if (Spooler()) {
      *out = HasTasks();
      if (*out)
        ZEL_TRACE_MSG("CZELCPSPrinter::PrinterIsSelfOperation",
                      "PSC$ PrinterIsSelfOperation() Found Uncomplete Request.");
    }
    return ZELERROR_NO_ERROR;
  });
}

int CZELCPSPrinter::GetPrintCountInformation(std::int32_t, std::int32_t* unsent, std::int32_t* server_queue,
                                             std::int32_t* in_printer, std::int32_t* total) {
  if (!unsent || !server_queue || !in_printer || !total) return ZELERROR_PARAMETER;
  auto spooler = Spooler();
  if (!spooler) return ZELERROR_STATE;
  return ZelGuard([&]() -> int {
    *unsent = *server_queue = *in_printer = *total = 0;
    std::int32_t unprinted = 0, received = 0, sent = 0;
    int rc = spooler->CountPendingCopies(unsent, &unprinted);
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
    } else {
      CZELVariant variant;
      variant.SetTag(cpstag::kProgress);
      rc = ZEL_ClientGetStatus(PrinterID(), &variant);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
      } else {
        if (variant.GetData() &&
            variant.GetDataSize() * variant.GetDataCount() >= static_cast<int>(sizeof(SZELPrintProgressInfo))) {
          const auto* progress = static_cast<const SZELPrintProgressInfo*>(variant.GetData());
          received = progress->nReceivedImageCount;
          sent = progress->nSentImageCount;
          *server_queue = (received + sent < unprinted && unprinted != 0) ? unprinted - sent : received;
          *in_printer = sent;
        }
        *total = *unsent + unprinted;
      }
    }
    ZEL_TRACE_MSG("CZELCPSPrinter::GetPrintCountInformation",
                  "PSC$ PrtID[%d]: out_pInClientQueUnsendCount[%d] out_pInServerQue[%d] out_pInPrinterProcess[%d] "
                  "out_pClientTotal[%d] / nReceivedImageCount[%d] nSentImageCount[%d] nUnPrintCount[%d]",
                  static_cast<int>(PrinterID()), *unsent, *server_queue, *in_printer, *total, received, sent,
                  unprinted);
    return rc;
  });
}

int CZELCPSPrinter::GetPageInformation(std::int32_t, std::int32_t page_id, CZELVariant* variant) {
  auto spooler = Spooler();
  if (!spooler) return ZELERROR_STATE;
  // The variant serves as both request and answer, so its tag is checked before Clear empties it
  // and Set writes the single status value.
  if (!variant || variant->GetTag() != cpstag::kPageStatus) return ZELERROR_PARAMETER;
  std::int32_t status = 0;
  int rc = spooler->GetPageStatus(page_id, &status);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  variant->Clear();
  rc = variant->Set(cpstag::kPageStatus, sizeof status, 1, &status);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  return ZELERROR_NO_ERROR;
}

// ---- print requests ----

int CZELCPSPrinter::PrintPage(std::int32_t connection, std::int32_t task_id, std::int32_t page_id,
                              std::int32_t paper_source, std::int32_t magazine_id, std::int32_t quality,
                              std::int32_t paper_kind, std::int32_t paper_type, std::int32_t width, std::int32_t height,
                              std::int32_t width_mm, std::int32_t height_mm, const SZELPagePrintInfo* page,
                              std::int32_t image_kind, const char16_t* image_name, std::int32_t image_offset) {
  auto spooler = Spooler();
  if (!spooler) return ZELERROR_STATE;
  return ZelGuard([&]() -> int {
    // Paper source 0 passes only if the printer's option record allows it. The test comes before
    // the spooler is touched, so a refused page leaves no request behind.
    if (paper_source == 0 && IsNoPaperSourceRefused()) return ZELERROR_PARAMETER;
    const std::int32_t chosen = GetJustMediaQuality(paper_kind, quality);
    return spooler->SetRequestToPrintPage(connection, task_id, page_id, paper_source, magazine_id, chosen, paper_kind,
                                          paper_type, width, height, width_mm, height_mm, page, image_kind, image_name,
                                          image_offset);
  });
}

int CZELCPSPrinter::PrintCancel(std::int32_t connection, std::int32_t task_id, std::int32_t page_id, bool retry_later) {
  return ZelGuard([&]() -> int {
    // Lets one cancel run at a time for this printer, from the spooler's answer to the entry in
    // the waiting list.
    std::lock_guard lk(print_cancel_lock_);
    auto spooler = Spooler();
    if (!spooler) return ZELERROR_STATE;
    ZEL_TRACE_MSG("CZELCPSPrinter::PrintCancel",
                  "PSC$    PrintCancel() in_nConnectionID[%d] in_nTaskID[%d] in_nClientUniquePageID[%d]", connection,
                  task_id, page_id);
    int rc = spooler->SetRequestToCancel(connection, task_id, page_id);
    // A rejected request, a communication failure or a cancel that has to come later is put aside
    // when the caller allows it. The return code is then that of the queuing, so success can mean
    // that the cancel is only waiting. With retry_later false the spooler's own code goes back
    // unchanged.
    if (retry_later &&
        (rc == ZELERROR_PS_REJECT_REQUEST || IsCommunicationFailure(rc) || rc == ZELERROR_CPS_CANCEL_LATER)) {
      rc = AddCancelInfoAsync(CancelEntry{connection, task_id, page_id});
    }
    return rc;
  });
}

int CZELCPSPrinter::PrintStop(std::int32_t) {
  // A printer that is already pausing needs no further command. The own-stop flag is left as it
  // is, so a pause that came from elsewhere does not become ours, and PrintResume will refuse to
  // lift it.
  if (GetPrinterState() & kStatePausing) return ZELERROR_NO_ERROR;
  char16_t product[64] = {};
  char16_t text[512] = {};
  const int rc = ZEL_ClientCtrlPrintStatus(PrinterID(), product, 1, 0, text);
  if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  // Set only after the server accepted the stop. From now on CanSendRequestToServer holds requests
  // back, even before the printer state shows the pause.
  SetPrintStopRequestOfSelf(true);
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::PrintResume(std::int32_t) {
  // Only a pause made by our own stop may be lifted; otherwise the caller gets
  // ZELERROR_CPS_NOT_SELF_STOP. If the pausing bit is not set, no command is sent and only the
  // flag is cleared. When the command fails the flag stays, so the resume can be tried again.
  if (GetPrinterState() & kStatePausing) {
    if (!IsPrintStopRequestOfSelf()) {
      ZEL_TRACE_WORD("IsPrintStopRequestOfSelf()", "error");
      return ZELERROR_CPS_NOT_SELF_STOP;
    }
    char16_t product[64] = {};
    char16_t text[512] = {};
    const int rc = ZEL_ClientCtrlPrintStatus(PrinterID(), product, 2, 0, text);
    if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
  }
  SetPrintStopRequestOfSelf(false);
  return ZELERROR_NO_ERROR;
}

// ---- media ----

CMediaProperty* CZELCPSPrinter::GetMediaProperty() { return media_.get(); }

int CZELCPSPrinter::CreateMediaProperty() {
  if (media_) return ZELERROR_NO_ERROR;
  media_.reset(new (std::nothrow) CMediaProperty(kMediaSideOperator, nullptr));
  if (!media_) return Failed("m_pMediaProperty != NULL", ZELERROR_MEMORY);
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::DeleteMediaProperty() {
  media_.reset();
  return ZELERROR_NO_ERROR;
}

// Keeps the wanted quality if the paper kind supports it and otherwise takes the last one in the
// supported list. With a list of 1, 3, 5, a wish of 3 stays 3 and a wish of 4 becomes 5. Without a
// media table, with an empty list or after an error the wish goes through unchanged, so this step
// never makes a print request fail.
std::int32_t CZELCPSPrinter::GetJustMediaQuality(std::int32_t paper_kind, std::int32_t quality) {
  std::int32_t chosen = quality;
  try {
    CMediaProperty* media = GetMediaProperty();
    std::uint32_t count = 0;
    int err = media ? media->GetSupportQualityNum(paper_kind, count) : ZELERROR_NO_OBJECT;
    if (err != ZELERROR_NO_ERROR) {
      if (media) ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", err);
    } else if (count > 0) {
      std::vector<std::int32_t> list(count);
      err = media->GetSupportQuality(paper_kind, count, list.data());
      if (err != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", err);
      } else if (std::find(list.begin(), list.end(), quality) == list.end()) {
        chosen = list.back();
      }
    }
  } catch (...) {
    chosen = quality;
  }
  ZEL_TRACE_MSG("CZELCPSPrinter::GetJustMediaQuality", "PSC$ in_ePaperKind[%d] in_eQuality[%d] OUT:eQuality[%d]",
                paper_kind, quality, chosen);
  return chosen;
}

// ---- spooler ----

int CZELCPSPrinter::CreateRequestSpooler() {
  std::lock_guard lk(task_query_lock_);
  if (spooler_) return ZELERROR_NO_ERROR;
  // Plain new with nothrow is used so that a lack of memory for the spooler object shows as a null
  // pointer and becomes ZELERROR_MEMORY below.
  spooler_ = std::shared_ptr<CZELCPSRequestSpooler>(new (std::nothrow) CZELCPSRequestSpooler(this));
  if (!spooler_) return Failed("m_pRequestSpooler != NULL", ZELERROR_MEMORY);
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::DeleteRequestSpooler() {
  // The pointer is moved out under the lock and released after it, so the spooler's destructor
  // does not run while task_query_lock_ is held by this method. If a forwarder still has a copy,
  // the spooler lives until that copy goes too.
  std::shared_ptr<CZELCPSRequestSpooler> gone;
  {
    std::lock_guard lk(task_query_lock_);
    gone.swap(spooler_);
  }
  return ZELERROR_NO_ERROR;
}

std::shared_ptr<CZELCPSRequestSpooler> CZELCPSPrinter::Spooler() {
  std::lock_guard lk(task_query_lock_);
  return spooler_;
}

// ---- notices of the client module ----

int CZELCPSPrinter::CallBackClientIFPrinterEvent(const SZELEventInfo& event, bool on) {
  return ZelGuard([&]() -> int {
    // Without clients the event is dropped completely, and the request states are not touched
    // either.
    if (GetConnectionCount() == 0) return ZELERROR_NO_ERROR;
    if (on) {
      SZELErrorControlInfo entry{};
      const int rc = CZELErrorCtrlTbl::GetInstance()->Get(event.eID, entry);
      if (rc != ZELERROR_NO_ERROR) {
        // Without a rule the request states stay as they are; the clients
        // still hear of the event.
        ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
      } else if ((event.eType & 0x8) == 0) {
        int update = ZELERROR_NO_ERROR;
        if (entry.bInvalidAutoRetry)
          update = UpdateRequestStatusAtAbnormalTerminate();
        else if (!entry.bAutoRecovery)
          update = UpdateRequestStatusAtNGRetryEffective();
        if (update != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", update);
      }
    }
    // Every client hears of the event, also after one failed.
    int first = ZELERROR_NO_ERROR;
    // Taken only now, after the request states are updated, and held during the client calls so
    // that no connection is added or removed on the way. The first error is the one returned.
    std::lock_guard lk(connection_lock_);
    for (std::int32_t id : ConnectionIDs()) {
      ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFPrinterEvent",
                    "PSC$ To Client Callback - PrinterEvent ConnectionID[%d] eID[%d] bOn[%d]", id, event.eID, on);
      const int rc = CZELCPSRPCServer::CallPrinterEvent(id, static_cast<std::int32_t>(PrinterID()), on, event);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
        if (first == ZELERROR_NO_ERROR) first = rc;
      }
    }
    return first;
  });
}

int CZELCPSPrinter::CallBackClientIFStateChange(const SZELStatusInfo& status0, const SZELStatusInfo& status1) {
  return ZelGuard([&]() -> int {
    // Printable and neither printing, paused nor stopped by an event: no
    // page it took is in the printer any more, and a page canceled there
    // alone that it never reported was left out.
    constexpr std::uint32_t kPrintable = 0x10, kBusy = 0x40 | 0x80 | 0x100 | 0x80000000u;
    // Only the first status record is tested. The busy bits combine to 0x800001C0, so 0x10 counts
    // as idle, while 0x50 and 0x110 do not. This runs before the connection count is checked,
    // because a spooler kept after its last client was lost still needs to hear that the printer
    // is idle.
    if ((status0.ePrinterStatus & kPrintable) && !(status0.ePrinterStatus & kBusy)) {
      if (auto spooler = Spooler()) spooler->UpdateRequestStatusAtServerIdle();
    }
    if (GetConnectionCount() == 0) return ZELERROR_NO_ERROR;
    int first = ZELERROR_NO_ERROR;
    std::lock_guard lk(connection_lock_);
    for (std::int32_t id : ConnectionIDs()) {
      ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFStateChange",
                    "PSC$ To Client Callback - StateChange ConnectionID[%d] Status[%x/%x]", id, status0.ePrinterStatus,
                    status1.ePrinterStatus);
      const int rc = CZELCPSRPCServer::CallStateChange(id, static_cast<std::int32_t>(PrinterID()), status0, status1);
      if (rc != ZELERROR_NO_ERROR) {
        ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", rc);
        if (first == ZELERROR_NO_ERROR) first = rc;
      }
    }
    return first;
  });
}

int CZELCPSPrinter::CallBackClientIFReplyNotify(const CZELVariant* variant) {
  if (!variant) return ZELERROR_CPS_INVALID_NOTICE;
  return ZelGuard([&]() -> int {
    // The total size in bytes is what the cases below compare with their record, so the split into
    // item size and count does not matter. A wrong size gives ZELERROR_PARAMETER.
    const int bytes = variant->GetDataSize() * variant->GetDataCount();
    switch (variant->GetTag()) {
      case cpstag::kJobStart: {
        if (bytes != static_cast<int>(sizeof(SZELPrintProgressInfo)))
          return Failed("pVariant->GetDataCount() * pVariant->GetDataSize() == sizeof(SZELPrintProgressInfo)",
                        ZELERROR_PARAMETER);
        SZELPrintProgressInfo record{};
        std::memcpy(&record, variant->GetData(), sizeof record);
        const int rc = UpdateRequestStatusAtProductStart(&record);
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        // The last place is forced to zero so that the loop below ends inside the array even if
        // the sender filled it. Characters from 0x80 up become a question mark, as the trace takes
        // narrow text.
        record.szProductID[63] = 0;
        std::string id;
        for (const char16_t* p = record.szProductID; *p; ++p) id.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_Start] [%s]", id.c_str());
        return ZELERROR_NO_ERROR;
      }
      case cpstag::kJobProgress: {
        if (bytes != static_cast<int>(sizeof(SZELPrintProgressInfo)))
          return Failed("pVariant->GetDataCount() * pVariant->GetDataSize() == sizeof(SZELPrintProgressInfo)",
                        ZELERROR_PARAMETER);
        if (!variant->GetData()) return Failed("pProgressInfo != NULL", ZELERROR_CPS_INVALID_NOTICE);
        SZELPrintProgressInfo record{};
        std::memcpy(&record, variant->GetData(), sizeof record);
        // Done on the local copy, so the notice itself stays unchanged. The spooler receives this
        // copy with the file name already terminated.
        record.szPageFileName[63] = 0;
        std::string name;
        for (const char16_t* p = record.szPageFileName; *p; ++p)
          name.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_Progress] [%s] [%d/%d]", name.c_str(),
                      record.nCopiesPrinted, record.nCopiesToPrint);
        const int rc = UpdateRequestStatusAtPrintProgress(&record);
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        return ZELERROR_NO_ERROR;
      }
      // The end of a job is only traced; the request states follow from the progress, cancel and
      // idle notices.
      case cpstag::kJobEnd:
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_End]");
        return ZELERROR_NO_ERROR;
      case cpstag::kJobPause:
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_Pause]");
        // From here CanSendRequestToServer holds requests back until a resume or a server boot
        // notice clears the flag.
        SetRecieveNotifyPrintStop(true);
        return ZELERROR_NO_ERROR;
      case cpstag::kJobResume:
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_Resume]");
        SetRecieveNotifyPrintStop(false);
        return ZELERROR_NO_ERROR;
      case cpstag::kJobCancel: {
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify",
                      "PSC$ From Server Notify - [ZELTag_JobNotifyType_Cancel]");
        if (bytes != kZELPrintCancelInfoSize)
          return Failed("pVariant->GetDataCount() * pVariant->GetDataSize() == sizeof(SZELPrintCancelInfo)",
                        ZELERROR_PARAMETER);
        if (!variant->GetData()) return Failed("pCancelInfo != NULL", ZELERROR_CPS_INVALID_NOTICE);
        // The client module's status is refreshed before the cancel is applied. If the refresh
        // fails, the request states stay untouched and the error is returned.
        int rc = ZEL_ClientUpdateStatus(PrinterID());
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        // The record is handed on as a pointer into the variant and is not copied here, so it can
        // be relied on only during this call.
        rc = UpdateRequestStatusAtCancel(variant->GetData());
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        return ZELERROR_NO_ERROR;
      }
      case cpstag::kServerBoot: {
        ZEL_TRACE_MSG("CZELCPSPrinter::CallBackClientIFReplyNotify", "PSC$ From Server Notify - [BootSystem]");
        const int rc = UpdateRequestStatusAtServerRestart();
        if (rc != ZELERROR_NO_ERROR) return Failed("nRet == ZELERROR_NO_ERROR", rc);
        return ZELERROR_NO_ERROR;
      }
      // Notices with other tags are accepted without effect, so a kind not handled here is not
      // reported as an error.
      default:
        return ZELERROR_NO_ERROR;
    }
  });
}
