// The operation requests against a printer on the queue's port: the
// command each one builds, the way it travels and how the reply decides.
#include <optional>

#include "common/maintenance_parser.h"
#include "mechdriver/machine_operation.h"
#include "mechdriver/mc_request_tags.h"
#include "mechdriver/tests/family_fixture.h"

namespace mctest {
namespace {

using OperationRequest = FamilyFixture<CMachineOperation>;

// How a request travels: sent through (status read first, no reply), as a
// remote command without reply (status first), or as a packet command with
// its reply.
enum class Way { kThrough, kRemote, kPacket };

struct OperationCase {
  const char* what;
  std::uint32_t code;
  CZELVariant in;
  Way way;
  std::string command;                 // bytes of the table command
  std::optional<std::string> reply;    // the printer's answer to it
  int result;
  std::optional<std::string> out_text;  // result text handed out
};

std::string Frame(Way way, const std::string& command) {
  return way == Way::kThrough ? SentThrough(command) : command;
}

CZELVariant None() { return CZELVariant(); }

CZELVariant Bytes(std::initializer_list<int> bytes) { return MakeVariant(ZELTag_MCRequest_ZEL_CHAR, Bin(bytes), 1); }

CZELVariant Heads(std::initializer_list<int> bytes) { return MakeVariant(ZELTag_Maintenance_HeadCleaning, Bin(bytes)); }

TEST_F(OperationRequest, EachRequestSendsItsCommandAndReadsItsReply) {
  const std::string shutdown_ok = ShortAnswer("lb:", Bin({0, 1}), "OK");
  const std::string rs_ok = ShortAnswer("rs:", "01", "OK");
  OperationCase cases[] = {
      {"start-up", ZEL_MC_REQ_OP_STARTUP, Bytes({3}), Way::kThrough, CommandFrame(0x1000b, {{u"m1", Bin({3})}}),
       std::nullopt, 0, std::nullopt},
      {"shut-down with the table's m1", ZEL_MC_REQ_OP_SHUTDOWN, None(), Way::kPacket, CommandFrame(0x20005),
       shutdown_ok, 0, std::nullopt},
      {"shut-down with m1", ZEL_MC_REQ_OP_SHUTDOWN, Bytes({7}), Way::kPacket, CommandFrame(0x20005, {{u"m1", Bin({7})}}),
       ShortAnswer("lb:", Bin({0, 1}), "BUSY"), -9012, std::nullopt},
      {"shut-down answered by another command's reply", ZEL_MC_REQ_OP_SHUTDOWN, None(), Way::kPacket,
       CommandFrame(0x20005), rs_ok, -9004, std::nullopt},
      {"mechanism shut-down", ZEL_MC_REQ_OP_SHUTDOWN_MECHANISM, None(), Way::kPacket,
       CommandFrame(0x20005, {{u"m1", Bin({0})}}), shutdown_ok, 0, std::nullopt},
      {"system shut-down", ZEL_MC_REQ_OP_SHUTDOWN_SYSTEM, None(), Way::kPacket,
       CommandFrame(0x20005, {{u"m1", Bin({1})}}), ShortAnswer("lb:", Bin({0, 1}), "NA"), -9011, std::nullopt},
      {"reset", ZEL_MC_REQ_OP_RESET, None(), Way::kPacket, CommandFrame(0x20001), rs_ok, 0, std::nullopt},
      {"reset with an odd text", ZEL_MC_REQ_OP_RESET, None(), Way::kPacket, CommandFrame(0x20001),
       ShortAnswer("rs:", "01", "ERR"), -9010, std::nullopt},
      {"print stop", ZEL_MC_REQ_OP_PRINTSTOP, None(), Way::kPacket, CommandFrame(0x20007),
       ShortAnswer("lb:", Bin({0, 3}), "NA"), 0, std::string("NA")},
      {"nozzle check", ZEL_MC_REQ_OP_NOZZLECHECK, Bytes({2}), Way::kThrough, CommandFrame(0x10004, {{u"m1", Bin({2})}}),
       std::nullopt, 0, std::nullopt},
      {"head cleaning", ZEL_MC_REQ_OP_HEADCLEANING, Bytes({1, 0x3F}), Way::kThrough,
       CommandFrame(0x10005, {{u"m1", Bin({1})}, {u"m2", Bin({0x3F})}}), std::nullopt, 0, std::nullopt},
      {"head cleaning with the table's values", ZEL_MC_REQ_OP_HEADCLEANING, None(), Way::kThrough, CommandFrame(0x10005),
       std::nullopt, 0, std::nullopt},
      {"wake-up", ZEL_MC_REQ_OP_WAKEUP, None(), Way::kRemote, CommandFrame(0x1000c), std::nullopt, 0, std::nullopt},
      {"buzzer stop", ZEL_MC_REQ_OP_BUZZERSTOP, None(), Way::kPacket, CommandFrame(0x20006),
       ShortAnswer("lb:", Bin({0, 2}), "OK"), 0, std::string("OK")},
      {"clock", ZEL_MC_REQ_OP_SETTIME, MakeVariant(ZELTag_MCRequest_DateTime, Bin({0xEA, 0x07, 12, 15, 23, 5, 9, 0})),
       Way::kRemote,
       CommandFrame(0x1000a, {{u"YYYY", Bin({0x07, 0xEA})},
                              {u"MM", Bin({12})},
                              {u"DD", Bin({15})},
                              {u"hh", Bin({23})},
                              {u"mm", Bin({5})},
                              {u"ss", Bin({9})}}),
       std::nullopt, 0, std::nullopt},
      {"automatic head cleaning", ZEL_MC_REQ_OP_AUTOMATICALLYHEADCLEANING, None(), Way::kThrough,
       CommandFrame(0x10004, {{u"m1", Bin({1})}}), std::nullopt, 0, std::nullopt},
      {"all heads nozzle check", ZEL_MC_REQ_OP_ALLHEADCHECKNOZZLE, None(), Way::kThrough,
       CommandFrame(0x10004, {{u"m1", Bin({0})}}), std::nullopt, 0, std::nullopt},
      {"normal cleaning of heads 2 and 3", ZEL_MC_REQ_OP_HEADCLEANINGNORMAL, Heads({0, 1, 1, 0, 0, 0}), Way::kThrough,
       CommandFrame(0x10005, {{u"m1", Bin({0})}, {u"m2", Bin({0x06})}}), std::nullopt, 0, std::nullopt},
      {"strong cleaning", ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, Heads({1, 0, 0, 5, 0, 1}), Way::kThrough,
       CommandFrame(0x10005, {{u"m1", Bin({1})}, {u"m2", Bin({0x29})}}), std::nullopt, 0, std::nullopt},
      {"strong EX cleaning", ZEL_MC_REQ_OP_HEADCLEANINGSTRONGEX, Heads({1, 1, 1, 1, 1, 1}), Way::kThrough,
       CommandFrame(0x10005, {{u"m1", Bin({2})}, {u"m2", Bin({0x3F})}}), std::nullopt, 0, std::nullopt},
      {"job cancel", ZEL_MC_REQ_JB_CANCEL, None(), Way::kPacket, CommandFrame(0x20002), ShortAnswer("rj:", "01", "OK"),
       0, std::nullopt},
      {"job cancel, short reply", ZEL_MC_REQ_JB_CANCEL, None(), Way::kPacket, CommandFrame(0x20002), "rj:BUSY;\x0C",
       -9012, std::nullopt},
      {"sleep timer reset", ZEL_MC_REQ_OP_RESETPOWERSAVETIMER, None(), Way::kRemote, CommandFrame(0x1001a),
       std::nullopt, 0, std::nullopt},
  };
  for (OperationCase& c : cases) {
    SCOPED_TRACE(c.what);
    printer_->ClearCommands();
    if (c.reply) Answer(c.command, c.reply);
    CZELVariant out = Marked();
    EXPECT_EQ(Request(c.code, &c.in, &out), c.result);
    const std::size_t count = c.way == Way::kPacket ? 1 : 2;
    const std::vector<std::string> sent = CommandsBesideStatus(count);
    EXPECT_EQ(sent, std::vector<std::string>{Frame(c.way, c.command)});
    if (c.way != Way::kPacket) {
      EXPECT_EQ(printer_->Commands().front(), QueryCommand(1));
    }
    ExpectOut(out, c.out_text);
  }
}

TEST_F(OperationRequest, BadInputIsRefusedBeforeAnythingIsSent) {
  RefusedCase cases[] = {
      {"cleaning without a head selection", ZEL_MC_REQ_OP_HEADCLEANINGNORMAL, Bytes({1, 1}), -1004},
      {"cleaning selection without data", ZEL_MC_REQ_OP_HEADCLEANINGSTRONG, MakeVariant(ZELTag_Maintenance_HeadCleaning, ""),
       -1004},
      {"shut-down with another tag", ZEL_MC_REQ_OP_SHUTDOWN, IntVariant(ZELTag_MCRequest_ZEL_INT, 1), -1004},
      {"shut-down byte variant without data", ZEL_MC_REQ_OP_SHUTDOWN, MakeVariant(ZELTag_MCRequest_ZEL_CHAR, ""), -1004},
      {"clock without a time record", ZEL_MC_REQ_OP_SETTIME, Bytes({1, 2, 3}), -1004},
      {"clock record cut short", ZEL_MC_REQ_OP_SETTIME, MakeVariant(ZELTag_MCRequest_DateTime, Bin({0xEA, 0x07})), -1004},
      {"a code after the last", 0x10014, None(), -1004},
      {"a code of another family", 0x20001, None(), -1004},
  };
  ExpectRefused(cases);
  EXPECT_TRUE(printer_->Commands(1, 200).empty());
}

TEST_F(OperationRequest, PrinterInErrorStopsRemoteCommandsOnly) {
  AnswerStatus(14);
  CZELVariant in = Bytes({1});
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_NOZZLECHECK, &in), -1000);
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_WAKEUP), -1000);
  EXPECT_TRUE(CommandsBesideStatus(2, 200).empty());
  // Packet commands do not look at the status first.
  Answer(CommandFrame(0x20001), ShortAnswer("rs:", "01", "OK"));
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_RESET), 0);
}

TEST_F(OperationRequest, SilentPrinterGivesNoReplyCode) {
  Answer(CommandFrame(0x20001), std::string());
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_RESET), -9004);
  Answer(CommandFrame(0x20006), "garbage");
  CZELVariant out = Marked();
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_BUZZERSTOP, nullptr, &out), -9004);
  EXPECT_TRUE(IsMarked(out));
}

TEST_F(OperationRequest, SorterUpIsAJobOfItsOwn) {
  const std::string expected = kEscAt + CommandFrame(4) + CommandFrame(5) + kEscAt;
  EXPECT_EQ(Request(ZEL_MC_REQ_OP_SORTERUP), 0);
  const std::optional<std::string> job = printer_->NextJob(10000);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(*job, expected);
  EXPECT_TRUE(printer_->Commands().empty());
}

}  // namespace
}  // namespace mctest
