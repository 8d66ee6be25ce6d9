// NVRAM access of the factory family: reads, verified writes, whole-NVRAM
// images, and the settings kept at fixed NVRAM addresses.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "common/errors.h"
#include "common/maintenance_parser.h"
#include "common/trace.h"
#include "mechdriver/data_channel_open_object.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/machine_fa.h"
#include "mechdriver/mc_convert.h"
#include "mechdriver/mc_errors.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/request_command.h"
#include "mechdriver/request_variant.h"
#include "platform/text.h"

using namespace zel;
using namespace fa;
using namespace mccommand;
using namespace mcvariant;

namespace {

enum : std::int32_t {
  kCmdReadNVRAM = 0x40006,     // "FA 5BH"
  kCmdWriteNVRAM = 0x30002,    // "FA 7C 07"
  kReplyNVRAMData = 0x1040001,  // "FA 41H", "EE:"
  kReplyNVRAMText = 0x1040007,  // "FA 5BH" result
};

constexpr std::uint32_t kReadChunk = 64;
constexpr std::uint32_t kWriteChunk = 128;

// Ranges the printer itself changes: not compared after a write.
struct AddressRange {
  std::uint16_t first;
  std::uint16_t last;
};
constexpr AddressRange kSkippedVerify[] = {{0x0E00, 0x0FF3}, {0x1F00, 0x1FF3}, {0x2F00, 0x2FF3}};

bool VerifySkipped(std::uint16_t address) {
  return std::any_of(std::begin(kSkippedVerify), std::end(kSkippedVerify),
                     [&](const AddressRange& r) { return address >= r.first && address <= r.last; });
}

struct NvramItem {
  std::uint16_t address;
  std::uint8_t size;
};

// Counters by kind.
constexpr NvramItem kCounters[] = {
    {0x1104, 4}, {0x1108, 4}, {0x110C, 4}, {0x1110, 4}, {0x1120, 4}, {0x2020, 4}, {0x2024, 4}, {0x1214, 4},
    {0x2120, 4}, {0x1380, 4}, {0x1380, 4}, {0x0264, 1}, {0x0260, 1}, {0x1130, 4}, {0x1140, 4}, {0x1144, 4},
};

// History values by kind, four bytes each.
constexpr std::uint16_t kHistory[] = {0x2104, 0x2100, 0x1D20};

// NVRAM data items by number.
constexpr NvramItem kDataItems[] = {
    {0x15BE, 2}, {0x15B8, 2}, {0x15AE, 2}, {0x15A8, 2}, {0x159E, 2}, {0x1598, 2}, {0x15B4, 2},
    {0x15B6, 2}, {0x15A4, 2}, {0x15A6, 2}, {0x1594, 2}, {0x1596, 2}, {0x1430, 1}, {0x1431, 1},
    {0x1440, 1}, {0x1441, 1}, {0x1480, 1}, {0x1481, 1}, {0x1D66, 1}, {0x0B00, 1},
};

// Replacement part dates by part: year - 2000, month, day, hour.
constexpr std::uint16_t kPartDates[] = {0x0210, 0x0228, 0x022C, 0x0218, 0x0214, 0x021C, 0x0220};
constexpr int kDateBaseYear = 2000;
constexpr int kDateLastYear = 2099;

constexpr std::uint16_t kNozzleCheckResults = 0x0BA0;
constexpr std::uint16_t kNotFiringResults = 0x0BC0;
constexpr std::uint16_t kHeaterPowerFlag = 0x2424;
constexpr std::uint16_t kFirstFillingFlag = 0x1D66;
constexpr std::uint16_t kFirstFillingCounter = 0x1D60;
constexpr std::uint16_t kCutterAdjust = 0x1908;
constexpr std::uint16_t kSidePosition1 = 0x1425;
constexpr std::uint16_t kSidePosition2 = 0x1426;
constexpr std::uint16_t kSorterByte = 0x2408;
constexpr std::uint16_t kBuzzerMode = 0x00A0;
constexpr std::uint16_t kAIDMode = 0x1EC1;

// Whether [address, address + count) lies in the NVRAM.
bool InNvram(std::uint32_t address, std::uint32_t count) {
  return address <= NVRAM_Adder_End && count <= kNvramSize - address;
}

// A whole-NVRAM image file as bytes: 24576 hexadecimal digits, then nothing
// or one further byte (the form the backups are written in).
int ReadNvramImage(const std::filesystem::path& path, std::vector<std::uint8_t>& image) {
  std::ifstream file(path, std::ios::binary);
  if (!file.is_open()) {
    ZEL_TRACE_WORD("ifs.is_open()", "bail");
    return ZELERROR_READ_FILE;
  }
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0) {
    ZEL_TRACE_WORD("0 != nCurrentFileSize", "bail");
    return ZELERROR_READ_FILE;
  }
  if (size != kNvramTextLength && size != kNvramTextLength + 1) {
    ZEL_TRACE_MSG("CMachineFA::OnSetNVRAMALL", "not an NVRAM image (%lld bytes)", static_cast<long long>(size));
    return ZELERROR_READ_FILE;
  }
  file.seekg(0, std::ios::beg);
  std::string text(static_cast<std::size_t>(size), '\0');
  if (!file.read(text.data(), static_cast<std::streamsize>(text.size()))) {
    ZEL_TRACE_WORD("ifs.read", "bail");
    return ZELERROR_READ_FILE;
  }
  return CMachineFA::ParseNVRAMImage(text, image);
}

}  // namespace

