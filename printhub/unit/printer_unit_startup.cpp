// The printer unit's start-up, the settings it reads back from the printer,
// its firmware version and the printer's shut-down.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <thread>

#include "common/errors.h"
#include "common/firmware_version.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "common/working_record_file.h"
#include "mechdriver/machine_job.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/eventlog.h"
#include "platform/named_objects.h"
#include "platform/text.h"
#include "printhub/products/image_monitor.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/unit/machine_ctrl_accessor.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/products/print_job.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_status_ctrl.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/printer_unit_step.h"
#include "printhub/products/product_queue.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using printhub_unit::U8;
using printhub_unit::UnitStep;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr const char* kEventSource = "PrintHub";
// SetStartupRecords writes this into nFirstValue of the unit's status record.
constexpr std::int32_t kStatusVersion = 0x40000;
// A queue whose jobs cannot be deleted gives up after this many rounds of
// two seconds.
constexpr int kQueueClearRounds = 45;
// The tries are used up by transient failures, with two seconds of sleep after each, so 30 of them
// make one minute of waiting.
constexpr int kVersionTries = 30;
// The printer's way down after the shut-down command: looked at from
// kFirstSleepLook on, at the latest at each kSleepLookSlice, for kSleepWait.
constexpr std::chrono::milliseconds kSleepWait{12000};
// Also the first look for a printer that was in standby before the command.
constexpr std::chrono::milliseconds kSleepLookSlice{500};
constexpr std::chrono::milliseconds kFirstSleepLook{20};

// The event log takes the code as an unsigned short, so a negative error shows up there as its low
// 16 bits: -1006 is logged as 64530.
void ReportError(int code, const char* text) {
  zel::ReportEvent(kEventSource, zel::EventType::Error, static_cast<unsigned short>(code), 1, text);
}

void DefaultSleep(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

// One function serves every unit in the process. It is atomic because it can be replaced while
// another thread is about to sleep.
std::atomic<CPrinterUnitCtrl::SleepFunction> g_sleep{&DefaultSleep};

// State 0xF0 is missing because ShutDownPrinter has already returned success for it. State 0x01,
// in which the status monitor marks a paper source as in use, falls to the default and is refused,
// as does the -1 of an unanswered query.
bool ShutDownAllowed(int inner) {
  switch (inner) {
    case 0x00: case 0x02: case 0x04: case 0x0A: case 0x0E:
    case 0xE0: case 0xE1: case 0xF1: case 0xF2:
      return true;
    default:
      return false;
  }
}

// After the shut-down command the printer reports the sleep state 0xF0 or,
// as printers of this model do, standby 0xF2.
bool Asleep(int inner) { return inner == 0xF0 || inner == 0xF2; }

}  // namespace

// Passing null puts the real sleep back. A sleep that is already running finishes with the
// function it started with.
void CPrinterUnitCtrl::SetSleepFunction(SleepFunction sleep) { g_sleep = sleep ? sleep : &DefaultSleep; }

void CPrinterUnitCtrl::Sleep(std::chrono::milliseconds time) { g_sleep.load()(time); }

// Gives null until StartUp has made the accessor, so callers have to test the result before using
// it.
IMachineCtrlIF* CPrinterUnitCtrl::GetMachineCtrl() {
  return m_spMcAccessor ? m_spMcAccessor->GetMcInstance() : nullptr;
}

// Turns a missing machine-control object into ZELERROR_PS_NO_PRINTER, so the unit's requests need
// no null test of their own. In that case the out variant is left as it was.
int CPrinterUnitCtrl::McRequest(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_PS_NO_PRINTER;
  return mc->Request(code, in, out);
}

// Runs StartUp under a guard, so that a failing check or an exception ends as an error code here.
// StartUp keeps the parts it has already made, which lets a second call after a failure go on from
// them instead of building everything again.
std::int32_t CPrinterUnitCtrl::Initialize(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::Initialize");
  int nErrCode = zel::ZelGuard([&] { return StartUp(pc_info, printer); }, zel::ZELERROR_MEMORY);
  if (nErrCode == ZELERROR_NO_ERROR) {
    zel::ReportEvent(kEventSource, zel::EventType::Information, 0, 1, "Successful CPrinterUnitCtrl::Initialize");
    return ZELERROR_NO_ERROR;
  }
  ZEL_TRACE_MSG("CPrinterUnitCtrl::Initialize", "Error=%d", nErrCode);
  // Once the monitor threads run they work with the printer's object: it
  // stays, and a later start-up goes on with it.
  if (m_spMcAccessor && !m_bThreadsStarted) m_spMcAccessor->Release();
  ReportError(nErrCode, "CPrinterUnitCtrl::Initialize");
  return nErrCode;
}

