/*
 * Carries out maintenance requests that arrive as an ID plus a variant holding the data.
 * DoMaintenance checks the preconditions, and Run picks the handler by ID and reports through wait
 * whether the work goes on after the call. Handlers read their input from the request variant,
 * talk to the machine interface, the printer unit and its settings files, and use the same variant
 * for the answer: cleared, overwritten with a reply, or left as it was to echo the request. Input
 * must therefore be read before the variant is cleared or set.
 */
#include "printhub/maintenance/maintenance_body.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/back_print_string_creator.h"
#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/mc_request_tags.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/magazine_info_manager.h"
#include "printhub/unit/operation_info_manager.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_info_file.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {


// Bytes of the client's thickness record. The code here uses bytes 0 and 1 for the two
// thicknesses, byte 15 for the paper kind and bytes 56 to 59 for the update flag.
constexpr std::size_t kThicknessRecord = 60;

// Media-property file kinds of the data files.
constexpr std::int32_t kFileCorrection = 0;  // print_correct
constexpr std::int32_t kFileColorBase = 1;   // cb_print
constexpr std::int32_t kQualityNormal = 1;
constexpr std::int32_t kQualityHigh = 2;
// Returned in place of the usual parameter error when the data for the sorter or flash ROM request
// are too short.
constexpr int kNoData = -1008;

constexpr std::int32_t kEventCutterFull = 2251;
constexpr int kInnerError = 2;
constexpr int kInnerDoing = 11;

// The request's {value, media ID}, read only when the data hold both.
struct FlashRomDataType {
  std::int32_t value;
  std::int32_t media_id;
};

// The request's data when they hold at least `need` bytes, else null.
const std::uint8_t* RequestData(const CZELVariant* request, std::size_t need) {
  return VariantDataAtLeast(request, need);
}

// Copies the leading bytes of the request into a value. memcpy avoids any demand on the alignment
// of the data, and T must be trivially copyable. Longer data are accepted and the rest ignored; on
// false the output is unchanged.
template <typename T>
bool RequestValue(const CZELVariant* request, T* out) {
  const std::uint8_t* data = RequestData(request, sizeof(T));
  if (!data) return false;
  std::memcpy(out, data, sizeof(T));
  return true;
}

// Pattern file (module ID) and printed length of a source and paper width.
struct Pattern {
  std::uint32_t module;
  std::int32_t length;
};

// The limit itself counts as narrow: source 0 with width 1270 gives module 68 and length 2032,
// while 1271 gives module 70 and length 1397. A source other than 0 is treated as the second one.
Pattern PatternOf(std::int32_t source, std::int32_t width) {
  const bool wide = width > 1270;
  if (source == 0) return wide ? Pattern{70, 1397} : Pattern{68, 2032};
  return wide ? Pattern{71, 1397} : Pattern{69, 2032};
}

}  // namespace

CMaintenanceBody::~CMaintenanceBody() = default;

// The range is wider than the IDs handled by name; the others within it end in the default case of
// Run.
bool CMaintenanceBody::Serves(std::int32_t maintenance_id) { return maintenance_id >= 1 && maintenance_id <= 999; }

// Both wait and the request are checked here, so that Run and its handlers can use them without
// testing for null again.
int CMaintenanceBody::DoMaintenance(bool* wait) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(wait != nullptr, zel::ZELERROR_PARAMETER);
    if (GetRequest() == NULL) {
      ZEL_TRACE_CHECK("m_VariantRef != NULL", zel::ZELERROR_STATE);
      return static_cast<int>(zel::ZELERROR_STATE);
    }
    return Run(GetMaintenanceID(), wait);
  });
}

