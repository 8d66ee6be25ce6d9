#include "printhub/products/print_job.h"

#include <chrono>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/products/image_monitor.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/sorter.h"

namespace {
constexpr auto kNextProductPoll = std::chrono::seconds(1);
constexpr auto kMonitorSyncPoll = std::chrono::milliseconds(100);
}  // namespace

CPrintJob::~CPrintJob() = default;

int CPrintJob::Run() {
  ZEL_TRACE_IN("CPrintJob::Run");
  return zel::ZelGuard([&]() -> int {
    SetWakeFlag();
    return static_cast<int>(zel::ZELERROR_NO_ERROR);
  });
}

void CPrintJob::SetWakeFlag() {
  std::lock_guard lk(m_JobLock);
  m_bWake = true;
  m_Condition.notify_one();
}

void CPrintJob::Stop() {
  std::lock_guard lk(m_JobLock);
  m_bStop = true;
  m_Condition.notify_all();
}

bool CPrintJob::IsStopped() {
  std::lock_guard lk(m_JobLock);
  return m_bStop;
}

int CPrintJob::DoPrinting(CPrinterUnitCtrl* unit) {
  if (!unit) return zel::ZELERROR_PARAMETER;
  for (;;) {
    TakeNextProduct(unit);
    std::unique_lock lk(m_JobLock);
    // A request between the look at the queue and this wait has set the flag.
    if (!m_bWake && !m_bStop) m_Condition.wait_for(lk, kNextProductPoll, [&] { return m_bWake || m_bStop; });
    m_bWake = false;
    if (m_bStop) return zel::ZELERROR_NO_ERROR;
  }
}

void CPrintJob::TakeNextProduct(CPrinterUnitCtrl* unit) {
  CImageMonitor* monitor = unit->GetImageMonitor();
  if (!m_strProductID.empty()) {
    if (CProductOwner::get().FindProduct(m_strProductID)) return;
    if (monitor) monitor->Waiting();
    m_strProductID.clear();
  }
  for (;;) {
    CZELPrintBaseItem* item = unit->GetPrintingProduct();
    if (!item) return;
    if (auto* sorter = dynamic_cast<CSorter*>(item)) {
      delete sorter;
      ZEL_TRACE_MSG("CPrintJob::DoPrinting", "Found Sorter Request");
      continue;
    }
    auto* product = dynamic_cast<CProduct*>(item);
    if (!product) continue;
    m_strProductID = product->GetProductID();
    ZEL_TRACE_MSG("CPrintJob::DoPrinting", "===> Start Printing : ProductID=%s, OrderID=%d",
                  zel::ToUtf8(m_strProductID).c_str(), product->GetOrderID());
    if (!monitor) return;
    // The monitor takes a new product only once it has let go of the last.
    while (monitor->IsMonitoring(u"") && !IsStopped()) {
      ZEL_TRACE_MSG("CPrintJob::DoPrinting", "Waiting sync ImageMonitor ");
      std::this_thread::sleep_for(kMonitorSyncPoll);
    }
    monitor->StartMonitoring(m_strProductID);
    return;
  }
}
