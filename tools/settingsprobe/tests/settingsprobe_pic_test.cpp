// settingsprobe's settings-instance verbs against the printer that
// scripts/demo's manifest installs with zeldrv on a staged root: the probe
// loads the user-interface module the printer's driver names, as an
// outside application does, and prints every answer and record.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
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

class PicProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = root_.InstallFolder() / "Driver";
    std::string dependent;
    for (const auto& e : fs::directory_iterator(driver_)) {
      const std::string name = e.path().filename().string();
      if (!e.is_regular_file() || name == "QM8200.ini" || name == "libStudioDriverUi64.so") continue;
      dependent += (dependent.empty() ? "" : ",") + name;
    }
    const fs::path package = root_.path() / "driver-package";
    fs::create_directories(package);
    WriteFile(package / "manifest.ini",
              "[Driver]\nName=QM-8200 Driver\nSource=" + driver_.string() +
                  "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\nConfigFile=libStudioDriverUi64.so\n"
                  "DependentFiles=" + dependent + "\n[Printer:QM-8200 Photos]\nPorts=" +
                  (root_.path() / "photos.out").string() + "\n");
    std::string out;
    ASSERT_EQ(RunProcess({(BinDir() / "zeldrv").string(), "install", (package / "manifest.ini").string()}, &out,
                         std::chrono::seconds(60)),
              0)
        << out;
  }

  std::vector<std::string> Probe(const std::vector<std::string>& verbs, int exit_code = 0) {
    std::vector<std::string> args = {(BinDir() / "settingsprobe").string(), "pic"};
    args.insert(args.end(), verbs.begin(), verbs.end());
    Child child(args);
    std::vector<std::string> lines;
    while (auto line = child.ReadLine()) lines.push_back(*line);
    EXPECT_EQ(child.Wait(), exit_code);
    return lines;
  }

  // The lines of one verb's answer: its own line and the lines under it.
  static std::vector<std::string> Block(const std::vector<std::string>& lines, const std::string& head,
                                        int nth = 0) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].rfind(head, 0) != 0 || nth-- > 0) continue;
      out.push_back(lines[k]);
      while (++k < lines.size() && lines[k].rfind("  ", 0) == 0) out.push_back(lines[k]);
      break;
    }
    return out;
  }
  static std::string Find(const std::vector<std::string>& block, const std::string& head) {
    for (const auto& l : block)
      if (l.rfind(head, 0) == 0) return l;
    return "";
  }
  std::map<std::string, std::string> Fields(const fs::path& file) { return zel::test::DevModeFieldsByName(file); }
  std::string Diff(const fs::path& a, const fs::path& b) {
    std::string out;
    RunProcess({(BinDir() / "zeldevmode").string(), "diff", a.string(), b.string()}, &out, std::chrono::seconds(30));
    return out;
  }
  fs::path File(const std::string& name) const { return root_.path() / name; }
  static std::vector<std::uint8_t> Bytes(const fs::path& file) {
    const std::string s = ReadFile(file);
    return std::vector<std::uint8_t>(s.begin(), s.end());
  }
  static void Write(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
  }

  StagedRoot root_;
  fs::path driver_;
};

TEST_F(PicProbeTest, TheStagedLibraryExportsTheSettingsInterface) {
  std::string out;
  ASSERT_EQ(RunProcess({"nm", "-D", "--defined-only", (driver_ / "libStudioDriverUi64.so").string()}, &out,
                       std::chrono::seconds(60)),
            0);
  int found = 0;
  for (const char* name :
       {"PIC_CreateInstance", "PICPreset_CreateInstance", "PIC_DisposeInstance", "PIC_PrinterSpecifies",
        "PIC_PrinterSpecifiesW", "PIC_SetToDriver", "PIC_GetDevMode", "PIC_GetDevModeW", "PIC_SetDevMode",
        "PIC_SetDevModeW", "PIC_GetPrintingInfo", "PIC_GetPrintingInfoW", "PIC_PrintDialog", "PIC_SetData",
        "PIC_SetDataW", "PIC_GetData", "PIC_GetDataW", "PIC_GetRange", "PIC_GetRangeW", "PIC_GetString",
        "PIC_GetStringW", "PICPreset_PrinterSpecifies", "PICPreset_PrinterSpecifiesW", "PICPreset_SelectPreset",
        "PICPreset_SelectPresetW", "PICPreset_GetPresetOfIndex", "PICPreset_GetPresetOfIndexW",
        "PICPreset_SetPresetOfIndex", "PICPreset_GetPresetOfPresetID", "PICPreset_GetPresetOfPresetIDW",
        "PICPreset_SetPresetOfPresetID", "PIC_ExtendedCommand"}) {
    EXPECT_NE(out.find(std::string(" T ") + name + "\n"), std::string::npos) << name;
    ++found;
  }
  EXPECT_EQ(found, 32);
}

