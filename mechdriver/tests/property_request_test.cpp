// The status and property requests against a printer on the queue's port:
// records filled from the printer's replies, settings sent as the table
// builds them, reply texts, version texts and flash block reads.
#include <cstring>
#include <functional>
#include <map>

#include "common/maintenance_parser.h"
#include "mechdriver/machine_property.h"
#include "mechdriver/mc_printer_info.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/tests/family_fixture.h"

namespace mctest {
namespace {

using PropertyRequest = FamilyFixture<CMachineProperty>;

std::string Le32(std::uint32_t v) { return Bin({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)}); }

CZELVariant Bytes(std::initializer_list<int> bytes) { return MakeVariant(ZELTag_MCRequest_ZEL_CHAR, Bin(bytes), 1); }

std::int32_t IntOf(const CZELVariant& v) {
  std::int32_t value = 0;
  EXPECT_EQ(v.GetTag(), ZELTag_MCRequest_ZEL_INT);
  EXPECT_EQ(v.GetDataSize(), 4);
  if (v.GetDataSize() == 4) std::memcpy(&value, v.GetData(), 4);
  return value;
}

// Printer information fields of the tests.
const std::string kStatusFields = StatusFields(14) + Bin({2, 2, 0x10, 0x1F});
const std::string kInkFields = Bin({1, 6, 3, 1, 3, 40, 4, 3, 90}) + Bin({2, 1, 'w'}) + Bin({3, 2, 0x34, 0x12});
const std::string kPaperFields = Bin({1, 2, 1, 2}) + Bin({2, 2, 6, 4}) + Bin({5, 1, 0x02});
const std::string kPrinterFields = Bin({1, 10}) + "SN12345678" + Bin({3, 1, 0xFE}) + Bin({4, 1, 30});

TEST_F(PropertyRequest, InformationRecordsAreThoseOfThePrinter) {
  struct Case {
    std::uint32_t code;
    int query;
    std::string fields;
    std::uint32_t tag;
    int size;
    std::function<std::string(CMachineRequest&)> direct;  // the record as the query fills it
  } cases[] = {
      {ZEL_MC_REQ_ST_STATUS, 1, kStatusFields, ZELTag_MCRequest_PrtStatus, 113,
       [](CMachineRequest& r) {
         SZELMCStatusInfo s{};
         EXPECT_EQ(r.GetPrinterStatus(&s), 0);
         return Text(&s, sizeof s);
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO1, 2, kInkFields, ZELTag_MCRequest_PrtInfo1, 92,
       [](CMachineRequest& r) {
         SZELMCInkInfo s{};
         EXPECT_EQ(r.GetInkInformation(&s), 0);
         return Text(&s, sizeof s);
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO2, 3, kPaperFields, ZELTag_MCRequest_PrtInfo2, 18,
       [](CMachineRequest& r) {
         SZELMCPaperInfo s{};
         EXPECT_EQ(r.GetPaperInformation(&s), 0);
         return Text(&s, sizeof s);
       }},
      {ZEL_MC_REQ_ST_PRINTINGINFO3, 4, kPrinterFields, ZELTag_MCRequest_PrtInfo3, 23,
       [](CMachineRequest& r) {
         SZELMCPrtInfo s{};
         EXPECT_EQ(r.GetPrinterInformation(&s), 0);
         return Text(&s, sizeof s);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Answer(QueryCommand(c.query), InformationReply(c.query, c.fields));
    CZELVariant out = Marked();
    ASSERT_EQ(Request(c.code, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), c.tag);
    EXPECT_EQ(out.GetDataSize(), c.size);
    EXPECT_EQ(out.GetDataCount(), 1);
    EXPECT_EQ(Data(out), c.direct(request_));

    // "OK" in the short form: a record of zeros.
    Answer(QueryCommand(c.query), TextReply(c.query, "OK"));
    ASSERT_EQ(Request(c.code, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), c.tag);
    EXPECT_EQ(Data(out), std::string(static_cast<std::size_t>(c.size), '\0'));
  }
  // The status record byte for byte.
  Answer(QueryCommand(1), InformationReply(1, kStatusFields));
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), 0);
  EXPECT_EQ(Data(out).substr(0, 6), Bin({1, 14, 1, 2, 16, 255}));
}

TEST_F(PropertyRequest, BusyOrNaPrinterAnswersSuccessWithTheOutUntouched) {
  // The query itself reports the printer's text.
  Answer(QueryCommand(1), TextReply(1, "BUSY"));
  SZELMCStatusInfo status;
  std::memset(&status, 0xAB, sizeof status);
  EXPECT_EQ(request_.GetPrinterStatus(&status), -9012);
  EXPECT_EQ(Text(&status, sizeof status), std::string(sizeof status, '\xAB'));
  // The request answers success and leaves the out variant as it was.
  CZELVariant out = Marked();
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_STATUS, nullptr, &out), 0);
  EXPECT_TRUE(IsMarked(out));

  struct Case {
    std::uint32_t code;
    int query;
    const char* text;
  } cases[] = {
      {ZEL_MC_REQ_ST_STATUS, 1, "NA"},       {ZEL_MC_REQ_ST_PRINTINGINFO1, 2, "NA"},
      {ZEL_MC_REQ_ST_PRINTINGINFO2, 3, "BUSY"}, {ZEL_MC_REQ_ST_PRINTINGINFO3, 4, "BUSY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Answer(QueryCommand(c.query), TextReply(c.query, c.text));
    CZELVariant untouched = Marked();
    EXPECT_EQ(Request(c.code, nullptr, &untouched), 0);
    EXPECT_TRUE(IsMarked(untouched));
    // Any other failure is the request's result.
    Answer(QueryCommand(c.query), TextReply(c.query, "ERR"));
    EXPECT_EQ(Request(c.code, nullptr, &untouched), -9010);
    Answer(QueryCommand(c.query), "garbage");
    EXPECT_EQ(Request(c.code, nullptr, &untouched), -9004);
    EXPECT_TRUE(IsMarked(untouched));
  }
}

TEST_F(PropertyRequest, SettingsGoOutAsTheTableBuildsThem) {
  struct Case {
    const char* what;
    std::uint32_t code;
    CZELVariant in;
    std::string command;
    std::optional<std::string> reply;     // packet commands only
    std::optional<std::string> out_text;  // the reply's text handed out
  } cases[] = {
      {"sleep time", ZEL_MC_REQ_ST_SLEEPTIME, Bytes({5}), CommandFrame(0x1000D, {{u"m1", Bin({5})}}), {}, {}},
      {"sleep time without data", ZEL_MC_REQ_ST_SLEEPTIME, MakeVariant(ZELTag_MCRequest_ZEL_CHAR, ""),
       CommandFrame(0x1000D, {{u"m1", Bin({0})}}), {}, {}},
      {"cleaning retries", ZEL_MC_REQ_ST_CLEANINGRETRYCOUNT, Bytes({3}), CommandFrame(0x1000E, {{u"m1", Bin({3})}}), {},
       {}},
      {"cut position", ZEL_MC_REQ_ST_CUTPOSITION, Bytes({2, 9}), CommandFrame(0x1000F, {{u"m1", Bin({2})}}), {}, {}},
      {"frame length", ZEL_MC_REQ_ST_FRAMELENGTH, IntVariant(ZELTag_MCRequest_ZEL_INT, 0x01020304),
       CommandFrame(0x10010, {{u"m1", Le32(0x01020304)}}), {}, {}},
      {"buzzer", ZEL_MC_REQ_ST_BUZZERSETTING, Bytes({1}), CommandFrame(0x10011, {{u"m1", Bin({1})}}), {}, {}},
      {"concentration", ZEL_MC_REQ_ST_CVPCONCENTRATION, Bytes({1, 2}),
       CommandFrame(0x10012, {{u"m1", Bin({1})}, {u"m2", Bin({2})}}), {}, {}},
      {"sorter", ZEL_MC_REQ_ST_SORTERSETTING, Bytes({4, 5}), CommandFrame(0x10013, {{u"m1", Bin({4})}, {u"m2", Bin({5})}}),
       {}, {}},
      {"option", ZEL_MC_REQ_ST_OPTIONSETTING, Bytes({1}), CommandFrame(0x10015, {{u"m1", Bin({1})}}), {}, {}},
      {"AID setting", ZEL_MC_REQ_ST_AIDSETTING, MakeVariant(ZELTag_MCRequest_AIDSetting, Bin({1, 7})),
       CommandFrame(0x10016, {{u"m1", Bin({1})}}), {}, {}},
      {"AID permission", ZEL_MC_REQ_ST_AIDPERMISSION, Bytes({1}), CommandFrame(0x10018, {{u"m1", Bin({1})}}), {}, {}},
      {"paper change flag", ZEL_MC_REQ_ST_PAPERCHANGEFLAG, Bytes({1}), CommandFrame(0x20008, {{u"m1", Bin({1})}}),
       ShortAnswer("lb:", Bin({0, 4}), "NA"), std::string("NA")},
      {"error flag", ZEL_MC_REQ_ST_SET_ERRORFLAG, Bytes({1}), CommandFrame(0x2000F, {{u"m1", Bin({1})}}),
       ShortAnswer("lb:", Bin({0, 6}), "OK"), std::string("OK")},
      {"eco setting", ZEL_MC_REQ_ST_SET_ECOSETTING, IntVariant(ZELTag_Maintenance_EcoSetting, 4),
       CommandFrame(0x1000D, {{u"m1", Bin({5})}}), {}, {}},
      {"eco setting off", ZEL_MC_REQ_ST_SET_ECOSETTING, IntVariant(ZELTag_Maintenance_EcoSetting, 0),
       CommandFrame(0x1000D, {{u"m1", Bin({255})}}), {}, {}},
      {"buzzer mode", ZEL_MC_REQ_ST_SET_BUZZERMODE, IntVariant(ZELTag_Maintenance_BuzzerMode, 2),
       CommandFrame(0x10011, {{u"m1", Bin({1})}}), {}, {}},
      {"AID mode off", ZEL_MC_REQ_ST_SET_AIDMODE, IntVariant(ZELTag_Maintenance_AIDMode, 0),
       CommandFrame(0x10016, {{u"m1", Bin({0})}}), {}, {}},
      {"overstack buzzer", ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER, IntVariant(ZELTag_Maintenance_OverstackPreventionBuzzer, 5),
       CommandFrame(0x1001C, {{u"m1", Bin({12})}}), {}, {}},
      {"cut position as an integer", ZEL_MC_REQ_ST_SET_CUTPOSITION, IntVariant(ZELTag_MCRequest_ZEL_INT, 3),
       CommandFrame(0x1000F, {{u"m1", Bin({3})}}), {}, {}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->ClearCommands();
    if (c.reply) Answer(c.command, c.reply);
    CZELVariant out = Marked();
    EXPECT_EQ(Request(c.code, &c.in, &out), 0);
    // Remote settings are preceded by a status read and read no reply.
    const std::vector<std::string> sent = CommandsBesideStatus(c.reply ? 1 : 2);
    EXPECT_EQ(sent, std::vector<std::string>{c.command});
    ExpectOut(out, c.out_text);
  }
}

TEST_F(PropertyRequest, WrongTagsAndUnassignedCodesSendNothing) {
  RefusedCase cases[] = {
      {"AID setting of another tag", ZEL_MC_REQ_ST_AIDSETTING, Bytes({1}), -1006},
      {"AID setting without data", ZEL_MC_REQ_ST_AIDSETTING, MakeVariant(ZELTag_MCRequest_AIDSetting, ""), -1006},
      {"eco setting of another tag", ZEL_MC_REQ_ST_SET_ECOSETTING, IntVariant(ZELTag_MCRequest_ZEL_INT, 4), -1004},
      {"buzzer mode without a variant", ZEL_MC_REQ_ST_SET_BUZZERMODE, CZELVariant(), -1004},
      {"AID mode of the eco tag", ZEL_MC_REQ_ST_SET_AIDMODE, IntVariant(ZELTag_Maintenance_EcoSetting, 1), -1004},
      {"overstack buzzer without data", ZEL_MC_REQ_ST_SET_OVERSTACKBUZZER,
       MakeVariant(ZELTag_Maintenance_OverstackPreventionBuzzer, ""), -1004},
      {"cut position of another tag", ZEL_MC_REQ_ST_SET_CUTPOSITION, Bytes({3}), -1004},
      {"heater mode of another tag", ZEL_MC_REQ_ST_SET_HEATERMODE, IntVariant(ZELTag_Maintenance_BuzzerMode, 5), -1004},
      {"BRS read of another tag", ZEL_MC_REQ_ST_GET_BRS, IntVariant(ZELTag_MCRequest_ZEL_INT, 1), -1004},
      {"colour base read of the BRS tag", ZEL_MC_REQ_ST_GET_COLORBASE,
       MakeVariant(ZELTag_MCRequest_BRSParam, std::string(8, '\0')), -1004},
      {"unassigned 0x20016", 0x20016, CZELVariant(), -1006},
      {"unassigned 0x20017", 0x20017, CZELVariant(), -1006},
      {"after the last", 0x20025, CZELVariant(), -1006},
      {"before the first", 0x20000, CZELVariant(), -1006},
  };
  ExpectRefused(cases);
  EXPECT_TRUE(printer_->Commands(1, 200).empty());
}

TEST_F(PropertyRequest, ReplyTextsDecide) {
  struct Case {
    const char* what;
    std::uint32_t code;
    CZELVariant in;
    std::string command;
    std::string reply;
    int result;
  } cases[] = {
      {"error cancel", ZEL_MC_REQ_ST_ERRORFLG, CZELVariant(), CommandFrame(0x20009), ShortAnswer("lb:", Bin({0, 5}), "OK"),
       0},
      {"error cancel busy", ZEL_MC_REQ_ST_ERRORFLG, CZELVariant(), CommandFrame(0x20009),
       ShortAnswer("lb:", Bin({0, 5}), "BUSY"), -9012},
      {"error cancel answered for another command", ZEL_MC_REQ_ST_ERRORFLG, CZELVariant(), CommandFrame(0x20009),
       ShortAnswer("lb:", Bin({0, 4}), "OK"), -9004},
      {"overstack alert cancel", ZEL_MC_REQ_ST_OVERSTACKALERTCANCEL, CZELVariant(), CommandFrame(0x20015),
       ShortAnswer("lb:", Bin({0, 8}), "NA"), -9011},
      {"cartridge flags", ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG, CZELVariant(), CommandFrame(0x20012), "ex:OK;\x0C", 0},
      {"cartridge flags refused", ZEL_MC_REQ_ST_RESET_REPLACECARTRIDGEFLAG, CZELVariant(), CommandFrame(0x20012),
       "ex:NO;\x0C", -9010},
      {"heater mode 5", ZEL_MC_REQ_ST_SET_HEATERMODE, IntVariant(ZELTag_MCRequest_ZEL_INT, 5),
       CommandFrame(0x20011, {{u"m1", Bin({4})}}), ShortAnswer("lb:", Bin({0, 7}), "OK"), 0},
      {"IA busy", ZEL_MC_REQ_ST_GET_IA, CZELVariant(), CommandFrame(0x20014), "ia:BUSY;\x0C", -9012},
      {"IA data", ZEL_MC_REQ_ST_GET_IA, CZELVariant(), CommandFrame(0x20014), "@BDC LB\r\nia:\xFF", 0},
      {"II not available", ZEL_MC_REQ_ST_GET_II, CZELVariant(), CommandFrame(0x20013), "ii:NA;\x0C", -9011},
      {"no answer", ZEL_MC_REQ_ST_ERRORFLG, CZELVariant(), CommandFrame(0x20009), "", -9004},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->ClearCommands();
    Answer(c.command, c.reply);
    CZELVariant out = Marked();
    EXPECT_EQ(Request(c.code, &c.in, &out), c.result);
    EXPECT_TRUE(IsMarked(out));
    EXPECT_EQ(printer_->Commands(1), std::vector<std::string>{c.command});
  }
}

TEST_F(PropertyRequest, ValuesReadFromThePrintersRecords) {
  // Cut position from the printer information, sign-extended.
  Answer(QueryCommand(4), InformationReply(4, kPrinterFields));
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_CUTPOSITION, nullptr, &out), 0);
  EXPECT_EQ(IntOf(out), -2);
  Answer(QueryCommand(4), InformationReply(4, Bin({4, 1, 30})));
  CZELVariant untouched = Marked();
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_GET_CUTPOSITION, nullptr, &untouched), -9010);
  Answer(QueryCommand(4), TextReply(4, "BUSY"));
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_GET_CUTPOSITION, nullptr, &untouched), -9012);
  EXPECT_TRUE(IsMarked(untouched));

  // Heater mode in system terms (the printer's 4 is mode 5).
  Answer(QueryCommand(3), InformationReply(3, kPaperFields));
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_HEATERMODE, nullptr, &out), 0);
  EXPECT_EQ(IntOf(out), 5);
  Answer(QueryCommand(3), InformationReply(3, Bin({1, 2, 1, 2})));
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_HEATERMODE, nullptr, &out), 0);
  EXPECT_EQ(IntOf(out), 0);
}

