// The print job's handling once a product (or a long print's page) has been
// sent: waiting until the printer has finished, the event that stopped it
// (special errors, paper end with automatic feed or the client's choice of
// roll, the AID nozzle error), cancels found on the way, the long-print
// message and the product to print again.
#include <chrono>
#include <cstring>

#include "common/errors.h"
#include "common/product.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/image_monitor.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/image_processing_ctrl.h"
#include "printhub/products/print_job.h"
#include "printhub/products/print_job_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/sorter.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;
using namespace std::chrono_literals;
using namespace printhub_job;

namespace {

constexpr const char* kMethod = "CPrintJob::AfterErrorHandling";
constexpr std::uint32_t kStateEventOccurs = 0x80000000u;
constexpr std::uint32_t kStatePrintable = 0x10;
constexpr std::uint32_t kStateForcePrinting = 0x80;
constexpr std::uint32_t kFlagInvalidAutoRetry = 0x01;
constexpr std::uint32_t kFlagAutoRecovery = 0x02;
constexpr std::uint32_t kFlagSorterUp = 0x10;
constexpr std::uint8_t kOptionLongOnly = 0x02;  // the message only for pages longer than 457.0 mm
constexpr std::int32_t kLongPrintMessageLength = 4570;  // tenths of a millimetre
constexpr int kPrePrintLongPrint = -8151;

bool EventOccurs(CPrinterUnitCtrl* unit) {
  return (static_cast<std::uint32_t>(unit->GetPrinterState()) & kStateEventOccurs) != 0;
}

bool IsCancelState(int state) {
  return state == CProduct::kCancelRequested || state == CProduct::kCancelling || state == CProduct::kCancelled;
}

bool IsSpecialError(std::int32_t id) {
  return id == 2106 || id == 2107 || id == 2110 || id == 2111 || id == 2112 || id == 4021;
}

// The server answers an event in the client's place.
void ReplyForClient(CPrinterUnitCtrl* unit, std::uint32_t requester, std::int32_t event_id) {
  PSRequester who{requester};
  PSReplyRecord reply{event_id, 0, 0};
  unit->ReplyEvent(&who, &reply, false);
}

}  // namespace

