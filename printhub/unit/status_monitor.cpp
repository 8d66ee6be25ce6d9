#include "printhub/unit/status_monitor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "printhub/products/image_owner.h"
#include "printhub/imaging/image_data.h"
#include "printhub/maintenance/maintenance_clock.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/service/print_server_config.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// Status and property requests.
constexpr std::uint32_t kReqStatus = 0x2000b;
constexpr std::uint32_t kReqInk = 0x2000c;
constexpr std::uint32_t kReqPaper = 0x2000d;
constexpr std::uint32_t kReqSettings = 0x2000e;
constexpr std::uint32_t kReqCoverCodes = 0x20015;
// Job and operation requests.
constexpr std::uint32_t kReqJobCancel = 0x10011;
constexpr std::uint32_t kReqPrintStop = 0x10004;

constexpr std::uint32_t kTagStatus = 1000004;
constexpr std::uint32_t kTagInk = 1000005;
constexpr std::uint32_t kTagPaper = 1000006;
constexpr std::uint32_t kTagSettings = 1000007;
constexpr std::uint32_t kTagCoverCodes = 1000012;

// Polls at rest, with pages of the product's job sent, after which an unchanged
// page count is taken as the product's own job's: it printed as many pages
// between two polls as the job before.
constexpr int kStaleRestPolls = 5;
// A joined product about to begin a job of its own waits at most this long
// for the pages of the products before it to be counted: a page time of
// several seconds, its count at the next poll, and room for a slow machine.
constexpr auto kCountBeforeWait = std::chrono::seconds(20);
constexpr int kPollErrorOther = -8005;

// Inner status codes.
constexpr std::int32_t kIdle = 0;
constexpr std::int32_t kPrinting = 1;
constexpr std::int32_t kError = 2;
constexpr std::int32_t kCheckup = 5;
// A start-up checkup takes minutes, a first ink filling within it longer:
// one not over in half an hour has failed.
constexpr auto kCheckupBound = std::chrono::minutes(30);
constexpr std::int32_t kCheckupFailed = -8017;  // ZELERROR_PS_CHECKUP_FAILED
constexpr std::int32_t kJobOpen = 9;
constexpr std::int32_t kCancelling = 10;
constexpr std::int32_t kBusy = 11;
constexpr std::int32_t kInitialFill = 12;
constexpr std::int32_t kPaperEnd = 14;
constexpr std::int32_t kSleep1 = 224;
constexpr std::int32_t kSleep2 = 225;
constexpr std::int32_t kUpdate = 240;
constexpr std::int32_t kStandby = 242;

using printhub_unit::U8;

// One request; the reply is kept only when it has the tag and enough data.
int Ask(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, void* out, std::size_t size, bool* present) {
  CZELVariant in, reply;
  *present = false;
  int nResult = mc->Request(code, &in, &reply);
  if (nResult != ZELERROR_NO_ERROR) return nResult;
  const std::size_t bytes = static_cast<std::size_t>(reply.GetDataSize()) * static_cast<std::size_t>(reply.GetDataCount());
  if (reply.GetTag() == tag && reply.GetData() && bytes >= size) {
    std::memcpy(out, reply.GetData(), size);
    *present = true;
  }
  return ZELERROR_NO_ERROR;
}

template <typename T>
int AskRecord(IMachineCtrlIF* mc, std::uint32_t code, std::uint32_t tag, std::optional<T>& out) {
  T record{};
  bool present = false;
  int nResult = Ask(mc, code, tag, &record, sizeof record, &present);
  if (present) out = record;
  return nResult;
}

template <typename T>
const T* Ptr(const std::optional<T>& v) {
  return v ? &*v : nullptr;
}

}  // namespace

CStatusMonitor::CStatusMonitor(CPrinterUnitCtrl* unit)
    : CObjectMonitorBase(kNormalInterval),
      m_pUnit(unit),
      m_spEventHandler(std::make_unique<CEventHandler>()),
      m_spPrnFileEventHandler(std::make_unique<CPrnFilePrintingEventHandler>()) {
  m_pActiveHandler = m_spEventHandler.get();
  m_nPollPeriodMs = CPrintServerConfig::get().m_nStatusPollInterval;
}

CStatusMonitor::~CStatusMonitor() = default;

void CStatusMonitor::SetPollPeriod(std::chrono::milliseconds period) {
  m_nPollPeriodMs = std::max<std::int64_t>(period.count(), 1);
  Wake();
}

void CStatusMonitor::GetStatusInfo(PSPrinterStatus* out) {
  if (!out) return;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo;
}

void CStatusMonitor::SetEcoSetting(std::int16_t value) {
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.quality.nValues[0] = value;
}

std::int32_t CStatusMonitor::InnerStatus() {
  std::lock_guard lk(m_StatusLock);
  return m_stStatusInfo.nInnerState;
}

