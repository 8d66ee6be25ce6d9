// Printer replies identified by the table and parsed into their fields.
#include <cstring>
#include <functional>

#include "mechdriver/reply_result.h"
#include "mechdriver/tests/cmd_test_util.h"

using namespace mctest;

namespace {

const std::string kPs = "@BDC PS\r\n";
const std::string kLb = "@BDC LB\r\n";

std::string Le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A status answer: StatusCode, ErrorCode with the given codes, WarningCode,
// FatalErrorcode and StartupMode, then the terminator.
std::string StatusAnswer(const std::string& errors) {
  std::string body = std::string("\x01\x01", 2);
  body += std::string("\x01\x01\x00", 3);
  body += "\x02" + std::string(1, static_cast<char>(errors.size())) + errors;
  body += std::string("\x03\x01\x08", 3);
  body += std::string("\x04\x04\x01\x02\x03\x04", 6);
  body += std::string("\x05\x01\x02", 3);
  return kLb + Le16(static_cast<unsigned>(body.size())) + body + ";\x0C";
}

std::string IiAnswer() {
  std::string s = kLb + "ii:" + "7";
  const char* fields[] = {"IQT", "PDY", "PDM", "STY", "STM", "STD", "EDY", "EDM", "EDD", "IC1",
                          "IC2", "IK",  "TOV", "TVU", "VIQ", "UIQ", "ERC", "SID", "LOG"};
  int n = 0;
  for (const char* f : fields) s += std::string(f) + ":" + std::to_string(100 + n++) + ";";
  return s + "\xFF";
}

struct ReplyCase {
  const char* what;
  std::string bytes;
  std::int32_t id;
  std::uint32_t consumed;
  std::function<void(IPrtCtrlCmdIF&)> check;
};

std::string Text(IPrtCtrlCmdIF& r, std::u16string_view key, CmdNode* node = nullptr) {
  std::string t;
  EXPECT_TRUE(GetTextParam(&r, key, node, t)) << std::string(key.begin(), key.end());
  return t;
}

TEST(ReplyParse, IdentifiedAndParsedIntoFields) {
  const std::string status = StatusAnswer(std::string("\x10\x11", 2));
  const std::string bz = "bz:" + Le16(2) + ":AB;" + "of:" + std::string("\x01\x02\x03\x04", 4) + "sz:" + Le16(16) +
                         ";" + "dt:XYZ;\x0C";
  const ReplyCase cases[] = {
      {"short answer", "lb:" + std::string("\x00\x01", 2) + ":OK;\x0C", 0x1020005, 10,
       [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "OK"); }},
      {"short answer of a data request", "lb:" + std::string("\x01\x01", 2) + ":BUSY;\x0C", 0x102000F, 12,
       [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "BUSY"); }},
      {"status answer", status, 0x102000A, static_cast<std::uint32_t>(status.size()),
       [](IPrtCtrlCmdIF& r) {
         CmdNode* sc = r.GetField(nullptr, u"StatusCode");
         std::uint8_t b = 9;
         EXPECT_TRUE(GetByteParam(&r, u"Status", sc, b));
         EXPECT_EQ(b, 0);
         CmdNode* ec = r.GetField(nullptr, u"ErrorCode");
         ASSERT_EQ(r.GetArrayItemCount(ec, u"ErrorCodeData"), 2u);
         EXPECT_TRUE(GetByteParam(&r, u"ErrorCode", r.GetArrayItem(ec, u"ErrorCodeData", 0), b));
         EXPECT_EQ(b, 0x10);
         EXPECT_TRUE(GetByteParam(&r, u"ErrorCode", r.GetArrayItem(ec, u"ErrorCodeData", 1), b));
         EXPECT_EQ(b, 0x11);
         CmdNode* wc = r.GetField(nullptr, u"WarningCode");
         ASSERT_EQ(r.GetArrayItemCount(wc, u"WarningCodeData"), 1u);
         std::uint32_t fatal = 0;
         CZELByte bytes;
         EXPECT_TRUE(GetBytesParam(&r, u"FatalErrorcode", bytes, r.GetField(nullptr, u"FatalErrorcode")));
         fatal = CZELByte::ToUInt32(bytes);
         EXPECT_EQ(fatal, 0x04030201u);
         EXPECT_TRUE(GetByteParam(&r, u"StartupMode", r.GetField(nullptr, u"StartupMode"), b));
         EXPECT_EQ(b, 2);
       }},
      {"information answer with static fields", IiAnswer(), 0x102001B, static_cast<std::uint32_t>(IiAnswer().size()),
       [](IPrtCtrlCmdIF& r) {
         EXPECT_EQ(Text(r, u"xx"), "7");
         EXPECT_EQ(Text(r, u"m1", r.GetField(nullptr, u"IQT")), "100");
         EXPECT_EQ(Text(r, u"m1", r.GetField(nullptr, u"ERC")), "116");
         EXPECT_EQ(Text(r, u"m1", r.GetField(nullptr, u"LOG")), "118");
       }},
      {"bz data answer", bz, 0x1020004, static_cast<std::uint32_t>(bz.size()),
       [](IPrtCtrlCmdIF& r) {
         EXPECT_EQ(Text(r, u"nn1nn2"), "AB");
         CZELByte b;
         EXPECT_TRUE(GetBytesParam(&r, u"m1m2", b, r.GetField(nullptr, u"of")));
         EXPECT_EQ(Hex(b), "01 02 03 04");
         std::uint16_t w = 0;
         EXPECT_TRUE(GetUInt16Param(&r, u"ndLndH", r.GetField(nullptr, u"sz"), w));
         EXPECT_EQ(w, 16);
         EXPECT_EQ(Text(r, u"data", r.GetField(nullptr, u"dt")), "XYZ");
       }},
      {"rj with its selector", "rj:01:OK;\x0C", 0x1020002, 10, [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "OK"); }},
      {"rj without it", "rj:NA;\x0C", 0x1020018, 7, [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "NA"); }},
      {"version answer", kPs + "VI:" + Le16(3) + "1.20;\x0C", 0x1010001, 20,
       [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "1.20"); }},
      {"factory write answer", kPs + "||:B:OK;\x0C", 0x1040003, 18,
       [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "OK"); }},
      {"factory read answer", kPs + "EE:" + "0102" + "A0B1;\x0C", 0x1040001, 22,
       [](IPrtCtrlCmdIF& r) {
         EXPECT_EQ(Text(r, u"addr"), "0102");
         EXPECT_EQ(Text(r, u"data"), "A0B1");
       }},
      {"printer-language factory answer", kPs + "HI:QM8200-HEAD-01;\x0C", 0x1030001, 28,
       [](IPrtCtrlCmdIF& r) { EXPECT_EQ(Text(r, u"Result"), "QM8200-HEAD-01"); }},
  };
  for (const auto& c : cases) {
    std::int32_t id = 0;
    ASSERT_TRUE(Table()->IdentifyReply(Bytes(c.bytes), &id)) << c.what;
    EXPECT_EQ(id, c.id) << c.what;
    auto reply = Reply(id);
    EXPECT_EQ(reply->Parse(nullptr, Bytes(c.bytes)), c.consumed) << c.what;
    c.check(*reply);
  }
}

