#pragma once
// Packs and unpacks maintenance records: a 24-byte header naming the
// printer, the maintenance and the information carried, then the
// information's bytes. A request variant carries the whole record as one
// element; a maintenance-information variant carries only the information.
#include <cstddef>
#include <cstdint>

class CZELVariant;

// Header of a maintenance record (little-endian wire format).
struct ZELMaintenanceHeader {
  std::uint32_t total_size;  // 24 + information size, rounded up to 4
  std::uint32_t reserved;
  std::int32_t maintenance_id;
  std::int32_t printer_number;
  std::uint32_t info_tag;
  std::int32_t result;
};
static_assert(sizeof(ZELMaintenanceHeader) == 24);
static_assert(offsetof(ZELMaintenanceHeader, info_tag) == 16);
static_assert(offsetof(ZELMaintenanceHeader, result) == 20);

// Request tags of records without information.
inline constexpr std::uint32_t kMaintenanceRequestHeaderOnly = 7126;
inline constexpr std::uint32_t kMaintenanceRequestHeaderOnlyIn = 7125;

// Named information tags.
enum : std::uint32_t {
  ZELTag_Maintenance_BackPrintThickness = 7102,
  ZELTag_Maintenance_TestBackPrint = 7103,
  ZELTag_Maintenance_EcoSetting = 7105,
  ZELTag_Maintenance_BuzzerMode = 7106,
  ZELTag_Maintenance_PrintQuality = 7108,
  ZELTag_Maintenance_PaperRemain = 7110,
  ZELTag_Maintenance_FillUpInk = 7111,
  ZELTag_Maintenance_CheckNozzle = 7112,
  ZELTag_Maintenance_PrintNozzleCheckPattern = 7113,
  ZELTag_Maintenance_HeadCleaning = 7114,
  ZELTag_Maintenance_AIDMode = 7115,
  ZELTag_Maintenance_MoistureControlUnit = 7118,
  ZELTag_Maintenance_SorterUnit = 7119,
  ZELTag_Maintenance_SoftwareUpdateType = 7122,
  ZELTag_Maintenance_FlashRomDataType = 7123,
  ZELTag_Maintenance_OverstackPreventionBuzzer = 7124,
  ZELTag_Maintenance_SS_AIDPermission = 7141,
  ZELTag_Maintenance_SS_PTiming1_PrintPattern = 7143,
  ZELTag_Maintenance_SS_PTiming1_Info = 7144,
  ZELTag_Maintenance_SS_PTiming2_Info = 7145,
  ZELTag_Maintenance_SS_Calibration_PrintChartInfo = 7148,
  ZELTag_Maintenance_SS_CalibrationInfo = 7149,
  ZELTag_Maintenance_SS_InputCheck_SensorInfo = 7151,
  ZELTag_Maintenance_SS_OutputCheck_SensorInfo = 7152,
  ZELTag_Maintenance_SS_ClearMovementHistrory = 7153,
  ZELTag_Maintenance_SS_ReplacementPartsInfo = 7154,
  ZELTag_Maintenance_SS_CountInfo = 7155,
  ZELTag_Maintenance_SS_CutterAdjust_Info = 7156,
  ZELTag_Maintenance_SS_SideLocateAdjustInfo = 7157,
  ZELTag_Maintenance_SS_PFAdjust_DataFile = 7158,
  ZELTag_Maintenance_SS_PrinterDataRestoreInfo = 7162,
  ZELTag_Maintenance_SS_SetDoorSensor = 7163,
  ZELTag_Maintenance_DateFormatInfo = 7200,
  ZELTag_Maintenance_PrinterSettingMode = 7201,
  ZELTag_Maintenance_SS_GrayAdjustChartPrintInfo = 7300,
  ZELTag_Maintenance_SS_ColorInfoFileSetting = 7301,
  ZELTag_Maintenance_SS_PFEX_Info = 7302,
  ZELTag_Maintenance_SS_HeadInfo = 7303,
  ZELTag_Maintenance_SS_HeaterOperateInfo = 7304,
  ZELTag_Maintenance_SS_CoverSensorInfo = 7320,
  ZELTag_Maintenance_SS_ErrorControllInfo = 7321,
  ZELTag_Maintenance_SS_HeadMaintenanceInfo = 7322,
  ZELTag_Maintenance_SS_HeaterControllInfo = 7323,
  ZELTag_Maintenance_SS_PTiming2_PrintPattern = 7444,
  ZELTag_Maintenance_SS_QualityAdjustInfo = 7541,
  ZELTag_Maintenance_SS_PFAdjustInfo = 7542,
};

class CZELMaintenanceParser {
 public:
  CZELMaintenanceParser() = default;
  virtual ~CZELMaintenanceParser() = default;

  // Packs the information (or none) with the printer, maintenance and
  // result into the request variant.
  int BuildRequestInfo(std::int32_t printer_number, std::int32_t maintenance_id, std::int32_t result,
                       const CZELVariant* in_maintenanceInfo, CZELVariant* out_requestInfo);
  // Unpacks a request variant into its header and the information.
  int ParseMaintenanceInfo(const CZELVariant* in_requestInfo, ZELMaintenanceHeader* out_header,
                           CZELVariant* out_maintenanceInfo);

  // Request tag and payload size of an information tag; false when the tag
  // is not listed.
  static bool RequestOfInfoTag(std::uint32_t info_tag, std::uint32_t& request_tag, std::uint32_t& payload);
  // Payload size of a request tag; false when the tag carries no payload or
  // is not listed.
  static bool PayloadOfRequestTag(std::uint32_t request_tag, std::uint32_t& payload);
};
