// The calibration and gray charts of the service engineer (printed by the
// operator PC as ordinary jobs, watched here) and the calibration data that
// follow them: installed for the driver and written to the printer's flash
// memory.
#include <cstring>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "platform/text.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr int kMissingDataFile = -1012;
constexpr std::size_t kChartRecord = 2112;
constexpr std::size_t kChartNameOffset = 56;
constexpr std::size_t kCalibrationRecord = 10324;
constexpr std::size_t kCalibrationEntries = 10;
constexpr std::size_t kCalibrationEntry = 1032;
constexpr std::size_t kNameChars = 512;
constexpr std::int32_t kFileTypeCb = 1, kFileTypeCbChart = 2;

std::string U8(const std::u16string& s) { return zel::ToUtf8(s); }

bool Exists(const std::u16string& path) { return CServiceSupportBody::DataFileExists(path); }

std::u16string NameAt(const std::uint8_t* record, std::size_t offset) {
  char16_t name[kNameChars];
  std::memcpy(name, record + offset, sizeof name);
  return zel::U16Field(name, kNameChars);
}

}  // namespace

int CServiceSupportBody::PrintChart(std::int32_t id) {
  static constexpr const char* kMethod = "CServiceSupportBody::PrintChart";
  const bool gray = id == ZELMaintenanceID_SS_GrayChartPrint;
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  if (!unit) return zel::ZELERROR_UNKNOWN;
  // The operator PC's next job is this order's chart.
  if (gray)
    unit->SetGrayChartPrinting(true);
  else
    unit->SetCBChartPrinting(true);
  if (CStatusMonitor* monitor = unit->GetStatusMonitor()) monitor->SelectEventHandler(1);
  ZEL_TRACE_MSG(kMethod, "SSS$ - Chart printing marked. ID[%d]", id);
  if (id != ZELMaintenanceID_SS_Calibration_PrintBaseChart && id != ZELMaintenanceID_SS_Calibration_PrintCheckChart)
    return ZELERROR_NO_ERROR;
  std::u16string work;
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_Calibration_PrintChartInfo, kChartRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    std::int32_t quality = 0;
    std::memcpy(&quality, record, sizeof quality);
    const auto kind = static_cast<std::int32_t>(static_cast<std::int8_t>(record[15]));
    if (id == ZELMaintenanceID_SS_Calibration_PrintBaseChart)
      return CopyNormalToTemporaryCalibrationColorInfoDataFiles(kind, quality);
    ZEL_CHECK_OK(BuildWorkFilePath(NameAt(record, kChartNameOffset).c_str(), &work));
    return CopyTemporaryCalibrationColorInfoDataFiles(work, kind, quality);
  });
  // The received file goes, whatever came of it.
  if (Exists(work)) RemoveFileUtil(work.c_str());
  if (nErrCode != ZELERROR_NO_ERROR) {
    RemoveTemporaryCalibrationColorInfoDataFiles();
    EndChartPrinting(gray);
  }
  return nErrCode;
}

void CServiceSupportBody::EndChartPrinting(bool gray) {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  if (!unit) return;
  if (gray)
    unit->SetGrayChartPrinting(false);
  else
    unit->SetCBChartPrinting(false);
  if (CStatusMonitor* monitor = unit->GetStatusMonitor()) monitor->SelectEventHandler(0);
}