TEST_F(PicProbeTest, ThePrinterRecordByInterfaceVersion) {
  const auto lines = Probe({"create", "2600", "bind", "bind-ansi", "dispose", "create", "100", "bind", "bind-ansi"});
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "create 2600: rc=0 kind=1 state=set");
  EXPECT_EQ(lines[1],
            "bind: rc=0 version=3 kind=1 variant=1 table-flag=0 model=8200 table=set model-flag=0 profile-media=0 "
            "capability=0x0 interface=0x1a");
  EXPECT_EQ(lines[2],
            "bind-ansi: rc=0 version=3 kind=1 model=8200 table=set interface=0x1a set56-119=0 set128-143=0 "
            "written-past=0");
  EXPECT_EQ(lines[3], "dispose: kind=0 state=null");
  EXPECT_EQ(lines[5],
            "bind: rc=0 version=3 kind=1 variant=1 table-flag=0 model=8200 table=none model-flag=0 profile-media=0 "
            "capability=0x0 interface=0x0");
  EXPECT_EQ(lines[6].find("interface=0x0 set56-119=0 set128-143=0 written-past=0") != std::string::npos &&
                lines[6].find("table=none") != std::string::npos,
            true)
      << lines[6];
}

TEST_F(PicProbeTest, RangesSettingsAndTheDriversRecord) {
  const fs::path before = File("before.dm"), after = File("after.dm");
  const auto lines = Probe({"create", "2600", "bind", "range", "devmode-out", before.string(), "set",
                            "6=3,7=2,2=615,9=262", "get", "to-driver", "get", "devmode-out", after.string()});
  const auto range = Block(lines, "range:");
  ASSERT_FALSE(range.empty());
  EXPECT_EQ(range[0], "range: rc=0");
  EXPECT_EQ(Find(range, "  item 1:"), "  item 1: changed=1 count=2 mask=0x0 values=700,701");
  EXPECT_EQ(Find(range, "  item 9:"), "  item 9: changed=1 count=6 mask=0x0 values=257,260,262,264,271,276");
  EXPECT_EQ(Find(range, "  item 10:"), "  item 10: changed=1 count=2 mask=0x0 values=1,2");
  // The shipped papers with their sizes in 0.1 mm, and the user-defined
  // size with the smallest custom size.
  EXPECT_EQ(Find(range, "  item 2:"),
            "  item 2: changed=1 count=7 mask=0x0 values=280[1016x1524],700[1270x1778],701[1524x2032],"
            "615[2032x2540],9[2100x2970],1[2159x2794],256[1270x1016]");

  EXPECT_EQ(Find(lines, "set:"), "set: rc=0 message=\"\"");
  for (int nth : {0, 1}) {
    SCOPED_TRACE(nth);
    const auto data = Block(lines, "get:", nth);
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data[0], "get: rc=0");
    EXPECT_EQ(Find(data, "  item 6:").rfind("  item 6: value=3 apply=0 keep=0 attributes=0x0 status=0 ", 0), 0u);
    EXPECT_EQ(Find(data, "  item 7:").rfind("  item 7: value=2 apply=0 keep=0 attributes=0x0 status=0 ", 0), 0u);
    EXPECT_EQ(Find(data, "  item 2:").rfind("  item 2: value=615 apply=0 keep=0 attributes=0x0 status=0 ", 0), 0u);
    EXPECT_EQ(Find(data, "  item 9:").rfind("  item 9: value=262 apply=0 keep=0 attributes=0x0 status=0 ", 0), 0u);
  }
  EXPECT_EQ(Find(lines, "to-driver:"), "to-driver: rc=0");
  auto fields = Fields(after);
  EXPECT_EQ(fields["dmCopies"], "3");
  EXPECT_EQ(fields["dmOrientation"], "2");
  // 8x10 is paper 615 and Matte media 262 in QM8200.model.
  EXPECT_EQ(fields["dmPaperSize"], "615");
  EXPECT_EQ(fields["dmMediaType"], "262 (0x00000106)");
  EXPECT_EQ(fields["dmDeviceName"], "\"QM-8200 Photos\"");
  fields = Fields(before);
  EXPECT_EQ(fields["dmCopies"], "1");
}