// Every case sets wait before it does its work, so the caller has a valid value on failure too.
// The unit may be null after the cast, and the cases that use it check it themselves.
int CMaintenanceBody::Run(std::int32_t id, bool* wait) {
  static constexpr const char* kMethod = "CMaintenanceBody::DoMaintenance";
  CZELVariant* request = GetRequest();
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  switch (id) {
    case ZELMaintenanceID_ExecuteCheckup:
    case ZELMaintenanceID_GetWorkingRecordFile:
    case ZELMaintenanceID_SoftwareUpdate:
    case ZELMaintenanceID_FirmwareUpdate:
    case ZELMaintenanceID_DriverUpdate:
      // The end monitor does the work on its thread; the request is echoed.
      *wait = true;
      return ZELERROR_NO_ERROR;
    case ZELMaintenanceID_ReceiveUpdateArchive:
      *wait = true;
      return ReceiveUpdateArchive();
    case ZELMaintenanceID_ReceiveSoftVersionFile:
      *wait = false;
      return ReceiveSoftVersionFile();
    case ZELMaintenanceID_UpdateInstallVersion:
      *wait = false;
      return UpdateInstallVersion();
    case ZELMaintenanceID_MechanismShutDown:
      *wait = true;
      return SendEmpty(ZEL_MC_REQ_OP_SHUTDOWN_MECHANISM);
    case ZELMaintenanceID_SystemShutDown:
    case ZELMaintenanceID_SystemShutDownSS:
      *wait = true;
      return OrderPrinterSystemShutDown();
    case ZELMaintenanceID_ClearCutCount:
      *wait = false;
      return ClearCutCount();
    case ZELMaintenanceID_SetPrinterName:
      *wait = false;
      return SetPrinterName();
    case ZELMaintenanceID_SetInstallDate:
      *wait = false;
      return SetInstallDate();
    case ZELMaintenanceID_GetBackPrintThickness:
      *wait = false;
      return GetBackPrintThickness();
    case ZELMaintenanceID_SetBackPrintThickness:
      *wait = false;
      return SetBackPrintThickness();
    case ZELMaintenanceID_TestBackPrint:
      *wait = true;
      return PrintBackPrintTest();
    case ZELMaintenanceID_SetEcoSetting:
    case ZELMaintenanceID_SetSettingByte:
      *wait = false;
      return SetSettingWord(id);
    // The value is checked first, then the machine is asked, and the settings file is written
    // last. A setting that the machine refuses is therefore not stored.
    case ZELMaintenanceID_SetBuzzerMode: {
      *wait = false;
      ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
      std::int32_t value = 0;
      ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
      ZEL_CHECK_OK(SendWithRequest(ZEL_MC_REQ_ST_BUZZERSETTING));
      ZEL_CHECK_OK(unit->GetPrinterSettingsFile()->SetBuzzerMode(value));
      return request->Clear();
    }
    // This setting goes to the settings file alone; the machine gets no request.
    case ZELMaintenanceID_SetPrintQuality: {
      *wait = false;
      ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
      std::int32_t value = 0;
      ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
      ZEL_CHECK_OK(unit->GetPrinterSettingsFile()->SetPrintQuality(value));
      return request->Clear();
    }
    case ZELMaintenanceID_ClearReply:
      *wait = false;
      return request->Clear();
    case ZELMaintenanceID_SetPaperRemain:
      *wait = true;
      return SetPaperRemain();
    case ZELMaintenanceID_InvalidRequest:
      *wait = false;
      ZEL_TRACE_MSG(kMethod, "invalid request.");
      return static_cast<int>(zel::ZELERROR_IMPLEMENTATION);
    case ZELMaintenanceID_GetFatalErrorCode:
      *wait = false;
      return static_cast<int>(zel::ZELERROR_IMPLEMENTATION);
    case ZELMaintenanceID_AutomaticHeadCleaning:
    case ZELMaintenanceID_CheckNozzle: {
      *wait = true;
      // The printer is woken before the operation is sent, and a failure to wake it ends the
      // request here. The operation takes no input, so empty variants are passed and the client's
      // request stays as it was.
      ZEL_CHECK_OK(WakeUpPrinter());
      IMachineCtrlIF* mc = GetMachineCtrl();
      ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
      CZELVariant in, out;
      return mc->Request(id == ZELMaintenanceID_AutomaticHeadCleaning ? ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING
                                                                       : ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE,
                         &in, &out);
    }
    case ZELMaintenanceID_PrintNozzleCheckPattern:
      *wait = true;
      return PrintNozzleCheckPattern();
    case ZELMaintenanceID_HeadCleaningNormal:
    case ZELMaintenanceID_HeadCleaningStrong:
    case ZELMaintenanceID_HeadCleaningStrongEX: {
      *wait = true;
      const std::uint32_t code = id == ZELMaintenanceID_HeadCleaningNormal   ? ZEL_MC_REQ_OP_HEADCLEANINGNORMAL
                                 : id == ZELMaintenanceID_HeadCleaningStrong ? ZEL_MC_REQ_OP_HEADCLEANINGSTRONG
                                                                             : ZEL_MC_REQ_OP_HEADCLEANINGSTRONGEX;
      // The client's data go to the machine unchanged, so they are cleared only after the request
      // has succeeded.
      ZEL_CHECK_OK(SendWithRequest(code));
      return request->Clear();
    }
    // Follows the order of the buzzer setting: check, machine, file, clear.
    case ZELMaintenanceID_SetAIDMode: {
      *wait = false;
      ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
      std::int32_t value = 0;
      ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
      ZEL_CHECK_OK(SendWithRequest(ZEL_MC_REQ_ST_SET_AIDMODE));
      ZEL_CHECK_OK(unit->GetPrinterSettingsFile()->SetAIDMode(value));
      return request->Clear();
    }
    case ZELMaintenanceID_SetMoistureControlUnit: {
      *wait = false;
      ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
      // The data are a single byte here, not the 32-bit value most settings use.
      std::uint8_t value = 0;
      ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
      ZEL_CHECK_OK(unit->GetPrinterSettingsFile()->SetHasMoistureControlUnit(value));
      return request->Clear();
    }
    case ZELMaintenanceID_SetSorterUnit: {
      *wait = false;
      ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
      std::uint8_t value = 0;
      // Data too short are answered with kNoData here, unlike the neighbouring settings.
      ZEL_CHECK(RequestValue(request, &value), kNoData);
      ZEL_CHECK_OK(SendWithRequest(ZEL_MC_REQ_FA_SET_SORTERFLG));
      ZEL_CHECK_OK(unit->GetPrinterSettingsFile()->SetUseSorter(value));
      return request->Clear();
    }
    case ZELMaintenanceID_GetSoftVersionFilePath:
      *wait = false;
      return GetSoftVersionFilePath();
    case ZELMaintenanceID_GetFlashRomDataFile:
      *wait = false;
      return GetFlashRomDataFilePath();
    case ZELMaintenanceID_SetDateFormat: {
      *wait = false;
      ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
      std::int32_t value = 0;
      ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
      // The format is held by the unit, where PrintBackPrintTest picks it up for the printed
      // strings. The request is echoed, not cleared.
      unit->SetDateFormat(value);
      return ZELERROR_NO_ERROR;
    }
    case ZELMaintenanceID_SetOverstackPreventionBuzzer:
      *wait = false;
      // The data are neither checked nor stored here; the machine's result decides.
      ZEL_CHECK_OK(SendWithRequest(ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER));
      return request->Clear();
    case ZELMaintenanceID_SetLongPrintMessage:
    case ZELMaintenanceID_SetLongPrintSpeed:
      *wait = false;
      return SetLongPrintSetting(id);
    case ZELMaintenanceID_GetLongPrintMessage:
    case ZELMaintenanceID_GetLongPrintSpeed:
      *wait = false;
      return GetLongPrintSetting(id);
    // False is just the starting value: ExecuteAIDNozzleCheck sets wait to true once the machine
    // has accepted an operation.
    case ZELMaintenanceID_AIDNozzleCheck:
      *wait = false;
      return ExecuteAIDNozzleCheck(wait);
    default:
      // Accepted and complete at once; the request is echoed.
      *wait = false;
      return ZELERROR_NO_ERROR;
  }
}