// Builds the unit in an order that matters: machine control first, then the status monitor that
// asks through it, the files, the queue objects, and the threads that work with them. Most steps
// test whether their object already exists, so a repeated start-up redoes just what is lacking.
// The caller's block must be non-null, since the driver name and printer ID are read from it.
int CPrinterUnitCtrl::StartUp(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) {
  ZEL_CHECK(printer != nullptr, zel::ZELERROR_PARAMETER);
  SetStartupRecords(pc_info, printer);
  // The event name is derived from the printer ID, and an event made by an earlier attempt is
  // kept.
  if (!m_spSynchEvent) {
    m_spSynchEvent = zel::NamedEvent::Create(SynchEventName(printer->nPrinterID), true, false);
    ZEL_CHECK(m_spSynchEvent, zel::ZELERROR_NO_OBJECT);
  }

  if (!m_spMcAccessor) m_spMcAccessor = std::make_shared<CMachineCtrlAccessor>();
  // An accessor kept from an earlier attempt is initialised again if it has no machine-control
  // object to hand out.
  if (!m_spMcAccessor->GetMcInstance()) {
    int nErrCode = m_spMcAccessor->Initialize(printer->szTexts[2]);  // DriverName
    if (nErrCode != ZELERROR_NO_ERROR) {
      ReportError(nErrCode, "Initialize CMachineCtrlAccessor");
      return nErrCode;
    }
  }
  // The emulator mode skips both the emptying of the spooler and the transfer mode that is set
  // after it.
  if (!CPrintServerConfig::get().m_bPrinterEmulatorMode) ZEL_CHECK_OK(ClearPrinterQueue());

  {
    // The reply is not read. The request just proves that the printer answers before anything
    // further is built on the connection.
    CZELVariant in, out;
    int nErrCode = McRequest(ZEL_MC_REQ_ST_STATUS, &in, &out);
    if (nErrCode != ZELERROR_NO_ERROR) {
      ReportError(nErrCode, "Unconnected Printer");
      return nErrCode;
    }
  }
  // The monitor has to exist before the shut-down below: without it the status query gives -1 and
  // ShutDownPrinter refuses at once.
  if (!m_spStatusMonitor) m_spStatusMonitor = std::make_shared<CStatusMonitor>(this);
  // The result is ignored on purpose of the flow: a printer that refuses or fails the command does
  // not end the start-up. The call can block for about 42 seconds of sleeps when the printer takes
  // the command but does not reach a sleep state.
  ShutDownPrinter(true);

  if (!m_spPrintQualityMode) m_spPrintQualityMode = std::make_shared<PrintQualityMode>();
  {
    char16_t path[1024] = {};
    ZEL_CHECK_OK(ZELUtilGetModulePath(1, 59, 1, path));
    m_spPrintQualityMode->SetFilePath(zel::ToUtf8(path).c_str());
  }

  // The flag goes up before the update so that the boot update runs once, and comes down again on
  // failure so that a later start-up repeats it.
  if (!m_bStatusCtrlReady.exchange(true)) {
    int nErrCode = UpdatePrinterStatus(0, PSRequest_BootSystem);
    if (nErrCode != ZELERROR_NO_ERROR) {
      m_bStatusCtrlReady = false;
      ReportError(nErrCode, "Initialize CPrinterStatusCtrl");
      return nErrCode;
    }
  }
  // Needs m_spPrintQualityMode from above, and must come before the frequency control, which is
  // initialised with m_spOperationInfo.
  ZEL_CHECK_OK(InitializeUnitFiles(printer));
  if (!m_spNotyFreqCtrl) {
    auto frequency = std::make_shared<CNotificationFrequencyControl>();
    int nErrCode = frequency->Initialize(m_spOperationInfo);
    // A failure here is traced and no more; the object is kept and the start-up goes on.
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::Initialize", "Error=%d", nErrCode);
    m_spNotyFreqCtrl = frequency;
  }
  if (!m_spTarnErrorCtrl) m_spTarnErrorCtrl = std::make_shared<CTarnErrorCtrl>();
  {
    // The queue, the job and the image monitor are made under the queue lock. The nothrow
    // allocations give null when memory runs out, which the checks turn into ZELERROR_MEMORY.
    std::lock_guard lk(m_QueueLock);
    if (!m_spProductQue) m_spProductQue.reset(new (std::nothrow) CProductQueue());
    ZEL_CHECK(m_spProductQue, zel::ZELERROR_MEMORY);
    if (!m_spPrintJob) m_spPrintJob = std::make_shared<CPrintJob>();
    if (!m_spImageMonitor) m_spImageMonitor.reset(new (std::nothrow) CImageMonitor());
    ZEL_CHECK(m_spImageMonitor, zel::ZELERROR_MEMORY);
  }
  // The threads get plain pointers to the two monitors, so both must have been made by now. From
  // here on a failing step leaves the threads running, which is why Initialize then keeps the
  // machine-control object.
  StartMonitorThreads();
  ZEL_CHECK_OK(LoadPrinterSettings());

  PSPrinterBlock info{};
  GetPrinterInfo(&info);
  // The unsigned type keeps the shifts free of sign extension. The highest byte is traced first:
  // 0x01020304 gives the parts 1, 2, 3 and 4.
  const auto ip = static_cast<std::uint32_t>(info.nValues[4]);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::Initialize", "PrinterIP=%d.%d.%d.%d, PrinterSerialNo=%s, PrinterID=%d",
                static_cast<int>(ip >> 24), static_cast<int>((ip >> 16) & 0xFF), static_cast<int>((ip >> 8) & 0xFF),
                static_cast<int>(ip & 0xFF), U8(info.szSerialNo).c_str(), info.nPrinterID);
  ZEL_TRACE_MSG("CPrinterUnitCtrl::Initialize", "PrinterName=%s, ModelName=%s, DriverName=%s",
                U8(info.szTexts[0]).c_str(), U8(info.szTexts[1]).c_str(), U8(info.szTexts[2]).c_str());
  {
    std::lock_guard lk(m_FirmwareLock);
    // The extra byte stays zero and ends the text even when the version record fills all its
    // bytes.
    char version[kZELVersionRecordSize + 1] = {};
    std::memcpy(version, m_stFirmwareVersion.szVersion, kZELVersionRecordSize);
    ZEL_TRACE_MSG("CPrinterUnitCtrl::Initialize", "FirmVersion=%s", version);
  }
  // Set last, so the flag stands for a start-up in which every required step went through.
  m_bInitialized = true;
  return static_cast<int>(ZELERROR_NO_ERROR);
}

