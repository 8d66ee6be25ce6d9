// The command table as the definition manager holds it, and identification
// of received bytes.
#include <filesystem>

#include "mechdriver/machine_controller.h"
#include "mechdriver/tests/cmd_test_util.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

using namespace mctest;

namespace {

// Checks how a command table is loaded, listed and searched: ids per group index, creation of
// command and reply objects by id, and recognition of raw bytes. The first tests use the table
// shared through Table(), while the TableFile tests load private managers, so their odd tables
// cannot disturb the shared one. Test input is put together with Le16, which writes a size low
// byte first, so 5 becomes 05 00. The last test counts loaded documents while controllers start,
// which shows that they reuse the table already loaded.
std::string Le16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

TEST(DefinitionManager, TableHoldsEveryDefinition) {
  CPrtCtrlCmdDefMgr* t = Table();
  // Indexes 0 to 4 count commands and 5 to 9 replies: 31+27+21+42+14 = 135 and 0+2+31+5+18 = 56.
  // Adding a definition to the table therefore changes its group's number here and one of the
  // totals below.
  const std::size_t expect[10] = {31, 27, 21, 42, 14, 0, 2, 31, 5, 18};
  std::size_t commands = 0, replies = 0;
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(t->Ids(i).size(), expect[i]) << "index " << i;
    (i < 5 ? commands : replies) += t->Ids(i).size();
  }
  EXPECT_EQ(commands, 135u);
  EXPECT_EQ(replies, 56u);
  // Ascending within a group, whatever the document order.
  const auto ids = t->Ids(0);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(ids.back(), 0x1005);
}

// The same id is tried on both sides: 0x1020005 exists as a reply, so CreateCommand must refuse
// it, and 0x20005 is the reverse. 0x50001 lies past the command groups.
TEST(DefinitionManager, CreateFindsIdsOfItsOwnSection) {
  CPrtCtrlCmdDefMgr* t = Table();
  std::unique_ptr<IPrtCtrlCmdIF> cmd;
  struct Case {
    bool reply;
    std::int32_t id;
    bool found;
  } cases[] = {
      {true, 0x1020005, true},  {false, 0x20005, true},  {false, 0x1020005, false}, {true, 0x20005, false},
      {false, 0x10002, false},  {true, 0x1030005, false}, {false, 0x50001, false},  {false, 0x3002A, true},
      {true, 0x1040013, true},
  };
  for (const auto& c : cases) {
    const bool got = c.reply ? t->CreateReply(c.id, &cmd) : t->CreateCommand(c.id, &cmd);
    EXPECT_EQ(got, c.found) << std::hex << c.id;
  }
  // 0x4 is a known command, as IdentifiesCommands shows, so the refusal here comes from the null
  // output pointer.
  EXPECT_FALSE(t->CreateCommand(0x4, nullptr));
}