TEST(ReplyParse, AbsentDynamicFieldsStayEmpty) {
  const std::string body = std::string("\x01\x01", 2) + std::string("\x01\x01\x03", 3) + std::string("\x05\x01\x00", 3);
  const std::string bytes = kLb + Le16(static_cast<unsigned>(body.size())) + body + ";\x0C";
  auto r = Reply(0x102000A);
  EXPECT_EQ(r->Parse(nullptr, Bytes(bytes)), bytes.size());
  CmdNode* ec = r->GetField(nullptr, u"ErrorCode");
  EXPECT_EQ(r->GetArrayItemCount(ec, u"ErrorCodeData"), 0u);
  IPrtCtrlCmdDataIF* fatal = r->GetFieldParam(nullptr, u"FatalErrorcode", u"FatalErrorcode", 0);
  ASSERT_NE(fatal, nullptr);
  EXPECT_FALSE(fatal->GetData()->HasData());
  std::uint8_t b = 9;
  EXPECT_TRUE(GetByteParam(r.get(), u"Status", r->GetField(nullptr, u"StatusCode"), b));
  EXPECT_EQ(b, 3);
}

TEST(ReplyParse, WrongHeaderConsumesNothing) {
  auto r = Reply(0x1020005);
  EXPECT_EQ(r->Parse(nullptr, Bytes("rs:01:OK;\x0C")), 0u);
  EXPECT_EQ(r->Parse(nullptr, CZELByte()), 0u);
  EXPECT_EQ(r->GetChannelKind(), kChannelPacket);
}

