// The printer unit's events: the events its printer raised and holds, the
// event section of the status record, the operator's replies, and sending
// new events and warnings to the operator PCs. The event lock guards the
// held events and the new-event list; it is taken before the status lock.
// Notifications go out after the event lock is released.
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "common/working_record_file.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/products/print_job.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;
// GetEventOccurred and ReplyEvent return ZELERROR_PS_NO_EVENT_HELD, whose value is also that of
// ZELERROR_BAD_FRAME. The build stops if one of the two changes alone; the number by itself cannot
// tell the two conditions apart.
static_assert(int{ZELERROR_PS_NO_EVENT_HELD} == int{zel::ZELERROR_BAD_FRAME});

namespace {

constexpr std::int32_t kInnerSleep1 = 224;
constexpr std::int32_t kInnerSleep2 = 225;

bool IsPaperEnd(std::int32_t id) { return id == ZELEvent_PaperEndUpper || id == ZELEvent_PaperEndLower; }
// NotifyNewEvents sends these two in the event round even when they carry the keep-on flag, and
// SetEventOccurred and ReplyEvent put them to the state machine whatever that flag says.
bool IsPaperFeedEvent(std::int32_t id) { return id == 2106 || id == 2107; }
bool IsWarning(const PSEventRecord& r) { return (r.nFlags & ZELEventType_KeepOn) != 0; }

// The colour indexes whose replace flag adds a bit to event 2350.
std::int32_t CartridgeBits(const PSCounterEntry (&cartridges)[6]) {
  // The table is indexed by nValue1. Index 4 maps to 0 and so adds nothing. With replace flags on
  // indexes 0 and 5 the result is 0x01 | 0x10 = 0x11; with no flag set it is 0.
  static const std::int32_t kBit[] = {0x01, 0x02, 0x04, 0x08, 0, 0x10, 0x20};
  std::int32_t bits = 0;
  for (const PSCounterEntry& c : cartridges) {
    if (c.byValues[2] != 1) continue;  // replace flag
    if (c.nValue1 >= 0 && c.nValue1 < static_cast<std::int32_t>(std::size(kBit))) bits |= kBit[c.nValue1];
  }
  return bits;
}

std::string FatalCode(const PSEventRecord& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", r.byDetail[0], r.byDetail[1], r.byDetail[2], r.byDetail[3]);
  return text;
}

}  // namespace

CTarnErrorCtrl* CPrinterUnitCtrl::GetTarnErrorCtrl() { return m_spTarnErrorCtrl.get(); }

CNotificationFrequencyControl* CPrinterUnitCtrl::GetNotificationFrequencyControl() { return m_spNotyFreqCtrl.get(); }

CStatusMonitor* CPrinterUnitCtrl::GetStatusMonitor() { return m_spStatusMonitor.get(); }

// Rebuilds the event section of the status record from the held events. It takes the status lock
// but not the event lock, so the caller must already hold that one. Without this call after a
// change to the map, GetEventInfo would hand out the old section.
void CPrinterUnitCtrl::WriteEventSection() {
  std::lock_guard lk(m_StatusLock);
  // Clearing first removes leftovers: going from 3 events to 2, the third slot would otherwise
  // keep the old event, and GetEventInfo copies out the whole array.
  std::fill(std::begin(m_stStatusInfo.events), std::end(m_stStatusInfo.events), PSEventRecord{});
  std::int32_t count = 0;
  for (const auto& [id, record] : m_mapEventContainer) {
    if (count == static_cast<std::int32_t>(kPSMaxEvents)) break;
    m_stStatusInfo.events[count++] = record;
  }
  m_stStatusInfo.nEventCount = count;
}

// Reads the section in the status record, not the map of held events. out needs room for
// kPSMaxEvents records, because empty slots are copied too, whatever the count is.
std::int32_t CPrinterUnitCtrl::GetEventInfo(std::int32_t* count, PSEventRecord* out) {
  if (!count || !out) return zel::ZELERROR_PARAMETER;
  std::lock_guard ev(m_EventLock);
  std::lock_guard lk(m_StatusLock);
  *count = m_stStatusInfo.nEventCount;
  std::copy(std::begin(m_stStatusInfo.events), std::end(m_stStatusInfo.events), out);
  return ZELERROR_NO_ERROR;
}

