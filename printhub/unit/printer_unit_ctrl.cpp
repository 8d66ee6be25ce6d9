#include "printhub/unit/printer_unit_ctrl.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <iterator>
#include <new>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/eventlog.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/maintenance/input_check_monitor.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/products/image_monitor.h"
#include "common/working_record_file.h"
#include "printhub/products/image_owner.h"
#include "printhub/unit/machine_ctrl_accessor.h"
#include "printhub/notification/notify_status.h"
#include "printhub/products/print_job.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/products/product.h"
#include "printhub/products/product_owner.h"
#include "printhub/products/product_queue.h"
#include "printhub/products/sorter.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::int32_t kStatusVersion = 0x40000;

using printhub_unit::U8;

// Runs an operation with its entry traced (see UnitStep).
template <typename F>
std::int32_t Guarded(const char* method, F&& f) {
  ZEL_TRACE_IN(method);
  return printhub_unit::UnitStep(method, std::forward<F>(f));
}

}  // namespace

CPrinterUnitCtrl::CPrinterUnitCtrl() : m_spPrinterStatusCtrl(std::make_unique<CPrinterStatusCtrl>()) {
  for (auto& roll : MediaID4Mc)
    for (auto& media : roll) media = -2;
}

CPrinterUnitCtrl::~CPrinterUnitCtrl() {
  EndInputCheck();
  if (m_spStatusMonitor) m_spStatusMonitor->StopMonitoring();
  if (m_spStatusMonitorThread && m_spStatusMonitorThread->joinable()) m_spStatusMonitorThread->join();
  if (m_spPrintJob) m_spPrintJob->Stop();
  if (m_spPrintJobThread && m_spPrintJobThread->joinable()) m_spPrintJobThread->join();
  if (m_spImageMonitor) {
    m_spImageMonitor->Waiting();
    m_spImageMonitor->RequestStop();
  }
  if (m_spImageThread && m_spImageThread->joinable()) m_spImageThread->join();
}

std::string CPrinterUnitCtrl::SynchEventName(std::int32_t printer_id) {
  return "NORVO 4150 PSS Service Synch Event " + std::to_string(printer_id);
}

zel::NamedEvent* CPrinterUnitCtrl::GetSynchEvent() { return m_spSynchEvent.get(); }

CPrinterSettingsFile* CPrinterUnitCtrl::GetPrinterSettingsFile() {
  std::lock_guard lk(m_StatusLock);
  return m_spPrinterSettings.get();
}

COperationInfoManager* CPrinterUnitCtrl::GetOperationInfoManager() {
  std::lock_guard lk(m_StatusLock);
  return m_spOperationInfo.get();
}

CWorkingRecordFile* CPrinterUnitCtrl::GetWorkingRecordFile() {
  std::lock_guard lk(m_StatusLock);
  return m_spWorkingRecord.get();
}

PrintQualityMode* CPrinterUnitCtrl::GetPrintQualityMode() { return m_spPrintQualityMode.get(); }

CMagazineInfoManager* CPrinterUnitCtrl::GetMagazineInfoManager() {
  std::lock_guard lk(m_StatusLock);
  return m_spMagazineInfo.get();
}

std::int32_t CPrinterUnitCtrl::GetMagazineList(PSMagazineList* out) {
  CMagazineInfoManager* magazines = GetMagazineInfoManager();
  if (!magazines) return zel::ZELERROR_STATE;
  return magazines->GetMagazineList(out);
}