// Passes the client's variant to the machine as input. The machine's reply lands in a local
// variant and is dropped, so the result code is all that comes back.
int CMaintenanceBody::SendWithRequest(std::uint32_t code) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant out;
  return mc->Request(code, GetRequest(), &out);
}

// For operations without parameters. The request variant is not touched, so the client's data
// survive the call.
int CMaintenanceBody::SendEmpty(std::uint32_t code) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  CZELVariant in, out;
  return mc->Request(code, &in, &out);
}

int CMaintenanceBody::OrderPrinterSystemShutDown() { return SendEmpty(ZEL_MC_REQ_OP_SHUTDOWN_SYSTEM); }

// The machine writes its result into the stored request, which is then copied to the reply. After
// this call the request no longer holds what the client sent.
int CMaintenanceBody::GetNozzleCheckResult(CZELVariant* reply) {
  if (!reply) return zel::ZELERROR_PARAMETER;
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    CZELVariant in;
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT, &in, GetRequest()));
    *reply = *GetRequest();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

// Resets the cutter counter. If the cutter-full event is present, the machine is first asked to
// clear its error flag, and a failure there leaves the counter as it was. Without that event the
// counter is reset directly.
int CMaintenanceBody::ClearCutCount() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_NO_OBJECT);
  std::int32_t count = 0;
  PSEventRecord events[kPSMaxEvents] = {};
  int nErrCode = unit->GetEventInfo(&count, events);
  if (nErrCode == ZELERROR_NO_ERROR) {
    // The count comes from the unit, so it is also limited by the size of the local array.
    for (std::int32_t i = 0; i < count && i < static_cast<std::int32_t>(kPSMaxEvents); ++i) {
      if (events[i].nEventID != kEventCutterFull) continue;
      IMachineCtrlIF* mc = GetMachineCtrl();
      ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
      CZELVariant in, out;
      const char mark = 'B';
      ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_ZEL_CHAR, 1, 1, &mark));
      nErrCode = mc->Request(ZEL_MC_REQ_ST_ERRORFLG, &in, &out);
      // One request is enough, even if the event is listed more than once.
      break;
    }
  }
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  // A missing manager is not an error; the reset is then left out.
  if (COperationInfoManager* info = unit->GetOperationInfoManager()) {
    const std::int32_t item = 0;
    info->ResetOperationCounter(&item);
  }
  return nErrCode;
}

