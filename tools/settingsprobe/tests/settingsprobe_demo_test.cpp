// settingsprobe against the printer that scripts/demo's manifest installs
// with zeldrv on a staged root: the staged library's exports by name, the
// driver-data verbs on an application record of 1184 bytes naming model
// "QM-8200" and printer "QM-8200 Photos", each changed record read by
// zeldevmode.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "testsupport/child.h"
#include "testsupport/devmode_fields.h"
#include "testsupport/staged_root.h"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

// Writes the value's low byte first: 988 (0x03DC) in 2 bytes gives DC 03. The string must already
// reach offset + bytes, since nothing is appended, and bytes may be at most 4, the width of value.
void Put(std::string& r, std::size_t offset, std::size_t bytes, std::uint32_t value) {
  for (std::size_t i = 0; i < bytes; ++i) r[offset + i] = static_cast<char>(value >> (8 * i));
}

class DemoProbeTest : public ::testing::Test {
 protected:
  // Runs anew for each test, on a staged root of its own, so changes made by one test don't reach
  // the next. A failed assertion here keeps the test body from running.
  void SetUp() override {
    driver_ = root_.InstallFolder() / "Driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver_)) {
      const std::string name = e.path().filename().string();
      // The data file and the library have manifest entries of their own, so they are left out;
      // the other regular files become the comma-separated DependentFiles list.
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    // The demo's settings record: portrait 4x6, one copy, glossy, 360 dpi.
    std::string record(1208, '\0');
    // The two sizes at 68 and 70 add up to the whole record: 220 + 988 = 1208. Change one and the
    // other or the string's length must follow.
    Put(record, 68, 2, 220);
    Put(record, 70, 2, 988);
    Put(record, 76, 2, 1);
    // From here on the fields are what the tests later see as defaults or changes: orientation 1
    // at 76, paper 280 at 78, one copy at 86 and source 7 at 88. Media 257 follows at 196.
    Put(record, 78, 2, 280);
    Put(record, 86, 2, 1);
    Put(record, 88, 2, 7);
    Put(record, 90, 2, 1);
    Put(record, 196, 4, 257);
    Put(record, 784, 4, 360);
    Put(record, 788, 4, 360);
    Put(record, 808, 4, 2154);
    Put(record, 812, 4, 1440);
    // Must be written before the install, since the manifest names it in SettingsRecord.
    WriteFile(package / "photos.settings", record);
    WriteFile(package / "manifest.ini",
              "[Driver]\nName=QM-8200 Driver\nSource=" + driver_.string() +
                  "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\nConfigFile=libStudioDriverUi64.so\n"
                  "DependentFiles=" + dependent + "\n[Printer:QM-8200 Photos]\nPorts=" +
                  (root_.path() / "photos.out").string() + "\nSettingsRecord=photos.settings\n");
    std::string out;
    // The installer's output is added to the failure message, as the exit code alone wouldn't tell
    // which step failed.
    ASSERT_EQ(RunProcess({(BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()}, &out,
                         std::chrono::seconds(60)),
              0)
        << out;
  }

  // All verbs of one call run in one process on one record, so later verbs see what earlier ones
  // set. The expected exit code 0 means that the verbs were well formed; refusals by the library
  // show up in the returned lines, one per verb.
  std::vector<std::string> Probe(const std::vector<std::string>& verbs) {
    std::vector<std::string> args = {(BinDir() / "settingsprobe").string(), "--lib",
                                     (driver_ / "libStudioDriverUi64.so").string(), "nvdd", "--size", "1184",
                                     "--model", "QM-8200", "--printer", "QM-8200 Photos"};
    args.insert(args.end(), verbs.begin(), verbs.end());
    Child child(args);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine()) lines.push_back(*line);
    EXPECT_EQ(child.Wait(), 0);
    return lines;
  }

  // Values come back as text. Tests look them up with operator[], so a field the record doesn't
  // show gives an empty string and fails the comparison.
  std::map<std::string, std::string> Fields(const fs::path& file) { return zel::test::DevModeFieldsByName(file); }

  StagedRoot root_;
  fs::path driver_;
};