std::int32_t CPrinterUnitCtrl::GetPrinterStatus(PSPrinterStatus* out) {
  return Guarded("CPrinterUnitCtrl::GetPrinterStatus", [&]() -> int {
    ZEL_CHECK(out != nullptr, zel::ZELERROR_PARAMETER);
    std::lock_guard lk(m_StatusLock);
    // The printer-reported parts are the status monitor's; the unit's own
    // sections go over them.
    PSPrinterStatus rec = m_stStatusInfo;
    if (m_spStatusMonitor) {
      m_spStatusMonitor->GetStatusInfo(&rec);
      rec.nEventCount = m_stStatusInfo.nEventCount;
      std::copy(std::begin(m_stStatusInfo.events), std::end(m_stStatusInfo.events), rec.events);
      rec.progress = m_stStatusInfo.progress;
      rec.controlPc = m_stStatusInfo.controlPc;
      rec.printer = m_stStatusInfo.printer;
    }
    rec.nFirstValue = kStatusVersion;
    rec.nServerState = static_cast<std::uint32_t>(m_spPrinterStatusCtrl->GetStatus());
    rec.nSecondValue = static_cast<std::int32_t>(m_spPrinterStatusCtrl->GetRequester());
    if (m_spPrinterSettings) {
      const CPrinterSettingsFile& settings = *m_spPrinterSettings;
      rec.option.byFurther[0] = settings.GetUseSorter() ? 1 : 0;                   // UseSorter
      rec.option.byFurther[2] = settings.GetUseBackPrintUnit() ? 1 : 0;            // UseBackPrintUnit
      rec.option.byFurther[3] = settings.GetHasMoistureControlUnit() ? 1 : 0;      // HasMoistureControlUnit
      rec.option.byFurther[4] = static_cast<std::uint8_t>(settings.GetHasFrontRoll());  // HasFrontRoll
      rec.quality.byDefaultQuality = static_cast<std::uint8_t>(settings.GetPrintQuality());
      rec.quality.byFurther[0] = static_cast<std::uint8_t>(settings.GetAIDMode());
      rec.quality.byFurther[1] = static_cast<std::uint8_t>(settings.GetBuzzerMode());
      rec.quality.byFurther[2] = static_cast<std::uint8_t>(settings.GetDoorOpenMode());
      rec.quality.nValues[1] = static_cast<std::int16_t>(settings.GetPrinterSettingMode());
    }
    if (m_spOperationInfo) {
      SZELOperationInfo info{};
      m_spOperationInfo->GetOperationInfo(&info);
      rec.counters.nValues[0] = info.CleaningAccumCount;
      rec.counters.nValues[1] = info.PrintAccumCount;
      rec.counters.nValues[2] = info.UpperRollUsedPaperLength;
      rec.counters.nValues[3] = info.LowerRollUsedPaperLength;
      rec.counters.byValues[0] = info.CutCountRate;
    }
    rec.option.nSorterWidthLimit = 2100;
    rec.option.nSorterLengthLimit = 3050;
    rec.llSnapshotTime = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    m_stStatusInfo = rec;
    *out = rec;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CPrinterUnitCtrl::UpdatePrinterStatus(std::uint32_t requester, std::int32_t request) {
  if (!m_bStatusCtrlReady) return zel::ZELERROR_STATE;
  CPrinterStatusCtrl* machine = m_spPrinterStatusCtrl.get();
  if (request == PSRequest_StartCheckup && m_bEventDuringCheckup) {
    // An event ended the last checkup: start afresh.
    ForceWaitingStartWork();
    m_bCheckupDone = false;
    m_bNetworkErrorOccurred = false;
    ClearEvent();
    if (m_nFlashRomSaveResult == 1) DeleteFlashRomDataFile();
  } else if (request == PSRequest_TerminateCheckup && (m_bCheckupRunning || !m_bCheckupDone) &&
             machine->InCheckupOf(requester)) {
    // The client's own checkup did not complete: it is abandoned. Any other
    // TerminateCheckup is the state machine's to answer.
    ForceWaitingStartWork();
    ShutDownPrinter(false);
    return ClearEvent();
  }
  int nErrCode = machine->UpdateStatus(request, requester);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CPrinterUnitCtrl::UpdatePrinterStatus", "Error=%d", nErrCode);
    return nErrCode;
  }
  // Only an accepted TerminateCheckup ends the completed checkup; a refused
  // one leaves it to its client.
  if (request == PSRequest_TerminateCheckup) m_bCheckupDone = false;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.nServerState = static_cast<std::uint32_t>(machine->GetStatus());
  m_stStatusInfo.nSecondValue = static_cast<std::int32_t>(machine->GetRequester());
  return ZELERROR_NO_ERROR;
}

void CPrinterUnitCtrl::SetRejectAllRequests(bool reject) {
  m_spPrinterStatusCtrl->SetRejectAllRequests(reject);
}

std::int32_t CPrinterUnitCtrl::GetPaperSourceInfo(std::int32_t paper_source, PSPaperSourceEntry* out) {
  if (!out || paper_source < 0 || paper_source > 1) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.paperSources[paper_source];
  return ZELERROR_NO_ERROR;
}

std::uint32_t CPrinterUnitCtrl::GetCurrentRequester() {
  std::lock_guard lk(m_StatusLock);
  return static_cast<std::uint32_t>(m_stStatusInfo.nSecondValue);
}

std::int32_t CPrinterUnitCtrl::RequestProductPrint(const char16_t* product_id) {
  return Guarded("CPrinterUnitCtrl::RequestProductPrint", [&]() -> int {
    std::lock_guard lk(m_QueueLock);
    ZEL_CHECK(m_spProductQue && m_spPrintJob, zel::ZELERROR_STATE);
    CProduct* pProduct = CProductOwner::get().FindProduct(product_id);
    ZEL_CHECK(NULL != pProduct, zel::ZELERROR_PS_NO_PRODUCT);
    ZEL_CHECK_OK(m_spProductQue->Push(pProduct));
    if (m_spPrintJobThread && !m_spPrintJob->HasEnded()) return m_spPrintJob->Run();
    if (m_spPrintJobThread) {
      // The last thread ended on a fatal code: a new one takes up printing.
      if (m_spPrintJobThread->joinable()) m_spPrintJobThread->join();
      m_spPrintJobThread.reset();
      ZEL_TRACE_MSG("CPrinterUnitCtrl::RequestProductPrint", "Restart print job after Error=%d",
                    m_nPrintJobResult.load());
      zel::ReportEvent("PrintHub", zel::EventType::Warning, 0, 1,
                       "Print job restarted after error " + std::to_string(m_nPrintJobResult.load()));
      m_spPrintJob = std::make_shared<CPrintJob>();
    }
    std::shared_ptr<CPrintJob> job = m_spPrintJob;
    try {
      m_spPrintJobThread = std::make_shared<std::thread>([this, job] {
        const int rc = job->DoPrinting(this);
        m_nPrintJobResult = rc;
        if (rc != zel::ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrintJob::DoPrinting", "Error=%d", rc);
      });
    } catch (const std::exception&) {
      m_spPrintJobThread.reset();
    }
    ZEL_CHECK(m_spPrintJobThread, zel::ZELERROR_MEMORY);
    return ZELERROR_NO_ERROR;
  });
}

std::int32_t CPrinterUnitCtrl::CancelProductPrint(std::int16_t kind, const char16_t* product_id,
                                                  const char16_t* image_name) {
  // The client is told after the queue lock is let go.
  std::optional<std::uint32_t> notify;
  std::u16string notify_id;
  int result = Guarded("CPrinterUnitCtrl::CancelProductPrint", [&]() -> int {
    std::lock_guard lk(m_QueueLock);
    ZEL_CHECK(product_id != nullptr && m_spProductQue, zel::ZELERROR_PARAMETER);
    std::u16string id(product_id);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "ProductID=%s ", U8(product_id).c_str());
    if (kind != 0) {
      std::u16string name = image_name ? image_name : u"";
      int nErrCode = CImageOwner::get().CancelPage(id, name);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Request:Image unit=%s ", zel::ToUtf8(name).c_str());
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    CProduct* product = CProductOwner::get().FindProduct(id);
    if (!product) {
      CImageOwner::get().RemoveReceivedImages(id);
      notify = GetCurrentRequester();
      notify_id = id;
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Request:Null Product ");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    int state = product->GetStatus();
    bool join = product->IsJoin();
    bool paused = product->IsResume();
    auto requester = static_cast<std::uint32_t>(product->GetSenderIP());
    auto cant_cancel = [&] {
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Can't Cancel Request:eProductStatus=%d, bJoinProduct=%d",
                    state, join ? 1 : 0);
    };
    if (!join && ((state == CProduct::kWaiting && !paused) || state == CProduct::kPrinted ||
                  state == CProduct::kCancelled)) {
      if (state == CProduct::kWaiting) {
        SetOrderIDSorterReqAtCancel(product->GetOrderID());
        m_spProductQue->RemoveProduct(id, true);
        CProductOwner::get().RemoveProduct(id);
        CImageOwner::get().RemoveReceivedImages(id);
      }
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Request:Wait order unit, eProductStatus=%d ",
                    state);
      notify = requester;
      notify_id = id;
    } else if (state == CProduct::kPrinting && product->IsLastPageSending()) {
      product->SetHoldCancelRequest(true);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Hold cancel request.(@ Sending last page)");
    } else if (state == CProduct::kPrinting && !join) {
      product->SetStatus(CProduct::kCancelRequested);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Request:Order unit ");
    } else if (state == CProduct::kPrinting) {
      product->SetHoldCancelRequest(true);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Hold cancel request.(@ Join product)");
    } else if (state == CProduct::kResumePending || state == CProduct::kWaitingReply) {
      product->SetCancelReserve(true);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Reserve(@Event occurs):Order unit ");
    } else if (state == CProduct::kWaiting && paused) {
      product->SetCancelReserve(true);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Cancel Reserve(@Print resume):Order unit ");
    } else if (state == CProduct::kWaiting && join) {
      product->SetHoldCancelRequest(true);
      ZEL_TRACE_MSG("CPrinterUnitCtrl::CancelProductPrint", "Hold cancel request.(@ Join & wait product)");
      cant_cancel();
    } else {
      notify = requester;
      notify_id = id;
      cant_cancel();
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
  if (notify) NotifyCancelComplete(*notify, notify_id);
  return result;
}

void CPrinterUnitCtrl::NotifyCancelComplete(std::uint32_t target, const std::u16string& product_id) {
  if (IsNetworkErrorOccurred()) return;
  const int nResult = CNotifyStatus::get().NotifyCompleteCancel(target, GetPrinterID(), product_id, u"");
  if (CNotifyStatus::Undelivered(target, nResult)) SetNetworkErrorOccurred(nullptr);
}

std::int32_t CPrinterUnitCtrl::FeedSorter(std::int32_t order_id) {
  return Guarded("CPrinterUnitCtrl::FeedSorter", [&]() -> int {
    std::lock_guard lk(m_QueueLock);
    ZEL_CHECK(m_spProductQue, zel::ZELERROR_STATE);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::FeedSorter", "nOrderID=%d", order_id);
    std::unique_ptr<CSorter> pSorter(new (std::nothrow) CSorter());
    ZEL_CHECK(NULL != pSorter, zel::ZELERROR_MEMORY);
    pSorter->SetOrderID(order_id);
    ZEL_CHECK_OK(m_spProductQue->Push(pSorter.get()));
    pSorter.release();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

std::int32_t CPrinterUnitCtrl::GetLastReply(PSReplyRecord* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stLastReply;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetLastReply(PSReplyRecord* out, std::uint64_t* count) {
  if (!out || !count) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stLastReply;
  *count = m_nReplyCount;
  return ZELERROR_NO_ERROR;
}

bool CPrinterUnitCtrl::IsLastReplySelf() {
  std::lock_guard lk(m_StatusLock);
  return m_bLastReplySelf;
}

std::int32_t CPrinterUnitCtrl::GetSettingSection(PSPrinterOptionBlock* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.option;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetPrinterInfo(PSPrinterBlock* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.printer;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetSettingCodes(PSQualityBlock* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  *out = m_stStatusInfo.quality;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::SetPrinterInfo(const PSPrinterBlock* block) {
  if (!block) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  m_stStatusInfo.printer = *block;
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::SetSettingCodes(const PSQualityBlock* block) {
  if (!block) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_StatusLock);
  int nErrCode = ZELERROR_NO_ERROR;
  if (m_spPrinterSettings) {
    if (block->byFurther[2] != m_stStatusInfo.quality.byFurther[2])
      nErrCode = m_spPrinterSettings->SetDoorOpenMode(block->byFurther[2]);
    if (block->nValues[1] != m_stStatusInfo.quality.nValues[1]) {
      const int rc = m_spPrinterSettings->SetPrinterSettingMode(static_cast<std::uint16_t>(block->nValues[1]));
      if (nErrCode == ZELERROR_NO_ERROR) nErrCode = rc;
    }
  }
  if (m_spStatusMonitor) m_spStatusMonitor->SetEcoSetting(block->nValues[0]);
  m_stStatusInfo.quality = *block;
  return nErrCode;
}

std::int32_t CPrinterUnitCtrl::EvaluateAIDResult(const std::uint8_t* record, bool* fail_warning,
                                                 bool* nozzle_omission) {
  if (!record || !fail_warning || !nozzle_omission) return zel::ZELERROR_PARAMETER;
  *fail_warning = false;
  *nozzle_omission = false;
  if (record[54] == 0) return ZELERROR_NO_ERROR;
  const int count = std::min<int>(record[55], 50);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t code = record[56 + i];
    if (code >= 0x20 && code <= 0x25) *fail_warning = true;
    if (code == 0x31) *nozzle_omission = true;
  }
  return ZELERROR_NO_ERROR;
}

std::int32_t CPrinterUnitCtrl::GetPrinterID() {
  std::lock_guard lk(m_StatusLock);
  return m_stStatusInfo.printer.nPrinterID;
}

bool CPrinterUnitCtrl::IsNetworkErrorOccurred() { return m_bNetworkErrorOccurred; }

void CPrinterUnitCtrl::SetOrderIDSorterReqAtCancel(std::int32_t order_id) {
  if (order_id != -1) m_nOrderIDSorterReqAtCancel = order_id;
}

std::int32_t CPrinterUnitCtrl::GetOrderIDSorterReqAtCancel() { return m_nOrderIDSorterReqAtCancel; }

CZELPrintBaseItem* CPrinterUnitCtrl::GetPrintingProduct() {
  std::lock_guard lk(m_QueueLock);
  return m_spProductQue ? m_spProductQue->GetPrintingProduct() : nullptr;
}

CZELPrintBaseItem* CPrinterUnitCtrl::GetPrintingProduct(std::shared_ptr<CProduct>* hold) {
  std::lock_guard lk(m_QueueLock);
  CZELPrintBaseItem* item = m_spProductQue ? m_spProductQue->GetPrintingProduct() : nullptr;
  if (hold) {
    hold->reset();
    if (auto* product = dynamic_cast<CProduct*>(item)) *hold = CProductOwner::get().HoldProduct(product->GetProductID());
  }
  return item;
}

CImageMonitor* CPrinterUnitCtrl::GetImageMonitor() { return m_spImageMonitor.get(); }
