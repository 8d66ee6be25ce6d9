// The adjustment pattern prints of the service engineer and the values
// that follow them: print timing, cutter and side position.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/module_path.h"
#include "common/system_utility.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_fa_records.h"
#include "printhub/maintenance/service_support_body.h"
#include "printhub/service/print_server_config.h"
#include "printhub/unit/printer_unit_ctrl.h"

using zel::ZELERROR_NO_ERROR;

namespace {

constexpr std::int32_t kRearSource = 1;
constexpr std::uint32_t kTagChartPaperSource = 7159;
constexpr std::size_t kPTimingRecord = 148;
constexpr std::size_t kPatternRecord = 72;
constexpr std::size_t kPFEXRecord = 68;
// The single-precision millimetre of the adjustment formulas.
constexpr double kInch = static_cast<double>(25.4f);

struct Module {
  std::uint32_t id;
  std::int32_t length;
};

// Rear-roll width to the quality-adjust and cutter patterns.
struct WidthRow {
  std::int32_t width;
  std::uint32_t quality, cutter;
};
constexpr WidthRow kWidthPatterns[] = {{2030, 84, 88}, {2100, 85, 89}, {2540, 86, 90}, {3050, 87, 91}};

struct PFEXRow {
  std::int32_t source, width_class;
  std::uint32_t module, module_lej;
};
constexpr PFEXRow kPFEXPatterns[] = {
    {0, 0x200, 111, 112}, {0, 0x300, 115, 116}, {0, 0x400, 119, 120}, {0, 0x500, 123, 124},
    {0, 0x900, 123, 124}, {1, 0x200, 113, 114}, {1, 0x300, 117, 118}, {1, 0x400, 121, 122},
    {1, 0x500, 125, 126}, {1, 0x600, 127, 128}, {1, 0x800, 129, 130}, {1, 0x900, 125, 126},
};
constexpr std::int32_t kPFEXLength = 6445;

template <typename T>
T Field(const std::uint8_t* record, std::size_t offset) {
  T value{};
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// Nearest integer, halves away from 0.
std::int32_t Nearest(double value) { return static_cast<std::int32_t>(std::lround(value)); }

}  // namespace

bool CServiceSupportBody::LejFitted() {
  auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
  PSPrinterStatus status{};
  if (!unit || unit->GetPrinterStatus(&status) != ZELERROR_NO_ERROR) return false;
  return status.option.byLongPrintMode == 1;
}

int CServiceSupportBody::PrintPatternFile(std::uint32_t module, std::int32_t source, std::int32_t length,
                                          bool back_print) {
  return zel::ZelGuard([&]() -> int {
    char16_t path[kZELPathChars] = {};
    ZEL_CHECK_OK(ZELUtilGetModulePath(ZELSide_Controller, module, 1, path));
    std::u16string printed = path;
    bool replace = false;
    if (back_print) {
      int offset1 = 0, offset2 = 0;
      char16_t name[128] = {};
      ZEL_CHECK_OK(CPrintServerConfig::get().GetBPDataOffset(path, &offset1, &offset2, &replace, name));
      if (replace) ZEL_CHECK_OK(WriteBackPrintTestFile(&printed, offset1, offset2, name));
    }
    ZEL_TRACE_MSG("CServiceSupportBody::PrintPatternFile", "SSS$ - PrintPatternFile module[%u] source[%d] length[%d]",
                  module, source, length);
    const int nErrCode = PrintPrnFile(printed.c_str(), GetMachineCtrl(), source, length);
    if (replace) ZELUtilRemoveTemporaryFile(printed.c_str());
    return nErrCode;
  });
}

int CServiceSupportBody::PatternPrint(std::int32_t id, bool* wait) {
  *wait = true;
  return zel::ZelGuard([&]() -> int {
    switch (id) {
      case ZELMaintenanceID_SS_PFTilt_PrintPattern:
      case ZELMaintenanceID_SS_HeadTilt_PrintPattern:
      case ZELMaintenanceID_SS_QualityAdjust_PrintPattern:
      case ZELMaintenanceID_SS_CutterAdjust_PrintPattern:
      case ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern: {
        // The request names the paper source; 0 is none.
        const std::uint8_t* record = RequestRecord(kTagChartPaperSource, 4);
        ZEL_CHECK(record != nullptr && Field<std::uint32_t>(record, 0) != 0, zel::ZELERROR_PARAMETER);
        Module m{};
        if (id == ZELMaintenanceID_SS_PFTilt_PrintPattern) m = {72, 889};
        if (id == ZELMaintenanceID_SS_HeadTilt_PrintPattern) m = {73, 889};
        if (id == ZELMaintenanceID_SS_SideLocateAdjust_PrintPattern) m = {92, 889};
        if (id == ZELMaintenanceID_SS_QualityAdjust_PrintPattern || id == ZELMaintenanceID_SS_CutterAdjust_PrintPattern) {
          auto* unit = dynamic_cast<CPrinterUnitCtrl*>(GetPrinterUnit());
          ZEL_CHECK(unit != nullptr, zel::ZELERROR_UNKNOWN);
          PSPaperSourceEntry entry{};
          ZEL_CHECK_OK(unit->GetPaperSourceInfo(kRearSource, &entry));
          const std::int32_t width = entry.magazine.nPaperWidth;
          const auto row = std::find_if(std::begin(kWidthPatterns), std::end(kWidthPatterns),
                                        [&](const WidthRow& r) { return r.width == width; });
          if (row == std::end(kWidthPatterns)) {
            ZEL_TRACE_MSG("CServiceSupportBody::PatternPrint", "SSS$ - rear roll width[%d] has no pattern", width);
            return static_cast<int>(zel::ZELERROR_PARAMETER);
          }
          const bool quality = id == ZELMaintenanceID_SS_QualityAdjust_PrintPattern;
          m = {quality ? row->quality : row->cutter, quality ? 3000 : 889};
        }
        return PrintPatternFile(m.id, kRearSource, m.length, id != ZELMaintenanceID_SS_QualityAdjust_PrintPattern);
      }
      case ZELMaintenanceID_SS_PTiming1_PrintPattern: {
        const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PTiming1_PrintPattern, kPatternRecord);
        ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
        const auto quality = Field<std::uint32_t>(record, 0);
        const auto pattern = Field<std::uint32_t>(record, 56);
        ZEL_CHECK(quality != 0 && record[4] != 0, zel::ZELERROR_PARAMETER);
        ZEL_CHECK((quality == 1 || quality == 2) && pattern <= 1, zel::ZELERROR_PARAMETER);
        const bool lej = LejFitted();
        const std::uint32_t module = 74 + (quality - 1) * 2 + pattern + (lej ? 4 : 0);
        SetChartRecordFlag(quality == 2 && pattern == 1);
        return PrintPatternFile(module, kRearSource, pattern == 0 ? 4445 : 6477, true);
      }
      case ZELMaintenanceID_SS_PTiming2_PrintPattern: {
        const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PTiming2_PrintPattern, kPatternRecord);
        ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
        const auto quality = Field<std::uint32_t>(record, 0);
        ZEL_CHECK(quality != 0 && record[4] != 0, zel::ZELERROR_PARAMETER);
        SetChartRecordFlag(quality != 1);
        return PrintPatternFile(quality == 1 ? 82 : 83, kRearSource, 889, true);
      }
      case ZELMaintenanceID_SS_PFEX_PrintPattern: {
        CZELVariant* request = GetRequest();
        ZEL_CHECK(request->GetTag() == ZELTag_Maintenance_SS_PFEX_Info, zel::ZELERROR_PARAMETER);
        const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PFEX_Info, kPFEXRecord);
        ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
        const auto source = static_cast<std::int32_t>(static_cast<std::int8_t>(record[0]));
        std::uint32_t module = 0;
        std::int32_t length = 0;
        ZEL_CHECK_OK(PFEXAdjust_GetPrnFileInfo(source, Field<std::uint16_t>(record, 8), LejFitted() ? 2 : 0, &module,
                                               &length));
        return PrintPatternFile(module, source, length, true);
      }
      case ZELMaintenanceID_SS_PFAdjust_PrintPattern:
        return PFAdjustPrintPattern();
      default:
        return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
  });
}

