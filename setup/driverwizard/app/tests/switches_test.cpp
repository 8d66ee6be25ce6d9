// The command line as the setup reads it: the tokenizer's lengths and the
// switches' effects on the options record, case by case.
#include "setup/driverwizard/app/switches.h"

#include <gtest/gtest.h>

#include "platform/text.h"
#include "setup/driverwizard/app/setup_app.h"
#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

TEST(FindSwitch, ValuesAndLengths) {
  struct Case {
    const char16_t* line;
    const char16_t* name;
    bool found;
    std::size_t length;
    std::vector<std::u16string> values;
  } cases[] = {
      {u"setup /P", u"P", true, 0, {}},
      {u"setup /P:", u"P", true, 1, {u""}},
      {u"setup /P:A /P:B", u"P", true, 4, {u"A", u"B"}},
      {u"setup /log:3", u"LOG", true, 2, {u"3"}},
      {u"setup -LOG=3", u"LOG", true, 2, {u"3"}},
      {u"setup /LOGX", u"LOG", false, 0, {}},
      {u"setup /LOG:4", u"L", false, 0, {}},
      {u"setup /F:\"C:\\my dir\\x.eif\" /X", u"F", true, 16, {u"C:\\my dir\\x.eif"}},
      {u"setup /K\"Norvo \"\"Photo\"\"\"", u"K", true, 14, {u"Norvo \"Photo\""}},
      {u"\"C:\\a b\\setup.exe\" /R", u"R", true, 0, {}},
      {u"setup P:A R", u"P", false, 0, {}},
      {u"setup\t/Q:a.exe\r\n/q=b.exe", u"Q", true, 12, {u"a.exe", u"b.exe"}},
      {u"", u"P", false, 0, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> values;
    std::size_t length = 99;
    EXPECT_EQ(FindSwitch(c.line, c.name, &values, &length), c.found) << zel::ToUtf8(c.line);
    EXPECT_EQ(length, c.length) << zel::ToUtf8(c.line);
    EXPECT_EQ(values, c.values) << zel::ToUtf8(c.line);
  }
}

class SwitchEffects : public ::testing::Test {
 protected:
  zel::test::TempRoot root_;
};

TEST_F(SwitchEffects, Table) {
  struct Case {
    const char16_t* line;
    std::uint32_t switch_bits;  // bits that must be set
    std::uint32_t clear_bits;   // bits that must be clear
    int log_level;              // -1: not checked
  } cases[] = {
      {u"s /log:3", kSwLogValue, kSwLogNoValue, 3},
      {u"s -LOG=3", kSwLogValue, kSwLogNoValue, 3},
      {u"s /LOG", kSwLogNoValue, kSwLogValue, 0},
      {u"s /LOG:", kSwLogValue, kSwLogNoValue, 0},
      {u"s /LOGX", 0, kSwLogValue | kSwLogNoValue | kSwLid, 0},
      {u"s /NODISP /P", kSwNoDisp | kSwPNoValue, kSwPValues, -1},
      {u"s /NOLA", kSwNola, kSwNoDispOnly, -1},
      {u"s /P:", kSwPValues, kSwPNoValue, -1},
      {u"s /APD /APC", kSwApd | kSwApcNoValue, kSwApcValue, -1},
      {u"s /R /X /B /CDI", kSwR | kSwX | kSwB | kSwCdi, 0, -1},
      {u"s /NDI /NLM /FDP /NDU /NLD /NUR /SKIPS /RCP /NOPOPUP /SHOWCOPYRIGHT",
       kSwNdi | kSwNlm | kSwFdp | kSwNdu | kSwNld | kSwNur | kSwSkips | kSwRcp | kSwNoPopup | kSwShowCopyright, 0, -1},
      {u"s /F", 0, kSwF, -1},
      {u"s /W32", 0, kSwW32, -1},
  };
  for (const Case& c : cases) {
    CSetupApp app(c.line);
    const std::u16string line = c.line;
    app.CreateSetupFlags(&line);
    const std::uint32_t f = app.Options().switch_flags;
    EXPECT_EQ(f & c.switch_bits, c.switch_bits) << zel::ToUtf8(c.line);
    EXPECT_EQ(f & c.clear_bits, 0u) << zel::ToUtf8(c.line);
    if (c.log_level >= 0) EXPECT_EQ(app.LogLevel(), c.log_level) << zel::ToUtf8(c.line);
  }
}

TEST_F(SwitchEffects, Values) {
  CSetupApp app(u"");
  const std::u16string line =
      u"\"/opt/media/DriverWizard\" /P:A /P:B /Q:deviceop /F:\"/opt/my media/setup one.eif\" /K:\"Norvo \"\"Photo\"\"\""
      u" /LID:0x0411 /W32:0x1F /PPN:USB001 /APC:\"QM-8200 Lab\" /APD /DIF:/opt/difx/DIFxAPI.so /INDEPEND /NOCOPYGAUGE";
  app.CreateSetupFlags(&line);
  CSetupOptions& o = app.Options();
  ASSERT_EQ(o.p_list.GetSize(), 2u);
  EXPECT_EQ(o.p_list.StringAt(0), u"A");
  EXPECT_EQ(o.p_list.StringAt(1), u"B");
  EXPECT_TRUE(o.InPList(u"a"));
  EXPECT_TRUE(o.SeveralPrinters());
  ASSERT_EQ(o.q_list.GetSize(), 1u);
  EXPECT_EQ(o.q_list.StringAt(0), u"deviceop");
  ASSERT_EQ(app.Script().ScriptList().size(), 1u);
  EXPECT_EQ(app.Script().ScriptList()[0], u"/opt/my media/setup one.eif");
  EXPECT_EQ(o.company, u"Norvo \"Photo\"");
  EXPECT_EQ(o.language, 0x0411);
  EXPECT_EQ(o.caller_window, 31u);
  EXPECT_EQ(o.port_name, u"USB001");
  EXPECT_EQ(o.queue_name, u"QM-8200 Lab");
  EXPECT_EQ(o.difx_library, u"/opt/difx/DIFxAPI.so");
  ASSERT_NE(o.SwitchQueueName(), nullptr);
  EXPECT_EQ(*o.SwitchQueueName(), u"QM-8200 Lab");
  ASSERT_NE(o.SwitchPortName(), nullptr);
  EXPECT_EQ(o.state_flags & (kStIndepend | kStNoCopyGauge), kStIndepend | kStNoCopyGauge);
  EXPECT_EQ(o.switch_flags & (kSwF | kSwK | kSwLid | kSwW32 | kSwPpn | kSwApcValue | kSwDif | kSwQ | kSwPValues),
            kSwF | kSwK | kSwLid | kSwW32 | kSwPpn | kSwApcValue | kSwDif | kSwQ | kSwPValues);
}

TEST_F(SwitchEffects, ArabicIsRefusedWithoutMiddleEastSupport) {
  for (const char16_t* text : {u"s /LID:0x0401", u"s /LID:0x3801", u"s /L:0x0429"}) {
    CSetupApp app(text);
    const std::u16string line = text;
    app.CreateSetupFlags(&line);
    EXPECT_EQ(app.Options().switch_flags & kSwLid, 0u) << zel::ToUtf8(text);
    EXPECT_EQ(app.Options().language, 0) << zel::ToUtf8(text);
  }
  CSetupApp app(u"");
  const std::u16string line = u"s /L:0x0409";
  app.CreateSetupFlags(&line);
  EXPECT_EQ(app.Options().language, 0x0409);
}

TEST_F(SwitchEffects, FirstLogLevelWins) {
  CSetupApp app(u"");
  const std::u16string command = u"s /LOG:4";
  const std::u16string script = u"/LOG:1 /NOLA";
  app.CreateSetupFlags(&command);
  app.CreateSetupFlags(&script);
  EXPECT_EQ(app.LogLevel(), 4);
  EXPECT_NE(app.Options().switch_flags & kSwNola, 0u);
  app.CreateSetupFlags(nullptr);  // nothing happens
  EXPECT_EQ(app.LogLevel(), 4);
}

TEST_F(SwitchEffects, OsOverride) {
  struct Case {
    const char16_t* line;
    OsRecord want;  // real values: 2, 6, 1, 7601, 1
  } cases[] = {
      {u"s /OSID:2.5.1.2600.3", {2, 5, 1, 2600, 3}},
      {u"s /OSID:2.0x6", {2, 6, 1, 7601, 1}},
      {u"s /OSID:.5", {2, 5, 1, 7601, 1}},
      {u"s /OSID:1.x.0", {1, 6, 0, 7601, 1}},
  };
  for (const Case& c : cases) {
    CSetupApp app(u"");
    const std::u16string line = c.line;
    app.CreateSetupFlags(&line);
    const OsRecord& r = app.Options().GetOsVersion();
    EXPECT_EQ(r.platform, c.want.platform) << zel::ToUtf8(c.line);
    EXPECT_EQ(r.major, c.want.major) << zel::ToUtf8(c.line);
    EXPECT_EQ(r.minor, c.want.minor) << zel::ToUtf8(c.line);
    EXPECT_EQ(r.build, c.want.build) << zel::ToUtf8(c.line);
    EXPECT_EQ(r.service_pack_major, c.want.service_pack_major) << zel::ToUtf8(c.line);
  }
}

}  // namespace
}  // namespace driverwizard
