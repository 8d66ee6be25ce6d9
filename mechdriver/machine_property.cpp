/*
 * Reads and changes printer settings, status records, version texts and flash blocks, one request
 * code at a time. Request picks either a setting handler, which builds a command that Request then
 * sends, or an exchange handler, which does its own sending and answering. Answers go into the out
 * variant as tagged values, while the return value carries a ZELERROR code. Some commands are
 * built once and kept as bytes in the m_oCmd members, so later requests of that kind skip the
 * build. Flash blocks are read in pieces: a size word first, then the block, inside an open
 * document.
 */
#include "mechdriver/machine_property.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "common/variant.h"
#include "mechdriver/data_channel_open_object.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/text.h"

using namespace zel;

namespace {

constexpr std::uint32_t kTimeoutMs = 4000;

// Command ids of the table.
enum : std::int32_t {
  // Several ids serve two requests: a setting handler that passes the variant's value on as it is,
  // and an OnSet handler that checks the tag and converts first. A changed id therefore affects
  // both paths.
  kCmdVI = 0x10003,
  kCmdSleepTime = 0x1000D,         // "LB 00H 03H"
  kCmdCleaningRetry = 0x1000E,     // "LB 00H 04H"
  kCmdCutPosition = 0x1000F,       // "LB 00H 05H"
  kCmdFrameLength = 0x10010,       // "LB 00H 06H"
  kCmdBuzzer = 0x10011,            // "LB 00H 07H"
  kCmdCvpConcentration = 0x10012,  // "LB 00H 08H"
  kCmdSorter = 0x10013,            // "LB 00H 09H"
  kCmdOption = 0x10015,            // "LB 00H 0BH"
  kCmdAID = 0x10016,               // "LB 00H 0CH"
  kCmdAIDPermission = 0x10018,     // "LB 00H 0EH"
  kCmdOverstackBuzzer = 0x1001C,   // "LB 00H 11H"
  kCmdBz = 0x20004,
  kCmdPaperChange = 0x20008,       // "lb 00H 04H"
  kCmdErrorFlag = 0x20009,         // "lb 00H 05H"
  kCmdColourBase = 0x2000E,        // "lb 01H 05H"
  kCmdSetErrorFlag = 0x2000F,      // "lb 00H 06H"
  kCmdCoverCode = 0x20010,         // "lb 01H 06H"
  kCmdHeaterMode = 0x20011,        // "lb 00H 07H"
  kCmdReplaceCartridge = 0x20012,  // "ex 19H"
  kCmdII = 0x20013,
  kCmdIA = 0x20014,
  kCmdStackCounter = 0x20015,      // "lb 00H 08H"
};

// Reply ids.
enum : std::int32_t {
  // A reply id cannot be computed from its command id. Adding 0x1000000 works for 0x20004, 0x20009
  // and 0x2000E, but 0x20010 is answered by 0x1020013. The ids ending in Text belong to the other
  // form of reply to the same command, one that brings a result text instead of data fields.
  kReplyBz = 0x1020004,
  kReplyErrorFlag = 0x1020009,
  kReplyColourBase = 0x102000E,
  kReplyCoverCode = 0x1020013,
  kReplyCoverCodeText = 0x1020014,
  kReplyBzText = 0x1020015,
  kReplyColourBaseText = 0x1020016,
  kReplyHeaterMode = 0x1020019,
  kReplyReplaceCartridge = 0x102001A,
  kReplyII = 0x102001B,
  kReplyIIText = 0x102001C,
  kReplyIA = 0x102001D,
  kReplyIAText = 0x102001E,
  kReplyStackCounter = 0x102001F,
};

// The upper half of a flash key counts blocks of this stride, so block 3 starts at 0x30000.
constexpr std::uint32_t kBlockStride = 0x10000;
// Equal to the stride, so a block that starts on a stride boundary ends at the latest where the
// next one begins.
constexpr std::uint32_t kBlockSizeMax = 0x10000;
// Length of the size word at the start of a block. The size it gives includes these four bytes.
constexpr std::uint32_t kSizeWord = 4;  // CBDataSizeDef
constexpr std::uint32_t kNotAvailable = 0x564C4E41;
constexpr const char* kNotAvailableText = "NAVL";

// The position in this list is the index into values and value_valid of SZELMCIIInfo. Reordering
// or inserting a name moves the numbers that receivers of the record find at a given index.
const char16_t* const kIIFields[16] = {u"IQT", u"PDY", u"PDM", u"STY", u"STM", u"STD", u"EDY", u"EDM",
                                       u"EDD", u"IC1", u"IC2", u"IK",  u"TOV", u"TVU", u"VIQ", u"UIQ"};

using mccommand::FieldBytes;
using mccommand::FieldOf;
using mccommand::MakeCommand;
using mccommand::ReplyResultCode;
using mccommand::Result;
using mcvariant::HasTag;

// Takes the length from the buffer, so the bytes need no terminating zero. A buffer without data
// gives an empty text instead of a string made from a null pointer.
std::string Text(const CZELByte& bytes) {
  return bytes.HasData() ? std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength()) : "";
}

// These wrappers give the converters one common signature, so that ConvertedSetting can take any
// of them as a plain function pointer.
std::uint8_t EcoSetting(std::int32_t v) { return CMCConvert::EcoSetting2MC(v); }
// Whatever nonzero value or true the converter gives is reduced to 1, so m1 is 0 or 1 here and in
// AIDMode.
std::uint8_t BuzzerMode(std::int32_t v) { return CMCConvert::BuzzerMode2MC(v) ? 1 : 0; }
std::uint8_t AIDMode(std::int32_t v) { return CMCConvert::AIDMode2MC(v) ? 1 : 0; }
std::uint8_t OverstackBuzzer(std::int32_t v) { return CMCConvert::OverstackBuzzerDuration2MC(v); }

}  // namespace

CMachineProperty::CMachineProperty() = default;

CMachineProperty::~CMachineProperty() = default;