// Updates the name in the unit's record first and in the printer information file second. The
// record is read before it is changed, so its other fields keep their values.
int CMaintenanceBody::SetPrinterName() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant* request = GetRequest();
  ZEL_CHECK(RequestData(request, sizeof(char16_t)) != nullptr, zel::ZELERROR_PARAMETER);
  const std::size_t bytes = VariantDataBytes(*request);
  char16_t name[64] = {};
  // At most 128 bytes are copied, and a shorter name is followed by zeros from the initialiser.
  std::memcpy(name, request->GetData(), std::min(bytes, sizeof name));
  // A name that fills the buffer is cut to 63 characters to make room for the terminator.
  name[63] = 0;
  PSPrinterBlock record{};
  ZEL_CHECK_OK(unit->GetPrinterInfo(&record));
  std::memcpy(record.szTexts[0], name, sizeof name);
  ZEL_CHECK_OK(unit->SetPrinterInfo(&record));
  const int nErrCode = CPrinterInfoFile().SetPrinterName(record.nPrinterID, name);
  // A file that could not be read is tolerated, since the unit already holds the new name by then.
  // Other file errors are returned, and the request is then not cleared.
  ZEL_CHECK(nErrCode == ZELERROR_NO_ERROR || nErrCode == zel::ZELERROR_READ_FILE, nErrCode);
  return request->Clear();
}

// The unit's record takes the full 64-bit value, while the information file is given its low 32
// bits. The record is read first so that its other fields are kept.
int CMaintenanceBody::SetInstallDate() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  std::int64_t date = 0;
  ZEL_CHECK(RequestValue(GetRequest(), &date), zel::ZELERROR_PARAMETER);
  PSPrinterBlock record{};
  ZEL_CHECK_OK(unit->GetPrinterInfo(&record));
  record.llValue = date;
  ZEL_CHECK_OK(unit->SetPrinterInfo(&record));
  const std::int64_t low = static_cast<std::int32_t>(date & 0xFFFFFFFF);
  CPrinterInfoFile().SetSetupDate(record.nPrinterID, &low);
  return GetRequest()->Clear();
}

// Asks the machine for the two thicknesses of a paper kind. ConvertMediaID turns the kind into the
// 64-bit key that the machine's media table is asked with. The outputs are written at the very
// end, so they keep their values on failure.
int CMaintenanceBody::GetBackPrintThicknessData(std::int8_t paper_kind, std::int8_t* thickness1,
                                                std::int8_t* thickness2) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr && unit->GetPrintQualityMode() != nullptr, zel::ZELERROR_UNKNOWN);
  std::uint64_t key = 0;
  // The kind is signed, so it is widened through int64_t first: -1 becomes a key input with all 64
  // bits set, not 255. SetBackPrintThickness must convert in the same way to reach the same entry.
  unit->GetPrintQualityMode()->ConvertMediaID(static_cast<std::uint64_t>(static_cast<std::int64_t>(paper_kind)), key,
                                              false);
  IMachineCtrlIF* mc = GetMachineCtrl();
  ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant in, out;
  ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_BPThicknessDataRequest, sizeof key, 1, &key));
  ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out));
  const std::uint8_t* data = RequestData(&out, 10);
  // Bytes 8 and 9 are read below, so both the tag and a length of at least 10 bytes are required
  // first.
  ZEL_CHECK(ZELTag_MCRequest_BPThicknessData == out.GetTag() && data != nullptr, zel::ZELERROR_STATE);
  *thickness1 = static_cast<std::int8_t>(data[8]);
  *thickness2 = static_cast<std::int8_t>(data[9]);
  return ZELERROR_NO_ERROR;
}

// Answers in the client's own record: the thicknesses are filled in, and the remaining bytes go
// back as they came, apart from those zeroed below. The paper kind in byte 15 is thus returned to
// the client.
int CMaintenanceBody::GetBackPrintThickness() {
  CZELVariant* request = GetRequest();
  ZEL_CHECK(ZELTag_Maintenance_BackPrintThickness == request->GetTag(), zel::ZELERROR_PARAMETER);
  const std::uint8_t* data = RequestData(request, kThicknessRecord);
  ZEL_CHECK(data != nullptr, zel::ZELERROR_PARAMETER);
  std::uint8_t record[kThicknessRecord] = {};
  // The work is done on a copy because Set replaces the data that the pointer refers to.
  std::memcpy(record, data, sizeof record);
  const auto kind = static_cast<std::int8_t>(record[15]);
  std::int8_t t1 = 0, t2 = 0;
  ZEL_CHECK_OK(GetBackPrintThicknessData(kind, &t1, &t2));
  record[0] = static_cast<std::uint8_t>(t1);
  record[1] = static_cast<std::uint8_t>(t2);
  record[2] = record[3] = 0;
  // These are the bytes that SetBackPrintThickness reads as its update flag, so a record sent back
  // unchanged does not ask for an update.
  std::memset(record + 56, 0, 4);
  ZEL_TRACE_MSG("CMaintenanceBody::GetBackPrintThickness",
                "GetBackPrintThickness. ePaperKind[%d]/ nThickness1[%d] / nThickness2[%d]", kind, t1, t2);
  return request->Set(ZELTag_Maintenance_BackPrintThickness, sizeof record, 1, record);
}