// Nothing past the received bytes is read, and what a cut reply lacks is
// reported, not invented.
TEST(ReplyParse, CutRepliesStayInsideTheirBytes) {
  struct Case {
    const char* what;
    std::int32_t id;
    std::string bytes;
    bool has_result;
  } cases[] = {
      {"short answer cut before its result", 0x1020005, "lb:" + std::string("\x00\x01", 2) + ":", false},
      {"short answer cut inside its result", 0x1020005, "lb:" + std::string("\x00\x01", 2) + ":O", false},
      {"version answer cut after its count", 0x1010001, kPs + "VI:" + Le16(3), false},
      {"factory answer without its terminator", 0x1040003, kPs + "||:B:OK", false},
      {"whole short answer", 0x1020005, "lb:" + std::string("\x00\x01", 2) + ":NA;\x0C", true},
  };
  for (const auto& c : cases) {
    // A private copy, so that ASan sees any read past its end.
    std::unique_ptr<unsigned char[]> exact(new unsigned char[c.bytes.size()]);
    std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    CZELByte received(exact.get(), static_cast<std::uint32_t>(c.bytes.size()));
    auto r = Reply(c.id);
    EXPECT_LE(r->Parse(nullptr, received), c.bytes.size()) << c.what;
    std::string text;
    EXPECT_EQ(GetReplyResult(r.get(), text), c.has_result ? 0 : -9004) << c.what;
  }
  std::string none;
  EXPECT_EQ(GetReplyResult(nullptr, none), -9004);
}

TEST(ReplyParse, SizeFieldPromisingMoreIsCutToWhatArrived) {
  // The size says 0x0100 bytes follow, three arrived.
  const std::string bytes = kLb + Le16(0x100) + std::string("\x01\x01\x02", 3);
  auto r = Reply(0x102000A);
  EXPECT_EQ(r->Parse(nullptr, Bytes(bytes)), bytes.size());
  CmdNode* ec = r->GetField(nullptr, u"ErrorCode");
  EXPECT_EQ(r->GetArrayItemCount(ec, u"ErrorCodeData"), 0u);
  // An array whose count byte promises more items than arrived.
  const std::string body = std::string("\x01\x01", 2) + std::string("\x02\x09\x10\x11", 4);
  const std::string cut = kLb + Le16(40) + body;
  auto r2 = Reply(0x102000A);
  EXPECT_EQ(r2->Parse(nullptr, Bytes(cut)), cut.size());
  EXPECT_EQ(r2->GetArrayItemCount(r2->GetField(nullptr, u"ErrorCode"), u"ErrorCodeData"), 2u);
}

TEST(ReplyParse, AnArrayOfTheMostItemsACountByteAllows) {
  std::string errors;
  for (int i = 0; i < 255; ++i) errors.push_back(static_cast<char>(i));
  const std::string status = StatusAnswer(errors);
  auto r = Reply(0x102000A);
  EXPECT_EQ(r->Parse(nullptr, Bytes(status)), status.size());
  CmdNode* ec = r->GetField(nullptr, u"ErrorCode");
  ASSERT_EQ(r->GetArrayItemCount(ec, u"ErrorCodeData"), 255u);
  for (std::uint32_t i : {0u, 9u, 10u, 99u, 100u, 254u}) {
    std::uint8_t b = 0;
    EXPECT_TRUE(GetByteParam(r.get(), u"ErrorCode", r->GetArrayItem(ec, u"ErrorCodeData", i), b)) << i;
    EXPECT_EQ(b, i);
  }
  EXPECT_EQ(r->GetArrayItem(ec, u"ErrorCodeData", 255), nullptr);
}

TEST(ReplyParse, ResultTexts) {
  EXPECT_EQ(ResultText2Code("OK"), 0);
  EXPECT_EQ(ResultText2Code("NA"), -9011);
  EXPECT_EQ(ResultText2Code("BUSY"), -9012);
  EXPECT_EQ(ResultText2Code("OKAY"), -9010);
  EXPECT_EQ(ResultText2Code(""), -9010);
}

}  // namespace
