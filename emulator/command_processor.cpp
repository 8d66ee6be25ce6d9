#include "emulator/command_processor.h"

#include <cstdio>
#include <map>

#include "emulator/reply_frame.h"

namespace qm_emu {

namespace {

constexpr std::int32_t kRasterCommand = 0x11;  // "i": its data runs to the frame's end here
constexpr std::size_t kMaxNvramRead = 128;
constexpr std::size_t kMaxBlockRead = 128;
constexpr std::size_t kShadingPage = 96;
constexpr std::uint32_t kTableAreaSize = 0x100000;

std::string HexUpper(const Bytes& b) { return HexText(b); }

std::string Hex4(std::uint32_t v) {
  char s[8];
  std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
  return s;
}

std::string Hex2(std::uint32_t v) {
  char s[4];
  std::snprintf(s, sizeof s, "%02X", v & 0xFF);
  return s;
}

Bytes Concat(const CommandParams& p) {
  Bytes all;
  for (const auto& [k, v] : p.values) all.insert(all.end(), v.begin(), v.end());
  return all;
}

}  // namespace

CommandProcessor::Handler CommandProcessor::HandlerOf(std::int32_t id) {
  using P = CommandProcessor;
  static const std::map<std::int32_t, Handler> kHandlers = {
      // Remote commands.
      {0x10003, &P::OnVersion},
      {0x10004, &P::OnNozzleCheck},
      {0x10005, &P::OnCleaning},
      {0x1000A, &P::OnTime},
      {0x1000B, &P::OnStartUp},
      {0x1000C, &P::OnWakeUp},
      {0x1000D, &P::OnSleepTime},
      {0x1000F, &P::OnCutPosition},
      {0x10011, &P::OnBuzzer},
      {0x10016, &P::OnAidMode},
      {0x10019, &P::OnRemoteStatus},
      {0x1001C, &P::OnOverstackBuzzer},
      // Packet-protocol commands.
      {0x20001, &P::OnReset},
      {0x20002, &P::OnJobCancel},
      {0x20003, &P::OnJobInfo},
      {0x20004, &P::OnCorrectionRead},
      {0x20005, &P::OnShutdown},
      {0x20006, &P::OnBuzzerStop},
      {0x20007, &P::OnPrintStop},
      {0x20008, &P::OnPaperChangeFlag},
      {0x20009, &P::OnErrorCancel},
      {0x2000A, &P::OnStatus},
      {0x2000B, &P::OnInk},
      {0x2000C, &P::OnPaper},
      {0x2000D, &P::OnInformation},
      {0x2000E, &P::OnColourRead},
      {0x2000F, &P::OnSetErrorFlag},
      {0x20010, &P::OnCoverCodes},
      {0x20011, &P::OnHeaterMode},
      {0x20012, &P::OnReplaceFlagReset},
      {0x20013, &P::OnInkInfo},
      {0x20014, &P::OnInkAuthentication},
      {0x20015, &P::OnOverstackCancel},
      // Factory commands, printer-language framing.
      {0x30001, &P::OnNvramReadFa},
      {0x30002, &P::OnNvramWrite},
      {0x30003, &P::OnMechanism},
      {0x30004, &P::OnMechanism},
      {0x30005, &P::OnMechanism},
      {0x30006, &P::OnMechanism},
      {0x30007, &P::OnMechanism},
      {0x30009, &P::OnMechanism},
      {0x3000A, &P::OnDcMotor},
      {0x3000B, &P::OnMechanism},
      {0x3000C, &P::OnMechanism},
      {0x3000F, &P::OnEncoder2},
      {0x30010, &P::OnMechanism},
      {0x30011, &P::OnMechanism},
      {0x30012, &P::OnMechanism},
      {0x30013, &P::OnMechanism},
      {0x30014, &P::OnMechanism},
      {0x30015, &P::OnMechanism},
      {0x30016, &P::OnMechanism},
      {0x30018, &P::OnEncoder},
      {0x30019, &P::OnAidCheck},
      {0x3001C, &P::OnShadingRead},
      {0x3001E, &P::OnHeadDataRead},
      {0x3001F, &P::OnHeadDataWrite},
      {0x30020, &P::OnMechanism},
      {0x30021, &P::OnMechanism},
      {0x30023, &P::OnHeadTemperatureFa},
      {0x30026, &P::OnPanelMediaRead},
      {0x30027, &P::OnPanelMediaWrite},
      {0x30029, &P::OnMechanism},
      // Factory commands, packet framing.
      {0x40001, &P::OnNvramByteRead},
      {0x40002, &P::OnNvramByteWrite},
      {0x40003, &P::OnHeadByteRead},
      {0x40004, &P::OnHeadByteWrite},
      {0x40005, &P::OnFactoryArea},
      {0x40006, &P::OnNvramRead},
      {0x40007, &P::OnNvramBlockWrite},
      {0x40008, &P::OnSensor},
      {0x40009, &P::OnSensor2},
      {0x4000A, &P::OnServiceMode},
      {0x4000B, &P::OnHeaterTemperature},
      {0x4000C, &P::OnIoCheckMode},
      {0x4000D, &P::OnSensorInfo},
      {0x4000E, &P::OnHeadTemperature},
  };
  auto it = kHandlers.find(id);
  return it == kHandlers.end() ? nullptr : it->second;
}

Bytes CommandProcessor::HandleFrame(const std::uint8_t* data, std::size_t size) {
  std::optional<Bytes> reply;
  bool any = false;
  std::size_t pos = 0;
  while (pos < size) {
    auto m = table_.MatchCommand(data + pos, size - pos);
    if (!m) {
      ++pos;  // a byte that starts no command
      continue;
    }
    std::size_t length = m->def->id == kRasterCommand ? size - pos : m->length;
    if (length > size - pos) break;  // cut short: not taken
    Command c{m->def, ParseParams(*m->def, data + pos, length), data + pos, length};
    any = true;
    if (auto r = Run(c)) reply = std::move(r);
    pos += length;
  }
  if (reply) return *reply;
  if (any) return ReplyFrame(table_, reply_id::kRemoteStatus).Build();
  return {};
}

std::optional<Bytes> CommandProcessor::Run(const Command& c) {
  if (Handler h = HandlerOf(c.def->id)) return (this->*h)(c);
  std::int32_t group = c.def->id >> 16;
  if (group != 0) model_->Set(c.def->name, HexUpper(Concat(c.params)));
  return std::nullopt;
}

Bytes CommandProcessor::Result(std::int32_t id, std::string_view ok) const {
  std::string_view refusal = model_->Refusal();
  return ResultReply(table_, id, refusal.empty() ? ok : refusal);
}

// Remote commands.

std::optional<Bytes> CommandProcessor::OnVersion(const Command& c) {
  std::uint32_t which = c.params.Number("m1");
  ReplyFrame r(table_, reply_id::kVersion);
  r.Root().SetWord("n", static_cast<std::uint16_t>(which));
  const PrinterState& s = model_->State();
  r.Set("Result", which == 1 ? s.ich_firmware : s.firmware);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnRemoteStatus(const Command&) {
  return ReplyFrame(table_, reply_id::kRemoteStatus).Build();
}

namespace {
void WriteNozzleResults(PrinterModel* model);
}  // namespace

std::optional<Bytes> CommandProcessor::OnNozzleCheck(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  // The missing-dot check of the nozzle check and of the automatic
  // cleaning leaves its counts where the automatic check leaves them.
  if (c.def->id == 0x10004) WriteNozzleResults(model_);
  model_->BeginBusy(kStatusRemoteBusy, model_->Control().operation_ms);
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnCleaning(const Command& c) { return OnNozzleCheck(c); }

std::optional<Bytes> CommandProcessor::OnTime(const Command& c) {
  const Bytes* y = c.params.Get("YYYY");
  unsigned year = y && y->size() == 2 ? (static_cast<unsigned>((*y)[0]) << 8 | (*y)[1]) : 0;
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, c.params.Number("MM"),
                c.params.Number("DD"), c.params.Number("hh"), c.params.Number("mm"), c.params.Number("ss"));
  model_->Set("Clock", text);
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnStartUp(const Command& c) {
  model_->StartCheckup(static_cast<std::uint8_t>(c.params.Number("m1")));
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnWakeUp(const Command&) {
  model_->WakeUp();
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnSleepTime(const Command& c) {
  model_->State().sleep_interval = static_cast<std::uint8_t>(c.params.Number("m1"));
  model_->Touch();
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnCutPosition(const Command& c) {
  const auto position = static_cast<std::uint8_t>(c.params.Number("m1"));
  model_->State().cut_position = position;
  // The printer keeps its cut position as the cutter adjustment of its
  // NVRAM (a signed word), where the next correction starts from.
  const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(position)));
  SetNvramValue(&model_->State().nvram, kNvramCutterAdjust, 2, word);
  model_->Touch();
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnBuzzer(const Command& c) {
  model_->NvramWrite(kNvramBuzzer, {static_cast<std::uint8_t>(c.params.Number("m1"))});
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnAidMode(const Command& c) {
  model_->NvramWrite(kNvramAidMode, {static_cast<std::uint8_t>(c.params.Number("m1"))});
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnOverstackBuzzer(const Command& c) {
  model_->State().overload_alert = static_cast<std::uint8_t>(c.params.Number("m1"));
  model_->Touch();
  return std::nullopt;
}

// Packet-protocol commands.

std::optional<Bytes> CommandProcessor::OnReset(const Command&) {
  if (model_->Refusal().empty()) model_->Reset();
  return Result(reply_id::kReset);
}

std::optional<Bytes> CommandProcessor::OnJobCancel(const Command&) {
  if (model_->Refusal().empty()) model_->CancelJob();
  return Result(reply_id::kJobCancel);
}

std::optional<Bytes> CommandProcessor::OnJobInfo(const Command& c) {
  const PrinterState& s = model_->State();
  ReplyFrame r(table_, reply_id::kJobInfo);
  auto& v = r.Root();
  v.SetByte("no", static_cast<std::uint8_t>(c.params.Number("m1")));
  std::uint32_t record = s.receiving.empty() ? s.next_record - 1 : s.receiving.front().record;
  v.SetWord("id", static_cast<std::uint16_t>(record));
  v.SetByte("status", static_cast<std::uint8_t>(model_->InnerStatus()));
  const char* inks[5] = {"b", "lb", "c", "m", "y"};
  for (int i = 0; i < 5; ++i) v.SetWord(inks[i], s.cartridges[static_cast<std::size_t>(i)].m3);
  v.SetWord("paperwidth", static_cast<std::uint16_t>(s.paper_source == 4 ? s.lower_width : s.upper_width));
  v.SetWord("page", static_cast<std::uint16_t>(s.job_pages));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnCorrectionRead(const Command& c) {
  std::string_view refusal = model_->Refusal();
  std::uint32_t offset = c.params.Number("m1");
  std::uint32_t size = c.params.Number("m2");
  if (refusal.empty() && (size == 0 || size > kMaxBlockRead || offset > kTableAreaSize - size))
    refusal = "NA";
  if (!refusal.empty()) return ResultReply(table_, reply_id::kCorrectionShort, refusal);
  ReplyFrame r(table_, reply_id::kCorrection);
  r.Root().SetWord("nLnH", static_cast<std::uint16_t>(size));
  r.Root().Set("nn1nn2", Bytes{0x01, 0x00});
  r.Field("of").Set("m1m2", Bytes{static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                                  static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24)});
  r.Field("sz").SetWord("ndLndH", static_cast<std::uint16_t>(size));
  r.Field("dt").Set("data", model_->Flash().Read(kFlashCorrectionArea + offset, size));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnShutdown(const Command& c) {
  if (!model_->Refusal().empty()) return Result(reply_id::kShutdown);
  return ResultReply(table_, reply_id::kShutdown, model_->Shutdown(c.params.Number("m1")) ? "OK" : "BUSY");
}

std::optional<Bytes> CommandProcessor::OnBuzzerStop(const Command&) { return Result(reply_id::kBuzzerStop); }

std::optional<Bytes> CommandProcessor::OnPrintStop(const Command&) {
  if (model_->Refusal().empty()) model_->StopPrinting();
  return Result(reply_id::kPrintStop);
}

std::optional<Bytes> CommandProcessor::OnPaperChangeFlag(const Command& c) {
  if (model_->Refusal().empty()) {
    std::uint32_t source = c.params.Number("m1");
    if (source < 2) {
      model_->State().form_exchange &= static_cast<std::uint8_t>(~(1u << source));
      model_->Touch();
    }
  }
  return Result(reply_id::kPaperChange);
}

std::optional<Bytes> CommandProcessor::OnErrorCancel(const Command&) {
  if (model_->Refusal().empty()) model_->ErrorReset();
  return Result(reply_id::kErrorCancel);
}

std::optional<Bytes> CommandProcessor::OnSetErrorFlag(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  return Result(reply_id::kSetErrorFlag);
}

std::optional<Bytes> CommandProcessor::OnStatus(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kStatusShort, refusal);
  ReplyFrame r(table_, reply_id::kStatus);
  r.Field("StatusCode").SetByte("Status", static_cast<std::uint8_t>(model_->InnerStatus()));
  if (Bytes codes = model_->ErrorCodes(); !codes.empty()) {
    auto& f = r.Field("ErrorCode");
    for (std::uint8_t code : codes) f.AddItem("ErrorCodeData").SetByte("ErrorCode", code);
  }
  if (Bytes codes = model_->WarningCodes(); !codes.empty()) {
    auto& f = r.Field("WarningCode");
    for (std::uint8_t code : codes) f.AddItem("WarningCodeData").SetByte("WarningCode", code);
  }
  if (std::uint32_t fatal = model_->FatalError()) {
    r.Field("FatalErrorcode").Set("FatalErrorcode",
                                  Bytes{static_cast<std::uint8_t>(fatal >> 24), static_cast<std::uint8_t>(fatal >> 16),
                                        static_cast<std::uint8_t>(fatal >> 8), static_cast<std::uint8_t>(fatal)});
  }
  r.Field("StartupMode").SetByte("StartupMode", model_->State().startup_mode);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnInk(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kInkShort, refusal);
  const PrinterState& s = model_->State();
  ReplyFrame r(table_, reply_id::kInk);
  auto& cartridges = r.Field("ink cartridge information");
  for (const Cartridge& c : s.cartridges) {
    auto& item = cartridges.AddItem("ink cartridge information");
    item.SetByte("m1", c.m1).SetByte("m2", c.m2).SetByte("m3", c.m3);
  }
  r.Field("ink remain information").SetByte("data", s.ink_remain);
  r.Field("Job Information").SetWord("data", static_cast<std::uint16_t>(s.job_pages));
  r.Field("Replace cartridge information").SetByte("data", s.replace_flags);
  r.Field("Ink information(2)").SetWord("data", s.ink_info2);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnPaper(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kPaperShort, refusal);
  const PrinterState& s = model_->State();
  ReplyFrame r(table_, reply_id::kPaper);
  r.Field("Paper Path").SetByte("m1", s.paper_source).SetByte("m2", s.paper_path_m2);
  r.Field("Paper Width")
      .SetWord("m1", static_cast<std::uint16_t>(s.upper_width))
      .SetWord("m2", static_cast<std::uint16_t>(s.lower_width));
  r.Field("Paper Kind").SetByte("m1", s.upper_media).SetByte("m2", s.lower_media);
  // m1: 1 warming up, 2 ready.
  const std::uint8_t heater = model_->Control().heater_cold ? 1 : 2;
  r.Field("Heater Information").SetByte("m1", heater).SetByte("m2", s.heater_m2);
  r.Field("Form Exchange Information").SetByte("m1", s.form_exchange);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnInformation(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kInformationShort, refusal);
  const PrinterState& s = model_->State();
  ReplyFrame r(table_, reply_id::kInformation);
  std::string serial = s.serial.substr(0, kSerialSize);
  serial.resize(kSerialSize, ' ');
  r.Field("Serial Number").Set("m1", serial);
  auto& options = r.Field("Option Unit Information");
  const char* keys[5] = {"m1", "m2", "m3", "m4", "m5"};
  for (std::size_t i = 0; i < 5; ++i) options.SetByte(keys[i], s.options[i]);
  r.Field("Cut Position").SetByte("m1", s.cut_position);
  r.Field("Sleep Interval Time").SetByte("m1", s.sleep_interval);
  r.Field("Overloaded Alert Information").SetByte("m1", s.overload_alert);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnColourRead(const Command& c) {
  std::string_view refusal = model_->Refusal();
  std::uint32_t offset = c.params.Number("m1");
  std::uint32_t size = c.params.Number("m2");
  if (refusal.empty() && (size == 0 || size > kMaxBlockRead || offset > kTableAreaSize - size))
    refusal = "NA";
  if (!refusal.empty()) return ResultReply(table_, reply_id::kColourShort, refusal);
  ReplyFrame r(table_, reply_id::kColour);
  r.Root().Set("m1", model_->Flash().Read(kFlashColourArea + offset, size));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnCoverCodes(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kCoverShort, refusal);
  ReplyFrame r(table_, reply_id::kCover);
  auto& f = r.Field("CoverCode");
  for (std::uint8_t code : model_->CoverCodes()) f.AddItem("CoverCodeData").SetByte("CoverCode", code);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnHeaterMode(const Command& c) {
  if (model_->Refusal().empty()) {
    model_->State().heater_m2 = static_cast<std::uint8_t>(c.params.Number("m1"));
    model_->Touch();
    model_->Note(c.def->name + "=" + std::to_string(model_->State().heater_m2));
  }
  return Result(reply_id::kHeaterMode);
}

std::optional<Bytes> CommandProcessor::OnOverstackCancel(const Command&) { return Result(reply_id::kOverstack); }

std::optional<Bytes> CommandProcessor::OnReplaceFlagReset(const Command&) {
  if (model_->Refusal().empty()) {
    model_->State().replace_flags = 0;
    model_->Touch();
  }
  return Result(reply_id::kReplaceFlag);
}

std::optional<Bytes> CommandProcessor::OnInkInfo(const Command& c) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kInkInfoShort, refusal);
  const PrinterState& s = model_->State();
  ReplyFrame r(table_, reply_id::kInkInfo);
  r.Set("xx", std::to_string(c.params.Number("m1") % 10));
  const std::pair<const char*, std::string> fields[] = {
      {"IQT", "0100"}, {"PDY", "2024"}, {"PDM", "0003"}, {"STY", "2024"}, {"STM", "0004"},
      {"STD", "0001"}, {"EDY", "2026"}, {"EDM", "0004"}, {"EDD", "0001"}, {"IC1", "0012"},
      {"IC2", "0034"}, {"IK", "0006"},  {"TOV", "NAVL"}, {"TVU", "NAVL"}, {"VIQ", "0050"},
      {"UIQ", "0020"}, {"ERC", "00000000"}, {"SID", s.serial.substr(0, 9)}, {"LOG", "NAVL"}};
  for (const auto& [name, value] : fields) r.Field(name).Set("m1", value);
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnInkAuthentication(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kInkAuthShort, refusal);
  ReplyFrame r(table_, reply_id::kInkAuth);
  r.Field("T-Code").Set("info", "T01").Set("data", "A1B2C3");
  r.Field("ColorInfo").Set("info", "C06").Set("data", "YMCKLcLm");
  return r.Build();
}

// Factory commands.

Bytes CommandProcessor::NvramReply(std::uint32_t address, std::size_t count, std::int32_t refusal_id) {
  std::string_view refusal = model_->Refusal();
  Bytes data;
  if (refusal.empty() && (count == 0 || count > kMaxNvramRead || !model_->NvramRead(address, count, &data)))
    refusal = "NA";
  if (!refusal.empty()) return ResultReply(table_, refusal_id, refusal);
  ReplyFrame r(table_, reply_id::kMemory);
  r.Set("addr", Hex4(address));
  r.Set("data", HexUpper(data));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnNvramByteRead(const Command& c) {
  return NvramReply(c.params.Number("addr"), 1, reply_id::kMemoryByteShort);
}

std::optional<Bytes> CommandProcessor::OnNvramByteWrite(const Command& c) {
  if (!model_->Refusal().empty()) return Result(reply_id::kNvramByteWrite);
  const Bytes* data = c.params.Get("data");
  bool ok = c.params.guards_ok && data && data->size() == 1 && model_->NvramWrite(c.params.Number("addr"), *data);
  return ResultReply(table_, reply_id::kNvramByteWrite, ok ? "OK" : "NA");
}

std::optional<Bytes> CommandProcessor::OnHeadByteRead(const Command& c) {
  std::string_view refusal = model_->Refusal();
  std::uint32_t head = c.params.Number("hdc");
  std::uint32_t addr = c.params.Number("addr");
  if (refusal.empty() && (head < 1 || head > kHeadCount || addr >= kHeadDataSize)) refusal = "NA";
  if (!refusal.empty()) return ResultReply(table_, reply_id::kHeadByteShort, refusal);
  ReplyFrame r(table_, reply_id::kMemory);
  r.Set("addr", Hex4(addr));
  r.Set("data", Hex2(model_->State().head_data[head - 1][addr]));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnHeadByteWrite(const Command& c) {
  if (!model_->Refusal().empty()) return Result(reply_id::kHeadByteWrite);
  std::uint32_t head = c.params.Number("hdc");
  std::uint32_t addr = c.params.Number("addr");
  const Bytes* data = c.params.Get("data");
  bool ok = c.params.guards_ok && data && data->size() == 1 && head >= 1 && head <= kHeadCount &&
            addr < kHeadDataSize;
  if (ok) {
    model_->State().head_data[head - 1][addr] = (*data)[0];
    model_->Touch();
  }
  return ResultReply(table_, reply_id::kHeadByteWrite, ok ? "OK" : "NA");
}

std::optional<Bytes> CommandProcessor::OnFactoryArea(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  return Result(reply_id::kFactoryArea);
}

std::optional<Bytes> CommandProcessor::OnNvramRead(const Command& c) {
  return NvramReply(c.params.Number("addr"), c.params.Number("cnt"), reply_id::kNvramReadShort);
}

std::optional<Bytes> CommandProcessor::OnNvramReadFa(const Command& c) {
  return NvramReply(c.params.Number("addr"), c.params.Number("cnt"), reply_id::kNvramReadShort);
}

std::optional<Bytes> CommandProcessor::OnNvramBlockWrite(const Command& c) {
  if (!model_->Refusal().empty()) return Result(reply_id::kNvramBlockWrite);
  const Bytes* data = c.params.Get("data");
  std::uint32_t count = c.params.Number("cnt");
  bool ok = c.params.guards_ok && data && count > 0 && count <= data->size() &&
            model_->NvramWrite(c.params.Number("addr"), Bytes(data->begin(), data->begin() + count));
  return ResultReply(table_, reply_id::kNvramBlockWrite, ok ? "OK" : "NA");
}

std::optional<Bytes> CommandProcessor::OnNvramWrite(const Command& c) {
  // m1 (address, 2 bytes), m2 (count), count data bytes, then the write guard.
  const Part* guard = c.def->Find("FixData");
  std::size_t at = c.def->header.size() + c.def->size_width + c.def->selector.size();
  if (!guard || c.length < at + 3) return std::nullopt;
  std::uint32_t address = c.frame[at] | static_cast<std::uint32_t>(c.frame[at + 1]) << 8;
  std::size_t count = c.frame[at + 2];
  std::size_t data = at + 3;
  if (c.length != data + count + guard->value.size() ||
      !std::equal(guard->value.begin(), guard->value.end(), c.frame + data + count))
    return std::nullopt;  // no write without the guard
  model_->NvramWrite(address, Bytes(c.frame + data, c.frame + data + count));
  return std::nullopt;
}

std::uint8_t CommandProcessor::SensorValue(bool second_group, std::uint8_t number) const {
  if (second_group) return 0;
  const ControlSettings& f = model_->Control();
  bool upper_end = f.paper_end == PaperEnd::kUpper || f.paper_end == PaperEnd::kBoth;
  bool lower_end = f.paper_end == PaperEnd::kLower || f.paper_end == PaperEnd::kBoth;
  switch (number) {
    case 2: return upper_end ? 1 : 0;
    case 3: return lower_end ? 1 : 0;
    case 5: return upper_end || lower_end ? 1 : 0;
    default: break;
  }
  if (number >= 16 && number <= 21) return f.cover_open.empty() ? 0 : 1;  // door detectors
  return 0;
}

std::optional<Bytes> CommandProcessor::OnSensor(const Command& c) {
  if (!model_->Refusal().empty()) return Result(reply_id::kSensor);
  const auto number = static_cast<std::uint8_t>(c.params.Number("m1"));
  std::uint8_t value = SensorValue(false, number);
  // A sensor the control file answers: its next answer.
  const auto& answers = model_->Control().sensor_answers;
  if (auto it = answers.find(number); it != answers.end() && !it->second.empty()) {
    std::uint32_t& reads = model_->State().sensor_reads[number];
    value = static_cast<std::uint8_t>(it->second[reads % it->second.size()]);
    ++reads;
    model_->Touch();
  }
  model_->NvramWrite(kNvramSensorResult, {value});
  return Result(reply_id::kSensor);
}

std::optional<Bytes> CommandProcessor::OnSensor2(const Command& c) {
  if (model_->Refusal().empty())
    model_->NvramWrite(kNvramSensorResult2, {SensorValue(true, static_cast<std::uint8_t>(c.params.Number("m1")))});
  return Result(reply_id::kSensor2);
}

std::optional<Bytes> CommandProcessor::OnServiceMode(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  return Result(reply_id::kServiceMode);
}

std::optional<Bytes> CommandProcessor::OnIoCheckMode(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  return Result(reply_id::kIoCheckMode);
}

std::optional<Bytes> CommandProcessor::OnHeaterTemperature(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kHeaterTemperatureShort, refusal);
  ReplyFrame r(table_, reply_id::kHeaterTemperature);
  r.Root().SetByte("Result", static_cast<std::uint8_t>(model_->State().heater_temperature));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnSensorInfo(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kSensorInfoShort, refusal);
  const Bytes& info = model_->State().sensor_info;
  ReplyFrame r(table_, reply_id::kSensorInfo);
  r.Root().SetByte("m1", static_cast<std::uint8_t>(info.size())).Set("data", info);
  return r.Build();
}

namespace {

Bytes HeadTemperatures(const CommandTable& table, std::int32_t id, const PrinterState& s) {
  ReplyFrame r(table, id);
  const char* keys[6] = {"m1", "m2", "m3", "m4", "m5", "m6"};
  for (std::size_t i = 0; i < 6; ++i) r.Root().SetWord(keys[i], s.head_temperatures[i]);
  return r.Build();
}

}  // namespace

std::optional<Bytes> CommandProcessor::OnHeadTemperature(const Command&) {
  if (auto refusal = model_->Refusal(); !refusal.empty())
    return ResultReply(table_, reply_id::kHeadTemperatureShort, refusal);
  return HeadTemperatures(table_, reply_id::kHeadTemperature, model_->State());
}

std::optional<Bytes> CommandProcessor::OnHeadTemperatureFa(const Command&) {
  return HeadTemperatures(table_, reply_id::kHeadTemperatureFa, model_->State());
}

std::optional<Bytes> CommandProcessor::OnMechanism(const Command& c) {
  model_->Set(c.def->name, HexUpper(Concat(c.params)));
  model_->BeginBusy(kStatusRemoteBusy, model_->Control().operation_ms);
  return std::nullopt;
}

namespace {

// NVRAM of the two readings (current setting, measured value) of each
// measured motor, and readings by mode that pass each motor's judgement.
constexpr std::uint16_t kMotorReadingAt[3][2] = {{0x15BE, 0x15B8}, {0x15AE, 0x15A8}, {0x159E, 0x1598}};
constexpr std::uint32_t kMotorReadings[3][6] = {
    {150, 120, 120, 30, 30, 30}, {550, 325, 225, 20, 20, 20}, {425, 350, 275, 20, 20, 20}};

}  // namespace

std::optional<Bytes> CommandProcessor::OnDcMotor(const Command& c) {
  const std::uint32_t motor = c.params.Number("m1");
  const std::uint32_t mode = c.params.Number("m2");
  if (motor >= 1 && motor <= 3 && mode <= 5) {
    const auto own = model_->Control().motor_readings.find(static_cast<int>(motor));
    const std::uint32_t reading =
        own != model_->Control().motor_readings.end() ? own->second[mode] : kMotorReadings[motor - 1][mode];
    const Bytes value = {static_cast<std::uint8_t>(reading), static_cast<std::uint8_t>(reading >> 8)};
    for (std::uint16_t at : kMotorReadingAt[motor - 1]) model_->NvramWrite(at, value);
  }
  return OnMechanism(c);
}

namespace {

// Where the automatic nozzle check leaves its results (twelve 16-bit values
// each) and its drive value, and a drive value that passes.
constexpr std::uint16_t kNozzleResultsAt = 0x0BA0;
constexpr std::uint16_t kNotFiringAt = 0x0BC0;
constexpr std::uint16_t kAidDriveAt = 0x0B00;
constexpr std::uint32_t kAidDrive = 200;
constexpr std::uint32_t kNotFiring = 368;  // twelve of them pass

void WriteWords(PrinterModel* model, std::uint16_t at, const std::vector<std::uint32_t>& values) {
  Bytes bytes;
  for (std::uint32_t v : values) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  model->NvramWrite(at, bytes);
}

void WriteNozzleResults(PrinterModel* model) {
  const ControlSettings& control = model->Control();
  WriteWords(model, kNozzleResultsAt, control.aid_results.value_or(std::vector<std::uint32_t>(12, 0)));
  WriteWords(model, kNotFiringAt, control.aid_not_firing.value_or(std::vector<std::uint32_t>(12, kNotFiring)));
}

}  // namespace

std::optional<Bytes> CommandProcessor::OnAidCheck(const Command& c) {
  const ControlSettings& control = model_->Control();
  WriteNozzleResults(model_);
  model_->NvramWrite(kAidDriveAt, {static_cast<std::uint8_t>(control.aid_drive.value_or(kAidDrive))});
  return OnMechanism(c);
}

namespace {

// Count an encoder reports: one value per encoder.
std::uint32_t EncoderCount(std::uint32_t encoder) { return 0x1000 * (encoder + 1) + 0x34; }

}  // namespace

std::optional<Bytes> CommandProcessor::OnEncoder(const Command& c) {
  std::uint32_t n = c.params.Number("m1");
  Bytes value(4);
  SetNvramValue(&value, 0, 4, EncoderCount(n ? n - 1 : 0));
  model_->NvramWrite(kNvramEncoderResult, value);
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnEncoder2(const Command& c) {
  std::uint32_t n = c.params.Number("m1");
  Bytes value(4);
  SetNvramValue(&value, 0, 4, EncoderCount(8 + n));
  model_->NvramWrite(kNvramEncoderResult2, value);
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnShadingRead(const Command& c) {
  std::string_view refusal = model_->Refusal();
  std::uint32_t page = c.params.Number("m1");
  std::uint32_t count = c.params.Number("m2");
  if (refusal.empty() && (count == 0 || count > kShadingPage)) refusal = "NA";
  if (!refusal.empty()) return ResultReply(table_, reply_id::kShadingShort, refusal);
  ReplyFrame r(table_, reply_id::kShading);
  r.Set("addr", Hex2(page));
  r.Root().SetWord("size", static_cast<std::uint16_t>(count));
  r.Set("data", HexUpper(model_->Flash().Read(kFlashShadingArea + page * count, count)));
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnHeadDataRead(const Command& c) {
  std::uint32_t head = c.params.Number("m1");
  ReplyFrame r(table_, reply_id::kHeadMemory);
  r.Root().Set("Result", head >= 1 && head <= kHeadCount ? model_->State().head_data[head - 1] : Bytes{});
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnHeadDataWrite(const Command& c) {
  std::uint32_t head = c.params.Number("m1");
  const Bytes* data = c.params.Get("m2");
  if (head >= 1 && head <= kHeadCount && data) {
    Bytes d = *data;
    d.resize(kHeadDataSize, 0);
    model_->State().head_data[head - 1] = d;
    model_->Touch();
  }
  return std::nullopt;
}

std::optional<Bytes> CommandProcessor::OnPanelMediaRead(const Command&) {
  ReplyFrame r(table_, reply_id::kPanelMedia);
  const auto& media = model_->State().panel_media;
  for (std::size_t i = 0; i < kPanelLeds; ++i) {
    std::string key = "m" + std::to_string(i + 1);
    if (media[i] < 0)
      r.Root().Set(key, Bytes{0xFF, 0xFF});
    else
      r.Set(key, Hex2(static_cast<std::uint32_t>(media[i])));
  }
  return r.Build();
}

std::optional<Bytes> CommandProcessor::OnPanelMediaWrite(const Command& c) {
  std::uint32_t led = c.params.Number("m1");
  if (led >= 1 && led <= kPanelLeds) {
    // Code 0xFF takes the paper off the LED, as the panel's reply shows it.
    const std::uint32_t code = c.params.Number("m2");
    model_->State().panel_media[led - 1] = code == 0xFF ? -1 : static_cast<int>(code);
    model_->Touch();
  }
  return std::nullopt;
}

}  // namespace qm_emu