void CPrintJob::AfterErrorHandling(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                                   bool join_product, bool long_print, std::int32_t paper_output, bool* is_cancel,
                                   std::u16string* resume_product_id) {
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  auto watched = [&]() -> CProduct* {
    return monitor ? CProductOwner::get().FindProduct(monitor->GetMonitoringProductID()) : nullptr;
  };
  bool event = false;
  bool special = false;
  bool long_print_skipped = false;
  // Phase 1: until the printer has finished.
  for (int round = 0;; ++round) {
    // A lost printer is off line until the status thread reaches it again:
    // the products wait for it (it may still print the pages it holds) and
    // go on as its record then shows, instead of being dropped unheard. A
    // product cancelled meanwhile is dropped.
    // The status thread marks the printer lost before it goes off line and
    // brings it on line before it is no longer lost.
    if (unit->GetPrinterState() == 0) {
      const bool lost = monitor && monitor->IsPrinterLost();
      if (unit->GetPrinterState() != 0) continue;  // found again meanwhile
      CProduct* waiting = lost ? watched() : nullptr;
      if (waiting && !IsCancelState(waiting->GetStatus())) {
        ZEL_TRACE_MSG(kMethod, "Waiting for the lost printer...");
        m_Waiter.Wait(PollPeriod(unit));
        continue;
      }
      unit->CleanupProductSet();
      return;
    }
    CProduct* current = watched();
    if (!*is_cancel && current &&
        (current->GetStatus() == CProduct::kCancelling || current->GetStatus() == CProduct::kCancelled)) {
      *is_cancel = true;
      ZEL_TRACE_MSG(kMethod, "1:bIsCancel=%d", 1);
      SaveProductSnapshot(current);
    }
    const int s = Inner(unit);
    ZEL_TRACE_MSG(kMethod, "ePrinterInnerState=%02xH ", static_cast<unsigned>(s));
    if (s != kInnerIdle && s != kInnerJobOpen) {
      ZEL_TRACE_MSG(kMethod, "1:Waiting... ePrinterInnerState=%02xH ", static_cast<unsigned>(s));
      // Until the printer's next reading.
      m_Waiter.Wait(PollPeriod(unit));
      const int now = Inner(unit);
      const bool aborted = m_spImageProcCtrl && m_spImageProcCtrl->GetAbortFlag();
      if (aborted || EventOccurs(unit) || now == kInnerSplicePaper || now == kInnerError) {
        PSEventRecord stopped{};
        unit->GetEventOccurred(&stopped);
        if (IsSpecialError(stopped.nEventID)) {
          current = watched();
          if (!*is_cancel && current &&
              (IsCancelState(current->GetStatus()) || current->IsHoldCancelRequest())) {
            *is_cancel = true;
            ZEL_TRACE_MSG(kMethod, "2:bIsCancel=%d", 1);
            SaveProductSnapshot(current);
          }
          if (*is_cancel) {
            ZEL_TRACE_MSG(kMethod, "Cancel by special error: eErrorPreStatus=%d", CProduct::kCancelling);
            special = true;
          }
          event = true;
          break;
        }
        if (!*is_cancel) {
          event = true;
          break;
        }
      }
      if (join_product && !*is_cancel) {
        ZEL_TRACE_MSG(kMethod, "return JoinProduct ");
        return;
      }
      current = watched();
      if (round % 5 == 0 && current) RefreshProgress(unit, current);
      continue;
    }
    if (long_print && s == kInnerIdle) {
      if (!long_print_skipped) {
        long_print_skipped = true;
        m_Waiter.Sleep(2s);
        ZEL_TRACE_MSG(kMethod, "Long print : Skip waiting, ePrinterInnerState=%02xH",
                      static_cast<unsigned>(unit->GetPrinterInnerStatus(true)));
        continue;
      }
      if (monitor && monitor->IsPrinting() && !*is_cancel) {
        m_Waiter.Sleep(1s);
        ZEL_TRACE_MSG(kMethod, "Long print waiting : bPrintingFlag=%d, bIsCancel=%d", 1, 0);
        continue;
      }
    }
    break;
  }
  if (event) {
    AfterPrintEvent(unit, product_id, requester, long_print, paper_output, special, is_cancel, resume_product_id);
  } else {
    // Phase 2b.
    ZEL_TRACE_MSG(kMethod, "After printing : Event none");
    COperationInfoManager* operation = unit->GetOperationInfoManager();
    SZELOperationInfo info{};
    if (!join_product && operation && operation->GetOperationInfo(&info) == ZELERROR_NO_ERROR &&
        info.CutCountRate >= 100) {
      bool on = true;
      CZELVariant in, out;
      in.Set(1000000, sizeof on, 1, &on);
      unit->McRequest(ZEL_MC_REQ_ST_SET_ERRORFLAG, &in, &out);
      while (Inner(unit) == kInnerIdle) {
        ZEL_TRACE_MSG(kMethod, "2:Waiting...");
        m_Waiter.Wait(PollPeriod(unit));
      }
    }
  }
  // Phase 3.
  if (long_print) LongPrintMessage(unit, product_id, requester, is_cancel, resume_product_id);
  // Phase 4.
  if (resume_product_id->empty()) {
    CProduct* product = CProductOwner::get().FindProduct(product_id);
    if (product && product->GetStatus() == CProduct::kResumePending) *resume_product_id = product_id;
  }
  const std::u16string next = monitor ? monitor->GetNextPrintingProductID() : std::u16string();
  if (!resume_product_id->empty() && !next.empty() && next != *resume_product_id) {
    CProduct* n = CProductOwner::get().FindProduct(next);
    if (n && n->IsJoin()) {
      *resume_product_id = next;
      ZEL_TRACE_MSG(kMethod, "Update strResumeProductID=%s", U8(next).c_str());
    }
  }
  ZEL_TRACE_MSG(kMethod, "bIsCancel=%d, strResumeProductID=%s", *is_cancel ? 1 : 0, U8(*resume_product_id).c_str());
}

