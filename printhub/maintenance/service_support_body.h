#pragma once
// The maintenance object of the service engineer's orders (maintenance IDs
// from 1001): reboot, AID permission, door sensor, the guided head
// cleaning and ink drain steps, capping unit, heater, error control, head
// maintenance, head data, sensor reads, movement history, replacement
// dates and the input check. Its end monitor calls the hooks below.
#include <cstddef>
#include <cstdint>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "common/maintenance_info.h"
#include "printhub/maintenance/maintenance_obj.h"

class COperationInfoManager;
class IMachineCtrlIF;

enum : std::int32_t {
  ZELMaintenanceID_SS_RebootPrinter = 1001,
  ZELMaintenanceID_SS_SetAIDPermission = 1002,
  ZELMaintenanceID_SS_SetHeadData = 1003,
  ZELMaintenanceID_SS_PFTilt_PrintPattern = 1004,
  ZELMaintenanceID_SS_HeadTilt_PrintPattern = 1005,
  ZELMaintenanceID_SS_PTiming1_PrintPattern = 1006,
  ZELMaintenanceID_SS_PTiming1_SetPrint = 1007,
  ZELMaintenanceID_SS_PTiming2_PrintPattern = 1008,
  ZELMaintenanceID_SS_PTiming2_SetPrint = 1009,
  ZELMaintenanceID_SS_QualityAdjust_PrintStart = 1010,
  ZELMaintenanceID_SS_QualityAdjust_PrintPattern = 1011,
  ZELMaintenanceID_SS_HeadCleanStart = 1013,
  ZELMaintenanceID_SS_HeadClean_1stDrain = 1014,
  ZELMaintenanceID_SS_HeadClean_1stClean = 1015,
  ZELMaintenanceID_SS_HeadClean_2ndDrain = 1016,
  ZELMaintenanceID_SS_HeadClean_2ndClean = 1017,
  ZELMaintenanceID_SS_HeadClean_Finish = 1018,
  ZELMaintenanceID_SS_InkDrainStart = 1019,
  ZELMaintenanceID_SS_InkDrain_Finish = 1020,
  ZELMaintenanceID_SS_CPUnit_GetCarriageLocate = 1021,
  ZELMaintenanceID_SS_CPUnit_MoveMaintenance = 1022,
  ZELMaintenanceID_SS_CPUnit_MoveHome = 1023,
  ZELMaintenanceID_SS_Calibration_PreChartStart = 1024,
  ZELMaintenanceID_SS_Calibration_PrintPreChart = 1025,
  ZELMaintenanceID_SS_Calibration_CheckChartStart = 1026,
  ZELMaintenanceID_SS_Calibration_PrintCheckChart = 1027,
  ZELMaintenanceID_SS_Calibration_BaseChartStart = 1029,
  ZELMaintenanceID_SS_Calibration_PrintBaseChart = 1030,
  ZELMaintenanceID_SS_InputCheck_GetSensorData = 1031,
  ZELMaintenanceID_SS_OutputCheck_GetSensorData = 1032,
  ZELMaintenanceID_SS_OutputCheck_Motor = 1033,
  ZELMaintenanceID_SS_OutputCheck_AID = 1034,
  ZELMaintenanceID_SS_ClearMovementHistrory = 1035,
  ZELMaintenanceID_SS_ReplacementParts_GetDate = 1036,
  ZELMaintenanceID_SS_ReplacementParts_SetDate = 1037,
  ZELMaintenanceID_SS_ReplacementParts_GetCountInfo = 1038,
  ZELMaintenanceID_SS_ReplacementParts_SetCountInfo = 1039,
  ZELMaintenanceID_SS_CutterAdjust_PrintPattern = 1040,
  ZELMaintenanceID_SS_CutterAdjust_SetData = 1041,
  ZELMaintenanceID_SS_CarriageMotorMeasure = 1042,
  ZELMaintenanceID_SS_PFAdjust_Start = 1047,
  ZELMaintenanceID_SS_PFAdjust_PrintPattern = 1048,
  ZELMaintenanceID_SS_PFAdjust_SetData = 1049,
  ZELMaintenanceID_SS_PFAdjust_Abort = 1050,
  ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern = 1043,
  ZELMaintenanceID_SS_SideLocateAdjust_SetData = 1044,
  ZELMaintenanceID_SS_PFMotorMeasure = 1045,
  ZELMaintenanceID_SS_PFCenterMotorMeasure = 1046,
  ZELMaintenanceID_SS_GetHeaterTemperature = 1051,
  ZELMaintenanceID_SS_PrinterDataSave = 1052,
  ZELMaintenanceID_SS_PrinterDataRestore = 1053,
  ZELMaintenanceID_SS_SetDoorSensor = 1054,
  ZELMaintenanceID_SS_GetColorInfoFile = 1055,
  ZELMaintenanceID_SS_GrayChartPrint = 1057,
  ZELMaintenanceID_SS_PFEX_PrintPattern = 1100,
  ZELMaintenanceID_SS_GetHeadInfo = 1150,
  ZELMaintenanceID_SS_OperateHeater = 1151,
  ZELMaintenanceID_SS_GetCoverSensorInfo = 1160,
  ZELMaintenanceID_SS_HM_Start = 1161,
  ZELMaintenanceID_SS_HM_Abort = 1165,
  ZELMaintenanceID_SS_HeadMaintenanceSequence = 1166,
  ZELMaintenanceID_SS_SetErrorControll = 1167,
  ZELMaintenanceID_SS_SetHeaterControll = 1168,
  ZELMaintenanceID_SS_BeginNotifyPrinterSensorInfo = 1200,
  ZELMaintenanceID_SS_EndNotifyPrinterSensorInfo = 1201,
  ZELMaintenanceID_SS_BeginNotifyHeaterTemperature = 1202,
  ZELMaintenanceID_SS_EndNotifyHeaterTemperature = 1203,
};

