// Command bytes built from the table, against bytes worked out by hand.
#include <array>
#include <functional>
#include <list>

#include "mechdriver/tests/cmd_test_util.h"

using namespace mctest;

namespace {

const std::string kGuardFA42 = "47 44 FA 42 E2";
const std::string kWriteGuard = "57 47 A5 5A C3 3C 69 96";

struct BuildCase {
  const char* what;
  std::int32_t id;
  std::function<void(IPrtCtrlCmdIF&)> set;
  std::string bytes;
  std::uint32_t channel;
};

TEST(CommandBuild, GoldenBytes) {
  std::string kJsLongName = "4A 53 82 00 00 00 00";  // size 1 + 2 + 126 + 1
  for (int i = 0; i < 126; ++i) kJsLongName += " 6A";
  kJsLongName += " 00";
  const BuildCase cases[] = {
      {"ESC@ has only its header", 0x1, nullptr, "1B 40", kChannelNscp},
      {"FF is one control byte", 0x16, nullptr, "0C", kChannelNscp},
      {"RemoteOFF", 0x3, nullptr, "1B 00 00 00", kChannelNscp},
      {"RemoteON", 0x2, nullptr, "1B 28 52 08 00 00 52 45 4D 4F 54 45 31", kChannelNscp},
      {"(G with its default", 0x4, nullptr, "1B 28 47 01 00 01", kChannelNscp},
      {"(G keeps the low byte of a wide value", 0x4,
       [](IPrtCtrlCmdIF& c) { EXPECT_TRUE(SetUInt32Param(&c, u"m1", 0x12345678, false)); }, "1B 28 47 01 00 78",
       kChannelNscp},
      {"(T with a two-byte parameter", 0x5,
       [](IPrtCtrlCmdIF& c) { EXPECT_TRUE(SetUInt16Param(&c, u"m1", true, 0x0102)); }, "1B 28 54 02 00 01 02",
       kChannelNscp},
      {"(U with five one-byte parameters", 0x9,
       [](IPrtCtrlCmdIF& c) {
         SetByteParam(&c, u"p", 1);
         SetByteParam(&c, u"v", 2);
         SetByteParam(&c, u"h", 3);
         SetByteParam(&c, u"mL", 0xA0);
         SetByteParam(&c, u"mH", 0x05);
       },
       "1B 28 55 05 00 01 02 03 A0 05", kChannelNscp},
      {"i has no size field and an array", 0x11,
       [](IPrtCtrlCmdIF& c) {
         SetByteParam(&c, u"r", 1);
         SetUInt16Param(&c, u"n", false, 0x0203);
         for (unsigned char d : {0xAA, 0xBB, 0xCC}) {
           CmdNode* item = c.AddFieldItem(nullptr, u"data");
           ASSERT_NE(item, nullptr);
           SetBytes(c, u"d", std::string(1, static_cast<char>(d)), item);
         }
       },
       "1B 69 01 00 00 03 02 00 00 AA BB CC", kChannelNscp},
      {"JS counts AddData, code, jobname and m1", 0x10008,
       [](IPrtCtrlCmdIF& c) {
         SetBytes(c, u"code", std::string("\x00\x01", 2));
         SetBytes(c, u"jobname", "ABC");
       },
       "4A 53 07 00 00 00 01 41 42 43 00", kChannelRemote},
      {"JS cuts a job name at 126 bytes", 0x10008, [](IPrtCtrlCmdIF& c) { SetBytes(c, u"jobname", std::string(200, 'j')); },
       kJsLongName, kChannelRemote},
      {"SN with two array items", 0x10001,
       [](IPrtCtrlCmdIF& c) {
         SetByteParam(&c, u"m1", 0x10);
         SetByteParam(&c, u"m2", 0x20);
         for (unsigned char d : {5, 6}) {
           CmdNode* item = c.AddFieldItem(nullptr, u"data");
           ASSERT_NE(item, nullptr);
           SetBytes(c, u"d", std::string(1, static_cast<char>(d)), item);
         }
       },
       "53 4E 05 00 00 10 20 05 06", kChannelRemote},
      {"TI with a date and time", 0x1000A,
       [](IPrtCtrlCmdIF& c) {
         SetUInt16Param(&c, u"YYYY", false, 2026);
         SetByteParam(&c, u"MM", 12);
         SetByteParam(&c, u"DD", 17);
         SetByteParam(&c, u"hh", 8);
         SetByteParam(&c, u"mm", 37);
         SetByteParam(&c, u"ss", 50);
       },
       "54 49 08 00 00 EA 07 0C 11 08 25 32", kChannelRemote},
      {"LB 00H 05H has a two-byte selector", 0x1000F, [](IPrtCtrlCmdIF& c) { SetByteParam(&c, u"m1", 3); },
       "4C 42 03 00 00 05 03", kChannelRemote},
      {"lb 01H 05H takes a four-byte m1", 0x2000E,
       [](IPrtCtrlCmdIF& c) {
         EXPECT_TRUE(SetUInt32Param(&c, u"m1", 0x11223344, false));
         EXPECT_TRUE(SetUInt16Param(&c, u"m2", false, 0xAABB));
       },
       "6C 62 08 00 01 05 44 33 22 11 BB AA", kChannelPacket},
      {"lb 01H 01H status request", 0x2000A, nullptr, "6C 62 02 00 01 01", kChannelPacket},
      {"ex 19H with its five-byte selector", 0x20012, [](IPrtCtrlCmdIF& c) { SetByteParam(&c, u"m1", 2); },
       "65 78 06 00 00 00 00 00 19 02", kChannelPacket},
      {"rj with a job name", 0x20002, [](IPrtCtrlCmdIF& c) { SetBytes(c, u"jobname", "JOB1"); },
       "72 6A 0A 00 00 00 00 00 00 00 4A 4F 42 31", kChannelPacket},
      {"bz with a four- and a two-byte value", 0x20004,
       [](IPrtCtrlCmdIF& c) {
         SetUInt32Param(&c, u"m1", 0x01020304, false);
         SetUInt16Param(&c, u"m2", false, 0x0506);
       },
       "62 7A 06 00 04 03 02 01 06 05", kChannelPacket},
      {"FA 42H: the write guard is no part of the size", 0x40002,
       [](IPrtCtrlCmdIF& c) {
         SetUInt16Param(&c, u"addr", false, 0x1234);
         SetByteParam(&c, u"data", 0x56);
       },
       "7C 7C 08 00 " + kGuardFA42 + " 34 12 56 " + kWriteGuard, kChannelPacket},
      {"FA 7C 07 counts its fixed write guard", 0x30002,
       [](IPrtCtrlCmdIF& c) { SetUInt16Param(&c, u"m1", false, 0x0010); },
       "1B 7C 01 11 00 47 44 7C 07 21 10 00 00 00 " + kWriteGuard, kChannelNscp},
  };
  for (const auto& c : cases) {
    auto cmd = Command(c.id);
    ASSERT_TRUE(cmd) << c.what;
    if (c.set) c.set(*cmd);
    EXPECT_EQ(BuildHex(*cmd), c.bytes) << c.what;
    EXPECT_EQ(cmd->GetChannelKind(), c.channel) << c.what;
  }
}

TEST(CommandBuild, SizeDefaultsNeverReachTheWire) {
  // Every command built with its defaults carries the size of what follows
  // its size field, whatever the table's default says.
  CPrtCtrlCmdDefMgr* table = Table();
  for (int index = 0; index < 5; ++index) {
    for (std::int32_t id : table->Ids(index)) {
      auto cmd = Command(id);
      CZELByte out;
      cmd->Build(nullptr, out);
      IPrtCtrlCmdDataIF* size = cmd->GetParam(nullptr, u"SizeData");
      IPrtCtrlCmdDataIF* head = cmd->GetParam(nullptr, u"Command");
      ASSERT_NE(head, nullptr);
      if (!size) continue;
      const std::uint32_t h = head->GetData()->GetLength();
      const std::uint32_t w = size->GetData()->GetLength();
      std::uint32_t trailer = 0;
      if (IPrtCtrlCmdDataIF* t = cmd->GetParam(nullptr, u"Terminate")) trailer = t->GetData()->GetLength();
      const std::uint32_t value = CZELByte::ToUInt32(*size->GetData());
      EXPECT_EQ(value, out.GetLength() - h - w - trailer) << std::hex << id;
    }
  }
}

TEST(CommandBuild, FieldItemsAndParameterNames) {
  auto sn = Command(0x10001);
  EXPECT_EQ(sn->GetArrayItemCount(nullptr, u"data"), 0u);
  sn->AddFieldItem(nullptr, u"data");
  sn->AddFieldItem(nullptr, u"data");
  EXPECT_EQ(sn->GetArrayItemCount(nullptr, u"data"), 2u);
  EXPECT_NE(sn->GetArrayItem(nullptr, u"data", 1), nullptr);
  EXPECT_EQ(sn->GetArrayItem(nullptr, u"data", 2), nullptr);
  EXPECT_EQ(sn->AddFieldItem(nullptr, u"nothing"), nullptr);
  EXPECT_THROW(sn->GetField(nullptr, u"nothing"), int);
  std::list<std::u16string> names;
  EXPECT_TRUE(sn->GetParamNames(nullptr, names));
  EXPECT_EQ(names, (std::list<std::u16string>{u"SizeData", u"m1", u"m2"}));
  std::list<std::u16string> fields;
  EXPECT_TRUE(sn->GetFieldsWithData(nullptr, fields));
  EXPECT_EQ(fields, (std::list<std::u16string>{u"data_0", u"data_1"}));

  auto esc = Command(0x1);
  std::list<std::u16string> none;
  EXPECT_FALSE(esc->GetFieldsWithData(nullptr, none));

  CPrtCtrlCmd copy(XmlNode{});
  copy.CopyFrom(*static_cast<CPrtCtrlCmd*>(sn.get()));
  EXPECT_EQ(BuildHex(copy), BuildHex(*sn));
}

// A part of the definition named as an item of an array counts as that
// item: items are added under the free indexes around it, in whichever
// order the node then holds them.
TEST(CommandBuild, ArrayItemsAroundAPartNamedAsAnItem) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(R"(<Command type="remote" name="XX" id="1">
      <Command datatype="string">XX</Command>
      <FieldDef>
        <Field_00 name="data_1" type="static">
          <Param_00 name="d" type="byte" datatype="hex">07</Param_00>
        </Field_00>
        <Field_01 name="data" type="array">
          <Param_00 name="d" type="byte" datatype="hex">00</Param_00>
        </Field_01>
      </FieldDef>
    </Command>)"));
  CPrtCtrlCmd cmd(doc.first_child());
  EXPECT_EQ(cmd.GetArrayItemCount(nullptr, u"data"), 0u);
  for (unsigned char d : {0xA0, 0xA2, 0xA3}) {
    CmdNode* item = cmd.AddFieldItem(nullptr, u"data");
    ASSERT_NE(item, nullptr);
    SetBytes(cmd, u"d", std::string(1, static_cast<char>(d)), item);
  }
  EXPECT_EQ(cmd.GetArrayItemCount(nullptr, u"data"), 4u);
  std::list<std::u16string> fields;
  EXPECT_TRUE(cmd.GetFieldsWithData(nullptr, fields));
  EXPECT_EQ(fields, (std::list<std::u16string>{u"data_1", u"data_0", u"data_2", u"data_3"}));
  const std::array<std::uint8_t, 4> values{0xA0, 0x07, 0xA2, 0xA3};
  std::uint8_t b = 0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    CmdNode* item = cmd.GetArrayItem(nullptr, u"data", i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_TRUE(GetByteParam(&cmd, u"d", item, b));
    EXPECT_EQ(b, values[i]) << i;
  }
  EXPECT_EQ(cmd.GetArrayItem(nullptr, u"data", 4), nullptr);
  EXPECT_EQ(BuildHex(cmd), "58 58 07 A0 A2 A3");
}

