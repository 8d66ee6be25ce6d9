// The printer events through the spooler harness: sharing a printer starts
// the status software's two sharing programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/settings/data.h"
#include "driver/support/install_events.h"
#include "driver/support/status_storage.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
using zel::spoolharness::SpoolHarness;

struct AttributesInfo {
  std::uint32_t size;
  std::uint32_t old_attributes;
  std::uint32_t new_attributes;
};

class PrinterEventsTest : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    if (HasFatalFailure()) return;
    DataFileLines("NBPPrgSrvI=ShareSrv.exe\nNBPNBAPISrvI=ApiSrv.exe\n");
    const fs::path status = zel::ToUtf8(zel::drvui::StatusSoftwareFolder());
    fs::create_directories(status);
    for (const char* name : {"ShareSrv.exe", "ApiSrv.exe"})
      fs::copy_file(zel::test::BinDir() / "StatusRecorder", status / name, fs::copy_options::overwrite_existing);
    fs::copy_file(zel::test::LibDir() / "libStudioDriverUi64.so", package_.folder / "libStudioDriverUi64.so",
                  fs::copy_options::overwrite_existing);
    data_.reset();
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }

  int AttributesChanged(std::uint32_t old_attributes, std::uint32_t new_attributes) {
    AttributesInfo info{sizeof(AttributesInfo), old_attributes, new_attributes};
    return harness_.exports().printer_event(u"Queue", 7, 0, &info);
  }

  // The argument lines of every recorded start, once ends starts ended.
  std::vector<std::string> Recorded(std::size_t ends) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      const auto lines = LogLines("StatusRecorder.log");
      const auto n = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "end"));
      if (n >= ends || std::chrono::steady_clock::now() > deadline) {
        std::vector<std::string> args;
        for (const auto& l : lines)
          if (l.rfind("arg ", 0) == 0) args.push_back(l.substr(l.find(' ', 4) + 1));
        return args;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  SpoolHarness harness_;
};

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(PrinterEventsTest, SharingStartsBothSharingPrograms) {
  const std::string folder = zel::ToUtf8(zel::drvui::StatusSoftwareFolder());
  EXPECT_EQ(AttributesChanged(0x40, 0x48), 1);
  EXPECT_EQ(Sorted(Recorded(2)), Sorted({folder + "ApiSrv.exe", "/IS", "/PN:Queue", folder + "ShareSrv.exe", "/IS",
                                         "/PN:Queue"}));
}

TEST_F(PrinterEventsTest, UnsharingStartsThemWithTheRemoveSwitch) {
  EXPECT_EQ(AttributesChanged(0x48, 0x40), 1);
  const auto args = Recorded(2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IR"), 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IS"), 0);
}

TEST_F(PrinterEventsTest, OtherAttributeChangesStartNothing) {
  EXPECT_EQ(AttributesChanged(0x40, 0x41), 1);
  EXPECT_EQ(AttributesChanged(0x48, 0x49), 1);
  // The sharing programs would have started by now; a later share shows
  // only its own two starts.
  EXPECT_EQ(AttributesChanged(0x41, 0x49), 1);
  const auto args = Recorded(2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IS"), 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IR"), 0);
}

// The flag lives in the pre-install file of the model's data folder.
class DefaultPrinterTest : public PrinterEventsTest {
 protected:
  fs::path PreInstallFile() const { return zel::ProgramDataFolder() / "NORVO" / "QM-8200" / "PreInstall.DAT"; }
  void WriteFlag(int flag) {
    fs::create_directories(PreInstallFile().parent_path());
    zel::test::WriteFile(PreInstallFile(), "[PreInstall]\nDefaultPrinter=" + std::to_string(flag) + "\n");
  }
  std::string FileText() const { return zel::test::ReadFile(PreInstallFile()); }
  int Event(int event) { return harness_.exports().printer_event(u"Queue", event, 0, nullptr); }
};

TEST_F(DefaultPrinterTest, DeletionRaisesTheFlagAndTheNextPrinterBecomesTheDefault) {
  WriteFlag(0);
  std::u16string before;
  zel::spooler::GetDefaultPrinter(&before);
  EXPECT_EQ(Event(4), 1);
  EXPECT_NE(FileText().find("DefaultPrinter=1"), std::string::npos) << FileText();
  std::u16string name;
  EXPECT_EQ(zel::spooler::GetDefaultPrinter(&name) ? name : u"", before);
  EXPECT_EQ(Event(3), 1);
  ASSERT_TRUE(zel::spooler::GetDefaultPrinter(&name));
  EXPECT_EQ(name, u"Queue");
  EXPECT_NE(FileText().find("DefaultPrinter=0"), std::string::npos) << FileText();
}

TEST_F(DefaultPrinterTest, InitialisationWithTheFlagClearLeavesTheDefault) {
  WriteFlag(0);
  EXPECT_EQ(Event(3), 1);
  std::u16string name;
  EXPECT_FALSE(zel::spooler::GetDefaultPrinter(&name) && name == u"Queue");
  // A raised flag is not raised again by a second deletion.
  WriteFlag(2);
  EXPECT_EQ(Event(4), 1);
  EXPECT_NE(FileText().find("DefaultPrinter=2"), std::string::npos) << FileText();
}

TEST_F(DefaultPrinterTest, WithoutThePreInstallFileTheStoredValueHoldsTheFlag) {
  fs::remove(PreInstallFile());
  std::unique_ptr<CData> settings(CData::Create(nullptr, package_.printer, u"Queue", u"QM-8200"));
  ASSERT_NE(settings, nullptr);
  std::int32_t flag = 0;
  ASSERT_EQ(SetStoredValue(settings.get(), nullptr, nullptr, 264, 4, &flag, sizeof flag, 0), 1);
  EXPECT_EQ(Event(4), 1);
  std::uint32_t type = 0;
  std::uint32_t size = sizeof flag;
  ASSERT_EQ(GetStoredValue(settings.get(), nullptr, nullptr, 264, &type, &flag, &size, 0), 1);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Event(3), 1);
  std::u16string name;
  ASSERT_TRUE(zel::spooler::GetDefaultPrinter(&name));
  EXPECT_EQ(name, u"Queue");
  size = sizeof flag;
  ASSERT_EQ(GetStoredValue(settings.get(), nullptr, nullptr, 264, &type, &flag, &size, 0), 1);
  EXPECT_EQ(flag, 0);
}

}  // namespace