int CMachineFA::ParseNVRAMImage(std::string_view text, std::vector<std::uint8_t>& image) {
  if (text.size() != kNvramTextLength && text.size() != kNvramTextLength + 1) {
    ZEL_TRACE_MSG("CMachineFA::OnSetNVRAMALL", "not an NVRAM image (%zu bytes)", text.size());
    return ZELERROR_READ_FILE;
  }
  std::vector<std::uint8_t> bytes(kNvramSize, 0);
  for (std::uint32_t i = 0; i < kNvramSize; ++i) {
    if (!CZELByte::HexPair(text[2 * i], text[2 * i + 1], bytes[i])) {
      ZEL_TRACE_MSG("CMachineFA::OnSetNVRAMALL", "not an NVRAM image (character %u)", 2 * i);
      return ZELERROR_READ_FILE;
    }
  }
  image = std::move(bytes);
  return ZELERROR_NO_ERROR;
}

int CMachineFA::ReadNVRAMChunk(std::uint16_t address, std::uint8_t count, std::string& text) {
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdReadNVRAM);
  if (!command) return Result("CMachineFA::ReadNVRAMChunk", ZELERROR_IMPLEMENTATION);
  if (!SetValue(command.get(), u"addr", address) || !SetValue(command.get(), u"cnt", count))
    return Result("CMachineFA::ReadNVRAMChunk", ZELERROR_PARAMETER);
  CZELByte reply;
  int rc = BuildAndSend(command.get(), reply, kLongTimeoutMs, kWait);
  std::string chunk;
  if (rc == ZELERROR_NO_ERROR) rc = ParseNVRAMReply(reply, chunk);
  // A reply without the bytes asked for is no reading of them.
  if (rc == ZELERROR_NO_ERROR && (chunk.size() != 2u * count || !CZELByte::AllHex(chunk))) {
    ZEL_TRACE_MSG("CMachineFA::ReadNVRAMChunk", "MC$ NVRAM data missing [%04x] (%zu of %u digits)", address,
                  chunk.size(), 2u * count);
    rc = ZELERROR_MC_NO_REPLY;
  }
  if (rc == ZELERROR_NO_ERROR) text = std::move(chunk);
  return Result("CMachineFA::ReadNVRAMChunk", rc);
}

int CMachineFA::ParseNVRAMReply(const CZELByte& reply, std::string& text) {
  std::int32_t reply_id = 0;
  std::unique_ptr<IPrtCtrlCmdIF> parsed = ParseReply(reply, &reply_id);
  if (!parsed) {
    ZEL_TRACE_CHECK("NULL != pIPrtReply", ZELERROR_MC_NO_REPLY);
    return ZELERROR_MC_NO_REPLY;
  }
  if (reply_id == kReplyNVRAMData) {
    const CZELByte data = FieldBytes(parsed.get(), u"data");
    if (!data.HasData()) {
      ZEL_TRACE_WORD("data", "bail");
      return ZELERROR_MC_NO_REPLY;
    }
    text.assign(reinterpret_cast<const char*>(data.GetData()), data.GetLength());
    return ZELERROR_NO_ERROR;
  }
  if (reply_id == kReplyNVRAMText) {
    const int rc = ReplyResultCode(parsed.get());
    if (rc == ZELERROR_NO_ERROR) text.clear();
    return rc;
  }
  ZEL_TRACE_CHECK("(NVRAM_REPLY == nReplyID) || (NVRAM_RESULT == nReplyID)", reply_id);
  return ZELERROR_MC_NO_REPLY;
}

