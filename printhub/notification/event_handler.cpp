#include "printhub/notification/event_handler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

#include "common/error_ctrl_tbl.h"
#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/tarn_error_ctrl.h"

namespace {

constexpr std::size_t kMaxEvents = kPSMaxEvents;

// Printer state codes of the status reply.
constexpr std::uint8_t kStateIdle = 0;
constexpr std::uint8_t kStateError = 2;
constexpr std::uint8_t kStatePaperEnd = 14;
constexpr std::uint8_t kStateSleep1 = 224;
constexpr std::uint8_t kStateSleep2 = 225;

constexpr std::int32_t kWarningAIDNozzle = 49;
constexpr std::uint32_t kReqJobCancel = 0x10011;  // drops the pages the printer holds

bool Contains(std::initializer_list<std::int32_t> ids, std::int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool Contains(const std::vector<std::int32_t>& ids, std::int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsPaperEnd(std::int32_t id) { return id == ZELEvent_PaperEndUpper || id == ZELEvent_PaperEndLower; }

bool HasID(const CEventHandler::Records& records, std::int32_t id) {
  return std::any_of(records.begin(), records.end(), [&](const PSEventRecord& r) { return r.nEventID == id; });
}

std::int32_t ByColour(std::uint8_t colour, const std::int32_t (&ids)[7]) {
  return (colour >= 1 && colour <= 7) ? ids[colour - 1] : 0;
}

const std::uint8_t* Bytes(const void* p) { return static_cast<const std::uint8_t*>(p); }

bool IsCoverEvent(std::int32_t id) {
  return (id >= 2001 && id <= 2006) || id == 2008 || (id >= 2011 && id <= 2016) || id == 2018 || id == 2110;
}

bool IsOtherEvent(std::int32_t id) {
  return Contains({2007, 2017, 2103, 2104, 2105, 2108, 2109, 2111, 2112, 2131, 2134, 2135, 2136, 2251, 5002, 6107,
                   6109, 6110, 7101, 7102, 7301, 7501},
                  id);
}

void Reply(CPrinterUnitCtrl* unit, std::int32_t event_id, std::uint32_t requester, bool self_reply) {
  PSRequester who{requester};
  PSReplyRecord reply{event_id, 0, 0};
  unit->ReplyEvent(&who, &reply, self_reply);
}

}  // namespace

void MakeEventRecord(std::int32_t event_id, PSEventRecord* record) {
  if (!record) return;
  *record = PSEventRecord{};
  record->nEventID = event_id;
  SZELErrorControlInfo info{};
  if (CZELErrorCtrlTbl::GetInstance()->Get(event_id, info) == zel::ZELERROR_NO_ERROR) {
    std::uint32_t flags = 0;
    if (info.bReplyNotice) flags |= ZELEventType_ReplyNotice;
    if (info.bSorterUp) flags |= ZELEventType_SorterUp;
    if (info.bForRequester) flags |= ZELEventType_ForRequester;
    if (info.bKeepOn) {
      flags |= ZELEventType_KeepOn;
      if (info.bAutoRecovery) flags |= ZELEventType_AutoRecovery;
    } else if (info.bInvalidAutoRetry) {
      flags |= ZELEventType_InvalidAutoRetry;
    } else if (info.bAutoRecovery) {
      flags |= ZELEventType_AutoRecovery;
    }
    record->nFlags = flags;
  }
  record->llTime =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::int32_t CountEventRecords(const PSEventRecord* records) {
  std::int32_t count = 0;
  while (count < static_cast<std::int32_t>(kMaxEvents) && records[count].nEventID != 0) ++count;
  return count;
}

CEventHandler::~CEventHandler() = default;

bool CEventHandler::IsAwaitingReply(std::int32_t event_id) {
  return (event_id >= 2114 && event_id <= 2127) ||
         Contains({2129, 2130, 2190, ZELEvent_TarnError, ZELEvent_TarnErrorConfirm, 2401, ZELEvent_NetworkError},
                  event_id);
}

void CEventHandler::Append(std::int32_t event_id, Records& records) {
  if (records.size() >= kMaxEvents) {
    ZEL_TRACE_MSG("CEventHandler::AddEvent", "Event list full, dropped eEventID=%d", event_id);
    return;
  }
  PSEventRecord record{};
  MakeEventRecord(event_id, &record);
  records.push_back(record);
}

void CEventHandler::AddEvent(std::int32_t code, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                             const SZELMCPaperInfo* aux, Records& records) {
  if (code != 0) {
    if (status && ink && aux) AddEventForStatusCode(code, status, ink, aux, records);
  } else if (status) {
    AddServiceEvent(status, records);
  }
}

void CEventHandler::AddEventForStatusCode(std::int32_t code, const SZELMCStatusInfo* status,
                                          const SZELMCInkInfo* ink, const SZELMCPaperInfo* aux, Records& records) {
  if (code < 16 || code > 83) return;
  const std::uint8_t state = status->status;
  const bool first = state == kStateIdle || state == kStateError;
  auto pick = [&](std::int32_t a, std::int32_t b) { return first ? a : b; };
  // One record per cartridge entry that matches.
  auto per_cartridge = [&](auto&& matches, const std::int32_t (&ids)[7]) {
    for (const SZELMCCartridgeInfo& c : ink->cartridges) {
      if (!matches(c)) continue;
      if (std::int32_t id = ByColour(c.color, ids)) Append(id, records);
    }
  };
  std::int32_t id = 0;
  switch (code) {
    case 16: id = 2131; break;
    case 17: id = 2103; break;
    case 18: id = 2104; break;
    case 21: id = state == kStatePaperEnd ? ZELEvent_PaperEndUpper : 2132; break;
    case 22: id = state == kStatePaperEnd ? ZELEvent_PaperEndLower : 2133; break;
    case 23: id = 2105; break;
    case 26: id = 2108; break;
    case 27: id = 2109; break;
    case 28: id = 2134; break;
    case 29: id = 2135; break;
    case 30: id = 2136; break;
    case 32: id = pick(2001, 2011); break;
    case 33: id = pick(2002, 2012); break;
    case 34: id = pick(2005, 2015); break;
    case 35: id = pick(2004, 2014); break;
    case 36: id = pick(2003, 2013); break;
    case 37: id = pick(2006, 2016); break;
    case 38: id = pick(2008, 2018); break;
    case 39: id = pick(2007, 2017); break;
    case 40: id = 2402; break;
    case 48:
      per_cartridge([](const SZELMCCartridgeInfo& c) { return c.remain_state == 3; },
                    {2303, 2302, 2304, 2305, 2301, 2306, 2307});
      return;
    case 49: id = 2201; break;
    case 50:
      per_cartridge([](const SZELMCCartridgeInfo& c) { return c.remain == 0; },
                    {2313, 2312, 2314, 2315, 2311, 2316, 2317});
      return;
    case 51: id = 2211; break;
    case 52:
      per_cartridge([](const SZELMCCartridgeInfo& c) { return c.remain_state == 1 || c.remain_state == 2; },
                    {2323, 2322, 2324, 2325, 2321, 2333, 2334});
      return;
    case 53: id = (ink->remain_state == 1 || ink->remain_state == 2) ? 2326 : 0; break;
    case 54:
      per_cartridge([](const SZELMCCartridgeInfo& c) { return c.remain_state == 5; },
                    {2329, 2328, 2330, 2331, 2327, 2335, 2336});
      return;
    case 55: id = ink->remain_state == 5 ? 2332 : 0; break;
    case 64: id = 2110; break;
    case 65: id = aux->path_m1 == 3 ? 2106 : 2107; break;
    case 66: id = 2251; break;
    case 81: id = ZELEvent_AIDError; break;
    case 82: id = 2191; break;
    case 83: id = 2192; break;
    default: break;
  }
  if (id != 0) Append(id, records);
}

void CPrnFilePrintingEventHandler::AddEventForStatusCode(std::int32_t code, const SZELMCStatusInfo* status,
                                                         const SZELMCInkInfo* ink, const SZELMCPaperInfo* aux,
                                                         Records& records) {
  if (code == 21) return Append(2132, records);
  if (code == 22) return Append(2133, records);
  CEventHandler::AddEventForStatusCode(code, status, ink, aux, records);
}

void CEventHandler::AddWarningEvent(std::int32_t code, Records& records) {
  static const std::pair<std::int32_t, std::int32_t> kWarnings[] = {
      {1, 1313},  {2, 1312},  {3, 1314},  {4, 1315},  {5, 1311},  {6, 1211},  {8, 1321},  {9, 1341},
      {10, 1323}, {11, 1343}, {12, 1324}, {13, 1344}, {32, 1007}, {33, 1009}, {34, 1006}, {35, 1005},
      {36, 1008}, {37, 1010}, {48, 1004}, {49, 1501}, {50, 1317}, {51, 1316}, {52, 1345}, {53, 2140}};
  for (const auto& [warning, id] : kWarnings)
    if (warning == code) return Append(id, records);
}

void CEventHandler::AddServiceEvent(const SZELMCStatusInfo* status, Records& records) {
  if (status->fatal_valid == 0) return;
  std::uint8_t detail[4];
  std::memcpy(detail, Bytes(status) + offsetof(SZELMCStatusInfo, fatal_error), sizeof detail);
  const std::uint8_t kind = detail[0], group = detail[1], item = detail[2], value = detail[3];
  std::int32_t id = 0;
  if (kind == 1) {
    id = 7501;
  } else if (kind == 2) {
    struct Triple {
      std::uint8_t group, item, value;
      std::int32_t id;
    };
    static const Triple kService[] = {
        {1, 10, 5, 6107}, {1, 10, 6, 6109}, {1, 10, 7, 6110}, {2, 10, 6, 7101}, {1, 11, 6, 7102},
        {1, 12, 6, 7102}, {1, 13, 6, 7102}, {1, 14, 6, 7102}, {1, 16, 7, 7102}, {1, 17, 8, 7102},
        {1, 18, 6, 7102}, {1, 19, 7, 7102}, {2, 9, 6, 7102},  {2, 10, 7, 7102}, {2, 11, 6, 7102},
        {2, 12, 7, 7102}, {2, 13, 7, 7102}, {2, 15, 6, 7102}, {2, 16, 6, 7102}};
    id = 7301;
    for (const Triple& t : kService)
      if (t.group == group && t.item == item && t.value == value) id = t.id;
  }
  if (id == 0 || records.size() >= kMaxEvents) return;
  Append(id, records);
  std::memcpy(records.back().byDetail, detail, sizeof detail);
}

void CEventHandler::AddTarnEvent(const SZELMCInkInfo* ink, Records& records, bool replaced) {
  if (!ink || ink->replace_valid == 0) return;
  // Items 1 to 6: their flag positions and the bit each sets.
  static const std::pair<int, std::int32_t> kItems[] = {{1, 0x01}, {2, 0x02}, {3, 0x08}, {5, 0x04}, {6, 0x10}, {7, 0x20}};
  std::int32_t bits = 0;
  for (const auto& [pos, bit] : kItems) {
    const bool watched = ink->replace_flags[pos] != 0 || replaced;
    if (watched && ink->ink_info2_valid != 0 && ink->ink_info2_low[pos] != 0) bits |= bit;
  }
  if (bits == 0 || records.size() >= kMaxEvents) return;
  Append(ZELEvent_TarnError, records);
  records.back().nDetailValue = bits;
}

CEventHandler::Records CEventHandler::BuildEvents(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status,
                                                  const SZELMCInkInfo* ink, const SZELMCPaperInfo* aux,
                                                  const std::uint8_t* cover) {
  Records found;
  found.reserve(kMaxEvents);
  if (!status) {
    Append(ZELEvent_PrinterLost, found);
    return found;
  }
  const std::uint8_t state = status->status;
  if (state != kStateError && state != kStatePaperEnd) {
    m_nNotResetCount = 0;
  } else if (status->error_valid != 0 && status->error_count != 0) {
    const std::size_t count = std::min<std::size_t>(status->error_count, std::size(status->errors));
    for (std::size_t i = 0; i < count && found.size() < kMaxEvents; ++i)
      AddEvent(status->errors[i], status, ink, aux, found);
    if (m_bCoverOpenResetCheck) CheckToResetCoverOpenError(unit, status, cover, found);
  }
  if (status->warning_valid != 0 && status->warning_count != 0) {
    const std::size_t count = std::min<std::size_t>(status->warning_count, std::size(status->warnings));
    for (std::size_t i = 0; i < count && found.size() < kMaxEvents; ++i) {
      const std::int32_t code = status->warnings[i];
      // The AID nozzle warning is left out while the unit handles an AID error.
      if (code == kWarningAIDNozzle && unit && unit->IsAIDErrorOccurred()) continue;
      AddWarningEvent(code, found);
    }
  }
  CTarnErrorCtrl* tarn = unit ? unit->GetTarnErrorCtrl() : nullptr;
  if (tarn && (state == kStateIdle || state == kStateSleep1 || state == kStateSleep2)) {
    std::int32_t error_state = 0;
    const std::int32_t error = tarn->GetErrorDetail(&error_state);
    if (error == 0) {
      AddTarnEvent(ink, found, false);
    } else if (error == ZELEvent_TarnError && (error_state & 0x01) != 0) {
      AddTarnEvent(ink, found, true);
    }
  }
  return found;
}

int CEventHandler::CollectEvents(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                                 const SZELMCPaperInfo* aux, const std::uint8_t* cover, PSEventRecord* present,
                                 std::uint32_t requester) {
  if (!present) return zel::ZELERROR_PARAMETER;
  Records found = BuildEvents(unit, status, ink, aux, cover);
  const Records held(present, present + CountEventRecords(present));
  std::vector<std::int32_t> paper_ends;
  for (const PSEventRecord& r : found)
    if (IsPaperEnd(r.nEventID)) paper_ends.push_back(r.nEventID);
  found.erase(std::remove_if(found.begin(), found.end(),
                             [&](const PSEventRecord& r) {
                               return IsPaperEnd(r.nEventID) && !HasID(held, r.nEventID) &&
                                      Contains(m_PaperEndsReported, r.nEventID);
                             }),
              found.end());
  m_PaperEndsReported = std::move(paper_ends);
  // Held events that wait for an answer count as reported.
  auto reported = [&](std::int32_t id) { return HasID(found, id) || IsAwaitingReply(id); };

  Records added;
  for (const PSEventRecord& r : found)
    if (!HasID(held, r.nEventID) && !HasID(added, r.nEventID)) added.push_back(r);

  Records kept = held;
  if (!added.empty()) {
    if (unit) {
      PSEventRecord list[kMaxEvents + 1] = {};
      std::copy(added.begin(), added.end(), list);
      unit->SetEventOccurred(list);
      const bool warning = std::any_of(added.begin(), added.end(), [](const PSEventRecord& r) {
        return (r.nFlags & ZELEventType_KeepOn) != 0 && r.nEventID != 2106 && r.nEventID != 2107;
      });
      if (warning) unit->NotifyWarningToClient(requester);
      const bool paper_end = HasID(added, ZELEvent_PaperEndUpper) || HasID(added, ZELEvent_PaperEndLower);
      if (!paper_end && added.front().nEventID != ZELEvent_AIDError) unit->NotifyEventToClient(requester, false);
      // An event that stops the printer stops the page being rendered, so
      // that the print job handles it.
      const bool stops = std::any_of(added.begin(), added.end(), [](const PSEventRecord& r) {
        return (r.nFlags & ZELEventType_KeepOn) == 0 || r.nEventID == 2106 || r.nEventID == 2107;
      });
      if (stops && unit->IsRenderingFlag()) unit->AbortImageProcessing();
      // An error that must not be retried stops the product at the printer
      // at once: the pages it holds would come out when the cause clears,
      // without the operator's answer.
      const bool no_retry = std::any_of(added.begin(), added.end(), [](const PSEventRecord& r) {
        return (r.nFlags & ZELEventType_InvalidAutoRetry) != 0;
      });
      if (no_retry && unit->IsDuringPrintProcessing()) {
        ZEL_TRACE_MSG("CEventHandler::CollectEvents", "Stop held pages: eEventID=%d", added.front().nEventID);
        CZELVariant in, out;
        unit->McRequest(kReqJobCancel, &in, &out);
      }
      if (status && status->status == kStateError) {
        for (const PSEventRecord& r : added)
          if (r.nEventID == 2106 || r.nEventID == 2107) Reply(unit, r.nEventID, requester, false);
      }
    }
    for (const PSEventRecord& r : added) {
      if (kept.size() >= kMaxEvents) {
        ZEL_TRACE_MSG("CEventHandler::CollectEvents", "Event section full, not listed eEventID=%d", r.nEventID);
        continue;
      }
      kept.push_back(r);
    }
  } else if (std::any_of(held.begin(), held.end(), [&](const PSEventRecord& r) { return !reported(r.nEventID); })) {
    Records cleared;
    for (const PSEventRecord& r : held)
      if (!reported(r.nEventID)) cleared.push_back(r);
    if (unit && status && (status->status == kStateIdle || status->status == kStateError)) {
      // The event the unit works on recovers first.
      PSEventRecord current{};
      if (unit->GetEventOccurred(&current) == zel::ZELERROR_NO_ERROR && current.nEventID != 0) {
        auto it = std::find_if(cleared.begin(), cleared.end(), [&](const PSEventRecord& r) {
          return r.nEventID == current.nEventID && (r.nFlags & ZELEventType_AutoRecovery) != 0;
        });
        if (it != cleared.end()) std::rotate(cleared.begin(), it, it + 1);
      }
    }
    kept.clear();
    for (const PSEventRecord& r : held)
      if (reported(r.nEventID)) kept.push_back(r);
    if (unit)
      for (const PSEventRecord& r : cleared) Reply(unit, r.nEventID, 0, true);
  }
  std::fill(present, present + kMaxEvents, PSEventRecord{});
  std::copy(kept.begin(), kept.end(), present);
  return zel::ZELERROR_NO_ERROR;
}

void CEventHandler::CheckToResetCoverOpenError(CPrinterUnitCtrl* unit, const SZELMCStatusInfo* status,
                                               const std::uint8_t* cover, const Records& records) {
  if (!unit || status->error_valid == 0 || status->error_count == 0) return;
  bool cover_event = false, other_event = false;
  for (const PSEventRecord& r : records) {
    cover_event = cover_event || IsCoverEvent(r.nEventID);
    other_event = other_event || IsOtherEvent(r.nEventID);
  }
  const std::size_t count = std::min<std::size_t>(status->error_count, std::size(status->errors));
  other_event = other_event || std::find(status->errors, status->errors + count, 19) != status->errors + count;
  // Without the cover reply the printer's cover state is unknown: the error stands.
  if (other_event || !cover_event || !cover) return;
  const bool door = HasID(records, 2110);
  const std::uint8_t open_count = cover[1];
  if (open_count == 0) {
    if (!door) {
      unit->ResetError();
    } else if (unit->IsRenderingFlag()) {
      ZEL_TRACE_MSG("CEventHandler::CheckToResetCoverOpenError", "1:Not reset error");
      ++m_nNotResetCount;
    } else if (m_nNotResetCount > 0) {
      unit->ResetError();
    } else {
      ZEL_TRACE_MSG("CEventHandler::CheckToResetCoverOpenError", "2:Not reset error");
      ++m_nNotResetCount;
    }
  } else if (open_count == 1 && !door && cover[2] == 64) {
    unit->ResetError();
  }
  ZEL_TRACE_MSG("CEventHandler::CheckToResetCoverOpenError", "CoverOpenCount=%d", open_count);
}
