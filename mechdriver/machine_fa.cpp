#include "mechdriver/machine_fa.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"

using namespace zel;
using namespace fa;
using namespace mccommand;
using namespace mcvariant;

namespace {

// Commands of the family's single-command requests.
enum : std::int32_t {
  kCmdFillUpInk = 0x3000c,        // "FA 7D 42"
  kCmdSuctionFan = 0x30008,       // "FA 7D 10"
  kCmdCrCapping = 0x3000d,        // "FA 7D 80"
  kCmdDoorSensor = 0x3001a,       // "FA 7D F5"
  kCmdInkDrainClean = 0x30020,    // "FA 7D 43"
  kCmdHeaterTemp = 0x4000b,       // "FA 6AH"
  kCmdHeadTemp = 0x4000e,         // "FA 6BH"
  kCmdSensorInfo = 0x4000d,       // "FA 69H"
  kCmdServiceMode = 0x4000a,      // "FA 65H"
  kCmdIOCheckMode = 0x4000c,      // "FA 68H"
  kCmdPFSHMMode = 0x30022,        // "FA 7D 30"
  kCmdOperateHeater = 0x30024,    // "FA 7E 81"
  kCmdGetHeadData = 0x3001e,      // "FA 7C 42"
  kCmdSetHeadData = 0x3001f,      // "FA 7C 43"
  kCmdPFEccentric = 0x3001c,      // "FA 7C 51"
  kCmdHeadMaintenance = 0x30029,  // "FA 7D 82"
  kCmdIgnoreTopCover = 0x3002a,   // "FA 7D F6"
};

// Replies the handlers expect.
enum : std::int32_t {
  kReplyHeaterTemp = 0x104000d,
  kReplyHeaterTempText = 0x104000e,
  kReplyServiceMode = 0x104000c,
  kReplyIOCheckMode = 0x104000f,
  kReplySensorInfo = 0x1040010,
  kReplySensorInfoText = 0x1040011,
  kReplyHeadTemp = 0x1040012,
  kReplyHeadTempText = 0x1040013,
  kReplyHeadData = 0x1030001,
  kReplyPFEccentric = 0x1030002,
  kReplyPFEccentricText = 0x1030003,
  kReplyPanelHeadTemp = 0x1030004,
};

constexpr std::uint32_t kFirstCode = ZEL_MC_REQ_FA_GET_NVRAM;
constexpr std::uint32_t kLastCode = ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN;
constexpr int kSensorInfoTries = 3;
constexpr std::uint8_t kPFEccentricSize = 96;

struct HandlerEntry {
  std::uint32_t code;
  CMachineFA::Handler handler;
};

// Every code the family serves; the codes missing here are refused.
constexpr HandlerEntry kHandlers[] = {
    {ZEL_MC_REQ_FA_GET_NVRAM, &CMachineFA::OnGetNVRAM},
    {ZEL_MC_REQ_FA_SET_NVRAM, &CMachineFA::OnSetNVRAM},
    {ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT, &CMachineFA::OnGetNozzleCheckResult},
    {ZEL_MC_REQ_FA_FILLUPINK, &CMachineFA::OnFillUpInk},
    {ZEL_MC_REQ_FA_SENSORCHECK, &CMachineFA::OnSensorCheck},
    {ZEL_MC_REQ_FA_ENCODERCOUNTCHECK, &CMachineFA::OnEncoderCountCheck},
    {ZEL_MC_REQ_FA_SUCTIONFAN, &CMachineFA::OnSuctionFan},
    {ZEL_MC_REQ_FA_MOTORCONTROL, &CMachineFA::OnMotorControl},
    {ZEL_MC_REQ_FA_CRCAPPING, &CMachineFA::OnCrCapping},
    {ZEL_MC_REQ_FA_ENCODERSCALEOILSTACKCHECK, &CMachineFA::OnEncoderScaleOilStackCheck},
    {ZEL_MC_REQ_FA_DCMOTORMESUREMENT, &CMachineFA::OnDcMotorMesurement},
    {ZEL_MC_REQ_FA_AIDCHECKMODE, &CMachineFA::OnAIDCheckMode},
    {ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, &CMachineFA::OnSetHeaterPowerFlg},
    {ZEL_MC_REQ_FA_SET_DOORSENSORFLG, &CMachineFA::OnSetDoorSensorFlg},
    {ZEL_MC_REQ_FA_GET_NVRAMALL, &CMachineFA::OnGetNVRAMALL},
    {ZEL_MC_REQ_FA_GET_COUNTERINFO, &CMachineFA::OnGetConuterInfo},
    {ZEL_MC_REQ_FA_SET_COUNTERINFO, &CMachineFA::OnSetConuterInfo},
    {ZEL_MC_REQ_FA_GET_HISTORYINFO, &CMachineFA::OnGetHistoryInfo},
    {ZEL_MC_REQ_FA_SET_HISTORYINFO, &CMachineFA::OnSetHistoryInfo},
    {ZEL_MC_REQ_FA_SET_ADJUSTDATA, &CMachineFA::OnSetAdjustData},
    {ZEL_MC_REQ_FA_GET_HEATERTEMPERTURE, &CMachineFA::OnGetHeaterTemperature},
    {ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE, &CMachineFA::OnGetReplacementPartsDate},
    {ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE, &CMachineFA::OnSetReplacementPartsDate},
    {ZEL_MC_REQ_FA_GET_HEADDATA, &CMachineFA::OnGetHeadData},
    {ZEL_MC_REQ_FA_SET_HEADDATA, &CMachineFA::OnSetHeadData},
    {ZEL_MC_REQ_FA_GET_NOTSPEWNOZZLERESULT, &CMachineFA::OnNotSpewNozzleResult},
    {ZEL_MC_REQ_FA_GET_NVRAMDATA, &CMachineFA::OnGetNVRAMData},
    {ZEL_MC_REQ_FA_SET_NVRAMDATA, &CMachineFA::OnSetNVRAMData},
    {ZEL_MC_REQ_FA_INKDRAINANDCLEAN, &CMachineFA::OnInkDrainAndClean},
    {ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, &CMachineFA::OnSetFirstFillingFlag},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_1, &CMachineFA::OnGetMediaTableData},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_1, &CMachineFA::OnSetMediaTableData},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_2, &CMachineFA::OnGetMediaTableData},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_3, &CMachineFA::OnGetMediaTableData},
    {ZEL_MC_REQ_FA_GET_ADJUSTCUTTER, &CMachineFA::OnGetAdjustCutter},
    {ZEL_MC_REQ_FA_SET_ADJUSTCUTTER, &CMachineFA::OnSetAdjustCutter},
    {ZEL_MC_REQ_FA_GET_ADJUSTSIDEPOS, &CMachineFA::OnGetAdjustSidePos},
    {ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS, &CMachineFA::OnSetAdjustSidePos},
    {ZEL_MC_REQ_FA_WRITEFIRMWARE, &CMachineFA::OnWriteFirmware},
    {ZEL_MC_REQ_FA_SET_NVRAMALL, &CMachineFA::OnSetNVRAMALL},
    {ZEL_MC_REQ_FA_GET_PFECCENTRIC, &CMachineFA::OnGetPFEccentric},
    {ZEL_MC_REQ_FA_GET_SORTERFLG, &CMachineFA::OnGetSorterFlg},
    {ZEL_MC_REQ_FA_SET_SORTERFLG, &CMachineFA::OnSetSorterFlg},
    {ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER, &CMachineFA::OnSetFirstFillingCounter},
    {ZEL_MC_REQ_FA_SET_SERVICEMODE, &CMachineFA::OnSetServiceMode},
    {ZEL_MC_REQ_FA_SET_PFSHMMODE, &CMachineFA::OnSetPFSHMMode},
    {ZEL_MC_REQ_FA_GET_BUZZERMODE, &CMachineFA::OnGetBuzzerMode},
    {ZEL_MC_REQ_FA_GET_HEADTEMPERATURE, &CMachineFA::OnGetHeadTemperature},
    {ZEL_MC_REQ_FA_OPERATEHEATER, &CMachineFA::OnOperateHeater},
    {ZEL_MC_REQ_FA_SET_IOCHECKMODE, &CMachineFA::OnSetIOCheckMode},
    {ZEL_MC_REQ_FA_GET_SENSORINFO, &CMachineFA::OnGetSensorInfo},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA_4, &CMachineFA::OnGetMediaTableData},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA_2, &CMachineFA::OnSetMediaTableData},
    {ZEL_MC_REQ_FA_GET_PRINTERINFOFIXED, &CMachineFA::OnGetPrinterInfoFixed},
    {ZEL_MC_REQ_FA_GET_PANELMEDIASETTING, &CMachineFA::OnGetPanelMediaSetting},
    {ZEL_MC_REQ_FA_SET_PANELMEDIASETTING, &CMachineFA::OnSetPanelMediaSetting},
    {ZEL_MC_REQ_FA_GET_MEDIATABLEDATA, &CMachineFA::OnGetMediaTableData},
    {ZEL_MC_REQ_FA_SET_MEDIATABLEDATA, &CMachineFA::OnSetMediaTableData},
    {ZEL_MC_REQ_FA_GET_AIDMODE, &CMachineFA::OnGetAIDMode},
    {ZEL_MC_REQ_FA_HEADMAINTENANCE, &CMachineFA::OnHeadMaintenance},
    {ZEL_MC_REQ_FA_IGNORETOPCOVEROPEN, &CMachineFA::OnIgnoreTopCoverOpen},
};

