#include "printhub/maintenance/maintenance_body.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "common/errors.h"
#include "common/media_property.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "printhub/notification/event_handler.h"
#include "printhub/notification/notification_frequency_control.h"
#include "printhub/unit/print_quality_mode.h"
#include "printhub/unit/printer_settings_file.h"
#include "printhub/unit/printer_unit_ctrl.h"
#include "printhub/unit/status_monitor.h"
#include "printhub/unit/tarn_error_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::uint32_t kReqAutomaticHeadCleaning = 0x1000b;  // ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING
constexpr std::uint32_t kReqAllHeadCheckNozzle = 0x1000c;     // ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE

// Media-property file kinds of the data files.
constexpr std::int32_t kFileCorrection = 0;  // print_correct
constexpr std::int32_t kFileColorBase = 1;   // cb_print
constexpr std::int32_t kQualityNormal = 1;
constexpr std::int32_t kQualityHigh = 2;
constexpr int kNoData = -1008;

// The request's {value, media ID}, read only when the data hold both.
struct FlashRomDataType {
  std::int32_t value;
  std::int32_t media_id;
};

}  // namespace

CMaintenanceBody::~CMaintenanceBody() = default;

bool CMaintenanceBody::Serves(std::int32_t maintenance_id) {
  return maintenance_id == ZELMaintenanceID_ExecuteCheckup || maintenance_id == ZELMaintenanceID_GetFlashRomDataFile ||
         maintenance_id == ZELMaintenanceID_AIDNozzleCheck;
}

int CMaintenanceBody::DoMaintenance(bool* wait) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(wait != nullptr, zel::ZELERROR_PARAMETER);
    if (GetRequest() == NULL) {
      ZEL_TRACE_CHECK("m_VariantRef != NULL", zel::ZELERROR_STATE);
      return static_cast<int>(zel::ZELERROR_STATE);
    }
    switch (GetMaintenanceID()) {
      case ZELMaintenanceID_ExecuteCheckup:
        // The end monitor runs the checkup on its thread; the request is
        // echoed.
        *wait = true;
        return static_cast<int>(ZELERROR_NO_ERROR);
      case ZELMaintenanceID_GetFlashRomDataFile:
        *wait = false;
        return GetFlashRomDataFilePath();
      case ZELMaintenanceID_AIDNozzleCheck:
        *wait = false;
        return ExecuteAIDNozzleCheck(wait);
      default:
        ZEL_TRACE_MSG("CMaintenanceBody::DoMaintenance", "invalid request.");
        return static_cast<int>(zel::ZELERROR_IMPLEMENTATION);
    }
  });
}

int CMaintenanceBody::GetFlashRomDataFilePath() {
  CZELVariant* request = GetRequest();
  ZEL_CHECK(ZELTag_Maintenance_FlashRomDataType == request->GetTag(), zel::ZELERROR_NO_UNIT);
  // The request must hold both fields it is read for.
  const std::uint64_t bytes =
      request->GetDataSize() > 0 && request->GetDataCount() > 0
          ? static_cast<std::uint64_t>(request->GetDataSize()) * static_cast<std::uint64_t>(request->GetDataCount())
          : 0;
  ZEL_CHECK(NULL != request->GetData() && bytes >= sizeof(FlashRomDataType), kNoData);
  FlashRomDataType type{};
  std::memcpy(&type, request->GetData(), sizeof type);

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
      return static_cast<int>(zel::ZELERROR_NO_UNIT);
  }
  PrintQualityMode* media = unit->GetPrintQualityMode();
  ZEL_CHECK(NULL != media, zel::ZELERROR_MEMORY);
  MediaFileProperty property;
  std::memset(&property, 0, sizeof property);
  ZEL_CHECK_OK(media->GetFileProperty(type.media_id, quality, file_type, serial, property));
  const std::u16string path = zel::U16Field(property.path, kMediaFilePathChars);
  std::error_code ec;
  ZEL_CHECK(!path.empty() && std::filesystem::exists(zel::PathFromU16(path), ec),
            zel::ZELERROR_NO_OBJECT);  // boost::filesystem::exists(oFilePath)
  char16_t reply[kMaintenanceFilePathBytes / 2] = {};
  zel::U16Copy(reply, std::size(reply), path);
  ZEL_CHECK_OK(request->Set(ZELTag_Maintenance_FilePath, sizeof reply, 1, reply));
  return static_cast<int>(ZELERROR_NO_ERROR);
}

int CMaintenanceBody::ExecuteAIDNozzleCheck(bool* wait) {
  static constexpr const char* kMethod = "CMaintenanceBody::DoMaintenance";
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  ZEL_CHECK(NULL != unit, zel::ZELERROR_NO_OBJECT);
  CStatusMonitor* monitor = unit->GetStatusMonitor();
  CNotificationFrequencyControl* frequency = unit->GetNotificationFrequencyControl();
  CPrinterSettingsFile* settings = unit->GetPrinterSettingsFile();
  ZEL_CHECK(NULL != monitor && NULL != settings, zel::ZELERROR_NO_OBJECT);
  if (frequency && monitor->IsAIDWarningClear()) frequency->ResetNotificationTime();

  const std::int32_t mode = settings->GetAIDMode();
  bool tarn = false;
  if (CTarnErrorCtrl* control = unit->GetTarnErrorCtrl()) {
    std::int32_t state = 0;
    tarn = control->GetErrorDetail(&state) != 0;
  }
  if ((mode == 1 || mode == 2) && !monitor->IsAfterInitFillup() && monitor->GetMonitorValue() == 0 && !tarn) {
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
    const std::uint32_t code = mode == 1 ? kReqAllHeadCheckNozzle : kReqAutomaticHeadCleaning;
    const int nErrCode = mc->Request(code, &in, &out);
    if (nErrCode == ZELERROR_NO_ERROR) {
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
  monitor->SetAfterInitFillup(false);
  ZEL_TRACE_MSG(kMethod, "Not AID");
  return static_cast<int>(ZELERROR_NO_ERROR);
}