int CMachineFA::ReadNVRAM(std::uint16_t address, std::uint32_t count, std::string& text) {
  const std::uint32_t end = address + count;
  if (count == 0 || end > 0xFFFF + 1u) {
    ZEL_TRACE_WORD("nEndAddr > nStartAddr", "bail");
    return ZELERROR_PARAMETER;
  }
  if (!InNvram(address, count)) {
    ZEL_TRACE_WORD("(nStartAddr >= NVRAM_Adder_Start) && (nEndAddr <= NVRAM_Adder_End + 1)", "bail");
    return ZELERROR_PARAMETER;
  }
  std::string all;
  all.reserve(2u * count);
  for (std::uint32_t offset = address; offset < end; offset += kReadChunk) {
    const auto n = static_cast<std::uint8_t>(std::min(kReadChunk, end - offset));
    std::string chunk;
    const int rc = ReadNVRAMChunk(static_cast<std::uint16_t>(offset), n, chunk);
    if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::ReadNVRAM", rc);
    all += chunk;
  }
  text = std::move(all);
  return ZELERROR_NO_ERROR;
}

int CMachineFA::WriteNVRAM(const std::uint8_t* bytes, std::uint16_t address, std::uint32_t count) {
  // Checked before anything is sent: a write never lands outside the NVRAM.
  if (!InNvram(address, count) || (count > 0 && !bytes)) {
    ZEL_TRACE_MSG("CMachineFA::WriteNVRAM", "range refused [%04x + %u]", address, count);
    return ZELERROR_PARAMETER;
  }
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(kCmdWriteNVRAM);
  if (!command) return Result("CMachineFA::WriteNVRAM", ZELERROR_IMPLEMENTATION);
  int rc = ZELERROR_NO_ERROR;
  for (std::uint32_t offset = 0; offset < count && rc == ZELERROR_NO_ERROR; offset += kWriteChunk) {
    const std::uint32_t n = std::min(kWriteChunk, count - offset);
    const auto at = static_cast<std::uint16_t>(address + offset);
    if (!SetValue(command.get(), u"m1", at) || !SetValue(command.get(), u"m2", n) ||
        !SetBytes(command.get(), u"m3", bytes + offset, n)) {
      rc = ZELERROR_PARAMETER;
      break;
    }
    CZELByte data;
    if (!command->Build(nullptr, data) || !data.HasData()) {
      rc = ZELERROR_PARAMETER;
      break;
    }
    CZELByte reply;
    rc = SendCommand(command->GetChannelKind(), data, reply, kLongTimeoutMs, kNoWait);
    if (rc == ZELERROR_NO_ERROR) rc = VerifyNVRAM(at, bytes + offset, n);
  }
  return Result("CMachineFA::WriteNVRAM", rc);
}

int CMachineFA::VerifyNVRAM(std::uint16_t address, const std::uint8_t* bytes, std::uint32_t count) {
  std::string text;
  int rc = ReadNVRAM(address, count, text);
  if (rc != ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CMachineFA::VerifyNVRAM", "MC$ Failed Get NVRAM Data");
    return rc;
  }
  const CZELByte read = CZELByte::FromHexText(text.c_str());
  if (read.GetLength() != count) {
    ZEL_TRACE_MSG("CMachineFA::VerifyNVRAM", "MC$ Not Equal Size");
    return ZELERROR_MC_WRITE;
  }
  if (std::memcmp(read.GetData(), bytes, count) == 0) return ZELERROR_NO_ERROR;
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto at = static_cast<std::uint16_t>(address + i);
    if (VerifySkipped(at) || read.GetData()[i] == bytes[i]) continue;
    ZEL_TRACE_MSG("CMachineFA::VerifyNVRAM", "MC$ Not Equal Data!!  Addr = %04x (R:%02x W:%02x)", at,
                  read.GetData()[i], bytes[i]);
    rc = ZELERROR_MC_WRITE;
  }
  return rc;
}