// The handler of a code, indexed from the first code; null: refused.
constexpr std::array<CMachineFA::Handler, kLastCode - kFirstCode + 1> BuildHandlerIndex() {
  std::array<CMachineFA::Handler, kLastCode - kFirstCode + 1> index{};
  for (const HandlerEntry& entry : kHandlers) index[entry.code - kFirstCode] = entry.handler;
  return index;
}
constexpr auto kHandlerIndex = BuildHandlerIndex();

// A one-command request sent with the long timeout and no wait.
int SendOne(CMachineFA& fa, std::int32_t id, std::initializer_list<std::uint32_t> values) {
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(id);
  if (!command) return ZELERROR_IMPLEMENTATION;
  if (!SetValues(command.get(), values)) return ZELERROR_PARAMETER;
  CZELByte reply;
  return fa.BuildAndSend(command.get(), reply, kLongTimeoutMs, kNoWait);
}

// A one-command request sent through, without a reply.
int SendThroughOne(CMachineFA& fa, std::unique_ptr<IPrtCtrlCmdIF>& command, std::initializer_list<std::uint32_t> values) {
  if (!SetValues(command.get(), values)) return ZELERROR_PARAMETER;
  return fa.BuildAndSendThrough(command.get());
}

int UnexpectedReply(std::int32_t reply_id) {
  ZEL_TRACE_MSG("CMachineFA", "unexpected reply (%x)", static_cast<unsigned>(reply_id));
  return ZELERROR_MC_NO_REPLY;
}

}  // namespace

