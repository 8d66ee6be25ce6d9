// Regular maintenance orders from an operator PC (IDs 1 to 999) through the
// maintenance body's operation, on a printer unit that has no printer
// behind it: every order reads its record only as far as it holds, and
// ends with a result code. Input as in maintenance_unit.h.
#include "fuzz/maintenance_unit.h"
#include "printhub/maintenance/maintenance_body.h"

namespace {

// The IDs the operation knows, and one it answers at once.
constexpr std::int32_t kIds[] = {
    ZELMaintenanceID_ExecuteCheckup, ZELMaintenanceID_MechanismShutDown, ZELMaintenanceID_SystemShutDown,
    ZELMaintenanceID_ClearCutCount, ZELMaintenanceID_SetPrinterName, ZELMaintenanceID_SetInstallDate,
    ZELMaintenanceID_GetBackPrintThickness, ZELMaintenanceID_SetBackPrintThickness, ZELMaintenanceID_TestBackPrint,
    ZELMaintenanceID_SetEcoSetting, ZELMaintenanceID_SetBuzzerMode, ZELMaintenanceID_SetSettingByte,
    ZELMaintenanceID_SetPrintQuality, ZELMaintenanceID_ClearReply, ZELMaintenanceID_SetPaperRemain,
    ZELMaintenanceID_InvalidRequest, ZELMaintenanceID_AutomaticHeadCleaning, ZELMaintenanceID_CheckNozzle,
    ZELMaintenanceID_PrintNozzleCheckPattern, ZELMaintenanceID_HeadCleaningNormal,
    ZELMaintenanceID_HeadCleaningStrong, ZELMaintenanceID_SetAIDMode, ZELMaintenanceID_GetWorkingRecordFile,
    ZELMaintenanceID_SetMoistureControlUnit, ZELMaintenanceID_SetSorterUnit, ZELMaintenanceID_ReceiveUpdateArchive,
    ZELMaintenanceID_ReceiveSoftVersionFile, ZELMaintenanceID_SoftwareUpdate, ZELMaintenanceID_FirmwareUpdate,
    ZELMaintenanceID_GetSoftVersionFilePath, ZELMaintenanceID_SystemShutDownSS, ZELMaintenanceID_GetFlashRomDataFile,
    ZELMaintenanceID_GetFatalErrorCode, ZELMaintenanceID_UpdateInstallVersion, ZELMaintenanceID_SetDateFormat,
    ZELMaintenanceID_SetOverstackPreventionBuzzer, ZELMaintenanceID_HeadCleaningStrongEX,
    ZELMaintenanceID_SetLongPrintMessage, ZELMaintenanceID_GetLongPrintMessage, ZELMaintenanceID_DriverUpdate,
    ZELMaintenanceID_AIDNozzleCheck, ZELMaintenanceID_SetLongPrintSpeed, ZELMaintenanceID_GetLongPrintSpeed, 500};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zel::fuzz::RunOrder<CMaintenanceBody>(kIds, data, size);
  return 0;
}