// Leaves the map of held events as it is, so the next WriteEventSection replaces these records.
// The caller must pass kPSMaxEvents entries; the count is worked out from them.
std::int32_t CPrinterUnitCtrl::SetEventInfo(const PSEventRecord* records) {
  if (!records) return zel::ZELERROR_PARAMETER;
  std::lock_guard ev(m_EventLock);
  std::lock_guard lk(m_StatusLock);
  std::copy(records, records + kPSMaxEvents, m_stStatusInfo.events);
  m_stStatusInfo.nEventCount = CountEventRecords(records);
  return ZELERROR_NO_ERROR;
}

// Picks one held event by rank: the AID error, then a paper-end event, then a paper feed event,
// then one with a flag from kWaits. With nothing held, *out stays as it was and
// ZELERROR_PS_NO_EVENT_HELD is returned.
std::int32_t CPrinterUnitCtrl::GetEventOccurred(PSEventRecord* out) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::GetEventOccurred";
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard ev(m_EventLock);
  if (m_mapEventContainer.empty()) {
    ZEL_TRACE_MSG(kMethod, "Event none ");
    return ZELERROR_PS_NO_EVENT_HELD;
  }
  const PSEventRecord* priority = nullptr;
  if (auto it = m_mapEventContainer.find(ZELEvent_AIDError); it != m_mapEventContainer.end()) {
    priority = &it->second;
  } else {
    for (const auto& [id, record] : m_mapEventContainer) {
      if (IsPaperEnd(id)) {
        priority = &record;
        break;
      }
      // There is no break here, because a paper-end event further on still has to win. With both
      // 2106 and 2107 held, the one met later in the walk is taken.
      if (IsPaperFeedEvent(id)) priority = &record;
    }
  }
  if (priority) {
    *out = *priority;
    ZEL_TRACE_MSG(kMethod, "PriorityEventID=%d ", out->nEventID);
    return ZELERROR_NO_ERROR;
  }
  constexpr std::uint32_t kWaits = ZELEventType_InvalidAutoRetry | ZELEventType_AutoRecovery | ZELEventType_ReplyNotice;
  for (const auto& [id, record] : m_mapEventContainer) {
    if (record.nFlags & kWaits) {
      *out = record;
      break;
    }
  }
  ZEL_TRACE_MSG(kMethod, "EventID=%d ", out->nEventID);
  return ZELERROR_NO_ERROR;
}