int CServiceSupportBody::SetPFSHMMode(bool on) {
  IMachineCtrlIF* mc = GetMachineCtrl();
  if (!mc) return zel::ZELERROR_UNKNOWN;
  const std::int32_t mode = on ? 1 : 0;
  CZELVariant in, out;
  int nErrCode = in.Set(ZELTag_MCRequest_ZEL_INT, sizeof mode, 1, &mode);
  if (nErrCode == ZELERROR_NO_ERROR)
    nErrCode = zel::ZelGuard([&]() -> int { return mc->Request(ZEL_MC_REQ_FA_SET_PFSHMMODE, &in, &out); });
  ZEL_TRACE_MSG("CServiceSupportBody::SetPFSHMMode", "SSS$ - SwitchSHMAdjustMode(%d) nErrCode[%d]", mode, nErrCode);
  return nErrCode;
}

int CServiceSupportBody::PFAdjustPrintPattern() {
  // The request's paper source is read before anything reaches the printer.
  CZELVariant* request = GetRequest();
  const bool has_source = VariantDataAtLeast(request, 4) != nullptr;
  ZEL_CHECK(has_source && Field<std::uint32_t>(static_cast<const std::uint8_t*>(request->GetData()), 0) != 0,
            zel::ZELERROR_PARAMETER);
  int nErrCode = WakeUpPrinter();
  if (nErrCode == ZELERROR_NO_ERROR) {
    const bool lej = LejFitted();
    nErrCode = SetPFSHMMode(true);
    if (nErrCode == ZELERROR_NO_ERROR) nErrCode = PrintPatternFile(lej ? 94 : 93, kRearSource, 4210, false);
  }
  if (nErrCode != ZELERROR_NO_ERROR) SetPFSHMMode(false);
  return nErrCode;
}