// Results of the service-support orders.
inline constexpr int ZELERROR_SS_CARTRIDGE_UNMATCH = -5500;
inline constexpr int ZELERROR_SS_HEADDATA_CONVERT = -5501;
inline constexpr int ZELERROR_SS_HEADDATA_WRITE = -5502;
inline constexpr int ZELERROR_SS_MOTOR_MEASURE = -5511;
inline constexpr int ZELERROR_SS_SYSTEM_VERSION = -5515;
inline constexpr int ZELERROR_SS_NOZZLE_OMISSION = -5514;
inline constexpr int ZELERROR_SS_NO_SORTER = -5516;
inline constexpr int ZELERROR_SS_NO_GRAY_FILE = -5530;

// Sizes of the service-support records.
inline constexpr std::size_t kSSInputCheckRecord = 624;   // 39 entries of 16 bytes
inline constexpr std::size_t kSSOutputCheckRecord = 512;  // 32 entries of 16 bytes
inline constexpr std::size_t kSSHeadInfoRecord = 160;
inline constexpr std::size_t kSSCoverSensorRecord = 48;
inline constexpr std::size_t kSSReplacementPartsRecord = 16;
inline constexpr std::size_t kSSFileNameRecord = 1024;    // 512 UTF-16 characters
inline constexpr std::size_t kSSCountFields = 28;          // the count record's 32-bit fields
inline constexpr std::size_t kSSCountRecord = 4 * kSSCountFields;

// The calibration data of one paper kind: the Standard (quality 1) and the
// Quality (quality 2) file.
struct CCalibrationDataItem {
  std::int32_t paper_kind = -2;
  std::u16string standard, quality;
  void Set(std::int32_t kind, std::int32_t data_type, const std::u16string& path) {
    paper_kind = kind;
    (data_type == 2 ? quality : standard) = path;
  }
};

// The printer-data restore record (tag 7162).
inline constexpr std::size_t kSSRestoreRecord = 1028;
struct SZELSSPrinterDataRestoreInfo {
  char16_t strDataFilePath[512];
  std::uint8_t bRestoreFW;
  std::uint8_t bRestoreNVRAM;
  std::uint8_t bRetainCounterInfo;
  std::uint8_t reserved;
};
static_assert(sizeof(SZELSSPrinterDataRestoreInfo) == kSSRestoreRecord);

