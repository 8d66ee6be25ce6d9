#include "printhub/products/image_processing_ctrl.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "common/errors.h"
#include "common/media_property.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_job.h"
#include "platform/text.h"
#include "printhub/imaging/image_data.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/image_owner.h"
#include "printhub/products/job_waiter.h"
#include "printhub/products/next_product_source.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/sorter.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t kTagWideText = 1000010;
constexpr int kGrayAdjustmentFile = 5;
constexpr auto kSpoolClearLimit = 90000ms;
constexpr auto kSpoolClearStep = 500ms;

// A failed check inside an operation: traced, then thrown as its code.
#define RENDER_CHECK(cond, code)                 \
  do {                                           \
    if (!(cond)) {                               \
      const int check_code_ = (code);            \
      ZEL_TRACE_CHECK(#cond, check_code_);       \
      throw check_code_;                         \
    }                                            \
  } while (0)

std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }

std::u16string FileName(const std::u16string& path) {
  std::size_t at = path.find_last_of(u"/\\");
  return at == std::u16string::npos ? path : path.substr(at + 1);
}

}  // namespace

CImageProcessingCtrl::CImageProcessingCtrl(CJobWaiter& waiter, const std::u16string& library) : m_Waiter(waiter) {
  m_poBryce = library.empty() ? std::make_unique<IBryceIF>() : std::make_unique<IBryceIF>(library);
  CPrintServerConfig& config = CPrintServerConfig::get();
  m_nRenderingWaitPageCount = config.m_nRenderingWaitPageCount;
  m_nRenderingWaitTime = std::max(config.m_nRenderingWaitTime, 1);
  m_nImageWaitTime = std::max(config.m_nImageWaitTime, 1);
  m_nBandOutHeight = std::max(config.m_nBandOutHeight, 1);
  m_JoinRetryWait = std::chrono::milliseconds(config.m_nJoinRetryWaitTime);
  m_SorterRetryWait = std::chrono::milliseconds(config.m_nSorterRequestRetryTime);
}

CImageProcessingCtrl::~CImageProcessingCtrl() = default;

void CImageProcessingCtrl::SetPageNoForCVP(std::int32_t page) {
  ZEL_TRACE_MSG("CImageProcessingCtrl::SetPageNoForCVP", "m_nPageNoForCVP=%d ", page);
  m_nPageNoForCVP = page;
}

void CImageProcessingCtrl::SetAbortFlag(bool abort) {
  ZEL_TRACE_MSG("CImageProcessingCtrl::SetAbortFlag", "bAbort=%d ", abort ? 1 : 0);
  m_bAbort = abort;
}

int CImageProcessingCtrl::NVS_ErrorHandling(int state, std::uint32_t flags, bool first_page_retry) {
  int after;
  if (flags & 0x1)
    after = CProduct::kStopped;
  else if (flags & 0x2)
    after = CProduct::kResumePending;
  else
    after = first_page_retry ? CProduct::kStopped : CProduct::kResumePending;
  ZEL_TRACE_MSG("NVS_ErrorHandling", "eProductStatus=%d ", state);
  return after;
}

bool CImageProcessingCtrl::IsStoppedByError(CPrinterUnitCtrl* unit, PSEventRecord* out) {
  PSEventRecord last{};
  if (!unit || !unit->GetLastStopEvent(&last)) return false;
  if ((static_cast<std::uint32_t>(last.nFlags) & ZELEventType_InvalidAutoRetry) == 0) return false;
  if (out) *out = last;
  return true;
}

int CImageProcessingCtrl::Initialize(CPrinterUnitCtrl* unit, CProduct* product, bool reset) {
  ZEL_TRACE_IN("CImageProcessingCtrl::Initialize");
  try {
    if (reset) m_nRenderedPage = 0;
    PSPrinterStatus status{};
    unit->GetPrinterStatus(&status);
    m_poBryce->SetPrinterOptionInfo(status.option);
    std::u16string id = product->GetProductID();
    RENDER_CHECK(id.size() + 1 > 1, zel::ZELERROR_STATE);
    CZELVariant in, out;
    RENDER_CHECK(in.Set(kTagWideText, static_cast<int>(2 * (id.size() + 1)), 1, id.c_str()) == ZELERROR_NO_ERROR,
                 zel::ZELERROR_MEMORY);
    int nRetMc = unit->McRequest(ZEL_MC_REQ_JB_START, &in, &out);
    RENDER_CHECK(nRetMc == ZELERROR_NO_ERROR, nRetMc);
    unit->SetJobStarted();
    return ZELERROR_NO_ERROR;
  } catch (int code) {
    ZEL_TRACE_MSG("CImageProcessingCtrl::Initialize", "Error=%d", code);
    return code;
  } catch (...) {
    return zel::ZELERROR_MEMORY;
  }
}