void CPrintJob::AfterPrintEvent(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                                bool long_print, std::int32_t paper_output, bool special, bool* is_cancel,
                                std::u16string* resume_product_id) {
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  CImageMonitor* images = unit->GetImageMonitor();
  // Products are looked up again after every wait: the status thread may
  // remove them at any time.
  auto find = [](const std::u16string& id) { return id.empty() ? nullptr : CProductOwner::get().FindProduct(id); };
  auto watched = [&]() -> CProduct* { return monitor ? find(monitor->GetMonitoringProductID()) : nullptr; };

  ZEL_TRACE_MSG(kMethod, "After printing : Event occured");
  WaitCountUpProcess(unit);
  PSEventRecord event{};
  // An event that must not be retried, answered already (its cause cleared
  // at once), still stops the product.
  if (unit->GetEventOccurred(&event) != ZELERROR_NO_ERROR || event.nEventID == 0) {
    PSEventRecord last{};
    if (unit->GetLastStopEvent(&last) && (static_cast<std::uint32_t>(last.nFlags) & kFlagInvalidAutoRetry)) {
      ZEL_TRACE_MSG(kMethod, "Event answered already: eEventID=%d", last.nEventID);
      event = last;
    }
  }
  const std::uint32_t flags = static_cast<std::uint32_t>(event.nFlags);
  const std::u16string w = monitor ? monitor->GetMonitoringProductID() : std::u16string();
  CProduct* p = find(w);
  if (!p) {
    // The product went while the printer stopped; it may go right after its
    // ID was read, too.
    ZEL_TRACE_MSG(kMethod, "Already remove product");
    if (unit->NotifyEventToClient(requester, false) && (flags & kFlagAutoRecovery))
      WaitingReplyAndAutoRecovery(unit, requester, 0);
    if ((flags & kFlagSorterUp) && paper_output == 1) {
      Request(unit, ZEL_MC_REQ_OP_SORTERUP);
      ZEL_TRACE_MSG(kMethod, "SorterUp by Error_2 ");
    }
    return;
  }
  const auto r = static_cast<std::uint32_t>(p->GetSenderIP());
  if (p->GetStatus() != CProduct::kPrinted && !special) {
    const int after = CImageProcessingCtrl::NVS_ErrorHandling(p->GetStatus(), flags,
                                                              CImageOwner::get().IsFirstPageErrorRetry(w));
    p->SetStatus(after);
    if (after == CProduct::kResumePending) *resume_product_id = w;
  }
  bool sorter_move = false;
  if (!resume_product_id->empty() && (flags & kFlagSorterUp) && p->GetPaperOutput() == 1) {
    sorter_move = true;
    ZEL_TRACE_MSG(kMethod, "bIsSorterUp=%d", 1);
  }
  const std::int32_t id = event.nEventID;
  if (id == 2106 || id == 2107) {
    if (special) p->SetStatus(CProduct::kCancelling);
    unit->NotifyEventToClient(r, false);
    ReplyForClient(unit, r, id);
  } else if (id == 2110) {
    if (special) p->SetStatus(CProduct::kCancelling);
    if (unit->NotifyEventToClient(r, false) && (flags & kFlagAutoRecovery)) WaitingReplyAndAutoRecovery(unit, r, 0);
  } else if (id == 2111 || id == 2112) {
    PaperEndHandling(unit, event, w, r, special, &sorter_move);
  } else if (id == 4021) {
    unit->ResetError();
    WaitingResetError(unit);
    if (special)
      if (CProduct* again = find(w)) again->SetStatus(CProduct::kCancelling);
    WaitingIdlePrinter(unit);
    const auto state = static_cast<std::uint32_t>(unit->GetPrinterState());
    if (long_print && (state & kStateForcePrinting))
      if (CProduct* again = find(w)) again->SetFlags(1, 0);
    if (!(state & kStatePrintable)) unit->UpdatePrinterStatus(r, PSRequest_CompleteProductPrint);
    if (!unit->NotifyEventToClient(r, false)) {
      PSPrinterBlock printer{};
      unit->GetPrinterInfo(&printer);
      PSEventRecord list[kPSMaxEvents]{};
      list[0] = event;
      CNotifyStatus::get().NotifyEventOccurred(0, printer.nPrinterID, list);
      ZEL_TRACE_MSG(kMethod, "Notify AID nozzle error");
    }
  } else if (unit->NotifyEventToClient(r, false) && (flags & kFlagAutoRecovery)) {
    WaitingReplyAndAutoRecovery(unit, r, 0);
  }

  // Step 7 and 8: the order of the watched product, then the idle printer.
  std::int32_t order = 0;
  if (CProduct* first = watched()) order = first->GetOrderID();
  for (;;) {
    const int inner = Inner(unit);
    if (inner == kInnerIdle) break;
    if (inner == kInnerJobOpen && (!images || !images->IsMonitoring(u""))) break;
    if (IsPowerSaving(inner)) Request(unit, ZEL_MC_REQ_OP_WAKEUP);
    if (CProduct* current = watched(); !*is_cancel && current) {
      const int state = current->GetStatus();
      if (IsCancelState(state) || current->IsHoldCancelRequest() || current->IsCancelReserve()) {
        *is_cancel = true;
        if (!IsCancelState(state)) current->SetStatus(CProduct::kCancelling);
        ZEL_TRACE_MSG(kMethod, "3:bIsCancel=%d", 1);
        SaveProductSnapshot(current);
        resume_product_id->clear();
        order = current->GetOrderID();
      }
    }
    if (EventOccurs(unit)) {
      PSEventRecord again{};
      unit->GetEventOccurred(&again);
      const bool notified = unit->NotifyEventToClient(r, false);
      bool skip = false;
      if (!*is_cancel && resume_product_id->empty()) {
        if (!notified) {
          skip = true;
        } else if (CProduct* current = watched(); current && current->GetStatus() != CProduct::kPrinted) {
          const std::u16string current_id = current->GetProductID();
          const int after = CImageProcessingCtrl::NVS_ErrorHandling(
              current->GetStatus(), static_cast<std::uint32_t>(again.nFlags),
              CImageOwner::get().IsFirstPageErrorRetry(current_id));
          current->SetStatus(after);
          if (after == CProduct::kResumePending) *resume_product_id = current_id;
        }
      }
      if (!skip && notified && (static_cast<std::uint32_t>(again.nFlags) & kFlagAutoRecovery))
        WaitingReplyAndAutoRecovery(unit, r, 0);
    }
    m_Waiter.Wait(PollPeriod(unit));
    ZEL_TRACE_MSG(kMethod, "3:Waiting... PrinterInnerStatus=%02xH ", static_cast<unsigned>(Inner(unit)));
  }

  // Step 9: a cancel that was reserved while the printer stopped.
  bool no_sorter_request = false;
  if (CProduct* again = find(w)) {
    if (!*is_cancel && again->IsCancelReserve()) {
      *is_cancel = true;
      ZEL_TRACE_MSG(kMethod, "4:bIsCancel=%d", 1);
      SaveProductSnapshot(again);
      if (long_print || (again->IsJoin() && again->IsPaperEndAsked())) {
        resume_product_id->clear();
        again->SetStatus(CProduct::kPrinting);
      }
    }
    if (*is_cancel && !again->IsSorterRequest()) {
      CSorter* queued = unit->FindQueuedProduct(w);
      if (queued) {
        delete queued;
        again->SetSorterRequest(true);
        SaveProductSnapshot(again);
      } else {
        no_sorter_request = true;
      }
    }
  }
  // Step 10.
  if (sorter_move && (!*is_cancel || no_sorter_request)) {
    if (unit->IsPrintedByOrderID(order)) {
      Request(unit, ZEL_MC_REQ_OP_SORTERUP);
      ZEL_TRACE_MSG(kMethod, "SorterUp by Error ");
    } else {
      ZEL_TRACE_MSG(kMethod, "Not SorterUp");
    }
  }
  // Step 11: a long-print page that came out is not printed again.
  if (long_print) {
    if (CProduct* product = find(product_id)) {
      PSPrintProgress progress{};
      product->GetPrintProgress(progress);
      ZEL_TRACE_MSG(kMethod, "Long print event occured: nPrintedPage=%d, bSentJobCancel=%d", progress.nPrintedPage,
                    product->IsSentJobCancel() ? 1 : 0);
      if (progress.nPrintedPage > 0) {
        resume_product_id->clear();
        product->SetStatus(CProduct::kPrinting);
        product->SetSentJobCancel(false);
      }
    }
  }
}