// Takes reported events into the held map and makes the newly held ones the list that
// NotifyNewEvents sends. The input ends at a record with nEventID 0 or after kPSMaxEvents entries.
// An id already held gets its record replaced but is not announced again.
std::int32_t CPrinterUnitCtrl::SetEventOccurred(const PSEventRecord* list) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::SetEventOccurred";
  if (!list) return zel::ZELERROR_PARAMETER;
  std::vector<PSEventRecord> reported;
  int nResult = zel::ZelGuard([&]() -> int {
    std::lock_guard ev(m_EventLock);
    std::vector<PSEventRecord> fresh;
    const std::int32_t printer_id = GetPrinterID();
    int result = ZELERROR_NO_ERROR;
    for (std::size_t i = 0; i < kPSMaxEvents && list[i].nEventID != 0; ++i) {
      PSEventRecord record = list[i];
      const std::int32_t id = record.nEventID;
      // Noted before the capacity test, so an event that finds the section full still reaches the
      // working record.
      reported.push_back(record);
      // A record that arrives with detail value 0 gets its cartridge bits from the counters in the
      // status record; a value already set is kept. The status lock is released again before
      // UpdatePrinterStatus runs.
      if (id == ZELEvent_TarnError && record.nDetailValue == 0) {
        std::lock_guard lk(m_StatusLock);
        record.nDetailValue = CartridgeBits(m_stStatusInfo.counters.six);
      }
      const bool held = m_mapEventContainer.count(id) != 0;
      // The limit applies to new ids. One already held replaces its record without growing the
      // map, so it passes even when the map is full.
      if (!held && m_mapEventContainer.size() >= kPSMaxEvents) {
        ZEL_TRACE_MSG(kMethod, "Event section full, not held: eEventID=%d", id);
        continue;
      }
      if (!held) {
        fresh.push_back(record);
        if (!IsWarning(record)) {
          m_stLastStopEvent = record;
          result = UpdatePrinterStatus(0, PSRequest_EventOccurs);
          if (result != ZELERROR_NO_ERROR) {
            ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", result);
            break;
          }
        }
      }
      m_mapEventContainer[id] = record;
      if (IsPaperFeedEvent(id)) {
        result = UpdatePrinterStatus(0, PSRequest_EventOccurs);
        if (result != ZELERROR_NO_ERROR) {
          ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", result);
          break;
        }
      } else if (id == ZELEvent_TarnError) {
        if (m_spTarnErrorCtrl) m_spTarnErrorCtrl->SetErrorDetail(ZELEvent_TarnError, 0, 0);
        if (m_spNotyFreqCtrl) m_spNotyFreqCtrl->SetNotificationTimeNow();
      } else if (id == ZELEvent_TarnErrorConfirm) {
        if (m_spTarnErrorCtrl)
          m_spTarnErrorCtrl->SetErrorDetail(ZELEvent_TarnErrorConfirm, 0, m_spTarnErrorCtrl->GetClientIP());
      } else if (id == ZELEvent_AIDError) {
        SetAIDErrorOccurred(true);
      } else if (id == ZELEvent_PrinterLost) {
        m_spPrinterStatusCtrl->SetStatus(PSState_OffLine);
        {
          std::lock_guard lk(m_StatusLock);
          m_stStatusInfo.nServerState = static_cast<std::uint32_t>(m_spPrinterStatusCtrl->GetStatus());
          m_stStatusInfo.nSecondValue = static_cast<std::int32_t>(m_spPrinterStatusCtrl->GetRequester());
        }
        if (m_spStatusMonitor) {
          m_spStatusMonitor->SelectEventHandler(0);
          m_spStatusMonitor->EnableCoverOpenResetCheck(true);
        }
      }
      if (IsCheckupRunning()) m_bEventDuringCheckup = true;
      ZEL_TRACE_MSG(kMethod, "nPrinterID=%d, eEventID=%d, eType=%d, FatalErrorCode=%s ", printer_id, id,
                    static_cast<int>(record.nFlags), FatalCode(record).c_str());
    }
    std::fill(std::begin(m_stNewEvents), std::end(m_stNewEvents), PSEventRecord{});
    // The list is replaced, not extended, so it holds what this call added. The loop bound keeps
    // fresh at kPSMaxEvents records or fewer.
    std::copy(fresh.begin(), fresh.end(), m_stNewEvents);
    // NotifyNewEvents compares this number before it clears the list. If it read 7 at the start
    // and finds 8 at the end, a newer list has been stored and must stay.
    ++m_nNewEventsGeneration;
    WriteEventSection();
    return result;
  });
  if (CWorkingRecordFile* history = GetWorkingRecordFile()) {
    for (const PSEventRecord& r : reported) {
      WorkingErrorRecord entry;
      entry.nErrorNo = r.nEventID;
      zel::U16Copy(entry.szFatalErrorCode, kFatalErrorCodeChars, zel::ToUtf16(FatalCode(r)));
      entry.tTime = r.llTime;
      history->AddErrorRecord(entry);
    }
  }
  return nResult;
}