TEST_F(PropertyRequest, VersionTextsAfterAStatusRead) {
  const std::string ps = "@BDC PS\r\n";
  Answer(CommandFrame(0x10003), ps + "VI:" + Le16(4) + "1.20;\x0C");
  Answer(CommandFrame(0x10003, {{u"m1", Bin({1})}}), ps + "VI:" + Le16(4) + "2.05;\x0C");
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_VERSION, nullptr, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_ZEL_STRING);
  EXPECT_EQ(Data(out), std::string("1.20", 5));
  EXPECT_EQ(printer_->Commands(2), (std::vector<std::string>{QueryCommand(1), CommandFrame(0x10003)}));
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_ICHVERSION, nullptr, &out), 0);
  EXPECT_EQ(Data(out), std::string("2.05", 5));
  // Asked twice, built once: the same bytes go out again.
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_VERSION, nullptr, &out), 0);
  EXPECT_EQ(Data(out), std::string("1.20", 5));

  Answer(CommandFrame(0x10003), ps + "VI:" + Le16(4));
  CZELVariant untouched = Marked();
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_VERSION, nullptr, &untouched), -9004);
  AnswerStatus(2);
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_VERSION, nullptr, &untouched), -1000);
  EXPECT_TRUE(IsMarked(untouched));
}

