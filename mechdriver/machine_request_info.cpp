// The four printer information queries of the request base.
#include <algorithm>
#include <cstring>

#include "common/errors.h"
#include "common/trace.h"
#include "mechdriver/machine_request.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/request_command.h"

using namespace zel;

namespace {

constexpr std::uint32_t kQueryTimeoutMs = 4000;
constexpr int kQuerySends = 3;
constexpr std::size_t kMaxCodes = 50;
constexpr std::size_t kMaxCartridges = 6;
// Flag slot of bit j (0 to 5) of the replacement and ink information bytes.
constexpr int kFlagSlot[6] = {3, 1, 7, 6, 2, 5};

struct Reader {
  IPrtCtrlCmdIF& reply;

  CmdNode* Field(std::u16string_view name) { return reply.GetField(nullptr, name); }
  bool Byte(CmdNode* node, std::u16string_view key, std::uint8_t& out) { return GetByteParam(&reply, key, node, out); }
  bool Word(CmdNode* node, std::u16string_view key, std::uint16_t& out) {
    return GetUInt16Param(&reply, key, node, out);
  }
  // The byte of every item of an array field, in reply order, at most max.
  std::size_t Bytes(CmdNode* field, std::u16string_view array, std::u16string_view key, std::uint8_t* out,
                    std::size_t max) {
    std::size_t stored = 0;
    const std::uint32_t items = reply.GetArrayItemCount(field, array);
    for (std::uint32_t i = 0; i < items && stored < max; ++i) {
      std::uint8_t b = 0;
      if (Byte(reply.GetArrayItem(field, array, i), key, b)) out[stored++] = b;
    }
    return stored;
  }
};

void SpreadFlags(std::uint8_t bits, std::uint8_t* slots) {
  for (int j = 0; j < 6; ++j) slots[kFlagSlot[j]] = (bits >> j) & 1;
}

void FillStatus(Reader r, SZELMCStatusInfo& s) {
  std::uint8_t b = 0;
  if (r.Byte(r.Field(u"StatusCode"), u"Status", b)) {
    s.status_valid = 1;
    s.status = b;
  }
  std::uint8_t codes[kMaxCodes];
  std::size_t n = r.Bytes(r.Field(u"ErrorCode"), u"ErrorCodeData", u"ErrorCode", codes, kMaxCodes);
  for (std::size_t i = 0; i < n; ++i) s.errors[i] = static_cast<std::uint8_t>(CMCConvert::ErrorCode2System(codes[i]));
  s.error_valid = n > 0;
  s.error_count = static_cast<std::uint8_t>(n);
  n = r.Bytes(r.Field(u"WarningCode"), u"WarningCodeData", u"WarningCode", codes, kMaxCodes);
  for (std::size_t i = 0; i < n; ++i)
    s.warnings[i] = static_cast<std::uint8_t>(CMCConvert::WarningCode2System(codes[i]));
  s.warning_valid = n > 0;
  s.warning_count = static_cast<std::uint8_t>(n);
  CZELByte fatal;
  if (GetBytesParam(&r.reply, u"FatalErrorcode", fatal, r.Field(u"FatalErrorcode"))) {
    // A cut fatal error code ends the record here.
    if (fatal.GetLength() < 4) return;
    const unsigned char* p = fatal.GetData();
    s.fatal_error = static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                    static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    s.fatal_valid = 1;
  }
  if (r.Byte(r.Field(u"StartupMode"), u"StartupMode", b)) {
    s.startup_valid = 1;
    s.startup_mode = b;
  }
}

void FillInk(Reader r, SZELMCInkInfo& s) {
  std::uint8_t b = 0;
  if (r.Byte(r.Field(u"ink remain information"), u"data", b)) {
    s.remain_valid = 1;
    s.remain = b;
    s.remain_state = CMCConvert::InkRemain2System(b);
  }
  CmdNode* cartridges = r.Field(u"ink cartridge information");
  const std::uint32_t items = r.reply.GetArrayItemCount(cartridges, u"ink cartridge information");
  std::size_t stored = 0;
  for (std::uint32_t i = 0; i < items && stored < kMaxCartridges; ++i) {
    CmdNode* item = r.reply.GetArrayItem(cartridges, u"ink cartridge information", i);
    std::uint8_t m1 = 0, m2 = 0, m3 = 0;
    if (!r.Byte(item, u"m1", m1)) continue;
    r.Byte(item, u"m2", m2);
    r.Byte(item, u"m3", m3);
    SZELMCCartridgeInfo& c = s.cartridges[stored++];
    c.valid = 1;
    c.color = static_cast<std::uint8_t>(CMCConvert::CartridgeM1ToSystem(m1));
    c.kind = static_cast<std::uint8_t>(CMCConvert::CartridgeM2ToSystem(m2));
    c.remain = m3;
    c.remain_state = CMCConvert::InkRemain2System(m3);
  }
  s.cartridges_valid = stored > 0;
  std::uint16_t w = 0;
  if (r.Word(r.Field(u"Job Information"), u"data", w)) {
    s.job_valid = 1;
    s.job_information = w;
  }
  if (r.Byte(r.Field(u"Replace cartridge information"), u"data", b)) {
    s.replace_valid = 1;
    SpreadFlags(b, s.replace_flags);
  }
  if (r.Word(r.Field(u"Ink information(2)"), u"data", w)) {
    s.ink_info2_valid = 1;
    SpreadFlags(static_cast<std::uint8_t>(w & 0xFF), s.ink_info2_low);
    SpreadFlags(static_cast<std::uint8_t>(w >> 8), s.ink_info2_high);
  }
}

void FillPaper(Reader r, SZELMCPaperInfo& s) {
  std::uint8_t b = 0;
  CmdNode* field = r.Field(u"Paper Path");
  if (r.Byte(field, u"m1", s.path_m1)) {
    s.path_valid = 1;
    r.Byte(field, u"m2", s.path_m2);
  }
  field = r.Field(u"Paper Width");
  std::uint16_t w = 0;
  if (r.Word(field, u"m1", w)) {
    s.width_valid = 1;
    s.width_m1 = w;
    if (r.Word(field, u"m2", w)) s.width_m2 = w;
  }
  field = r.Field(u"Heater Information");
  if (r.Byte(field, u"m1", s.heater_m1)) s.heater_valid = 1;
  if (r.Byte(field, u"m2", b)) s.heater_mode = static_cast<std::uint8_t>(CMCConvert::HeaterMode2System(b));
  if (r.Byte(r.Field(u"Form Exchange Information"), u"m1", b)) {
    s.form_exchange_valid = 1;
    s.form_exchange_bit0 = b & 1;
    s.form_exchange_bit1 = (b >> 1) & 1;
  }
  field = r.Field(u"Paper Kind");
  if (r.Byte(field, u"m1", s.kind_m1)) {
    s.kind_valid = 1;
    r.Byte(field, u"m2", s.kind_m2);
  }
}

void FillPrinter(Reader r, SZELMCPrtInfo& s) {
  CZELByte serial;
  if (GetBytesParam(&r.reply, u"m1", serial, r.Field(u"Serial Number"))) {
    s.serial_valid = 1;
    std::memcpy(s.serial, serial.GetData(), std::min<std::size_t>(serial.GetLength(), sizeof s.serial));
  }
  CmdNode* field = r.Field(u"Option Unit Information");
  std::uint8_t b = 0;
  if (r.Byte(field, u"m1", b)) {
    s.option_valid = 1;
    s.option_absent = static_cast<std::uint8_t>(~b & 0x07);
    const char16_t* values[] = {u"m2", u"m3", u"m4", u"m5"};
    for (int i = 0; i < 4; ++i)
      if (r.Byte(field, values[i], b)) s.option_values[i] = static_cast<std::int8_t>(CMCConvert::Step2System(b));
  }
  if (r.Byte(r.Field(u"Cut Position"), u"m1", s.cut_position)) s.cut_position_valid = 1;
  if (r.Byte(r.Field(u"Sleep Interval Time"), u"m1", s.sleep_interval)) s.sleep_interval_valid = 1;
  if (r.Byte(r.Field(u"Overloaded Alert Information"), u"m1", s.overloaded_alert)) s.overloaded_alert_valid = 1;
}

}  // namespace