int CImageProcessingCtrl::Terminate(CPrinterUnitCtrl* unit, bool* was_open) {
  ZEL_TRACE_IN("CImageProcessingCtrl::Terminate");
  if (was_open) *was_open = false;
  int result = ZELERROR_NO_ERROR;
  if (m_poBryce->IsJobInitialized()) {
    if (was_open) *was_open = true;
    int nRetSub = m_poBryce->DestroyJob();
    if (nRetSub != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRetSub == ZELERROR_NO_ERROR", nRetSub);
      result = nRetSub;
    }
  }
  CZELVariant in, out;
  int nRetSub = unit->McRequest(ZEL_MC_REQ_JB_END, &in, &out);
  if (nRetSub != ZELERROR_NO_ERROR && result == ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetSub == ZELERROR_NO_ERROR", nRetSub);
    result = nRetSub;
  }
  unit->ClearJobStarted();
  if (result != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CImageProcessingCtrl::Terminate", "Error=%d", result);
  return result;
}

void CImageProcessingCtrl::RefreshProgress(CPrinterUnitCtrl* unit, CProduct* product) {
  PSPrintProgress progress{};
  unit->GetPrintProgressInfo(&progress);
  unit->FillProgressCounts(&progress, product->GetPausedPrintedPage());
  ZEL_TRACE_MSG("CImageProcessingCtrl::RenderPage",
                "GetTotalReceivedImages=%d, GetProgressRenderedPage=%d, GetProgressPrintedPage=%d, "
                "GetPausedPrintedPage=%d ",
                CImageOwner::get().GetTotalReceivedImages(), unit->GetSentPageCount(), unit->GetPrintedPageCount(),
                product->GetPausedPrintedPage());
  unit->SetPrintProgressInfo(&progress);
}

int CImageProcessingCtrl::RenderPage(CPrinterUnitCtrl* unit, CProduct* product, std::int32_t page_no,
                                     bool* join_product, bool* job_ended) {
  static constexpr const char* kMethod = "CImageProcessingCtrl::RenderPage";
  ZEL_TRACE_MSG(kMethod, "nPageNo=%d", page_no);
  int r = ZELERROR_NO_ERROR;
  std::u16string no_print_name;
  *job_ended = false;
  unit->SetRenderingFlag();
  CImageData* page = nullptr;
  const std::u16string id = product->GetProductID();
  bool abort = false;
  bool cancel_wait = false;
  bool stopped_at_last = false;
  const auto start = std::chrono::steady_clock::now();
  double load_ms = 0, gray_ms = 0;
  try {
    for (int tries = 0;; ++tries) {
      page = CImageOwner::get().FindImage(id, page_no);
      if (page) break;
      if (tries > m_nImageWaitTime / m_nRenderingWaitTime) {
        if (product->GetStatus() == CProduct::kCancelRequested) {
          product->SetStatus(CProduct::kStopped);
          ZEL_TRACE_MSG(kMethod, "Wait sending images[PageNo=%d] : Cancel ", page_no);
        } else {
          product->SetStatus(CProduct::kResumePending);
          product->SetImageWait(1, page_no);
          *join_product = false;
          SetJoinProduct(join_product, unit, product, m_nRenderedPage);
          ZEL_TRACE_MSG(kMethod, "Wait sending images[PageNo=%d] : Abort timeout ", page_no);
        }
        throw kAbortPrint;
      }
      if (!unit->CheckClientReachable(static_cast<std::uint32_t>(product->GetSenderIP()))) {
        ZEL_TRACE_MSG(kMethod, "Wait sending images : Network error ");
        throw kAbortPrint;
      }
      // A product stopped meanwhile prints no further page.
      if (product->GetStatus() == CProduct::kStopped) {
        ZEL_TRACE_MSG(kMethod, "Wait sending images : Product stopped ");
        throw kAbortPrint;
      }
      int nRet = CheckPrinterStatus(unit, product, nullptr, &abort, &cancel_wait);
      RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
      if (abort || cancel_wait) {
        ZEL_TRACE_MSG(kMethod, "Wait sending images : Abort ");
        throw kAbortPrint;
      }
      m_Waiter.Wait(std::chrono::seconds(m_nRenderingWaitTime));
      ZEL_TRACE_MSG(kMethod, "Wait sending images... ");
    }
    if (!product->IsLongPrint()) page->ResetPrintedCopies();
    if (page->IsCancelRequested()) {
      no_print_name = page->GetInfoFileName();
      page->SetNoPrintPage();
      ZEL_TRACE_MSG(kMethod, "SetNoPrintPage=%d: %s", page_no, U8(no_print_name).c_str());
      if (page->IsEndPage()) {
        *join_product = false;
        SetJoinProduct(join_product, unit, product, 0);
      }
      throw static_cast<int>(ZELERROR_NO_ERROR);
    }
    if (page_no != 1 && page->GetRotateAngle() == -1) {
      CImageData* first = CImageOwner::get().FindImage(id, 1);
      RENDER_CHECK(first != NULL, zel::ZELERROR_NO_UNIT);
      page->SetRotation(first->GetRotation());
    }
    if (!m_poBryce->IsJobInitialized()) {
      PSPrinterStatus status{};
      unit->GetPrinterStatus(&status);
      std::uint32_t state = static_cast<std::uint32_t>(unit->GetPrinterState());
      if (unit->IsGrayChartPrinting()) state = 0x40;
      int nRetBryce = m_poBryce->InitializeJob(product, page, unit, state, status);
      RENDER_CHECK(nRetBryce == ZELERROR_NO_ERROR, nRetBryce);
    }
    int nRet = page->LoadImageData();
    RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
    load_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!unit->IsCBChartPrinting() && !unit->IsGrayChartPrinting()) {
      const auto gray_start = std::chrono::steady_clock::now();
      char16_t serial[16] = {};
      unit->GetPrinterSerialNoString(serial);
      PrintQualityMode* media = unit->GetPrintQualityMode();
      RENDER_CHECK(NULL != media, zel::ZELERROR_MEMORY);
      MediaFileProperty property{};
      nRet = media->GetFileProperty(product->GetPaperKind(), product->GetPrintQuality(), kGrayAdjustmentFile, serial,
                                    property);
      RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
      std::u16string path(property.path);
      ZEL_TRACE_MSG(kMethod, "GrayAdjustmentFilePath @ DoGrayAdjustment=%s", U8(path).c_str());
      int gray = page->AdjustGray(path);
      ZEL_TRACE_MSG(kMethod, "DoGrayAdjustment=%d", gray);
      gray_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - gray_start).count();
    }
    std::int32_t first_copy = 0, end_copy = 1;
    if (!product->IsLongPrint()) {
      end_copy = product->GetPrintCount() != 0 ? product->GetPrintCount() : page->GetPrintCount();
      CProduct::PagePrint pages{0, 0};
      if (product->IsResume()) {
        product->GetPagePrint(page_no, pages);
        first_copy = pages.first;
      }
      product->SetPagePrint(page_no, {first_copy, end_copy});
    }
    ZEL_TRACE_MSG(kMethod, "nStartCnt=%d, nEndCnt=%d", first_copy, end_copy);
    bool join_decided = false;
    for (std::int32_t j = first_copy; j < end_copy && !abort; ++j) {
      const bool last_of_end = page->IsEndPage() && j == end_copy - 1;
      std::int32_t sorter = -1;
      if (last_of_end && IsSorterRequest(unit, product)) {
        product->SetSorterRequest(true);
        if (product->GetPaperOutput() == 1) {
          sorter = m_nRenderedPage + 1;
          product->SetSorterMoveEmbedded(true);
          m_nSorterUpPageNo = sorter;
          ZEL_TRACE_MSG(kMethod, "SorterUp by Bryce: nPageNo=%d ", page_no);
        }
      }
      int nRetBryce = m_poBryce->InitializePage(product, page, unit, sorter, m_nPageNoForCVP);
      RENDER_CHECK(nRetBryce == ZELERROR_NO_ERROR, nRetBryce);
      ZEL_TRACE_MSG(kMethod, "m_nPageNoForCVP=%d to bryce ", m_nPageNoForCVP.load());
      if (j == first_copy) {
        PSPrinterStatus status{};
        nRet = unit->GetPrinterStatus(&status);
        RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
        SZELSize paper = product->GetPaperSize();
        nRet = page->ConvertImage(paper.nWidth, paper.nHeight, status.printer.nBorderless[0],
                                  status.printer.nBorderless[1], status.printer.nBorderless[2],
                                  status.printer.nBorderless[3]);
        RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
      }
      nRet = SendBands(unit, product, page, &abort, &cancel_wait, job_ended);
      if (nRet != ZELERROR_NO_ERROR) throw nRet;
      if (*job_ended) break;
      m_Waiter.CheckStopped();
      if (!abort) {
        const std::int32_t previous = m_nPageNoForCVP++;
        ++m_nRenderedPage;
        ZEL_TRACE_MSG(kMethod, "m_nRenderedPage=%d, m_nPageNoForCVP=%d ", m_nRenderedPage, previous);
        unit->IncrementSentPageCount();
        RefreshProgress(unit, product);
      }
      if (last_of_end && !product->IsLongPrint() && !abort && !cancel_wait) {
        *join_product = IsJoinNextProduct(unit, product);
        ZEL_TRACE_MSG(kMethod, "bJoinProduct=%d", *join_product ? 1 : 0);
        SetJoinProduct(join_product, unit, product, m_nRenderedPage);
        join_decided = *join_product;
      }
      nRetBryce = m_poBryce->TerminatePage();
      RENDER_CHECK(nRetBryce == ZELERROR_NO_ERROR, nRetBryce);
      page->AddPrintedCopy();
      if (product->IsHoldCancelRequest() && product->GetStatus() == CProduct::kPrinting &&
          (!last_of_end || !*join_product)) {
        product->SetStatus(CProduct::kCancelRequested);
        product->SetHoldCancelRequest(false);
      }
      if (page->IsCancelRequested() && j != end_copy - 1) {
        no_print_name = page->GetInfoFileName();
        if (page->IsEndPage()) {
          *join_product = false;
          SetJoinProduct(join_product, unit, product, m_nRenderedPage);
        }
        break;
      }
      stopped_at_last = last_of_end;
      if (!abort && !cancel_wait && !product->IsLongPrint() && !join_decided) {
        for (;;) {
          if (!IsWaiting(unit, product, m_nRenderedPage)) break;
          nRet = CheckPrinterStatus(unit, product, page, &abort, &cancel_wait);
          RENDER_CHECK(nRet == ZELERROR_NO_ERROR, nRet);
          if (abort) {
            if (unit->GetPrinterInnerStatus(true) == 2) {
              *job_ended = true;
              ZEL_TRACE_MSG(kMethod, "Error : befor print start.(After BandOut process)");
            }
            break;
          }
          if (cancel_wait) break;
          RefreshProgress(unit, product);
          ZEL_TRACE_MSG(kMethod, "Waiting Next Rendering...");
          m_Waiter.Wait(std::chrono::seconds(m_nRenderingWaitTime));
        }
      }
    }
    const double total_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ZEL_TRACE_MSG(kMethod,
                  "[Performance]Load image time %.4f(ms) | Glay adjust time %.4f(ms) | 1 page total time(all number of "
                  "copies) %.4f(ms)",
                  load_ms, gray_ms, total_ms);
    if (cancel_wait) {
      if (page->IsEndPage() && stopped_at_last) WaitingPause(unit);
      r = kAbortPrint;
    }
    if (abort) r = kAbortPrint;
  } catch (int code) {
    ZEL_TRACE_MSG(kMethod, "Error=%d", code);
    r = code;
  } catch (const JobStopped&) {
    if (page) page->UnloadImageData();
    unit->ClearRenderingFlag();
    throw;
  } catch (...) {
    r = zel::ZELERROR_MEMORY;
  }
  if (!no_print_name.empty() && !unit->IsNetworkErrorOccurred()) {
    PSPrinterStatus status{};
    unit->GetPrinterStatus(&status);
    const auto sender = static_cast<std::uint32_t>(product->GetSenderIP());
    int rc = CNotifyStatus::get().NotifyCompleteCancel(sender, status.printer.nPrinterID, id, FileName(no_print_name));
    if (CNotifyStatus::Undelivered(sender, rc)) unit->SetNetworkErrorOccurred(nullptr);
  }
  if (r != ZELERROR_NO_ERROR && r != kAbortPrint && page) m_poBryce->TerminatePage();
  if (page) page->UnloadImageData();
  if (*job_ended) {
    Terminate(unit, nullptr);
    ClearSpool(unit);
  }
  unit->ClearRenderingFlag();
  return r;
}