CMachineFA::CMachineFA() = default;

CMachineFA::~CMachineFA() = default;

int CMachineFA::Initialize(const std::u16string& printer_name, CPrinterBidi* channel, CPrinterQueue* queue) {
  ZEL_TRACE_IN("CMachineFA::Initialize");
  const int rc = CMachineRequest::Initialize(printer_name, channel, queue);
  if (rc != ZELERROR_NO_ERROR) return rc;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSensorInfo);
  if (!command) return ZELERROR_IMPLEMENTATION;
  m_oCmdFA69.Clear();
  command->Build(nullptr, m_oCmdFA69);
  return ZELERROR_NO_ERROR;
}

int CMachineFA::Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  const Handler handler = code >= kFirstCode && code <= kLastCode ? kHandlerIndex[code - kFirstCode] : nullptr;
  if (!handler) {
    ZEL_TRACE_MSG("CMachineFA::Request", "Error (%d) [%x]", ZELERROR_IMPLEMENTATION, code);
    return ZELERROR_IMPLEMENTATION;
  }
  return ZelGuard([&] { return (this->*handler)(in, out); });
}

int CMachineFA::OnFillUpInk(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnFillUpInk");
  std::uint8_t mode = 0;
  int rc = TakeRecord(in, ZELTag_Maintenance_FillUpInk, "ZELTag_Maintenance_FillUpInk == in_Request.GetTag()", mode);
  if (rc == ZELERROR_NO_ERROR) rc = SendOne(*this, kCmdFillUpInk, {mode});
  return Result("CMachineFA::OnFillUpInk", rc);
}