// Asks for the spool count, clears and waits two seconds until the count is 0, then sets the
// transfer mode. A queue that stays filled is cleared 45 times, about 90 seconds of sleeping, and
// the next look gives ZELERROR_PS_REJECT_REQUEST.
int CPrinterUnitCtrl::ClearPrinterQueue() {
  for (int round = 0;; ++round) {
    CZELVariant in, out;
    ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_JB_GETSPOOLCOUNT, &in, &out));
    std::int32_t count = 0;
    // A reply with fewer than four bytes leaves the count at 0 and so passes for an empty queue.
    if (VariantDataAtLeast(&out, 4)) std::memcpy(&count, out.GetData(), 4);
    if (count == 0) break;
    ZEL_CHECK(round < kQueueClearRounds, zel::ZELERROR_PS_REJECT_REQUEST);
    CZELVariant clear_in, clear_out;
    ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_JB_CLEAR_SPOOLER, &clear_in, &clear_out));
    Sleep(std::chrono::milliseconds(2000));
  }
  // Reached when the count is 0, so the mode is not changed while jobs are still reported.
  CZELVariant in, out;
  const std::int32_t mode = 1;
  ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &mode));
  ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_JB_SETSPOOLERTRANSFERMODE, &in, &out));
  return ZELERROR_NO_ERROR;
}