TEST(CommandBuild, ParameterAccessReportsMissingParts) {
  auto g = Command(0x4);
  std::uint8_t b = 0;
  std::uint16_t w = 0;
  std::uint32_t d = 0;
  std::string t;
  CZELByte bytes;
  EXPECT_TRUE(GetByteParam(g.get(), u"m1", nullptr, b));
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(GetByteParam(g.get(), u"m9", nullptr, b));
  EXPECT_FALSE(GetByteParam(nullptr, u"m1", nullptr, b));
  EXPECT_TRUE(GetUInt16Param(g.get(), u"m1", nullptr, w));
  EXPECT_EQ(w, 1);
  EXPECT_TRUE(GetUInt32Param(g.get(), u"Command", d));
  EXPECT_EQ(d, 0x47281Bu);
  EXPECT_TRUE(GetBytesParam(g.get(), u"Command", bytes, nullptr));
  EXPECT_EQ(Hex(bytes), "1B 28 47");
  EXPECT_FALSE(SetByteParam(g.get(), u"m9", 1));
  auto js = Command(0x10008);
  EXPECT_FALSE(GetTextParam(js.get(), u"jobname", nullptr, t));  // no bytes yet
  SetBytes(*js, u"jobname", std::string("AB\0CD", 5));
  EXPECT_TRUE(GetTextParam(js.get(), u"jobname", nullptr, t));
  EXPECT_EQ(t, "AB");
}

}  // namespace
