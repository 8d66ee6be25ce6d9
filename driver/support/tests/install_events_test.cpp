// Helper-program argument vectors, the printer-data section, the feature
// values and the printer's registry key of the install and printer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/support/install_events.h"

namespace {

using namespace zel::drvui;

// An entry runs from its key to the next comma or the end of the list, in either order, and a
// trailing blank is kept. A missing key and an empty entry both give an empty string, so callers
// can't tell them apart.
TEST(InstallEvents, HelperListEntries) {
  struct Case {
    const char16_t* list;
    const char16_t* stamp;
    const char16_t* setup;
  } cases[] = {
      {u"Stamp:Stamp64,Setup:PrnSet64 ", u"Stamp64", u"PrnSet64 "},
      {u"Setup:PrnSet64,Stamp:Stamp64", u"Stamp64", u"PrnSet64"},
      {u"Stamp:Stamp64", u"Stamp64", u""},
      {u"", u"", u""},
      {u"Stamp:,Setup:", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HelperListEntry(c.list, u"Stamp:"), c.stamp);
    EXPECT_EQ(HelperListEntry(c.list, u"Setup:"), c.setup);
  }
}

TEST(InstallEvents, StampAndSetupPrograms) {
  const std::u16string list = u"Stamp:Stamp64,Setup:PrnSet64";
  // Folder and program name are joined as they are, so the folder must end in its separator.
  EXPECT_EQ(StampProgramArguments(u"/drv/", list, u"/win/system32"),
            (Arguments{u"/drv/Stamp64", u"/win/system32"}));
  EXPECT_EQ(SetupProgramArguments(u"/drv/", list, u"Studio A"), (Arguments{u"/drv/PrnSet64", u"Studio A", u"/s"}));
  // A list without "Setup:" starts no set-up program.
  EXPECT_TRUE(SetupProgramArguments(u"/drv/", u"Stamp:Stamp64", u"Studio A").empty());
  EXPECT_TRUE(StampProgramArguments(u"/drv/", u"Setup:PrnSet64", u"/win").empty());
  // The quoted printer name and its switch held 100 characters at most.
  EXPECT_FALSE(SetupProgramArguments(u"/drv/", list, std::u16string(94, u'p')).empty());
  // Two quotes, a blank and "/s" add five characters to the name: 94 makes 99 and passes, 95 makes
  // 100 and gives an empty vector.
  EXPECT_TRUE(SetupProgramArguments(u"/drv/", list, std::u16string(95, u'p')).empty());
}

TEST(InstallEvents, AgentAndSharingSwitches) {
  // The blank after the data file's path is part of the argument.
  EXPECT_EQ(AgentInstallArguments(u"/drv/SAInst", u"/drv/SA.dat"), (Arguments{u"/drv/SAInst", u"/IS:/drv/SA.dat "}));
  EXPECT_EQ(AgentRemoveArguments(u"/drv/SAInst", u"QM-8200", u"/drv/QM.ini"),
            (Arguments{u"/drv/SAInst", u"/RU:QM-8200", u"/V:/drv/QM.ini"}));
  EXPECT_EQ(AgentPrinterArguments(u"/drv/SAInst", u"/drv/SA.dat", u"Studio A"),
            (Arguments{u"/drv/SAInst", u"/IU:/drv/SA.dat", u"/P:Studio A"}));
  EXPECT_EQ(SharingProgramArguments(u"/s/Share", true, u"Studio A"), (Arguments{u"/s/Share", u"/IS", u"/PN:Studio A"}));
  EXPECT_EQ(SharingProgramArguments(u"/s/Share", false, u"Studio A"),
            (Arguments{u"/s/Share", u"/IR", u"/PN:Studio A"}));
  // A command line past 260 characters is not started.
  EXPECT_TRUE(SharingProgramArguments(u"/s/Share", true, std::u16string(260, u'p')).empty());
}

TEST(InstallEvents, SharingChangeReadsTheSharedBit) {
  // Arguments are the old and the new attributes. Bit 0x8 newly set gives 1, newly cleared 0, and
  // unchanged -1, whatever the other bits do.
  EXPECT_EQ(SharingChange(0x0, 0x8), 1);
  EXPECT_EQ(SharingChange(0x48, 0x40), 0);
  EXPECT_EQ(SharingChange(0x40, 0x41), -1);
  EXPECT_EQ(SharingChange(0x8, 0x9), -1);
}

TEST(InstallEvents, DriverDataSection) {
  std::vector<std::pair<std::u16string, std::u16string>> lines;
  // The length is given because the text holds NULs and would otherwise end at the first one. The
  // four strings with their NULs take 36 characters; the 37th is the closing NUL that ends the
  // list.
  const std::u16string section(u"Model=QM8200\0Mode=2\0NoEquals\0=empty\0", 37);
  ASSERT_EQ(ParseDriverDataSection(section, section.size(), &lines), DriverDataSection::kLines);
  // A string without "=" and one with nothing before it are both skipped.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, u"Model");
  EXPECT_EQ(lines[0].second, u"QM8200");
  EXPECT_EQ(lines[1].first, u"Mode");
  EXPECT_EQ(lines[1].second, u"2");
  EXPECT_EQ(ParseDriverDataSection(u"", 0, &lines), DriverDataSection::kEmpty);
  EXPECT_EQ(ParseDriverDataSection(u"Error", 5, &lines), DriverDataSection::kEmpty);
  // A section that fills the buffer writes nothing.
  const std::u16string full(32766, u'a');
  EXPECT_EQ(ParseDriverDataSection(full, full.size(), &lines), DriverDataSection::kTooLarge);
  // The vector still held two lines from the first call, so the parser must clear it even when it
  // stores nothing.
  EXPECT_TRUE(lines.empty());
}

TEST(InstallEvents, PlatenAndCutterValues) {
  // For the platen, 0x10 counts 1 and 0x40 counts 2, so 0x50 gives 3; another non-zero word gives
  // 0, and zero gives -1. For the cutter, 0x20 gives 1 and wins over 0x10, which gives 0, as 0x70
  // shows; with neither bit it is -1.
  struct Case {
    std::uint32_t word;
    int platen;
    int cutter;
  } cases[] = {
      {0x0, -1, -1}, {0x8, 0, -1}, {0x10, 1, 0}, {0x20, 0, 1}, {0x40, 2, -1}, {0x50, 3, 0}, {0x70, 3, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlatenInfo(c.word), c.platen) << c.word;
    EXPECT_EQ(CutterInfo(c.word), c.cutter) << c.word;
  }
}

TEST(InstallEvents, PrinterRegistryKeyWritesBackslashesAsCommas) {
  // A backslash separates registry keys, so a share name left as it is would spread over several
  // nested keys. Only those in the printer's name change; the path's own stay.
  EXPECT_EQ(PrinterRegistryKey(u"QM-8200", u"\\\\lab\\Studio A"),
            u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\,,lab,Studio A");
}

}  // namespace
