// Every command of the shared command table, built by machine control's own
// command objects, gets a reply that machine control's reply definitions
// identify, of the kind the command calls for.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "emulator/command_processor.h"
#include "emulator/command_table.h"
#include "emulator/tests/emu_test_util.h"

namespace emu_test {
namespace {

constexpr std::int32_t kAck = 0x1010002;  // the remote status reply "ST"

// The reply of each command that has one of its own, sent with the table's
// default parameters; every other command is acknowledged with kAck.
const std::map<std::int32_t, std::int32_t> kOwnReply = {
    {0x10003, 0x1010001},
    {0x20001, 0x1020001}, {0x20002, 0x1020002}, {0x20003, 0x1020003},
    // Size 0: refused with the short answer, which begins with the text "bz:"
    // and is therefore identified as the data reply (replies are tried in
    // ascending id order).
    {0x20004, 0x1020004},
    {0x20005, 0x1020005}, {0x20006, 0x1020006}, {0x20007, 0x1020007}, {0x20008, 0x1020008},
    {0x20009, 0x1020009}, {0x2000A, 0x102000A}, {0x2000B, 0x102000B}, {0x2000C, 0x102000C},
    {0x2000D, 0x102000D},
    {0x2000E, 0x1020016},  // size 0: refused
    {0x2000F, 0x1020017}, {0x20010, 0x1020013}, {0x20011, 0x1020019}, {0x20012, 0x102001A},
    {0x20013, 0x102001B}, {0x20014, 0x102001D}, {0x20015, 0x102001F},
    {0x30001, 0x1040007},  // count 0: refused
    {0x3001C, 0x1030003},  // count 0: refused
    // The two "HT:" replies are alike; the factory one is found first.
    {0x3001E, 0x1030001}, {0x30023, 0x1040012}, {0x30026, 0x1030006},
    {0x40001, 0x1040001}, {0x40002, 0x1040003},
    {0x40003, 0x1040004},  // head 0: refused
    {0x40004, 0x1040005}, {0x40005, 0x1040006},
    {0x40006, 0x1040007},  // count 0: refused
    {0x40007, 0x1040008}, {0x40008, 0x104000A}, {0x40009, 0x104000B}, {0x4000A, 0x104000C},
    {0x4000B, 0x104000D}, {0x4000C, 0x104000F}, {0x4000D, 0x1040010}, {0x4000E, 0x1040012},
};

// The short answer of each command that has one, under the busy fault.
const std::map<std::int32_t, std::int32_t> kShortReply = {
    {0x20001, 0x1020001}, {0x20002, 0x1020002}, {0x20005, 0x1020005},
    {0x20006, 0x1020006}, {0x20007, 0x1020007}, {0x20008, 0x1020008}, {0x20009, 0x1020009},
    {0x2000A, 0x102000F}, {0x2000B, 0x1020010}, {0x2000C, 0x1020011}, {0x2000D, 0x1020012},
    {0x2000E, 0x1020016}, {0x2000F, 0x1020017}, {0x20010, 0x1020014}, {0x20011, 0x1020019},
    {0x20012, 0x102001A}, {0x20013, 0x102001C}, {0x20014, 0x102001E}, {0x20015, 0x102001F},
    {0x3001C, 0x1030003}, {0x40001, 0x1040002}, {0x40002, 0x1040003}, {0x40003, 0x1040004},
    {0x40004, 0x1040005}, {0x40005, 0x1040006}, {0x40006, 0x1040007}, {0x40007, 0x1040008},
    {0x40008, 0x104000A}, {0x40009, 0x104000B}, {0x4000A, 0x104000C}, {0x4000B, 0x104000E},
    {0x4000C, 0x104000F}, {0x4000D, 0x1040011}, {0x4000E, 0x1040013},
};

// The frame machine control sends for a command of that id.
Bytes FrameOf(std::int32_t id, const std::vector<Param>& params = {}) {
  Bytes command = Build(id, params);
  std::int32_t group = id >> 16;
  if (group == 0 || group == 3) return Wrapped(command);  // printer-language framing
  return command;
}

class CommandTableReplies : public PrinterFixture {};

TEST_F(CommandTableReplies, TheEmulatorKnowsEveryCommandOfTheTable) {
  const auto& table = qm_emu::CommandTable::Embedded();
  std::set<std::int32_t> ours;
  for (const auto* def : table.Commands()) ours.insert(def->id);
  std::set<std::int32_t> theirs;
  for (int index = 0; index < 5; ++index)
    for (std::int32_t id : Checker()->Ids(index)) theirs.insert(id);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours.size(), 135u);
  EXPECT_EQ(table.Replies().size(), 56u);
}

TEST_F(CommandTableReplies, EveryCommandGetsAnIdentifiedReply) {
  for (const auto* def : qm_emu::CommandTable::Embedded().Commands()) {
    SCOPED_TRACE(testing::Message() << std::hex << "command 0x" << def->id << " " << def->name);
    Bytes reply = Ask(FrameOf(def->id));
    ASSERT_FALSE(reply.empty());
    auto it = kOwnReply.find(def->id);
    EXPECT_EQ(Identify(reply), it == kOwnReply.end() ? kAck : it->second);
    auto parsed = Parsed(reply);
    ASSERT_NE(parsed, nullptr);
    // The acknowledgement is the fixed status frame.
    if (Identify(reply) == kAck) {
      EXPECT_EQ(std::string(reply.begin(), reply.end()), "@BDC PS\r\nST:10;\f");
    }
  }
}

TEST_F(CommandTableReplies, CommandsAskingForDataGetDataReplies) {
  struct Case {
    std::int32_t id;
    std::vector<Param> params;
    std::int32_t reply;
  };
  const Case cases[] = {
      {0x20004, {{u"m1", Le(0x10, 4)}, {u"m2", Le(16, 2)}}, 0x1020004},  // bz
      {0x2000E, {{u"m1", Le(0x10, 4)}, {u"m2", Le(16, 2)}}, 0x102000E},  // lb 01H 05H
      {0x40003, {{u"hdc", {1}}, {u"addr", Le(3, 2)}}, 0x1040001},         // FA 43H
      {0x40006, {{u"addr", Le(0x100, 2)}, {u"cnt", {8}}}, 0x1040001},      // FA 5BH
      {0x30001, {{u"addr", Le(0x100, 2)}, {u"cnt", {8}}}, 0x1040001},      // FA 7C 06
      {0x3001C, {{u"m2", {96}}}, 0x1030002},                                // FA 7C 51
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "command 0x" << c.id);
    EXPECT_EQ(Identify(Ask(FrameOf(c.id, c.params))), c.reply);
  }
}

