// Product printing in the printer unit: completing cancels and pauses,
// removing printed and cancelled products, clearing the product set,
// publishing printing progress, and the print job's flags the status
// monitor and the events read. Clients are told after the unit's locks are
// let go.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_job.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/image_monitor.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/print_job.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/product_queue.h"
#include "printhub/products/sorter.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/unit/status_monitor.h"

using printhub_unit::U8;
using printhub_unit::UnitStep;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::int32_t kNoImage = zel::ZELERROR_BAD_FRAME;  // -1008
constexpr std::uint32_t kSorterUpRequest = 0x10008;
// With kMonitorWait this bounds the wait in RemovePrintedProductSet to about 360 x 500 ms = 180
// seconds.
constexpr int kMonitorWaits = 360;
constexpr auto kMonitorWait = std::chrono::milliseconds(500);

// A UTF-16 text into a field of 64 characters, cut and terminated.
void PutText(char16_t (&field)[64], const std::u16string& text) {
  // The 64th place is kept for the terminator: a text of 70 units keeps its first 63, and the
  // terminator goes into field[63].
  std::size_t n = std::min<std::size_t>(text.size(), 63);
  std::copy_n(text.data(), n, field);
  field[n] = u'\0';
}

// Takes what follows the last slash of either kind; a path without one is returned whole, and a
// path that ends in one gives an empty name.
std::u16string FileName(const std::u16string& path) {
  std::size_t at = path.find_last_of(u"/\\");
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

// The page image beside a page information file: same name, extension "img".
std::u16string ImageFileName(const std::u16string& info_path) {
  // The folders are cut off first, so a dot in a folder name is not taken for the extension.
  // "a.b/p01.inf" gives "p01.img"; a name without a dot just gets ".img" added.
  std::u16string name = FileName(info_path);
  std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name + u".img";
}

}  // namespace

bool CPrinterUnitCtrl::IsDuringPrintProcessing() { return m_spPrintJob && m_spPrintJob->IsDuringPrintProcessing(); }

// Only raises the job's abort flag and returns; nothing here waits for the imaging to end. Without
// a print job it does nothing.
void CPrinterUnitCtrl::AbortImageProcessing() {
  if (m_spPrintJob) m_spPrintJob->SetAbortFlag(true);
}

void CPrinterUnitCtrl::SetRenderingFlag() {
  // The flag shares m_CancelLock with CompletedCancel, so setting, clearing or reading it from
  // another thread waits until a cancel being completed has left its step.
  std::lock_guard lk(m_CancelLock);
  m_bRendering = true;
}

void CPrinterUnitCtrl::ClearRenderingFlag() {
  std::lock_guard lk(m_CancelLock);
  m_bRendering = false;
}

bool CPrinterUnitCtrl::IsRenderingFlag() {
  std::lock_guard lk(m_CancelLock);
  return m_bRendering;
}

CPrintJob* CPrinterUnitCtrl::GetPrintJob() { return m_spPrintJob.get(); }

// Needs the ID text and not the product, so it can be called after the product has been removed,
// as RemoveCancelProduct and RemovePrintedProductSet do.
void CPrinterUnitCtrl::NotifyCancelCompleteAlways(std::uint32_t target, const std::u16string& product_id) {
  CNotifyStatus::get().NotifyCompleteCancel(target, GetPrinterID(), product_id, u"");
}

void CPrinterUnitCtrl::InitPageNoForCVP() {
  if (m_spPrintJob) m_spPrintJob->InitPageNoForCVP();
}

CProduct* CPrinterUnitCtrl::FindProductByStatus(int status) {
  std::lock_guard lk(m_QueueLock);
  return m_spProductQue ? m_spProductQue->FindProductByStatus(status) : nullptr;
}

// Gives what the queue's TakeSorterAfterProduct returns for the ID, which is a sorter and not the
// product itself; null when there is no queue.
CSorter* CPrinterUnitCtrl::FindQueuedProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_QueueLock);
  return m_spProductQue ? m_spProductQue->TakeSorterAfterProduct(product_id) : nullptr;
}

std::int32_t CPrinterUnitCtrl::TurnPrintingProductBackToWaiting(const std::u16string& product_id, bool respect_hold) {
  // CompletedPause calls this with m_QueueLock already held, as it does RemoveCancelProduct, so
  // the lock has to stay recursive.
  std::lock_guard lk(m_QueueLock);
  if (!m_spProductQue) return zel::ZELERROR_STATE;
  return m_spProductQue->TurnPrintingProductBackToWaiting(product_id, respect_hold);
}

