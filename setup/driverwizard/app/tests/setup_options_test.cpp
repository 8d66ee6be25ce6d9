// The options record's final message and flag tests, as the run's steps
// use them.
#include "setup/driverwizard/app/setup_options.h"

#include <gtest/gtest.h>

#include "testsupport/temp_root.h"

namespace driverwizard {
namespace {

TEST(SetupOptions, FinalMessageNumbers) {
  struct Case {
    std::uint32_t switches, state;
    std::uint16_t number, want;
  } cases[] = {
      {0, 0, 1000, 1000},
      {0, kStRestartSharedFiles, 1000, 1002},
      {0, kStRestartApplications, 1000, 1013},
      {0, kStRestartSharedFiles | kStRestartApplications, 1000, 1013},
      {0, kStRestartSharedFiles, 1001, 1003},
      {0, kStRestartSharedFiles, 2000, 2010},
      {kSwX, 0, 1000, 0},
      {kSwX, kStRestartSharedFiles, 1000, 0},
      {kSwX, 0, 1013, 0},
      {kSwX | kSwR, 0, 1001, 1001},
      {kSwX, 0, 1004, 1004},
  };
  for (const Case& c : cases) {
    CSetupOptions o;
    o.switch_flags = c.switches;
    o.state_flags = c.state;
    o.final_text2 = u"old";
    o.SetFinalMessage(c.number, 0x40, u"QM-8200");
    EXPECT_EQ(o.final_message, c.want) << c.number;
    EXPECT_EQ(o.final_type, 0x40u);
    EXPECT_EQ(o.final_text1, std::optional<std::u16string>(u"QM-8200"));
    EXPECT_FALSE(o.final_text2);
  }
  // A fixed final message stays.
  CSetupOptions o;
  o.SetFinalMessage(1117, 0x30, nullptr);
  o.state_flags |= kStFinalFixed;
  o.SetFinalMessage(1000, 0x40, nullptr);
  EXPECT_EQ(o.final_message, 1117);
  EXPECT_FALSE(o.final_text1);
}

TEST(SetupOptions, SuppressedMessagesShowNothing) {
  zel::test::TempRoot root;
  struct Case {
    std::uint32_t switches, state;
  } cases[] = {
      {kSwNoDisp | kSwPNoValue, 0},
      {kSwNoDisp | kSwPValues, 0},
      {0, kStFinalShown},
      {0, kStNoMoreMessages},
  };
  for (const Case& c : cases) {
    CSetupOptions o;
    o.switch_flags = c.switches;
    o.state_flags = c.state;
    EXPECT_EQ(o.MessageById(1006, 0x24, nullptr, u"QM-8200", nullptr), 0);
    EXPECT_EQ(o.MessageText(0x30, u"text"), 0);
    o.SetFinalMessage(1000, 0x40, nullptr);
    o.ShowFinalMessage(nullptr);  // returns at once: nothing shown
    EXPECT_EQ(o.state_flags & kStFinalShown, c.state & kStFinalShown);
  }
  // NODISP alone is not silent; P alone neither.
  CSetupOptions nodisp;
  nodisp.switch_flags = kSwNoDisp;
  EXPECT_FALSE(nodisp.Silent());
  nodisp.switch_flags = kSwPNoValue | kSwNola;
  EXPECT_FALSE(nodisp.Silent());
}

TEST(SetupOptions, FlagTests) {
  CSetupOptions o;
  o.switch_flags = kSwApd | kSwApcNoValue | kSwPpn;
  o.port_name = u"USB001";
  EXPECT_TRUE(o.ChoiceMode());
  EXPECT_TRUE(o.QueueBySwitch());
  EXPECT_FALSE(o.QueueNameBySwitch());
  EXPECT_TRUE(o.PortBySwitch());
  ASSERT_NE(o.SwitchPortName(), nullptr);
  EXPECT_EQ(o.SwitchQueueName(), nullptr);
  o.switch_flags |= kSwNdi;
  EXPECT_FALSE(o.ChoiceMode());
  EXPECT_FALSE(o.PortBySwitch());
  EXPECT_EQ(o.SwitchPortName(), nullptr);
  o.switch_flags = kSwX | kSwR;
  EXPECT_FALSE(o.QuietInstall());
  o.switch_flags = kSwPValues;
  o.p_list.AddString(u"QM-8200");
  EXPECT_FALSE(o.SeveralPrinters());
  o.p_list.AddString(u"QM-8200 Lab");
  EXPECT_TRUE(o.SeveralPrinters());
  EXPECT_TRUE(o.InPList(u"qm-8200 lab"));
  EXPECT_FALSE(o.InPList(u"QM-8000"));
}

TEST(SetupOptions, OsOverrideKeepsWhatItGives) {
  CSetupOptions o;
  OsRecord r;
  r.major = 5;
  o.SetOsOverride(&r);
  const OsRecord& v = o.GetOsVersion();
  EXPECT_EQ(v.platform, 2u);
  EXPECT_EQ(v.major, 5u);
  EXPECT_EQ(v.minor, 1u);
  EXPECT_EQ(v.build, 7601u);
  EXPECT_EQ(v.service_pack_major, 1u);
  o.SetOsOverride(nullptr);
  EXPECT_EQ(o.GetOsVersion().major, 6u);
}

TEST(SetupOptions, InstanceNameByProgramName) {
  zel::test::TempRoot root;
  struct Case {
    const char16_t* path;
    bool removal;
    std::u16string want;
  } cases[] = {
      {u"/media/DriverWizard", false, kInstanceIdentifier},
      {u"/media/driverwizard.exe", false, kInstanceIdentifier},
      {u"/media/Driver", false, kInstanceIdentifier},
      {u"/media/DriverWizard64", false, std::u16string(u"DriverWizard64") + kInstanceIdentifier},
      {u"/media/Setup", false, std::u16string(u"Setup") + kInstanceIdentifier},
      {u"/media/Setup", true, kInstanceIdentifier},
  };
  for (const Case& c : cases) {
    CSetupOptions o;
    if (c.removal) o.switch_flags |= kSwR;
    o.SetUpPaths(nullptr, c.path);
    EXPECT_EQ(o.instance_name, c.want);
    EXPECT_EQ(std::u16string(kInstanceIdentifier).size(), 32u);
    EXPECT_EQ(o.program_folder, u"/media");
    EXPECT_FALSE(o.work_folder.empty());
    EXPECT_FALSE(o.common_appdata.empty());
    EXPECT_FALSE(o.printer_driver_folder.empty());
    EXPECT_FALSE(o.color_folder.empty());
  }
}

}  // namespace
}  // namespace driverwizard
