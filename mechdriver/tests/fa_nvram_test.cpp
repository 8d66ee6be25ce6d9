// NVRAM access of the factory family against a printer model: chunked
// reads, verified writes, range refusals, whole-NVRAM dump and restore, and
// the settings at fixed NVRAM addresses.
#include <ctime>
#include <fstream>
#include <random>

#include "common/maintenance_parser.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/mc_fa_records.h"
#include "mechdriver/tests/fa_fixture.h"
#include "platform/text.h"

namespace fatest {
namespace {

constexpr std::int32_t kRead = 0x40006;
constexpr std::int32_t kWrite = 0x30002;

class FaNvram : public FaFixture {
 protected:
  void Fill(std::uint32_t seed) {
    std::mt19937 random(seed);
    std::lock_guard lock(model_.mutex);
    for (auto& b : model_.nvram) b = static_cast<std::uint8_t>(random());
  }
  std::vector<std::uint8_t> Nvram() {
    std::lock_guard lock(model_.mutex);
    return model_.nvram;
  }
  // (address, count) of each read, in order.
  std::vector<std::pair<std::int64_t, std::int64_t>> Reads() {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const Received& r : SentOf(kRead)) out.emplace_back(r.Param(u"addr"), r.Param(u"cnt"));
    return out;
  }
  std::filesystem::path WriteFile(const std::string& name, const std::string& content) {
    const auto path = root_.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  CZELVariant PathVariant(const std::filesystem::path& path) { return WideText(zel::ToUtf16(path.string())); }
};

CZELVariant SetNvramRecord(std::uint16_t address, const std::vector<std::uint8_t>& data, int announced = -1) {
  std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                                      static_cast<std::uint8_t>(announced < 0 ? data.size() : announced)};
  record.insert(record.end(), data.begin(), data.end());
  CZELVariant v;
  v.Set(ZELTag_MCRequest_SetNVRAM, static_cast<int>(record.size()), 1, record.data());
  return v;
}

std::int64_t UtcTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

TEST_F(FaNvram, RangeReadGoesInChunksOfSixtyFourBytes) {
  Fill(1);
  const SZELMCGetNVRAM range{0x0000, 200};
  CZELVariant in = Record(ZELTag_MCRequest_GetNVRAM, range), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_NVRAM, &in, &out), 0);
  const std::vector<std::pair<std::int64_t, std::int64_t>> want = {{0x00, 64}, {0x40, 64}, {0x80, 64}, {0xC0, 8}};
  EXPECT_EQ(Reads(), want);
  const auto nvram = Nvram();
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(OutText(out), Hex(nvram.data(), 200));
  EXPECT_EQ(out.GetDataSize(), 401);
}

TEST_F(FaNvram, ReadRangesOutsideTheNvramAreRefusedBeforeSending) {
  struct Case {
    std::uint16_t address;
    std::uint32_t count;
    int rc;
  } cases[] = {{0x2FC0, 0x40, 0}, {0x2FC1, 0x40, -1004}, {0x0100, 0, -1004}, {0x3000, 1, -1004}, {0xFFFF, 2, -1004}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    model_.ClearLog();
    std::string text = "kept";
    EXPECT_EQ(fa_.ReadNVRAM(c.address, c.count, text), c.rc);
    EXPECT_EQ(Reads().size(), c.rc == 0 ? 1u : 0u);
    if (c.rc != 0) {
      EXPECT_EQ(text, "kept");
    }
  }
}

TEST_F(FaNvram, WritesGoInChunksOfOneHundredTwentyEightEachVerified) {
  std::vector<std::uint8_t> data(255);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  CZELVariant in = SetNvramRecord(0x0400, data), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAM, &in, &out), 0);
  const auto nvram = Nvram();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), nvram.begin() + 0x400));
  std::vector<std::int32_t> ids;
  std::vector<std::int64_t> writes;
  for (const Received& r : Sent()) {
    ids.push_back(r.id);
    if (r.id == kWrite) {
      writes.push_back(r.Param(u"m1"));
      writes.push_back(r.Param(u"m2"));
    }
  }
  // Each write is followed by the reads of its verification.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{kWrite, kRead, kRead, kWrite, kRead, kRead}));
  EXPECT_EQ(writes, (std::vector<std::int64_t>{0x400, 128, 0x480, 127}));
  EXPECT_EQ(out.GetData(), nullptr);
}