// The switch sets at most one of the two member pointers. A setting handler sees just the in
// variant and returns an unsent command; an exchange handler gets both variants and its result is
// returned directly. A new request needs a case here besides its handler.
int CMachineProperty::Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) {
  return ZelGuard([&]() -> int {
    using Setting = std::unique_ptr<IPrtCtrlCmdIF> (CMachineProperty::*)(const CZELVariant*);
    using Exchange = int (CMachineProperty::*)(CZELVariant*, CZELVariant*);
    Setting setting = nullptr;
    // Handed to NbapiSetRequest for setting handlers. It stays 0 except for the paper change and
    // error flag settings; exchange handlers choose their own wait value further down.
    int wait = 0;
    Exchange exchange = nullptr;
    switch (code) {
      case ZEL_MC_REQ_ST_SLEEPTIME: setting = &CMachineProperty::OnSleepTime; break;
      case ZEL_MC_REQ_ST_CLEANINGRETRYCOUNT: setting = &CMachineProperty::OnCleningRetryCount; break;
      case ZEL_MC_REQ_ST_CUTPOSITION: setting = &CMachineProperty::OnCutPosition; break;
      case ZEL_MC_REQ_ST_FRAMELENGTH: setting = &CMachineProperty::OnFrameLength; break;
      case ZEL_MC_REQ_ST_BUZZERSETTING: setting = &CMachineProperty::OnBuzzerSetting; break;
      case ZEL_MC_REQ_ST_CVPCONCENTRATION: setting = &CMachineProperty::OnCvpConcentration; break;
      case ZEL_MC_REQ_ST_SORTERSETTING: setting = &CMachineProperty::OnSorterSetting; break;
      case ZEL_MC_REQ_ST_OPTIONSETTING: setting = &CMachineProperty::OnOptionSetting; break;
      case ZEL_MC_REQ_ST_AIDSETTING: setting = &CMachineProperty::OnAIDSetting; break;
      case ZEL_MC_REQ_ST_PAPERCHANGEFLAG: setting = &CMachineProperty::OnPaperChangeFlag; wait = 1; break;
      case ZEL_MC_REQ_ST_SET_ERRORFLAG: setting = &CMachineProperty::OnSetErrorFlag; wait = 1; break;
      case ZEL_MC_REQ_ST_AIDPERMISSION: setting = &CMachineProperty::OnAIDPermission; break;
      case ZEL_MC_REQ_ST_GET_BRS: exchange = &CMachineProperty::OnGetBRS; break;
      case ZEL_MC_REQ_ST_STATUS: exchange = &CMachineProperty::OnStatus; break;
      case ZEL_MC_REQ_ST_PRINTINGINFO1: exchange = &CMachineProperty::OnPrintingInfo1; break;
      case ZEL_MC_REQ_ST_PRINTINGINFO2: exchange = &CMachineProperty::OnPrintingInfo2; break;
      case ZEL_MC_REQ_ST_PRINTINGINFO3: exchange = &CMachineProperty::OnPrintingInfo3; break;
      case ZEL_MC_REQ_ST_GET_COLORBASE: exchange = &CMachineProperty::OnGetColorBase; break;
      case ZEL_MC_REQ_ST_ERRORFLG: exchange = &CMachineProperty::OnErrorCancel; break;
      case ZEL_MC_REQ_ST_VERSION: exchange = &CMachineProperty::OnVersionInfo; break;
      case ZEL_MC_REQ_ST_COVERCODE: exchange = &CMachineProperty::OnCoverCode; break;
      case ZEL_MC_REQ_ST_SET_ECOSETTING: exchange = &CMachineProperty::OnSetEcoSetting; break;
      case ZEL_MC_REQ_ST_SET_BUZZERMODE: exchange = &CMachineProperty::OnSetBuzzerMode; break;
      case ZEL_MC_REQ_ST_SET_AIDMODE: exchange = &CMachineProperty::OnSetAIDMode; break;
      case ZEL_MC_REQ_ST_SET_CUTPOSITION: exchange = &CMachineProperty::OnSetCutPosition; break;
      case ZEL_MC_REQ_ST_GET_CUTPOSITION: exchange = &CMachineProperty::OnGetCutPosition; break;
      case ZEL_MC_REQ_ST_SET_HEATERMODE: exchange = &CMachineProperty::OnSetHeaterMode; break;
      case ZEL_MC_REQ_ST_GET_HEATERMODE: exchange = &CMachineProperty::OnGetHeaterMode; break;
      case ZEL_MC_REQ_ST_GET_II: exchange = &CMachineProperty::OnGetII; break;
      case ZEL_MC_REQ_ST_GET_IA: exchange = &CMachineProperty::OnGetIA; break;
      case ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG: exchange = &CMachineProperty::OnResetReplaceCartridgeFlag; break;
      case ZEL_MC_REQ_ST_ICHVERSION: exchange = &CMachineProperty::OnGetICHVersionInfo; break;
      case ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER:
        exchange = &CMachineProperty::OnSetOverstackPreventionBuzzerDuration;
        break;
      case ZEL_MC_REQ_ST_OVERSTACKALERTCANCEL:
        ZEL_TRACE_MSG("CMachineProperty::Request", "過積載警告ブザー消去のリクエストを受けました！");
        exchange = &CMachineProperty::OnOverstackAlertCancel;
        break;
      default:
        break;
    }
    if (exchange) return (this->*exchange)(in, out);
    // This value stays when the code is unknown and also when a setting handler returns no
    // command, so a rejected parameter of a setting is reported with the same code as an
    // unsupported request.
    int rc = ZELERROR_IMPLEMENTATION;
    if (setting) {
      std::unique_ptr<IPrtCtrlCmdIF> command = (this->*setting)(in);
      // The command stays owned by the local pointer and is released after the send;
      // NbapiSetRequest gets a plain pointer to it.
      if (command) rc = NbapiSetRequest(command.get(), out, kTimeoutMs, wait);
    }
    return Result("CMachineProperty::Request", rc);
  });
}