// Writes the two thicknesses of a paper kind into the machine's media table and, if the client's
// flag asks for it, records the change as maintenance information. It reads the same record layout
// that GetBackPrintThickness returns.
int CMaintenanceBody::SetBackPrintThickness() {
  CZELVariant* request = GetRequest();
  ZEL_CHECK(ZELTag_Maintenance_BackPrintThickness == request->GetTag(), zel::ZELERROR_PARAMETER);
  const std::uint8_t* data = RequestData(request, kThicknessRecord);
  ZEL_CHECK(data != nullptr, zel::ZELERROR_PARAMETER);
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr && unit->GetPrintQualityMode() != nullptr, zel::ZELERROR_UNKNOWN);
  const auto kind = static_cast<std::int8_t>(data[15]);
  std::int32_t update = 0;
  std::memcpy(&update, data + 56, sizeof update);
  // The machine's record has the key in bytes 0 to 7 and the thicknesses in 8 and 9, the places
  // where GetBackPrintThicknessData reads them. The remaining bytes stay zero.
  std::uint8_t record[16] = {};
  std::uint64_t key = 0;
  unit->GetPrintQualityMode()->ConvertMediaID(static_cast<std::uint64_t>(static_cast<std::int64_t>(kind)), key, false);
  std::memcpy(record, &key, sizeof key);
  record[8] = data[0];
  record[9] = data[1];
  ZEL_TRACE_MSG("CMaintenanceBody::SetBackPrintThickness",
                "SetBackPrintThickness. ePaperKind[%d] / nThickness1[%d] / nThickness2[%d]", kind,
                static_cast<std::int8_t>(data[0]), static_cast<std::int8_t>(data[1]));
  IMachineCtrlIF* mc = GetMachineCtrl();
  ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant in, out;
  ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_BPThicknessData, sizeof record, 1, record));
  ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &in, &out));
  // The machine already has the new values at this point, so a failed update is traced and does
  // not fail the request.
  if (update != 0) {
    const int nErrCode = UpdateMaintenanceInfo(ZELMaintenanceID_SetBackPrintThickness, kind, 0, 0, 0);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG("CMaintenanceBody::SetBackPrintThickness", "Error:%d", nErrCode);
  }
  // Cleared last, because data points at the request's own bytes.
  return request->Clear();
}

// Shared path of both test prints. It picks the pattern file from source and width, looks up where
// back-print text goes in it, lets make_copy write a changed copy if the configuration asks for
// one, and prints the result. make_copy receives the path of the pattern and must replace it with
// the path of its copy.
template <typename MakeCopy>
int CMaintenanceBody::PrintPattern(std::int32_t source, std::int32_t width, MakeCopy&& make_copy) {
  const Pattern pattern = PatternOf(source, width);
  char16_t path[kZELPathChars] = {};
  ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, pattern.module, 1, path));
  int offset1 = 0, offset2 = 0;
  bool replace = false;
  char16_t name[128] = {};
  // The offsets and the replace flag belong to this pattern file, so the lookup needs the path
  // found just above.
  ZEL_CHECK_OK(CPrintServerConfig::get().GetBPDataOffset(path, &offset1, &offset2, &replace, name));
  std::u16string printed = path;
  if (replace) ZEL_CHECK_OK(make_copy(&printed, offset1, offset2, name));
  const int nErrCode = PrintPrnFile(printed.c_str(), GetMachineCtrl(), source, pattern.length);
  // The request is cleared whether or not the print succeeded. The print's code is kept aside, so
  // the clearing and the removal below do not hide it.
  GetRequest()->Clear();
  // Without replacement, printed is the installed pattern file itself, which must not be deleted.
  if (replace) ZELUtilRemoveTemporaryFile(printed.c_str());
  return nErrCode;
}

int CMaintenanceBody::PrintNozzleCheckPattern() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  std::int32_t source = 0;
  ZEL_CHECK(RequestValue(GetRequest(), &source), zel::ZELERROR_PARAMETER);
  // Values other than 0 select the second source, whereas PrintBackPrintTest refuses values other
  // than 0 and 1.
  source = source == 0 ? 0 : 1;
  PSPaperSourceEntry entry{};
  ZEL_CHECK_OK(unit->GetPaperSourceInfo(source, &entry));
  // The paper width comes from the magazine in the source at this moment, so the pattern follows
  // the loaded paper.
  return PrintPattern(source, entry.magazine.nPaperWidth,
                      [this](std::u16string* path, int offset1, int offset2, const char16_t* name) {
                        return WriteBackPrintTestFile(path, offset1, offset2, name);
                      });
}