TEST_F(FaNvram, VerifyIgnoresTheRangesThePrinterChangesItself) {
  struct Case {
    std::uint16_t unstable;
    int rc;
  } cases[] = {{0x0E10, 0}, {0x0E00, 0}, {0x0FF3, 0}, {0x1F80, 0}, {0x2FF3, 0}, {0x0DFF, -9006}, {0x0FF4, -9006}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unstable);
    {
      std::lock_guard lock(model_.mutex);
      model_.unstable = {c.unstable};
    }
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(fa_.WriteNVRAM(bytes, static_cast<std::uint16_t>(c.unstable - 1), 4), c.rc);
  }
}

TEST_F(FaNvram, WritesPastTheNvramAreRefusedBeforeAnythingIsSent) {
  const std::uint8_t bytes[2] = {0xAA, 0xBB};
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0x2FFF, 2), -1004);
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0x3000, 1), -1004);
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0xFFFF, 2), -1004);
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0x3000, 0), -1004);
  // A record that announces more bytes than it holds.
  CZELVariant short_record = SetNvramRecord(0x0100, {1, 2}, 3);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAM, &short_record, nullptr), -1004);
  EXPECT_TRUE(Sent().empty());
  // The last byte of the NVRAM is written; nothing at all is sent for count 0.
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0x2FFF, 1), 0);
  EXPECT_EQ(model_.Value(0x2FFF, 1), 0xAAu);
  model_.ClearLog();
  EXPECT_EQ(fa_.WriteNVRAM(bytes, 0x0100, 0), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaNvram, ReadRepliesWithoutTheBytesAreFailures) {
  struct Case {
    std::string reply;
    int rc;
  } cases[] = {
      {PsReply("||:[:OK"), -9004},  // success text, but no bytes
      {PsReply("||:[:NA"), -9011},
      {PsReply("||:[:BUSY"), -9012},
      {PsReply("||:[:ERR"), -9010},
      {PsReply("EE:0010" "12"), -9004},  // fewer digits than asked for
      {PsReply("EE:0010" "1G2H"), -9004},
      {PsReply("XX:0010" "1234"), -9004},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    {
      std::lock_guard lock(model_.mutex);
      model_.overrides[kRead] = c.reply;
    }
    std::string text = "kept";
    EXPECT_EQ(fa_.ReadNVRAM(0x0010, 2, text), c.rc);
    EXPECT_EQ(text, "kept");
    CZELVariant in = Record(ZELTag_MCRequest_Counter, SZELMCCounter{0, 0}), out;
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_GET_COUNTERINFO, &in, &out), c.rc);
    EXPECT_EQ(out.GetData(), nullptr);
  }
}

TEST_F(FaNvram, WholeNvramDumpAndRestoreRoundTrip) {
  Fill(7);
  const auto before = Nvram();
  CZELVariant none, dump;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_NVRAMALL, &none, &dump), 0);
  const std::string text = OutText(dump);
  ASSERT_EQ(text.size(), kNvramTextLength);
  EXPECT_EQ(text, Hex(before.data(), before.size()));
  EXPECT_EQ(Reads().size(), 192u);
  // The document "CMD" held the queue during the read.
  EXPECT_TRUE(printer_->NextJob(5000).has_value());

  // The backup form of the board tools: the text and one byte more.
  const auto file = WriteFile("ZEL_NVRAM_A1.dat", text + "\n");
  Fill(8);
  ASSERT_NE(Nvram(), before);
  model_.ClearLog();
  CZELVariant path = PathVariant(file);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &path, nullptr), 0);
  EXPECT_EQ(Nvram(), before);
  EXPECT_EQ(SentOf(kWrite).size(), 96u);

  // Without the extra byte.
  Fill(9);
  CZELVariant exact = PathVariant(WriteFile("exact.dat", text));
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &exact, nullptr), 0);
  EXPECT_EQ(Nvram(), before);
}