// Fills the status record's fixed part under the status lock. The printer block must be non-null;
// the control PC's record is optional, and without it the one stored before stays in force.
void CPrinterUnitCtrl::SetStartupRecords(const PSControlPcRecord* pc_info, const PSPrinterBlock* printer) {
  std::lock_guard lk(m_StatusLock);
  if (pc_info) m_stStatusInfo.controlPc = *pc_info;
  m_stStatusInfo.printer = *printer;
  // Has to follow the copy of the whole block, which would otherwise overwrite it. The address
  // comes from the control PC's record, not from the caller's printer block.
  m_stStatusInfo.printer.nValues[4] = static_cast<std::int32_t>(m_stStatusInfo.controlPc.nIP);  // PrinterIP
  m_stStatusInfo.nSecondValue = 0;
  m_stStatusInfo.nFirstValue = kStatusVersion;
  m_stStatusInfo.option.nSorterWidthLimit = 2100;
  m_stStatusInfo.option.nSorterLengthLimit = 3050;
}

// Makes one of the unit's files once: a failure is logged under its name.
template <typename T, typename Init>
int CPrinterUnitCtrl::BuildComponent(std::shared_ptr<T>& member, const char* event_text, Init&& init) {
  // An existing member is left alone, which makes a repeated start-up cheap. The new object is
  // initialised as a local first, so a failure leaves the member empty and the next attempt starts
  // afresh.
  if (member) return ZELERROR_NO_ERROR;
  auto component = std::make_shared<T>();
  int nErrCode = init(*component);
  if (nErrCode != ZELERROR_NO_ERROR) {
    ReportError(nErrCode, event_text);
    return nErrCode;
  }
  // The lock covers just the publishing of the finished object; the initialisation before it runs
  // without the lock.
  std::lock_guard lk(m_StatusLock);
  member = component;
  return ZELERROR_NO_ERROR;
}

// Makes the four file-backed parts in turn and stops at the first failure. Those already made
// stay, and BuildComponent passes over them next time.
int CPrinterUnitCtrl::InitializeUnitFiles(const PSPrinterBlock* printer) {
  // The magazine manager is given the plain pointer of the quality mode, so that object has to be
  // made first and has to stay as long as the manager uses it.
  ZEL_CHECK_OK(BuildComponent(m_spMagazineInfo, "Initialize CMagazineInfoManager", [&](CMagazineInfoManager& m) {
    return m.Initialize(m_spPrintQualityMode.get(), printer);
  }));
  ZEL_CHECK_OK(BuildComponent(m_spOperationInfo, "Initialize COperationInfoManager",
                              [&](COperationInfoManager& m) { return m.Initialize(printer); }));
  ZEL_CHECK_OK(BuildComponent(m_spWorkingRecord, "Initialize CWorkingRecordFile", [&](CWorkingRecordFile& m) {
    return m.Initialize(CPrintServerConfig::get().GetWorkingRecordFilePath(printer->nPrinterID).c_str());
  }));
  ZEL_CHECK_OK(BuildComponent(m_spPrinterSettings, "Initialize CPrinterSettingsFile",
                              [&](CPrinterSettingsFile& m) { return m.Initialize(printer); }));
  return ZELERROR_NO_ERROR;
}

// Starts the image and status threads once. Both capture this unit and a plain monitor pointer, so
// the unit and its monitors must outlive them. Initialize reads the flag to decide whether the
// machine-control object may be released.
void CPrinterUnitCtrl::StartMonitorThreads() {
  if (m_bThreadsStarted) return;
  CImageMonitor* monitor = m_spImageMonitor.get();
  m_spImageThread = std::make_shared<std::thread>([this, monitor] { monitor->DoMonitoring(this, nullptr); });
  CStatusMonitor* status = m_spStatusMonitor.get();
  m_spStatusMonitorThread = std::make_shared<std::thread>([this, status] { status->DoMonitoring(this, nullptr); });
  m_bThreadsStarted = true;
}

std::int32_t CPrinterUnitCtrl::Terminate() {
  ZEL_TRACE_IN("CPrinterUnitCtrl::Terminate");
  FreeProductPrintInfo();
  return ZELERROR_NO_ERROR;
}

// Sets the printer's clock and then reads the settings back. A clock that cannot be set is traced
// and does not fail the load; ReloadPrinterSettings does the same reading without touching the
// clock.
std::int32_t CPrinterUnitCtrl::LoadPrinterSettings() {
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  const int nErrCode = SetTime(&now);
  if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadPrinterSettings", "Set Time Error=%d", nErrCode);
  return ReloadPrinterSettings();
}