int CMachineRequest::QueryInformation(CZELByte& command, std::int32_t command_id, const char* member,
                                      std::int32_t data_reply, std::int32_t text_reply,
                                      std::unique_ptr<IPrtCtrlCmdIF>* reply) {
  if (!command.HasData()) {
    int made = ZELERROR_NO_ERROR;
    std::unique_ptr<IPrtCtrlCmdIF> cmd = mccommand::MakeCommand(command_id, &made);
    if (!cmd) return made;
    command.Clear();
    cmd->Build(nullptr, command);
    if (!command.HasData()) {
      TraceFormatA(512, "%s %s(%d): (0 != %s.GetSize()) && (NULL != %s.GetDataPtr() ), %d\n", "[ZEL]", __FILE__,
                   __LINE__, member, member, ZELERROR_IMPLEMENTATION);
      return ZELERROR_IMPLEMENTATION;
    }
  }
  CZELByte bytes;
  int rc = ZELERROR_NO_ERROR;
  for (int round = 0; round < kQuerySends; ++round) {
    bytes.Clear();
    rc = SendCommand(kChannelPacket, command, bytes, kQueryTimeoutMs, 1);
    if (rc != ZELERROR_PARAMETER) break;
    ZEL_TRACE_MSG("CMachineRequest::QueryInformation", "Parameter Error Retry(%d)", round);
  }
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", rc);
    return rc;
  }
  std::int32_t id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(bytes, &id);
  if (!parsed) {
    ZEL_TRACE_CHECK("pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  if (id == text_reply) return mccommand::ReplyResultCode(parsed.get());
  if (id != data_reply) {
    ZEL_TRACE_CHECK("nReplyID == data reply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  *reply = std::move(parsed);
  return ZELERROR_NO_ERROR;
}

template <typename T, typename Fill>
int CMachineRequest::QueryRecord(CZELByte& command, std::int32_t command_id, const char* member, T* record,
                                 Fill fill) {
  if (!record) return ZELERROR_PARAMETER;
  // Data replies are 0x1000000 above their command, text replies five more.
  std::unique_ptr<IPrtCtrlCmdIF> reply;
  const int rc = QueryInformation(command, command_id, member, command_id + 0x1000000, command_id + 0x1000005, &reply);
  if (rc != ZELERROR_NO_ERROR || !reply) return rc;
  T filled{};
  try {
    fill(Reader{*reply}, filled);
  } catch (...) {
    ZEL_TRACE_CHECK("pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  std::memcpy(record, &filled, sizeof filled);
  return ZELERROR_NO_ERROR;
}

int CMachineRequest::GetPrinterStatus(SZELMCStatusInfo* status) {
  return QueryRecord(m_oCmdlb0101, 0x2000a, "m_oCmdlb0101", status, FillStatus);
}

int CMachineRequest::GetInkInformation(SZELMCInkInfo* info) {
  return QueryRecord(m_oCmdlb0102, 0x2000b, "m_oCmdlb0102", info, FillInk);
}

int CMachineRequest::GetPaperInformation(SZELMCPaperInfo* info) {
  return QueryRecord(m_oCmdlb0103, 0x2000c, "m_oCmdlb0103", info, FillPaper);
}

int CMachineRequest::GetPrinterInformation(SZELMCPrtInfo* info) {
  return QueryRecord(m_oCmdlb0104, 0x2000d, "m_oCmdlb0104", info, FillPrinter);
}