// Applies an operator's answer, or the unit's own with self_reply, to a held event. Status notices
// are switched off first; then the event's own reset runs, the state machine is told where needed,
// the event leaves the map unless it is to be kept, and the print job is woken. A null requester
// counts as client 0.
std::int32_t CPrinterUnitCtrl::ReplyEvent(const PSRequester* requester, const PSReplyRecord* reply, bool self_reply) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::ReplyEvent";
  ZEL_TRACE_IN(kMethod);
  if (!reply) return zel::ZELERROR_PARAMETER;
  const std::uint32_t client = requester ? requester->nClientIP : 0;
  const std::int32_t id = reply->nEventID;
  const bool client_reply = !self_reply;
  std::lock_guard ev(m_EventLock);
  auto held = m_mapEventContainer.find(id);
  if (held == m_mapEventContainer.end()) {
    ZEL_TRACE_MSG(kMethod, "Invalid Reply Event=%d, bSelfReply=%d", id, self_reply ? 1 : 0);
    // The operator answered an event that has gone (its cause cleared, or
    // another PC answered it first): the answer is refused.
    return self_reply ? ZELERROR_NO_ERROR : static_cast<std::int32_t>(ZELERROR_PS_NO_EVENT_HELD);
  }
  ZEL_TRACE_MSG(kMethod, "Reply Event=%d, bSelfReply=%d, nClientIP=%u", id, self_reply ? 1 : 0, client);
  CStatusMonitor* monitor = m_spStatusMonitor.get();
  if (monitor) monitor->EnableStatusNotify(false);
  bool gate_stays_off = false;
  int nResult = zel::ZelGuard([&]() -> int {
    const PSEventRecord record = held->second;
    bool update_state = true;
    bool keep = false;
    switch (id) {
      case 1345:
        SetTclWarningOccurred(client_reply);
        keep = client_reply;
        break;
      case 2106:
      case 2107:
      case 2110:
        if (client_reply) ResetError();
        break;
      case 2140:
        if (client_reply) ResetOverstackAlert();
        keep = client_reply;
        break;
      case 2251:
        if (client_reply) ResetError();
        if (COperationInfoManager* info = GetOperationInfoManager()) {
          const std::int32_t kind = 0;  // the cut counter
          info->ResetOperationCounter(&kind);
        }
        break;
      case ZELEvent_TarnError:
        // Button 1 resets the replace flags and records kConfirmed; button 2 records kDeclined.
        // Neither tells the state machine. With another value, such as 0, nothing is recorded and
        // the state update below can run. The event leaves the map in all three cases.
        if (reply->nButton == 1) {
          ResetReplaceCartridgeFlag();
          if (m_spTarnErrorCtrl) m_spTarnErrorCtrl->SetErrorDetail(ZELEvent_TarnError, CTarnErrorCtrl::kConfirmed, client);
          update_state = false;
        } else if (reply->nButton == 2) {
          if (m_spTarnErrorCtrl) m_spTarnErrorCtrl->SetErrorDetail(ZELEvent_TarnError, CTarnErrorCtrl::kDeclined, client);
          update_state = false;
        }
        break;
      case ZELEvent_TarnErrorConfirm:
        if (client_reply) {
          ResetError();
          if (m_spTarnErrorCtrl)
            m_spTarnErrorCtrl->SetErrorDetail(ZELEvent_TarnErrorConfirm, CTarnErrorCtrl::kConfirmed, client);
          update_state = false;
        }
        break;
      case ZELEvent_AIDError:
        // A self reply does not end this event: returning here skips the erase, so it stays held,
        // and the notices come back on.
        if (self_reply) return static_cast<int>(ZELERROR_NO_ERROR);
        if (reply->nButton != 1) {
          ZEL_TRACE_MSG(kMethod, "Reply Cleaning button ");
          gate_stays_off = true;
          return static_cast<int>(ZELERROR_NO_ERROR);
        }
        SetAIDErrorOccurred(false);
        break;
      case ZELEvent_NetworkError:
        m_bNetworkErrorOccurred = false;
        break;
      default:
        if ((id >= 2114 && id <= 2127) || id == 2129 || id == 2130 || id == 2190 || id == 2401 ||
            id == ZELEvent_PrinterLost)
          break;
        if (client_reply && !IsWarning(record)) ResetError();
        break;
    }
    if (update_state && (!IsWarning(record) || IsPaperFeedEvent(id))) UpdatePrinterStatus(client, PSRequest_ReplyEvent);
    if (!keep) m_mapEventContainer.erase(id);
    WriteEventSection();
    {
      std::lock_guard lk(m_StatusLock);
      m_stLastReply = *reply;
      m_bLastReplySelf = self_reply;
      ++m_nReplyCount;
    }
    // The queue lock is taken with the event lock still held. Code that holds the queue lock must
    // not go on to take the event lock, or two threads can block each other.
    std::lock_guard queue(m_QueueLock);
    if (m_spPrintJob) m_spPrintJob->SetWakeFlag();
    const std::int32_t inner = monitor ? GetPrinterInnerStatus(false) : 0;
    // Without a monitor, inner is 0, which matches neither sleep value, so the sleep test does not
    // hold the job back.
    if (m_spPrintJobThread && m_spPrintJob && inner != kInnerSleep1 && inner != kInnerSleep2)
      ZEL_CHECK_OK(m_spPrintJob->Run());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nResult != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "Error=%d", nResult);
  if (monitor && !gate_stays_off) monitor->EnableStatusNotify(true);
  return nResult;
}