TEST_F(CommandTableReplies, UnderTheBusyFaultEveryQuestionIsAnsweredBusy) {
  ASSERT_TRUE(Control().SetBusy(true));
  for (const auto& [id, reply_id] : kShortReply) {
    SCOPED_TRACE(testing::Message() << std::hex << "command 0x" << id);
    Bytes reply = Ask(FrameOf(id, {}));
    EXPECT_EQ(Identify(reply), reply_id);
    auto parsed = Parsed(reply);
    EXPECT_EQ(Text(parsed.get(), u"Result"), "BUSY");
  }
  // The short answer of "bz" as the table defines it.
  Bytes bz = Ask(FrameOf(0x20004));
  EXPECT_EQ(std::string(bz.begin(), bz.end()), std::string("bz:\x03\x01:BUSY;\f", 12));
  ASSERT_TRUE(Control().SetBusy(false));
  ASSERT_TRUE(Control().SetNotAvailable(true));
  EXPECT_EQ(Text(Parsed(Ask(FrameOf(0x2000A))).get(), u"Result"), "NA");
}

TEST_F(CommandTableReplies, CommandsWithAWrongGuardAreNotTaken) {
  Bytes write = Build(0x40002, {{u"addr", Le(0x0300, 2)}, {u"data", {0x5A}}});
  ASSERT_FALSE(write.empty());
  EXPECT_EQ(Text(Parsed(Ask(write)).get(), u"Result"), "OK");
  Bytes bad = write;
  bad[bad.size() - 1] ^= 0xFF;  // the write guard
  EXPECT_EQ(Text(Parsed(Ask(bad)).get(), u"Result"), "NA");
  Bytes unknown = write;
  unknown[4] ^= 0xFF;  // the five-byte guard: no such command
  EXPECT_TRUE(Ask(unknown).empty());
  auto read = Parsed(Ask(Build(0x40006, {{u"addr", Le(0x0300, 2)}, {u"cnt", {1}}})));
  EXPECT_EQ(Text(read.get(), u"data"), "5A");
}

TEST_F(CommandTableReplies, EveryCommandIdHasAHandlerOrIsOnlyTaken) {
  // Commands the printer acts on have a handler; the rest (printer-language
  // commands of print data and settings) are taken and kept.
  int handled = 0;
  for (const auto* def : qm_emu::CommandTable::Embedded().Commands())
    if (qm_emu::CommandProcessor::HandlerOf(def->id)) ++handled;
  EXPECT_GT(handled, 70);
  for (const auto& [id, reply] : kOwnReply) EXPECT_NE(qm_emu::CommandProcessor::HandlerOf(id), nullptr) << id;
}

}  // namespace
}  // namespace emu_test

namespace emu_test {
namespace {

// The missing-dot check ("CN", m1 0 the check, 1 the automatic cleaning)
// leaves the control file's counts where the automatic check leaves them:
// twelve 16-bit values at NVRAM 0x0BA0.
TEST_F(PrinterFixture, TheMissingDotCheckLeavesTheControlFilesCounts) {
  for (std::uint8_t mode : {0, 1}) {
    SCOPED_TRACE(int(mode));
    const std::vector<std::uint32_t> counts = {0, 0, 0, 1, 5, 16, 20, 0, 0, 0, 21, static_cast<std::uint32_t>(mode)};
    ASSERT_TRUE(Control().Update([&](qm_emu::ControlSettings& s) { s.aid_results = counts; }));
    Ask(Wrapped(Build(0x10004, {{u"m1", {mode}}})));
    Bytes nvram;
    printer_->Inspect([&](qm_emu::PrinterModel& m) { ASSERT_TRUE(m.NvramRead(0x0BA0, 24, &nvram)); });
    ASSERT_EQ(nvram.size(), 24u);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(static_cast<std::uint32_t>(nvram[2 * i] | nvram[2 * i + 1] << 8), counts[i]) << i;
  }
}

}  // namespace
}  // namespace emu_test
