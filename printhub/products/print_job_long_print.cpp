// Long prints: the product is printed page by page, each page in printer
// jobs of its own, until every copy of the page came out; after each pass
// the printer's end is handled and the next page waited for.
#include <chrono>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/products/image_monitor.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/image_processing_ctrl.h"
#include "printhub/products/print_job.h"
#include "printhub/products/print_job_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;
using namespace std::chrono_literals;
using namespace printhub_job;

namespace {

constexpr const char* kMethod = "CPrintJob::LongPrintProcessing";
constexpr std::uint32_t kStateWaitingStartWork = 0x1;
constexpr std::uint32_t kStateBit8 = 0x8;
constexpr std::uint32_t kStatePrinting = 0x40;
constexpr std::uint32_t kEventForcePrinting = 0x1;  // bit 0 of the product's event flags

// A failed check: traced, then thrown as its code.
#define LONG_CHECK(cond, code)               \
  do {                                       \
    if (!(cond)) {                           \
      const int check_code_ = (code);        \
      ZEL_TRACE_CHECK(#cond, check_code_);   \
      throw check_code_;                     \
    }                                        \
  } while (0)

std::int32_t CopyCount(CProduct* product, CImageData* image) {
  const std::int32_t count = product->GetPrintCount();
  return count != 0 ? count : image->GetPrintCount();
}

}  // namespace

int CPrintJob::PreLongPrintProcess(CPrinterUnitCtrl* unit, CProduct* product) {
  ZEL_TRACE_IN("CPrintJob::PreLongPrintProcess");
  try {
    const auto requester = static_cast<std::uint32_t>(product->GetSenderIP());
    const auto state = static_cast<std::uint32_t>(unit->GetPrinterState());
    if (!(state & kStatePrinting)) {
      unit->UpdatePrinterStatus(requester, PSRequest_StartProductPrint);
      ZEL_TRACE_MSG("CPrintJob::PreLongPrintProcess", "Update printer status to printing.");
    }
    if (product->TestFlags(kEventForcePrinting, 0) && !(state & kStateWaitingStartWork) && !(state & kStateBit8)) {
      unit->UpdatePrinterStatus(requester, PSRequest_ForcePrinting);
      ZEL_TRACE_MSG("CPrintJob::PreLongPrintProcess", "Update printer status to force printing.");
    }
    product->ClearFlags(kEventForcePrinting, 0);
    return ZELERROR_NO_ERROR;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

bool CPrintJob::IsWaitingLongPrintResumeImages(CProduct* product, int held) {
  return product && product->IsLongPrint() && product->IsResume() && product->GetPausedPage() >= held;
}

bool CPrintJob::SetResumeLongPrint(CProduct* product, const std::u16string& product_id,
                                   std::u16string* resume_product_id) {
  try {
    const int state = product->GetStatus();
    if (state == CProduct::kPrinted || state == CProduct::kCancelRequested || state == CProduct::kCancelling ||
        state == CProduct::kCancelled)
      return true;
    product->SetStatus(CProduct::kResumePending);
    *resume_product_id = product_id;
    ZEL_TRACE_MSG("CPrintJob::SetResumeLongPrint", "Long print : Retry Printing");
    return true;
  } catch (...) {
    ZEL_TRACE_MSG("CPrintJob::SetResumeLongPrint", "Error");
    return false;
  }
}

int CPrintJob::LongPrintProcessing(CPrinterUnitCtrl* unit, CProduct* product, bool* join_product,
                                   std::u16string* resume_product_id) {
  CImageProcessingCtrl& render = *m_spImageProcCtrl;
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  CImageMonitor* images = unit->GetImageMonitor();
  CImageOwner& owner = CImageOwner::get();
  *join_product = false;
  const std::u16string id = product->GetProductID();
  const auto requester = static_cast<std::uint32_t>(product->GetSenderIP());
  bool job_ended = false;
  int result = ZELERROR_NO_ERROR;
  try {
    std::int32_t page = product->IsResume() ? product->GetPausedPage() + 1 : 1;
    CImageData* poImageData = owner.FindImage(id, page);
    LONG_CHECK(poImageData != NULL, zel::ZELERROR_UNKNOWN);
    CProduct::PagePrint record{0, 0};
    product->GetPagePrint(page, record);
    if (!product->IsResume() || record.second == 0) product->SetPagePrint(page, {0, CopyCount(product, poImageData)});
    render.ResetRenderedPage();
    poImageData->ResetPrintedCopies();
    for (;;) {
      int nErrCode = PreLongPrintProcess(unit, product);
      LONG_CHECK(ZELERROR_NO_ERROR == nErrCode, nErrCode);
      nErrCode = render.Initialize(unit, product, false);
      if (nErrCode != ZELERROR_NO_ERROR) throw nErrCode;
      bool aborted = false;
      job_ended = false;
      nErrCode = render.RenderPage(unit, product, page, join_product, &job_ended);
      if (nErrCode != ZELERROR_NO_ERROR && nErrCode != kAbortPrint) throw nErrCode;
      if (!job_ended) {
        if (nErrCode == kAbortPrint) aborted = true;
        bool was_open = false;
        const int rc = render.Terminate(unit, &was_open);
        if (rc != ZELERROR_NO_ERROR) throw rc;
        if (was_open && WaitingStartPrinter(unit, id) == kAbortPrint) aborted = true;
      }
      bool is_cancel = false;
      resume_product_id->clear();
      CImageData* poCurrentImageData = owner.FindImage(id, page);
      LONG_CHECK(poCurrentImageData != NULL, zel::ZELERROR_UNKNOWN);
      if (!poCurrentImageData->IsNoPrintPage()) {
        AfterErrorHandling(unit, id, requester, false, true, 2, &is_cancel, resume_product_id);
        SetAbortFlag(false);
      }
      // The printer and the status thread catch up with the pass.
      for (;;) {
        LONG_CHECK(0 != unit->GetPrinterState(), kAbortPrint);
        const int inner = Inner(unit);
        if (resume_product_id->empty()) {
          if (inner == kInnerIdle) {
            ZEL_TRACE_MSG(kMethod, "Next Long print proc ");
            break;
          }
        } else {
          SetDuringPrintProcessing(false);
          if (inner == kInnerIdle && (!monitor || monitor->GetMonitoringProductID().empty())) {
            aborted = false;
            ZEL_TRACE_MSG(kMethod, "Resume Long printing ");
            break;
          }
        }
        if (IsPowerSaving(inner)) Request(unit, ZEL_MC_REQ_OP_WAKEUP);
        if (!is_cancel) {
          CProduct* again = CProductOwner::get().FindProduct(id);
          const int state = again ? again->GetStatus() : CProduct::kCancelled;
          if (state == CProduct::kCancelRequested || state == CProduct::kCancelling || state == CProduct::kCancelled)
            is_cancel = true;
        }
        m_Waiter.Wait(2s);
      }
      while (unit->IsAIDErrorOccurred()) {
        m_Waiter.Sleep(2s);
        ZEL_TRACE_MSG(kMethod, "Waiting AID error... by Long printing");
      }
      while (monitor && monitor->IsPrinting() && !is_cancel) {
        m_Waiter.Sleep(1s);
        ZEL_TRACE_MSG(kMethod, "2:Long print waiting : bPrintingFlag=%d, bIsCancel=%d", 1, 0);
      }
      ZEL_TRACE_MSG(kMethod, "Sync Long printing : bPrintingFlag=%d, bIsCancel=%d",
                    monitor && monitor->IsPrinting() ? 1 : 0, is_cancel ? 1 : 0);

      // The product may have gone meanwhile (a cancel completed by the status thread).
      product = CProductOwner::get().FindProduct(id);
      if (!product) {
        ZEL_TRACE_MSG(kMethod, "Already remove product");
        return ZELERROR_NO_ERROR;
      }
      product->GetPagePrint(page, record);
      std::int32_t printed = record.first;
      std::int32_t copies = record.second;
      if (CImageData* image = owner.FindImage(id, page); image && image->IsNoPrintPage())
        copies = image->GetPrintedCopies();
      const std::int32_t end_page = owner.GetEndPageNumber(id);
      if ((page == end_page && printed == copies) || aborted || is_cancel) {
        if (product->IsSorterRequest()) InitPageNoForCVP();
        ExecuteUnprocessedSorterUp(unit, product);
        if (is_cancel) {
          unit->CompletedCancel(id.c_str());
          ZEL_TRACE_MSG(kMethod, "Completed Long Print cancel ");
        } else {
          if (images) {
            nErrCode = images->Waiting();
            if (nErrCode != ZELERROR_NO_ERROR) throw nErrCode;
          }
          if (monitor) monitor->SetNormalMonitoring(id, false);
          unit->UpdatePrinterStatus(requester, PSRequest_CompleteProductPrint);
          unit->RemovePrintedProductSet(id.c_str(), false);
          ZEL_TRACE_MSG(kMethod, "Completed Long Print ");
        }
        return ZELERROR_NO_ERROR;
      }
      PSPrintProgress progress{};
      product->GetPrintProgress(progress);
      progress.nPrintedPage = 0;
      product->SetPrintProgress(progress);
      if (printed == copies) {
        ++page;
        for (;;) {
          if (CImageData* next = owner.FindImage(id, page)) {
            const int inner = unit->GetPrinterInnerStatus(true);
            if (inner == kInnerIdle) {
              product->SetPagePrint(page, {0, CopyCount(product, next)});
              next->ResetPrintedCopies();
              break;
            }
            if (IsPowerSaving(inner)) {
              Request(unit, ZEL_MC_REQ_OP_WAKEUP);
              SetResumeLongPrint(product, id, resume_product_id);
            } else {
              ZEL_TRACE_MSG(kMethod, "Wait printer wait status(Long print)");
            }
          } else {
            ZEL_TRACE_MSG(kMethod, "Check monitoring product");
            CProduct* watched =
                monitor ? CProductOwner::get().FindProduct(monitor->GetMonitoringProductID()) : nullptr;
            if (!watched) {
              ZEL_TRACE_MSG(kMethod, "break @ no product");
              break;
            }
            if (watched->GetStatus() == CProduct::kCancelRequested) {
              ZEL_TRACE_MSG(kMethod, "break @ job canceled");
              watched->SetStatus(CProduct::kResumePending);
              watched->SetCancelReserve(true);
              *resume_product_id = watched->GetProductID();
              if (IsPowerSaving(unit->GetPrinterInnerStatus(true))) {
                Request(unit, ZEL_MC_REQ_OP_WAKEUP);
                if (CImageData* next = owner.FindImage(id, page)) {
                  product->SetPagePrint(page, {0, CopyCount(product, next)});
                  next->ResetPrintedCopies();
                }
              }
              break;
            }
          }
          m_Waiter.Wait(std::chrono::seconds(render.GetRenderingWaitTime()));
          ZEL_TRACE_MSG(kMethod, "Wait sending images (Long print)... ");
          if (!(product = CProductOwner::get().FindProduct(id))) {
            ZEL_TRACE_MSG(kMethod, "Already remove product");
            return ZELERROR_NO_ERROR;
          }
        }
      }
      if (!resume_product_id->empty()) return ZELERROR_NO_ERROR;
    }
  } catch (int code) {
    result = code;
  } catch (const JobStopped&) {
    throw;
  } catch (...) {
    result = zel::ZELERROR_UNKNOWN;
  }
  if (result != ZELERROR_NO_ERROR && !job_ended) render.Terminate(unit, nullptr);
  return result;
}