// The firmware version, the front roll, the settings file and the panel media are required, and a
// failure in one ends the reload. The buzzer, sorter and AID modes are optional: a failed request
// is traced and the stored value stays.
std::int32_t CPrinterUnitCtrl::ReloadPrinterSettings() {
  return zel::ZelGuard([&]() -> int {
    int nErrCode = ZELERROR_NO_ERROR;
    ZEL_CHECK_OK(LoadFirmwareVersion());
    ZEL_CHECK_OK(LoadFrontRollSetting());

    PSPrinterBlock info{};
    GetPrinterInfo(&info);
    // The printer is asked for its serial number just while the unit has none. A reply with
    // another tag or too few bytes is passed over, so the number stays empty and the next reload
    // asks again.
    if (info.szSerialNo[0] == u'\0') {
      CZELVariant in, out;
      ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_ST_PRINTINGINFO3, &in, &out));
      if (out.GetTag() == ZELTag_MCRequest_PrtInfo3 && VariantDataAtLeast(&out, sizeof(SZELMCPrtInfo))) {
        SZELMCPrtInfo prt{};
        std::memcpy(&prt, out.GetData(), sizeof(prt));
        char16_t serial[16] = {};
        // Ten characters are widened one by one; the other six of the array stay zero and end the
        // text.
        for (int i = 0; i < 10; ++i) serial[i] = static_cast<char16_t>(prt.serial[i]);
        // The number goes to the printer's information file as well as to the status record. The
        // lock is taken after the file call and covers the copy alone.
        CPrinterInfoFile().SetSerialNo(info.nPrinterID, serial);
        std::lock_guard lk(m_StatusLock);
        std::memcpy(m_stStatusInfo.printer.szSerialNo, serial, sizeof(serial));
      }
    }
    CPrinterSettingsFile* settings = GetPrinterSettingsFile();
    ZEL_CHECK(settings != nullptr, zel::ZELERROR_STATE);
    {
      CZELVariant in, out;
      nErrCode = McRequest(ZEL_MC_REQ_FA_GET_BUZZERMODE, &in, &out);
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadPrinterSettings", "Get Buzzer Mode Error=%d", nErrCode);
      } else if (VariantDataAtLeast(&out, 4)) {
        std::int32_t mode = 0;
        // Copied bytewise because the reply is raw data with no promise of alignment.
        std::memcpy(&mode, out.GetData(), 4);
        settings->SetBuzzerMode(mode);
      }
    }
    {
      CZELVariant in, out;
      nErrCode = McRequest(ZEL_MC_REQ_FA_GET_SORTERFLG, &in, &out);
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadPrinterSettings", "Get Sorter Enable Mode Error=%d", nErrCode);
      } else if (VariantDataAtLeast(&out, 1)) {
        settings->SetUseSorter(*static_cast<const std::uint8_t*>(out.GetData()));
      }
    }
    {
      CZELVariant in, out;
      nErrCode = McRequest(ZEL_MC_REQ_FA_GET_AIDMODE, &in, &out);
      if (nErrCode != ZELERROR_NO_ERROR) {
        ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadPrinterSettings", "Get AID Mode Error=%d", nErrCode);
      } else if (VariantDataAtLeast(&out, 4)) {
        std::int32_t value = 0;
        std::memcpy(&value, out.GetData(), 4);
        // The reply decides between off and on, while the stored setting tells 1 from 2. A reply
        // of 0 stores 0; a reply of 1 keeps a stored 2, but turns a stored 0 into 1.
        settings->SetAIDMode(value == 0 ? 0 : (settings->GetAIDMode() == 2 ? 2 : 1));
      }
    }
    ZEL_CHECK_OK(LoadPanelMediaInfo());
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Takes the front roll type from the settings file, where -1 means it is not known yet. In that
// case the printer is asked and the answer stored, so later loads need no request.
std::int32_t CPrinterUnitCtrl::LoadFrontRollSetting() {
  return UnitStep(
      "CPrinterUnitCtrl::LoadFrontRollSetting",
      [&]() -> int {
        CPrinterSettingsFile* settings = GetPrinterSettingsFile();
        ZEL_CHECK(settings != nullptr, zel::ZELERROR_STATE);
        std::int32_t eFrontRollType = settings->GetHasFrontRoll();
        if (eFrontRollType == -1) {
          CZELVariant in, out;
          ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, &in, &out));
          ZEL_CHECK(ZELTag_MCRequest_PrinterInfoFixed == out.GetTag() && out.GetData() && out.GetDataSize() > 0,
                    zel::ZELERROR_PARAMETER);
          // The type is the first byte of the reply; the check above makes sure that there is one.
          eFrontRollType = *static_cast<const std::uint8_t*>(out.GetData());
          settings->SetHasFrontRoll(eFrontRollType);
        }
        {
          // The status record gets the type on both ways, whether it came from the file or from
          // the printer.
          std::lock_guard lk(m_StatusLock);
          m_stStatusInfo.option.byFurther[4] = static_cast<std::uint8_t>(eFrontRollType);
        }
        ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadFrontRollSetting", "eFrontRollType=%d", eFrontRollType);
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
}