int CServiceSupportBody::PFEXAdjust_GetNVRAMValue(std::int32_t paper_kind, std::int32_t width_class,
                                                  std::int32_t* value) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(value != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    std::uint64_t code = 0;
    ZEL_CHECK_OK(MediaCodeOf(paper_kind, &code));
    const SZELMCWidthDataRequest ask{code, width_class, 0};
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_WidthDataRequest, sizeof ask, 1, &ask));
    const int nErrCode = mc->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out);
    SZELMCWidthData data{};
    if (nErrCode == ZELERROR_NO_ERROR) {
      const bool whole = out.GetTag() == ZELTag_MCRequest_WidthData && out.GetData() &&
                         static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount()) >=
                             offsetof(SZELMCWidthData, value) + sizeof data.value;
      ZEL_CHECK(whole, zel::ZELERROR_STATE);
      std::memcpy(&data, out.GetData(), offsetof(SZELMCWidthData, value) + sizeof data.value);
      *value = data.value;
    }
    ZEL_TRACE_MSG("CServiceSupportBody::PFEXAdjust_GetNVRAMValue",
                  "SSS$ - PFEXAdjust_GetNVRAMValue ePaperKind[%d] ePaperWidth[%d] nValue[%d] nErrCode[%d]", paper_kind,
                  width_class, data.value, nErrCode);
    return nErrCode;
  });
}

