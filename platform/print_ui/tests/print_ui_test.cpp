// The print UI's commands on a private root: what they leave in the
// spooler's lists, the driver folder and the print UI's log.
#include "platform/print_ui/print_ui.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "platform/setupapi/driver_store.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/ui/resources/resources.h"
#include "testsupport/temp_root.h"

namespace zel::printui {
namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"libStudioDriverUi64.so", "QM8200.ini", "NVAUDF64.so", "NVLMW64.so",
                              "NVPRVUI64.so", "DriverUiText64.res", "DriverUiArt64.res", "QmRaster64.so",
                              "libOrderFiles64.so", "libSpoolRenderer64.so", "QM8200Presets.txt"};

// The package INF beside a file of each name it copies.
fs::path Package(const test::TempRoot& root) {
  const fs::path folder = root.path() / "media" / "Driver";
  fs::create_directories(folder);
  fs::copy_file((zel::test::SourceDir() / ZEL_SETUP_DATA).string() + "/QM8200/QM8200.inf", folder / "QM8200.inf");
  for (const char* f : kFiles) test::WriteFile(folder / f, std::string("file ") + f);
  return folder / "QM8200.inf";
}

std::vector<std::string> LogLines() {
  std::ifstream in(PrintUILog());
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

void RunCommand(const std::u16string& line) { PrintUIEntryW(nullptr, nullptr, line.c_str(), 0); }

fs::path DriverFolder() { return spooler::PrinterDriverDirectory() / "3"; }

// The same whether the driver's copies are forced to disk (by default) or
// not.
TEST(PrintUI, InstallDriverCopiesTheModelsFilesAndAddsTheDriver) {
  for (const char* setting : {"", "[Disk]\r\nFlushCopies=0\r\n"}) {
    SCOPED_TRACE(setting);
    test::TempRoot root;
    if (*setting) test::WriteFile(setupapi::DriverCopySettingsFile(), setting);
    const fs::path inf = Package(root);
    const std::u16string line = u"/ia /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\"";
    RunCommand(line);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{ToUtf8(line)}));
    spooler::DriverInfo d;
    ASSERT_TRUE(spooler::GetDriverByName(u"NORVO QM-8200", 3, &d));
    EXPECT_EQ(d.version, 3u);
    EXPECT_EQ(d.driver_path, (DriverFolder() / "libStudioDriverUi64.so").u16string());
    EXPECT_EQ(d.data_file, (DriverFolder() / "QM8200.ini").u16string());
    EXPECT_EQ(d.dependent_files.size(), std::size(kFiles) - 2);  // all but the driver and its data file
    for (const char* f : kFiles) EXPECT_EQ(test::ReadFile(DriverFolder() / f), std::string("file ") + f) << f;
  }
}

TEST(PrintUI, InstallPrinterMakesTheQueueAndKeepsAnInstalledDriverWithU) {
  test::TempRoot root;
  const fs::path inf = Package(root);
  ASSERT_TRUE(spooler::AddPort(u"QMPHOTOS", u"/dev/null"));
  RunCommand(u"/if /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\" /r \"QMPHOTOS\" /b \"QM-8200 Photos\"");
  auto printers = spooler::EnumPrinters();
  ASSERT_EQ(printers.size(), 1u);
  EXPECT_EQ(printers[0].name, u"QM-8200 Photos");
  EXPECT_EQ(printers[0].port_name, u"QMPHOTOS");
  EXPECT_EQ(printers[0].driver_name, u"NORVO QM-8200");
  EXPECT_EQ(printers[0].attributes & spooler::kAttributeLocal, spooler::kAttributeLocal);

  // With /u the installed driver stays as it is; without /b the queue takes the model's name.
  test::WriteFile(DriverFolder() / "QM8200.ini", "changed");
  RunCommand(u"/if /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\" /r \"QMPHOTOS\" /u");
  EXPECT_EQ(test::ReadFile(DriverFolder() / "QM8200.ini"), "changed");
  EXPECT_EQ(spooler::EnumPrinters().size(), 2u);
  EXPECT_EQ(spooler::EnumPrinters()[0].name, u"NORVO QM-8200");
  EXPECT_EQ(LogLines().size(), 2u);

  // A port the system does not have: no queue.
  RunCommand(u"/if /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\" /r \"USB001\" /b \"Other\" /u");
  EXPECT_EQ(spooler::EnumPrinters().size(), 2u);
  ASSERT_EQ(LogLines().size(), 4u);
  EXPECT_EQ(LogLines()[3], "  error: no such port");
}