int CMachineFA::OnSuctionFan(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSuctionFan");
  std::int32_t value = 0;
  int rc = TakeInt(in, value);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSuctionFan", rc);
  if (value != 0 && value != 1) return ZELERROR_PARAMETER;
  // The printer's fan power: 100 runs it, 0 stops it.
  rc = SendOne(*this, kCmdSuctionFan, {value == 0 ? 100u : 0u});
  return Result("CMachineFA::OnSuctionFan", rc);
}

int CMachineFA::OnCrCapping(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnCrCapping");
  std::int32_t value = 0;
  int rc = TakeSwitch(in, value);
  if (rc == ZELERROR_NO_ERROR) rc = SendOne(*this, kCmdCrCapping, {static_cast<std::uint32_t>(value)});
  return Result("CMachineFA::OnCrCapping", rc);
}

int CMachineFA::OnSetDoorSensorFlg(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetDoorSensorFlg");
  std::int32_t value = 0;
  int rc = TakeInt(in, value);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetDoorSensorFlg", rc);
  if (value != 0 && value != 1) return ZELERROR_PARAMETER;
  rc = SendOne(*this, kCmdDoorSensor, {static_cast<std::uint32_t>(value)});
  return Result("CMachineFA::OnSetDoorSensorFlg", rc);
}

int CMachineFA::OnInkDrainAndClean(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnInkDrainAndClean");
  std::int32_t value = 0;
  int rc = TakeInt(in, value);
  if (rc == ZELERROR_NO_ERROR) {
    std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdInkDrainClean);
    rc = command ? SendThroughOne(*this, command, {static_cast<std::uint8_t>(value)}) : ZELERROR_IMPLEMENTATION;
  }
  return Result("CMachineFA::OnInkDrainAndClean", rc);
}

int CMachineFA::OnGetHeaterTemperature(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetHeaterTemperature");
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdHeaterTemp);
  if (!command) return Result("CMachineFA::OnGetHeaterTemperature", ZELERROR_IMPLEMENTATION);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t reply_id = 0;
  int rc = Exchange(*this, command.get(), kShortTimeoutMs, kWait, reply, reply_id);
  if (rc == ZELERROR_NO_ERROR) {
    if (reply_id == kReplyHeaterTemp) {
      const CZELByte value = FieldBytes(reply.get(), u"Result");
      if (value.HasData())
        rc = SetOutInt(out, kTagHeaterTemperature, static_cast<std::int8_t>(value.GetData()[0]));
      else
        rc = ZELERROR_MC_NO_REPLY;
    } else if (reply_id == kReplyHeaterTempText) {
      rc = ReplyResultCode(reply.get());
    } else {
      rc = UnexpectedReply(reply_id);
    }
  }
  return Result("CMachineFA::OnGetHeaterTemperature", rc);
}