// Fills MediaID4Mc with up to four media IDs for each of the two rolls. It calls
// m_spPrintQualityMode without a test, so StartUp must have made that object. Entries that a reply
// does not hold keep their former values.
std::int32_t CPrinterUnitCtrl::LoadPanelMediaInfo() {
  return zel::ZelGuard([&]() -> int {
    for (std::int32_t roll = 0; roll < 2; ++roll) {
      CZELVariant in, out;
      ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_INT, 4, 1, &roll));
      ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &in, &out));
      ZEL_CHECK(ZELTag_MCRequest_GetPanelLEDMediaInfo == out.GetTag(), zel::ZELERROR_PARAMETER);
      const auto* data = static_cast<const std::uint8_t*>(out.GetData());
      const std::size_t size = VariantDataBytes(out);
      const int entries = std::min(out.GetDataCount(), 4);
      for (int entry = 0; entry < entries; ++entry) {
        // Entries are 16 bytes apart after the first 8 bytes, and the first 8 bytes of an entry
        // are used. Entry 3 starts at 8 + 48 = 56, so the reply needs 64 bytes for it; a shorter
        // one ends this roll without an error.
        const std::size_t at = 8 + 16 * static_cast<std::size_t>(entry);
        if (!data || at + 8 > size) break;
        std::uint32_t v[2];
        std::memcpy(v, data + at, sizeof(v));
        std::uint64_t media = 0;
        // The ID comes as two 32-bit words, the low one first: v[0] = 5 and v[1] = 1 make
        // 0x100000005. It is converted before it is narrowed to the 32 bits of the table.
        ZEL_CHECK_OK(m_spPrintQualityMode->ConvertMediaID((static_cast<std::uint64_t>(v[1]) << 32) | v[0], media, true));
        MediaID4Mc[roll][entry] = static_cast<std::int32_t>(media);
        ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadPanelMediaInfo", "MediaID4Mc[%d][%d]=0x%x", roll, entry,
                      static_cast<unsigned>(MediaID4Mc[roll][entry]));
      }
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Indexes outside the 2 by 4 table give -2 rather than an error code.
std::int32_t CPrinterUnitCtrl::GetMediaID4Mc(int roll, int entry) {
  if (roll < 0 || roll > 1 || entry < 0 || entry > 3) return -2;
  return MediaID4Mc[roll][entry];
}