// Setting handlers.

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::SettingCommand(const char* method, std::int32_t command_id,
                                                                std::initializer_list<const char16_t*> names,
                                                                const CZELVariant* in, bool int_values) {
  // Shared body of the setting handlers. Null means that the command could not be created or a
  // parameter was refused; in both cases nothing has been sent, because sending is left to
  // Request.
  ZEL_TRACE_IN(method);
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id);
  if (!command) return nullptr;
  // A variant without data is not an error: the parameters then stay as MakeCommand delivered
  // them. An empty name list has the same effect, whatever the variant holds.
  if (names.size() > 0 && mcvariant::HasData(in)) {
    const std::list<std::u16string> params(names.begin(), names.end());
    // The flag chooses between byte and integer parameters; OnFrameLength is the one handler that
    // asks for integers.
    const int rc = int_values ? SetIntParams(params, command.get(), in) : SetByteParams(params, command.get(), in);
    // A half-filled command is dropped here rather than sent with a mixture of requested and
    // preset values.
    if (rc != ZELERROR_NO_ERROR) return nullptr;
  }
  return command;
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnSleepTime(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnSleepTime", kCmdSleepTime, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnCleningRetryCount(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnCleningRetryCount", kCmdCleaningRetry, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnCutPosition(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnCutPosition", kCmdCutPosition, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnFrameLength(const CZELVariant* in) {
  // Passes true, so m1 is filled through SetIntParams. With false the value would go through the
  // byte path like the other settings.
  return SettingCommand("CMachineProperty::OnFrameLength", kCmdFrameLength, {u"m1"}, in, true);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnBuzzerSetting(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnBuzzerSetting", kCmdBuzzer, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnCvpConcentration(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnCvpConcentration", kCmdCvpConcentration, {u"m1", u"m2"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnSorterSetting(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnSorterSetting", kCmdSorter, {u"m1", u"m2"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnOptionSetting(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnOptionSetting", kCmdOption, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnAIDSetting(const CZELVariant* in) {
  // Stricter than the other setting handlers: the tag must match and data must be present. Without
  // data there is no command at all, where the others would send one with m1 left as created.
  if (!HasTag(in, ZELTag_MCRequest_AIDSetting, "ZELTag_MCRequest_AIDSetting == in_Request.GetTag()") ||
      !mcvariant::HasData(in))
    return nullptr;
  return SettingCommand("CMachineProperty::OnAIDSetting", kCmdAID, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnErrorFlag(const CZELVariant* in) {
  // The name list is empty, so the variant is not read. OnErrorCancel sends the same command but
  // evaluates the reply itself.
  return SettingCommand("CMachineProperty::OnErrorFlag", kCmdErrorFlag, {}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnPaperChangeFlag(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnPaperChangeFlag", kCmdPaperChange, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnSetErrorFlag(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnSetErrorFlag", kCmdSetErrorFlag, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnAIDPermission(const CZELVariant* in) {
  return SettingCommand("CMachineProperty::OnAIDPermission", kCmdAIDPermission, {u"m1"}, in, false);
}

std::unique_ptr<IPrtCtrlCmdIF> CMachineProperty::OnResetStackCounter(const CZELVariant* in) {
  // Takes no parameters either. OnOverstackAlertCancel uses the same command id with a cached
  // command and reads the reply.
  return SettingCommand("CMachineProperty::OnResetStackCounter", kCmdStackCounter, {}, in, false);
}

int CMachineProperty::ConvertedSetting(const char* method, const char* tag_condition, std::uint32_t tag,
                                       std::int32_t command_id, CZELVariant* in, CZELVariant* out,
                                       std::uint8_t (*convert)(std::int32_t)) {
  // Shared path of the OnSet handlers that go through NbapiSetRequest: check the tag, read one
  // value, create the command, convert, set m1, send. Unlike SettingCommand, a missing value is an
  // error here, and a wrong tag comes back as ZELERROR_PARAMETER. Each check returns before
  // anything is sent.
  ZEL_TRACE_IN(method);
  if (!HasTag(in, tag, tag_condition)) return Result(method, ZELERROR_PARAMETER);
  // A converted value is the first 32-bit value; otherwise the first byte.
  std::int32_t value = 0;
  // Both variables exist because the type of the target decides how much First reads from the
  // variant; just one of them is filled, depending on convert.
  std::uint8_t byte = 0;
  if (convert ? !mcvariant::First(in, &value) : !mcvariant::First(in, &byte)) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return Result(method, ZELERROR_PARAMETER);
  }
  int rc = ZELERROR_NO_ERROR;
  // MakeCommand reports the reason of a failure through rc, which is why that code is returned
  // instead of a fixed one.
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return Result(method, rc);
  // Conversion happens after the value is known to be present. The BuzzerMode wrapper, for
  // example, turns any nonzero converter result into m1 = 1.
  const std::uint8_t m1 = convert ? convert(value) : byte;
  if (!SetByteParam(command.get(), u"m1", m1)) return Result(method, ZELERROR_PARAMETER);
  return Result(method, NbapiSetRequest(command.get(), out, kTimeoutMs, 0));
}

int CMachineProperty::OnSetEcoSetting(CZELVariant* in, CZELVariant* out) {
  // Writes through the sleep time command, so this request and OnSleepTime set the same m1; the
  // difference is the tag check and the conversion by EcoSetting.
  return ConvertedSetting("CMachineProperty::OnSetEcoSetting", "ZELTag_Maintenance_EcoSetting == in_Request.GetTag()",
                          ZELTag_Maintenance_EcoSetting, kCmdSleepTime, in, out, &EcoSetting);
}

int CMachineProperty::OnSetBuzzerMode(CZELVariant* in, CZELVariant* out) {
  return ConvertedSetting("CMachineProperty::OnSetBuzzerMode", "ZELTag_Maintenance_BuzzerMode == in_Request.GetTag()",
                          ZELTag_Maintenance_BuzzerMode, kCmdBuzzer, in, out, &BuzzerMode);
}

int CMachineProperty::OnSetAIDMode(CZELVariant* in, CZELVariant* out) {
  return ConvertedSetting("CMachineProperty::OnSetAIDMode", "ZELTag_Maintenance_AIDMode == in_Request.GetTag()",
                          ZELTag_Maintenance_AIDMode, kCmdAID, in, out, &AIDMode);
}

int CMachineProperty::OnSetOverstackPreventionBuzzerDuration(CZELVariant* in, CZELVariant* out) {
  return ConvertedSetting("CMachineProperty::OnSetOverstackPreventionBuzzerDuration",
                          "ZELTag_Maintenance_OverstackPreventionBuzzer == in_Request.GetTag()",
                          ZELTag_Maintenance_OverstackPreventionBuzzer, kCmdOverstackBuzzer, in, out,
                          &OverstackBuzzer);
}

int CMachineProperty::OnSetCutPosition(CZELVariant* in, CZELVariant* out) {
  // The null converter selects the byte branch of ConvertedSetting: the first byte of the variant
  // becomes m1 unchanged, so no range is checked here.
  return ConvertedSetting("CMachineProperty::OnSetCutPosition", "ZELTag_MCRequest_ZEL_INT == in_Request.GetTag()",
                          ZELTag_MCRequest_ZEL_INT, kCmdCutPosition, in, out, nullptr);
}

// Information records.

template <typename Record>
int CMachineProperty::InformationRequest(const char* name, int (CMachineRequest::*query)(Record*),
                                         std::uint32_t tag, CZELVariant* out) {
  // Record is deduced from the query member passed in, which ties the record type to the getter.
  // It starts zeroed, so fields the getter does not fill reach the caller as zero. The record goes
  // out as raw bytes with its full size, so its layout is part of the agreement with the receiver.
  Record record{};
  const int rc = (this->*query)(&record);
  if (rc == ZELERROR_MC_REPLY_NA || rc == ZELERROR_MC_REPLY_BUSY) {
    // The printer cannot answer now: success, nothing written.
    ZEL_TRACE_MSG("CMachineProperty::Request", "%s Result(%d)", name, rc);
    return ZELERROR_NO_ERROR;
  }
  // Other failures are passed on unchanged, and out is not written for them either.
  if (rc != ZELERROR_NO_ERROR) return rc;
  return mcvariant::Answer(out, tag, &record, sizeof record);
}

int CMachineProperty::OnStatus(CZELVariant*, CZELVariant* out) {
  return InformationRequest("OnStatus", &CMachineRequest::GetPrinterStatus, ZELTag_MCRequest_PrtStatus, out);
}

int CMachineProperty::OnPrintingInfo1(CZELVariant*, CZELVariant* out) {
  return InformationRequest("OnPrintingInfo1", &CMachineRequest::GetInkInformation, ZELTag_MCRequest_PrtInfo1, out);
}

int CMachineProperty::OnPrintingInfo2(CZELVariant*, CZELVariant* out) {
  return InformationRequest("OnPrintingInfo2", &CMachineRequest::GetPaperInformation, ZELTag_MCRequest_PrtInfo2, out);
}

int CMachineProperty::OnPrintingInfo3(CZELVariant*, CZELVariant* out) {
  return InformationRequest("OnPrintingInfo3", &CMachineRequest::GetPrinterInformation, ZELTag_MCRequest_PrtInfo3,
                            out);
}

// Asks for the whole printer information and picks one value from it. It does not use
// InformationRequest, so a printer that is busy or has no answer yields an error here instead of
// success without data.
int CMachineProperty::OnGetCutPosition(CZELVariant*, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineProperty::OnGetCutPosition";
  ZEL_TRACE_IN(kMethod);
  SZELMCPrtInfo info{};
  const int rc = GetPrinterInformation(&info);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  // A zero flag means the record holds no usable position. Answering anyway would give the caller
  // a number it could not tell from a real setting.
  if (info.cut_position_valid == 0) {
    ZEL_TRACE_WORD("stPrtInfo.bEnableCutPosition", "bail");
    return Result(kMethod, ZELERROR_MC_REPLY_OTHER);
  }
  // The cast to a signed byte restores negative positions: a stored 0xFE is answered as -2 and not
  // as 254, while 5 stays 5.
  return Result(kMethod, mcvariant::AnswerInt(out, ZELTag_MCRequest_ZEL_INT, static_cast<std::int8_t>(info.cut_position)));
}

// The heater mode is part of the paper information, not of the printer information. As in
// OnGetCutPosition, every failure of the getter is returned as such.
int CMachineProperty::OnGetHeaterMode(CZELVariant*, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineProperty::OnGetHeaterMode";
  ZEL_TRACE_IN(kMethod);
  SZELMCPaperInfo info{};
  const int rc = GetPaperInformation(&info);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  // The record's value is passed on as it is. OnSetHeaterMode converts in the other direction
  // before sending, so a change of one side should be checked against the other.
  return Result(kMethod, mcvariant::AnswerInt(out, ZELTag_MCRequest_ZEL_INT, info.heater_mode));
}

// Cached commands and reply texts.

int CMachineProperty::CachedCommand(CZELByte& cached, std::int32_t command_id, const char* condition,
                                    std::optional<std::uint8_t> m1) {
  // Bytes already present are reused without looking at command_id or m1. Each buffer must
  // therefore belong to one fixed combination of both; the two version requests need separate
  // buffers because their m1 differs.
  if (cached.HasData()) return ZELERROR_NO_ERROR;
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return rc;
  // Commands without an m1 of their own pass no value here and keep the parameters they were
  // created with.
  if (m1) SetByteParam(command.get(), u"m1", *m1);
  // Success is judged by the bytes that arrive. When the build leaves none, the buffer still
  // counts as empty and the next request tries again instead of sending an empty command.
  command->Build(nullptr, cached);
  if (!cached.HasData()) {
    ZEL_TRACE_CHECK(condition, ZELERROR_IMPLEMENTATION);
    return ZELERROR_IMPLEMENTATION;
  }
  return ZELERROR_NO_ERROR;
}

// Turns a reply into an error code. A reply that cannot be parsed and one with an unexpected id
// both count as no reply; the two cases differ in the trace alone. The result text is evaluated
// after the id matches, so a late answer to another command is not taken for this one.
int CMachineProperty::ResultOf(const CZELByte& reply, std::int32_t reply_id) {
  std::int32_t id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &id);
  if (!parsed) {
    ZEL_TRACE_CHECK("pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  if (id != reply_id) {
    ZEL_TRACE_MSG("CMachineProperty::ResultOf", "reply id %x, expected %x", id, reply_id);
    return ZELERROR_MC_NO_REPLY;
  }
  return ReplyResultCode(parsed.get());
}

int CMachineProperty::CachedReplyText(const char* method, CZELByte& cached, std::int32_t command_id,
                                      const char* condition, std::int32_t reply_id) {
  // The steps form a chain: each runs if the one before succeeded, and the first failure is what
  // the caller gets.
  ZEL_TRACE_IN(method);
  int rc = CachedCommand(cached, command_id, condition);
  CZELByte reply;
  // The cache keeps bytes and no command object, so the channel has to be named here.
  // ReplyTextRequest can ask its command instead.
  if (rc == ZELERROR_NO_ERROR) rc = SendCommand(kChannelPacket, cached, reply, kTimeoutMs, 1);
  if (rc == ZELERROR_NO_ERROR) rc = ResultOf(reply, reply_id);
  return Result(method, rc);
}

// Counterpart of CachedReplyText for commands built fresh for each request, which is needed when a
// parameter changes from call to call. It sends with wait 0, the cached path with 1.
int CMachineProperty::ReplyTextRequest(IPrtCtrlCmdIF* command, std::int32_t reply_id) {
  CZELByte reply;
  const int rc = BuildAndSend(command, reply, kTimeoutMs, 0);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // Only a packet command has a reply to read.
  if (command->GetChannelKind() != kChannelPacket) return ZELERROR_NO_ERROR;
  return ResultOf(reply, reply_id);
}

// Both variants are ignored: the command has no parameter, and the outcome is just the return code
// taken from the result text.
int CMachineProperty::OnErrorCancel(CZELVariant*, CZELVariant*) {
  return CachedReplyText("CMachineProperty::OnErrorCancel", m_oCmdlb0005, kCmdErrorFlag,
                         "(0 != m_oCmdlb0005.GetSize()) && (NULL != m_oCmdlb0005.GetDataPtr() )", kReplyErrorFlag);
}

// Clears the alert by sending the stack counter command, the one OnResetStackCounter builds.
// Nothing is written to out.
int CMachineProperty::OnOverstackAlertCancel(CZELVariant*, CZELVariant*) {
  return CachedReplyText("CMachineProperty::OnOverstackAlertCancel", m_oCmdlb0008, kCmdStackCounter,
                         "(0 != m_oCmdlb0008.GetSize()) && (NULL != m_oCmdlb0008.GetDataPtr() )", kReplyStackCounter);
}

int CMachineProperty::OnResetReplaceCartridgeFlag(CZELVariant*, CZELVariant*) {
  static constexpr const char* kMethod = "CMachineProperty::OnResetReplaceCartridgeFlag";
  ZEL_TRACE_IN(kMethod);
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdReplaceCartridge, &rc);
  // Skipped when creation failed, so rc then still holds the reason given by MakeCommand.
  if (command) rc = ReplyTextRequest(command.get(), kReplyReplaceCartridge);
  return Result(kMethod, rc);
}

int CMachineProperty::OnSetHeaterMode(CZELVariant* in, CZELVariant*) {
  static constexpr const char* kMethod = "CMachineProperty::OnSetHeaterMode";
  ZEL_TRACE_IN(kMethod);
  std::int32_t mode = 0;
  // The tag is tested first and a mismatch stops the evaluation, so a variant of another kind is
  // not read as an integer.
  if (!HasTag(in, ZELTag_MCRequest_ZEL_INT, "ZELTag_MCRequest_ZEL_INT == in_Request.GetTag()") ||
      !mcvariant::First(in, &mode))
    return Result(kMethod, ZELERROR_PARAMETER);
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdHeaterMode, &rc);
  if (!command) return Result(kMethod, rc);
  if (!SetByteParam(command.get(), u"m1", CMCConvert::HeaterMode2MC(mode))) return Result(kMethod, ZELERROR_PARAMETER);
  // Reads the printer's own verdict from the reply, unlike the settings sent through
  // ConvertedSetting, which rely on NbapiSetRequest for the result.
  return Result(kMethod, ReplyTextRequest(command.get(), kReplyHeaterMode));
}

// Version texts.

int CMachineProperty::VersionText(const char* method, CZELByte& cached, const char* condition, std::uint8_t m1,
                                  CZELVariant* out) {
  // Both version requests run through here and differ in m1 and in the buffer that keeps the built
  // command. The command goes over the remote channel, where the other cached commands use the
  // packet channel.
  ZEL_TRACE_IN(method);
  int rc = CachedCommand(cached, kCmdVI, condition, m1);
  CZELByte reply;
  if (rc == ZELERROR_NO_ERROR) rc = SendCommand(kChannelRemote, cached, reply, kTimeoutMs, 1);
  if (rc != ZELERROR_NO_ERROR) return Result(method, rc);
  // No reply id is requested, so any reply that parses is accepted and its result text is taken as
  // the version.
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, nullptr);
  if (!parsed) {
    ZEL_TRACE_CHECK("pIPrtReply", ZELERROR_MC_NO_REPLY);
    return Result(method, ZELERROR_MC_NO_REPLY);
  }
  std::string text;
  rc = GetReplyResult(parsed.get(), text);
  // Here the result text is itself the answer, not a verdict to translate, so it goes to out as a
  // string.
  if (rc == ZELERROR_NO_ERROR) rc = mcvariant::AnswerText(out, ZELTag_MCRequest_ZEL_STRING, text);
  return Result(method, rc);
}

int CMachineProperty::OnVersionInfo(CZELVariant*, CZELVariant* out) {
  // Value 0 for m1 selects this version text. The value matters at the first build alone, since
  // later calls reuse the bytes in m_oCmdVI.
  return VersionText("CMachineProperty::OnVersionInfo", m_oCmdVI,
                     "(0 != m_oCmdVI.GetSize()) && (NULL != m_oCmdVI.GetDataPtr() )", 0, out);
}

int CMachineProperty::OnGetICHVersionInfo(CZELVariant*, CZELVariant* out) {
  // The same command with m1 = 1. Sharing m_oCmdVI would return whichever text was asked for
  // first.
  return VersionText("CMachineProperty::OnGetICHVersionInfo", m_oCmdICHVI,
                     "(0 != m_oCmdICHVI.GetSize()) && (NULL != m_oCmdICHVI.GetDataPtr() )", 1, out);
}

// Exchanges with a parsed reply.

int CMachineProperty::Exchange(std::int32_t command_id, std::unique_ptr<IPrtCtrlCmdIF>* reply,
                               std::int32_t* reply_id) {
  // Success says that an exchange took place, not that the reply is the wanted one: the caller
  // must compare the id before reading fields. When the command cannot be created, reply and id
  // are left untouched.
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return rc;
  return mccommand::Exchange(*this, command.get(), kTimeoutMs, 1, *reply, *reply_id);
}

// The printer can answer in two forms, and out follows: a text reply becomes a string variant, a
// reply with a code list becomes a record tagged as sensor information. The caller has to look at
// the tag to know which it received.
int CMachineProperty::OnCoverCode(CZELVariant*, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineProperty::OnCoverCode";
  ZEL_TRACE_IN(kMethod);
  int rc = CachedCommand(m_oCmdlb0106, kCmdCoverCode,
                         "(0 != m_oCmdlb0106.GetSize()) && (NULL != m_oCmdlb0106.GetDataPtr() )");
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  CZELByte reply;
  rc = SendCommand(kChannelPacket, m_oCmdlb0106, reply, kTimeoutMs, 1);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  std::int32_t id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &id);
  // Tested before the check for the data reply, since that check would otherwise report the text
  // form as no reply.
  if (parsed && id == kReplyCoverCodeText) {
    std::string text;
    rc = GetReplyResult(parsed.get(), text);
    if (rc == ZELERROR_NO_ERROR) rc = mcvariant::AnswerText(out, ZELTag_MCRequest_ZEL_STRING, text);
    return Result(kMethod, rc);
  }
  if (!parsed || id != kReplyCoverCode) {
    ZEL_TRACE_CHECK("ID_REPLY_lb0106 == nReplyID", ZELERROR_MC_NO_REPLY);
    return Result(kMethod, ZELERROR_MC_NO_REPLY);
  }
  // Starts zeroed, so a reply without the CoverCode field is still answered with success, with
  // count and valid at 0.
  SZELMCCoverCode record{};
  if (CmdNode* field = FieldOf(parsed.get(), u"CoverCode")) {
    const std::uint32_t count = parsed->GetArrayItemCount(field, u"CoverCodeData");
    // The limit is tested against the codes stored, not the items visited, so the record cannot be
    // overrun by a long list. sizeof serves as the number of elements, which holds as long as
    // codes has one-byte elements.
    for (std::uint32_t i = 0; i < count && record.count < sizeof record.codes; ++i) {
      std::uint8_t code = 0;
      // An unreadable item is left out without a gap: of three items with the second unreadable,
      // the first and third land in codes[0] and codes[1] and count is 2.
      if (GetByteParam(parsed.get(), u"CoverCode", parsed->GetArrayItem(field, u"CoverCodeData", i), code))
        record.codes[record.count++] = code;
    }
    record.valid = record.count > 0 ? 1 : 0;
  }
  return Result(kMethod, mcvariant::Answer(out, ZELTag_MCRequest_SensorInfo, &record, sizeof record));
}

// Collects sixteen numbers and two texts into one record, each with its own valid flag. Single
// missing fields do not fail the request; the receiver must check the flag before using a value.
int CMachineProperty::OnGetII(CZELVariant*, CZELVariant* out) {
  static constexpr const char* kMethod = "CMachineProperty::OnGetII";
  ZEL_TRACE_IN(kMethod);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t id = 0;
  int rc = Exchange(kCmdII, &reply, &id);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  if (id == kReplyIIText) {
    // A text reply carries a result and no fields, so out is not written on this path, whatever
    // the code is.
    return Result(kMethod, ReplyResultCode(reply.get()));
  }
  if (id != kReplyII) {
    ZEL_TRACE_CHECK("ID_REPLY_ii == nReplyID", ZELERROR_MC_NO_REPLY);
    return Result(kMethod, ZELERROR_MC_NO_REPLY);
  }
  SZELMCIIInfo record{};
  CZELByte bytes;
  // A reply without this parameter leaves xx at 0, and the record has no flag set here to mark
  // that.
  if (GetBytesParam(reply.get(), u"xx", bytes, nullptr)) record.xx = CZELByte::ToUInt32(bytes);
  for (std::size_t k = 0; k < std::size(kIIFields); ++k) {
    // The buffer is shared by all rounds; emptying it keeps bytes of the previous field from being
    // taken for this one.
    bytes.Clear();
    // A missing field leaves its value and its flag at 0, which separates it from a field that is
    // present with the value 0 and has its flag set.
    if (!FieldBytes(reply.get(), kIIFields[k], u"m1", bytes)) continue;
    record.values[k] = CZELByte::ToUInt32(bytes);
    // Not available: the numeric mark, or the same text as the text fields.
    const bool navl = Text(bytes) == kNotAvailableText;
    // The number stays in values even when it is the not-available mark; the flag is what rules it
    // out. A field with the value 0x564C4E41 thus ends with that number and value_valid 0.
    record.value_valid[k] = record.values[k] != kNotAvailable && !navl ? 1 : 0;
  }
  // Same rule for the text fields: when the field is missing or says NAVL, the target stays zeroed
  // and the flag 0.
  const auto text_field = [&](std::u16string_view field, char16_t* target, std::uint8_t* valid) {
    CZELByte text;
    if (!FieldBytes(reply.get(), field, u"m1", text)) return;
    const std::string narrow = Text(text);
    if (narrow == kNotAvailableText) return;
    *valid = 1;
    // The 16 is the room in the target, so sid and log must each hold at least that many
    // characters; change it together with the record.
    U16Copy(target, 16, ToUtf16(narrow));
  };
  text_field(u"SID", record.sid, &record.sid_valid);
  text_field(u"LOG", record.log, &record.log_valid);
  return Result(kMethod, mcvariant::Answer(out, ZELTag_MCRequest_IIInfo, &record, sizeof record));
}

int CMachineProperty::OnGetIA(CZELVariant*, CZELVariant*) {
  static constexpr const char* kMethod = "CMachineProperty::OnGetIA";
  ZEL_TRACE_IN(kMethod);
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  std::int32_t id = 0;
  int rc = Exchange(kCmdIA, &reply, &id);
  if (rc != ZELERROR_NO_ERROR) return Result(kMethod, rc);
  if (id == kReplyIAText) {
    return Result(kMethod, ReplyResultCode(reply.get()));
  }
  if (id != kReplyIA) {
    ZEL_TRACE_CHECK("ID_REPLY_ia == nReplyID", ZELERROR_MC_NO_REPLY);
    return Result(kMethod, ZELERROR_MC_NO_REPLY);
  }
  return ZELERROR_NO_ERROR;
}

// Flash blocks.

int CMachineProperty::ReadChunk(std::int32_t command_id, std::uint32_t max_offset, const char* offset_condition,
                                std::uint32_t offset, std::uint32_t size, CZELByte& out) {
  // Reads one piece and appends it to out. The append is the last step, after parsing, id and
  // length have been checked, so a failed call leaves out as it was.
  if (offset > max_offset) {
    ZEL_TRACE_CHECK(offset_condition, ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  // One command can ask for a limited number of bytes; ReadBlock divides larger blocks. The limit
  // also protects the narrowing to 16 bits below, provided MaxCmdDataSize itself fits into 16
  // bits.
  if (size > MaxCmdDataSize) {
    ZEL_TRACE_CHECK("MaxCmdDataSize >= in_nDataSize", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  int rc = ZELERROR_NO_ERROR;
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id, &rc);
  if (!command) return rc;
  if (!SetUInt32Param(command.get(), u"m1", offset, false) ||
      !SetUInt16Param(command.get(), u"m2", false, static_cast<std::uint16_t>(size)))
    return ZELERROR_PARAMETER;
  CZELByte reply;
  rc = BuildAndSend(command.get(), reply, kTimeoutMs, 1);
  if (rc != ZELERROR_NO_ERROR) return rc;
  std::int32_t id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &id);
  // The two flash commands share this code but differ in reply ids and in where the data sits: in
  // field dt under data for kCmdBz, in parameter m1 for the colour base. A third command would
  // need its own branch at each of these tests.
  const bool bz = command_id == kCmdBz;
  if (parsed && id == (bz ? kReplyBzText : kReplyColourBaseText)) {
    rc = ReplyResultCode(parsed.get());
    return rc != ZELERROR_NO_ERROR ? rc : ZELERROR_MC_NO_REPLY;  // "OK" brings no data
  }
  CZELByte piece;
  if (!parsed || id != (bz ? kReplyBz : kReplyColourBase)) {
    ZEL_TRACE_CHECK("ID_REPLY == nReplyID", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  // The && binds tighter than the conditional, so the HasData test belongs to the colour base
  // branch alone.
  const bool have = bz ? FieldBytes(parsed.get(), u"dt", u"data", piece)
                       : GetBytesParam(parsed.get(), u"m1", piece, nullptr) && piece.HasData();
  if (!have) {
    ZEL_TRACE_CHECK(bz ? "NULL != hFieldDT" : "NULL != hFieldM1", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  // A piece of another length would shift every later byte of the block.
  if (piece.GetLength() != size) {
    ZEL_TRACE_MSG("CMachineProperty::ReadChunk", "piece of %u bytes, %u asked", piece.GetLength(), size);
    return ZELERROR_MC_NO_REPLY;
  }
  // Appending lets ReadBlock pass the same buffer for every piece; the calls must therefore come
  // in ascending offset order.
  CZELByte::Append(out, piece);
  return ZELERROR_NO_ERROR;
}

int CMachineProperty::ReadBRSChunk(std::uint32_t offset, std::uint32_t size, CZELByte& out) {
  return ReadChunk(kCmdBz, BRSDataSizeMAX, "BRSDataSizeMAX >= in_nOffset", offset, size, out);
}

int CMachineProperty::ReadCBChunk(std::uint32_t offset, std::uint32_t size, CZELByte& out) {
  return ReadChunk(kCmdColourBase, CBDataSizeMAX, "CBDataSizeMAX >= in_nOffset", offset, size, out);
}

// Reads the size word at offset, then the whole block from the same offset, so the size word is
// fetched twice and ends up as the first four bytes of out. The lambda hides which flash area is
// read; the rest is the same for both.
int CMachineProperty::ReadBlock(bool colour_base, std::uint32_t offset, CZELByte& out) {
  const auto chunk = [&](std::uint32_t at, std::uint32_t size, CZELByte& bytes) {
    return colour_base ? ReadCBChunk(at, size, bytes) : ReadBRSChunk(at, size, bytes);
  };
  CZELByte word;
  int rc = chunk(offset, kSizeWord, word);
  if (rc != ZELERROR_NO_ERROR) return rc;
  // ReadChunk has already made sure that exactly four bytes arrived.
  const std::uint32_t size = CZELByte::ToUInt32(word);
  // Zero would give an empty block, and a word with all bits set would start a read of about 4 GB.
  // Both end here, before any further command is sent.
  if (size == 0 || size > kBlockSizeMax) {
    ZEL_TRACE_MSG("CMachineProperty::ReadBlock", "Invalid DataSize (%d)", static_cast<int>(size));
    return ZELERROR_READ_FILE;
  }
  if (colour_base) ZEL_TRACE_MSG("CMachineProperty::GetCB", "Offset[0x%05x] Size[%d]", offset, static_cast<int>(size));
  CZELByte block;
  for (std::uint32_t done = 0; done < size;) {
    // done never exceeds size, so the subtraction cannot wrap. With a limit of 1000 and a size of
    // 2500, for example, the pieces would be 1000, 1000 and 500 bytes at offset, offset + 1000 and
    // offset + 2000.
    const std::uint32_t piece = std::min(MaxCmdDataSize, size - done);
    rc = chunk(offset + done, piece, block);
    if (rc != ZELERROR_NO_ERROR) return rc;
    done += piece;
  }
  // The collected block is handed over after the last piece, so a read that breaks off halfway
  // does not leave a partial block in out.
  CZELByte::Assign(out, block);
  return ZELERROR_NO_ERROR;
}

// The upper 32 bits of the key are the block number and the lower ones are not used: key
// 0x0000000200000000 gives 2 * 0x10000 = 0x20000.
int CMachineProperty::ReadBRSBlock(std::uint64_t brs_key, CZELByte& out) {
  const std::uint64_t offset = (brs_key >> 32) * kBlockStride;
  // Must come before the cast to 32 bits. Block number 0x10000 gives offset 0x100000000, which the
  // cast would turn into 0 and so into the first block.
  if (offset > BRSDataSizeMAX) {
    ZEL_TRACE_CHECK("BRSDataSizeMAX >= in_nOffset", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  return ReadBlock(false, static_cast<std::uint32_t>(offset), out);
}

// Finds where a colour base block starts. Without skip that is the stride boundary and no command
// is sent; with skip the size word there is read to step over the first block to the one stored
// right behind it. offset is written on success alone.
int CMachineProperty::GetCBOffset(std::uint32_t block, bool skip, std::uint32_t* offset) {
  // Widened before the multiplication, so that a large block number cannot wrap around into the
  // valid range.
  const std::uint64_t base = static_cast<std::uint64_t>(block) * kBlockStride;
  if (base > CBDataSizeMAX) {
    ZEL_TRACE_CHECK("CBDataSizeMAX >= in_nOffset", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  std::uint32_t at = static_cast<std::uint32_t>(base);
  if (skip) {
    CZELByte word;
    const int rc = ReadCBChunk(at, kSizeWord, word);
    if (rc != ZELERROR_NO_ERROR) return rc;
    const std::uint32_t count = CZELByte::ToUInt32(word);
    // A size of 0 would leave the offset where it is, and the first block would be returned as if
    // it were the second.
    if (count == 0) {
      ZEL_TRACE_CHECK("0 < nCBDataSize", ZELERROR_READ_FILE);
      return ZELERROR_READ_FILE;
    }
    if (count >= CBDataSizeMAX - kSizeWord) {
      ZEL_TRACE_CHECK("((CBDataSizeMAX - CBDataSizeDef) > nCBDataSize)", ZELERROR_UNKNOWN);
      return ZELERROR_UNKNOWN;
    }
    // The size counts its own word, so adding it alone reaches the next block: with block 1 and a
    // size word of 0x300 the offset is 0x10000 + 0x300 = 0x10300. The sum can still exceed
    // CBDataSizeMAX; ReadChunk then refuses the offset.
    at += count;
  }
  *offset = at;
  return ZELERROR_NO_ERROR;
}

// Kind 1 is the block at the stride boundary, kind 2 the one behind it. Other kinds are refused
// before the printer is asked.
int CMachineProperty::GetCB(std::uint64_t cb_key, std::uint32_t kind, CZELByte& out) {
  if (kind != 1 && kind != 2) {
    ZEL_TRACE_CHECK("false", ZELERROR_PARAMETER);
    return ZELERROR_PARAMETER;
  }
  std::uint32_t offset = 0;
  // The upper half of the key is the block number, as in ReadBRSBlock. The range check is left to
  // GetCBOffset.
  const int rc = GetCBOffset(static_cast<std::uint32_t>(cb_key >> 32), kind == 2, &offset);
  return rc != ZELERROR_NO_ERROR ? rc : ReadBlock(true, offset, out);
}

// Common frame of both flash requests: check tag and data, open the document, read, answer.
// Parameter errors return before the document object is created.
int CMachineProperty::FlashRequest(const char* method, CZELVariant* in, CZELVariant* out, bool colour_base) {
  ZEL_TRACE_IN(method);
  const std::uint32_t tag = colour_base ? ZELTag_MCRequest_CBParam : ZELTag_MCRequest_BRSParam;
  if (!HasTag(in, tag,
              colour_base ? "ZELTag_MCRequest_CBParam == in_Request.GetTag()"
                          : "ZELTag_MCRequest_BRSParam == in_Request.GetTag()"))
    return Result(method, ZELERROR_PARAMETER);
  SZELMCCBParam param{};
  // The BRS request needs just the key, so its variant may be shorter than the full record; kind
  // then stays 0 and is not used on that path.
  const bool complete = colour_base ? mcvariant::First(in, &param) : mcvariant::First(in, &param.key);
  if (!complete) {
    ZEL_TRACE_WORD("NULL != in_Request.GetData()", "bail");
    return Result(method, ZELERROR_PARAMETER);
  }
  CZELByte block;
  // Declared outside the inner scope so that the result outlives the document object. That scope
  // must enclose the whole read, because a block takes several commands, and it ends before the
  // answer is written.
  int rc;
  {
    // The printer wants a document open on its queue while its flash is read.
    CDataChannelOpenObject document(Queue(), PrinterName());
    rc = colour_base ? GetCB(param.key, param.kind, block) : ReadBRSBlock(param.key, block);
  }
  // The answer is the block as read from flash, its size word included, so a receiver that wants
  // just the content has to skip four bytes.
  if (rc == ZELERROR_NO_ERROR) rc = mcvariant::Answer(out, ZELTag_MCRequest_RawReply, block.GetData(), block.GetLength());
  return Result(method, rc);
}

int CMachineProperty::OnGetBRS(CZELVariant* in, CZELVariant* out) {
  return FlashRequest("CMachineProperty::OnGetBRS", in, out, false);
}

int CMachineProperty::OnGetColorBase(CZELVariant* in, CZELVariant* out) {
  return FlashRequest("CMachineProperty::OnGetColorBase", in, out, true);
}

// Reply text helpers.

int CMachineProperty::GetReplyFieldText(IPrtCtrlCmdIF* reply, std::u16string_view field, std::string& text) {
  // A null reply is treated like a missing field, and a field without readable data gives the same
  // code, so callers have one case to handle. The two differ in the trace.
  CmdNode* node = reply ? FieldOf(reply, field) : nullptr;
  if (!node) {
    ZEL_TRACE_CHECK("NULL != hField", ZELERROR_MC_REPLY_OTHER);
    return ZELERROR_MC_REPLY_OTHER;
  }
  if (!GetTextParam(reply, u"data", node, text)) {
    ZEL_TRACE_CHECK("true == bRet", ZELERROR_MC_REPLY_OTHER);
    return ZELERROR_MC_REPLY_OTHER;
  }
  return ZELERROR_NO_ERROR;
}

// Every character of separators splits on its own; the string is not matched as a whole. Empty
// pieces are dropped, so "a,,b," split at "," gives "a" and "b", and the position of a piece in
// the list is not its column in the text.
void CMachineProperty::SplitText(const std::string& text, const std::string& separators,
                                 std::list<std::string>& pieces) {
  pieces.clear();
  std::string::size_type start = 0;
  // start can equal the size after a separator at the end, or with an empty text. The search then
  // finds nothing, no piece is added and the loop ends at the break.
  while (start <= text.size()) {
    const std::string::size_type end = text.find_first_of(separators, start);
    const std::string::size_type stop = end == std::string::npos ? text.size() : end;
    if (stop > start) pieces.push_back(text.substr(start, stop - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}