int CMachineFA::OnGetHeadTemperature(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetHeadTemperature");
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdHeadTemp);
  if (!command) return Result("CMachineFA::OnGetHeadTemperature", ZELERROR_IMPLEMENTATION);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t reply_id = 0;
  CZELByte raw;
  int rc = Exchange(*this, command.get(), kLongTimeoutMs, kWait, reply, reply_id, &raw);
  if (rc == ZELERROR_NO_ERROR) {
    if (reply_id == kReplyHeadTemp || reply_id == kReplyPanelHeadTemp) {
      static const std::u16string_view kFields[] = {u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"};
      const std::uint32_t present = FixedFieldBytes(raw, kFixedReplyLead);
      SZELMCHeadTemperature record{};
      for (std::uint32_t i = 0; i < 6; ++i) {
        const CZELByte field = FieldBytes(reply.get(), kFields[i]);
        // A field the reply lacks stays -1.
        record.value[i] = present >= 2 * (i + 1) && field.GetLength() >= 2 ? CZELByte::ToUInt16(field) : -1;
      }
      rc = SetOut(out, ZELTag_MCRequest_HeadTemperature, sizeof record, 1, &record);
    } else if (reply_id == kReplyHeadTempText) {
      rc = ReplyResultCode(reply.get());
    } else {
      rc = UnexpectedReply(reply_id);
    }
  }
  return Result("CMachineFA::OnGetHeadTemperature", rc);
}

int CMachineFA::OnGetSensorInfo(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetSensorInfo");
  if (!m_oCmdFA69.HasData()) {
    std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSensorInfo);
    if (!command) return Result("CMachineFA::OnGetSensorInfo", ZELERROR_IMPLEMENTATION);
    command->Build(nullptr, m_oCmdFA69);
    if (!m_oCmdFA69.HasData()) {
      ZEL_TRACE_WORD("(0 != m_oCmdFA69.GetSize()) && (NULL != m_oCmdFA69.GetDataPtr() )", "bail");
      return Result("CMachineFA::OnGetSensorInfo", ZELERROR_IMPLEMENTATION);
    }
  }
  CZELByte reply;
  int rc = ZELERROR_PARAMETER;
  for (int attempt = 0; attempt < kSensorInfoTries; ++attempt) {
    reply.Clear();
    rc = SendCommand(kChannelPacket, m_oCmdFA69, reply, kShortTimeoutMs, kWait);
    if (rc != ZELERROR_PARAMETER) break;
    ZEL_TRACE_MSG("CMachineFA::OnGetSensorInfo", "Parameter Error Retry(%d)", attempt);
  }
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnGetSensorInfo", rc);
  std::int32_t reply_id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &reply_id);
  if (!parsed) {
    ZEL_TRACE_CHECK("NULL != pIPrtReply", ZELERROR_MC_NO_REPLY);
    rc = ZELERROR_MC_NO_REPLY;
  } else if (reply_id == kReplySensorInfo) {
    // Only the first eight bytes are the printer's sensor state.
    unsigned char record[kSensorInfoSize] = {};
    const CZELByte data = FieldBytes(parsed.get(), u"data");
    if (data.HasData()) std::memcpy(record, data.GetData(), std::min<std::size_t>(data.GetLength(), kSensorInfoData));
    rc = SetOut(out, kTagSensorInfo, sizeof record, 1, record);
  } else if (reply_id == kReplySensorInfoText) {
    rc = ReplyResultCode(parsed.get());
  } else {
    rc = UnexpectedReply(reply_id);
  }
  return Result("CMachineFA::OnGetSensorInfo", rc);
}

int CMachineFA::SetCheckMode(CZELVariant* in, std::int32_t command_id, std::int32_t result_reply, const char* name) {
  ZEL_TRACE_IN(name);
  std::int32_t value = 0;
  int rc = TakeSwitch(in, value);
  if (rc != ZELERROR_NO_ERROR) return Result(name, rc);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id);
  if (!command) return Result(name, ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {static_cast<std::uint32_t>(value)})) return Result(name, ZELERROR_PARAMETER);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t reply_id = 0;
  rc = Exchange(*this, command.get(), kLongTimeoutMs, kWait, reply, reply_id);
  if (rc == ZELERROR_NO_ERROR) rc = reply_id == result_reply ? ReplyResultCode(reply.get()) : UnexpectedReply(reply_id);
  return Result(name, rc);
}

int CMachineFA::OnSetServiceMode(CZELVariant* in, CZELVariant*) {
  return SetCheckMode(in, kCmdServiceMode, kReplyServiceMode, "CMachineFA::OnSetServiceMode");
}