// Puts one version record together from two replies, the first filling bytes 0 to 15 and the
// second bytes 16 to 19, and then parses it as a whole. Transient failures of the first request
// are tried again; the second request is made once.
std::int32_t CPrinterUnitCtrl::LoadFirmwareVersion() {
  return UnitStep(
      "CPrinterUnitCtrl::LoadFirmwareVersion",
      [&]() -> int {
        char version[kZELVersionRecordSize + 1] = {};
        for (int tries = 0; tries < kVersionTries; ++tries) {
          CZELVariant in, out;
          int rc = McRequest(ZEL_MC_REQ_ST_VERSION, &in, &out);
          if (rc == ZELERROR_NO_ERROR) {
            if (out.GetData()) {
              const std::size_t size = VariantDataBytes(out);
              // A longer reply is cut at 16 bytes so that it does not run into the part for the
              // second reply. A shorter one leaves zeros behind it.
              std::memcpy(version, out.GetData(), std::min<std::size_t>(size, 16));
            }
            break;
          }
          ReportError(rc, "Request ZEL_MC_REQ_ST_VERSION");
          // Busy and time-out codes are worth waiting for. Any other failure would just repeat, so
          // it is returned at once.
          if (!printhub_unit::IsTransient(rc)) {
            ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nErrCode", rc);
            return rc;
          }
          ZEL_TRACE_MSG("CPrinterUnitCtrl::LoadFirmwareVersion", "Retry VI :Error=%d ", rc);
          Sleep(std::chrono::milliseconds(2000));
        }
        {
          CZELVariant in, out;
          ZEL_CHECK_OK(McRequest(ZEL_MC_REQ_ST_ICHVERSION, &in, &out));
          const std::size_t size = VariantDataBytes(out);
          ZEL_CHECK(out.GetData() != nullptr && size > 0, zel::ZELERROR_MEMORY);
          std::memcpy(version + 16, out.GetData(), std::min<std::size_t>(size, 4));
        }
        ZELFirmwareVersion parsed{};
        // Taken after both requests, so readers of the version do not wait for the printer. If
        // parsing fails, the version stored before is untouched.
        std::lock_guard lk(m_FirmwareLock);
        ZEL_CHECK_OK(ZELUtilParseVersionRecord(version, &parsed));
        // The two structures are separate types copied as bytes, so a change to the size of one
        // must stop the build.
        static_assert(sizeof(parsed) == sizeof(m_stFirmwareVersion));
        std::memcpy(&m_stFirmwareVersion, &parsed, sizeof(parsed));
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
}

std::int32_t CPrinterUnitCtrl::GetFirmwareVersionInfo(PSFirmwareVersion* out) {
  if (!out) return zel::ZELERROR_PARAMETER;
  std::lock_guard lk(m_FirmwareLock);
  *out = m_stFirmwareVersion;
  return ZELERROR_NO_ERROR;
}

// The buffer must have room for 16 characters: at most 15 are copied and a zero is added. An empty
// serial number gives an empty string and success.
std::int32_t CPrinterUnitCtrl::GetPrinterSerialNoString(char16_t* buffer) {
  return UnitStep(
      "CPrinterUnitCtrl::GetPrinterSerialNoString",
      [&]() -> int {
        ZEL_CHECK(buffer != nullptr, zel::ZELERROR_PARAMETER);
        PSPrinterBlock info{};
        int rc = GetPrinterInfo(&info);
        ZEL_CHECK(rc == ZELERROR_NO_ERROR, rc);
        std::size_t n = 0;
        for (; n < 15 && info.szSerialNo[n]; ++n) buffer[n] = info.szSerialNo[n];
        buffer[n] = u'\0';
        return static_cast<int>(ZELERROR_NO_ERROR);
      },
      zel::ZELERROR_MEMORY);
}

// With query set the printer is asked now, and -1 means no monitor or no usable answer. Without it
// the state of the monitor's last poll is returned, or the unit's own record while there is no
// monitor.
std::int32_t CPrinterUnitCtrl::GetPrinterInnerStatus(bool query) {
  if (query) return m_spStatusMonitor ? m_spStatusMonitor->GetInnerStatus() : -1;
  if (m_spStatusMonitor) {
    PSPrinterStatus polled{};
    m_spStatusMonitor->GetStatusInfo(&polled);
    return polled.nInnerState;
  }
  std::lock_guard lk(m_StatusLock);
  return m_stStatusInfo.nInnerState;
}

// Sends the given time as local time of this machine's time zone. A null pointer or a time that
// cannot be converted gives an error before anything is sent.
std::int32_t CPrinterUnitCtrl::SetTime(const std::int64_t* time) {
  return UnitStep("CPrinterUnitCtrl::SetTime", [&]() -> int {
    ZEL_CHECK(time != nullptr, zel::ZELERROR_PARAMETER);
    const std::time_t t = static_cast<std::time_t>(*time);
    std::tm local{};
    const int nErr = localtime_r(&t, &local) ? 0 : 1;
    ZEL_CHECK(nErr == 0, zel::ZELERROR_UNKNOWN);
    SZELMCDateTime clock{};
    // The C library counts years from 1900 and months from 0, so tm_year 100 is sent as 2000 and
    // tm_mon 0 as 1.
    clock.year = static_cast<std::uint16_t>(local.tm_year + 1900);
    clock.month = static_cast<std::uint8_t>(local.tm_mon + 1);
    clock.day = static_cast<std::uint8_t>(local.tm_mday);
    clock.hour = static_cast<std::uint8_t>(local.tm_hour);
    clock.minute = static_cast<std::uint8_t>(local.tm_min);
    clock.second = static_cast<std::uint8_t>(local.tm_sec);
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_DateTime, sizeof(clock), 1, &clock));
    return McRequest(ZEL_MC_REQ_OP_SETTIME, &in, &out);
  });
}