TEST_F(PicProbeTest, ARefusedRecordChangesNothing) {
  const fs::path before = File("before.dm"), after = File("after.dm"), unapplied = File("unapplied.dm");
  const auto lines = Probe({"create", "2600", "bind", "set", "6=2", "get", "devmode-out", before.string(), "set",
                            "6=10000,7=2", "get", "devmode-out", after.string(), "set", "6=3/0",
                            "devmode-out", unapplied.string()});
  EXPECT_EQ(Find(lines, "set:"), "set: rc=0 message=\"\"");
  const auto first = Block(lines, "get:", 0), second = Block(lines, "get:", 1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first, second);
  int refused = 0;
  for (const auto& l : lines) refused += l == "set: rc=5 message=\"\"";
  EXPECT_EQ(refused, 2) << "copies 10000, and a record without an apply field";
  EXPECT_EQ(Diff(before, after), "");
  EXPECT_EQ(Diff(before, unapplied), "");
  EXPECT_EQ(Fields(after)["dmCopies"], "2");
  EXPECT_EQ(Fields(after)["dmOrientation"], "1");
}

TEST_F(PicProbeTest, ResultCodes) {
  const auto lines =
      Probe({"create", "150", "bind", "dispose", "create", "2600", "get-ansi", "preset-set", "0", "1", "bind",
             "string", "6", "1", "string", "4", "-1", "string", "4", "2", "string", "2", "615", "string", "2",
             "9999", "dispose", "dispose", "create", "0", "command", "6", "1024", "null", "command", "1", "2064",
             "null"});
  const std::vector<std::string> expected = {
      "create 150: rc=0 kind=1 state=set",
      "bind: rc=14 version=0 kind=0 variant=0 table-flag=0 model=0 table=none model-flag=0 profile-media=0 "
      "capability=0x0 interface=0x0",
      "dispose: kind=0 state=null",
      "create 2600: rc=0 kind=1 state=set",
      "get-ansi: rc=8",
      "preset-set: rc=11",
      "bind: rc=0 version=3 kind=1 variant=1 table-flag=0 model=8200 table=set model-flag=0 profile-media=0 "
      "capability=0x0 interface=0x1a",
      "string 6 1: rc=5 text=\"\"",
      // The current quality is the first position, the normal mode of the
      // detailed selection; the second is the fixed standard class.
      "string 4 -1: rc=0 text=\"Standard\"",
      "string 4 2: rc=0 text=\"Standard\"",
      "string 2 615: rc=0 text=\"8x10\"",
      "string 2 9999: rc=5 text=\"\"",
      "dispose: kind=0 state=null",
      "dispose: kind=0 state=null",
      "create 0: rc=0 kind=1 state=set",
      "command 6: rc=5",
      "command 1: rc=14"};
  EXPECT_EQ(lines, expected);
}