std::u16string CStatusMonitor::GetMonitoringProductID() {
  std::lock_guard lk(m_QueueLock);
  return m_queMonitoring.empty() ? std::u16string() : m_queMonitoring.front();
}

bool CStatusMonitor::IsMonitoringProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_QueueLock);
  return std::find(m_queMonitoring.begin(), m_queMonitoring.end(), product_id) != m_queMonitoring.end();
}

unsigned CStatusMonitor::GetMonitoringCount() {
  std::lock_guard lk(m_QueueLock);
  return static_cast<unsigned>(m_queMonitoring.size());
}

bool CStatusMonitor::IsPrinting() { return m_bPrinting; }

bool CStatusMonitor::IsPrinterLost() { return m_bPrinterLost; }

int CStatusMonitor::SetMonitorValue(std::int32_t value) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_StatusLock);
    m_nMonitorValue = value;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CStatusMonitor::GetMonitorValue() {
  std::lock_guard lk(m_StatusLock);
  return m_nMonitorValue;
}

void CStatusMonitor::EnableStatusNotify(bool enable) {
  std::lock_guard lk(m_NotifyGateLock);
  m_bStatusNotify = enable;
  // A poll about to read the gate waits until the change has settled.
  if (!enable) std::this_thread::sleep_for(std::chrono::milliseconds(CPrintServerConfig::get().m_nStatusNotifyHoldTime));
}

void CStatusMonitor::SelectEventHandler(std::int32_t kind) {
  std::lock_guard lk(m_HandlerLock);
  if (kind == 0) m_pActiveHandler = m_spEventHandler.get();
  if (kind == 1) m_pActiveHandler = m_spPrnFileEventHandler.get();
}

void CStatusMonitor::EnableCoverOpenResetCheck(bool enable) {
  std::lock_guard lk(m_HandlerLock);
  m_pActiveHandler->EnableCoverOpenResetCheck(enable);
}

std::u16string CStatusMonitor::GetNextPrintingProductID() {
  std::lock_guard lk(m_QueueLock);
  return m_strNextPrintingProductID;
}

bool CStatusMonitor::IsAfterInitFillup() { return m_bAfterInitFillup; }

bool CStatusMonitor::IsAIDWarningClear() {
  IMachineCtrlIF* mc = m_pUnit ? m_pUnit->GetMachineCtrl() : nullptr;
  if (!mc) return true;
  std::optional<SZELMCInkInfo> ink;
  if (AskRecord(mc, kReqInk, kTagInk, ink) != ZELERROR_NO_ERROR || !ink || ink->ink_info2_valid == 0) return true;
  return std::all_of(std::begin(ink->ink_info2_low), std::end(ink->ink_info2_low),
                     [](std::uint8_t flag) { return flag == 0; });
}

void CStatusMonitor::SetAfterInitFillup(bool value) {
  if (m_bAfterInitFillup.exchange(value) != value)
    ZEL_TRACE_MSG("CStatusMonitor::SetAfterInitFillup", "bInitFillup=%d", value ? 1 : 0);
}

int CStatusMonitor::StopMonitoring() {
  RequestStop();
  return ZELERROR_NO_ERROR;
}

int CStatusMonitor::ClearMonitoring() {
  {
    std::lock_guard lk(m_QueueLock);
    m_queMonitoring.clear();
    m_mapJobStart.clear();
    m_strCountFront.clear();
  }
  m_bPrinting = false;
  SetInterval(kNormalInterval);
  return ZELERROR_NO_ERROR;
}