TEST(PrintUI, DeleteDriverRemovesTheFilesNoOtherDriverNames) {
  test::TempRoot root;
  const fs::path inf = Package(root);
  RunCommand(u"/ia /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\"");
  // Another driver that shares one file.
  spooler::DriverInfo other;
  other.name = u"Other";
  other.driver_path = (DriverFolder() / "QmRaster64.so").u16string();
  other.data_file = other.driver_path;
  other.config_file = other.driver_path;
  ASSERT_TRUE(spooler::AddPrinterDriver(other));

  RunCommand(u"/dd /q /m \"NORVO QM-8200\" /K /v 4");  // not its version
  spooler::DriverInfo d;
  EXPECT_TRUE(spooler::GetDriverByName(u"NORVO QM-8200", 3, &d));
  RunCommand(u"/dd /q /m \"NORVO QM-8200\" /K /v 3");
  EXPECT_FALSE(spooler::GetDriverByName(u"NORVO QM-8200", 3, &d));
  for (const char* f : kFiles)
    EXPECT_EQ(fs::exists(DriverFolder() / f), std::string(f) == "QmRaster64.so") << f;
  RunCommand(u"/dd /q /m \"Other\" /h intel /v \"windows 2000\"");
  EXPECT_FALSE(fs::exists(DriverFolder() / "QmRaster64.so"));
  EXPECT_TRUE(spooler::EnumPrinterDrivers().empty());
}

TEST(PrintUI, ValuesWithAtSignsAndBadFragments) {
  test::TempRoot root;
  PrintUICommand c;
  std::u16string bad;
  ASSERT_TRUE(ParsePrintUICommand(u"/ia /q /m \"A\\@B \\x\" /f x.inf", &c, &bad));
  EXPECT_EQ(c.model.value_or(u"?"), u"A@B \\x");
  EXPECT_EQ(c.inf.value_or(u"?"), u"x.inf");
  // Quotes group and are dropped wherever they stand, as in a command line.
  ASSERT_TRUE(ParsePrintUICommand(u"/ia /m NORVO\" QM-8200\" /f \\\\pc1\\x\".inf\"", &c, &bad));
  EXPECT_EQ(c.model.value_or(u"?"), u"NORVO QM-8200");
  EXPECT_EQ(c.inf.value_or(u"?"), u"\\\\pc1\\x.inf");
  struct Case {
    const char16_t* line;
    const char16_t* bad;
  } cases[] = {{u"/ia /z", u"/z"}, {u"/ia /m", u"/m"}, {u"/ia \"/q\"", u"/q"}, {u"/ia /q extra", u"extra"}};
  for (const auto& k : cases) {
    EXPECT_FALSE(ParsePrintUICommand(k.line, &c, &bad)) << ToUtf8(k.line);
    EXPECT_EQ(bad, k.bad);
  }
  // A quote in a value ends it; the rest is fragments of its own, and the
  // command fails without a change.
  const fs::path inf = Package(root);
  RunCommand(u"/ia /q /m \"NORVO QM-8200\" /f \"" + inf.u16string() + u"\" /b \"x\" /dd\"");
  EXPECT_TRUE(spooler::EnumPrinterDrivers().empty());
  ASSERT_EQ(LogLines().size(), 2u);
  EXPECT_EQ(LogLines()[1].rfind("  error: unknown or incomplete fragment", 0), 0u);
}

TEST(PrintUI, ConnectionsAndTheBundle) {
  test::TempRoot root;
  spooler::PrinterInfo p;
  p.name = u"Studio";
  p.port_name = u"/dev/null";
  p.attributes = spooler::kAttributeLocal | spooler::kAttributeShared;
  p.share_name = u"Studio";
  ASSERT_TRUE(spooler::AddPrinter(p));
  RunCommand(u"/in /q /n \"\\\\pc1\\Studio\"");
  EXPECT_EQ(spooler::EnumPrinterConnections(), (std::vector<std::u16string>{u"\\\\pc1\\Studio"}));

  EXPECT_EQ(LoadPrintUI(), nullptr);
  fs::create_directories(SystemFolder());
  fs::copy_file(test::LibDir() / "printui.res", PrintUIBundle());
  void* module = LoadPrintUI();
  ASSERT_NE(module, nullptr);
  char16_t text[64];
  for (unsigned id : {kCopyPatternId, kCopyPatternIdBefore6}) {
    ASSERT_GT(ui::LoadStringW(static_cast<ui::HINSTANCE>(module), id, text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"%%s (Copy %d)");
  }
}

}  // namespace
}  // namespace zel::printui