int CMachineFA::SendAndReadNVRAM(std::int32_t command_id, std::uint8_t m1, std::uint16_t address, std::uint8_t count,
                                 std::string& text) {
  std::unique_ptr<IPrtCtrlCmdIF> command = MakeCommand(command_id);
  if (!command) return ZELERROR_IMPLEMENTATION;
  if (!SetValue(command.get(), u"m1", m1)) return ZELERROR_PARAMETER;
  int rc;
  if (command->GetChannelKind() == kChannelNscp) {
    CZELByte reply;
    rc = BuildAndSend(command.get(), reply, kLongTimeoutMs, kNoWait);
  } else {
    CZELVariant scratch;
    rc = NbapiSetRequest(command.get(), &scratch, kLongTimeoutMs, kWait);
  }
  if (rc != ZELERROR_NO_ERROR) return rc;
  return ReadNVRAMChunk(address, count, text);
}

int CMachineFA::ReadNVRAMValue(std::uint32_t address, std::uint32_t size, std::uint32_t& value) {
  std::string text;
  const int rc = ReadNVRAM(static_cast<std::uint16_t>(address), size, text);
  if (rc == ZELERROR_NO_ERROR) value = HexDwordText2Value(text.c_str());
  return rc;
}

int CMachineFA::WriteNVRAMValue(std::uint32_t address, std::uint32_t size, std::uint32_t value) {
  std::uint8_t bytes[4];
  for (std::uint32_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return WriteNVRAM(bytes, static_cast<std::uint16_t>(address), std::min<std::uint32_t>(size, 4));
}

int CMachineFA::OnGetNVRAM(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetNVRAM");
  SZELMCGetNVRAM range{};
  int rc = TakeRecord(in, ZELTag_MCRequest_GetNVRAM, "ZELTag_MCRequest_GetNVRAM == in_Request.GetTag()", range);
  std::string text;
  if (rc == ZELERROR_NO_ERROR) rc = ReadNVRAM(range.address, range.count, text);
  if (rc == ZELERROR_NO_ERROR)
    rc = SetOut(out, ZELTag_MCRequest_ZEL_STRING, static_cast<int>(text.size() + 1), 1, text.c_str());
  return Result("CMachineFA::OnGetNVRAM", rc);
}

int CMachineFA::OnSetNVRAM(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetNVRAM");
  SZELMCSetNVRAMHeader header{};
  int rc = TakeRecord(in, ZELTag_MCRequest_SetNVRAM, "ZELTag_MCRequest_SetNVRAM == in_Request.GetTag()", header);
  // The record must hold every byte it announces.
  if (rc == ZELERROR_NO_ERROR && DataBytes(in) < sizeof header + header.count) {
    ZEL_TRACE_CHECK("sizeof(header) + nCount <= in_Request.GetDataSize()", header.count);
    rc = ZELERROR_PARAMETER;
  }
  if (rc == ZELERROR_NO_ERROR)
    rc = WriteNVRAM(static_cast<const std::uint8_t*>(in->GetData()) + sizeof header, header.address, header.count);
  return Result("CMachineFA::OnSetNVRAM", rc);
}

int CMachineFA::OnGetNVRAMALL(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetNVRAMALL");
  if (!out) return Result("CMachineFA::OnGetNVRAMALL", ZELERROR_PARAMETER);
  std::string text;
  int rc;
  {
    std::unique_ptr<CDataChannelOpenObject> document;
    if (Queue()) document = std::make_unique<CDataChannelOpenObject>(Queue(), PrinterName());
    rc = ReadNVRAM(NVRAM_Adder_Start, kNvramSize, text);
  }
  if (rc == ZELERROR_NO_ERROR)
    rc = SetOut(out, ZELTag_MCRequest_ZEL_STRING, static_cast<int>(text.size() + 1), 1, text.c_str());
  return Result("CMachineFA::OnGetNVRAMALL", rc);
}

int CMachineFA::OnSetNVRAMALL(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetNVRAMALL");
  if (!in || in->GetTag() != ZELTag_MCRequest_ZEL_STRING) {
    ZEL_TRACE_WORD("ZELTag_MCRequest_ZEL_STRING == in_Request.GetTag()", "bail");
    return Result("CMachineFA::OnSetNVRAMALL", ZELERROR_PARAMETER);
  }
  // The path must end within the data block.
  const std::size_t chars = DataBytes(in) / sizeof(char16_t);
  const auto* path16 = static_cast<const char16_t*>(in->GetData());
  const std::size_t length = chars ? U16Len(path16, chars) : 0;
  if (chars == 0 || length == chars) {
    ZEL_TRACE_WORD("in_Request.GetData()", "bail");
    return Result("CMachineFA::OnSetNVRAMALL", ZELERROR_PARAMETER);
  }
  const std::filesystem::path path(ToUtf8(std::u16string_view(path16, length)));
  if (path.filename().empty()) {
    ZEL_TRACE_WORD("false == strFileName.empty()", "bail");
    return Result("CMachineFA::OnSetNVRAMALL", ZELERROR_READ_FILE);
  }
  // The whole image is read and checked before the first byte is written.
  std::vector<std::uint8_t> image;
  int rc = ReadNvramImage(path, image);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAM(image.data(), NVRAM_Adder_Start, kNvramSize);
  return Result("CMachineFA::OnSetNVRAMALL", rc);
}

int CMachineFA::ReadNozzleResults(std::uint16_t first, CZELVariant* out, bool trace) {
  if (!out) return ZELERROR_PARAMETER;
  std::int32_t values[kNozzleResultCount] = {};
  for (int k = 0; k < kNozzleResultCount; ++k) {
    std::string text;
    const int rc = ReadNVRAMChunk(static_cast<std::uint16_t>(first + 2 * k), 2, text);
    if (rc != ZELERROR_NO_ERROR) return rc;
    values[k] = static_cast<std::int16_t>(HexWordText2Value(text.c_str()));
  }
  if (trace)
    ZEL_TRACE_MSG("CMachineFA::OnGetNozzleCheckResult", "A-L [%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d]", values[0],
                  values[1], values[2], values[3], values[4], values[5], values[6], values[7], values[8], values[9],
                  values[10], values[11]);
  return SetOut(out, ZELTag_Maintenance_CheckNozzle, sizeof values[0], kNozzleResultCount, values);
}

int CMachineFA::OnGetNozzleCheckResult(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetNozzleCheckResult");
  return Result("CMachineFA::OnGetNozzleCheckResult", ReadNozzleResults(kNozzleCheckResults, out, true));
}

int CMachineFA::OnNotSpewNozzleResult(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnNotSpewNozzleResult");
  return Result("CMachineFA::OnNotSpewNozzleResult", ReadNozzleResults(kNotFiringResults, out, false));
}

int CMachineFA::AccessCounter(bool set, std::int32_t kind, std::int32_t& value) {
  if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kCounters))) {
    ZEL_TRACE_CHECK("nKind < COUNTER_MAX", kind);
    return ZELERROR_PARAMETER;
  }
  const NvramItem& item = kCounters[kind];
  if (set) return WriteNVRAMValue(item.address, item.size, static_cast<std::uint32_t>(value));
  std::uint32_t read = 0;
  const int rc = ReadNVRAMValue(item.address, item.size, read);
  if (rc == ZELERROR_NO_ERROR) value = static_cast<std::int32_t>(read);
  return rc;
}

