// Printer initialisation, connection and upgrade through the spooler
// harness: the printer's registry key and stored paths, the model's values,
// the usage-data notification, the elevation policy and the default-settings
// file; the attribute change heard through the spooler's hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "driver/settings/tests/status_fixture.h"
#include "driver/support/install_events.h"
#include "driver/support/status_storage.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/spool_harness.h"

namespace {

namespace fs = std::filesystem;
namespace reg = zel::reg;
using zel::spoolharness::SpoolHarness;

// A key under SOFTWARE can exist separately in the 64-bit and the 32-bit registry view, so the
// helpers and checks below go through both view flags in turn.
constexpr std::uint32_t kViews[] = {reg::kKeyWow64_64, reg::kKeyWow64_32};

// Tells whether the key can be opened for reading in the one view given. Any error counts as
// absent, and the handle is closed again, so a check leaves nothing open.
bool KeyIn(const std::u16string& path, std::uint32_t view) {
  reg::HKey key = 0;
  if (reg::RegOpenKeyEx(reg::kLocalMachine, path.c_str(), 0, reg::kKeyRead | view, &key) != 0) return false;
  reg::RegCloseKey(key);
  return true;
}

// Deletes a key with all its subkeys in both views. RegDeleteKeyEx refuses a key that still has
// subkeys, so the children go first, by recursion. A view without the key is skipped, which makes
// the call harmless on a path that does not exist.
void RemoveTree(const std::u16string& path) {
  for (const std::uint32_t view : kViews) {
    reg::HKey key = 0;
    if (reg::RegOpenKeyEx(reg::kLocalMachine, path.c_str(), 0, reg::kKeyAllAccess | view, &key) != 0) continue;
    // The names are collected before anything is deleted: removing subkeys during the enumeration
    // would shift the indexes and skip some of them.
    std::vector<std::u16string> names;
    for (std::uint32_t i = 0;; ++i) {
      char16_t name[260] = {};
      // Set anew on each pass, because RegEnumKeyEx replaces the buffer's size with the length of
      // the name it returned.
      std::uint32_t length = 260;
      if (reg::RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
      names.emplace_back(name);
    }
    reg::RegCloseKey(key);
    // The recursive call clears the child in both views, so the pass over the second view finds
    // just the children that existed in that view alone.
    for (const auto& n : names) RemoveTree(path + u"\\" + n);
    reg::RegDeleteKeyEx(reg::kLocalMachine, path.c_str(), view, 0);
  }
}

class PrinterDataTest : public zel::test::StatusFixture {
 protected:
  void SetUp() override {
    StatusFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function only; without this check the
    // set-up would go on with a half-made package.
    if (HasFatalFailure()) return;
    LinkIntoPackage("libStudioDriverUi64.so");
    ASSERT_TRUE(harness_.Open(u"Queue")) << harness_.error();
  }

  void Key(const std::u16string& key, const std::u16string& value) {
    ASSERT_TRUE(zel::ProfileWrite(package_.data_file, u"User Mode Printer Driver Information", &key, &value));
  }
  // Reads a stored text, or gives "(none)" when the read does not answer 1, so that tests can
  // compare a missing value like any other. The size goes in as bytes, 520 for the 260 characters.
  std::u16string StoredText(std::uint32_t id, int kind = 0) {
    char16_t text[260] = {};
    std::uint32_t type = 0;
    std::uint32_t size = sizeof text;
    if (GetStoredValue(data_.get(), nullptr, nullptr, id, &type, text, &size, kind) != 1) return u"(none)";
    return text;
  }
  // Reads a stored 32-bit number into a wider signed type, so -1 for a missing value cannot be
  // mistaken for a stored one: 0xFFFFFFFF comes back as 4294967295.
  std::int64_t StoredNumber(std::uint32_t id, int kind = 0) {
    std::uint32_t value = 0;
    std::uint32_t type = 0;
    std::uint32_t size = sizeof value;
    if (GetStoredValue(data_.get(), nullptr, nullptr, id, &type, &value, &size, kind) != 1) return -1;
    return value;
  }
  // Stores a text as type 1, a registry string. The size is in bytes and takes in the terminating
  // zero: the 11 characters of "/stale/temp" give (11 + 1) * 2 = 24.
  void StoreText(std::uint32_t id, const std::u16string& text) {
    ASSERT_EQ(SetStoredValue(data_.get(), nullptr, nullptr, id, 1, text.c_str(),
                             static_cast<std::uint32_t>((text.size() + 1) * 2), 0),
              1);
  }
  // Counts the notifications by their access mask text in the log. The log is not emptied between
  // events, so the number is the total since the test began, not that of the last event.
  std::size_t UsageNotifications() const {
    const std::string log = zel::test::ReadFile(zel::EventLogFolder() / "UsageData.log");
    std::size_t n = 0;
    for (std::size_t at = log.find("access mask 0x20006"); at != std::string::npos;
         at = log.find("access mask 0x20006", at + 1))
      ++n;
    return n;
  }

  SpoolHarness harness_;
};

TEST_F(PrinterDataTest, InitialisationMakesThePrinterKeyAndTheStoredPaths) {
  // The key is removed first, so finding it after the event proves that the event made it.
  RemoveTree(u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Queue");
  Key(u"YPFRES", u"Colour.ypf");
  // A stale temporary path and a files path outside the model's folder.
  StoreText(103, u"/stale/temp");
  StoreText(105, u"/elsewhere/");
  // The event numbers are the spooler's: 3 is initialisation, 1 a new connection and 4 deletion.
  EXPECT_EQ(harness_.PrinterEvent(3), 1);
  for (const std::uint32_t view : kViews)
    EXPECT_TRUE(KeyIn(u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\Queue", view)) << view;
  const std::string files = (zel::ProgramDataFolder() / "NORVO" / "QM-8200").string() + "/";
  EXPECT_EQ(zel::ToUtf8(StoredText(105)), files);
  EXPECT_TRUE(fs::is_directory(files));
  EXPECT_EQ(StoredText(103), u"(none)");
  const std::string ypf = zel::ToUtf8(package_.folder.u16string()) + "/Colour.ypf";
  // The resource file's full path is stored under the same id for both kinds 1 and 2.
  EXPECT_EQ(zel::ToUtf8(StoredText(126, 1)), ypf);
  EXPECT_EQ(zel::ToUtf8(StoredText(126, 2)), ypf);
  EXPECT_EQ(UsageNotifications(), 1u);
}

TEST_F(PrinterDataTest, ConnectionRefreshesThemToo) {
  StoreText(105, u"/elsewhere/");
  EXPECT_EQ(harness_.PrinterEvent(1), 1);
  EXPECT_EQ(zel::ToUtf8(StoredText(105)), (zel::ProgramDataFolder() / "NORVO" / "QM-8200").string() + "/");
  EXPECT_EQ(UsageNotifications(), 1u);
  // Deletion does neither.
  EXPECT_EQ(harness_.PrinterEvent(4), 1);
  // The count is a running total, so a second 1 means that event 4 logged nothing.
  EXPECT_EQ(UsageNotifications(), 1u);
}

// The first two members are lines of the model's description, the third the number expected under
// id 265 after initialisation; 7 there means the value was left alone.
struct DuplexCase {
  const char* kinds;
  const char* word32;
  std::int64_t expected;
};

TEST_F(PrinterDataTest, DuplexValueFollowsThePaperKindsAndTheModelWord) {
  const DuplexCase cases[] = {
      {"kind: 0:u32=2\n", "dat 32 u32 = 0x20\n", 1},
      {"kind: 0:u32=3\n", "dat 32 u32 = 0x0\n", 0},
      {"kind: 0:u32=1\n", "dat 32 u32 = 0x20\n", 7},
  };
  for (const auto& c : cases) {
    UseModel(std::string(c.word32) + "A: 0:s16=1\npaper: 0:s16=1\nsource: 0:s16=0\n" + c.kinds);
    ASSERT_FALSE(HasFatalFailure());
    // The value is seeded with 7 before each event, which tells "written" from "not touched". Kind
    // 2 with bit 0x20 set turns it into 1, kind 3 without the bit into 0, and kind 1 leaves the 7
    // although the bit is set.
    const std::uint32_t unset = 7;
    ASSERT_EQ(SetStoredValue(data_.get(), nullptr, nullptr, 265, 4, &unset, sizeof unset, 2), 1);
    EXPECT_EQ(harness_.PrinterEvent(3), 1);
    EXPECT_EQ(StoredNumber(265, 2), c.expected) << c.kinds << c.word32;
  }
}

TEST_F(PrinterDataTest, TheCommonTailRegistersBothProgramsAndAppliesTheDefaultSettingsFile) {
  const std::u16string policy = u"SOFTWARE\\Microsoft\\Internet Explorer\\Low Rights\\ElevationPolicy";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, policy), zel::RegResult::Ok);
  // The default-settings file: first word 1, the monitor setting at 8.
  std::string blob(CData::kInstallBlobSize, '\0');
  // Setting the low byte is enough, as the numbers are little-endian and the rest of the blob is
  // zero.
  blob[0] = 1;
  blob[8] = 3;
  zel::test::WriteFile(package_.folder / "Default.dev", blob);
  Key(u"DevFileI", u"Default.dev");
  EXPECT_EQ(harness_.PrinterEvent(3), 1);
  std::vector<std::u16string> keys;
  ASSERT_EQ(zel::RegListSubKeys(zel::RegHive::LocalMachine, policy, &keys), zel::RegResult::Ok);
  EXPECT_EQ(keys.size(), 2u);
  EXPECT_EQ(StoredNumber(151), 3);
  // A file whose first word is not 1 is not applied.
  blob[0] = 2;
  // The setting changes along with the first word: had this file been applied, the stored number
  // would read 5 and not the earlier 3.
  blob[8] = 5;
  zel::test::WriteFile(package_.folder / "Default.dev", blob);
  EXPECT_EQ(harness_.PrinterEvent(1), 1);
  EXPECT_EQ(StoredNumber(151), 3);
  ASSERT_EQ(zel::RegListSubKeys(zel::RegHive::LocalMachine, policy, &keys), zel::RegResult::Ok);
  EXPECT_EQ(keys.size(), 2u) << "registered once";
}

TEST_F(PrinterDataTest, UpgradeFailsWhenThePrinterDataCannotBeRefreshed) {
  zel::spooler::PrinterInfo printer_info;
  ASSERT_TRUE(zel::spooler::GetPrinter(harness_.printer(), 2, &printer_info));
  // A record of the public part alone: 220 bytes, with that size in the word at offset 68 and no
  // driver part behind it. A successful upgrade would enlarge it, so its length shows below
  // whether the upgrade touched it.
  printer_info.devmode.assign(220, 0);
  printer_info.devmode[68] = 220;
  ASSERT_TRUE(zel::spooler::SetPrinter(harness_.printer(), 2, printer_info));
  // The printer's driver no longer installed: its information cannot be read.
  const std::u16string key = u"DriverName";
  const std::u16string gone = u"QM-0000";
  // The name is changed in the printer's own file, behind the spooler interface, so the printer
  // stays open while its driver can no longer be found.
  ASSERT_TRUE(zel::ProfileWrite(zel::SpoolFolder() / "printers" / "Queue" / "printer.ini", u"Printer", &key, &gone));
  EXPECT_EQ(harness_.UpgradePrinter(), 0);
  ASSERT_TRUE(zel::spooler::GetPrinter(harness_.printer(), 2, &printer_info));
  // A failed upgrade leaves no half-done work: the record keeps its old length and the feature
  // value is not stored.
  EXPECT_EQ(printer_info.devmode.size(), 220u);
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;
  EXPECT_NE(zel::spooler::GetPrinterData(package_.printer, u"CBT Enable", &type, &data), 0u);
}

// Adds nothing to the fixture; it gives the hook test a suite name of its own.
class AttributeHookTest : public PrinterDataTest {};

TEST_F(AttributeHookTest, SharingThroughTheSpoolerRaisesTheAttributeEvent) {
  DataFileLines("NBPPrgSrvI=ShareSrv.exe\nNBPNBAPISrvI=ApiSrv.exe\n");
  const fs::path status = zel::ToUtf8(zel::drvui::StatusSoftwareFolder());
  fs::create_directories(status);
  for (const char* name : {"ShareSrv.exe", "ApiSrv.exe"})
    fs::copy_file(zel::test::BinDir() / "StatusRecorder", status / name, fs::copy_options::overwrite_existing);
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(harness_.printer(), 2, &info));
  // The watch has to be on before the attributes change, since the answer read below comes from
  // the driver's call during that change.
  harness_.WatchAttributes(true);
  // Bit 0x8 is the shared attribute. It is added to the attributes just read, so that sharing is
  // the one thing that changes.
  ASSERT_TRUE(zel::spooler::SetPrinterAttributes(harness_.printer(), info.attributes | 0x8));
  EXPECT_EQ(harness_.LastAttributeAnswer(), 1);
  const auto args = Recorded(2);
  // One switch and one printer name for each of the two programs.
  EXPECT_EQ(std::count(args.begin(), args.end(), "/IS"), 2);
  EXPECT_EQ(std::count(args.begin(), args.end(), "/PN:Queue"), 2);
  harness_.WatchAttributes(false);
}

}  // namespace