void CImageProcessingCtrl::ClearSpool(CPrinterUnitCtrl* unit) {
  static constexpr const char* kMethod = "CImageProcessingCtrl::RenderPage";
  ZEL_TRACE_MSG(kMethod, "Spool job clear process.");
  const auto limit = std::chrono::steady_clock::now() + kSpoolClearLimit;
  for (;;) {
    CZELVariant in, out;
    if (unit->McRequest(ZEL_MC_REQ_JB_GETSPOOLCOUNT, &in, &out) != ZELERROR_NO_ERROR) return;
    std::int32_t count = 0;
    if (out.GetData() && out.GetDataSize() >= 4) count = *static_cast<std::int32_t*>(out.GetData());
    if (count == 0) {
      ZEL_TRACE_MSG(kMethod, "Spool job clear done.");
      return;
    }
    CZELVariant cin, cout;
    if (unit->McRequest(ZEL_MC_REQ_JB_CLEAR_SPOOLER, &cin, &cout) != ZELERROR_NO_ERROR) return;
    if (std::chrono::steady_clock::now() > limit) {
      ZEL_TRACE_MSG(kMethod, "Spool job clear time out.");
      return;
    }
    m_Waiter.Sleep(kSpoolClearStep);
  }
}

int CImageProcessingCtrl::SendBands(CPrinterUnitCtrl* unit, CProduct* product, CImageData* page, bool* abort,
                                    bool* cancel_wait, bool* job_ended) {
  const std::uint8_t* bits = page->GetImagePointer();
  SZELRect b = page->GetBandRect();
  SZELRect c = page->GetClipRect();
  const std::int32_t h = b.nBottom - b.nTop;
  const std::int32_t w = b.nRight - b.nLeft;
  if (c.nLeft == 0 && c.nTop == 0 && c.nRight == 0 && c.nBottom == 0) c = {0, 0, w, h};
  const std::int32_t c0 = c.nBottom;
  const std::int32_t t0 = b.nTop;
  const std::uint16_t bytes = static_cast<std::uint16_t>(page->GetColorDepth() / 8);
  if (bytes == 0) {
    ZEL_TRACE_CHECK("nColorNum != 0", zel::ZELERROR_UNKNOWN);
    return zel::ZELERROR_UNKNOWN;
  }
  if (!bits || h <= 0) return zel::ZELERROR_PARAMETER;
  const std::int32_t height = m_nBandOutHeight;
  const std::int32_t count = (h + height - 1) / height;
  BandRect band{b.nLeft, b.nTop, b.nRight, b.nTop + height};
  BandRect clip{c.nLeft, 0, c.nRight, height};
  // A begun page goes out whole: the printer holds it with the pages before
  // it, and a page cut short would come out as a spoilt sheet counted
  // printed. Only a long print, a page of its own length, stops between
  // bands.
  const bool whole_page = !product->IsLongPrint();
  for (std::int32_t i = 0; i < count && !(*abort && !whole_page); ++i) {
    int nRet = CheckPrinterStatus(unit, product, page, abort, cancel_wait);
    if (nRet != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRet == ZELERROR_NO_ERROR", nRet);
      return nRet;
    }
    if (*abort && unit->GetPrinterInnerStatus(true) == 2) {
      *job_ended = true;
      ZEL_TRACE_MSG("CImageProcessingCtrl::RenderPage", "Error : befor print start.");
      break;
    }
    std::int32_t last = 0;
    if (i == count - 1) {
      const std::int32_t rest = h % height;
      const std::int32_t shortfall = rest != 0 ? height - rest : 0;
      band.bottom -= shortfall;
      clip.bottom = std::min(height - shortfall, t0 + c0 - band.top);
      last = 1;
    }
    int nRetBryce = m_poBryce->BandOut(bits, &bytes, &band, &clip, &last);
    if (nRetBryce != ZELERROR_NO_ERROR) {
      ZEL_TRACE_CHECK("nRetBryce == ZELERROR_NO_ERROR", nRetBryce);
      return nRetBryce;
    }
    bits += static_cast<std::size_t>(height) * bytes * static_cast<std::size_t>(w);
    band.top += height;
    band.bottom += height;
    clip.top = 0;
  }
  return ZELERROR_NO_ERROR;
}