int CMachineFA::AccessHistory(std::int32_t& value, bool set, std::int32_t kind) {
  if (kind < 0 || kind >= static_cast<std::int32_t>(std::size(kHistory))) {
    ZEL_TRACE_CHECK("nKind < HISTORY_MAX", kind);
    return ZELERROR_PARAMETER;
  }
  if (set) return WriteNVRAMValue(kHistory[kind], 4, static_cast<std::uint32_t>(value));
  std::uint32_t read = 0;
  const int rc = ReadNVRAMValue(kHistory[kind], 4, read);
  if (rc == ZELERROR_NO_ERROR) value = static_cast<std::int32_t>(read);
  return rc;
}

int CMachineFA::OnGetConuterInfo(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetConuterInfo");
  SZELMCCounter record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_Counter, "ZELTag_MCRequest_Counter == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR && !out) rc = ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = AccessCounter(false, record.kind, record.value);
  if (rc == ZELERROR_NO_ERROR) rc = SetOut(out, ZELTag_MCRequest_Counter, sizeof record, 1, &record);
  return Result("CMachineFA::OnGetConuterInfo", rc);
}

int CMachineFA::OnSetConuterInfo(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetConuterInfo");
  SZELMCCounter record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_Counter, "ZELTag_MCRequest_Counter == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR) rc = AccessCounter(true, record.kind, record.value);
  return Result("CMachineFA::OnSetConuterInfo", rc);
}

int CMachineFA::OnGetHistoryInfo(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetHistoryInfo");
  std::int32_t kind = 0;
  std::int32_t value = 0;
  int rc = TakeInt(in, kind);
  if (rc == ZELERROR_NO_ERROR && !out) rc = ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = AccessHistory(value, false, kind);
  if (rc == ZELERROR_NO_ERROR) rc = SetOutInt(out, ZELTag_MCRequest_ZEL_INT, value);
  return Result("CMachineFA::OnGetHistoryInfo", rc);
}