bool CPrinterUnitCtrl::GetLastStopEvent(PSEventRecord* out) {
  std::lock_guard ev(m_EventLock);
  if (!out || m_stLastStopEvent.nEventID == 0) return false;
  *out = m_stLastStopEvent;
  return true;
}

void CPrinterUnitCtrl::ClearLastStopEvent() {
  std::lock_guard ev(m_EventLock);
  m_stLastStopEvent = PSEventRecord{};
}

std::int32_t CPrinterUnitCtrl::SetClientIPToEventContainer(std::int32_t event_id, std::uint32_t client_ip) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::SetClientIPToEventContainer";
  ZEL_TRACE_IN(kMethod);
  std::lock_guard ev(m_EventLock);
  auto it = m_mapEventContainer.find(event_id);
  if (it == m_mapEventContainer.end()) {
    ZEL_TRACE_MSG(kMethod, "Event Not Found: Event=%d ", event_id);
    return ZELERROR_NO_ERROR;
  }
  it->second.nRequester = client_ip;
  WriteEventSection();
  return ZELERROR_NO_ERROR;
}

// Sends one class of new events, warnings or the rest, in up to two notices: records with the
// for-requester flag go to client_ip, the others to client 0, meaning all PCs. The result tells
// whether a notice went out and none failed to reach the requester.
bool CPrinterUnitCtrl::NotifyNewEvents(std::uint32_t client_ip, bool warnings, bool omit_paper_end) {
  const char* method = warnings ? "CPrinterUnitCtrl::NotifyWarningToClient" : "CPrinterUnitCtrl::NotifyEventToClient";
  PSEventRecord to_requester[kPSMaxEvents] = {};
  PSEventRecord to_all[kPSMaxEvents] = {};
  std::size_t n_requester = 0, n_all = 0;
  std::uint64_t generation = 0;
  {
    std::lock_guard ev(m_EventLock);
    generation = m_nNewEventsGeneration;
    for (const PSEventRecord& record : m_stNewEvents) {
      const std::int32_t id = record.nEventID;
      if (id == 0) break;
      const bool warning = IsWarning(record) && !IsPaperFeedEvent(id);
      if (warning != warnings) continue;
      if (omit_paper_end && IsPaperEnd(id)) {
        ZEL_TRACE_MSG(method, "Omit PaperEndError=%d", id);
        continue;
      }
      if (record.nFlags & ZELEventType_ForRequester) {
        if (warnings) {
          ZEL_TRACE_MSG(method, "Notify to Requester=%d ", id);
        } else {
          ZEL_TRACE_MSG(method, "Notify to Requester=%d, nClientIP=%u", id, client_ip);
        }
        // This takes the event lock a second time on the same thread, so m_EventLock has to be a
        // recursive mutex.
        SetClientIPToEventContainer(id, client_ip);
        to_requester[n_requester] = record;
        to_requester[n_requester++].nRequester = client_ip;
      } else {
        ZEL_TRACE_MSG(method, "Notify to All Client=%d ", id);
        to_all[n_all++] = record;
      }
    }
  }
  const std::int32_t printer_id = GetPrinterID();
  bool sent = false;
  // While a network error is noted, the requester's notice is held back. If the notice cannot be
  // delivered, that error is raised for all PCs and the round ends before the second notice.
  if (n_requester > 0 && !IsNetworkErrorOccurred()) {
    int nResult = CNotifyStatus::get().NotifyEventOccurred(client_ip, printer_id, to_requester);
    if (CNotifyStatus::Undelivered(client_ip, nResult)) {
      SetNetworkErrorOccurred(nullptr);
      ZEL_TRACE_MSG(method, "Error=%d", nResult);
      return false;
    }
    sent = true;
  }
  if (n_all > 0) {
    int nResult = CNotifyStatus::get().NotifyEventOccurred(0, printer_id, to_all);
    if (nResult != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(method, "Error=%d", nResult);
      return sent;
    }
    sent = true;
  }
  // An event round empties the whole list, including its warnings, so a warning round has to come
  // first to find them. A warning round leaves the list, because the errors in it may still be
  // waiting for their own round.
  if (sent && !warnings) {
    std::lock_guard ev(m_EventLock);
    // Events stored while the notices were out stay for the next round.
    if (generation == m_nNewEventsGeneration)
      std::fill(std::begin(m_stNewEvents), std::end(m_stNewEvents), PSEventRecord{});
  }
  return sent;
}