int CImageProcessingCtrl::CheckPrinterStatus(CPrinterUnitCtrl* unit, CProduct*, CImageData*, bool* abort,
                                             bool* cancel_wait) {
  try {
    if (*cancel_wait) {
      const int inner = unit->GetPrinterInnerStatus(false);
      if (inner == 10 || inner == 9) *abort = true;
      return ZELERROR_NO_ERROR;
    }
    CStatusMonitor* monitor = unit->GetStatusMonitor();
    CProduct* current = monitor ? CProductOwner::get().FindProduct(monitor->GetMonitoringProductID()) : nullptr;
    if (!current) {
      *abort = true;
      ZEL_TRACE_MSG("CImageProcessingCtrl::CheckPrinterStatus", "Abort:Product pointer null ");
      return ZELERROR_NO_ERROR;
    }
    // An error that must not be retried, answered already (its cause
    // cleared at once), still stops the product.
    PSEventRecord stop{};
    const bool stopped = IsStoppedByError(unit, &stop);
    // A lost printer is off line before the lost event stops the rendering:
    // it holds that event, and the product waits for the printer as it
    // would once stopped.
    bool off_line = unit->GetPrinterState() == 0;
    const bool lost = off_line && monitor->IsPrinterLost();
    if (off_line && !lost && unit->GetPrinterState() != 0) off_line = false;  // found again meanwhile
    if (m_bAbort || stopped || lost) {
      PSEventRecord event{};
      bool held = unit->GetEventOccurred(&event) == ZELERROR_NO_ERROR && event.nEventID != 0;
      if (!held && stopped) {
        event = stop;
        held = true;
      }
      if (held) {
        const int state = current->GetStatus();
        const int after = NVS_ErrorHandling(state, static_cast<std::uint32_t>(event.nFlags),
                                            CImageOwner::get().IsFirstPageErrorRetry(current->GetProductID()));
        if (after != state) {
          current->SetStatus(after);
          if (after == CProduct::kStopped || after == CProduct::kResumePending) {
            *abort = true;
            ZEL_TRACE_MSG("CImageProcessingCtrl::CheckPrinterStatus", "Abort Rendering ");
          }
          if (state == CProduct::kCancelRequested || state == CProduct::kCancelling) {
            current->SetCancelReserve(true);
            ZEL_TRACE_MSG("CImageProcessingCtrl::CheckPrinterStatus",
                          "Set CancelReserve : eProductState=%d, eAfterProductStatus=%d", state, after);
          }
        }
      }
    } else if (off_line) {
      current->SetStatus(CProduct::kStopped);
      *abort = true;
      return ZELERROR_NO_ERROR;
    }
    if (stopped && current->GetStatus() == CProduct::kStopped) *abort = true;
    if (!*abort && current->GetStatus() == CProduct::kCancelling) *cancel_wait = true;
    return ZELERROR_NO_ERROR;
  } catch (int code) {
    ZEL_TRACE_MSG("CImageProcessingCtrl::CheckPrinterStatus", "Error=%d", code);
    return code;
  } catch (...) {
    return zel::ZELERROR_UNKNOWN;
  }
}

