// The adjustment and calibration data of the service engineer's orders:
// correction tables (BRS), head-shading (SHM) and calibration (CB) data
// written to the printer through its install programs, the driver's
// calibration and gray files installed here, and their backups.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/media_property.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "platform/text.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_unit_ctrl.h"

namespace fs = std::filesystem;
using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kMissingDataFile = -1012;
constexpr std::size_t kColorInfoRecord = 1032;
// The bytes the handler reads: up to the end of the file name.
constexpr std::size_t kQualityAdjustRecord = 52 + 1024;
constexpr std::size_t kPFAdjustRecord = 1080;
constexpr std::size_t kMaxInfluencedMedia = 5;
constexpr std::uint32_t kInstallPrograms[3] = {95, 96, 97};
constexpr std::int32_t kFileTypeBrs = 0, kFileTypeCb = 1, kFileTypeCbFlash = 3, kFileTypeShm = 4, kFileTypeGray = 5;
constexpr std::int32_t kAdjustKindShm = 0, kAdjustKindCb = 1, kAdjustKindBrs = 2;

std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }


void PutPath(char16_t* field, const std::u16string& path) {
  const std::size_t n = std::min(path.size(), kAdjustPathChars - 1);
  std::memcpy(field, path.data(), n * sizeof(char16_t));
  field[n] = u'\0';
}

bool Exists(const std::u16string& path) { return CServiceSupportBody::DataFileExists(path); }

}  // namespace

bool CServiceSupportBody::DataFileExists(const std::u16string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(zel::ToUtf8(path)), ec);
}

int CServiceSupportBody::CopyIntoPlace(const std::u16string& source, const std::u16string& target) {
  if (target.empty()) return zel::ZELERROR_PARAMETER;
  std::error_code ec;
  fs::create_directories(fs::path(U8(target)).parent_path(), ec);
  return CopyFileUtil(source.c_str(), target.c_str());
}

std::u16string CServiceSupportBody::SerialNo() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  char16_t serial[16] = {};
  if (!unit || unit->GetPrinterSerialNoString(serial) != ZELERROR_NO_ERROR) return {};
  return zel::U16Field(serial, 16);
}

std::u16string CServiceSupportBody::PrintQualityFile(std::int32_t paper_kind, std::int32_t quality,
                                                     std::int32_t file_type, bool backup) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  PrintQualityMode* media = unit ? unit->GetPrintQualityMode() : nullptr;
  if (!media) return {};
  const std::u16string serial = SerialNo();
  if (backup) {
    // The BRS backup keeps the flash form's name; the others their own.
    return CPrintServerConfig::get().GetFlashBackupFilePath(media, paper_kind, quality, serial.c_str(), file_type);
  }
  MediaFileProperty property;
  std::memset(&property, 0, sizeof property);
  if (media->GetFileProperty(paper_kind, quality, file_type, serial.c_str(), property) != ZELERROR_NO_ERROR) return {};
  return zel::U16Field(property.path, kMediaFilePathChars);
}

int CServiceSupportBody::MediaCodeOf(std::int32_t paper_kind, std::uint64_t* code) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  PrintQualityMode* media = unit ? unit->GetPrintQualityMode() : nullptr;
  if (!media || !code) return zel::ZELERROR_UNKNOWN;
  return media->ConvertMediaID(static_cast<std::uint64_t>(static_cast<std::int64_t>(paper_kind)), *code, false);
}

int CServiceSupportBody::SendAdjustData(std::uint64_t media_code, std::int32_t kind, const std::u16string& first,
                                        const std::u16string& second) {
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    auto record = std::make_unique<SZELMCAdjustDataUpdateInfo>();
    std::memset(record.get(), 0, sizeof *record);
    record->value = media_code;
    record->kind = kind;
    for (std::size_t i = 0; i < 3; ++i) {
      char16_t program[kZELPathChars] = {};
      ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, kInstallPrograms[i], 1, program));
      PutPath(record->install_program[i], zel::U16Field(program, kZELPathChars));
    }
    PutPath(record->data_file, first);
    PutPath(record->second_data_file, second);
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_AdjustDataUpdateInfo, static_cast<int>(sizeof *record), 1, record.get()));
    return mc->Request(ZEL_MC_REQ_FA_SET_ADJUSTDATA, &in, &out);
  });
}