TEST_F(FaNvram, BadNvramImagesAreRefusedWholeBeforeAnythingIsSent) {
  const std::string good(kNvramTextLength, 'A');
  std::string bad_digit = good;
  bad_digit[20001] = 'G';
  std::string late_space = good;
  late_space[kNvramTextLength - 1] = ' ';
  struct Case {
    const char* what;
    std::optional<std::string> content;  // nullopt: no file
    const char* name;
    int rc;
  } cases[] = {
      {"empty file", std::string(), "empty.dat", -1002},
      {"one digit short", good.substr(1), "short.dat", -1002},
      {"two bytes too many", good + "\r\n", "long.dat", -1002},
      {"twice the image", good + good, "double.dat", -1002},
      {"a character that is no digit", bad_digit, "digit.dat", -1002},
      {"a space among the digits", late_space, "space.dat", -1002},
      {"missing file", std::nullopt, "missing.dat", -1002},
  };
  const auto before = Nvram();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = c.content ? WriteFile(c.name, *c.content) : root_.path() / c.name;
    CZELVariant in = PathVariant(path);
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &in, nullptr), c.rc);
  }
  // A path without a file name, and a path that does not end in its variant.
  CZELVariant folder = PathVariant(root_.path() / "");
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &folder, nullptr), -1002);
  const std::u16string unterminated = u"abc";
  CZELVariant cut;
  cut.Set(ZELTag_MCRequest_ZEL_STRING, static_cast<int>(unterminated.size() * 2), 1, unterminated.data());
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &cut, nullptr), -1004);
  CZELVariant wrong_tag = Int(0);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_NVRAMALL, &wrong_tag, nullptr), -1004);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Nvram(), before);
}

TEST_F(FaNvram, CountersHistoryAndDataItemsSitAtTheirAddresses) {
  struct Place {
    std::uint32_t code_get, code_set;  // 0: data items
    std::int32_t kind;
    std::uint16_t address;
    int size;
  } places[] = {
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 0, 0x1104, 4},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 4, 0x1120, 4},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 5, 0x2020, 4},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 9, 0x1380, 4},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 11, 0x0264, 1},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 12, 0x0260, 1},
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, ZEL_MC_REQ_FA_SET_COUNTERINFO, 15, 0x1144, 4},
      {ZEL_MC_REQ_FA_GET_HISTORYINFO, ZEL_MC_REQ_FA_SET_HISTORYINFO, 0, 0x2104, 4},
      {ZEL_MC_REQ_FA_GET_HISTORYINFO, ZEL_MC_REQ_FA_SET_HISTORYINFO, 2, 0x1D20, 4},
      {0, 0, 0, 0x15BE, 2},
      {0, 0, 11, 0x1596, 2},
      {0, 0, 12, 0x1430, 1},
      {0, 0, 18, 0x1D66, 1},
      {0, 0, 19, 0x0B00, 1},
  };
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << std::hex << p.address);
    const std::uint32_t value = p.size == 4 ? 0x89ABCDEFu : p.size == 2 ? 0xFEDCu : 0xF1u;
    // Writing: only the place's bytes change.
    model_.SetValue(p.address - 1, 1, 0x11);
    model_.SetValue(p.address + p.size, 1, 0x22);
    int rc;
    if (p.code_set == ZEL_MC_REQ_FA_SET_COUNTERINFO || p.code_set == ZEL_MC_REQ_FA_SET_HISTORYINFO) {
      CZELVariant in = Record(ZELTag_MCRequest_Counter, SZELMCCounter{p.kind, static_cast<std::int32_t>(value)});
      rc = Request(p.code_set, &in, nullptr);
    } else {
      std::uint8_t record[8] = {static_cast<std::uint8_t>(p.kind)};
      for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<std::uint8_t>(value >> (8 * i));
      CZELVariant in;
      in.Set(ZELTag_MCRequest_SetNVRAMInfo, 4 + p.size, 1, record);
      rc = Request(ZEL_MC_REQ_FA_SET_NVRAMDATA, &in, nullptr);
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(model_.Value(p.address, p.size), value);
    EXPECT_EQ(model_.Value(p.address - 1, 1), 0x11u);
    EXPECT_EQ(model_.Value(p.address + p.size, 1), 0x22u);
    // Reading it back.
    CZELVariant out;
    std::int32_t read = 0;
    if (p.code_get == ZEL_MC_REQ_FA_GET_COUNTERINFO) {
      CZELVariant in = Record(ZELTag_MCRequest_Counter, SZELMCCounter{p.kind, 0});
      ASSERT_EQ(Request(p.code_get, &in, &out), 0);
      EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_Counter);
      EXPECT_EQ(OutRecord<SZELMCCounter>(out).kind, p.kind);
      read = OutRecord<SZELMCCounter>(out).value;
    } else {
      CZELVariant in = Int(p.kind);
      ASSERT_EQ(Request(p.code_get ? p.code_get : ZEL_MC_REQ_FA_GET_NVRAMDATA, &in, &out), 0);
      EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_INT);
      read = OutRecord<std::int32_t>(out);
    }
    EXPECT_EQ(static_cast<std::uint32_t>(read), value);
  }
}

