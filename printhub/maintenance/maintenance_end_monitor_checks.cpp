// The output checks' waits: sensor entries, motor entries and the automatic
// nozzle check, run over the printer's machine control and answered with
// the output check record.
#include <cstring>
#include <memory>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "printhub/maintenance/maintenance_end_monitor.h"
#include "printhub/maintenance/output_check.h"
#include "printhub/maintenance/service_support_body.h"

using zel::ZELERROR_NO_ERROR;

namespace {

// One entry takes 16 bytes in the output check record. Byte 0 selects the entry, bytes 4 to 7
// carry a motor's parameter, and byte 8 receives a sensor's result. WaitOutputCheck reads and
// writes entries by these offsets.
constexpr std::size_t kEntry = 16;
constexpr std::size_t kEntries = kSSOutputCheckRecord / kEntry;
// Position of the nozzle check's row in kTable, so its bytes start at 16 * 25 = 400. It must move
// together with that row.
constexpr std::size_t kAidEntry = 25;

enum class EntryKind { kSensor, kMotor, kAid };

// One row per record entry. The kind decides which order handles the entry.
struct Entry {
  EntryKind kind;
  // Used for the trace only. Entries are found by position, never by name.
  const char* name;
  // True for entries that need the sorter. Selecting one without a sorter ends the whole order
  // with ZELERROR_SS_NO_SORTER.
  bool sorter;
};

// The row number is the key for everything: the byte offset in the record and the case numbers in
// MakeSensorCheck and RunMotorEntry. For example stCappingUnitPosition is row 22, so its entry
// starts at byte 352 and its result is byte 360. Inserting or reordering a row shifts all of
// these. Too many rows would not compile, but too few would leave zeroed rows that read as sensors
// with a null name.
constexpr Entry kTable[kEntries] = {
    {EntryKind::kSensor, "stCarriageHome", false},
    {EntryKind::kSensor, "stPaperFeedHome", false},
    {EntryKind::kSensor, "stCutterHome", false},
    {EntryKind::kSensor, "stPaperAdsorbAreaHome", false},
    {EntryKind::kSensor, "stRearCarryRereaseHome", false},
    {EntryKind::kSensor, "stRearCarryDecurlHome", false},
    {EntryKind::kSensor, "stRearCarryDecurlFP", false},
    {EntryKind::kSensor, "stBackPrintFrontPaper", false},
    {EntryKind::kSensor, "stCarriageEncodeSensor", false},
    {EntryKind::kSensor, "stPaperFeedEncodeSensor", false},
    {EntryKind::kSensor, "stCenterAxisEncodeSensor", false},
    {EntryKind::kMotor, "stFrontRollMotor", false},
    {EntryKind::kMotor, "stRearRollMotor", false},
    {EntryKind::kMotor, "stCarriageMotor", false},
    {EntryKind::kMotor, "stPaperFeedMotor", false},
    {EntryKind::kMotor, "stCenterAxisMotor", false},
    {EntryKind::kMotor, "stCutterMotor", false},
    {EntryKind::kMotor, "stAdsorbFanMotor", false},
    {EntryKind::kMotor, "stAreaSucMotor", false},
    {EntryKind::kMotor, "stRearCarryMotor", false},
    {EntryKind::kMotor, "stRearCarryRereaseMotor", false},
    {EntryKind::kMotor, "stRearCarryDecurlMotor", false},
    {EntryKind::kSensor, "stCappingUnitPosition", false},
    {EntryKind::kMotor, "stCappingUnitMotor", false},
    {EntryKind::kMotor, "stDecompressionPumpMotor", false},
    {EntryKind::kAid, "stAIDCheck", false},
    {EntryKind::kSensor, "stLongPaperBinUnitDispatchHome", true},
    {EntryKind::kSensor, "stLongPaperBinUnitRereaseHome", true},
    {EntryKind::kSensor, "stLongPaperBinUnitOut", true},
    {EntryKind::kMotor, "stLongPaperBinUnitMotor", true},
    {EntryKind::kMotor, "stLongPaperBinUnitRereaseMotor", true},
    {EntryKind::kMotor, "stConveyorMotor", true},
};

// Builds the check for a kSensor row, and the caller owns it. Its cases must match the kSensor
// rows of kTable; a row without a case gives null, which WaitOutputCheck turns into a parameter
// error.
std::unique_ptr<CZELSensorCheck> MakeSensorCheck(std::size_t entry, IMachineCtrlIF* mc) {
  switch (entry) {
    case 0: return std::make_unique<CZELCarriageHomeDetection>(mc);
    case 1: return std::make_unique<CZELPaperFeedHomeDetection>(mc);
    case 2: return std::make_unique<CZELCutterHomeDetection>(mc);
    case 3: return std::make_unique<CZELPaperAdsorptionAreaHomeDetection>(mc);
    case 4: return std::make_unique<CZELBackTransportationReleaseHomeDetection>(mc);
    case 5: return std::make_unique<CZELBackTransportationDecurHomeDetection>(mc);
    case 6: return std::make_unique<CZELBackTransportationDecurFrontPaperDetection>(mc);
    case 7: return std::make_unique<CZELBackPaperFrontPaperDetection>(mc);
    case 8: return std::make_unique<CZELCarriageEncodeSensor>(mc);
    case 9: return std::make_unique<CZELPaperFeedEncodeSensor>(mc);
    case 10: return std::make_unique<CZELMiddleAxisEncodeSensor>(mc);
    case 22: return std::make_unique<CZELCappingUnitPositionDetection>(mc);
    case 26: return std::make_unique<CZELLejHomeDetection>(mc);
    case 27: return std::make_unique<CZELLejReleaseHomeDetection>(mc);
    case 28: return std::make_unique<CZELLejDetection>(mc);
    default: return nullptr;
  }
}

// Runs the motor step of an entry; seconds and distances as the parameter
// says. Run times are bounded by the motor check.
int RunMotorEntry(CZELMotorCheck& check, std::size_t entry, std::int32_t parameter) {
  // The bounded time is computed for every entry, but only some cases use it. The others hand on
  // the raw parameter or a fixed value, so check the case before assuming that a limit applies.
  const double seconds = CZELMotorCheck::ClampSeconds(parameter);
  const auto watched = static_cast<std::int32_t>(seconds);  // machine control watches these for the time
  switch (entry) {
    case 11: return check.RequestMotor(eMotorUPROLL, 0, parameter);
    case 12: return check.RequestMotor(eMotorDOWNROLL, 0, parameter);
    case 13: return check.RunCarriageMotor(seconds);
    case 14: return check.RequestMotor(eMotorPF_RELATIVEPOS, 2, parameter);
    case 15: return check.RequestMotor(eMotorMID, 0, parameter);
    case 16: return check.RunCutterMotor(seconds);
    // The parameter is inverted here: 0 passes 1 to the fan call, and any other value passes 0.
    case 17: return check.SetSuctionFan(parameter == 0 ? 1 : 0);
    // The parameter only picks the second argument: 512 gives 3, anything else gives 2. The value
    // itself is not sent on.
    case 18: return check.RequestMotor(eMotorAS, parameter == 512 ? 3 : 2, 0);
    case 19: return check.RequestMotor(eMotorFN, 0, watched);
    // Two requests in order, first with 0 and then with 1. If the first fails, the second is not
    // sent and the first error is returned.
    case 20: {
      const int nErrCode = check.RequestMotor(eMotorFN_RELEASE, 0, 0);
      return nErrCode != ZELERROR_NO_ERROR ? nErrCode : check.RequestMotor(eMotorFN_RELEASE, 1, 0);
    }
    case 21: return check.RequestMotor(eMotorFN_DECURL, 2, 0);
    case 23: return check.RunMotorSequence(seconds);
    case 24: return check.RequestMotor(eMotorDECOMPRESSION, 0, parameter);
    case 29: return check.RequestMotor(eMotorLEJ, 0, watched);
    case 30: return check.RequestMotor(eMotorLEJ_RELEASE, 9, 0);
    case 31: return check.RequestMotor(eMotorCONVEYOR, 0, watched);
    default: return zel::ZELERROR_PARAMETER;
  }
}

// The sorter type of the status record: 0 none installed.
bool SorterInstalled(const PSPrinterStatus& record) { return record.option.byLongPrintMode != 0; }

}  // namespace