int CServiceSupportBody::InfluencedMedia(std::int32_t id, std::int32_t paper_kind, std::vector<std::int32_t>* out) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(out != nullptr, zel::ZELERROR_PARAMETER);
    out->clear();
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    PrintQualityMode* media = unit ? unit->GetPrintQualityMode() : nullptr;
    ZEL_CHECK(media != nullptr, zel::ZELERROR_UNKNOWN);
    std::uint32_t count = 0;
    ZEL_CHECK_OK(media->GetInfluenceMediaNum(id, paper_kind, count));
    if (count == 0) return static_cast<int>(ZELERROR_NO_ERROR);
    std::vector<std::int32_t> all(count);
    ZEL_CHECK_OK(media->GetInfluenceMedia(id, paper_kind, count, all.data()));
    if (all.size() > kMaxInfluencedMedia) all.resize(kMaxInfluencedMedia);
    *out = std::move(all);
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::WriteDataBRS(std::int32_t paper_kind, const std::u16string& path, bool backup) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataBRS";
  return zel::ZelGuard([&]() -> int {
    if (!Exists(path)) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - WriteDataBRS() write data file not found.[%s]", U8(path).c_str());
      return kMissingDataFile;
    }
    auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
    ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
    std::vector<std::int32_t> influenced;
    ZEL_CHECK_OK(InfluencedMedia(ZELMaintenanceID_SS_QualityAdjust_SetData, paper_kind, &influenced));
    ZEL_TRACE_MSG(kMethod, "SSS$ - WriteDataBRS InfluenceMediaNum[%d] PaperKind[%d]",
                  static_cast<int>(influenced.size()), paper_kind);
    for (std::int32_t m : influenced) ZEL_CHECK_OK(WriteDataBRSFlash(m, path));
    for (std::int32_t m : influenced) {
      const std::u16string target = PrintQualityFile(m, 1, kFileTypeBrs, false);
      ZEL_CHECK_OK(CopyIntoPlace(path, target));
      ZEL_TRACE_MSG(kMethod, "SSS$ - BRS File To BryceFolder.[%s] -> [%s]", U8(path).c_str(), U8(target).c_str());
      if (backup) ZEL_CHECK_OK(unit->BackupBrsData(m, 1));
      ZEL_CHECK_OK(unit->ExpandBrsData(target));
      ZEL_TRACE_MSG(kMethod, "SSS$ - BRS Datafile Unarchive Success.[%s]", U8(target).c_str());
    }
    if (backup)
      for (std::int32_t m : influenced) ZEL_CHECK_OK(UpdateMaintenanceInfo(ZELMaintenanceID_SS_QualityAdjust_SetData, m, 1, 0, 0));
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::WriteDataBRSFlash(std::int32_t media, const std::u16string& path) {
  std::uint64_t code = 0;
  int nErrCode = MediaCodeOf(media, &code);
  if (nErrCode == ZELERROR_NO_ERROR) nErrCode = SendAdjustData(code, kAdjustKindBrs, path, {});
  ZEL_TRACE_MSG("CServiceSupportBody::WriteDataBRSFlash",
                "SSS$ - BRS data To MC. in_ePaperKind[%d] / in_strDataFilePath[%s] / nErrCode[%d]", media,
                U8(path).c_str(), nErrCode);
  return nErrCode;
}

int CServiceSupportBody::WriteDataSHM(const std::u16string& path, bool backup) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataSHM";
  return zel::ZelGuard([&]() -> int {
    if (!Exists(path)) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - WriteDataSHM() write data file not found.[%s]", U8(path).c_str());
      return kMissingDataFile;
    }
    const int nErrCode = SendAdjustData(0, kAdjustKindShm, path, {});
    ZEL_TRACE_MSG(kMethod, "SSS$ - SHM data To MC. nErrCode[%d]", nErrCode);
    ZEL_CHECK_OK(nErrCode);
    if (backup) {
      auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
      ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
      ZEL_CHECK_OK(unit->BackupShmData(path, 0, 1));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::InstallDataFile(const char* method, const std::u16string& source, std::int32_t paper_kind,
                                         std::int32_t quality, std::int32_t file_type, std::int32_t maintenance_id,
                                         bool backup, const char* backup_text) {
  return zel::ZelGuard([&]() -> int {
    if (!Exists(source)) {
      ZEL_TRACE_MSG(method, "SSS$ -  Not found file. in_strDataFilePath[%s]", U8(source).c_str());
      return kMissingDataFile;
    }
    const std::u16string target = PrintQualityFile(paper_kind, quality, file_type, false);
    ZEL_CHECK_OK(CopyIntoPlace(source, target));
    if (backup) {
      const std::u16string copy = PrintQualityFile(paper_kind, quality, file_type, true);
      ZEL_CHECK_OK(CopyIntoPlace(source, copy));
      if (backup_text) ZEL_TRACE_MSG(method, backup_text, U8(target).c_str(), U8(copy).c_str());
      ZEL_CHECK_OK(UpdateMaintenanceInfo(maintenance_id, paper_kind, quality, 0, 0));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::WriteDataGray(const std::u16string& path, std::int32_t paper_kind, std::int32_t quality,
                                       bool backup) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataGray";
  ZEL_TRACE_MSG(kMethod, "SSS$ PaperKind[%x], Quality[%d], Path[%s]", paper_kind, quality,
                U8(PrintQualityFile(paper_kind, quality, kFileTypeGray, false)).c_str());
  return InstallDataFile(kMethod, path, paper_kind, quality, kFileTypeGray, 1056, backup,
                         "SSS$ Gray Backup. [%s]->[%s]");
}

void CServiceSupportBody::SetCalibrationItem(std::int32_t paper_kind, std::int32_t data_type,
                                             const std::u16string& path) {
  m_Calibration[paper_kind].Set(paper_kind, data_type, path);
}

int CServiceSupportBody::WriteDataCBForDriver(bool backup) {
  for (const auto& [kind, item] : m_Calibration) {
    if (!item.standard.empty()) {
      const int nErrCode = WriteDataCBForDriverCore(item.standard, kind, 1, backup);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    }
    if (!item.quality.empty()) {
      const int nErrCode = WriteDataCBForDriverCore(item.quality, kind, 2, backup);
      if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
    }
  }
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::WriteDataCBForDriverCore(const std::u16string& path, std::int32_t paper_kind,
                                                  std::int32_t data_type, bool backup) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataCBForDriverCore";
  ZEL_TRACE_MSG(kMethod, "SSS$ -        in_strDataFilePath[%s]", U8(path).c_str());
  ZEL_TRACE_MSG(kMethod, "SSS$ -        in_ePaperKind[%d]", paper_kind);
  ZEL_TRACE_MSG(kMethod, "SSS$ -        in_eDataType[%d]", data_type);
  ZEL_TRACE_MSG(kMethod, "SSS$ -        in_bBackup[%d]", backup ? 1 : 0);
  ZEL_TRACE_MSG(kMethod, "SSS$ - ----------------------------------------");
  return InstallDataFile(kMethod, path, paper_kind, data_type, kFileTypeCb, 1028, backup);
}

int CServiceSupportBody::WriteDataCBToFlash(bool backup) {
  for (const auto& [kind, item] : m_Calibration) {
    const int nErrCode = WriteDataCBToFlashCore(item.standard, item.quality, kind, backup);
    if (nErrCode != ZELERROR_NO_ERROR) return nErrCode;
  }
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::WriteDataCBToFlashCore(const std::u16string& standard, const std::u16string& quality,
                                                std::int32_t paper_kind, bool backup) {
  static constexpr const char* kMethod = "CServiceSupportBody::WriteDataCBToFlashCore";
  return zel::ZelGuard([&]() -> int {
    const bool has_standard = Exists(standard), has_quality = Exists(quality);
    if (has_standard)
      ZEL_TRACE_MSG(kMethod, "SSS$ - in_ePaperKind[%d] in_strDataFilePathStandard[%s]", paper_kind, U8(standard).c_str());
    if (has_quality)
      ZEL_TRACE_MSG(kMethod, "SSS$ - in_ePaperKind[%d] in_strDataFilePathQuality[%s]", paper_kind, U8(quality).c_str());
    if (has_standard || has_quality) {
      std::uint64_t code = 0;
      int nErrCode = MediaCodeOf(paper_kind, &code);
      if (nErrCode == ZELERROR_NO_ERROR)
        nErrCode = SendAdjustData(code, kAdjustKindCb, has_standard ? standard : std::u16string(),
                                  has_quality ? quality : std::u16string());
      ZEL_TRACE_MSG(kMethod, "SSS$ - CB data To MC. in_ePaperKind[%d] Standard[%d] Quality[%d] nErrCode[%d]",
                    paper_kind, has_standard ? 1 : 0, has_quality ? 1 : 0, nErrCode);
      ZEL_CHECK_OK(nErrCode);
    }
    if (backup) {
      for (auto [exists, path, type] : {std::tuple{has_standard, &standard, 1}, std::tuple{has_quality, &quality, 2}}) {
        if (!exists) continue;
        ZEL_CHECK_OK(CopyIntoPlace(*path, PrintQualityFile(paper_kind, type, kFileTypeCbFlash, true)));
      }
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::RestorePrinterDataColorBaseData(bool for_driver) {
  return zel::ZelGuard([&]() -> int {
    ClearCalibrationTable();
    for (std::int32_t kind = 0; kind <= 0x40; kind += 0x10) {
      for (std::int32_t type = 1; type <= 2; ++type) {
        const std::u16string path = PrintQualityFile(kind, type, for_driver ? kFileTypeCb : kFileTypeCbFlash, true);
        if (Exists(path)) SetCalibrationItem(kind, type, path);
      }
    }
    return for_driver ? WriteDataCBForDriver(false) : WriteDataCBToFlash(false);
  });
}

int CServiceSupportBody::GetColorInfoFile(std::u16string* path) {
  static constexpr const char* kMethod = "CServiceSupportBody::GetColorInfoFile";
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(path != nullptr, zel::ZELERROR_PARAMETER);
    path->clear();
    CZELVariant* request = GetRequest();
    ZEL_CHECK(request && request->GetTag() == ZELTag_Maintenance_SS_ColorInfoFileSetting, zel::ZELERROR_PARAMETER);
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_ColorInfoFileSetting, kColorInfoRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::int32_t quality = 0, kind = 0;
    std::memcpy(&quality, record, 4);
    std::memcpy(&kind, record + 4, 4);
    const std::u16string gray = PrintQualityFile(kind, quality, kFileTypeGray, false);
    ZEL_TRACE_MSG(kMethod, "SSS$ PaperKind[%x], Quality[%d], GrayPath[%s]", kind, quality, U8(gray).c_str());
    if (!Exists(gray)) {
      ZEL_TRACE_MSG(kMethod, "SSS$ - NotFound GrayFile[%s]", U8(gray).c_str());
      return ZELERROR_SS_NO_GRAY_FILE;
    }
    *path = gray;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::SetColorInfoFile() {
  static constexpr const char* kMethod = "CServiceSupportBody::SetColorInfoFile";
  std::u16string path;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    ZEL_CHECK(request && request->GetTag() == ZELTag_Maintenance_SS_ColorInfoFileSetting, zel::ZELERROR_PARAMETER);
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_ColorInfoFileSetting, kColorInfoRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::int32_t quality = 0, kind = 0;
    std::memcpy(&quality, record, 4);
    std::memcpy(&kind, record + 4, 4);
    char16_t name[512];
    std::memcpy(name, record + 8, sizeof name);
    ZEL_CHECK_OK(BuildWorkFilePath(zel::U16Field(name, 512).c_str(), &path));
    ZEL_TRACE_MSG(kMethod, "SSS$ - SetColorInfoFile(). strColorInfoFile[%s]", U8(path).c_str());
    return WriteDataGray(path, kind, quality, true);
  });
  // The received file goes, whatever came of it.
  if (Exists(path)) RemoveFileUtil(path.c_str());
  return nErrCode;
}

int CServiceSupportBody::QualityAdjust_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::QualityAdjust_SetData";
  std::u16string path;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_QualityAdjustInfo, kQualityAdjustRecord);
    if (!record) {
      ZEL_TRACE_CHECK("NULL != pstQualityAdjustInfo", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    const auto kind = static_cast<std::int32_t>(static_cast<std::int8_t>(record[11]));
    char16_t name[512];
    std::memcpy(name, record + 52, sizeof name);
    ZEL_CHECK_OK(BuildWorkFilePath(zel::U16Field(name, 512).c_str(), &path));
    ZEL_TRACE_MSG(kMethod, "ePaperKind[%d] / strAdjustFile[%s]", kind, U8(path).c_str());
    return WriteDataBRS(kind, path, true);
  });
  // The heater back on and the received file gone, whatever came of it.
  SetHeaterPowerFlag(true);
  if (Exists(path)) RemoveFileUtil(path.c_str());
  return nErrCode;
}

int CServiceSupportBody::WriteDataSHMDC(std::int32_t paper_kind, std::int32_t width_class, std::int32_t source,
                                        std::int32_t dc) {
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    std::uint64_t code = 0;
    ZEL_CHECK_OK(MediaCodeOf(paper_kind, &code));
    const std::int32_t record[6] = {static_cast<std::int32_t>(static_cast<std::uint32_t>(code)),
                                    static_cast<std::int32_t>(static_cast<std::uint32_t>(code >> 32)), width_class,
                                    source, dc, 0};
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_WidthSourceData, sizeof record, 1, record));
    const int nErrCode = mc->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &in, &out);
    ZEL_TRACE_MSG("CServiceSupportBody::WriteDataSHMDC",
                  "SSS$ - WriteDataSHMDC() in_ePaperKind[%d] / in_ePaperWidth[%d] / in_ePaperSourceNo[%d] / in_nDC[%d] / "
                  "nErrCode[%d]",
                  paper_kind, width_class, source, dc, nErrCode);
    return nErrCode;
  });
}

int CServiceSupportBody::PFEXAdjust_SetNVRAMValue(std::int32_t paper_kind, std::int32_t width_class,
                                                  std::int32_t value) {
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    std::uint64_t code = 0;
    ZEL_CHECK_OK(MediaCodeOf(paper_kind, &code));
    const std::int32_t record[6] = {static_cast<std::int32_t>(static_cast<std::uint32_t>(code)),
                                    static_cast<std::int32_t>(static_cast<std::uint32_t>(code >> 32)), width_class, 0,
                                    value, 0};
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_WidthData, sizeof record, 1, record));
    const int nErrCode = mc->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &in, &out);
    ZEL_TRACE_MSG("CServiceSupportBody::PFEXAdjust_SetNVRAMValue",
                  "SSS$ - PFEXAdjust_SetNVRAMValue ePaperKind[%d] ePaperWidth[%d] nValue[%d] nErrCode[%d]", paper_kind,
                  width_class, value, nErrCode);
    return nErrCode;
  });
}