// Prints a pattern that carries the back-print strings a real print would get, made from the
// unit's date format, the serial number and the thicknesses of the loaded paper. These are
// gathered inside the callback, so the machine is asked for them only if the pattern is to be
// changed.
int CMaintenanceBody::PrintBackPrintTest() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  std::int32_t source = 0;
  ZEL_CHECK(RequestValue(GetRequest(), &source), zel::ZELERROR_PARAMETER);
  if (source != 0 && source != 1) {
    ZEL_TRACE_MSG("CMaintenanceBody::DoMaintenance", "error:invalid PaperSourceNo");
    return zel::ZELERROR_PARAMETER;
  }
  PSPaperSourceEntry entry{};
  ZEL_CHECK_OK(unit->GetPaperSourceInfo(source, &entry));
  return PrintPattern(
      source, entry.magazine.nPaperWidth, [&](std::u16string* path, int offset1, int offset2, const char16_t*) {
        std::int8_t t1 = 0, t2 = 0;
        ZEL_CHECK_OK(GetBackPrintThicknessData(entry.magazine.nPaperKind, &t1, &t2));
        char16_t serial[16] = {};
        ZEL_CHECK_OK(unit->GetPrinterSerialNoString(serial));
        CZELBackPrintStringCreator creator(unit->GetDateFormat(), serial);
        ZEL_CHECK_OK(creator.SetOptions(t1, t2));
        int size1 = 0, size2 = 0;
        // The first call passes no buffers and just yields the two sizes. The second fills strings
        // of those sizes and may report new ones, to which the strings are then resized.
        ZEL_CHECK_OK(creator.CreateBackPrintString(nullptr, &size1, nullptr, &size2, true));
        std::string line1(static_cast<std::size_t>(size1), '\0'), line2(static_cast<std::size_t>(size2), '\0');
        ZEL_CHECK_OK(creator.CreateBackPrintString(line1.data(), &size1, line2.data(), &size2, true));
        line1.resize(static_cast<std::size_t>(size1));
        line2.resize(static_cast<std::size_t>(size2));
        std::u16string copy;
        // The path is replaced only after the copy has been written, so PrintPattern does not go
        // on to print a file that failed.
        ZEL_CHECK_OK(WriteBackPrintPrnFile(path->c_str(), line1.c_str(), offset1, line2.c_str(), offset2, &copy));
        *path = copy;
        return static_cast<int>(ZELERROR_NO_ERROR);
      });
}

// Stores one of two settings in the unit's block of setting codes. The eco setting is a 32-bit
// value that the machine must accept first, and its request is cleared; the other is a single byte
// that goes to the unit alone, and its request is echoed.
int CMaintenanceBody::SetSettingWord(std::int32_t id) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant* request = GetRequest();
  if (id == ZELMaintenanceID_SetEcoSetting) {
    std::int32_t value = 0;
    ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
    ZEL_CHECK_OK(SendWithRequest(ZEL_MC_REQ_ST_SET_ECOSETTING));
    PSQualityBlock block{};
    // The block is read, changed in one place and written back whole. Without the read, the other
    // settings would be overwritten with zeros.
    ZEL_CHECK_OK(unit->GetSettingCodes(&block));
    // Only the low 16 bits are stored, while the machine has received the client's full data.
    block.nValues[0] = static_cast<std::int16_t>(value & 0xFFFF);
    ZEL_CHECK_OK(unit->SetSettingCodes(&block));
    return request->Clear();
  }
  std::uint8_t value = 0;
  ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
  PSQualityBlock block{};
  ZEL_CHECK_OK(unit->GetSettingCodes(&block));
  // Only this byte of the block changes; the rest is what GetSettingCodes returned.
  block.byFurther[2] = value;
  return unit->SetSettingCodes(&block);
}

// The message mode and the speed share one 16-bit word: bits 0 to 3 hold the message mode and bits
// 4 to 7 the speed. Each request replaces its own four bits and keeps the others.
int CMaintenanceBody::SetLongPrintSetting(std::int32_t id) {
  static constexpr const char* kMethod = "CMaintenanceBody::DoMaintenance";
  const bool speed = id == ZELMaintenanceID_SetLongPrintSpeed;
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr && unit->GetPrinterSettingsFile() != nullptr, zel::ZELERROR_UNKNOWN);
  CZELVariant* request = GetRequest();
  std::int32_t value = 0;
  ZEL_CHECK(RequestValue(request, &value), zel::ZELERROR_PARAMETER);
  ZEL_CHECK(ZELTag_Maintenance_PrinterSettingMode == request->GetTag(), zel::ZELERROR_NO_UNIT);
  const std::uint16_t v = static_cast<std::uint16_t>(value & 0xFFFF);
  ZEL_TRACE_MSG(kMethod, speed ? "SetLongPrintSpeed() from Client nClientVal[%x]"
                               : "SetLongPrintMessageMode() from Client nClientVal[%x]", v);
  PSQualityBlock block{};
  ZEL_CHECK_OK(unit->GetSettingCodes(&block));
  const std::uint16_t bits = speed ? 0xF0 : 0x0F;
  // For a stored word of 0x0123 and a speed request of 0x50, clearing 0xF0 leaves 0x0103, and
  // adding the new bits gives 0x0153. The client must send the speed already in bits 4 to 7; a
  // value of 0x05 would set it to 0.
  const auto mode = static_cast<std::uint16_t>((static_cast<std::uint16_t>(block.nValues[1]) & ~bits) | (v & bits));
  ZEL_TRACE_MSG(kMethod, speed ? "SetLongPrintSpeed() new nSettingMode[%x]"
                               : "SetLongPrintMessageMode() new nSettingMode[%x]", mode);
  block.nValues[1] = static_cast<std::int16_t>(mode);
  ZEL_CHECK_OK(unit->SetSettingCodes(&block));
  // The settings file gets the whole merged word, not just the changed bits, so it agrees with the
  // block that the unit accepted above.
  return unit->GetPrinterSettingsFile()->SetPrinterSettingMode(mode);
}