int CStatusMonitor::SetNormalMonitoring(const std::u16string& product_id, bool clear_all) {
  static constexpr const char* kMethod = "CStatusMonitor::SetNormalMonitoring";
  ZEL_TRACE_MSG(kMethod, "strProductID=%s ", U8(product_id).c_str());
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_QueueLock);
    if (clear_all) {
      m_queMonitoring.clear();
      m_mapJobStart.clear();
      StoreInterval(kNormalInterval);
      m_bPrinting = false;
    } else {
      auto it = std::find(m_queMonitoring.begin(), m_queMonitoring.end(), product_id);
      if (it != m_queMonitoring.end()) m_queMonitoring.erase(it);
      m_mapJobStart.erase(product_id);
      if (!m_queMonitoring.empty()) {
        StoreInterval(kPrintInterval);
        m_strNextPrintingProductID = m_queMonitoring.front();
        ZEL_TRACE_MSG(kMethod, "strNextPrintingProductID=%s", U8(m_strNextPrintingProductID).c_str());
      } else {
        StoreInterval(kNormalInterval);
        m_bPrinting = false;
      }
    }
    ZEL_TRACE_MSG(kMethod, "3-2:m_bPrinting = %d", m_bPrinting ? 1 : 0);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CStatusMonitor::SetPrintMonitoring(const std::u16string& product_id, std::int32_t start_page) {
  static constexpr const char* kMethod = "CStatusMonitor::SetPrintMonitoring";
  ZEL_TRACE_MSG(kMethod, "strProductID=%s, nStartPageNo=%d ", U8(product_id).c_str(), start_page);
  return zel::ZelGuard([&]() -> int {
    StoreInterval(kPrintInterval);
    {
      std::lock_guard lk(m_QueueLock);
      m_queMonitoring.push_back(product_id);
    }
    PSPrintProgress record{};
    zel::U16Copy(record.szProductID, kPSProductIdChars, product_id);
    record.nPrintedPage = start_page;
    CProduct* pProduct = CProductOwner::get().FindProduct(product_id);
    ZEL_CHECK(pProduct != NULL, zel::ZELERROR_UNKNOWN);
    // A product not joined to the one before begins a printer job of its
    // own (a resumed one a new job); a long print counts its own way.
    if ((!pProduct->IsJoin() || pProduct->IsResume()) && !pProduct->IsLongPrint()) NoteJobStart(product_id);
    // A resumed product's count goes on from the pages printed before its
    // pause: the printer's count of the new job adds to them. From 0, the
    // first rounds would count pages of the new job that never printed.
    if (pProduct->IsResume() && !pProduct->IsLongPrint())
      record.nPrintedPage = std::max<std::int32_t>(pProduct->GetPausedPrintedPage(), 0);
    pProduct->SetPrintProgress(record);
    if (pProduct->IsJoin() || pProduct->IsResume()) {
      PSPrintProgress current{};
      if (m_pUnit) m_pUnit->GetPrintProgressInfo(&current);
      record.nWaitingImageCount = current.nWaitingImageCount;
      record.nSentImageCount = current.nSentImageCount;
      record.nPrintedPage = current.nPrintedPage;
    } else {
      record.nWaitingImageCount = CImageOwner::get().GetTotalReceivedImages();
    }
    if (m_pUnit) m_pUnit->SetPrintProgressInfo(&record);
    std::lock_guard lk(m_QueueLock);
    m_strNextPrintingProductID.clear();
    ZEL_TRACE_MSG(kMethod, "Clear strNextPrintingProductID");
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CStatusMonitor::RestartJobCount(const std::u16string& product_id) {
  static constexpr const char* kMethod = "CStatusMonitor::RestartJobCount";
  return zel::ZelGuard([&]() -> int {
    CProduct* product = CProductOwner::get().FindProduct(product_id);
    ZEL_CHECK(product != NULL, zel::ZELERROR_UNKNOWN);
    PSPrintProgress progress{};
    product->GetPrintProgress(progress);
    ZEL_TRACE_MSG(kMethod, "strProductID=%s, nPrintedPage=%d -> 0", U8(product_id).c_str(), progress.nPrintedPage);
    progress.nPrintedPage = 0;
    product->SetPrintProgress(progress);
    // The products before it printed in the job just ended: their pages are
    // counted first, and the printer is seen idle, its job over. The
    // printer's count of a job ends with it; two jobs of one page, both
    // printed between two polls, would show the same count. Meanwhile the
    // count is not its own (its job has not begun), nor is it counted on
    // from the products before as one of their job.
    NoteJobStart(product_id, false);
    const auto until = std::chrono::steady_clock::now() + kCountBeforeWait;
    for (;;) {
      const bool idle = InnerStatus() == kIdle;
      bool first = false;
      {
        std::lock_guard lk(m_QueueLock);
        const auto it = std::find(m_queMonitoring.begin(), m_queMonitoring.end(), product_id);
        if (it == m_queMonitoring.end()) break;
        first = it == m_queMonitoring.begin();
      }
      if (first && idle) break;
      if (std::chrono::steady_clock::now() >= until) {
        ZEL_TRACE_MSG(kMethod, "the pages of the products before %s are not counted yet", U8(product_id).c_str());
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The set's counts of sent and printed pages go on in the product's
    // record at every page; from here they are of the new job, as the
    // printer's count is. Left at the set's, they stay ahead of the
    // printer's, and the product's further pages are never counted.
    if (m_pUnit) {
      m_pUnit->ResetPrintedPageCount();
      m_pUnit->ResetSentPageCount();
    }
    NoteJobStart(product_id);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CStatusMonitor::CompleteMonitoringCancelReceiveProduct() {
  static constexpr const char* kMethod = "CStatusMonitor::CompleteMonitoringCancelReceiveProduct";
  ZEL_TRACE_IN(kMethod);
  return zel::ZelGuard([&]() -> int {
    std::vector<std::u16string> ids;
    {
      std::lock_guard lk(m_QueueLock);
      for (const std::u16string& id : m_queMonitoring) {
        CProduct* product = CProductOwner::get().FindProduct(id);
        if (!product || product->GetStatus() != CProduct::kCancelRequested) continue;
        PSPrintProgress progress{};
        product->GetPrintProgress(progress);
        if (progress.nSentImageCount != 0) ids.push_back(id);
      }
    }
    for (const std::u16string& id : ids) {
      if (m_pUnit) m_pUnit->CompletedCancel(id.c_str());
      ZEL_TRACE_MSG(kMethod, "Complete cancel monitoring product:%s ", U8(id).c_str());
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CStatusMonitor::DoMonitoring(IPrinterUnitFacade* unit, void* context) {
  return DoMonitoring(dynamic_cast<CPrinterUnitCtrl*>(unit), context);
}

int CStatusMonitor::DoMonitoring(CPrinterUnitCtrl* unit, void*) {
  if (!m_pUnit) m_pUnit = unit;
  if (!m_pUnit) return zel::ZELERROR_PARAMETER;
  bool full_poll = true;
  bool skip = false;
  while (!IsStopRequested()) {
    if (zel::NamedEvent* synch = m_pUnit->GetSynchEvent()) synch->Set();
    const int interval = GetInterval();
    // Normal and print monitoring both poll every poll period (2 seconds).
    const std::chrono::milliseconds wait =
        skip ? std::chrono::milliseconds(0)
             : (interval == kNormalInterval || interval == kPrintInterval ? PollPeriod()
                                                                         : std::chrono::seconds(interval));
    WaitResult woken = SleepFor(wait);
    if (woken == WaitResult::kStopped) break;
    if (woken == WaitResult::kWoken) {
      skip = false;
      continue;
    }
    if (interval == kNormalInterval) {
      m_bPrinting = false;
      PollPrinterStatus(full_poll ? (kAskStatus | kAskInk | kAskPaper | kAskSettings) : (kAskStatus | kAskInk));
      full_poll = !full_poll;
      skip = false;
      continue;
    }
    PrintMonitoringRound(skip);
  }
  return ZELERROR_NO_ERROR;
}

void CStatusMonitor::PrintMonitoringRound(bool& skip) {
  static constexpr const char* kMethod = "CStatusMonitor::DoMonitoring";
  if (!skip) {
    PollPrinterStatus(kAskStatus | kAskInk | kAskPaper);
    ZEL_TRACE_MSG(kMethod, "ePrinterInnerStatus=%02xH ", static_cast<unsigned>(InnerStatus()));
  } else {
    ZEL_TRACE_MSG(kMethod, "bSkipPolling=%d", 1);
    skip = false;
  }
  const std::int32_t inner = InnerStatus();
  if (!m_bPrinting && inner == kPrinting) {
    m_bPrinting = true;
    ZEL_TRACE_MSG(kMethod, "2:m_bPrinting = %d", 1);
  }
  std::u16string id = GetMonitoringProductID();
  CProduct* product = id.empty() ? nullptr : CProductOwner::get().FindProduct(id);
  if (!product) return;
  const int status = product->GetStatus();
  std::int32_t firm_pages = 0;
  {
    std::lock_guard lk(m_StatusLock);
    firm_pages = m_stStatusInfo.progress.nPrintedPage;
  }
  // Until the printer has begun the product's job, its count is of the job
  // before: counted, it would report pages printed that never came out, and
  // the rendering would then skip them.
  if (CountOfJobBefore(id, inner, firm_pages)) {
    ZEL_TRACE_MSG(kMethod, "nPrintedPageFromFirm=%d is of the job before", firm_pages);
    firm_pages = 0;
  }
  if (status == CProduct::kPrinted) {
    if (product->IsLongPrint()) {
      m_bPrinting = false;
      ZEL_TRACE_MSG(kMethod, "3-1:m_bPrinting = %d", 0);
    }
    ZEL_TRACE_MSG(kMethod, "Page count up process is not done : eProductStatus=%d, nPrintedPageFromFirm=%d ", 2,
                  firm_pages);
    CheckProductStatus(id);
    return;
  }
  // A short page can print between two readings, which then never see the
  // printer printing: its count of the job, once pages of this product went
  // out, shows the page printed.
  if (!m_bPrinting && status == CProduct::kPrinting && firm_pages > 0 && m_pUnit->GetSentPageCount() > 0) {
    m_bPrinting = true;
    ZEL_TRACE_MSG(kMethod, "2-1:m_bPrinting = %d, nPrintedPageFromFirm=%d", 1, firm_pages);
  }
  if (!m_bPrinting && !product->IsResume()) {
    CheckProductStatus(id);
    return;
  }
  PSPrintProgress progress{};
  // A resumed long print prints page by page again once it is printing.
  const bool resume_waiting = product->IsResume() && !(product->IsLongPrint() && status == CProduct::kPrinting);
  if (inner == kIdle && !resume_waiting && status != CProduct::kCancelling && status != CProduct::kCancelled &&
      product->IsLongPrint()) {
    product->GetPrintProgress(progress);
    if (firm_pages == 1 && progress.nPrintedPage > 0 && status != CProduct::kResumePending) {
      m_bPrinting = false;
      ZEL_TRACE_MSG(kMethod, "3:m_bPrinting = %d, eProductStatus=%d", 0, status);
      return;
    }
    ZEL_TRACE_MSG(kMethod, "Long printing : nPrintedPageFromFirm=%d, nPrintedPage=%d, eProductStatus=%d", firm_pages,
                  progress.nPrintedPage, status);
  }
  product->GetPrintProgress(progress);
  ZEL_TRACE_MSG(kMethod, "nPrintedPageFromFirm=%d, ePrinterInnerStatus=%02xH, eProductStatus=%d", firm_pages,
                static_cast<unsigned>(inner), status);
  const std::int32_t page = product->GetStartPage();
  CImageData* image = CImageOwner::get().FindImage(id, page + 1);
  if (image && image->IsNoPrintPage()) {
    ZEL_TRACE_MSG(kMethod, "NoPrintPage=%d", page);
    m_pUnit->SetToNotifyPrintProgress(product);
    skip = true;
    return;
  }
  // A resumed product's record counts the pages printed before its pause
  // too; the printer counts those of its present job only.
  auto before_pause = [](CProduct* p) {
    return p->IsResume() ? std::max<std::int32_t>(p->GetPausedPrintedPage(), 0) : 0;
  };
  if (progress.nPrintedPage - before_pause(product) < firm_pages) {
    for (;;) {
      product = CProductOwner::get().FindProduct(id);
      if (!product) {
        ZEL_TRACE_MSG(kMethod, "Already remove product (%s)", U8(id).c_str());
        break;
      }
      product->GetPrintProgress(progress);
      if (progress.nPrintedPage - before_pause(product) >= firm_pages) break;
      progress.nPrintedPage += 1;
      product->SetPrintProgress(progress);
      m_pUnit->SetToNotifyPrintProgress(product);
      if (IsMonitoringProduct(id)) continue;
      // The product's last page: the printer counts its whole job, so the
      // further pages are those of the next products joined to it.
      if (!NextOfSameJob(&id, firm_pages)) break;
      ZEL_TRACE_MSG(kMethod, "Next product of the set (%s)", U8(id).c_str());
    }
    return;
  }
  ZEL_TRACE_MSG(kMethod, "nPrintedPage=%d, m_stStatusInfo.nPrintedPage=%d", progress.nPrintedPage, firm_pages);
  CheckProductStatus(id);
}

void CStatusMonitor::NoteJobStart(const std::u16string& id, bool may_have_begun) {
  std::int32_t shown = 0;
  {
    std::lock_guard st(m_StatusLock);
    shown = m_stStatusInfo.progress.nPrintedPage;
  }
  const std::int32_t sent = m_pUnit ? m_pUnit->GetSentPageCount() : 0;
  std::lock_guard lk(m_QueueLock);
  m_mapJobStart[id] = JobStart{shown, sent, may_have_begun && shown <= 0};
  if (m_strCountFront == id) m_strCountFront.clear();
}

bool CStatusMonitor::CountOfJobBefore(const std::u16string& id, std::int32_t inner, std::int32_t firm_pages) {
  std::lock_guard lk(m_QueueLock);
  if (id != m_strCountFront) {
    m_strCountFront = id;
    m_nStaleRestPolls = 0;
  }
  auto it = m_mapJobStart.find(id);
  if (it == m_mapJobStart.end() || it->second.begun) return false;
  const bool at_rest = inner == kIdle || inner == kJobOpen;
  const bool own_sent = m_pUnit->GetSentPageCount() > it->second.sent_before;
  if (inner == kPrinting || firm_pages != it->second.pages_before ||
      (at_rest && own_sent && ++m_nStaleRestPolls >= kStaleRestPolls)) {
    it->second.begun = true;
    return false;
  }
  return true;
}

bool CStatusMonitor::NextOfSameJob(std::u16string* id, std::int32_t firm_pages) {
  std::lock_guard lk(m_QueueLock);
  if (m_queMonitoring.empty()) return false;
  const std::u16string& next = m_queMonitoring.front();
  auto started = m_mapJobStart.find(next);
  if (started != m_mapJobStart.end()) {
    // The count the products before it took up is of the job before its own.
    if (!started->second.begun) started->second.pages_before = firm_pages;
    return false;
  }
  CProduct* product = CProductOwner::get().FindProduct(next);
  if (!product || !product->IsJoin() || product->IsResume() || product->IsLongPrint()) return false;
  *id = next;
  m_strCountFront = next;
  return true;
}

int CStatusMonitor::PollPrinterStatus(std::uint32_t flags) {
  static constexpr const char* kMethod = "CStatusMonitor::PollPrinterStatus";
  std::lock_guard poll(m_PollLock);
  if (!m_pUnit) return zel::ZELERROR_PARAMETER;
  IMachineCtrlIF* mc = m_pUnit->GetMachineCtrl();
  if (!mc) return zel::ZELERROR_MEMORY;
  int nResult = zel::ZelGuard(
      [&]() -> int {
        std::optional<SZELMCStatusInfo> status;
        std::optional<SZELMCInkInfo> ink;
        std::optional<SZELMCPaperInfo> paper;
        std::optional<SZELMCPrtInfo> settings;
        std::optional<std::array<std::uint8_t, kExtraReplySize>> extra;
        bool checkup_ends = false;
        // Once the printer has taken the checkup, idle in a reply asked
        // for afterwards ends it, whether or not a poll saw state 5.
        const bool accepted = m_pUnit->IsCheckupRunning() && m_pUnit->IsCheckupDone();
        const std::int64_t now = CMaintenanceClock::Now().count();
        if (!accepted) {
          m_nCheckupSince = -1;
          m_bCheckupAnswered = false;
        } else if (m_nCheckupSince < 0) {
          m_nCheckupSince = now;
        }
        const bool awaiting = accepted && !m_bCheckupAnswered;
        if (flags & kAskStatus) {
          ZEL_CHECK_OK(AskRecord(mc, kReqStatus, kTagStatus, status));
          // The printer back from its start-up checkup shows in the record
          // once the unit has completed the checkup.
          checkup_ends = status && (m_bCheckup || awaiting) && ReportedInnerStatus(*status) == kIdle;
          if (status && !checkup_ends) {
            SetInnerStatus(&*status);
            // Standby is the last status seen, so a woken printer can be lost again.
            m_bStandby = InnerStatus() == kStandby;
          }
        }
        // Lost until back on line: no one sees the printer off line and not lost.
        if (m_bPrinterLost) {
          m_pUnit->ResumeOnline();
          m_bPrinterLost = false;
          PSRequester nobody{0};
          PSReplyRecord reply{ZELEvent_PrinterLost, 0, 0};
          m_pUnit->ReplyEvent(&nobody, &reply, true);
        }
        const std::int32_t inner = checkup_ends ? kIdle : InnerStatus();
        if (inner == kUpdate) {
          m_bStandby = false;
          return static_cast<int>(ZELERROR_NO_ERROR);
        }
        const bool checkup_running = m_pUnit->IsCheckupRunning();
        if (inner == kCheckup && checkup_running) {
          m_bCheckup = true;
        } else if (inner == kInitialFill) {
          SetAfterInitFillup(true);
        } else if ((m_bCheckup || (awaiting && status)) && inner == kIdle) {
          m_bCheckup = false;
          m_bCheckupAnswered = true;
          RefreshPaperSourceInfo(m_pUnit, Ptr(status));
          // The record shows the printer idle before the client hears of
          // the end: a client that asks at once sees it up.
          m_pUnit->CompletedStartCheckup(ZELERROR_NO_ERROR, [&] {
            if (!checkup_ends) return;
            SetInnerStatus(&*status);
            m_bStandby = false;
          });
        } else if (checkup_running && inner == kError) {
          PSEventRecord events[kPSMaxEvents] = {};
          m_pUnit->GetEventOccurred(&events[0]);
          for (const PSEventRecord& event : events) {
            if (event.nEventID == 0) break;
            if (event.nFlags & ZELEventType_InvalidAutoRetry) {
              m_bCheckup = false;
              m_bCheckupAnswered = true;
              m_pUnit->CompletedStartCheckup(-8012);
              return static_cast<int>(ZELERROR_NO_ERROR);
            }
          }
          m_bCheckup = true;
        }
        if (awaiting && !m_bCheckupAnswered &&
            now - m_nCheckupSince >= std::chrono::duration_cast<std::chrono::milliseconds>(kCheckupBound).count()) {
          ZEL_TRACE_MSG(kMethod, "checkup not over within %d min", static_cast<int>(kCheckupBound.count()));
          m_bCheckup = false;
          m_bCheckupAnswered = true;
          m_pUnit->CompletedStartCheckup(kCheckupFailed);
        }
        if (inner == kStandby) m_bStandby = true;
        const bool error_state = inner == kError || inner == kPaperEnd;
        if ((flags & kAskInk) || error_state) {
          ZEL_CHECK_OK(AskRecord(mc, kReqInk, kTagInk, ink));
          if (ink) SetInkInfo(&*ink, Ptr(status));
        }
        if (inner != kPrinting && ((flags & kAskPaper) || error_state)) {
          ZEL_CHECK_OK(AskRecord(mc, kReqPaper, kTagPaper, paper));
          if (paper) SetPaperInfo(&*paper);
        }
        if (inner != kPrinting && (flags & kAskSettings)) {
          ZEL_CHECK_OK(AskRecord(mc, kReqSettings, kTagSettings, settings));
          if (settings) SetPrinterSettingInfo(&*settings);
        }
        {
          PSPaperSourceEntry records[2];
          {
            std::lock_guard lk(m_StatusLock);
            std::copy(std::begin(m_stStatusInfo.paperSources), std::end(m_stStatusInfo.paperSources), records);
          }
          SetPaperSourceInfo(m_pUnit, Ptr(status), Ptr(paper), records);
        }
        if (error_state) {
          std::array<std::uint8_t, kExtraReplySize> codes{};
          bool present = false;
          // A shorter cover-code reply still carries the count and the first code.
          ZEL_CHECK_OK(Ask(mc, kReqCoverCodes, kTagCoverCodes, codes.data(), 3, &present));
          if (present) extra = codes;
        }
        bool notify = false;
        {
          std::lock_guard gate(m_NotifyGateLock);
          notify = m_bStatusNotify;
        }
        // A printer that answered without a usable status (busy) tells nothing new.
        if (notify && status) {
          std::int32_t held = 0;
          {
            std::lock_guard lk(m_StatusLock);
            held = m_stStatusInfo.nEventCount;
          }
          const bool warnings_only =
              status->error_count == 0 && status->warning_valid != 0 && status->warning_count > 0;
          if (inner != kBusy || warnings_only || held > 0)
            UpdateStatusInfo(Ptr(status), Ptr(ink), Ptr(paper), extra ? extra->data() : nullptr);
          AfterTarnErrorHandling(m_pUnit, Ptr(ink));
        }
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      kPollErrorOther);
  if (nResult != ZELERROR_NO_ERROR && !m_bStandby) {
    ZEL_TRACE_MSG(kMethod, "Error=%d", nResult);
    // Lost before the lost event takes the unit off line: no one sees the
    // printer off line and not lost (a print job would drop its products).
    m_bPrinterLost = true;
    UpdateStatusInfo(nullptr, nullptr, nullptr, nullptr);
    m_pUnit->DisconnectOnline();
  }
  return nResult;
}

int CStatusMonitor::UpdateStatusInfo(const SZELMCStatusInfo* status, const SZELMCInkInfo* ink,
                                     const SZELMCPaperInfo* paper, const std::uint8_t* extra) {
  std::lock_guard collect(m_CollectLock);
  return zel::ZelGuard([&]() -> int {
    PSEventRecord work[kPSMaxEvents] = {};
    std::int32_t count = 0;
    if (m_pUnit) ZEL_CHECK_OK(m_pUnit->GetEventInfo(&count, work));
    std::uint32_t ip = 0;
    {
      std::lock_guard lk(m_QueueLock);
      if (!m_queMonitoring.empty()) {
        if (CProduct* product = CProductOwner::get().FindProduct(m_queMonitoring.front()))
          ip = static_cast<std::uint32_t>(product->GetSenderIP());
      }
    }
    std::lock_guard handler(m_HandlerLock);
    if (m_pActiveHandler == m_spPrnFileEventHandler.get() && m_pUnit) ip = m_pUnit->GetCurrentRequester();
    int nResult = m_pActiveHandler->CollectEvents(m_pUnit, status, ink, paper, extra, work, ip);
    ZEL_CHECK(ZELERROR_NO_ERROR == nResult, nResult);
    {
      std::lock_guard lk(m_StatusLock);
      std::copy(std::begin(work), std::end(work), m_stStatusInfo.events);
      m_stStatusInfo.nEventCount = CountEventRecords(work);
    }
    if (m_pUnit) m_pUnit->SetEventInfo(work);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

void CStatusMonitor::CheckProductStatus(const std::u16string& product_id) {
  static constexpr const char* kMethod = "CStatusMonitor::CheckProductStatus";
  CProduct* product = CProductOwner::get().FindProduct(product_id);
  if (!product || !m_pUnit) return;
  const int s = product->GetStatus();
  const std::int32_t inner = InnerStatus();
  IMachineCtrlIF* mc = m_pUnit->GetMachineCtrl();
  auto request = [&](std::uint32_t code) {
    CZELVariant in, out;
    return mc ? mc->Request(code, &in, &out) : static_cast<int>(zel::ZELERROR_MEMORY);
  };
  const bool at_rest = inner == kIdle || inner == kSleep1 || inner == kSleep2;
  if (s >= CProduct::kPrinting && s <= CProduct::kResumePending && !product->IsSentJobCancel() &&
      inner == kCancelling) {
    int nResult = request(kReqJobCancel);
    if (nResult != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "Abort : ZEL_MC_REQ_JB_CANCEL error=%d ", nResult);
    } else {
      product->SetSentJobCancel(true);
    }
  } else if ((s == CProduct::kStopped || s == CProduct::kResumePending) && inner == kIdle) {
    if (m_pUnit->IsDuringPrintProcessing()) {
      ZEL_TRACE_MSG(kMethod, "Abort Pause/Cancel : DuringPrintProcessing, ePrinterInnerStatus=%02xH ",
                    static_cast<unsigned>(inner));
      return;
    }
    if (s == CProduct::kResumePending) {
      PSPrintProgress progress{};
      product->GetPrintProgress(progress);
      m_pUnit->CompletedPause(product_id.c_str(), product->GetStartPage(), progress.nPrintedPage);
      ZEL_TRACE_MSG(kMethod, "Abort Pause : eProductStatus=%d, strProductID=%s ", s, U8(product_id).c_str());
    } else {
      m_pUnit->CompletedCancel(product_id.c_str());
      ZEL_TRACE_MSG(kMethod, "Abort Cancel : eProductStatus=%d, strProductID=%s ", s, U8(product_id).c_str());
    }
    ZEL_TRACE_MSG(kMethod, "Abort Pause/Cancel -> Waiting: ePrinterInnerStatus=%02xH ", static_cast<unsigned>(inner));
  } else if (s == CProduct::kCancelRequested && !at_rest) {
    int nResult = request(kReqPrintStop);
    if (nResult != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "ZEL_MC_REQ_OP_PRINTSTOP error=%d ", nResult);
      return;
    }
    if (CProduct* still = CProductOwner::get().FindProduct(product_id)) {
      still->SetStatus(CProduct::kCancelling);
      ZEL_TRACE_MSG(kMethod, "Receive Cancel : eProductStatus=%d, strProductID=%s ", CProduct::kCancelling,
                    U8(product_id).c_str());
    } else {
      ZEL_TRACE_MSG(kMethod, "pProduct=NULL : eProductStatus=%d, strProductID=%s ", s, U8(product_id).c_str());
    }
  } else if (s == CProduct::kCancelling && inner == kCancelling) {
    int nResult = request(kReqJobCancel);
    if (nResult != ZELERROR_NO_ERROR) {
      ZEL_TRACE_MSG(kMethod, "Cancel : ZEL_MC_REQ_JB_CANCEL error=%d ", nResult);
      return;
    }
    product->SetStatus(CProduct::kCancelled);
    ZEL_TRACE_MSG(kMethod, "During Cancel : eProductStatus=%d, strProductID=%s ", CProduct::kCancelled,
                  U8(product_id).c_str());
    product->SetSentJobCancel(true);
  } else if (!product->IsLongPrint() && inner == kIdle &&
             (s == CProduct::kCancelling || s == CProduct::kCancelled ||
              (product->IsJoin() && s == CProduct::kPrinting && product->IsHoldCancelRequest()))) {
    if (m_pUnit->IsDuringPrintProcessing()) {
      ZEL_TRACE_MSG(kMethod, "Complete Cancel : DuringPrintProcessing");
      return;
    }
    const unsigned n = GetMonitoringCount();
    m_pUnit->CompletedCancel(product_id.c_str());
    ZEL_TRACE_MSG(kMethod, "Complete Cancel : unQuePrintProductNum=%u, eProductStatus=%d, strProductID=%s ", n, s,
                  U8(product_id).c_str());
    if (n > 1) {
      CompleteMonitoringCancelReceiveProduct();
      ClearMonitoring();
    }
  } else if (!product->IsLongPrint() && s == CProduct::kPrinted && inner == kIdle) {
    if (m_pUnit->IsDuringPrintProcessing()) {
      ZEL_TRACE_MSG(kMethod, "Complete Print : DuringPrintProcessing");
      return;
    }
    const unsigned n = GetMonitoringCount();
    m_pUnit->UpdatePrinterStatus(static_cast<std::uint32_t>(product->GetSenderIP()), PSRequest_CompleteProductPrint);
    if (n > 1) {
      m_pUnit->TurnPrintingProductBackToWaiting(product_id, true);
      CompleteMonitoringCancelReceiveProduct();
    }
    m_pUnit->RemovePrintedProductSet(product_id.c_str(), false);
    SetNormalMonitoring(product_id, false);
    if (n > 1) ClearMonitoring();
  }
}