int CMachineFA::OnSetHistoryInfo(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetHistoryInfo");
  SZELMCCounter record{};
  int rc = TakeRecord(in, ZELTag_MCRequest_Counter, "ZELTag_MCRequest_Counter == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR) rc = AccessHistory(record.value, true, record.kind);
  return Result("CMachineFA::OnSetHistoryInfo", rc);
}

int CMachineFA::AccessReplacementPartsDate(std::int64_t& time, bool set, std::int32_t part) {
  if (part < 0 || part >= static_cast<std::int32_t>(std::size(kPartDates))) {
    ZEL_TRACE_CHECK("nPart < REPLACEMENT_PARTS_MAX", part);
    return ZELERROR_PARAMETER;
  }
  const std::uint16_t address = kPartDates[part];
  if (set) {
    std::tm date{};
    const std::time_t t = static_cast<std::time_t>(time);
    if (static_cast<std::int64_t>(t) != time || !gmtime_r(&t, &date)) {
      ZEL_TRACE_WORD("EINVAL != _gmtime64_s(&tmDate, &io_nData)", "bail");
      return ZELERROR_PARAMETER;
    }
    const int year = date.tm_year + 1900;
    // The printer keeps two year digits: a date it cannot hold is refused.
    if (year < kDateBaseYear || year > kDateLastYear) {
      ZEL_TRACE_CHECK("(2000 <= nYear) && (nYear <= 2099)", year);
      return ZELERROR_PARAMETER;
    }
    ZEL_TRACE_MSG("CMachineFA::AccessReplacementPartsDate", "SET tm[%d/%d/%d %d(h)] -> NVRAM[%d/%d/%d %d(H)]", year,
                  date.tm_mon + 1, date.tm_mday, date.tm_hour, year - kDateBaseYear, date.tm_mon + 1, date.tm_mday,
                  date.tm_hour);
    const std::uint8_t fields[4] = {static_cast<std::uint8_t>(year - kDateBaseYear),
                                    static_cast<std::uint8_t>(date.tm_mon + 1), static_cast<std::uint8_t>(date.tm_mday),
                                    static_cast<std::uint8_t>(date.tm_hour)};
    for (int i = 0; i < 4; ++i) {
      const int rc = WriteNVRAM(&fields[i], static_cast<std::uint16_t>(address + i), 1);
      if (rc != ZELERROR_NO_ERROR) return rc;
    }
    return ZELERROR_NO_ERROR;
  }
  std::uint32_t fields[4] = {};
  for (int i = 0; i < 4; ++i) {
    const int rc = ReadNVRAMValue(address + i, 1, fields[i]);
    if (rc != ZELERROR_NO_ERROR) return rc;
  }
  std::tm date{};
  date.tm_mday = 1;
  date.tm_year = kDateBaseYear - 1900;
  if (fields[0] <= 99 && fields[1] >= 1 && fields[1] <= 12 && fields[2] >= 1 && fields[2] <= 31 && fields[3] <= 23) {
    date.tm_year = static_cast<int>(fields[0]) + kDateBaseYear - 1900;
    date.tm_mon = static_cast<int>(fields[1]) - 1;
    date.tm_mday = static_cast<int>(fields[2]);
    date.tm_hour = static_cast<int>(fields[3]);
  }
  ZEL_TRACE_MSG("CMachineFA::AccessReplacementPartsDate", "GET NVRAM[%u/%u/%u %u(H)] -> tm[%d/%d/%d %d(h)]", fields[0],
                fields[1], fields[2], fields[3], date.tm_year + 1900, date.tm_mon + 1, date.tm_mday, date.tm_hour);
  time = static_cast<std::int64_t>(timegm(&date));
  return ZELERROR_NO_ERROR;
}

int CMachineFA::OnGetReplacementPartsDate(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetReplacementPartsDate");
  SZELMCReplacementPartsInfo record{};
  int rc = TakeRecord(in, ZELTag_Maintenance_SS_ReplacementPartsInfo,
                      "ZELTag_Maintenance_SS_ReplacementPartsInfo == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR && !out) rc = ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = AccessReplacementPartsDate(record.time, false, record.part);
  if (rc == ZELERROR_NO_ERROR) rc = SetOut(out, ZELTag_Maintenance_SS_ReplacementPartsInfo, sizeof record, 1, &record);
  return Result("CMachineFA::OnGetReplacementPartsDate", rc);
}

int CMachineFA::OnSetReplacementPartsDate(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetReplacementPartsDate");
  SZELMCReplacementPartsInfo record{};
  int rc = TakeRecord(in, ZELTag_Maintenance_SS_ReplacementPartsInfo,
                      "ZELTag_Maintenance_SS_ReplacementPartsInfo == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR) rc = AccessReplacementPartsDate(record.time, true, record.part);
  return Result("CMachineFA::OnSetReplacementPartsDate", rc);
}

int CMachineFA::GetNVRAMDataItem(std::uint32_t& address, std::uint32_t& size, std::uint32_t item) {
  if (item >= std::size(kDataItems)) {
    ZEL_TRACE_CHECK("nItem < NVRAM_DATA_MAX", static_cast<int>(item));
    return ZELERROR_PARAMETER;
  }
  address = kDataItems[item].address;
  size = kDataItems[item].size;
  return ZELERROR_NO_ERROR;
}

int CMachineFA::OnGetNVRAMData(CZELVariant* in, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetNVRAMData");
  std::int32_t item = 0;
  std::uint32_t address = 0, size = 0, value = 0;
  int rc = TakeInt(in, item);
  if (rc == ZELERROR_NO_ERROR && item < 0) rc = ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = GetNVRAMDataItem(address, size, static_cast<std::uint32_t>(item));
  if (rc == ZELERROR_NO_ERROR && !out) rc = ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = ReadNVRAMValue(address, size, value);
  if (rc == ZELERROR_NO_ERROR) rc = SetOutInt(out, ZELTag_MCRequest_ZEL_INT, static_cast<std::int32_t>(value));
  return Result("CMachineFA::OnGetNVRAMData", rc);
}

int CMachineFA::OnSetNVRAMData(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetNVRAMData");
  SZELMCSetNVRAMInfoHeader header{};
  std::uint32_t address = 0, size = 0;
  int rc = TakeRecord(in, ZELTag_MCRequest_SetNVRAMInfo, "ZELTag_MCRequest_SetNVRAMInfo == in_Request.GetTag()",
                      header);
  if (rc == ZELERROR_NO_ERROR) rc = GetNVRAMDataItem(address, size, header.item);
  if (rc == ZELERROR_NO_ERROR && DataBytes(in) < sizeof header + size) {
    ZEL_TRACE_CHECK("sizeof(header) + nSize <= in_Request.GetDataSize()", static_cast<int>(size));
    rc = ZELERROR_PARAMETER;
  }
  if (rc == ZELERROR_NO_ERROR)
    rc = WriteNVRAM(static_cast<const std::uint8_t*>(in->GetData()) + sizeof header,
                    static_cast<std::uint16_t>(address), size);
  return Result("CMachineFA::OnSetNVRAMData", rc);
}

int CMachineFA::OnSetHeaterPowerFlg(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetHeaterPowerFlg");
  std::int32_t value = 0;
  int rc = TakeSwitch(in, value);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kHeaterPowerFlag, 1, static_cast<std::uint32_t>(value));
  return Result("CMachineFA::OnSetHeaterPowerFlg", rc);
}

int CMachineFA::OnSetFirstFillingFlag(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetFirstFillingFlag");
  std::int32_t value = 0;
  int rc = TakeSwitch(in, value);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kFirstFillingFlag, 1, static_cast<std::uint32_t>(value));
  return Result("CMachineFA::OnSetFirstFillingFlag", rc);
}

int CMachineFA::OnSetFirstFillingCounter(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetFirstFillingCounter");
  std::int32_t value = 0;
  int rc = TakeInt(in, value);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kFirstFillingCounter, 1, static_cast<std::uint32_t>(value));
  return Result("CMachineFA::OnSetFirstFillingCounter", rc);
}