bool CImageProcessingCtrl::IsWaiting(CPrinterUnitCtrl* unit, CProduct* product, std::int32_t rendered) {
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  if (!monitor || monitor->GetMonitoringProductID() != product->GetProductID()) {
    ZEL_TRACE_MSG("CImageProcessingCtrl::IsWaiting", "difference product id");
    return false;
  }
  PSPrintProgress progress{};
  product->GetPrintProgress(progress);
  const int inner = unit->GetPrinterInnerStatus(false);
  if ((inner == 1 || inner == 3 || inner == 11) && rendered - progress.nPrintedPage >= m_nRenderingWaitPageCount) {
    ZEL_TRACE_MSG("CImageProcessingCtrl::IsWaiting", "---- Rendering Waiting... : nRenderedPage=%d, nPrintedPage=%d ----",
                  rendered, progress.nPrintedPage);
    return true;
  }
  if (inner == 14 || inner == 2) {
    ZEL_TRACE_MSG("CImageProcessingCtrl::IsWaiting", "Printing error : wait");
    return true;
  }
  return false;
}

void CImageProcessingCtrl::WaitingPause(CPrinterUnitCtrl* unit) {
  ZEL_TRACE_IN("CImageProcessingCtrl::WaitingPause");
  for (;;) {
    const int inner = unit->GetPrinterInnerStatus(false);
    if (inner == 0 || inner == 9 || inner == 10) return;
    m_Waiter.Wait(std::chrono::seconds(m_nRenderingWaitTime));
    ZEL_TRACE_MSG("CImageProcessingCtrl::WaitingPause", "Waiting Pause...");
  }
}