class CServiceSupportBody : public CMaintenanceObj {
 public:
  CServiceSupportBody() = default;
  ~CServiceSupportBody() override;

  // Whether this object runs the service-support ID; the others are no
  // order of this engine yet.
  static bool Serves(std::int32_t maintenance_id);

  int DoMaintenance(bool* wait) override;
  // A power cycle that ends with the printer off leaves the heater on.
  void DataSetAbandon(bool printer_off) override;

  // Shared operations and the end monitor's hooks.
  int SetHeaterPowerFlag(bool on);
  int SwitchServiceMode(bool on);
  static int SetDoorSensor(IMachineCtrlIF* mc, bool on);
  int SetUnitDoorSensor(bool on);
  int InkDrainAndClean(IMachineCtrlIF* mc, std::uint32_t mode);
  int ValidateInkCartridge();
  int SetFirstFilling();
  int MoveCappingUnitMaintenance();
  int MoveCappingUnitHome();
  // The heater operated as the 16-byte record of tag 7304 says (mode 1 low
  // heat on, 2 stop).
  int OperateHeater(const std::uint8_t* record);
  // The heater mode on when the record's first byte is set; -1006 when it
  // is 0, which the printer cannot do.
  int SetHeaterControll(const std::uint8_t* record);
  // The upper-door error disabled when the record's first byte is set.
  int SetErrorControll(const std::uint8_t* record);
  // The head maintenance of the mode in the record's first u32.
  int ExecuteHeadMaintenanceSequence(const std::uint8_t* record);
  // Sets the heater power flag by the heater mode (0 off, 1 on, other: as
  // it is), then resets the printer.
  int RebootPrinterLow(IMachineCtrlIF* mc, std::uint32_t heater_mode);
  // The head data file of the request to the printer: the six head IDs
  // checked, written head by head, the print head's replacement date set;
  // the file is deleted whatever the outcome.
  int DoSetDataC();
  // The flagged sensors of the input-check request read into the order's
  // variant, then copied into the reply.
  int DoInputCheckGetSensorData(CZELVariant* reply);
  // Whether the printer reports the sensor (machine control's number) set.
  static int CheckSensor(IMachineCtrlIF* mc, std::int32_t sensor, bool* set);
  // The six head temperatures in the 160-byte head information record.
  int GetHeadInfo(std::uint8_t* record);
  // The count record (28 fields): the printer's counters and the rolls' used
  // paper lengths; written back as a whole (a roll's length only cleared).
  int GetCounterInfo(std::int32_t* record);
  int SetCounterInfo(const std::int32_t* record);
  // The printer's total print count and print count (movement history
  // items 0 and 1).
  int GetMovementHistroryCounterInfo(std::int32_t* total_prints, std::int32_t* prints);
  int SetMovementHistroryCounterInfo(std::int32_t total_prints, std::int32_t prints);

  // The adjustment pattern prints (the module file printed from the paper
  // source, with its back-print lines when the configuration says so) and
  // the adjustment values that follow them.
  int PatternPrint(std::int32_t id, bool* wait);
  int PrintPatternFile(std::uint32_t module, std::int32_t source, std::int32_t length, bool back_print);
  bool LejFitted();
  int PTiming1_SetPrint();
  int PTiming2_SetPrint();
  int CutterAdjust_SetData();
  int SideLocateAdjust_SetData();