// Bytes after a header can change the match or spoil it: "lb:" alone is 0x1020005, with 01 01 it
// becomes 0x102000F, and with 01 07 it is refused instead of falling back to the plain header.
TEST(DefinitionManager, IdentifiesReplies) {
  struct Case {
    const char* what;
    std::string bytes;
    bool found;
    std::int32_t id;
    // Which bytes count as the frame depends on the definition. The first case gives 16, that is 9
    // header bytes, 2 size bytes and the 5 announced, although 14 bytes are passed in. The status
    // frame's 16 is its whole length, while the factory replies stop after the same 9-byte header.
    std::int32_t frame;
  } cases[] = {
      {"status header with size", "@BDC LB\r\n" + Le16(5) + std::string("\x01\x01\xAA", 3), true, 0x102000A, 16},
      {"short answer of a data request", "lb:" + std::string("\x01\x01", 2), true, 0x102000F, 3},
      {"unknown selector", "lb:" + std::string("\x01\x07", 2), false, 0, 0},
      {"header alone", "lb:", true, 0x1020005, 3},
      {"two bytes", "lb", false, 0, 0},
      {"bz data answer before its short answer", "bz:" + Le16(2) + ":", true, 0x1020004, 3},
      {"bz short answer", "bz:\x03\x01:NA;\x0C", true, 0x1020004, 3},
      {"rj with selector", "rj:01:OK;\x0C", true, 0x1020002, 3},
      {"rj without", "rj:BUSY;\x0C", true, 0x1020018, 3},
      {"status frame", "@BDC PS\r\nST:10;\x0C", true, 0x1010002, 16},
      {"packet factory", "@BDC PS\r\n||:D:OK;\x0C", true, 0x1040005, 9},
      {"printer-language factory", "@BDC PS\r\n51:" + std::string("\x00\x10", 2) + "\x02\x00" + "AB;\x0C", true,
       0x1030002, 9},
      {"nothing", "", false, 0, 0},
      {"noise", "\x01\x02\x03\x04", false, 0, 0},
  };
  for (const auto& c : cases) {
    std::int32_t id = 0, frame = 0;
    EXPECT_EQ(Table()->IdentifyReplyEx(Bytes(c.bytes), &id, &frame), c.found) << c.what;
    // The zeros in the refused rows are fillers; nothing is checked about the outputs after a
    // refusal.
    if (!c.found) continue;
    EXPECT_EQ(id, c.id) << c.what;
    EXPECT_EQ(frame, c.frame) << c.what;
  }
}

TEST(DefinitionManager, IdentifiesCommands) {
  struct Case {
    const char* what;
    std::string bytes;
    std::int32_t id;
    // Where a size field follows the header, the frame covers header, size and data: JS gives 2 +
    // 2 + 7 = 11. The remote mode switch differs: of its 17 bytes the frame takes 2, the first ESC
    // @.
    std::int32_t frame;
  } cases[] = {
      {"(G", std::string("\x1B(G\x01\x00\x01", 6), 0x4, 6},
      {"JS", "JS" + Le16(7) + std::string("\x00\x00\x01" "ABC\x00", 7), 0x10008, 11},
      {"LB with its two-byte selector", "LB" + Le16(3) + std::string("\x00\x05\x01", 3), 0x1000F, 7},
      {"lb status request", "lb" + Le16(2) + std::string("\x01\x01", 2), 0x2000A, 6},
      {"packet factory write", "||" + Le16(8) + std::string("\x47\x44\xFA\x42\xE2\x00\x00\x00", 8), 0x40002, 12},
      {"printer-language factory", std::string("\x1B\x7D\x01", 3) + Le16(6) + std::string("\x47\x44\x7D\x10\x37\x01", 6),
       0x30008, 11},
      {"remote mode switch", std::string("\x1B@\x1B@\x1B(R\x08\x00\x00REMOTE1", 17) + "JS", 0x1, 2},
      {"job-language line", "@NJL     " + Le16(1) + "\x01", 0x1001, 12},
  };
  for (const auto& c : cases) {
    std::int32_t id = 0, frame = 0;
    ASSERT_TRUE(Table()->IdentifyCommandEx(Bytes(c.bytes), &id, &frame)) << c.what;
    EXPECT_EQ(id, c.id) << c.what;
    EXPECT_EQ(frame, c.frame) << c.what;
  }
}

// Private managers for tables that show one loading rule each.
class TableFile : public ::testing::Test {
 protected:
  bool Load(CPrtCtrlCmdDefMgr& m, const std::string& body) {
    return m.LoadDefinitionText(zel::ToUtf16("<?xml version='1.0'?><Root>" + body + "</Root>"));
  }
  // The id is written in decimal, so 0x20001 appears as 131073. Name and header go in unescaped
  // and must not hold XML special characters.
  static std::string Def(int id, const char* name, const char* header) {
    return "<Command type='d4' name='" + std::string(name) + "' id='" + std::to_string(id) +
           "'><Command datatype='string'>" + header + "</Command></Command>";
  }
};