std::int32_t CPrinterUnitCtrl::CompletedCancel(const char16_t* product_id) {
  // Set as the last act of the step, so the requester is told of the cancel only when no check has
  // failed.
  std::optional<std::uint32_t> notify;
  std::u16string id = product_id ? product_id : u"";
  int result = UnitStep("CPrinterUnitCtrl::CompletedCancel", [&]() -> int {
    // Locks nest in the order m_CancelLock, m_QueueLock, m_StatusLock: the calls below take the
    // other two while this one is held. Taking them in another order elsewhere could deadlock.
    std::lock_guard cancel(m_CancelLock);
    CProduct* pProduct = CProductOwner::get().FindProduct(id);
    ZEL_CHECK(pProduct != NULL, zel::ZELERROR_PS_NO_PRODUCT);
    // Sender and order are read now because RemovePrintedProductSet below removes the product,
    // after which pProduct must not be used.
    const auto requester = static_cast<std::uint32_t>(pProduct->GetSenderIP());
    const std::int32_t order = pProduct->GetOrderID();
    // The order ID compared here is stored where a cancelled product is taken out, in
    // RemoveCancelProduct and RemovePrintedProductSet. The request goes out only if that order is
    // the one now cancelled and it counts as printed.
    if (IsUnprocessedSorterUp() && order == GetOrderIDSorterReqAtCancel() && IsPrintedByOrderID(order)) {
      McRequest(kSorterUpRequest, nullptr, nullptr);
      InitPageNoForCVP();
    }
    CStatusMonitor* monitor = GetStatusMonitor();
    if (monitor && monitor->GetMonitoringProductID() == id) UpdatePrinterStatus(requester, PSRequest_CompleteCancel);
    TurnPrintingProductBackToWaiting(id, true);
    // An error here ends the step before RemovePrintedProductSet and ClearImages, so the product
    // and its images are still in place and no notice is sent.
    if (m_spImageMonitor) ZEL_CHECK_OK(m_spImageMonitor->Waiting());
    RemovePrintedProductSet(id.c_str(), true);
    CImageOwner::get().ClearImages();
    InitPageNoForCVP();
    if (monitor) ZEL_CHECK_OK(monitor->SetNormalMonitoring(id, false));
    // Starts from a zeroed record, so the cancelled product's ID, image name and page counts
    // disappear. Only images still counted as received remain: with 12 of them the record says 12
    // waiting, 0 sent, 0 printed.
    PSPrintProgress progress{};
    progress.nWaitingImageCount = CImageOwner::get().GetTotalReceivedImages();
    SetPrintProgressInfo(&progress);
    notify = requester;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (notify) NotifyCancelComplete(*notify, id);
  return result;
}

std::int32_t CPrinterUnitCtrl::CompletedPause(const char16_t* product_id, std::int32_t progress_page,
                                              std::int32_t printed_page) {
  std::u16string id = product_id ? product_id : u"";
  return UnitStep("CPrinterUnitCtrl::CompletedPause", [&]() -> int {
    std::lock_guard lk(m_QueueLock);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CompletedPause", "in_nProgressPage=%d, in_nPrintedPage=%d ", progress_page,
                  printed_page);
    CProduct* pProduct = CProductOwner::get().FindProduct(id);
    ZEL_CHECK(pProduct != NULL, zel::ZELERROR_PS_NO_PRODUCT);
    const bool long_print = pProduct->IsLongPrint();
    // A long print keeps its own page count, so the caller's printed_page is replaced. With 5
    // pages in its record and 10 from an earlier pause the product resumes with 15; a negative
    // paused count adds nothing.
    if (long_print) {
      PSPrintProgress own{};
      pProduct->GetPrintProgress(own);
      printed_page = own.nPrintedPage;
      if (pProduct->GetPausedPrintedPage() >= 0) printed_page += pProduct->GetPausedPrintedPage();
    }
    pProduct->SetResume(true, progress_page, printed_page);
    pProduct->SetLastPageSending(false);
    pProduct->SetSentJobCancel(false);
    if (m_spImageMonitor) ZEL_CHECK_OK(m_spImageMonitor->Waiting());
    TurnPrintingProductBackToWaiting(id, false);
    // This can remove the paused product itself if a cancel came in meanwhile, so pProduct is not
    // used after it and the product is looked up again below.
    if (!long_print) RemoveCancelProduct();
    if (CStatusMonitor* monitor = GetStatusMonitor()) monitor->SetNormalMonitoring(id, true);
    ResetSentPageCount();
    // Stays -1 when the product is gone; FillProgressCounts treats a negative offset as 0.
    std::int32_t offset = -1;
    if (CProduct* again = CProductOwner::get().FindProduct(id))
      offset = again->GetPausedPrintedPage();
    else
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CompletedPause", "Product has canceled.");
    PSPrintProgress progress{};
    // The current record is read first so that its other fields survive; FillProgressCounts
    // replaces just the three counts.
    GetPrintProgressInfo(&progress);
    FillProgressCounts(&progress, offset);
    SetPrintProgressInfo(&progress);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Splits the received images into sent but not yet printed, still waiting, and printed. With 20
// received, 8 sent, 5 printed and no offset this gives 3, 12 and 5. The offset makes up for a
// pause, which resets the sent count but not the printed one: paused after 5 pages with 3 sent
// since, 3 - 5 + 5 is again 3.
void CPrinterUnitCtrl::FillProgressCounts(PSPrintProgress* progress, std::int32_t offset) {
  const std::int32_t received = CImageOwner::get().GetTotalReceivedImages();
  const std::int32_t sent = GetSentPageCount();
  const std::int32_t printed = GetPrintedPageCount();
  const std::int32_t o = std::max<std::int32_t>(offset, 0);
  // The counters are reset at different times, so the differences can fall below zero, as with 0
  // sent and 5 printed; they are cut to 0 for the clients.
  progress->nSentImageCount = std::max<std::int32_t>(sent - printed + o, 0);
  progress->nWaitingImageCount = std::max<std::int32_t>(received - progress->nSentImageCount - printed, 0);
  progress->nPrintedPage = printed;
}

std::int32_t CPrinterUnitCtrl::RemoveCancelProduct() {
  std::vector<std::pair<std::uint32_t, std::u16string>> notices;
  {
    std::lock_guard lk(m_QueueLock);
    // Having no queue counts as success here, as there is nothing to cancel;
    // RemovePrintedProductSet reports ZELERROR_STATE instead.
    if (!m_spProductQue) return ZELERROR_NO_ERROR;
    std::vector<std::u16string> ids;
    // The loop runs over a copy of the IDs because RemoveProduct changes the queue on the way.
    m_spProductQue->GetProductIDs(ids);
    for (const std::u16string& id : ids) {
      CProduct* product = CProductOwner::get().FindProduct(id);
      if (!product) continue;
      const int state = product->GetStatus();
      // A product goes if any one of four marks is set: a held cancel request, a cancel
      // reservation, or the status kCancelRequested or kCancelling. All others stay queued.
      if (!product->IsHoldCancelRequest() && !product->IsCancelReserve() && state != CProduct::kCancelRequested &&
          state != CProduct::kCancelling)
        continue;
      ZEL_TRACE_MSG("CPrinterUnitCtrl::RemoveCancelProduct", "strProductID=%s", U8(id).c_str());
      const auto requester = static_cast<std::uint32_t>(product->GetSenderIP());
      SetOrderIDSorterReqAtCancel(product->GetOrderID());
      // The queue gives the product up before CProductOwner does, so it is not left with an entry
      // for a product that no longer exists. The sender was read above for the same reason.
      m_spProductQue->RemoveProduct(id, false);
      CImageOwner::get().RemoveImagesOfProduct(id);
      CProductOwner::get().RemoveProduct(id);
      CImageOwner::get().RemoveReceivedImages(id);
      notices.emplace_back(requester, id);
    }
  }
  for (const auto& [target, id] : notices) NotifyCancelCompleteAlways(target, id);
  return ZELERROR_NO_ERROR;
}

// Removes the printed product and then the products that belong with it. mark_next reaches the
// queue for the first product only; those that follow are removed with false.
std::int32_t CPrinterUnitCtrl::RemovePrintedProductSet(const char16_t* product_id, bool mark_next) {
  std::vector<std::pair<std::uint32_t, std::u16string>> notices;
  std::u16string id = product_id ? product_id : u"";
  int result = UnitStep("CPrinterUnitCtrl::RemovePrintedProductSet", [&]() -> int {
    std::lock_guard lk(m_QueueLock);
    ZEL_CHECK(m_spProductQue, zel::ZELERROR_STATE);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::RemovePrintedProductSet", "Remove start : ProductID=%s ", U8(id).c_str());
    // Images should not be removed while they are still monitored. The wait is bounded and keeps
    // m_QueueLock, so other queue work waits as well; after the last round the removal goes on.
    for (int i = 0; i < kMonitorWaits && m_spImageMonitor && m_spImageMonitor->IsMonitoring(id); ++i) {
      ZEL_TRACE_MSG("CPrinterUnitCtrl::RemovePrintedProductSet", "Waiting end monitoring...");
      Sleep(kMonitorWait);
    }
    // Looked up after the wait, so no product pointer is held across it. An unknown ID ends the
    // step before anything is removed or reset.
    CProduct* pCurProduct = CProductOwner::get().FindProduct(id);
    ZEL_CHECK(pCurProduct != NULL, zel::ZELERROR_UNKNOWN);
    pCurProduct->SetStatus(CProduct::kPrinted);
    m_spProductQue->RemoveProduct(id, mark_next);
    CProductOwner::get().RemoveProduct(id);
    CImageOwner::get().RemoveImagesOfProduct(id);
    ResetSentPageCount();
    ResetPrintedPageCount();
    CImageOwner::get().RemoveReceivedImages(id);
    // Each round picks one more product: a printing one, else one with a requested cancel, else a
    // waiting one that is joined and marked for cancel. Say P2 is printing and joined, P3 has its
    // cancel requested and P4 is waiting without a join: P2 goes, then P3, and P4 is dropped as a
    // candidate, which ends the loop. A removed product leaves the queue, so the rounds come to an
    // end.
    for (;;) {
      CProduct* candidate = m_spProductQue->FindProductByStatus(CProduct::kPrinting);
      if (!candidate) {
        candidate = m_spProductQue->FindProductByStatus(CProduct::kCancelRequested);
        if (candidate) notices.emplace_back(static_cast<std::uint32_t>(candidate->GetSenderIP()), candidate->GetProductID());
      }
      if (!candidate) {
        candidate = m_spProductQue->FindProductByStatus(CProduct::kWaiting);
        if (candidate) {
          const bool hold = candidate->IsHoldCancelRequest();
          const bool reserve = candidate->IsCancelReserve();
          ZEL_TRACE_MSG("CPrinterUnitCtrl::RemovePrintedProductSet",
                        "IsHoldCancelRequest=%d, IsCancelReserve=%d: ProductID=%s ", hold ? 1 : 0, reserve ? 1 : 0,
                        U8(candidate->GetProductID()).c_str());
          // An ordinary waiting product must stay queued, so it is kept as a candidate only if it
          // is joined and also has a held or reserved cancel.
          if (!candidate->IsJoin() || (!hold && !reserve)) candidate = nullptr;
        }
      }
      if (!candidate) break;
      // Copied because the ID is still needed for the removals after the candidate itself may be
      // gone.
      const std::u16string cid = candidate->GetProductID();
      if (candidate->IsHoldCancelRequest() || candidate->IsCancelReserve()) {
        SetOrderIDSorterReqAtCancel(candidate->GetOrderID());
        notices.emplace_back(static_cast<std::uint32_t>(candidate->GetSenderIP()), cid);
      }
      // A product that is not joined is a print of its own: it stays and ends the loop, unless its
      // cancel was requested.
      if (!candidate->IsJoin() && candidate->GetStatus() != CProduct::kCancelRequested) break;
      candidate->SetStatus(CProduct::kPrinted);
      m_spProductQue->RemoveProduct(cid, false);
      CImageOwner::get().RemoveImagesOfProduct(cid);
      CProductOwner::get().RemoveProduct(cid);
      CImageOwner::get().RemoveReceivedImages(cid);
    }
    PSPrintProgress progress{};
    GetPrintProgressInfo(&progress);
    // Only the waiting count changes here; the other fields of the published record are kept.
    progress.nWaitingImageCount = CImageOwner::get().GetTotalReceivedImages();
    SetPrintProgressInfo(&progress);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::RemovePrintedProductSet", "Remove end : ProductID=%s ", U8(id).c_str());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  for (const auto& [target, cid] : notices) NotifyCancelCompleteAlways(target, cid);
  return result;
}

std::int32_t CPrinterUnitCtrl::CleanupProductSet() {
  return UnitStep("CPrinterUnitCtrl::CleanupProductSet", [&]() -> int {
    InitPageNoForCVP();
    // The result is not checked, unlike in CompletedCancel: a cleanup goes on to clear everything
    // whatever the monitor returns.
    if (m_spImageMonitor) m_spImageMonitor->Waiting();
    {
      std::lock_guard lk(m_QueueLock);
      if (m_spProductQue) m_spProductQue->Clear();
    }
    CImageOwner::get().ClearImages();
    CImageOwner::get().ResetReceivedImages();
    PSPrintProgress progress{};
    SetPrintProgressInfo(&progress);
    // Products go after the queue and the images, so neither still refers to a product that has
    // been removed.
    CProductOwner::get().RemoveAllProducts();
    if (CStatusMonitor* monitor = GetStatusMonitor()) monitor->ClearMonitoring();
    McRequest(ZEL_MC_REQ_JB_CLEAR_SPOOLER, nullptr, nullptr);
    return static_cast<int>(ZELERROR_NO_ERROR);
  }, zel::ZELERROR_UNKNOWN);
}

// Accounts for one printed copy of the product's current page: it updates the counts, publishes
// and sends the progress, and moves to the next page once all copies are out. The last copy of the
// end page also closes the product.
std::int32_t CPrinterUnitCtrl::SetToNotifyPrintProgress(CProduct* product) {
  static constexpr const char* kMethod = "CPrinterUnitCtrl::SetToNotifyPrintProgress";
  return UnitStep(kMethod, [&]() -> int {
    std::lock_guard lk(m_StatusLock);
    ZEL_CHECK(product != NULL, zel::ZELERROR_PARAMETER);
    PSPrintProgress record{};
    product->GetPrintProgress(record);
    const std::u16string id = product->GetProductID();
    PutText(record.szProductID, id);
    // The start page counts finished pages from 0 while images are numbered from 1, so start page
    // 0 means that image 1 has just been printed.
    const std::int32_t n = product->GetStartPage();
    CImageData* poImageData = CImageOwner::get().FindImage(id, n + 1);
    ZEL_CHECK(poImageData != NULL, kNoImage);
    const int state = product->GetStatus();
    // A page that is not printed only moves the start page on: it is neither counted nor reported
    // to the client.
    if (poImageData->IsNoPrintPage()) {
      product->AdvanceStartPage();
      ZEL_TRACE_MSG(kMethod, "NoPrintPage=%d", n + 1);
    } else {
      PutText(record.szImageName, ImageFileName(poImageData->GetInfoFileName()));
      // Counted before FillProgressCounts, so the numbers sent already include this page.
      IncrementPrintedPageCount();
      std::int32_t offset = product->GetPausedPrintedPage();
      // A long print counts its pages itself: the status thread has just
      // counted this one in the product's record.
      const std::int32_t own_printed = record.nPrintedPage;
      FillProgressCounts(&record, offset);
      // With 7 pages in the product's record and 10 from before a pause, the client sees 17.
      if (product->IsLongPrint()) record.nPrintedPage = own_printed + std::max<std::int32_t>(offset, 0);
      record.byValue1 = (state == CProduct::kCancelRequested || state == CProduct::kCancelling ||
                         state == CProduct::kCancelled) ? 1 : 0;
      record.byValue2 = state == CProduct::kStopped ? 1 : 0;
      CProduct::PagePrint pages{0, 0};
      product->GetPagePrint(n + 1, pages);
      // first counts the copies printed so far and second is the total. For a page with 3 copies
      // the second call turns {1, 3} into {2, 3}. A missing total comes from the image and is at
      // least 1.
      pages.first += 1;
      if (pages.second <= 0) pages.second = std::max(poImageData->GetPrintCount(), 1);
      product->SetPagePrint(n + 1, pages);
      record.nValue1 = pages.first;
      record.nValue2 = pages.second;
      const std::int32_t source = product->GetPaperSource();
      // The number is used as an index, so only 0 and 1 are accepted; any other source leaves the
      // field as it was. The availability is changed in the copy, not in the unit's own paper
      // source.
      if (source == 0 || source == 1) {
        record.paperSource = m_stStatusInfo.paperSources[source];
        record.paperSource.byAvailability = 3;
      }
      m_stStatusInfo.progress = record;
      // A notice that could not be delivered raises the network error, and while that is set later
      // pages are recorded but not sent.
      if (!IsNetworkErrorOccurred()) {
        const auto requester = static_cast<std::uint32_t>(product->GetSenderIP());
        int rc = CNotifyStatus::get().NotifyPrintingProgress(requester, GetPrinterID(), id, &record);
        if (CNotifyStatus::Undelivered(requester, rc)) SetNetworkErrorOccurred(nullptr);
      }
      ZEL_TRACE_MSG(kMethod, "SZELPrintProgressInfo.strProductID=%s, strPrintedImageName=%s", U8(id).c_str(),
                    U8(record.szImageName).c_str());
      ZEL_TRACE_MSG(kMethod,
                    "ePaperSourceNo=%d, nReceivedImageCount=%d, nSentImageCount=%d, nNotifyPrintedPage=%d (%d/%d),"
                    "bCanceled=%d, bAbend=%d,",
                    source, record.nWaitingImageCount, record.nSentImageCount, record.nPrintedPage, pages.first,
                    pages.second, record.byValue1, record.byValue2);
      const std::int32_t copies = poImageData->GetPrintCount() > 0 ? poImageData->GetPrintCount() : pages.second;
      const bool page_done = pages.first >= copies;
      // With 2 copies the first call leaves the start page alone, so the next call finds the same
      // image again; the second call has 2 >= 2 and moves on.
      if (page_done) {
        product->AdvanceStartPage();
        // Cleared only after the record was published and sent, so the client saw the full copy
        // count, while the record kept for the next page starts again at 0.
        record.nValue1 = 0;
      }
      product->SetPrintProgress(record);
      SetLastPrintProgress(&record);
      SetPrintedByOrderID(product->GetOrderID());
      if (poImageData->IsEndPage() && page_done) {
        if (COperationInfoManager* operation = GetOperationInfoManager()) operation->IncrementPrintAccumCount();
        // A stopped or cancelled product keeps its status and its published progress here, even
        // when its last page has come out.
        if (state != CProduct::kStopped && state != CProduct::kCancelling && state != CProduct::kCancelled) {
          // The finished product's ID and image name are dropped from the published record. A
          // joined product hands its sent and printed counts on to the rest of the set; otherwise
          // only the waiting count remains.
          PSPrintProgress kept{};
          kept.nWaitingImageCount = m_stStatusInfo.progress.nWaitingImageCount;
          if (product->IsJoin()) {
            kept.nSentImageCount = m_stStatusInfo.progress.nSentImageCount;
            kept.nPrintedPage = m_stStatusInfo.progress.nPrintedPage;
            if (CStatusMonitor* monitor = GetStatusMonitor()) monitor->SetNormalMonitoring(id, false);
            CImageOwner::get().RemoveAllImageDataFile(id);
            // The pending resume moves along the set: this product becomes an ordinary printing
            // one, and the next product to print, if there is one, takes over kResumePending.
            if (state == CProduct::kResumePending) {
              product->SetStatus(CProduct::kPrinting);
              if (CStatusMonitor* monitor = GetStatusMonitor())
                if (CProduct* next = CProductOwner::get().FindProduct(monitor->GetNextPrintingProductID()))
                  next->SetStatus(CProduct::kResumePending);
            }
          } else {
            // Only the status changes; taking the product out of the queue is left to
            // RemovePrintedProductSet.
            product->SetStatus(CProduct::kPrinted);
          }
          m_stStatusInfo.progress = kept;
          ZEL_TRACE_MSG(kMethod, "nReceivedImageCount=%d, nSentImageCount=%d, nPrintedPage=%d, eProductStatus=%d",
                        kept.nWaitingImageCount, kept.nSentImageCount, kept.nPrintedPage, product->GetStatus());
        }
      }
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    SetPrintedByOrderID(product->GetOrderID());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CPrinterUnitCtrl::SetPrintProgressInfo(const PSPrintProgress* record) {
  if (!record) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.progress = *record;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::SetPrintProgressInfo", "nReceivedImageCount=%d, nSentImageCount=%d, nPrintedPage=%d ",
                record->nWaitingImageCount, record->nSentImageCount, record->nPrintedPage);
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetPrintProgressInfo(PSPrintProgress* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  // Gives a copy taken under the lock, so the fields belong together; a change to it takes effect
  // only through SetPrintProgressInfo.
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.progress;
  return ZELERROR_NO_ERROR;
}