TEST_F(DemoProbeTest, TheStagedLibraryExportsTheDriverDataFunctions) {
  std::string out;
  ASSERT_EQ(RunProcess({"nm", "-D", "--defined-only", (driver_ / "libStudioDriverUi64.so").string()}, &out,
                       std::chrono::seconds(60)),
            0);
  // nm marks exported functions with T. The " T " in front and the newline behind force a match of
  // the full name, so a longer name that merely contains it doesn't count.
  for (const char* name : {"NVDD_Open", "NVDD_Close", "NVDD_GetOrgDevMode", "NVDD_GetDrivInfo", "NVDD_GetCmdLevel",
                           "NVDD_GetData", "NVDD_SetData", "NVDD_GetRange", "DevQueryPrintEx"})
    EXPECT_NE(out.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
  const std::vector<std::string> lines = Probe({"query"});
  EXPECT_EQ(lines, (std::vector<std::string>{"query: rc=1"}));
}

TEST_F(DemoProbeTest, TheDemoPrinterAnswersTheCommands) {
  const fs::path copies = root_.path() / "copies.bin", source = root_.path() / "source.bin";
  // The order matters: refused values are sent after accepted ones, and the two files capture the
  // record in between. "set 10 3" is saved, then 0 and 10000 are refused, and the second file must
  // still hold 3 copies.
  const std::vector<std::string> lines = Probe(
      {"org", "open", "set", "10", "3", "write", copies.string(), "set", "10", "0", "set", "10", "10000", "set",
       "20", "3", "range", "20", "range", "40", "set", "40", "701", "write", source.string(), "set", "30", "0", "0",
       "280", "get", "30", "set", "20", "2", "get", "30", "set", "203", "0", "0", "280", "24", "get", "213", "2",
       "701", "get", "1024", "2", "701", "get", "213", "7", "0", "get", "213", "6", "0", "set", "70", "1", "0",
       "257", "2", "set", "70", "0", "0", "0", "0", "level", "20", "level", "212", "level", "213", "level", "1024",
       "level", "0", "level", "211", "level", "214", "level", "1023", "get", "11", "close"});
  // One line per verb: 12 in the head, 3 checked singly and 17 in the tail. It is an assertion
  // because the indexes below would run past a shorter vector.
  ASSERT_EQ(lines.size(), 32u);
  const std::vector<std::string> expected_head = {
      "org: rc=1", "open: rc=0 handle=set", "set 10: rc=0", "write " + copies.string() + ": done",
      "set 10: rc=-2", "set 10: rc=-2", "set 20: rc=-2", "range 20: rc=-1 value=0",
      "range 40: rc=0 count=2 width=2 values=700,701", "set 40: rc=0", "write " + source.string() + ": done",
      "set 30: rc=0"};
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), expected_head);
  // The 4x6 paper's pairs swap in landscape.
  EXPECT_EQ(lines[12].rfind("get 30: rc=0 width=1016 length=1524 ", 0), 0u) << lines[12];
  // Paper 280 measures 1016 by 1524, which is 4 and 6 inches at 254 units each. Setting 20 to 2
  // turns the pair to 1524 by 1016. Only the start of each line is compared, so the printable area
  // and margins are left open.
  EXPECT_EQ(lines[13], "set 20: rc=0");
  EXPECT_EQ(lines[14].rfind("get 30: rc=0 width=1524 length=1016 ", 0), 0u) << lines[14];
  // The same name is asked for through 213 and 1024, and the reported size doubles from 128 to 256
  // with the wider characters. Kind 7 succeeds with an empty text while kind 6 is refused. The
  // level checks put unknown numbers next to known ones: 211 and 214 around 212 and 213, and 1023
  // below 1024.
  const std::vector<std::string> expected_tail = {
      "set 203: rc=-2",
      "get 213: rc=0 size=128 text=\"Lower Roll\"",
      "get 1024: rc=0 size=256 text=\"Lower Roll\"",
      "get 213: rc=0 size=128 text=\"\"",
      "get 213: rc=-2 size=0 text=\"\"",
      "set 70: rc=-2",
      "set 70: rc=0",
      "level 20: 1",
      "level 212: 2",
      "level 213: 2",
      "level 1024: 3",
      "level 0: -1",
      "level 211: -1",
      "level 214: -1",
      "level 1023: -1",
      "get 11: rc=-1 value=0",
      "close: rc=1"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.end()), expected_tail);

  // The first file was written right after "set 10 3". Text fields are shown in quotes, so the
  // expected device name includes them.
  auto fields = Fields(copies);
  EXPECT_EQ(fields["dmCopies"], "3");
  EXPECT_EQ(fields["dmDeviceName"], "\"QM-8200 Photos\"");
  // Written after the refused copies and after "set 40 701", so it shows both that the 3 copies
  // stayed and that the source changed.
  fields = Fields(source);
  EXPECT_EQ(fields["dmCopies"], "3");
  EXPECT_EQ(fields["dmDefaultSource"], "701");
}