TEST_F(TableFile, LoadingRules) {
  CPrtCtrlCmdDefMgr m;
  // XML comments, a repeated id and an id outside the groups are passed over without failing the
  // load, and 0x20002, which comes after them, must still arrive.
  EXPECT_TRUE(Load(m, "<CommandDefine><!-- first -->" + Def(0x20001, "a", "aa") + "<!-- x -->" + Def(0x20001, "b", "bb") +
                          Def(0x70001, "c", "cc") + Def(0x20002, "d", "dd") + "</CommandDefine><ReplyDefine/>"));
  EXPECT_EQ(m.Ids(2), (std::vector<std::int32_t>{0x20001, 0x20002}));
  std::int32_t id = 0;
  EXPECT_TRUE(m.IdentifyCommand(Bytes("aa"), &id));  // the first definition of an id stays
  EXPECT_FALSE(m.IdentifyCommand(Bytes("bb"), &id));
  EXPECT_FALSE(m.IdentifyCommand(Bytes("cc"), &id));  // outside every group

  // Stray text in a section, an absent ReplyDefine, unclosed XML and an unreadable file each make
  // the load fail, unlike the oddities above.
  CPrtCtrlCmdDefMgr stray, missing, broken;
  EXPECT_FALSE(Load(stray, "<CommandDefine>text" + Def(1, "a", "aa") + "</CommandDefine><ReplyDefine/>"));
  EXPECT_FALSE(Load(missing, "<CommandDefine>" + Def(1, "a", "aa") + "</CommandDefine>"));
  EXPECT_FALSE(broken.LoadDefinitionText(u"<Root><CommandDefine>"));
  EXPECT_FALSE(broken.LoadDefinitionFile(u"/nonexistent/table.xml"));
}

TEST_F(TableFile, LoadingAgainAddsOnlyNewIds) {
  CPrtCtrlCmdDefMgr m;
  ASSERT_TRUE(m.LoadDefinitionText(zel::ToUtf16(CommandTableText())));
  std::vector<std::vector<std::int32_t>> first;
  for (int i = 0; i < 10; ++i) first.push_back(m.Ids(i));
  // The second load reports success although it adds nothing, so a caller cannot tell from the
  // result whether ids were new.
  ASSERT_TRUE(m.LoadDefinitionText(zel::ToUtf16(CommandTableText())));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.Ids(i), first[static_cast<std::size_t>(i)]);
  zel::test::TempRoot root;
  const auto file = root.path() / "table.xml";
  zel::test::WriteFile(file, std::string(CommandTableText()));
  // A fresh manager is needed because m already holds these ids and would show the same lists even
  // if the file gave none.
  CPrtCtrlCmdDefMgr from_file;
  EXPECT_TRUE(from_file.LoadDefinitionFile(zel::ToUtf16(file.string())));
  // Index 7 holds 31 ids, so this does not compare two empty lists.
  EXPECT_EQ(from_file.Ids(7), first[7]);
}

TEST(CommandTableLoad, OncePerProcessForEveryController) {
  ASSERT_EQ(LoadCommandTable(), 0);
  const std::size_t documents = GetPrtCtrlCmdDefMgr()->LoadedDocuments();
  EXPECT_EQ(documents, 1u);
  CMachineController a, b;
  // No channel binding in this build: the start stops there, after the table.
  EXPECT_EQ(a.Initialize(u"QM-8200 #1", 0), -9002);
  EXPECT_EQ(b.Initialize(u"QM-8200 #2", 0), -9002);
  EXPECT_EQ(a.Reinitialize(u"QM-8200 #1", 1), -9002);
  // Three starts on two controllers leave the count at 1; a load per controller or per start would
  // raise it.
  EXPECT_EQ(GetPrtCtrlCmdDefMgr()->LoadedDocuments(), documents);
  EXPECT_EQ(LoadCommandTable(), 0);
  EXPECT_EQ(GetPrtCtrlCmdDefMgr()->LoadedDocuments(), documents);
}

}  // namespace