int CServiceSupportBody::PFEXAdjust_GetPrnFileInfo(std::int32_t paper_source, std::uint16_t magazine_code,
                                                   std::int32_t paper_out, std::uint32_t* module,
                                                   std::int32_t* length) {
  if (!module || !length) return zel::ZELERROR_PARAMETER;
  const std::int32_t width_class = magazine_code & 0x0F00;
  const auto row = std::find_if(std::begin(kPFEXPatterns), std::end(kPFEXPatterns), [&](const PFEXRow& r) {
    return r.source == paper_source && r.width_class == width_class;
  });
  if (row == std::end(kPFEXPatterns)) {
    ZEL_TRACE_CHECK("ePrnModuleID != ZELModuleID_Unknown", zel::ZELERROR_NO_UNIT);
    return static_cast<int>(zel::ZELERROR_NO_UNIT);
  }
  *module = paper_out == 2 ? row->module_lej : row->module;
  *length = kPFEXLength;
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::PFEXAdjust_GetNVRAMAdjustValue(std::int32_t index, std::int32_t* value) {
  // User index -6 to 7 to the printer's steps.
  static constexpr std::int32_t kSteps[] = {-52, -43, -35, -26, -17, -9, 0, 9, 17, 26, 35, 43, 52, 61};
  if (!value) return zel::ZELERROR_PARAMETER;
  *value = 0;
  if (index < -6 || index > 7) return zel::ZELERROR_PARAMETER;
  *value = kSteps[index + 6];
  return ZELERROR_NO_ERROR;
}

int CServiceSupportBody::PFEX_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::PFEX_SetData";
  return zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    ZEL_CHECK(request && request->GetTag() == ZELTag_Maintenance_SS_PFEX_Info, zel::ZELERROR_PARAMETER);
    // Without data there is nothing to set.
    if (VariantDataBytes(*request) == 0) return static_cast<int>(ZELERROR_NO_ERROR);
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PFEX_Info, kPFEXRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    const std::int32_t given_class = Field<std::uint16_t>(record, 8) & 0x0F00;
    const auto kind = static_cast<std::int32_t>(static_cast<std::int8_t>(record[11]));
    auto width = static_cast<std::int32_t>(Field<std::uint32_t>(record, 16));
    const auto index = Field<std::int32_t>(record, 52);
    std::int32_t width_class = given_class;
    if (width_class == 0x900) {
      width_class = 0x500;
      width = 2030;
    }
    std::int32_t current = 0, adjustment = 0;
    ZEL_CHECK_OK(PFEXAdjust_GetNVRAMValue(kind, width_class, &current));
    ZEL_CHECK_OK(PFEXAdjust_GetNVRAMAdjustValue(index, &adjustment));
    const auto value = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(current) + adjustment, -32768, 32767));
    ZEL_TRACE_MSG(kMethod, "SSS$ - PFEX_SetData PaperKind[%d] Width[%x] Current[%d] Index[%d] New[%d]", kind,
                  width_class, current, index, value);
    std::vector<std::int32_t> media;
    ZEL_CHECK_OK(InfluencedMedia(ZELMaintenanceID_SS_PFEX_SetData, kind, &media));
    for (std::int32_t m : media) {
      ZEL_CHECK_OK(PFEXAdjust_SetNVRAMValue(m, width_class, value));
      ZEL_CHECK_OK(UpdateMaintenanceInfo(ZELMaintenanceID_SS_PFEX_SetData, m, 1, width, 0));
      if (given_class == 0x900 || given_class == 0x500)
        ZEL_CHECK_OK(UpdateMaintenanceInfo(ZELMaintenanceID_SS_PFEX_SetData, m, 1, 2100, 0));
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::PTiming1_SetPrint() {
  static constexpr const char* kMethod = "CServiceSupportBody::PTiming1_SetPrint";
  return zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    if (!request || request->GetTag() != ZELTag_Maintenance_SS_PTiming1_Info) {
      ZEL_TRACE_CHECK("eRecvTag == ZELTag_Maintenance_SS_PTiming1_Info", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PTiming1_Info, kPTimingRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    const auto quality = Field<std::int32_t>(record, 0);
    std::uint64_t key = 0;
    ZEL_CHECK_OK(MediaCodeOf(0, &key));
    for (std::int32_t direction = 0; direction <= 1; ++direction) {
      const SZELMCDelayOffsetDataRequest ask{key, quality, direction};
      CZELVariant in, out;
      ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_DelayOffsetDataRequest, sizeof ask, 1, &ask));
      ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out));
      SZELMCDelayOffsetData current{};
      const bool whole = out.GetTag() == ZELTag_MCRequest_DelayOffsetData && out.GetData() &&
                         static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount()) >=
                             sizeof current;
      ZEL_CHECK(whole, zel::ZELERROR_STATE);
      std::memcpy(&current, out.GetData(), sizeof current);
      SZELMCDelayOffsetData next{key, quality, direction, {}};
      char heads[160] = {};
      std::size_t used = 0;
      for (int h = 1; h <= 6; ++h) {
        std::int32_t value = 0;
        if (h > 1) {
          const auto first = Field<std::int32_t>(record, 56 + 8 * static_cast<std::size_t>(h - 2) + 4 * static_cast<std::size_t>(direction));
          const auto second = Field<std::int32_t>(record, 56 + 8 * static_cast<std::size_t>(h + 3) + 4 * static_cast<std::size_t>(direction));
          // The measured change is bounded; the printer's offset carries it.
          std::int64_t change = (static_cast<std::int64_t>(first) + second) / 2;
          if (change < -32) {
            ZEL_TRACE_MSG(kMethod, "SSS$ stDelayOffsetData.arOffsetData[%d] Assert ( < %d) Quality:%d Type:%d", h - 1,
                          -32, quality, direction);
            change = -32;
          } else if (change > 32) {
            ZEL_TRACE_MSG(kMethod, "SSS$ stDelayOffsetData.arOffsetData[%d] Assert ( > %d) Quality:%d Type:%d", h - 1,
                          32, quality, direction);
            change = 32;
          }
          // The printer's offset stays within the same range.
          std::int64_t sum = change + current.value[h - 1];
          if (sum < -32) {
            ZEL_TRACE_MSG(kMethod, "SSS$ stDelayOffsetData.arOffsetData[%d] Assert ( < %d) Quality:%d Type:%d", h - 1,
                          -32, quality, direction);
            sum = -32;
          } else if (sum > 32) {
            ZEL_TRACE_MSG(kMethod, "SSS$ stDelayOffsetData.arOffsetData[%d] Assert ( > %d) Quality:%d Type:%d", h - 1,
                          32, quality, direction);
            sum = 32;
          }
          value = static_cast<std::int32_t>(sum);
        }
        next.value[h - 1] = value;
        used += static_cast<std::size_t>(
            std::snprintf(heads + used, sizeof heads - used, "Head%d:[%d] ", h, value));
      }
      CZELVariant write, reply;
      ZEL_CHECK_OK(write.Set(ZELTag_MCRequest_DelayOffsetData, sizeof next, 1, &next));
      const int nErrCode = mc->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &write, &reply);
      ZEL_TRACE_MSG(kMethod, "SSS$ %s (%d) Quality:%d Type:%d %s", kMethod, nErrCode, quality, direction, heads);
      ZEL_CHECK_OK(nErrCode);
    }
    return static_cast<int>(ZELERROR_NO_ERROR);
  });
}