bool CPrinterUnitCtrl::NotifyEventToClient(std::uint32_t client_ip, bool omit_paper_end) {
  return NotifyNewEvents(client_ip, false, omit_paper_end);
}

void CPrinterUnitCtrl::NotifyWarningToClient(std::uint32_t client_ip) { NotifyNewEvents(client_ip, true, false); }

// Empties the map, the new-event list and the event section under both locks, so that they agree.
// The last stop event is kept. scoped_lock avoids deadlock by itself, so naming the status lock
// first does no harm.
std::int32_t CPrinterUnitCtrl::ClearEvent() {
  int nResult = zel::ZelGuard([&]() -> int {
    std::scoped_lock both(m_StatusLock, m_EventLock);
    m_stStatusInfo.nEventCount = 0;
    std::fill(std::begin(m_stStatusInfo.events), std::end(m_stStatusInfo.events), PSEventRecord{});
    std::fill(std::begin(m_stNewEvents), std::end(m_stNewEvents), PSEventRecord{});
    ++m_nNewEventsGeneration;
    m_mapEventContainer.clear();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (nResult != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CPrinterUnitCtrl::ClearEvent", "ClearEvent():mutex lock error");
    nResult = zel::ZELERROR_UNKNOWN;
  }
  m_spPrinterStatusCtrl->ClearEventCounter();
  return nResult;
}

// Raises the event through SetEventOccurred for one client or, with null or address 0, for all.
// The flag is set whatever that call returns; a reply to the event or SetNetworkErrorFlag(false)
// clears it.
std::int32_t CPrinterUnitCtrl::SetNetworkErrorOccurred(const std::uint32_t* client_ip) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::SetNetworkErrorOccurred");
  // The second, zeroed record ends the list; with a single one SetEventOccurred would read past
  // the array.
  PSEventRecord list[2] = {};
  MakeEventRecord(ZELEvent_NetworkError, &list[0]);
  if (client_ip && *client_ip != 0) {
    list[0].nFlags |= ZELEventType_ForRequester;
    list[0].nRequester = *client_ip;
  } else {
    list[0].nFlags &= ~static_cast<std::uint32_t>(ZELEventType_ForRequester);
    list[0].nRequester = 0;
  }
  const std::int32_t nResult = SetEventOccurred(list);
  m_bNetworkErrorOccurred = true;
  return nResult;
}

std::int32_t CPrinterUnitCtrl::SetNetworkErrorFlag(bool occurred) {
  if (occurred) return SetNetworkErrorOccurred(nullptr);
  m_bNetworkErrorOccurred = false;
  return ZELERROR_NO_ERROR;
}