void CPrintJob::PaperEndHandling(CPrinterUnitCtrl* unit, const PSEventRecord& event, const std::u16string& w,
                                 std::uint32_t r, bool special, bool* sorter_move) {
  auto find = [&]() { return CProductOwner::get().FindProduct(w); };
  const std::int32_t id = event.nEventID;
  const int ended = id == 2111 ? 0 : 1;
  const int other = 1 - ended;
  CProduct* p = find();
  if (!p) return;
  std::int32_t magazine = 0, source = 0, rotation = 0, kind = 0;
  p->GetFixedPaperValues(magazine, source, rotation, kind);
  // The pre-print check keeps the chosen roll and magazine in the product;
  // whether the client left the roll open is in its information file.
  std::int32_t asked_magazine = magazine, asked_source = source;
  CZELProduct asked(false);
  if (asked.LoadProductInfo(CPrintServerConfig::get().GetProductFilePath(w.c_str())) == ZELERROR_NO_ERROR) {
    asked_magazine = asked.GetMagazineID();
    asked_source = asked.GetPaperSource();
  }
  if (CMagazineInfoManager* magazines = unit->GetMagazineInfoManager())
    magazines->RecordPaperEnd(ended, p->GetMagazineID());
  PSPrinterStatus status{};
  unit->GetPrinterStatus(&status);
  const PSMagazineEntry& end_roll = m_stSavedStatus.paperSources[ended].magazine;
  const PSMagazineEntry& other_roll = status.paperSources[other].magazine;
  ZEL_TRACE_MSG(kMethod, "bEnableErrorPreStatus=%d, eOrgPaperSourceNo=%d, eOrgMagazineID=%d", special ? 1 : 0,
                asked_source, asked_magazine);
  ZEL_TRACE_MSG(kMethod, "EndPaperSource   : ePaperKind=%d, nPaperType=%d, nPaperWidth=%d", end_roll.nPaperKind,
                end_roll.nPaperType, end_roll.nPaperWidth);
  ZEL_TRACE_MSG(kMethod, "OtherPaperSource : ePaperKind=%d, nPaperType=%d, nPaperWidth=%d", other_roll.nPaperKind,
                other_roll.nPaperType, other_roll.nPaperWidth);
  if (special) {
    p->SetStatus(CProduct::kCancelling);
    ReplyForClient(unit, r, id);
    return;
  }
  const bool auto_feed = asked_source == 127 && asked_magazine == 0 && end_roll.nPaperKind == other_roll.nPaperKind &&
                         end_roll.nPaperType == other_roll.nPaperType &&
                         end_roll.nPaperWidth == other_roll.nPaperWidth;
  if (auto_feed) {
    ZEL_TRACE_MSG(kMethod, "Auto feed");
    // Any roll again, as the client asked.
    p->SetFixedPaperValues(asked_magazine, 127, rotation, kind);
    ReplyForClient(unit, r, id);
    WaitingResetError(unit);
    unit->NotifyEventToClient(r, true);
    PSEventRecord warning[2]{};
    MakeEventRecord(1011, &warning[0]);
    unit->SetEventOccurred(warning);
    unit->NotifyWarningToClient(r);
    if ((p = find())) {
      p->SetPaperEndAsked(false);
      if (p->IsForcedSourceFlag()) {
        p->SetPaperSource(other);
        p->SetForcedSource(other == 1 ? 32 : 31);
      }
    }
  }
  ReplySeen seen;
  NoteReply(unit, &seen);
  unit->NotifyEventToClient(r, false);
  if (auto_feed || !(p = find())) return;
  p->SetPaperEndAsked(true);
  p->ResetPaperChoice();
  // Until the client chose the roll (reply 39, then 31 or 32 to the
  // follow-up event); a product removed meanwhile ends the wait.
  for (bool done = false; !done;) {
    if (!AwaitReply(unit, r, id, &seen)) continue;
    if (!(p = find())) return;
    CheckEventReply(unit, p, &done);
  }
  while (EventOccurs(unit)) {
    m_Waiter.Wait(PollPeriod(unit));
    ZEL_TRACE_MSG(kMethod, "Waiting no error...");
  }
  if (!(p = find()) || !p->IsForcedSourceFlag()) return;
  PSPaperSourceEntry chosen{};
  unit->GetPaperSourceInfo(p->GetForcedSource() == 31 ? 0 : 1, &chosen);
  const std::int32_t width = chosen.magazine.nPaperWidth;
  if (p->GetPaperOutput() == 1 && width != 0 && width > status.option.nSorterWidthLimit) {
    unit->SetUnprocessedSorterUp(false);
    *sorter_move = true;
    ZEL_TRACE_MSG(kMethod, "SorterUp by Force print");
  }
}