  // Adjustment and calibration data written to the printer (through the
  // update document of the printer's install programs) and installed on
  // this PC; backup also copies them into the printer-data backup folder.
  int WriteDataBRS(std::int32_t paper_kind, const std::u16string& path, bool backup);
  int WriteDataBRSFlash(std::int32_t media, const std::u16string& path);
  int WriteDataSHM(const std::u16string& path, bool backup);
  int WriteDataGray(const std::u16string& path, std::int32_t paper_kind, std::int32_t quality, bool backup);
  void ClearCalibrationTable() { m_Calibration.clear(); }
  void SetCalibrationItem(std::int32_t paper_kind, std::int32_t data_type, const std::u16string& path);
  const std::map<std::int32_t, CCalibrationDataItem>& CalibrationTable() const { return m_Calibration; }
  int WriteDataCBForDriver(bool backup);
  int WriteDataCBForDriverCore(const std::u16string& path, std::int32_t paper_kind, std::int32_t data_type,
                               bool backup);
  int WriteDataCBToFlash(bool backup);
  int WriteDataCBToFlashCore(const std::u16string& standard, const std::u16string& quality, std::int32_t paper_kind,
                             bool backup);
  // The backed-up calibration data of every paper kind, for the driver
  // (type-1 backups) or the flash memory (type-3 backups).
  int RestorePrinterDataColorBaseData(bool for_driver);
  // The installed gray file of the request's paper kind and quality
  // (-5530 when there is none), and a received one installed and backed up.
  int GetColorInfoFile(std::u16string* path);
  // The start of a calibration chart: the printer woken and its all-head
  // nozzle check started.
  int CalibrationStartCommon();
  int ExecuteAID();
  // The next print job marked as a calibration (or gray) chart and watched
  // for this order; the base and check charts also get their temporary
  // colour-info file. A failure takes the mark off again.
  int PrintChart(std::int32_t id);
  // The chart mark off and the status monitor back to its normal handler.
  void EndChartPrinting(bool gray);
  int CopyNormalToTemporaryCalibrationColorInfoDataFiles(std::int32_t paper_kind, std::int32_t quality);
  int CopyTemporaryCalibrationColorInfoDataFiles(const std::u16string& path, std::int32_t paper_kind,
                                                 std::int32_t quality);
  int RemoveTemporaryCalibrationColorInfoDataFiles();
  // The calibration data of the request installed for the driver (and
  // backed up); the flash step writes them to the printer; the received
  // files go at the end.
  int Calibration_SetData();
  int Calibration_SetDataToFlashMemory();
  int RemoveCBInnerDataTemporaryFiles();
  // The target of the calibration request: 2 also writes the flash memory.
  int CalibrationTarget(std::int32_t* target);
  // The data steps of the quality (correction table) and paper-feed
  // (head-shading) adjustments; the heater goes on again and the received
  // file goes whatever comes of them.
  int QualityAdjust_SetData();
  int PFAdjust_SetData();
  int WriteDataSHMDC(std::int32_t paper_kind, std::int32_t width_class, std::int32_t source, std::int32_t dc);
  int PFEXAdjust_SetNVRAMValue(std::int32_t paper_kind, std::int32_t width_class, std::int32_t value);
  int PFEXAdjust_GetNVRAMValue(std::int32_t paper_kind, std::int32_t width_class, std::int32_t* value);
  static int PFEXAdjust_GetNVRAMAdjustValue(std::int32_t index, std::int32_t* value);
  // The paper-feed extra pattern of a paper source, magazine code (its width
  // class) and paper out (2 with the long-paper unit, else 0): its module ID
  // and print length. -1007 when the table has no row for them.
  static int PFEXAdjust_GetPrnFileInfo(std::int32_t paper_source, std::uint16_t magazine_code, std::int32_t paper_out,
                                       std::uint32_t* module, std::int32_t* length);
  // The paper-feed extra value of the request added to the printer's for
  // every media the adjustment influences.
  int PFEX_SetData();
  // The head-shading adjust mode of the printer (0x40036).
  int SetPFSHMMode(bool on);
  int SetColorInfoFile();
  // The file of a paper kind, quality and file type of the media property
  // table, installed or (backup) in the printer-data backup folder; empty
  // when the table names none.
  std::u16string PrintQualityFile(std::int32_t paper_kind, std::int32_t quality, std::int32_t file_type, bool backup);
  // Whether a data file is there; a data file copied to its place, the
  // place's folder made first.
  static bool DataFileExists(const std::u16string& path);
  static int CopyIntoPlace(const std::u16string& source, const std::u16string& target);
  // A received data file installed as the file of its paper kind, quality
  // and file type; with backup also copied to the backup folder and its
  // maintenance information entry written. -1012 when it is missing.
  // backup_text, when given, traces the installed file and its backup.
  int InstallDataFile(const char* method, const std::u16string& source, std::int32_t paper_kind, std::int32_t quality,
                      std::int32_t file_type, std::int32_t maintenance_id, bool backup,
                      const char* backup_text = nullptr);