int CMachineFA::OnSetIOCheckMode(CZELVariant* in, CZELVariant*) {
  return SetCheckMode(in, kCmdIOCheckMode, kReplyIOCheckMode, "CMachineFA::OnSetIOCheckMode");
}

int CMachineFA::OnSetPFSHMMode(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnSetPFSHMMode");
  std::int32_t value = 0;
  int rc = TakeSwitch(in, value);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetPFSHMMode", rc);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdPFSHMMode);
  if (!command) return Result("CMachineFA::OnSetPFSHMMode", ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {static_cast<std::uint32_t>(value)}))
    return Result("CMachineFA::OnSetPFSHMMode", ZELERROR_PARAMETER);
  return Result("CMachineFA::OnSetPFSHMMode", NbapiSetRequest(command.get(), out, kLongTimeoutMs, kNoWait));
}

int CMachineFA::OnOperateHeater(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnOperateHeater");
  SZELMCOperateHeater record{};
  // The record's last three bytes are padding that callers may leave off.
  int rc = TakeBytes(in, ZELTag_MCRequest_OperateHeater, "ZELTag_MCRequest_OperateHeater == in_Request.GetTag()",
                     &record, offsetof(SZELMCOperateHeater, value) + 1);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnOperateHeater", rc);
  static constexpr std::uint8_t kOperation[] = {0x00, 0x01, 0xFF, 0xFE};
  if (record.operation < 0 || record.operation >= static_cast<std::int32_t>(std::size(kOperation))) {
    ZEL_TRACE_CHECK("stParam.nOperation", record.operation);
    return Result("CMachineFA::OnOperateHeater", ZELERROR_PARAMETER);
  }
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdOperateHeater);
  if (!command) return Result("CMachineFA::OnOperateHeater", ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {kOperation[record.operation], record.value}))
    return Result("CMachineFA::OnOperateHeater", ZELERROR_PARAMETER);
  return Result("CMachineFA::OnOperateHeater", NbapiSetRequest(command.get(), out, kLongTimeoutMs, kNoWait));
}

int CMachineFA::OnGetHeadData(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetHeadData");
  std::int32_t head = 0;
  int rc = TakeInt(in, head);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnGetHeadData", rc);
  if (head < 1 || head > 5) return ZELERROR_PARAMETER;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdGetHeadData);
  if (!command) return Result("CMachineFA::OnGetHeadData", ZELERROR_IMPLEMENTATION);
  if (!SetValues(command.get(), {static_cast<std::uint32_t>(head)}))
    return Result("CMachineFA::OnGetHeadData", ZELERROR_PARAMETER);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t reply_id = 0;
  rc = Exchange(*this, command.get(), kLongTimeoutMs, kWait, reply, reply_id);
  if (rc == ZELERROR_NO_ERROR) {
    if (reply_id != kReplyHeadData) {
      rc = UnexpectedReply(reply_id);
    } else {
      const CZELByte data = FieldBytes(reply.get(), u"Result");
      if (data.HasData())
        rc = SetOut(out, ZELTag_MCRequest_RawReply, static_cast<int>(data.GetLength()), 1, data.GetData());
    }
  }
  return Result("CMachineFA::OnGetHeadData", rc);
}

int CMachineFA::OnSetHeadData(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetHeadData");
  SZELMCHeadIDDataInfo record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_HeadIDDataInfo, "ZELTag_MCRequest_HeadIDDataInfo == in_Request.GetTag()",
                      record);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetHeadData", rc);
  // Head data longer than the command's field would reach the head cut.
  if (record.size < 0 || static_cast<std::uint32_t>(record.size) > kHeadDataSize ||
      (record.size > 0 && !record.data)) {
    ZEL_TRACE_CHECK("stParam.nSize <= HEAD_DATA_SIZE", record.size);
    return Result("CMachineFA::OnSetHeadData", ZELERROR_PARAMETER);
  }
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdSetHeadData);
  if (!command) return Result("CMachineFA::OnSetHeadData", ZELERROR_IMPLEMENTATION);
  unsigned char field[kHeadDataSize] = {};
  if (record.size > 0) std::memcpy(field, record.data, static_cast<std::size_t>(record.size));
  if (!SetValues(command.get(), {record.head}) || !SetBytes(command.get(), u"m2", field, sizeof field))
    return Result("CMachineFA::OnSetHeadData", ZELERROR_PARAMETER);
  CZELByte reply;
  return Result("CMachineFA::OnSetHeadData", BuildAndSend(command.get(), reply, kLongTimeoutMs, kNoWait));
}

