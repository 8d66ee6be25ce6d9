// The printer's three retry lists: event reactions that met a network
// failure, cancels the print server could not take yet, and page data
// waiting for the page-data sender.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "station/station_core.h"
#include "stationagent/cps_errors.h"
#include "stationagent/cps_printer.h"
#include "stationagent/request_spooler.h"

using namespace zel;

namespace {

std::string Narrow(const char16_t* text, std::size_t max) {
  std::string out;
  for (std::size_t i = 0; i < max && text[i]; ++i) out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
  return out;
}

// Removes every element the match answers true for, keeping the order.
template <class T, class Match>
void RemoveMatching(std::vector<T>& list, Match match) {
  list.erase(std::remove_if(list.begin(), list.end(), match), list.end());
}

// The print server's answer to a reply for an event it no longer holds.
constexpr int kEventNoLongerHeld = -1008;

}  // namespace

// ---- event reactions ----

int CZELCPSPrinter::SetPrinterEventReaction(std::int32_t connection, const SZELEventReplyInfo& reply) {
  const int rc = CallClientReplyEvent(reply);
  if (IsCommunicationFailure(rc)) return AddEventReactionInfoAsync(connection, reply);
  return rc;
}

int CZELCPSPrinter::CallClientReplyEvent(const SZELEventReplyInfo& reply) {
  CZELVariant variant;
  if (variant.Set(cpstag::kEventReply, sizeof reply, 1, &reply) != ZELERROR_NO_ERROR) variant.Clear();
  const int rc = ZEL_ClientReplyEvent(PrinterID(), &variant);
  ZEL_TRACE_MSG("CZELCPSPrinter::CallClientReplyEvent",
                "PSC$    ZEL_ClientReplyEvent nRet[%d] in_stEventReplyInfo.eEventID[%d] "
                "in_stEventReplyInfo.eReplyButtonID[%d]",
                rc, reply.eEventID, reply.eReplyButtonID);
  return rc;
}