int CMaintenanceBody::GetLongPrintSetting(std::int32_t id) {
  const bool speed = id == ZELMaintenanceID_GetLongPrintSpeed;
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  PSQualityBlock block{};
  ZEL_CHECK_OK(unit->GetSettingCodes(&block));
  // The bits are masked but not shifted, which matches what SetLongPrintSetting expects: a word of
  // 0x0153 answers 0x50 for the speed and 0x03 for the message mode.
  const std::int32_t value = static_cast<std::uint16_t>(block.nValues[1]) & (speed ? 0xF0 : 0x0F);
  ZEL_TRACE_MSG("CMaintenanceBody::DoMaintenance",
                speed ? "GetLongPrintSpeed() nVal[%x]" : "GetLongPrintMessageMode() nVal[%x]", value);
  // The reply carries the same tag that the set request demands.
  return GetRequest()->Set(ZELTag_Maintenance_PrinterSettingMode, sizeof value, 1, &value);
}

// Changes the remaining paper of a source, unless the printer is in the doing or error state. The
// state is tested before the data are read, so a busy printer gives the maintenance error even for
// a malformed request.
int CMaintenanceBody::SetPaperRemain() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
  const int inner = unit->GetPrinterInnerStatus(false);
  if (inner == kInnerDoing || inner == kInnerError) {
    ZEL_TRACE_CHECK("(eInnerState != NVSPrinterInnerState_Doing) && (eInnerState != NVSPrinterInnerState_Error)",
                    ZELERROR_PS_MAINTENANCE_ERROR);
    return ZELERROR_PS_MAINTENANCE_ERROR;
  }
  std::int32_t values[2] = {};
  // T is the array of two here, so the request must hold at least 8 bytes; one value alone is
  // refused.
  ZEL_CHECK(RequestValue(GetRequest(), &values), zel::ZELERROR_PARAMETER);
  CMagazineInfoManager* magazines = unit->GetMagazineInfoManager();
  ZEL_CHECK(magazines != nullptr, zel::ZELERROR_UNKNOWN);
  return magazines->SetPaperRemainOfPaperSource(unit, values[0], values[1]);
}

int CMaintenanceBody::GetSoftVersionFilePath() {
  // The size is given in bytes and a character takes two. The whole zero-filled buffer is sent, so
  // the reply has the same length for any path.
  char16_t path[kMaintenanceFilePathBytes / 2] = {};
  ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, 100, 1, path));
  return GetRequest()->Set(ZELTag_Maintenance_FilePath, sizeof path, 1, path);
}

// Answers with the path of a data file for one media ID. The tag and length are checked, the
// requested type is turned into a file kind and a quality, and the media properties give the path
// for this printer's serial number. The request is overwritten once the file is known to exist.
int CMaintenanceBody::GetFlashRomDataFilePath() {
  CZELVariant* request = GetRequest();
  ZEL_CHECK(ZELTag_Maintenance_FlashRomDataType == request->GetTag(), zel::ZELERROR_NO_UNIT);
  // The request must hold both fields it is read for.
  FlashRomDataType type{};
  // Checked after the tag, so a wrong tag gives ZELERROR_NO_UNIT and short data give kNoData.
  ZEL_CHECK(RequestValue(request, &type), kNoData);

  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(NULL != unit, zel::ZELERROR_NO_OBJECT);
  char16_t serial[16] = {};
  ZEL_CHECK_OK(unit->GetPrinterSerialNoString(serial));
  // 0 the correction file (no quality of its own); 1 and 2 the colour-base
  // file of that quality, which the client keeps as the media's initial
  // colour-base data.
  std::int32_t file_type = kFileCorrection, quality = kQualityNormal;
  switch (type.value) {
    case 0:
      break;
    case kQualityNormal:
    case kQualityHigh:
      file_type = kFileColorBase;
      quality = type.value;
      break;
    default:
      ZEL_TRACE_MSG("CMaintenanceBody::DoMaintenance", "invalid FlashRomDataType[%d]", type.value);
      // An unknown type is refused before the media properties are asked, with the same code as a
      // wrong tag.
      return static_cast<int>(zel::ZELERROR_NO_UNIT);
  }
  PrintQualityMode* media = unit->GetPrintQualityMode();
  ZEL_CHECK(NULL != media, zel::ZELERROR_MEMORY);
  MediaFileProperty property;
  std::memset(&property, 0, sizeof property);
  ZEL_CHECK_OK(media->GetFileProperty(type.media_id, quality, file_type, serial, property));
  // The path sits in a fixed-size field, so the reading is limited to kMediaFilePathChars.
  const std::u16string path = zel::U16Field(property.path, kMediaFilePathChars);
  std::error_code ec;
  // With the error_code argument a file system error counts as a missing file and does not throw.
  // An empty path is ruled out first.
  ZEL_CHECK(!path.empty() && std::filesystem::exists(zel::PathFromU16(path), ec),
            zel::ZELERROR_NO_OBJECT);  // boost::filesystem::exists(oFilePath)
  char16_t reply[kMaintenanceFilePathBytes / 2] = {};
  zel::U16Copy(reply, std::size(reply), path);
  ZEL_CHECK_OK(request->Set(ZELTag_Maintenance_FilePath, sizeof reply, 1, reply));
  return static_cast<int>(ZELERROR_NO_ERROR);
}