int CMachineFA::OnGetPFEccentric(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetPFEccentric");
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdPFEccentric);
  if (!command) return Result("CMachineFA::OnGetPFEccentric", ZELERROR_IMPLEMENTATION);
  if (!SetValue(command.get(), u"m2", kPFEccentricSize)) return Result("CMachineFA::OnGetPFEccentric", ZELERROR_PARAMETER);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t reply_id = 0;
  int rc = Exchange(*this, command.get(), kLongTimeoutMs, kWait, reply, reply_id);
  if (rc == ZELERROR_NO_ERROR) {
    if (reply_id == kReplyPFEccentric) {
      const CZELByte text = FieldBytes(reply.get(), u"data");
      const std::size_t n = text.GetLength() / 2;
      std::vector<std::uint8_t> bytes(n);
      for (std::size_t i = 0; i < n && rc == ZELERROR_NO_ERROR; ++i) {
        const auto* p = reinterpret_cast<const char*>(text.GetData()) + 2 * i;
        if (!CZELByte::HexPair(p[0], p[1], bytes[i])) rc = ZELERROR_MC_NO_REPLY;
      }
      if (rc == ZELERROR_NO_ERROR && n > 0)
        rc = SetOut(out, ZELTag_MCRequest_RawReply, static_cast<int>(n), 1, bytes.data());
    } else if (reply_id == kReplyPFEccentricText) {
      rc = ReplyResultCode(reply.get());
    } else {
      rc = UnexpectedReply(reply_id);
    }
  }
  return Result("CMachineFA::OnGetPFEccentric", rc);
}

int CMachineFA::OnHeadMaintenance(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnHeadMaintenance");
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdHeadMaintenance);
  if (!command) return Result("CMachineFA::OnHeadMaintenance", ZELERROR_IMPLEMENTATION);
  SZELMCHeadMaintenance record{};
  int rc = TakeBytes(in, ZELTag_MCRequest_HeadMaintenance, "ZELTag_MCRequest_HeadMaintenance == in_Request.GetTag()",
                     &record, offsetof(SZELMCHeadMaintenance, d3) + 1);
  if (rc == ZELERROR_NO_ERROR) {
    const bool set = SetValue(command.get(), u"d1", CMCConvert::HeadMaintenanceMode2MC(record.mode)) &&
                     SetValue(command.get(), u"d2", record.d2) && SetValue(command.get(), u"d3", record.d3);
    rc = set ? BuildAndSendThrough(command.get()) : ZELERROR_PARAMETER;
  }
  return Result("CMachineFA::OnHeadMaintenance", rc);
}

int CMachineFA::OnIgnoreTopCoverOpen(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnIgnoreTopCoverOpen");
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdIgnoreTopCover);
  if (!command) return Result("CMachineFA::OnIgnoreTopCoverOpen", ZELERROR_IMPLEMENTATION);
  std::uint8_t value = 0;
  int rc = TakeRecord(in, ZELTag_MCRequest_ZEL_UCHAR, "ZELTag_MCRequest_ZEL_UCHAR == in_Request.GetTag()", value);
  if (rc == ZELERROR_NO_ERROR)
    rc = SetValue(command.get(), u"d1", value != 0 ? 1 : 0) ? BuildAndSendThrough(command.get()) : ZELERROR_PARAMETER;
  return Result("CMachineFA::OnIgnoreTopCoverOpen", rc);
}