int CMachineFA::OnGetAdjustCutter(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetAdjustCutter");
  std::uint32_t value = 0;
  int rc = out ? ReadNVRAMValue(kCutterAdjust, 2, value) : ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = SetOutInt(out, ZELTag_MCRequest_ZEL_INT, static_cast<std::int32_t>(value));
  return Result("CMachineFA::OnGetAdjustCutter", rc);
}

int CMachineFA::OnSetAdjustCutter(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetAdjustCutter");
  std::int32_t value = 0;
  int rc = TakeInt(in, value);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kCutterAdjust, 2, static_cast<std::uint32_t>(value));
  return Result("CMachineFA::OnSetAdjustCutter", rc);
}

int CMachineFA::OnGetAdjustSidePos(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetAdjustSidePos");
  std::uint32_t first = 0, second = 0;
  int rc = out ? ReadNVRAMValue(kSidePosition1, 1, first) : ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = ReadNVRAMValue(kSidePosition2, 1, second);
  if (rc == ZELERROR_NO_ERROR) {
    const SZELMCSideLocateAdjustInfo record{static_cast<std::int8_t>(first), static_cast<std::int8_t>(second)};
    rc = SetOut(out, ZELTag_Maintenance_SS_SideLocateAdjustInfo, sizeof record, 1, &record);
  }
  return Result("CMachineFA::OnGetAdjustSidePos", rc);
}