int CServiceSupportBody::PFAdjust_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::PFAdjust_SetData";
  std::u16string path;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PFAdjustInfo, kPFAdjustRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::int32_t dc = 0, width = 0;
    std::memcpy(&dc, record + 1076, 4);
    std::memcpy(&width, record + 16, 4);
    const auto kind = static_cast<std::int32_t>(static_cast<std::int8_t>(record[11]));
    char16_t name[512];
    std::memcpy(name, record + 52, sizeof name);
    ZEL_CHECK_OK(BuildWorkFilePath(zel::U16Field(name, 512).c_str(), &path));
    ZEL_TRACE_MSG(kMethod, "SSS$ - SZELPFAdjustInfo.nDC[%d]", dc);
    ZEL_TRACE_MSG(kMethod, "SSS$ - SZELPFAdjustInfo.strAdjustFile[%s]", U8(path).c_str());
    ZEL_TRACE_MSG(kMethod, "SSS$ - SZELPFAdjustInfo.ePaperKind[%d]", kind);
    ZEL_TRACE_MSG(kMethod, "SSS$ - SZELPFAdjustInfo.nPaperWidth[%d]", width);
    // The DC value on both sources of the 8-inch class, the extra values
    // cleared (their results do not count), then the head-shading data.
    ZEL_CHECK_OK(WriteDataSHMDC(0, 0x500, 0, dc));
    ZEL_CHECK_OK(WriteDataSHMDC(0, 0x500, 1, dc));
    for (std::int32_t cls : {0x200, 0x300, 0x400, 0x500, 0x600, 0x800})
      for (std::int32_t k = 0; k <= 0x40; k += 0x10) PFEXAdjust_SetNVRAMValue(k, cls, 0);
    return WriteDataSHM(path, true);
  });
  SetHeaterPowerFlag(true);
  if (Exists(path)) RemoveFileUtil(path.c_str());
  return nErrCode;
}