// Runs the complete check inside one call, without looking at the printer's inner state. The reply
// is built in a local record, and *done becomes true only after the client has been notified. On
// every earlier return *done is left as the caller set it.
int CMaintenanceEndMonitor::WaitOutputCheck(std::int32_t id, CMaintenanceObj* maintenance,
                                            const PSPrinterStatus& record, bool* done) {
  static constexpr const char* kSensorMethod = "CMaintenanceEndMonitor::WaitingCompleteSSOutputCheck_GetSensorData";
  static constexpr const char* kMotorMethod = "CMaintenanceEndMonitor::WaitingCompleteSSOutputCheck_MotorExecute";
  static constexpr const char* kAidMethod = "CMaintenanceEndMonitor::WaitingCompleteSSOutputCheck_AIDExecute";
  IMachineCtrlIF* mc = maintenance->GetMachineCtrl();
  if (!mc) return zel::ZELERROR_STATE;
  // Zeroed so that the nozzle check, which copies no request, replies with every entry but its own
  // empty.
  std::uint8_t info[kSSOutputCheckRecord] = {};

  // The nozzle check takes no selection from the request, so neither the tag nor the size is
  // tested on this path.
  if (id == ZELMaintenanceID_SS_OutputCheck_AID) {
    int nErrCode = maintenance->WakeUpPrinter();
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    CZELAutoNozzleCheck check(mc);
    int answer = eANCOk;
    // Two results come back. The return code says whether the check could be run, and a failure
    // there ends the order. The answer says how the nozzles did, and a bad one is still a
    // completed order.
    nErrCode = check.CheckWithRetry(&answer);
    ZEL_TRACE_MSG(kAidMethod, "SSS$ - CZELAutoNozzleCheck AutoNozzleCheckAnser_t[%d] nErrCode[%d]", answer, nErrCode);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    const int warning = CheckAIDFailWarning(maintenance->GetPrinterUnit(), maintenance);
    ZEL_TRACE_MSG(kAidMethod, "SSS$ - CheckAIDFailWarning nAIDCheckErrCode[%d]", warning);
    // Marks entry 25 as the one carried out (byte 400). Byte 408 is 1 only when the answer is
    // eANCOk and no warning was raised; a good answer with a warning therefore reports 0.
    info[kEntry * kAidEntry] = 1;
    info[kEntry * kAidEntry + 8] = answer == eANCOk && warning == ZELERROR_NO_ERROR ? 1 : 0;
  } else {
    CZELVariant* request = maintenance->GetRequest();
    if (!request) return zel::ZELERROR_STATE;
    // Tag and size are tested before the printer is woken, so a malformed request causes no
    // activity on the machine.
    if (request->GetTag() != ZELTag_Maintenance_SS_OutputCheck_SensorInfo) {
      ZEL_TRACE_CHECK("ZELTag_Maintenance_SS_OutputCheck_SensorInfo == pRequest->GetTag()", zel::ZELERROR_NO_UNIT);
      return zel::ZELERROR_NO_UNIT;
    }
    // Without its record the order could never complete.
    const std::uint64_t bytes = VariantDataBytes(*request);
    if (bytes < kSSOutputCheckRecord) {
      ZEL_TRACE_CHECK("NULL != pOutputCheckInfo", zel::ZELERROR_PARAMETER);
      return zel::ZELERROR_PARAMETER;
    }
    int nErrCode = maintenance->WakeUpPrinter();
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    // The reply starts as a copy of the request, so entries that are not selected go back as they
    // came. The size test above keeps this copy within the request's data.
    std::memcpy(info, request->GetData(), sizeof info);
    const bool sensors = id == ZELMaintenanceID_SS_OutputCheck_GetSensorData;
    // Every id other than the sensor and nozzle orders is handled as the motor order.
    const EntryKind kind = sensors ? EntryKind::kSensor : EntryKind::kMotor;
    CZELMotorCheck motors(mc);
    for (std::size_t e = 0; e < kEntries; ++e) {
      std::uint8_t* entry = info + kEntry * e;
      // A selected entry of the other kind is passed over without an error. A motor entry marked
      // in a sensor order is simply returned unchanged.
      if (kTable[e].kind != kind || entry[0] == 0) continue;
      if (kTable[e].sorter && !SorterInstalled(record)) {
        ZEL_TRACE_MSG(sensors ? kSensorMethod : kMotorMethod, "SSS$ - %s eSorterType == ZELSorter_UnInstalled",
                      kTable[e].name);
        // Leaves at once, so results already gathered for earlier entries are not sent.
        return ZELERROR_SS_NO_SORTER;
      }
      if (sensors) {
        std::uint8_t result = 0;
        const std::unique_ptr<CZELSensorCheck> check = MakeSensorCheck(e, mc);
        // The null case covers a sensor row that has no case in MakeSensorCheck.
        nErrCode = check ? check->Check(&result) : static_cast<int>(zel::ZELERROR_PARAMETER);
        // A failed check must not leave the request's old byte 8 standing as a result.
        entry[8] = nErrCode == ZELERROR_NO_ERROR ? result : 0;
        ZEL_TRACE_MSG(kSensorMethod, "SSS$ - Exec WaitingCompleteSSOutputCheck_GetSensorData %s nErrCode[%d] bResult[%d]",
                      kTable[e].name, nErrCode, entry[8]);
      } else {
        std::int32_t parameter = 0;
        // Copied rather than read through a cast pointer, which avoids alignment and aliasing
        // trouble in a byte buffer. The value is in the machine's own byte order.
        std::memcpy(&parameter, entry + 4, sizeof parameter);
        nErrCode = RunMotorEntry(motors, e, parameter);
        ZEL_TRACE_MSG(kMotorMethod, "SSS$ - Exec WaitingCompleteSSOutputCheck_MotorExecute %s nErrCode[%d] nInputParam[%d]",
                      kTable[e].name, nErrCode, parameter);
      }
      // The first failure ends the order with no reply, and later entries are not run. Motor
      // entries get no result byte: a reply at all means that each selected motor step succeeded.
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    }
  }
  CZELVariant reply;
  // The reply carries the whole record under the same tag as the sensor and motor requests, so the
  // client can read it with one layout.
  int nErrCode = reply.Set(ZELTag_Maintenance_SS_OutputCheck_SensorInfo, static_cast<int>(sizeof info), 1, info);
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = Notify(maintenance, record, &reply, ZELERROR_NO_ERROR);
  if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  *done = true;
  ZEL_TRACE_MSG(id == ZELMaintenanceID_SS_OutputCheck_GetSensorData ? kSensorMethod
                : id == ZELMaintenanceID_SS_OutputCheck_Motor    ? kMotorMethod
                                                                  : kAidMethod,
                "SSS$ - Complete WaitingCompleteSSOutputCheck %d", id);
  return ZELERROR_NO_ERROR;
}
