// The service engineer's orders from an operator PC (IDs from 1001)
// through the service-support body's operation, on a printer unit that has
// no printer behind it: every order reads its record only as far as it
// holds, and ends with a result code. Input as in maintenance_unit.h.
#include "fuzz/maintenance_unit.h"
#include "printhub/maintenance/service_support_body.h"

namespace {

// The IDs the operation knows, and one it answers at once.
constexpr std::int32_t kIds[] = {
    ZELMaintenanceID_SS_RebootPrinter, ZELMaintenanceID_SS_SetAIDPermission, ZELMaintenanceID_SS_SetHeadData,
    ZELMaintenanceID_SS_PFTilt_PrintPattern, ZELMaintenanceID_SS_HeadTilt_PrintPattern,
    ZELMaintenanceID_SS_PTiming1_PrintPattern, ZELMaintenanceID_SS_PTiming1_SetPrint,
    ZELMaintenanceID_SS_PTiming2_PrintPattern, ZELMaintenanceID_SS_PTiming2_SetPrint,
    ZELMaintenanceID_SS_QualityAdjust_PrintStart, ZELMaintenanceID_SS_QualityAdjust_PrintPattern,
    ZELMaintenanceID_SS_HeadCleanStart, ZELMaintenanceID_SS_HeadClean_1stDrain,
    ZELMaintenanceID_SS_HeadClean_1stClean, ZELMaintenanceID_SS_HeadClean_2ndDrain,
    ZELMaintenanceID_SS_HeadClean_2ndClean, ZELMaintenanceID_SS_HeadClean_Finish,
    ZELMaintenanceID_SS_InkDrainStart, ZELMaintenanceID_SS_InkDrain_Finish,
    ZELMaintenanceID_SS_CPUnit_GetCarriageLocate, ZELMaintenanceID_SS_CPUnit_MoveMaintenance,
    ZELMaintenanceID_SS_CPUnit_MoveHome, ZELMaintenanceID_SS_Calibration_PreChartStart,
    ZELMaintenanceID_SS_Calibration_PrintPreChart, ZELMaintenanceID_SS_Calibration_CheckChartStart,
    ZELMaintenanceID_SS_Calibration_PrintCheckChart, ZELMaintenanceID_SS_Calibration_BaseChartStart,
    ZELMaintenanceID_SS_Calibration_PrintBaseChart, ZELMaintenanceID_SS_InputCheck_GetSensorData,
    ZELMaintenanceID_SS_OutputCheck_GetSensorData, ZELMaintenanceID_SS_OutputCheck_Motor,
    ZELMaintenanceID_SS_OutputCheck_AID, ZELMaintenanceID_SS_ClearMovementHistrory,
    ZELMaintenanceID_SS_ReplacementParts_GetDate, ZELMaintenanceID_SS_ReplacementParts_SetDate,
    ZELMaintenanceID_SS_ReplacementParts_GetCountInfo, ZELMaintenanceID_SS_ReplacementParts_SetCountInfo,
    ZELMaintenanceID_SS_CutterAdjust_PrintPattern, ZELMaintenanceID_SS_CutterAdjust_SetData,
    ZELMaintenanceID_SS_CarriageMotorMeasure, ZELMaintenanceID_SS_PFAdjust_Start,
    ZELMaintenanceID_SS_PFAdjust_PrintPattern, ZELMaintenanceID_SS_PFAdjust_SetData,
    ZELMaintenanceID_SS_PFAdjust_Abort, ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern,
    ZELMaintenanceID_SS_SideLocateAdjust_SetData, ZELMaintenanceID_SS_PFMotorMeasure,
    ZELMaintenanceID_SS_PFCenterMotorMeasure, ZELMaintenanceID_SS_GetHeaterTemperature,
    ZELMaintenanceID_SS_PrinterDataSave, ZELMaintenanceID_SS_PrinterDataRestore,
    ZELMaintenanceID_SS_SetDoorSensor, ZELMaintenanceID_SS_GetColorInfoFile, ZELMaintenanceID_SS_GrayChartPrint,
    ZELMaintenanceID_SS_PFEX_PrintPattern, ZELMaintenanceID_SS_GetHeadInfo, ZELMaintenanceID_SS_OperateHeater,
    ZELMaintenanceID_SS_GetCoverSensorInfo, ZELMaintenanceID_SS_HM_Start, ZELMaintenanceID_SS_HM_Abort,
    ZELMaintenanceID_SS_HeadMaintenanceSequence, ZELMaintenanceID_SS_SetErrorControll,
    ZELMaintenanceID_SS_SetHeaterControll, ZELMaintenanceID_SS_BeginNotifyPrinterSensorInfo,
    ZELMaintenanceID_SS_EndNotifyPrinterSensorInfo, ZELMaintenanceID_SS_BeginNotifyHeaterTemperature,
    ZELMaintenanceID_SS_EndNotifyHeaterTemperature,
    ZELMaintenanceID_SS_QualityAdjust_SetData, ZELMaintenanceID_SS_Calibration_SetData,
    ZELMaintenanceID_SS_SetColorInfoFile, ZELMaintenanceID_SS_PFEX_SetData, 1999};

}  // namespace

// The entry point has C linkage because libFuzzer looks it up by its unmangled name. It is called
// many times in one process, and data is the library's own buffer: it must not be written to, is
// valid only until the call returns and has no NUL behind its size bytes. No length is checked
// here, so an empty input, with size 0, goes on to RunOrder as well.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The template argument names the body under test and kIds the orders meant for it, so the two
  // have to be kept in step: the table is all this call says about IDs, and an order added to the
  // body needs its ID there too. The closing 1999 keeps one ID in the table that has no named
  // constant. Data and size are handed on whole, first byte included, as taking the input apart is
  // left to the helper.
  zel::fuzz::RunOrder<CServiceSupportBody>(kIds, data, size);
  // libFuzzer takes 0 as an input that ran and may join the corpus. No result of the order is
  // passed on, since a refused order is an ordinary outcome and not a finding.
  return 0;
}