TEST_F(FaNvram, CounterKindsNineAndTenShareTheirPlace) {
  CZELVariant set = Record(ZELTag_MCRequest_Counter, SZELMCCounter{10, 4242});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_COUNTERINFO, &set, nullptr), 0);
  CZELVariant get = Record(ZELTag_MCRequest_Counter, SZELMCCounter{9, 0}), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_COUNTERINFO, &get, &out), 0);
  EXPECT_EQ(OutRecord<SZELMCCounter>(out).value, 4242);
}

TEST_F(FaNvram, UnknownKindsItemsAndShortRecordsAreRefused) {
  struct Case {
    std::uint32_t code;
    CZELVariant in;
  } cases[] = {
      {ZEL_MC_REQ_FA_GET_COUNTERINFO, Record(ZELTag_MCRequest_Counter, SZELMCCounter{16, 0})},
      {ZEL_MC_REQ_FA_SET_COUNTERINFO, Record(ZELTag_MCRequest_Counter, SZELMCCounter{-1, 0})},
      {ZEL_MC_REQ_FA_GET_HISTORYINFO, Int(3)},
      {ZEL_MC_REQ_FA_SET_HISTORYINFO, Record(ZELTag_MCRequest_Counter, SZELMCCounter{3, 0})},
      {ZEL_MC_REQ_FA_GET_NVRAMDATA, Int(20)},
      {ZEL_MC_REQ_FA_GET_NVRAMDATA, Int(-1)},
      {ZEL_MC_REQ_FA_SET_NVRAMDATA, Record(ZELTag_MCRequest_SetNVRAMInfo, std::uint64_t{20})},
      // Item 0 is two bytes; the record holds one.
      {ZEL_MC_REQ_FA_SET_NVRAMDATA, Record(ZELTag_MCRequest_SetNVRAMInfo, std::array<std::uint8_t, 5>{})},
      {ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE,
       Record(ZELTag_Maintenance_SS_ReplacementPartsInfo, SZELMCReplacementPartsInfo{7, 0, 0})},
      {ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, Int(2)},
      {ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, Int(-1)},
      {ZEL_MC_REQ_FA_GET_NVRAM, Record(ZELTag_MCRequest_GetNVRAM, std::uint16_t{0})},
      {ZEL_MC_REQ_FA_SET_ADJUSTCUTTER, Record(ZELTag_MCRequest_ZEL_UCHAR, std::uint8_t{0})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    CZELVariant out;
    EXPECT_EQ(Request(c.code, &c.in, &out), -1004);
    EXPECT_EQ(out.GetData(), nullptr);
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaNvram, ReplacementPartDatesKeepDayAndHour) {
  const std::int64_t written = UtcTime(2031, 7, 4, 10, 59, 59);
  CZELVariant set = Record(ZELTag_Maintenance_SS_ReplacementPartsInfo, SZELMCReplacementPartsInfo{1, 0, written});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE, &set, nullptr), 0);
  EXPECT_EQ(model_.Value(0x0228, 4), 31u | 7u << 8 | 4u << 16 | 10u << 24);
  EXPECT_EQ(SentOf(kWrite).size(), 4u);  // one byte at a time
  CZELVariant get = Record(ZELTag_Maintenance_SS_ReplacementPartsInfo, SZELMCReplacementPartsInfo{1, 77, 0}), out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE, &get, &out), 0);
  const auto read = OutRecord<SZELMCReplacementPartsInfo>(out);
  EXPECT_EQ(read.part, 1);
  EXPECT_EQ(read.spare, 77);
  EXPECT_EQ(read.time, UtcTime(2031, 7, 4, 10, 0, 0));

  // Bytes that are no date read as the first hour of 2000.
  model_.SetValue(0x0210, 4, 25u | 13u << 8 | 1u << 16 | 1u << 24);
  CZELVariant get0 = Record(ZELTag_Maintenance_SS_ReplacementPartsInfo, SZELMCReplacementPartsInfo{0, 0, 0});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_REPLACEMENTPARTSDATE, &get0, &out), 0);
  EXPECT_EQ(OutRecord<SZELMCReplacementPartsInfo>(out).time, UtcTime(2000, 1, 1, 0, 0, 0));

  // Dates the two year digits cannot hold are refused, not stored wrapped.
  model_.ClearLog();
  for (std::int64_t t : {UtcTime(1999, 12, 31, 23, 0, 0), UtcTime(2100, 1, 1, 0, 0, 0)}) {
    CZELVariant bad = Record(ZELTag_Maintenance_SS_ReplacementPartsInfo, SZELMCReplacementPartsInfo{2, 0, t});
    EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_REPLACEMENTPARTSDATE, &bad, nullptr), -1004);
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(FaNvram, SingleSettings) {
  // Flags and the first filling counter.
  for (auto [code, value, address, want] : std::initializer_list<std::tuple<std::uint32_t, std::int32_t, std::uint16_t, std::uint32_t>>{
           {ZEL_MC_REQ_FA_SET_HEATERPOWERFLG, 1, 0x2424, 1},
           {ZEL_MC_REQ_FA_SET_FIRSTFILLINGFLAG, 1, 0x1D66, 1},
           {ZEL_MC_REQ_FA_SET_FIRSTFILLINGCOUNTER, 0x1234, 0x1D60, 0x34},
           {ZEL_MC_REQ_FA_SET_ADJUSTCUTTER, 0x12345, 0x1908, 0x45},
       }) {
    CZELVariant in = Int(value);
    ASSERT_EQ(Request(code, &in, nullptr), 0);
    EXPECT_EQ(model_.Value(address, 1), want);
  }
  EXPECT_EQ(model_.Value(0x1908, 2), 0x2345u);
  CZELVariant none, out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_ADJUSTCUTTER, &none, &out), 0);
  EXPECT_EQ(OutRecord<std::int32_t>(out), 0x2345);

  // Side positions are signed bytes.
  model_.SetValue(0x1425, 2, 0x03FE);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_ADJUSTSIDEPOS, &none, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_Maintenance_SS_SideLocateAdjustInfo);
  EXPECT_EQ(OutRecord<SZELMCSideLocateAdjustInfo>(out).first, -2);
  EXPECT_EQ(OutRecord<SZELMCSideLocateAdjustInfo>(out).second, 3);
  CZELVariant side = Record(ZELTag_Maintenance_SS_SideLocateAdjustInfo, SZELMCSideLocateAdjustInfo{-5, 7});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_ADJUSTSIDEPOS, &side, nullptr), 0);
  EXPECT_EQ(model_.Value(0x1425, 2), 0x07FBu);

  // Buzzer mode: 0 or 1, anything else is not understood.
  for (auto [byte, rc] : {std::pair{0u, 0}, {1u, 0}, {2u, -9010}}) {
    model_.SetValue(0x00A0, 1, byte);
    CZELVariant buzzer;
    ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_BUZZERMODE, &none, &buzzer), rc);
    if (rc == 0) {
      EXPECT_EQ(buzzer.GetTag(), ZELTag_Maintenance_BuzzerMode);
      EXPECT_EQ(OutRecord<std::int32_t>(buzzer), static_cast<std::int32_t>(byte));
    }
  }
  // AID mode in the system's form.
  model_.SetValue(0x1EC1, 1, 1);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_AIDMODE, &none, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_Maintenance_AIDMode);
  EXPECT_EQ(OutRecord<std::int32_t>(out), 1);
}