bool CImageProcessingCtrl::IsSorterRequest(CPrinterUnitCtrl* unit, CProduct* product) {
  bool result = true;
  if (!product->IsSorterRequest()) {
    CSorter* sorter = unit->FindQueuedProduct(product->GetProductID());
    for (int i = 0; !sorter && i < 3; ++i) {
      ZEL_TRACE_MSG("CImageProcessingCtrl::IsSorterRequest", "Retry get sorter request(%d)", i);
      m_Waiter.Sleep(m_SorterRetryWait);
      sorter = unit->FindQueuedProduct(product->GetProductID());
    }
    result = sorter != nullptr;
    delete sorter;
  }
  if (result && product->GetPaperOutput() == 1) unit->SetUnprocessedSorterUp(false);
  ZEL_TRACE_MSG("CImageProcessingCtrl::IsSorterRequest", "bSorter=%d", result ? 1 : 0);
  return result;
}

int CImageProcessingCtrl::SetJoinProduct(bool* join_product, CPrinterUnitCtrl* unit, CProduct* product,
                                         std::int32_t rendered) {
  if (*join_product) {
    CProduct* next = unit->FindProductByStatus(CProduct::kWaiting);
    if (!next) return zel::ZELERROR_MEMORY;
    const std::int32_t paused = product->GetPausedPrintedPage();
    next->SetJoin(true, rendered, paused < 0 ? -1 : paused);
    // This product's start page stays in either case: its pages may still
    // be printing, and the printed-page count goes on from it.
    product->SetJoinFlag(true);
  } else {
    product->SetJoinFlag(false);
  }
  return ZELERROR_NO_ERROR;
}