// The ANSI form of a wide record: the two names narrowed, the ANSI public
// size, the rest as is.
std::vector<std::uint8_t> AnsiRecord(const std::vector<std::uint8_t>& wide) {
  std::vector<std::uint8_t> ansi(156 + (wide.size() - 220), 0);
  for (int k = 0; k < 32; ++k) ansi[k] = wide[2 * k];
  std::copy(wide.begin() + 64, wide.begin() + 102, ansi.begin() + 32);
  for (int k = 0; k < 32; ++k) ansi[70 + k] = wide[102 + 2 * k];
  std::copy(wide.begin() + 166, wide.end(), ansi.begin() + 102);
  const std::uint16_t size = 156;
  std::memcpy(ansi.data() + 36, &size, 2);
  return ansi;
}

// A command record: mode, the record's size field, the reserved bytes and
// the record.
std::vector<std::uint8_t> CommandRecord(std::size_t fixed, std::int64_t mode, const std::vector<std::uint8_t>& record,
                                        std::int64_t size_delta = 0) {
  std::vector<std::uint8_t> bytes(fixed, 0);
  const std::int64_t size = static_cast<std::int64_t>(record.size()) + size_delta;
  std::memcpy(bytes.data(), &mode, 8);
  std::memcpy(bytes.data() + 8, &size, 8);
  bytes.insert(bytes.end(), record.begin(), record.end());
  return bytes;
}

TEST_F(PicProbeTest, ExtendedCommands) {
  ASSERT_EQ(Probe({"create", "2600", "bind", "devmode-out", File("current.dm").string()}).size(), 3u);
  const auto wide = Bytes(File("current.dm"));
  ASSERT_EQ(wide.size(), 1208u);
  const auto ansi = AnsiRecord(wide);
  Write(File("c0.bin"), CommandRecord(1040, 1, ansi));
  Write(File("c0short.bin"), CommandRecord(1040, 1, ansi, -1));
  Write(File("c1.bin"), CommandRecord(2064, 0, wide));
  Write(File("c1short.bin"), CommandRecord(2064, 0, wide, -1));
  auto tag = [](std::int64_t kind) {
    std::vector<std::uint8_t> bytes(1032, 0);
    std::memcpy(bytes.data(), &kind, 8);
    return bytes;
  };
  Write(File("tag0.bin"), tag(0));
  Write(File("tag1.bin"), tag(1));
  Write(File("tag4.bin"), tag(4));
  Write(File("clear.bin"), std::vector<std::uint8_t>(1024, 0));
  const auto lines = Probe({"create", "2600", "bind", "command", "0", std::to_string(1040 + ansi.size()),
                            File("c0.bin").string(), "command", "0", "1040", File("c0short.bin").string(),
                            "command", "0", "1040", File("c0.bin").string(), "command", "1", "2064",
                            File("c1short.bin").string(), "command", "1", "2064", File("c1.bin").string(), "command",
                            "2", "1032", File("tag4.bin").string(), "command", "2", "1032",
                            File("tag0.bin").string(), "command", "2", "1032", File("tag1.bin").string(),
                            "devmode-out", File("tagged.dm").string(), "command", "5", "1024", "null", "command",
                            "5", "1024", File("clear.bin").string(), "devmode-out", File("cleared.dm").string()});
  const std::vector<std::string> expected = {
      "create 2600: rc=0 kind=1 state=set",
      "bind: rc=0 version=3 kind=1 variant=1 table-flag=0 model=8200 table=set model-flag=0 profile-media=0 "
      "capability=0x0 interface=0x1a",
      "command 0: rc=5",
      "command 0: rc=5",
      "command 0: rc=0",
      "command 1: rc=5",
      "command 1: rc=0",
      "command 2: rc=5",
      "command 2: rc=5",
      "command 2: rc=0",
      "devmode-out: rc=0 size=1208 tag=0x4e564253 file=written",
      "command 5: rc=5",
      "command 5: rc=0",
      "devmode-out: rc=0 size=1208 tag=0x0 file=written"};
  EXPECT_EQ(lines, expected);
  const auto tagged = Bytes(File("tagged.dm"));
  ASSERT_EQ(tagged.size(), 1208u);
  EXPECT_EQ(std::vector<std::uint8_t>(tagged.begin() + 952, tagged.begin() + 956),
            (std::vector<std::uint8_t>{0x53, 0x42, 0x56, 0x4E}));
}

}  // namespace
}  // namespace zel::test