TEST_F(PropertyRequest, CoverCodes) {
  struct Case {
    const char* what;
    std::string reply;
    std::uint32_t tag;
    std::string data;
  } cases[] = {
      {"three codes", InformationReply(6, Bin({1, 3, 7, 8, 9})), ZELTag_MCRequest_SensorInfo,
       Bin({1, 3, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0})},
      {"none", InformationReply(6, ""), ZELTag_MCRequest_SensorInfo, std::string(12, '\0')},
      {"more than ten", InformationReply(6, Bin({1, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
       ZELTag_MCRequest_SensorInfo, Bin({1, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
      {"text", TextReply(6, "NA"), ZELTag_MCRequest_ZEL_STRING, std::string("NA", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Answer(CommandFrame(0x20010), c.reply);
    CZELVariant out;
    ASSERT_EQ(Request(ZEL_MC_REQ_ST_COVERCODE, nullptr, &out), 0);
    EXPECT_EQ(out.GetTag(), c.tag);
    EXPECT_EQ(out.GetDataCount(), 1);
    EXPECT_EQ(Data(out), c.data);
  }
  Answer(CommandFrame(0x20010), InformationReply(5, "x"));
  CZELVariant untouched = Marked();
  EXPECT_EQ(Request(ZEL_MC_REQ_ST_COVERCODE, nullptr, &untouched), -9004);
  EXPECT_TRUE(IsMarked(untouched));
}

TEST_F(PropertyRequest, IIInformation) {
  const char* fields[] = {"IQT", "PDY", "PDM", "STY", "STM", "STD", "EDY", "EDM", "EDD", "IC1",
                          "IC2", "IK",  "TOV", "TVU", "VIQ", "UIQ", "ERC", "SID", "LOG"};
  std::string reply = "@BDC LB\r\nii:7";
  for (int k = 0; k < 19; ++k) {
    std::string value = std::to_string(100 + k);
    if (k == 2) value = "ANLV";  // the numeric not-available mark
    if (k == 12) value = "NAVL";  // and the text one
    if (k == 17) value = "NAVL";
    if (k == 18) value = "LOG1";
    reply += std::string(fields[k]) + ":" + value + ";";
  }
  Answer(CommandFrame(0x20013), reply + "\xFF");
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_II, nullptr, &out), 0);
  ASSERT_EQ(out.GetTag(), ZELTag_MCRequest_IIInfo);
  ASSERT_EQ(out.GetDataSize(), static_cast<int>(sizeof(SZELMCIIInfo)));
  SZELMCIIInfo info;
  std::memcpy(&info, out.GetData(), sizeof info);
  EXPECT_EQ(info.xx, static_cast<std::uint32_t>('7'));
  EXPECT_EQ(info.values[0], 0x303031u);  // "100" as bytes, low byte first
  EXPECT_EQ(info.value_valid[0], 1);
  EXPECT_EQ(info.values[2], 0x564C4E41u);
  EXPECT_EQ(info.value_valid[2], 0);
  EXPECT_EQ(info.value_valid[12], 0);
  EXPECT_EQ(info.values[15], 0x353131u);  // "115"
  EXPECT_EQ(info.value_valid[15], 1);
  EXPECT_EQ(info.sid_valid, 0);
  EXPECT_EQ(info.sid[0], u'\0');
  EXPECT_EQ(info.log_valid, 1);
  EXPECT_EQ(std::u16string(info.log), u"LOG1");
  EXPECT_EQ(Data(out).substr(68, 32), std::string(32, '\0'));
}

// A flash of the printer answered piece by piece as "bz" or "lb 01H 05H" reads.
class FlashRead : public PropertyRequest {
 protected:
  static std::string BzReply(std::uint32_t offset, const std::string& bytes) {
    return "bz:" + Le16(2) + ":AB;of:" + Le32(offset) + "sz:" + Le16(static_cast<unsigned>(bytes.size())) + ";dt:" +
           bytes + ";\x0C";
  }
  // Answers the read of bytes.size() bytes at offset with those bytes, or
  // with the reply given.
  void Serve(bool colour_base, std::uint32_t offset, const std::string& bytes,
             std::optional<std::string> reply = std::nullopt) {
    const std::int32_t command = colour_base ? 0x2000E : 0x20004;
    const std::string frame =
        CommandFrame(command, {{u"m1", Le32(offset)}, {u"m2", Le16(static_cast<unsigned>(bytes.size()))}});
    if (!reply) reply = colour_base ? InformationReply(5, bytes) : BzReply(offset, bytes);
    Answer(frame, reply);
    reads_.push_back(frame);
  }
  // A block of the given size word and content, served in the pieces the
  // request reads.
  std::string ServeBlock(bool colour_base, std::uint32_t offset, std::uint32_t size) {
    std::string block = Le32(size);
    while (block.size() < size) block.push_back(static_cast<char>('a' + block.size() % 26));
    Serve(colour_base, offset, block.substr(0, 4));
    for (std::uint32_t done = 0; done < size; done += 128)
      Serve(colour_base, offset + done, block.substr(done, std::min<std::uint32_t>(128, size - done)));
    return block;
  }
  std::vector<std::string> reads_;
};

CZELVariant BRS(std::uint64_t block) {
  const std::uint64_t key = block << 32;
  return MakeVariant(ZELTag_MCRequest_BRSParam, Text(&key, sizeof key));
}

CZELVariant CB(std::uint64_t block, std::uint32_t kind) {
  SZELMCCBParam p{block << 32, kind, {}};
  return MakeVariant(ZELTag_MCRequest_CBParam, Text(&p, sizeof p));
}

TEST_F(FlashRead, BRSBlockInPiecesWithADocumentOpen) {
  const std::string block = ServeBlock(false, 0x10000, 300);
  CZELVariant in = BRS(1);
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_BRS, &in, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
  EXPECT_EQ(Data(out), block);
  EXPECT_EQ(printer_->Commands(), reads_);  // 4, then 128, 128 and 44 bytes
  // The document held open while reading reaches the printer empty.
  EXPECT_EQ(printer_->NextJob(10000), std::string());
}

TEST_F(FlashRead, ColourBaseBlocks) {
  // The second block starts after the first block's byte count.
  Serve(true, 0x20000, Le32(0x200));
  const std::string second = ServeBlock(true, 0x20200, 10);
  CZELVariant in = CB(2, 2);
  CZELVariant out;
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_COLORBASE, &in, &out), 0);
  EXPECT_EQ(Data(out), second);
  // The first block from the block's start.
  reads_.clear();
  printer_->ClearCommands();
  Serve(true, 0x20000, Le32(0x200));  // the size word of the first block
  const std::string first = ServeBlock(true, 0x20000, 0x200);
  in = CB(2, 1);
  ASSERT_EQ(Request(ZEL_MC_REQ_ST_GET_COLORBASE, &in, &out), 0);
  EXPECT_EQ(Data(out), first);
  EXPECT_EQ(printer_->Commands().size(), 1u + 4u);
}

TEST_F(FlashRead, BadBlocksAndAnswersFail) {
  struct Case {
    const char* what;
    std::function<void()> serve;
    CZELVariant in;
    int result;
  } cases[] = {
      {"size word 0", [this] { Serve(false, 0, Le32(0)); }, BRS(0), -1002},
      {"size word above a block", [this] { Serve(false, 0x30000, Le32(0x10001)); }, BRS(3), -1002},
      // A short answer to "bz" is taken by the data reply's definition: no data.
      {"BRS read answered busy", [this] { Serve(false, 0x70000, Le32(8), "bz:" + Bin({3, 1}) + ":BUSY;\x0C"); },
       BRS(7), -9004},
      {"colour base read answered busy", [this] { Serve(true, 0x70000, Le32(8), TextReply(5, "BUSY")); }, CB(7, 1),
       -9012},
      {"colour base read answered OK without data", [this] { Serve(true, 0x70000, Le32(8), TextReply(5, "OK")); },
       CB(7, 1), -9004},
      {"a short piece",
       [this] {
         Serve(false, 0x40000, Le32(8));
         Serve(false, 0x40000, Le32(8) + "abcd", BzReply(0x40000, Le32(8) + "abc"));
       },
       BRS(4), -9004},
      {"first colour block empty", [this] { Serve(true, 0x50000, Le32(0)); }, CB(5, 2), -1002},
      {"first colour block too large", [this] { Serve(true, 0x60000, Le32(0xFFFFC)); }, CB(6, 2), -1999},
      {"unknown colour block kind", [] {}, CB(1, 3), -1004},
      {"block beyond the flash", [] {}, BRS(0x11), -1004},
      {"block number that would wrap", [] {}, BRS(0x10000), -1004},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.serve();
    CZELVariant out = Marked();
    EXPECT_EQ(Request(c.in.GetTag() == ZELTag_MCRequest_CBParam ? ZEL_MC_REQ_ST_GET_COLORBASE : ZEL_MC_REQ_ST_GET_BRS,
                      &c.in, &out),
              c.result);
    EXPECT_TRUE(IsMarked(out));
  }
}

}  // namespace
}  // namespace mctest