void CPrintJob::LongPrintMessage(CPrinterUnitCtrl* unit, const std::u16string& product_id, std::uint32_t requester,
                                 bool* is_cancel, std::u16string* resume_product_id) {
  CProduct* product = CProductOwner::get().FindProduct(product_id);
  if (!product) return;
  PSPrintProgress progress{};
  product->GetPrintProgress(progress);
  ZEL_TRACE_MSG(kMethod, "Long print : nPrintedPage=%d ", progress.nPrintedPage);
  if (progress.nPrintedPage == 0) return;
  PSQualityBlock record{};
  unit->GetSettingCodes(&record);
  std::uint8_t bytes[sizeof record];
  std::memcpy(bytes, &record, sizeof record);
  CPrinterSettingsFile* settings = unit->GetPrinterSettingsFile();
  const bool hidden = settings && settings->IsHideLongPrintMessage();
  if (hidden) {
    ZEL_TRACE_MSG(kMethod, "bHideLongPrintMessage=%d ", 1);
  } else {
    const std::int32_t length = ToTenthMm(product->GetPaperSize().nHeight, product->GetResolution());
    if (!(bytes[6] & kOptionLongOnly) || length > kLongPrintMessageLength) {
      PSEventRecord message[2]{};
      MakeEventRecord(2190, &message[0]);
      ReplySeen reply;
      NoteReply(unit, &reply);
      unit->SetEventOccurred(message);
      unit->NotifyEventToClient(requester, false);
      for (;;) {
        if (!AwaitReply(unit, requester, kPrePrintLongPrint, &reply)) continue;
        const int inner = unit->GetPrinterInnerStatus(true);
        if (reply.record.nEventID != 2190) continue;  // a reply to another event
        if (inner != kInnerError && inner != kInnerSplicePaper && !IsPowerSaving(inner)) break;
        if (CProduct* again = CProductOwner::get().FindProduct(product_id)) {
          SetResumeLongPrint(again, product_id, resume_product_id);
          ZEL_TRACE_MSG(kMethod, "Retry @ Wait Reply");
        }
        break;
      }
    }
  }
  if (CProduct* again = CProductOwner::get().FindProduct(product_id); again && IsCancelState(again->GetStatus())) {
    *is_cancel = true;
    ZEL_TRACE_MSG(kMethod, "5:bIsCancel=%d", 1);
  }
}