// Sends the shut-down command if the present state allows it, then waits for a sleep state. A
// printer in 0xF0 is left alone with success, while one in standby 0xF2 still gets the command.
std::int32_t CPrinterUnitCtrl::ShutDownPrinter(bool use_monitor_query) {
  ZEL_TRACE_IN("CPrinterUnitCtrl::ShutDownPrinter");
  const int inner = GetPrinterInnerStatus(use_monitor_query);
  if (inner == 0xF0) return ZELERROR_NO_ERROR;
  if (!ShutDownAllowed(inner)) return zel::ZELERROR_PS_REJECT_REQUEST;
  ZEL_TRACE_MSG("CPrinterUnitCtrl::ShutDownPrinter", "Forced shutdown : current state = %02x", inner);
  // The status monitor polls once an hour while the printer goes down.
  if (m_spStatusMonitor) m_spStatusMonitor->SetInterval(3600);
  CZELVariant in, out;
  const std::uint8_t mode = 0;
  int nRetCode = in.Set(ZELTag_MCRequest_ZEL_CHAR, 1, 1, &mode);
  // The command is sent just when its parameter could be set; otherwise the error of Set goes
  // through to the result.
  if (nRetCode == ZELERROR_NO_ERROR) nRetCode = McRequest(ZEL_MC_REQ_OP_SHUTDOWN_SYSTEM, &in, &out);
  if (nRetCode != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("nRetCode == ZELERROR_NO_ERROR", nRetCode);
  } else {
    ZEL_TRACE_MSG("CPrinterUnitCtrl::ShutDownPrinter", "PowerOffSystem. sleep...Begin");
    // Twelve seconds for the printer to go down, left early once it sleeps.
    // The looks start soon after the command, each twice as long after it
    // as the one before, and never later than the half-second looks: a
    // printer down at once is seen at once, a slow one is asked as often as
    // ever. A printer already in standby may answer with it before the
    // command took hold, so its first look waits the half second.
    bool asleep = false;
    std::chrono::milliseconds waited{0};
    std::chrono::milliseconds next = Asleep(inner) ? kSleepLookSlice : kFirstSleepLook;
    while (waited < kSleepWait && !asleep) {
      // Sleeps the difference between two look times. The time counted is the sleeping asked for,
      // so slow status queries lengthen the real wait beyond it.
      Sleep(next - waited);
      waited = next;
      asleep = Asleep(GetPrinterInnerStatus(true));
      // The looks fall at 20, 40, 80, 160, 320, 500, 1000, 1500 ms and so on up to 12000. At 320
      // the doubling would give 640, and the next half-second mark, 500, wins.
      next = std::min(waited * 2, (waited / kSleepLookSlice + 1) * kSleepLookSlice);
    }
    // A printer still awake after twelve seconds gets ten more looks three seconds apart, which
    // adds up to 30 seconds.
    for (int tries = 0; tries < 10 && !asleep; ++tries) {
      ZEL_TRACE_MSG("CPrinterUnitCtrl::ShutDownPrinter", "PowerOffSystem. sleep...Waiting");
      Sleep(std::chrono::milliseconds(3000));
      asleep = Asleep(GetPrinterInnerStatus(true));
    }
    ZEL_TRACE_MSG("CPrinterUnitCtrl::ShutDownPrinter", "PowerOffSystem. sleep...End. current state = %02x",
                  GetPrinterInnerStatus(true));
  }
  // Back to the normal polling interval.
  if (m_spStatusMonitor) m_spStatusMonitor->SetInterval(CStatusMonitor::kNormalInterval);
  // Tells whether the command was accepted. A printer that took it but did not reach a sleep state
  // in time still gives success, and its last state is in the trace.
  return nRetCode;
}