int CMachineFA::OnSetAdjustSidePos(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetAdjustSidePos");
  SZELMCSideLocateAdjustInfo record{};
  int rc = TakeRecord(in, ZELTag_Maintenance_SS_SideLocateAdjustInfo,
                      "ZELTag_Maintenance_SS_SideLocateAdjustInfo == in_Request.GetTag()", record);
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kSidePosition1, 1, static_cast<std::uint32_t>(record.first));
  if (rc == ZELERROR_NO_ERROR) rc = WriteNVRAMValue(kSidePosition2, 1, static_cast<std::uint32_t>(record.second));
  return Result("CMachineFA::OnSetAdjustSidePos", rc);
}

int CMachineFA::ReadSorterByte(std::uint8_t& value) {
  std::uint32_t read = 0;
  const int rc = ReadNVRAMValue(kSorterByte, 1, read);
  if (rc == ZELERROR_NO_ERROR) value = static_cast<std::uint8_t>(read);
  return rc;
}

int CMachineFA::OnGetSorterFlg(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetSorterFlg");
  std::uint8_t value = 0;
  int rc = out ? ReadSorterByte(value) : ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) {
    const std::uint8_t flag = value & 1;
    rc = SetOut(out, ZELTag_Maintenance_SorterUnit, sizeof flag, 1, &flag);
  }
  return Result("CMachineFA::OnGetSorterFlg", rc);
}

int CMachineFA::OnSetSorterFlg(CZELVariant* in, CZELVariant*) {
  ZEL_TRACE_IN("CMachineFA::OnSetSorterFlg");
  std::uint8_t value = 0;
  int rc = ReadSorterByte(value);
  if (rc != ZELERROR_NO_ERROR) return Result("CMachineFA::OnSetSorterFlg", rc);
  std::uint8_t flag = 0;
  rc = TakeRecord(in, ZELTag_Maintenance_SorterUnit, "ZELTag_Maintenance_SorterUnit == in_Request.GetTag()", flag);
  if (rc == ZELERROR_NO_ERROR) {
    value = static_cast<std::uint8_t>(flag != 0 ? (value | 1) : (value & ~1));
    rc = WriteNVRAMValue(kSorterByte, 1, value);
  }
  return Result("CMachineFA::OnSetSorterFlg", rc);
}

int CMachineFA::OnGetBuzzerMode(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetBuzzerMode");
  std::uint32_t value = 0;
  int rc = out ? ReadNVRAMValue(kBuzzerMode, 1, value) : ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR && value > 1) {
    ZEL_TRACE_CHECK("(0 == nBuzzerMode) || (1 == nBuzzerMode)", static_cast<int>(value));
    rc = ZELERROR_MC_REPLY_OTHER;
  }
  if (rc == ZELERROR_NO_ERROR) rc = SetOutInt(out, ZELTag_Maintenance_BuzzerMode, static_cast<std::int32_t>(value));
  return Result("CMachineFA::OnGetBuzzerMode", rc);
}

int CMachineFA::OnGetAIDMode(CZELVariant*, CZELVariant* out) {
  ZEL_TRACE_IN("CMachineFA::OnGetAIDMode");
  std::uint32_t value = 0;
  int rc = out ? ReadNVRAMValue(kAIDMode, 1, value) : ZELERROR_PARAMETER;
  if (rc == ZELERROR_NO_ERROR) rc = SetOutInt(out, ZELTag_Maintenance_AIDMode, CMCConvert::AIDMode2System(value));
  return Result("CMachineFA::OnGetAIDMode", rc);
}
