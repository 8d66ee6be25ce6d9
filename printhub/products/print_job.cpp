/*
 * Runs the printing thread of one printer unit, taking products from the queue and carrying each
 * through waiting for images, the pre-print check, rendering and clean-up. DoPrinting creates the
 * image processing control, which the other steps rely on, and then stays in MainLoop until an
 * exception ends it. MainLoop carries three things from one product to the next: the product to
 * resume, whether the printer job stays open for joining, and the last paper output for the
 * sorter. A failing step throws its code, and DoPrinting then abandons the product in hand. Other
 * threads act on the job through Run, Stop and SetAbortFlag.
 */
#include "printhub/products/print_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/image_monitor.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/image_processing_ctrl.h"
#include "printhub/products/paper_source.h"
#include "printhub/products/print_job_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/sorter.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;
using namespace std::chrono_literals;
using namespace printhub_job;

namespace {

constexpr const char* kLoop = "CPrintJob::DoPrinting";

// A failing step of the thread: traced, then the thread ends with its code.
#define JOB_CHECK(cond, code)                                                               \
  do {                                                                                      \
    if (!(cond)) {                                                                          \
      const int job_code_ = (code);                                                         \
      ZEL_TRACE_MSG(kLoop, "%s %s(%d): %s, %d\n", "CPrintJob", __FILE__, __LINE__, #cond, job_code_); \
      throw job_code_;                                                                      \
    }                                                                                       \
  } while (0)

// The range covers the paper codes from -8101 (no source) to -8114 (wrong magazine), which are put
// to the requester as a question. The force code -8115 lies outside, because printing goes on
// without asking.
bool IsPrePrintEventCode(int code) { return (code <= -8101 && code >= -8114) || code == -8150 || code == -8152; }

}  // namespace

// The count is read once here, so it stays the same for the life of this job object.
CPrintJob::CPrintJob() { m_nBufferingImageCount = CPrintServerConfig::get().m_nBufferingImageCount; }

CPrintJob::~CPrintJob() = default;

// Prints nothing itself: it sets the flag and wakes the waiter, so that MainLoop, waiting on an
// empty queue, asks the unit for a product again.
int CPrintJob::Run() {
  ZEL_TRACE_IN("CPrintJob::Run");
  return zel::ZelGuard([&]() -> int {
    SetWakeFlag();
    m_Waiter.Wake();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

void CPrintJob::SetWakeFlag() { m_bWakeFlag = true; }

void CPrintJob::Stop() { m_Waiter.Stop(); }

// The wish is also kept in m_bAbortPending, because the image control exists only once DoPrinting
// has made it; DoPrinting passes a pending abort on.
void CPrintJob::SetAbortFlag(bool abort) {
  m_bAbortPending = abort;
  if (m_spImageProcCtrl) m_spImageProcCtrl->SetAbortFlag(abort);
}

void CPrintJob::InitPageNoForCVP() {
  if (m_spImageProcCtrl) m_spImageProcCtrl->InitPageNoForCVP();
}

// Reader and writer take the same lock, so the flag can be asked for from a thread other than the
// printing one.
bool CPrintJob::IsDuringPrintProcessing() {
  std::lock_guard lk(m_PrintProcessingLock);
  return m_bDuringPrintProcessing;
}

void CPrintJob::SetDuringPrintProcessing(bool during) {
  std::lock_guard lk(m_PrintProcessingLock);
  m_bDuringPrintProcessing = during;
  ZEL_TRACE_MSG("CPrintJob::SetDuringPrintProcessing", "m_bDuringPrintProcessing=%d", during ? 1 : 0);
}

int CPrintJob::DoPrinting(CPrinterUnitCtrl* unit) {
  if (!unit) return zel::ZELERROR_PARAMETER;
  int rc = ZELERROR_NO_ERROR;
  try {
    // Made anew for each run and before MainLoop, which uses it without a null test.
    m_spImageProcCtrl = std::make_unique<CImageProcessingCtrl>(m_Waiter, m_strBandLibrary);
    if (m_bAbortPending) m_spImageProcCtrl->SetAbortFlag(true);
    rc = MainLoop(unit);
  } catch (const JobStopped&) {
    // A requested stop is a normal end: the code stays 0, so the product in hand is not abandoned
    // below.
    rc = ZELERROR_NO_ERROR;
  } catch (int code) {
    // Codes thrown by JOB_CHECK arrive here and become the thread's result.
    rc = code;
  } catch (const std::bad_alloc&) {
    ZEL_TRACE_CHECK("m_spImageProcCtrl", zel::ZELERROR_MEMORY);
    rc = zel::ZELERROR_MEMORY;
  } catch (...) {
    rc = zel::ZELERROR_UNKNOWN;
  }
  if (rc != ZELERROR_NO_ERROR) AbandonProduct(unit, rc);
  SetDuringPrintProcessing(false);
  // Set last, after the product has been abandoned and the processing flag cleared.
  m_bEnded = true;
  return rc;
}

void CPrintJob::AbandonProduct(CPrinterUnitCtrl* unit, int code) {
  // The thread ends on a fatal code: its open job ends and its product is
  // stopped and carried out as a cancel (removed, its requester told), so
  // that the next thread finds the printer and the unit free.
  try {
    // A copy is used, as the member is cleared at the end. An empty id means that no product was
    // in hand, so nothing has to be cancelled.
    const std::u16string id = m_strCurrentProductID;
    if (id.empty()) return;
    ZEL_TRACE_MSG(kLoop, "Abandon product after Error=%d: ProductID=%s", code, U8(id).c_str());
    // The job is closed before the cancel is completed. The control is tested because creating it
    // may be the very step that failed.
    if (m_spImageProcCtrl && unit->IsJobStarted()) EndOpenJob(unit);
    if (CProduct* product = CProductOwner::get().FindProduct(id)) product->SetStatus(CProduct::kStopped);
    unit->CompletedCancel(id.c_str());
  } catch (...) {
  }
  // Reached also when a step above threw, so the id does not outlive the failed attempt.
  m_strCurrentProductID.clear();
}

// Needs the image control to exist. The result of Terminate and whether a job was open are
// dropped, since the callers go on in the same way.
void CPrintJob::EndOpenJob(CPrinterUnitCtrl* unit) {
  bool was_open = false;
  m_spImageProcCtrl->Terminate(unit, &was_open);
}

void CPrintJob::RefreshProgress(CPrinterUnitCtrl* unit, CProduct* product) {
  PSPrintProgress progress{};
  unit->GetPrintProgressInfo(&progress);
  // Without a product, -1 is passed in place of the paused printed page.
  unit->FillProgressCounts(&progress, product ? product->GetPausedPrintedPage() : -1);
  unit->SetPrintProgressInfo(&progress);
}

// The outer loop has no way out but an exception: JobStopped for a stop, an int code for a
// failure. A continue of the outer loop therefore starts the next product.
int CPrintJob::MainLoop(CPrinterUnitCtrl* unit) {
  // Filled by the error handling or the long print of one round; if it is not empty, the next
  // round takes this product before the queue.
  std::u16string resume_id;
  // True while the printer job is kept open so that the next product can print into it.
  bool join = false;
  std::uint32_t requester = 0;
  std::u16string product_id;
  // Paper output of the product printed last. Values 1 and 4 make a later sorter item send a
  // sorter move; 4 is set by SortAfterCancel when a cancelled product still owes one.
  std::int32_t last_output = 0;
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  CImageMonitor* images = unit->GetImageMonitor();
  CImageProcessingCtrl& render = *m_spImageProcCtrl;
  for (;;) {
    m_Waiter.CheckStopped();
    // The product in hand, with a share in it: another thread's removal
    // does not delete it under this one.
    std::shared_ptr<CProduct> in_hand;
    CProduct* product = nullptr;
    // Step 1: a product to print again.
    if (!resume_id.empty()) {
      in_hand = CProductOwner::get().HoldProduct(resume_id);
      product = in_hand.get();
      // The product to resume was removed meanwhile. Its print is reported as complete, an owed
      // sorter move is sent, and with resume_id empty the next round goes to the queue.
      if (!product) {
        resume_id.clear();
        unit->UpdatePrinterStatus(requester, PSRequest_CompleteProductPrint);
        InitPageNoForCVP();
        if (last_output == 1 || last_output == 4) {
          Request(unit, ZEL_MC_REQ_OP_SORTERUP);
          unit->SetUnprocessedSorterUp(false);
          last_output = 0;
          ZEL_TRACE_MSG(kLoop, "SorterUp by Not resume");
        }
        join = false;
        ZEL_TRACE_MSG(kLoop, "Not resume product");
        continue;
      }
      // A resumed product starts its own job, so an open one is closed first. The monitor must
      // also have let go of the product, or its pause would still be running while it prints
      // again.
      if (Inner(unit) == kInnerJobOpen) {
        EndOpenJob(unit);
        WaitingIdlePrinter(unit);
        while (monitor && monitor->IsMonitoringProduct(resume_id)) {
          m_Waiter.Wait(4s);
          ZEL_TRACE_MSG(kLoop, "Waiting completed pause...");
        }
      }
      product_id = product->GetProductID();
      requester = static_cast<std::uint32_t>(product->GetSenderIP());
      join = false;
      // The page count of the printer goes on from the paused page.
      product->SetJoin(false, product->GetPausedPage(), product->GetPausedPrintedPage());
      // Resuming waits for the network too, whereas a queued product waits here for the AID error
      // alone.
      while (unit->IsAIDErrorOccurred() || unit->IsNetworkErrorOccurred()) {
        m_Waiter.Wait(4s);
        ZEL_TRACE_MSG(kLoop, "Waiting AID or Network error...");
      }
      // A product with a cancel reserved keeps its status; the image wait below sees the reserve
      // and leads it to the cancel branch.
      if (!product->IsCancelReserve()) {
        product->SetStatus(CProduct::kPrinting);
        ZEL_TRACE_MSG(kLoop, "===> Start Resume Printing : ProductID=%s, OrderID=%d\n", U8(product_id).c_str(),
                      product->GetOrderID());
      } else {
        ZEL_TRACE_MSG(kLoop, "Cancel resume printing : ProductID=%s ", U8(product_id).c_str());
      }
    } else {
      // Step 2: the next queued item.
      while (unit->IsAIDErrorOccurred()) {
        m_Waiter.Wait(4s);
        ZEL_TRACE_MSG(kLoop, "Waiting AID error...");
      }
      for (;;) {
        const int inner = Inner(unit);
        // Without a join the printer must be idle before an item is taken. Whatever holds it up is
        // dealt with by one request, then the state is read again after the wait.
        if (!join && inner != kInnerIdle) {
          if (IsPowerSaving(inner)) {
            Request(unit, ZEL_MC_REQ_OP_WAKEUP);
          } else if (inner == kInnerCancel) {
            Request(unit, ZEL_MC_REQ_JB_CANCEL);
            ZEL_TRACE_MSG(kLoop, "Send JobCancel");
            // Here product_id still names the product of the round before, whose job is being
            // cancelled.
            if (monitor) monitor->SetNormalMonitoring(product_id, true);
          } else if (inner == kInnerJobOpen && unit->IsJobStarted()) {
            EndOpenJob(unit);  // a job left open by a product that ended early
          }
          m_Waiter.Wait(4s);
          ZEL_TRACE_MSG(kLoop, "Waiting wait...");
          continue;
        }
        CZELPrintBaseItem* item = unit->GetPrintingProduct(&in_hand);
        if (!item) {
          // Nothing is left to join, so the job kept open is closed now, before the thread sleeps
          // until Run wakes it.
          if (join) {
            ZEL_TRACE_MSG(kLoop, "Send JE @JoinProduct");
            EndOpenJob(unit);
            WaitingIdlePrinter(unit);
            join = false;
          }
          ZEL_TRACE_MSG(kLoop, "Waiting Next Product...");
          m_Waiter.WaitForWake();
          continue;
        }
        // A sorter item prints nothing. It moves the sorter if the last output calls for it or a
        // move is still pending, and then the queue is asked again.
        if (auto* sorter = dynamic_cast<CSorter*>(item)) {
          InitPageNoForCVP();
          if (last_output == 1 || last_output == 4) {
            Request(unit, ZEL_MC_REQ_OP_SORTERUP);
            unit->SetUnprocessedSorterUp(false);
            if (last_output == 4) last_output = 0;
            ZEL_TRACE_MSG(kLoop, "SorterUp by sorter request");
            // Gives the sorter time to move before the next item is taken.
            m_Waiter.Wait(10s);
          } else if (unit->IsUnprocessedSorterUp()) {
            Request(unit, ZEL_MC_REQ_OP_SORTERUP);
            unit->SetUnprocessedSorterUp(false);
            ZEL_TRACE_MSG(kLoop, "2. SorterUp by Unprocessed sorter request ");
            m_Waiter.Wait(10s);
          }
          // This loop disposes of the sorter item; it must not be used after this line.
          delete sorter;
          ZEL_TRACE_MSG(kLoop, "Found Sorter Request");
          continue;
        }
        product = in_hand.get();
        // If no share in the product came with the item, the queue is simply asked again.
        if (product) break;
      }
      product_id = product->GetProductID();
      requester = static_cast<std::uint32_t>(product->GetSenderIP());
      // The page counts restart only for a product with its own job; a joined one goes on counting
      // in the open job.
      if (!product->IsJoin()) {
        join = false;
        unit->ResetPrintedPageCount();
        unit->ResetSentPageCount();
      }
      ZEL_TRACE_MSG(kLoop, "===> Start Printing : bJoinProduct=%d, ProductID=%s, OrderID=%d\n", join ? 1 : 0,
                    U8(product_id).c_str(), product->GetOrderID());
    }

    // Step 3: start of the product.
    m_strCurrentProductID = product_id;
    SetDuringPrintProcessing(true);
    unit->ClearLastStopEvent();
    // A resumed product is not announced as starting again. A notification that could not be
    // delivered marks the network error.
    if (!product->IsResume() && !unit->IsNetworkErrorOccurred()) {
      PSPrintProgress progress{};
      unit->GetPrintProgressInfo(&progress);
      const std::int32_t printer = unit->GetPrinterID();
      int rc = CNotifyStatus::get().NotifyStartPrintingProcess(requester, &printer, product_id, &progress);
      if (CNotifyStatus::Undelivered(requester, rc)) unit->SetNetworkErrorOccurred(nullptr);
    }
    unit->UpdatePrinterStatus(requester, PSRequest_StartProductPrint);
    if (images) {
      // Until the round of the product released before ends: looks a
      // round apart, at most 2 seconds.
      const std::chrono::milliseconds round(CPrintServerConfig::get().m_nImageMonitorRoundTime);
      while (images->IsMonitoring(u"")) {
        m_Waiter.Sleep(std::min<std::chrono::milliseconds>(round, 2s));
        ZEL_TRACE_MSG(kLoop, "Waiting sync ImageMonitor ");
      }
      int nErrCode = images->StartMonitoring(product_id);
      // From here a failure ends the thread; the product's id is already stored, so AbandonProduct
      // can find it.
      JOB_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    }
    std::int32_t start_page = product->GetStartPage();
    if (product->IsResume()) {
      start_page = 0;
      // Goes on from the number at the product's first print: with a base of 20 and 5 pages
      // printed, the number is set to 25.
      if (!product->IsCancelReserve()) render.SetPageNoForCVP(product->GetCVPBasePage() + product->GetPrintedTotal());
    } else if (product->IsJoin()) {
      // The printer's page count of the joined job goes on from the start
      // page; the product's own pages are counted from its first.
      product->SetJoin(true, 0, -1);
    }
    if (monitor) {
      int nErrCode = monitor->SetPrintMonitoring(product_id, start_page);
      JOB_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
    }
    m_nTarnCheckState = 0;
    // need_pre_print asks for a check in the coming round, while pre_print_done records that the
    // one repeated check after a long wait was already asked for. Together they keep the repeat
    // from going on for ever.
    bool need_pre_print = true;
    bool pre_print_done = false;
    m_bHeaterWarningRaised = false;
    int wait_counter = 0;
    int most_seen = 0;

    // Step 4: waiting for page images.
    bool cancel_waiting = false;
    for (;; ++wait_counter) {
      const int held = CImageOwner::get().CountImages(product_id);
      const int last_page = CImageOwner::get().GetEndPageNumber(product_id);
      // The counter measures rounds without a new image, so each rise in the number held starts it
      // again.
      if (held > most_seen) {
        wait_counter = 0;
        most_seen = held;
      }
      RefreshProgress(unit, product);
      int inner = Inner(unit);
      // While the printer is not ready its paper may be changed, so an earlier check no longer
      // counts and is asked for again.
      if (!join && !IsReadyInnerState(inner) && inner != kInnerPrinting) {
        need_pre_print = true;
        m_Waiter.Wait(2s);
        ZEL_TRACE_MSG(kLoop, "Waiting no error...");
        continue;
      }
      const bool resume_images = IsWaitingLongPrintResumeImages(product, held);
      // The check waits for a first image. Since only this block clears need_pre_print, rendering
      // after a timeout cannot begin before an image was seen.
      if (need_pre_print && held > 0 && !product->IsCancelReserve() && !resume_images) {
        if (monitor) monitor->PollPrinterStatus(7);
        int nErrCode = PrePrintCheck(unit, product);
        if (IsPrePrintEventCode(nErrCode)) {
          // The status is overwritten while the question is open, so the old one is kept to
          // recognise a cancel that was already under way.
          const int saved = product->GetStatus();
          product->SetStatus(CProduct::kWaitingReply);
          ReplySeen seen;
          // Must come before the notification; noted afterwards, a quick reply would count as
          // already seen.
          NoteReply(unit, &seen);
          if (!NotifyPrePrintEvent(unit, product, nErrCode)) {
            ZEL_TRACE_MSG(kLoop, "Invalid sequence : ProductID=%s, nErrCode=%d ", U8(product_id).c_str(), nErrCode);
          } else {
            // A reply that comes before the wait begins is not lost.
            for (bool done = false; !done;) {
              if (!AwaitReply(unit, requester, nErrCode, &seen)) continue;
              CheckEventReply(unit, product, &done);
            }
            // The reply may have led to work at the printer, so the check is not repeated until it
            // is ready or printing.
            for (int s = Inner(unit); !IsReadyInnerState(s) && s != kInnerPrinting; s = Inner(unit)) {
              m_Waiter.Wait(PollPeriod(unit));
              ZEL_TRACE_MSG(kLoop, "Waiting no error...");
            }
          }
          if (product->IsCancelReserve() || saved == CProduct::kCancelling || saved == CProduct::kCancelled ||
              saved == CProduct::kCancelRequested) {
            // The saved cancel is put back in a form the test below recognises: the request as a
            // status, a running cancel as the reserve flag.
            if (saved == CProduct::kCancelRequested) product->SetStatus(saved);
            if (saved == CProduct::kCancelling) product->SetCancelReserve(true);
          } else {
            // need_pre_print is still true, so the next round checks again with the reply applied
            // and may ask about another mismatch.
            product->SetStatus(CProduct::kPrinting);
            continue;
          }
        } else {
          if (nErrCode == ZELERROR_NO_ERROR && product->IsSourceSwitched())
            unit->UpdatePrinterStatus(requester, PSRequest_ForcePrinting);
          if (nErrCode == kForceOperation) unit->UpdatePrinterStatus(requester, PSRequest_ForcePrinting);
          // Zero and the force code let printing go on; another code that is not a question ends
          // the thread.
          JOB_CHECK(ZELERROR_NO_ERROR == nErrCode || kForceOperation == nErrCode, nErrCode);
          need_pre_print = false;
          wait_counter = 0;
        }
      }
      // A product removed meanwhile (its cancel carried out elsewhere) is
      // given up as a cancelled one.
      if (product->GetStatus() == CProduct::kCancelRequested || product->IsCancelReserve() ||
          !unit->CheckClientReachable(requester) ||
          (resume_images && product->GetStatus() == CProduct::kCancelling) ||
          CProductOwner::get().FindProduct(product_id) != product) {
        cancel_waiting = true;
        break;
      }
      // Enough to begin: the full buffer, the whole product, or one page for a long or joined
      // product. With a buffer of 5, a three-page product is ready at 3 held and last page 3; a
      // last page of 0 does not count.
      const bool ready = held >= m_nBufferingImageCount || (last_page != 0 && held == last_page) ||
                         (held > 0 && (product->IsLongPrint() || product->IsJoin()));
      if (ready && resume_images) {
        m_Waiter.Wait(1s);
        ZEL_TRACE_MSG(kLoop, "Waiting LongPrint PauseProduct images...");
        continue;
      }
      if (ready && !need_pre_print) {
        const bool threshold_set = product->GetImageWaitMark() != 0;
        // A product with an image wait mark must hold the stated number of pages even if it is
        // otherwise ready; until then it drops to the wait below.
        const bool threshold_reached = threshold_set && held >= product->GetImageWaitPage();
        if (!threshold_set || threshold_reached) {
          inner = Inner(unit);
          // The paper may have changed during this wait, so one more check runs before rendering.
          if (threshold_reached && !pre_print_done && IsReadyInnerState(inner)) {
            pre_print_done = true;
            need_pre_print = true;
            ZEL_TRACE_MSG(kLoop, "01.Need preprint process.");
            continue;
          }
          // The mark has served its purpose and is removed, so that later rounds are not held back
          // by it.
          product->SetImageWait(0, 0);
          if (product->IsJoin() || IsReadyInnerState(inner) || inner == kInnerPrinting) break;
        }
      }
      // The way out when images stop coming. After 11 rounds without a new one, on a ready
      // printer, a last check is asked for; when it passes, pre_print_done lets the next test
      // through at once and rendering starts with the images held.
      if (!(need_pre_print || product->GetImageWaitMark() != 0 || (wait_counter < 11 && !pre_print_done)) &&
          IsReadyInnerState(Inner(unit))) {
        if (!pre_print_done) {
          pre_print_done = true;
          need_pre_print = true;
          ZEL_TRACE_MSG(kLoop, "02.Need preprint process.");
          continue;
        }
        ZEL_TRACE_MSG(kLoop, "Start rendering : Receive image timeout ");
        break;
      }
      // Leaves without a cancel; PrintProcessing then finds the abort flag and skips rendering.
      if (product->IsJoin() && render.GetAbortFlag()) {
        ZEL_TRACE_MSG(kLoop, "Abort waiting received");
        break;
      }
      // The open job is not held while pages are awaited. It is closed, the product goes on in a
      // job of its own, and the monitor counts from the start again.
      if (product->IsJoin() && Inner(unit) == kInnerJobOpen && unit->IsJobStarted()) {
        ZEL_TRACE_MSG(kLoop, "Send JE @Waiting image");
        EndOpenJob(unit);
        join = false;
        if (monitor) monitor->RestartJobCount(product_id);
      }
      m_Waiter.Wait(1s);
      ZEL_TRACE_MSG(kLoop, "Waiting received images...");
    }
    if (cancel_waiting) {
      if (product->IsJoin()) {
        EndOpenJob(unit);
        // Waits until the monitor has finished with earlier products of the job. Only rounds with
        // a ready printer count, by 2 each, so it gives up after 30 of them, about 60 seconds.
        for (int counter = 0; counter <= 59;) {
          const std::u16string watched = monitor ? monitor->GetMonitoringProductID() : std::u16string();
          if (watched.empty() || watched == product_id) {
            ZEL_TRACE_MSG(kLoop, "Start cancel process @ waiting image.");
            break;
          }
          if (IsReadyInnerState(Inner(unit))) {
            counter += 2;
            ZEL_TRACE_MSG(kLoop, "Synchronize with Status monitor (%d[sec] elapsed) @ waiting image.", counter);
          } else {
            ZEL_TRACE_MSG(kLoop, "Wait cancel process @ waiting image.");
          }
          m_Waiter.Wait(2s);
        }
      }
      // Whatever ended the wait, be it a cancel, an unreachable requester or a removed product, is
      // handled below by the same cancel branch.
      product->SetCancelReserve(true);
      ZEL_TRACE_MSG(kLoop, "Cancel product waiting image");
    }

    // Step 5: printing.
    last_output = product->GetPaperOutput();
    int print_result = ZELERROR_NO_ERROR;
    if (product->IsCancelReserve()) {
      SetDuringPrintProcessing(false);
      product->SetStatus(CProduct::kCancelled);
      if (unit->CompletedCancel(product_id.c_str()) == zel::ZELERROR_PS_NO_PRODUCT) {
        // Removed elsewhere: only the watches of its pages and printing end.
        if (images) images->Waiting();
        if (monitor) monitor->SetNormalMonitoring(product_id, false);
      }
      resume_id.clear();
      join = false;
      last_output = 0;
      ZEL_TRACE_MSG(kLoop, "Cancel reserve process complete.");
    } else {
      // Output 1 leaves a sorter move pending. For another output, a pending move is dropped if
      // nothing of this order was printed.
      if (last_output == 1) {
        unit->SetUnprocessedSorterUp(true);
      } else if (unit->IsUnprocessedSorterUp() && !unit->IsPrintedByOrderID(product->GetOrderID())) {
        unit->SetUnprocessedSorterUp(false);
      }
      // A joined product traces the rolls from a local copy, so m_stSavedStatus keeps the state
      // from the start of the open job.
      if (product->IsJoin()) {
        PSPrinterStatus local{};
        unit->GetPrinterStatus(&local);
        for (int s = 0; s < 2; ++s) {
          const PSMagazineEntry& m = local.paperSources[s].magazine;
          ZEL_TRACE_MSG(kLoop,
                        s == 0 ? "FrontRoll: MagazineID=%d, PaperKind=%d, PaperType=%d, PaperWidth=%d"
                               : "RearRoll: MagazineID=%d, PaperKind=%d, PaperType=%d, PaperWidth=%d",
                        m.nMagazineID, m.nPaperKind, m.nPaperType, m.nPaperWidth);
        }
      } else {
        unit->GetPrinterStatus(&m_stSavedStatus);
      }
      const std::int32_t forced = product->GetForcedSource();
      if (forced == 31 || forced == 32) unit->UpdatePrinterStatus(requester, PSRequest_ForcePrinting);
      // Kept at the first print only, as the base from which a resume works out its number.
      if (!product->IsResume()) product->SetCVPBasePage(render.GetPageNoForCVP());
      // A long print has its own processing and finishes here, so the steps after printing are
      // skipped; it may name itself for resuming through resume_id.
      if (product->IsLongPrint()) {
        resume_id.clear();
        print_result = LongPrintProcessing(unit, product, &join, &resume_id);
        JOB_CHECK(ZELERROR_NO_ERROR == print_result || kAbortPrint == print_result, print_result);
        SetDuringPrintProcessing(false);
        EndOfProduct(unit, join, print_result);
        continue;
      }
      print_result = PrintProcessing(unit, product, &join);
      // An abort is not fatal: the code goes on to the error handling below, which settles cancel
      // or resume.
      JOB_CHECK(ZELERROR_NO_ERROR == print_result || kAbortPrint == print_result, print_result);
      if (images) {
        // The images of this product must be finished with before its outcome is judged.
        int nErrCode = images->Waiting();
        JOB_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
      }

      // Step 6: after printing.
      CProduct* found = CProductOwner::get().FindProduct(product_id);
      // Looked up again, since the product may have been removed during printing; without it there
      // is no sorter move left to make.
      if (!found) {
        unit->SetUnprocessedSorterUp(false);
        last_output = 0;
      } else if (found->IsNoPrintProduct()) {
        // No page of this run was for printing, but pages from before the pause were, so the
        // sorter move is still due.
        if (found->IsResume() && found->GetPausedPrintedPage() > 0) {
          if (found->IsSorterRequest() && last_output == 1) {
            Request(unit, ZEL_MC_REQ_OP_SORTERUP);
            InitPageNoForCVP();
            ZEL_TRACE_MSG(kLoop, "SorterUp by ResumePrint and NoPrintProduct and PausedPrintedPage > 0 ");
          }
        } else if (!unit->IsPrintedByOrderID(found->GetOrderID())) {
          unit->SetUnprocessedSorterUp(false);
          last_output = 0;
        }
      }
      // Comes after the tests above, which may have dropped the pending move.
      ExecuteUnprocessedSorterUp(unit, found);
      bool cancelled = false;
      resume_id.clear();
      AfterErrorHandling(unit, product_id, requester, join, false, last_output, &cancelled, &resume_id);
      // A cancelled or paused product cannot pass its job on, so the next one starts its own.
      if (cancelled || !resume_id.empty()) join = false;
      if (cancelled && unit->IsJobStarted()) {
        ZEL_TRACE_MSG(kLoop, "Send JE @Cancel");
        EndOpenJob(unit);
        // In a joined job the monitor may be watching a different product from the one in hand, so
        // the status is set on the watched one.
        if (monitor)
          if (CProduct* watched = CProductOwner::get().FindProduct(monitor->GetMonitoringProductID()))
            watched->SetStatus(CProduct::kCancelling);
        WaitingIdlePrinter(unit);
        join = false;
      }
      // Cleared only after the abort has been handled; left set, it would make PrintProcessing
      // skip the next product.
      SetAbortFlag(false);
      if (cancelled) SortAfterCancel(unit, &last_output);
    }

    // Step 7: end of the product.
    m_strCurrentProductID.clear();
    SetDuringPrintProcessing(false);
    EndOfProduct(unit, join, print_result);
  }
}

void CPrintJob::EndOfProduct(CPrinterUnitCtrl* unit, bool join_product, int print_result) {
  // The job stays open for the next product, so there is nothing to wait for. After an abort the
  // wait takes place even with a join.
  if (join_product && print_result != kAbortPrint) return;
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  for (;;) {
    const int inner = Inner(unit);
    if (inner == kInnerSystemOff) break;
    // An idle printer is not enough: the monitor must also have released its product. A system
    // that is off ends the wait at once.
    if (inner == kInnerIdle && (!monitor || monitor->GetMonitoringProductID().empty())) break;
    if (inner == kInnerJobOpen && unit->IsJobStarted()) {
      EndOpenJob(unit);
      ZEL_TRACE_MSG(kLoop, "Send JE @Wait next printing");
    }
    ZEL_TRACE_MSG(kLoop, "Wait Next Printing...");
    m_Waiter.Wait(PollPeriod(unit));
  }
}

int CPrintJob::PrintProcessing(CPrinterUnitCtrl* unit, CProduct* product, bool* join_product) {
  CImageProcessingCtrl& render = *m_spImageProcCtrl;
  const std::u16string id = product->GetProductID();
  bool skip = false;
  // A cancel requested before printing is completed here without rendering. In a joined job the
  // method goes on, because the open job must still be closed below.
  if (!product->IsResume() && product->GetStatus() == CProduct::kCancelRequested) {
    ZEL_TRACE_MSG("CPrintJob::PrintProcessing", "Cancel process without print (JoinProduct = %d)\n",
                  *join_product ? 1 : 0);
    product->SetStatus(CProduct::kCancelled);
    unit->CompletedCancel(id.c_str());
    if (!*join_product) return ZELERROR_NO_ERROR;
    skip = true;
    *join_product = false;
  } else if (Inner(unit) == kInnerJobOpen && !*join_product) {
    // A job is open that this product does not join, so nothing is rendered and the end of the
    // method closes it.
    skip = true;
  } else if (render.GetAbortFlag()) {
    skip = true;
    *join_product = false;
  }
  int result = ZELERROR_NO_ERROR;
  bool job_ended = false;
  if (!skip) {
    // A joined product goes on in the open job and must not initialize a second one.
    if (!*join_product) {
      result = render.Initialize(unit, product, true);
      if (result != ZELERROR_NO_ERROR) return result;
    }
    // A resume begins after the paused page: paused at 3, it starts with 4.
    std::int32_t page = product->IsResume() ? product->GetPausedPage() + 1 : 1;
    bool no_print_product = true;
    for (;; ++page) {
      result = render.RenderPage(unit, product, page, join_product, &job_ended);
      if (result != ZELERROR_NO_ERROR && result != kAbortPrint) break;
      // One rendered page that is for printing is enough to clear the flag. An abort gets this far
      // too, so its page is counted before the loop ends.
      if (CImageData* image = CImageOwner::get().FindImage(id, page))
        if (!image->IsNoPrintPage()) no_print_product = false;
      if (result == kAbortPrint || job_ended) break;
      if (CImageOwner::get().GetEndPageNumber(id) == page) break;
    }
    // The numbering restarts after a product that asks for the sorter, unless it is about to be
    // resumed and needs its numbers.
    if (product->IsSorterRequest() && product->GetStatus() != CProduct::kResumePending) InitPageNoForCVP();
    product->SetNoPrintProduct(no_print_product);
    if (no_print_product) ZEL_TRACE_MSG("CPrintJob::PrintProcessing", "NoPrintProduct=%d", 1);
  }
  if (!*join_product && !job_ended) {
    bool was_open = false;
    int rc = render.Terminate(unit, &was_open);
    // An earlier error is kept; the code from closing the job counts only if rendering went well.
    if (rc != ZELERROR_NO_ERROR && result == ZELERROR_NO_ERROR) result = rc;
    if (was_open) WaitingStartPrinter(unit, id);
  }
  // On an error a job kept open for joining is closed too, since no product will follow in it.
  if (result != ZELERROR_NO_ERROR && !job_ended && unit->IsJobStarted()) render.Terminate(unit, nullptr);
  return result;
}

void CPrintJob::ExecuteUnprocessedSorterUp(CPrinterUnitCtrl* unit, CProduct* product) {
  if (!unit || !product) return;
  // Makes up for a move left pending by an earlier product, now that one with another output asks
  // for the sorter.
  if (product->GetPaperOutput() != 1 && product->IsSorterRequest() && unit->IsUnprocessedSorterUp()) {
    Request(unit, ZEL_MC_REQ_OP_SORTERUP);
    unit->SetUnprocessedSorterUp(false);
    ZEL_TRACE_MSG(kLoop, "SorterUp by Unprocessed sorter request ");
  }
}

// Copies what SortAfterCancel needs, because the product itself may be gone once its cancel is
// complete.
void CPrintJob::SaveProductSnapshot(CProduct* product) {
  m_Snapshot = {product->GetProductID(), product->IsSorterRequest(), product->IsSorterMoveEmbedded(),
                product->GetPaperOutput()};
}

void CPrintJob::SortAfterCancel(CPrinterUnitCtrl* unit, std::int32_t* last_output) {
  // The printed count is read only after the printer has come to rest, when it no longer changes.
  while (Inner(unit) != kInnerIdle) {
    m_Waiter.Wait(PollPeriod(unit));
    ZEL_TRACE_MSG(kLoop, "Wait cancel to wait...");
  }
  PSPrintProgress last{};
  unit->GetLastPrintProgress(&last);
  const std::int32_t printed = last.nPrintedPage;
  const std::u16string last_id(last.szProductID);
  // True at 50 or 100 printed pages, and also at 0, so a cancel before the first page sends no
  // sorter request; at 120 it is false.
  const bool fifty = printed % 50 == 0;
  if (m_Snapshot.sorter_request && m_Snapshot.paper_output == 1) {
    if (m_Snapshot.sorter_embedded) {
      // With the move embedded in the pages, a request is sent only if this product was the last
      // to print and its final page did not already carry the move.
      if (last_id == m_Snapshot.product_id && printed != m_spImageProcCtrl->GetSorterUpPageNo() && !fifty) {
        Request(unit, ZEL_MC_REQ_OP_SORTERUP);
        ZEL_TRACE_MSG(kLoop, "SorterUp by cancel ");
      }
    } else if (!fifty) {
      Request(unit, ZEL_MC_REQ_OP_SORTERUP);
      ZEL_TRACE_MSG(kLoop, "SorterUp by cancel_2 ");
    } else {
      ZEL_TRACE_MSG(kLoop, "SorterUp by 50page_1 ");
    }
    ZEL_TRACE_MSG(kLoop, "SorterUp by cancel : nPrintedPage=%d, SorterUpPageNo=%d", printed,
                  m_spImageProcCtrl->GetSorterUpPageNo());
    unit->SetUnprocessedSorterUp(false);
  } else if (m_Snapshot.sorter_request) {
    ZEL_TRACE_MSG(kLoop, "PaperOutput : Not sorter");
  }
  // The sorter request is settled, so numbering and output start afresh. Without one, output 1
  // leaves 4 behind, which makes the next sorter item send the move, except after a multiple of 50
  // pages.
  if (m_Snapshot.sorter_request) {
    InitPageNoForCVP();
    *last_output = 0;
  } else if (m_Snapshot.paper_output == 1) {
    *last_output = 4;
    ZEL_TRACE_MSG(kLoop, "SorterUp by cancel : No sorter request ");
    if (fifty) {
      *last_output = 0;
      ZEL_TRACE_MSG(kLoop, "SorterUp by 50page_2 ");
    }
  }
}

int CPrintJob::WaitingStartPrinter(CPrinterUnitCtrl* unit, const std::u16string& product_id) {
  const std::chrono::milliseconds bound = std::chrono::seconds(CPrintServerConfig::get().m_nStartPrinterWaitTime);
  constexpr auto kStep = 500ms;
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  // The limit is in seconds and is used up in half-second steps: a setting of 10 allows 20 looks.
  for (auto waited = 0ms; waited < bound; waited += kStep) {
    if (Inner(unit) != kInnerIdle) return ZELERROR_NO_ERROR;
    // A printer that printed every sent page before this wait began.
    if (unit->GetPrintedPageCount() >= unit->GetSentPageCount()) return ZELERROR_NO_ERROR;
    // A product stopped at a reachable printer (an error that must not be
    // retried): the printer gave up its pages and does not start again.
    if (CImageProcessingCtrl::IsStoppedByError(unit) && !(monitor && monitor->IsPrinterLost())) {
      ZEL_TRACE_MSG("CPrintJob::WaitingStartPrinter", "Stopped by an error: %s", zel::ToUtf8(product_id).c_str());
      return kAbortPrint;
    }
    CProduct* product = product_id.empty() ? nullptr : CProductOwner::get().FindProduct(product_id);
    // An empty id turns off the product test and leaves just the printer tests.
    if (!product_id.empty() && (!product || product->GetStatus() == CProduct::kStopped) &&
        !(monitor && monitor->IsPrinterLost())) {
      ZEL_TRACE_MSG("CPrintJob::WaitingStartPrinter", "Product stopped: %s", zel::ToUtf8(product_id).c_str());
      return kAbortPrint;
    }
    m_Waiter.Sleep(kStep);
    if ((waited + kStep) % 3s == 0ms) ZEL_TRACE_MSG("CPrintJob::WaitingStartPrinter", "Waiting start printer...");
  }
  // Running out of time counts as an abort, not as a fatal error, so the thread goes on.
  return kAbortPrint;
}

int CPrintJob::WaitingIdlePrinter(CPrinterUnitCtrl* unit) {
  // Has no time limit of its own, so callers close the open job first; otherwise the printer might
  // not become idle.
  while (Inner(unit) != kInnerIdle) {
    m_Waiter.Sleep(PollPeriod(unit));
    ZEL_TRACE_MSG("CPrintJob::WaitingIdlePrinter", "Waiting Idle printer...");
  }
  return ZELERROR_NO_ERROR;
}

int CPrintJob::WaitingResetError(CPrinterUnitCtrl* unit) {
  int result = ZELERROR_NO_ERROR;
  const std::chrono::milliseconds splice(CPrintServerConfig::get().m_nSpliceWaitTime);
  for (int i = 0; i < 5; ++i) {
    m_Waiter.Sleep(splice);
    const int state = unit->GetPrinterInnerStatus(true);
    // The result has two meanings: the printer's inner state once it is no longer splicing, or the
    // code of the last ResetError after five rounds.
    if (state != kInnerSplicePaper) return state;
    result = unit->ResetError();
  }
  return result;
}

void CPrintJob::WaitCountUpProcess(CPrinterUnitCtrl* unit) {
  zel::NamedEvent* event = unit->GetSynchEvent();
  const auto start = std::chrono::steady_clock::now();
  if (event) {
    // A signal left from earlier is cleared first, or it would end the wait at once.
    event->Reset();
    // In slices, so that a stop ends the wait.
    for (auto waited = 0ms; waited < 12000ms; waited += 200ms) {
      if (event->Wait(200) == zel::WaitResult::Signaled) break;
      m_Waiter.CheckStopped();
    }
  }
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ZEL_TRACE_MSG("CPrintJob::WaitCountUpProcess", "Wait %d [ms]", static_cast<int>(elapsed.count()));
  // A poll period's distance.
  const std::chrono::milliseconds period = PollPeriod(unit);
  // Fills up to one poll period, also when there is no event: a signal after 300 ms with a period
  // of 2000 ms leaves 1700 ms to sleep.
  if (elapsed < period) m_Waiter.Sleep(period - elapsed);
}