int CZELCPSPrinter::AddEventReactionInfoAsync(std::int32_t connection, const SZELEventReplyInfo& reply) {
  try {
    std::lock_guard lk(event_reaction_lock_);
    ZEL_TRACE_MSG("CZELCPSPrinter::AddEventReactionInfoAsync",
                  "PSC$    AddEventReactionInfoAsync() in_nConnectionID[%d] in_stEventReplyInfo.eEventID[%d] "
                  "in_stEventReplyInfo.eReplyButtonID[%d]",
                  connection, reply.eEventID, reply.eReplyButtonID);
    event_reactions_.push_back(EventReactionEntry{connection, reply});
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool CZELCPSPrinter::HasEventReactionInfo() {
  std::lock_guard lk(event_reaction_lock_);
  return !event_reactions_.empty();
}

int CZELCPSPrinter::GetFirstEventReactionInfo(SZELEventReplyInfo* out) {
  if (!out) return ZELERROR_PARAMETER;
  std::lock_guard lk(event_reaction_lock_);
  if (!event_reactions_.empty()) *out = event_reactions_.front().reply;
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveFirstEventReactionInfoAsync() {
  std::lock_guard lk(event_reaction_lock_);
  if (!event_reactions_.empty()) event_reactions_.erase(event_reactions_.begin());
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveFirstEventReactionInfoAsync",
                "PSC$    RemoveFirstEventReactionInfoAsync remainCount[%d]", static_cast<int>(event_reactions_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::ClearEventReactionInfo(std::int32_t connection) {
  std::lock_guard lk(event_reaction_lock_);
  RemoveMatching(event_reactions_, [&](const EventReactionEntry& e) { return e.connection == connection; });
  ZEL_TRACE_MSG("CZELCPSPrinter::ClearEventReactionInfo", "PSC$    ClearEventReactionInfo remainCount[%d]",
                static_cast<int>(event_reactions_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::SendEventReactionInfoAsync() {
  if (!CanSendEventReaction() || !HasEventReactionInfo()) return ZELERROR_NO_ERROR;
  SZELEventReplyInfo reply{};
  const int got = GetFirstEventReactionInfo(&reply);
  if (got != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", got);
    return got;
  }
  ZEL_TRACE_MSG("CZELCPSPrinter::SendEventReactionInfoAsync", "PSC$    SendEventReactionInfoAsync.");
  const int rc = CallClientReplyEvent(reply);
  if (rc == ZELERROR_NO_ERROR || rc == kEventNoLongerHeld) {
    // An event gone meanwhile (its cause cleared, or another PC answered
    // it) takes no answer: the reaction is done.
    RemoveFirstEventReactionInfoAsync();
  } else {
    ZEL_TRACE_MSG("CZELCPSPrinter::SendEventReactionInfoAsync",
                  "PSC$    SendEventReactionInfoAsync Fail. nRet[%d] -> Retry", rc);
  }
  return ZELERROR_NO_ERROR;
}

// ---- cancels ----

int CZELCPSPrinter::AddCancelInfoAsync(const CancelEntry& entry) {
  try {
    std::lock_guard lk(cancel_lock_);
    ZEL_TRACE_MSG("CZELCPSPrinter::AddCancelInfoAsync",
                  "PSC$    AddCancelInfoAsync() nConnectionID[%d] nTaskID[%d] nClientUniquePageID[%d]",
                  entry.connection, entry.task_id, entry.page_id);
    cancels_.push_back(entry);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool CZELCPSPrinter::HasCancelInfo() {
  std::lock_guard lk(cancel_lock_);
  return !cancels_.empty();
}

int CZELCPSPrinter::GetFirstCancelInfo(CancelEntry* out) {
  if (!out) return ZELERROR_PARAMETER;
  std::lock_guard lk(cancel_lock_);
  if (!cancels_.empty()) *out = cancels_.front();
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveFirstCancelInfoAsync() {
  std::lock_guard lk(cancel_lock_);
  if (!cancels_.empty()) cancels_.erase(cancels_.begin());
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveFirstCancelInfoAsync", "PSC$    RemoveFirstCancelInfoAsync remainCount[%d]",
                static_cast<int>(cancels_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveAllCancelInfoAsync() {
  std::lock_guard lk(cancel_lock_);
  cancels_.clear();
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveAllCancelInfoAsync", "PSC$    RemoveAllCancelInfoAsync() remainCount[%d]", 0);
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveCancelInfoAsync(const CancelEntry& entry) {
  std::lock_guard lk(cancel_lock_);
  RemoveMatching(cancels_,
                 [&](const CancelEntry& e) { return e.task_id == entry.task_id && e.page_id == entry.page_id; });
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveCancelInfoAsync", "PSC$    RemoveCancelInfoAsync() remainCount[%d]",
                static_cast<int>(cancels_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveTaskIDCancelInfoAsync(std::int32_t task_id) {
  std::lock_guard lk(cancel_lock_);
  RemoveMatching(cancels_, [&](const CancelEntry& e) { return e.task_id == task_id; });
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveTaskIDCancelInfoAsync", "PSC$    RemoveTaskIDCancelInfoAsync() remainCount[%d]",
                static_cast<int>(cancels_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveUniqueIDCancelInfoAsync(std::int32_t page_id) {
  std::lock_guard lk(cancel_lock_);
  RemoveMatching(cancels_, [&](const CancelEntry& e) { return e.page_id == page_id; });
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveUniqueIDCancelInfoAsync",
                "PSC$    RemoveUniqueIDCancelInfoAsync() remainCount[%d]", static_cast<int>(cancels_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::SendCancelAsync() {
  if (!HasCancelInfo() || !CanSendCancel()) return ZELERROR_NO_ERROR;
  CancelEntry entry;
  const int got = GetFirstCancelInfo(&entry);
  if (got != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", got);
    return got;
  }
  const int rc = PrintCancel(entry.connection, entry.task_id, entry.page_id, false);
  ZEL_TRACE_MSG("CZELCPSPrinter::SendCancelAsync",
                "PSC$    SendCancelAsync(). nConnectionID[%d] nTaskID[%d] nClientUniquePageID[%d]", entry.connection,
                entry.task_id, entry.page_id);
  if (rc == ZELERROR_NO_ERROR) {
    RemoveCancelInfoAsync(entry);
  } else {
    ZEL_TRACE_MSG("CZELCPSPrinter::SendCancelAsync", "PSC$    ASync PrintCancel Reject. nRet[%d] -> Retry", rc);
  }
  return ZELERROR_NO_ERROR;
}

// ---- page data ----

int CZELCPSPrinter::AddSendPageDataInfoAsync(const SZELSendPageDataInfo& record) {
  try {
    std::lock_guard lk(send_page_lock_);
    send_pages_.push_back(record);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return ZELERROR_UNKNOWN;
  }
}

bool CZELCPSPrinter::HasSendPageDataInfo() {
  std::lock_guard lk(send_page_lock_);
  return !send_pages_.empty();
}

int CZELCPSPrinter::GetFirstSendPageDataInfo(SZELSendPageDataInfo* out) {
  if (!out) return ZELERROR_PARAMETER;
  std::lock_guard lk(send_page_lock_);
  if (send_pages_.empty()) return ZELERROR_NO_ERROR;
  send_pages_.front().byTaken = 1;
  *out = send_pages_.front();
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveFirstSendPageDataInfoAsync() {
  std::lock_guard lk(send_page_lock_);
  if (!send_pages_.empty()) send_pages_.erase(send_pages_.begin());
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveFirstSendPageDataInfoAsync",
                "PSC$    RemoveFirstSendPageDataInfoAsync() remainCount[%d]", static_cast<int>(send_pages_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveAllSendPageDataInfoAsync() {
  std::lock_guard lk(send_page_lock_);
  send_pages_.clear();
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveAllSendPageDataInfoAsync",
                "PSC$    RemoveAllSendPageDataInfoAsync() remainCount[%d]", 0);
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::RemoveUniqueIDSendPageDataInfoAsync(std::int32_t page_id) {
  std::lock_guard lk(send_page_lock_);
  RemoveMatching(send_pages_, [&](const SZELSendPageDataInfo& r) { return r.nClientUniquePageID == page_id; });
  ZEL_TRACE_MSG("CZELCPSPrinter::RemoveUniqueIDSendPageDataInfoAsync",
                "PSC$    RemoveUniqueIDSendPageDataInfoAsync() remainCount[%d]", static_cast<int>(send_pages_.size()));
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::CancelSendPageDataInfoAsync(std::int32_t page_id, bool* marked) {
  if (!marked) return ZELERROR_PARAMETER;
  *marked = false;
  std::lock_guard lk(send_page_lock_);
  for (SZELSendPageDataInfo& r : send_pages_) {
    if (r.nClientUniquePageID != page_id) continue;
    if (r.byTaken) {
      ZEL_TRACE_MSG("CZELCPSPrinter::CancelSendPageDataInfoAsync",
                    "PSC$ CancelSendPageDataInfoAsync() Now Page Sending. Cancel Reject. in_nClientUniqueID[%d]",
                    page_id);
    } else {
      r.byCanceled = 1;
      *marked = true;
    }
    break;
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::SetSendPageDataClientCancel(std::int32_t page_id, std::uint8_t value) {
  std::lock_guard lk(send_page_lock_);
  for (SZELSendPageDataInfo& r : send_pages_) {
    if (r.nClientUniquePageID == page_id) {
      r.stPageInfo.bClientCancel = value;
      break;
    }
  }
  return ZELERROR_NO_ERROR;
}

int CZELCPSPrinter::SendPageDataAsync() {
  auto spooler = Spooler();
  if (!spooler) return ZELERROR_STATE;
  if (!CanSendRequestToServer() || !HasSendPageDataInfo()) return ZELERROR_NO_ERROR;
  auto record = std::make_unique<SZELSendPageDataInfo>();
  std::memset(record.get(), 0, sizeof *record);
  const int got = GetFirstSendPageDataInfo(record.get());
  if (got != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", got);
    return got;
  }
  const SZELSendPageDataInfo& r = *record;
  if (r.nClientUniquePageID == 0) return ZELERROR_NO_ERROR;
  const std::string product = Narrow(r.szProductID, 64);
  if (r.byCanceled) {
    ZEL_TRACE_MSG("CZELCPSPrinter::SendPageDataAsync",
                  "PSC$ SendPageDataAsync() Canceled... PrtID[%d] PrdID[%s] PageNo[%d] End[%d] UniqueID[%d] nRet[%d]",
                  r.nPrinterID, product.c_str(), r.stPageInfo.nPageNo, r.stPageInfo.bEndPage, r.nClientUniquePageID,
                  0);
  } else {
    char16_t name[1025] = {};
    std::memcpy(name, r.szImageSourceName, sizeof r.szImageSourceName);
    const bool info_only = r.stPageInfo.bClientCancel != 0;
    const auto start = std::chrono::steady_clock::now();
    const int rc = ZEL_ClientSendPrintData(PrinterID(), r.szProductID, 0, &r.stPageInfo, r.nImageSource,
                                           info_only ? nullptr : name, r.nImageDataOffset);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ZEL_TRACE_MSG("CZELCPSPrinter::SendPageDataAsync",
                  "PSC$ ZEL_ClientSendPrintData() PrtID[%d] PrdID[%s] PageNo[%d] End[%d] UniqueID[%d] SendIMFOnly[%d] "
                  "Ret[%d] Time(Sec)[%.3f]",
                  r.nPrinterID, product.c_str(), r.stPageInfo.nPageNo, r.stPageInfo.bEndPage, r.nClientUniquePageID,
                  r.stPageInfo.bClientCancel, rc, seconds);
    if (IsCommunicationFailure(rc)) {
      ZEL_TRACE_MSG("CZELCPSPrinter::SendPageDataAsync", "PSC$    SendPageDataAsync() Network Error. nRet[%d] -> Retry",
                    rc);
      return ZELERROR_NO_ERROR;
    }
    if (rc != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG("CZELCPSPrinter::SendPageDataAsync",
                    "PSC$    SendPageDataAsync() Fail. nRet[%d] -> Abnormal Terminate...", rc);
      spooler->UpdateRequestStatusAtPageDataSent(&r, rc);
      RemoveUniqueIDSendPageDataInfoAsync(r.nClientUniquePageID);
      RemoveUniqueIDCancelInfoAsync(r.nClientUniquePageID);
      return ZELERROR_NO_ERROR;
    }
  }
  spooler->UpdateRequestStatusAtPageDataSent(&r, ZELERROR_NO_ERROR);
  RemoveUniqueIDSendPageDataInfoAsync(r.nClientUniquePageID);
  return ZELERROR_NO_ERROR;
}

std::size_t CZELCPSPrinter::EventReactionCount() {
  std::lock_guard lk(event_reaction_lock_);
  return event_reactions_.size();
}

std::size_t CZELCPSPrinter::CancelCount() {
  std::lock_guard lk(cancel_lock_);
  return cancels_.size();
}

std::size_t CZELCPSPrinter::SendPageDataCount() {
  std::lock_guard lk(send_page_lock_);
  return send_pages_.size();
}