bool CImageProcessingCtrl::IsJoinNextProduct(CPrinterUnitCtrl* unit, CProduct* product) {
  static constexpr const char* kMethod = "CImageProcessingCtrl::IsJoinNextProduct";
  auto no = [&](const char* step) {
    ZEL_TRACE_MSG(kMethod, step, 0);
    return false;
  };
  constexpr std::uint32_t kEventOccurs = 0x80000000u;
  CProduct* next = unit->FindProductByStatus(CProduct::kWaiting);
  bool woken = false;
  for (int i = 1; !next && i <= 10; ++i) {
    if (static_cast<std::uint32_t>(unit->GetPrinterState()) & kEventOccurs) break;
    // A product queued meanwhile wakes the job: it is taken at once, and
    // the wake-up is kept for the waits after this one.
    const auto look = m_Waiter.Deadline(m_JoinRetryWait);
    while (m_Waiter.WaitUntil(look)) {
      woken = true;
      if ((next = unit->FindProductByStatus(CProduct::kWaiting))) break;
    }
    ZEL_TRACE_MSG(kMethod, "Retry:check next product=%d", i);
    if (!next) next = unit->FindProductByStatus(CProduct::kWaiting);
  }
  if (woken) m_Waiter.Wake();
  if (!next) return no("1.bIsJoin=%d");
  if (next->IsLongPrint()) return no("1-1.bIsJoin=%d");
  const std::u16string next_id = next->GetProductID();
  CZELPageInfo next_page;
  bool have_page = CImageOwner::get().GetImageFromFolder(next_id, CImageOwner::kFirstPageFileNo, &next_page);
  for (int i = 1; !have_page && i <= 10; ++i) {
    if (static_cast<std::uint32_t>(unit->GetPrinterState()) & kEventOccurs) break;
    m_Waiter.Sleep(m_JoinRetryWait);
    ZEL_TRACE_MSG(kMethod, "Retry:check next imagedata=%d", i);
    have_page = CImageOwner::get().GetImageFromFolder(next_id, CImageOwner::kFirstPageFileNo, &next_page);
  }
  if (!have_page) return no("2.bIsJoin=%d");
  // Both products print from the paper source of this one.
  NextProductPaper paper;
  if (!IsNextProductOnSameSource(unit, product, next, next_page, &paper)) return false;
  CImageData* first = CImageOwner::get().FindImage(product->GetProductID(), 1);
  if (!first) return no("5.bIsJoin=%d");
  SZELSize cur = product->GetPaperSize(), cur_mm = product->GetPaperSizeMilli();
  SZELSize nxt = paper.size, nxt_mm = paper.size_mm;
  auto turned = [](int rotation) { return rotation == 90 || rotation == 270; };
  if (turned(first->GetRotation())) {
    std::swap(cur.nWidth, cur.nHeight);
    std::swap(cur_mm.nWidth, cur_mm.nHeight);
  }
  if (cur_mm.nWidth && cur_mm.nHeight && nxt_mm.nWidth && nxt_mm.nHeight) {
    if (cur_mm.nWidth != nxt_mm.nWidth) return no("6.bIsJoin=%d");
  } else if (std::abs(cur.nWidth - nxt.nWidth) > 2) {
    return no("7.bIsJoin=%d");
  }
  if (next->GetPaperKind() != -1 && next->GetPaperKind() != product->GetPaperKind()) return no("8.bIsJoin=%d");
  if (next->GetPaperType() != product->GetPaperType()) return no("9.bIsJoin=%d");
  PSPrinterStatus status{};
  unit->GetPrinterStatus(&status);
  std::int32_t output = 0;
  if (status.option.byLongPrintMode == 1) {
    if (nxt.nHeight > status.option.nSorterLengthLimit)
      output = 2;
    else
      output = nxt.nWidth > status.option.nSorterWidthLimit ? 3 : 1;
  }
  if (output != product->GetPaperOutput()) return no("10.bIsJoin=%d");
  const std::int32_t quality = next->GetPrintQuality() != 0 ? next->GetPrintQuality() : status.quality.byDefaultQuality;
  if (quality != product->GetPrintQuality()) return no("11.bIsJoin=%d");
  if (next->IsBorderless() != product->IsBorderless()) return no("12.bIsJoin=%d");
  CProduct* again = unit->FindProductByStatus(CProduct::kWaiting);
  if (!again) return no("13.bIsJoin=%d");
  if (again != next) return no("14.bIsJoin=%d");
  if (product->GetStatus() == CProduct::kCancelRequested || product->IsCancelReserve() ||
      product->IsHoldCancelRequest()) {
    ZEL_TRACE_MSG(kMethod, "15.bIsJoin=%d, ProductStatus=%d, IsCancelReserve=%d, IsHoldCancel=%d", 0,
                  product->GetStatus(), product->IsCancelReserve() ? 1 : 0, product->IsHoldCancelRequest() ? 1 : 0);
    return false;
  }
  return true;
}