TEST_F(DemoProbeTest, TheShippedPresetsAreCountedNamedAndApplied) {
  const fs::path first = root_.path() / "first.bin", fine = root_.path() / "fine.bin";
  const fs::path user = root_.path() / "mine.txt";
  // The list section maps the id 10000 to a section name, and that section describes the preset.
  // Paper 615 and media 262 are the values expected in the second DEVMODE below.
  WriteFile(user,
            "[PicPresetList]\n10000=Fine\n[Fine]\nPresetID=10000\nPresetName=\"8x10 Matte fine\"\nPresetType=1\n"
            "ColorSetting=1\nPaperID=615\nRollPaperHeight=0\nColorManagementMode=1\nSource=1\nMediaID=262\n"
            "SourceOption=1\nAutoCutMode=0\nPriority=40\n");
  // Started directly, as the Probe helper is fixed to the nvdd mode. "id 7" comes before the first
  // select to show that it needs no selection. "apply 3" is followed by a verb, so it gets
  // orientation 1, while "applyid 10000 2" passes 2.
  std::vector<std::string> args = {(BinDir() / "settingsprobe").string(), "--lib",
                                   (driver_ / "libStudioDriverUi64.so").string(), "preset", "--version", "2600",
                                   "--printer", "QM-8200 Photos", "id", "7", "select", "list", "apply", "3",
                                   "write", first.string(), "select", user.string(), "applyid", "10000", "2",
                                   "write", fine.string()};
  Child child(args);
  std::vector<std::string> lines;
  while (auto line = child.ReadLine()) lines.push_back(*line);
  ASSERT_EQ(child.Wait(), 0);
  // Indexes start at 0 and the shipped ids at 1, so index 3 is id 4, 5x7 Glossy. The second select
  // names the user file, and its one preset raises the count from 12 to 13.
  const std::vector<std::string> expected = {
      "bind: rc=0",
      "id 7: rc=0 name=6x8 Glossy",
      "select: rc=0 count=12",
      "preset 0: rc=0 id=1 name=4x6 Glossy",
      "preset 1: rc=0 id=2 name=4x6 Luster",
      "preset 2: rc=0 id=3 name=4x6 Matte",
      "preset 3: rc=0 id=4 name=5x7 Glossy",
      "preset 4: rc=0 id=5 name=5x7 Luster",
      "preset 5: rc=0 id=6 name=5x7 Matte",
      "preset 6: rc=0 id=7 name=6x8 Glossy",
      "preset 7: rc=0 id=8 name=6x8 Luster",
      "preset 8: rc=0 id=9 name=6x8 Matte",
      "preset 9: rc=0 id=10 name=8x10 Glossy",
      "preset 10: rc=0 id=11 name=8x10 Luster",
      "preset 11: rc=0 id=12 name=8x10 Matte",
      "apply 3: rc=0",
      "write " + first.string() + ": done",
      "select: rc=0 count=13",
      "applyid 10000: rc=0",
      "write " + fine.string() + ": done"};
  EXPECT_EQ(lines, expected);
  // Paper 700 with media 257 proves that apply went by index: id 3 would have been 4x6 Matte.
  auto fields = Fields(first);
  EXPECT_EQ(fields["dmPaperSize"], "700") << "5x7";
  EXPECT_EQ(fields["dmMediaType"], "257 (0x00000101)") << "glossy";
  EXPECT_EQ(fields["dmOrientation"], "1");
  // The paper and media come from the user's file, and orientation 2 comes from the verb's last
  // argument, since the file sets none.
  fields = Fields(fine);
  EXPECT_EQ(fields["dmPaperSize"], "615") << "8x10";
  EXPECT_EQ(fields["dmMediaType"], "262 (0x00000106)") << "matte";
  EXPECT_EQ(fields["dmOrientation"], "2");
}

}  // namespace
}  // namespace zel::test