int CServiceSupportBody::PTiming2_SetPrint() {
  static constexpr const char* kMethod = "CServiceSupportBody::PTiming2_SetPrint";
  return zel::ZelGuard([&]() -> int {
    CZELVariant* request = GetRequest();
    if (!request || request->GetTag() != ZELTag_Maintenance_SS_PTiming2_Info) {
      ZEL_TRACE_CHECK("eRecvTag == ZELTag_Maintenance_SS_PTiming2_Info", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_PTiming2_Info, kPTimingRecord);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    const auto quality = Field<std::int32_t>(record, 0);
    const auto user = Field<std::int32_t>(record, 136);
    std::uint64_t key = 0;
    ZEL_CHECK_OK(MediaCodeOf(0, &key));
    const SZELMCPrintTimingBidDataRequest ask{key, quality, 0};
    CZELVariant in, out;
    ZEL_CHECK_OK(in.Set(ZELTag_MCRequest_PrintTimingBidDataRequest, sizeof ask, 1, &ask));
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &in, &out));
    SZELMCPrintTimingBidData bid{};
    const bool whole = out.GetTag() == ZELTag_MCRequest_PrintTimingBidData && out.GetData() &&
                       static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount()) >=
                           sizeof bid;
    ZEL_CHECK(whole, zel::ZELERROR_PARAMETER);
    std::memcpy(&bid, out.GetData(), sizeof bid);
    ZEL_TRACE_MSG(kMethod, "SSS$ Quality[%d] Current[%d] UIVal[%d]", quality, bid.value, user);
    std::int64_t value = static_cast<std::int64_t>(bid.value) + user;
    if (value < -80) {
      ZEL_TRACE_MSG(kMethod, "SSS$ nNewAdjustValue Assert ( < %d) Quality:%d", -80, quality);
      value = -80;
    } else if (value > 80) {
      ZEL_TRACE_MSG(kMethod, "SSS$ nNewAdjustValuet Assert ( > %d) Quality:%d", 80, quality);
      value = 80;
    }
    bid.quality = quality;
    bid.value = static_cast<std::int32_t>(value);
    CZELVariant write, reply;
    ZEL_CHECK_OK(write.Set(ZELTag_MCRequest_PrintTimingBidData, sizeof bid, 1, &bid));
    const int nErrCode = mc->Request(ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &write, &reply);
    ZEL_TRACE_MSG(kMethod, "SSS$ %s (%d) Quality:%d Bid:%d", kMethod, nErrCode, quality, bid.value);
    return nErrCode;
  });
}