TEST_F(FaNvram, SorterFlagIsBitZeroAndKeepsTheOtherBits) {
  model_.SetValue(0x2408, 1, 0xF4);
  CZELVariant none, out;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_SORTERFLG, &none, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_Maintenance_SorterUnit);
  EXPECT_EQ(OutRecord<std::uint8_t>(out), 0);
  CZELVariant on = Record(ZELTag_Maintenance_SorterUnit, std::uint8_t{5});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_SORTERFLG, &on, nullptr), 0);
  EXPECT_EQ(model_.Value(0x2408, 1), 0xF5u);
  CZELVariant off = Record(ZELTag_Maintenance_SorterUnit, std::uint8_t{0});
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_SET_SORTERFLG, &off, nullptr), 0);
  EXPECT_EQ(model_.Value(0x2408, 1), 0xF4u);
  // The byte is read before the tag is looked at.
  model_.ClearLog();
  CZELVariant wrong = Int(1);
  EXPECT_EQ(Request(ZEL_MC_REQ_FA_SET_SORTERFLG, &wrong, nullptr), -1004);
  EXPECT_EQ(SentIds(), std::vector<std::int32_t>{kRead});
}

TEST_F(FaNvram, NozzleResultsAreTwelveSignedWords) {
  for (int k = 0; k < 12; ++k) {
    model_.SetValue(static_cast<std::uint16_t>(0x0BA0 + 2 * k), 2, static_cast<std::uint16_t>(k - 3));
    model_.SetValue(static_cast<std::uint16_t>(0x0BC0 + 2 * k), 2, static_cast<std::uint16_t>(100 * k));
  }
  CZELVariant none, check, spew;
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_NOZZLECHECKRESULT, &none, &check), 0);
  ASSERT_EQ(Request(ZEL_MC_REQ_FA_GET_NOTSPEWNOZZLERESULT, &none, &spew), 0);
  for (CZELVariant* v : {&check, &spew}) {
    EXPECT_EQ(v->GetTag(), ZELTag_Maintenance_CheckNozzle);
    EXPECT_EQ(v->GetDataSize(), 4);
    EXPECT_EQ(v->GetDataCount(), 12);
  }
  const auto a = OutRecord<std::array<std::int32_t, 12>>(check);
  const auto b = OutRecord<std::array<std::int32_t, 12>>(spew);
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(a[k], k - 3);
    EXPECT_EQ(b[k], 100 * k);
  }
  const auto reads = Reads();
  ASSERT_EQ(reads.size(), 24u);
  EXPECT_EQ(reads[0], std::make_pair(std::int64_t{0x0BA0}, std::int64_t{2}));
  EXPECT_EQ(reads[23], std::make_pair(std::int64_t{0x0BD6}, std::int64_t{2}));
}

}  // namespace
}  // namespace fatest