int CServiceSupportBody::CopyNormalToTemporaryCalibrationColorInfoDataFiles(std::int32_t paper_kind,
                                                                            std::int32_t quality) {
  static constexpr const char* kMethod = "CServiceSupportBody::CopyNormalToTemporaryCalibrationColorInfoDataFiles";
  return zel::ZelGuard([&]() -> int {
    ZEL_TRACE_MSG(kMethod, "SSS$ in_ePaperKind[%d] / in_eQualityType[%d]", paper_kind, quality);
    const std::u16string normal = PrintQualityFile(paper_kind, quality, kFileTypeCb, false);
    const std::u16string chart = PrintQualityFile(paper_kind, quality, kFileTypeCbChart, false);
    ZEL_CHECK_OK(CopyIntoPlace(normal, chart));
    m_strTemporaryColorInfo = chart;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::CopyTemporaryCalibrationColorInfoDataFiles(const std::u16string& path,
                                                                    std::int32_t paper_kind, std::int32_t quality) {
  static constexpr const char* kMethod = "CServiceSupportBody::CopyTemporaryCalibrationColorInfoDataFiles";
  return zel::ZelGuard([&]() -> int {
    ZEL_TRACE_MSG(kMethod, "SSS$ - CopyTemporaryCalibrationColorInfoDataFiles()");
    ZEL_TRACE_MSG(kMethod, "SSS$ in_strTemporaryColorDataFile[%s] / in_ePaperKind[%d] / in_eQualityType[%d]",
                  U8(path).c_str(), paper_kind, quality);
    if (!Exists(path)) {
      ZEL_TRACE_CHECK("ExistFileUtil(in_strTemporaryColorDataFile.c_str())", kMissingDataFile);
      return kMissingDataFile;
    }
    const std::u16string chart = PrintQualityFile(paper_kind, quality, kFileTypeCbChart, false);
    ZEL_CHECK_OK(CopyIntoPlace(path, chart));
    m_strTemporaryColorInfo = chart;
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::RemoveTemporaryCalibrationColorInfoDataFiles() {
  return zel::ZelGuard([&]() -> int {
    if (m_strTemporaryColorInfo.empty()) return static_cast<int>(ZELERROR_NO_ERROR);
    ZEL_TRACE_MSG("CServiceSupportBody::RemoveTemporaryCalibrationColorInfoDataFiles",
                  "SSS$ Delete CB Temporary File[%s]", U8(m_strTemporaryColorInfo).c_str());
    if (Exists(m_strTemporaryColorInfo)) RemoveFileUtil(m_strTemporaryColorInfo.c_str());
    m_strTemporaryColorInfo.clear();
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::Calibration_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::Calibration_SetData";
  ClearCalibrationTable();
  const int nErrCode = zel::ZelGuard([&]() -> int {
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_CalibrationInfo, kCalibrationRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    for (std::size_t i = 0; i < kCalibrationEntries; ++i) {
      const std::uint8_t* entry = record + 4 + kCalibrationEntry * i;
      std::int32_t type = 0, kind = 0;
      std::memcpy(&type, entry, 4);
      std::memcpy(&kind, entry + 4, 4);
      const std::u16string name = NameAt(entry, 8);
      ZEL_TRACE_MSG(kMethod, "SSS$ cnt[%d]:ePaperKind[%d] / eQualityType[%d] / strCalibrationDataFile[%s]",
                    static_cast<int>(i), kind, type, U8(name).c_str());
      if (name.empty()) continue;
      std::u16string path;
      ZEL_CHECK_OK(BuildWorkFilePath(name.c_str(), &path));
      SetCalibrationItem(kind, type, path);
    }
    return WriteDataCBForDriver(true);
  });
  // No end step follows a failure: the received files go now.
  if (nErrCode != ZELERROR_NO_ERROR) RemoveCBInnerDataTemporaryFiles();
  return nErrCode;
}

int CServiceSupportBody::CalibrationTarget(std::int32_t* target) {
  const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_CalibrationInfo, 4);
  if (!record || !target) return zel::ZELERROR_PARAMETER;
  std::memcpy(target, record, sizeof *target);
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::Calibration_SetDataToFlashMemory() {
  const int nErrCode = WriteDataCBToFlash(true);
  if (nErrCode != ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CServiceSupportBody::Calibration_SetDataToFlashMemory", "SSS$ - WriteDataCBToFlash nErrCode[%d]",
                  nErrCode);
  RemoveCBInnerDataTemporaryFiles();
  return nErrCode;
}

int CServiceSupportBody::RemoveCBInnerDataTemporaryFiles() {
  return zel::ZelGuard([&]() -> int {
    for (const auto& [kind, item] : m_Calibration) {
      for (const std::u16string* path : {&item.standard, &item.quality})
        if (Exists(*path)) RemoveFileUtil(path->c_str());
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}