int CServiceSupportBody::CutterAdjust_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::CutterAdjust_SetData";
  return zel::ZelGuard([&]() -> int {
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_CutterAdjust_Info, 4);
    ZEL_CHECK(record != nullptr, zel::ZELERROR_PARAMETER);
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    CZELVariant in, out;
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_ADJUSTCUTTER, &in, &out));
    ZEL_CHECK(out.GetData() != nullptr && out.GetDataSize() > 0 && out.GetDataCount() > 0, zel::ZELERROR_STATE);
    const auto current = static_cast<std::int32_t>(*static_cast<const std::int8_t*>(out.GetData()));
    const auto user = Field<std::int32_t>(record, 0);
    std::int32_t value = Nearest(current - (5.0 - user / 10.0) * 1440.0 / kInch);
    if (value < -113) {
      ZEL_TRACE_MSG(kMethod, "SSS$ nNewAdjustValue Assert ( < -113)");
      value = -113;
    } else if (value > 113) {
      ZEL_TRACE_MSG(kMethod, "SSS$ nNewAdjustValuet Assert ( > 113)");
      value = 113;
    }
    CZELVariant write, reply;
    ZEL_CHECK_OK(write.Set(ZELTag_MCRequest_ZEL_INT, sizeof value, 1, &value));
    return mc->Request(ZEL_MC_REQ_ST_SET_CUTPOSITION, &write, &reply);
  });
}

int CServiceSupportBody::SideLocateAdjust_SetData() {
  static constexpr const char* kMethod = "CServiceSupportBody::SideLocateAdjust_SetData";
  return zel::ZelGuard([&]() -> int {
    IMachineCtrlIF* mc = GetMachineCtrl();
    ZEL_CHECK(mc != nullptr, zel::ZELERROR_UNKNOWN);
    const std::uint8_t* record = RequestRecord(ZELTag_Maintenance_SS_SideLocateAdjustInfo, 8);
    if (!record) {
      ZEL_TRACE_CHECK("pstSetValue != NULL", zel::ZELERROR_PARAMETER);
      return static_cast<int>(zel::ZELERROR_PARAMETER);
    }
    CZELVariant in, out;
    ZEL_CHECK_OK(mc->Request(ZEL_MC_REQ_FA_GET_ADJUSTSIDEPOS, &in, &out));
    SZELMCSideLocateAdjustInfo current{};
    ZEL_CHECK(out.GetData() != nullptr &&
                  static_cast<std::size_t>(out.GetDataSize()) * static_cast<std::size_t>(out.GetDataCount()) >=
                      sizeof current,
              zel::ZELERROR_STATE);
    std::memcpy(&current, out.GetData(), sizeof current);
    const auto home = Field<std::int32_t>(record, 0);
    const auto full = Field<std::int32_t>(record, 4);
    ZEL_TRACE_MSG(kMethod, "SSS$ SideLocateAdjust_SetData() from UI Value - pstSetValue->nHome[%d] pstSetValue->nFull[%d]",
                  home, full);
    std::int32_t values[2] = {Nearest((5.0 - home / 10.0) * 180.0 / kInch + current.first),
                              Nearest(current.second - (5.0 - full / 10.0) * 180.0 / kInch)};
    for (std::int32_t& v : values) v = std::clamp(v, -35, 35);
    CZELVariant write, reply;
    ZEL_CHECK_OK(write.Set(ZELTag_Maintenance_SS_SideLocateAdjustInfo, sizeof values, 1, values));
    return mc->Request(ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS, &write, &reply);
  });
}