  // Printer-data save and restore. The steps share one work folder for
  // every printer of this PC: a process-wide lock keeps them apart.
  int BackupNVRAMData();
  int PreparePrinterDataFolder(std::u16string* path);
  int RemovePrinterDataWorkFolder();
  int SavePrinterData(std::u16string* archive);
  int RestorePrinterDataPre();
  int RestorePrinterDataMain();
  int CopyPDRestoreTemporaryToBackup();
  int ValidateExtractFilesPDRestore();
  int ValidateSystemVersionPDRestore();
  int WriteDataFW(const std::u16string& path, bool fail_if_missing);
  int WriteDataNVRAMAll(const std::u16string& path, bool fail_if_missing);
  int WriteDataFW_NVRAMLow(const std::u16string& path, bool firmware, bool fail_if_missing);
  int RestorePrinterDataMaintenanceInfo();
  static std::u16string PrinterDataWorkFolder();

  int DataSetPrepare() override;
  int DataSetWrite() override;
  int DataSetFinish(const PSPrinterStatus& record, CZELVariant* reply, bool* with_reply) override;
  void DataSetNotified() override;

 private:
  int Run(std::int32_t id, IMachineCtrlIF* mc, bool* wait);
  int SetAIDPermission();
  int SetAIDPermissionFlag(IMachineCtrlIF* mc, bool permitted);
  int SetDoorSensorOrder(IMachineCtrlIF* mc);
  int DrainStep(IMachineCtrlIF* mc, std::uint32_t mode, bool* wait);
  int SetHeadData(IMachineCtrlIF* mc, const std::u16string& path);
  int GetInputSensorData(IMachineCtrlIF* mc);
  int GetCoverSensorOrder();
  int ClearMovementHistory(IMachineCtrlIF* mc);
  int ReplacementPartsDate(IMachineCtrlIF* mc, bool set);
  int ReplacementParts_GetCountInfo(bool* wait);
  int ReplacementParts_SetCountInfo(bool* wait);
  int CounterManagers(IMachineCtrlIF** mc, COperationInfoManager** operation);
  // The request's data when it carries the tag and holds `need` bytes.
  const std::uint8_t* RequestRecord(std::uint32_t tag, std::size_t need);
  // A file of the printer-data backup folder by name, in the folder or in
  // the extracted backup.
  struct BackupFile {
    std::u16string name;   // file name
    const char* word;      // trace word
    std::int32_t kind;     // paper kind; -1 for the per-printer files
  };
  std::vector<BackupFile> BackupFiles();
  std::u16string SerialNo();
  int SendAdjustData(std::uint64_t media_code, std::int32_t kind, const std::u16string& first,
                     const std::u16string& second);
  int MediaCodeOf(std::int32_t paper_kind, std::uint64_t* code);

  // The paper-feed head-shading pattern: adjust mode on for the print.
  int PFAdjustPrintPattern();
  // The media the adjustment of an ID influences for a paper kind (at most
  // five).
  int InfluencedMedia(std::int32_t id, std::int32_t paper_kind, std::vector<std::int32_t>* media);

  std::map<std::int32_t, CCalibrationDataItem> m_Calibration;
  std::u16string m_strTemporaryColorInfo;
  SZELSSPrinterDataRestoreInfo m_stPDRestoreInfo{};
  // Held from the archive's making until its work folder is gone.
  std::unique_lock<std::mutex> m_PDLock;
};