// Decides whether an automatic check should run now and starts it. There are three outcomes: a
// repeated tarn notice, a machine operation, or nothing. Only an operation that the machine
// accepted sets wait; the other two report success with wait still false.
int CMaintenanceBody::ExecuteAIDNozzleCheck(bool* wait) {
  static constexpr const char* kMethod = "CMaintenanceBody::DoMaintenance";
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(NULL != unit, zel::ZELERROR_NO_OBJECT);
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
  CPrinterSettingsFile* settings = unit->GetPrinterSettingsFile();
  ZEL_CHECK(NULL != monitor && NULL != settings, zel::ZELERROR_NO_OBJECT);
  // This must come before IsNotificationDue is asked below, so that the answer already takes the
  // reset into account. The frequency control is optional, unlike the monitor and the settings.
  if (frequency && monitor->IsAIDWarningClear()) frequency->ResetNotificationTime();

  const std::int32_t mode = settings->GetAIDMode();
  bool tarn = false;
  if (CTarnErrorCtrl* control = unit->GetTarnErrorCtrl()) {
    std::int32_t state = 0;
    // A nonzero detail counts as a present tarn error; without the control there is none.
    tarn = control->GetErrorDetail(&state) != 0;
  }
  // The check needs mode 1 or 2, no fill-up just after initialisation, a monitor value of 0 and no
  // tarn error. If one of these fails, the method falls through to the end.
  if ((mode == 1 || mode == 2) && !monitor->IsAfterInitFillup() && monitor->GetMonitorValue() == 0 && !tarn) {
    // A notice that is due takes the place of the operation: the event is raised and sent to the
    // client, and the check is left to a later request.
    if (frequency && frequency->IsNotificationDue()) {
      PSEventRecord list[2] = {};
      MakeEventRecord(ZELEvent_TarnError, &list[0]);
      unit->SetEventOccurred(list);
      unit->NotifyEventToClient(0, false);
      ZEL_TRACE_MSG(kMethod, "Not AID by reinform tarn error");
      return static_cast<int>(ZELERROR_NO_ERROR);
    }
    IMachineCtrlIF* mc = unit->GetMachineCtrl();
    ZEL_CHECK(NULL != mc, zel::ZELERROR_NO_OBJECT);
    CZELVariant in, out;
    // Mode 1 checks the nozzles of the heads, mode 2 runs the automatic cleaning.
    const std::uint32_t code = mode == 1 ? ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE : ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING;
    const int nErrCode = mc->Request(code, &in, &out);
    if (nErrCode == ZELERROR_NO_ERROR) {
      // The status is polled only after the machine has accepted the operation, and wait is set
      // right after it. On a refusal the code is returned and wait stays false.
      monitor->PollPrinterStatus(CStatusMonitor::kAskStatus);
      *wait = true;
    }
    ZEL_TRACE_MSG(kMethod,
                  mode == 1 ? "pMcIF->Request(ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE)=%d"
                            : "pMcIF->Request(ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING)=%d",
                  nErrCode);
    if (nErrCode != ZELERROR_NO_ERROR) ZEL_TRACE_MSG(kMethod, "!! Error Checkup AID=%d", nErrCode);
    return nErrCode;
  }
  // Clearing the flag here means that a fill-up holds back one check: the next request finds it
  // false, unless it has been set again in the meantime.
  monitor->SetAfterInitFillup(false);
  ZEL_TRACE_MSG(kMethod, "Not AID");
  return static_cast<int>(ZELERROR_NO_ERROR);
}
