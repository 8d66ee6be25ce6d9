#include "services/printerinfowriter/create_printer_info.h"

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "common/file_utility.h"
#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/wait_for.h"

namespace fs = std::filesystem;

namespace {

constexpr char16_t kInstaller[] = u"Software\\Norvo\\Norvo QM-8200\\Installer";

void SetControlPC(bool control) {
  zel::RegSetValue(zel::RegHive::LocalMachine, kInstaller, u"InstallOption",
                   zel::RegValue::String(control ? u"11" : u"1"));
}

void AddQueue(const std::u16string& name, const std::u16string& driver, const std::u16string& port) {
  zel::spooler::PrinterInfo p;
  p.name = name;
  p.driver_name = driver;
  p.port_name = port;
  ASSERT_TRUE(zel::spooler::AddPrinter(p));
}

fs::path InfoFile() { return fs::path(zel::ToUtf8(CCreatePrinterInfo::FilePath())); }

std::u16string Value(const char16_t* key) {
  return zel::ProfileGet(InfoFile(), u"Printer", key).value_or(u"<missing>");
}

CCreatePrinterInfo Writer(long long now) {
  CCreatePrinterInfo::Options o;
  o.enum_wait = std::chrono::milliseconds(10);
  o.enum_tries = 3;
  o.now = [now] { return now; };
  return CCreatePrinterInfo(o);
}

TEST(PrinterInfoWriter, FirstStartWritesEveryKeyForTheFirstMatchingQueue) {
  zel::test::StagedRoot root;
  SetControlPC(false);
  AddQueue(u"A office", u"Some Other Driver", u"/dev/null");
  AddQueue(u"B QM-8200", u"print monitor for QM-8200 Photo", u"unix:/run/b.sock");
  AddQueue(u"C QM-8200", u"Print Monitor for QM-8200 Photo", u"unix:/run/c.sock");
  ASSERT_EQ(Writer(1700000000).Run(), 0);
  std::string raw = zel::test::ReadFile(InfoFile());
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Value(u"PrinterID"), u"1700000000");
  EXPECT_EQ(Value(u"SetupDate"), u"1700000000");
  EXPECT_EQ(Value(u"PrinterName"), u"QM-8200 Photo");
  EXPECT_EQ(Value(u"ModelName"), u"QM-8200 Photo");
  EXPECT_EQ(Value(u"DriverName"), u"B QM-8200");
  EXPECT_EQ(Value(u"IPAddress"), u"127.0.0.1");
  EXPECT_EQ(Value(u"SerialNo"), u"");
  EXPECT_EQ(Value(u"HasControlPC"), u"0");
  EXPECT_EQ(Value(u"USBPort"), u"unix:/run/b.sock");
  for (const char16_t* k : {u"MACAddress0", u"MACAddress5"}) EXPECT_NE(Value(k), u"<missing>");
  // Keys in the order they are written.
  auto keys = zel::ProfileKeys(InfoFile(), u"Printer");
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.front(), u"PrinterID");
  EXPECT_EQ(keys[5], u"SerialNo");
  EXPECT_EQ(keys.back(), u"SetupDate");
}

TEST(PrinterInfoWriter, ControlPCWritesNoPort) {
  zel::test::StagedRoot root;
  SetControlPC(true);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"unix:/q.sock");
  ASSERT_EQ(Writer(1700000000).Run(), 0);
  EXPECT_EQ(Value(u"HasControlPC"), u"1");
  EXPECT_EQ(Value(u"USBPort"), u"<missing>");
}

TEST(PrinterInfoWriter, LaterStartCompletesMissingValuesAndKeepsTheRest) {
  zel::test::StagedRoot root;
  SetControlPC(false);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"unix:/q.sock");
  ASSERT_EQ(Writer(1700000000).Run(), 0);
  // The print server stores the serial number; the port is lost.
  CZELFileUtility f(CCreatePrinterInfo::FilePath().c_str(), ZEL_FILE_READWRITEMODE, 0);
  ASSERT_EQ(f.WriteString(u"Printer", u"SerialNo", u"SN123456"), 0);
  ASSERT_EQ(f.WriteString(u"Printer", u"USBPort", u""), 0);
  ASSERT_EQ(Writer(1800000000).Run(), 0);
  EXPECT_EQ(Value(u"USBPort"), u"unix:/q.sock");
  EXPECT_EQ(Value(u"SerialNo"), u"SN123456");
  EXPECT_EQ(Value(u"PrinterID"), u"1700000000");
  EXPECT_EQ(Value(u"SetupDate"), u"1700000000");

  // Without a printer ID a new one is made; the other values stay.
  std::u16string key = u"PrinterID";
  zel::ProfileWrite(InfoFile(), u"Printer", &key, nullptr);
  ASSERT_EQ(Writer(1800000000).Run(), 0);
  EXPECT_EQ(Value(u"PrinterID"), u"1800000000");
  EXPECT_EQ(Value(u"SetupDate"), u"1700000000");
  EXPECT_EQ(Value(u"SerialNo"), u"SN123456");
}

// The print server may store the serial number while the service completes
// the file: the update changes only the values it made.
TEST(PrinterInfoWriter, SerialNumberStoredMeanwhileStays) {
  zel::test::StagedRoot root;
  SetControlPC(false);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"unix:/q.sock");
  ASSERT_EQ(Writer(1700000000).Run(), 0);
  std::u16string key = u"SetupDate";
  zel::ProfileWrite(InfoFile(), u"Printer", &key, nullptr);

  CCreatePrinterInfo::Options o;
  o.enum_wait = std::chrono::milliseconds(10);
  o.enum_tries = 3;
  // Making the new setup date, after every key was read, is the moment the
  // print server writes.
  o.now = [] {
    CZELFileUtility f(CCreatePrinterInfo::FilePath().c_str(), ZEL_FILE_READWRITEMODE, 0);
    EXPECT_EQ(f.WriteString(u"Printer", u"SerialNo", u"SN-LATE"), 0);
    return 1800000000LL;
  };
  ASSERT_EQ(CCreatePrinterInfo(o).Run(), 0);
  EXPECT_EQ(Value(u"SetupDate"), u"1800000000");
  EXPECT_EQ(Value(u"SerialNo"), u"SN-LATE");
  EXPECT_EQ(Value(u"PrinterID"), u"1700000000");
  EXPECT_EQ(zel::ProfileKeys(InfoFile(), u"Printer").size(), 15u);
}

// A reader never sees a file with only some of its keys.
TEST(PrinterInfoWriter, ReadersNeverSeePartOfTheFile) {
  zel::test::StagedRoot root;
  SetControlPC(false);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"unix:/q.sock");
  const fs::path file = InfoFile();
  std::atomic<bool> stop{false};
  std::atomic<int> partial{0}, whole{0};
  std::thread reader([&] {
    while (!stop) {
      zel::ProfileSnapshot s;
      if (!s.Load(file)) continue;
      const bool first = s.Get(u"Printer", u"PrinterID").has_value();
      const bool last = s.Get(u"Printer", u"SetupDate").has_value();
      ++(first && last ? whole : partial);
    }
  });
  for (int i = 0; i < 30; ++i) {
    std::error_code ec;
    fs::remove(file, ec);
    ASSERT_EQ(Writer(1700000000 + i).Run(), 0);
  }
  stop = true;
  reader.join();
  EXPECT_EQ(partial, 0) << "of " << partial + whole << " reads";
}

TEST(PrinterInfoWriter, NoMatchingPrinterLeavesNamesEmptyAndRetriesNextStart) {
  zel::test::StagedRoot root;
  SetControlPC(true);
  AddQueue(u"office", u"Generic Laser", u"/dev/null");
  ASSERT_EQ(Writer(1700000000).Run(), 0);
  EXPECT_EQ(Value(u"DriverName"), u"");
  AddQueue(u"photo", u"Print Monitor for QM-8200", u"/dev/null");
  ASSERT_EQ(Writer(1700000100).Run(), 0);
  EXPECT_EQ(Value(u"DriverName"), u"photo");
  EXPECT_EQ(Value(u"PrinterID"), u"1700000000");
}

TEST(PrinterInfoWriter, SetupDateKeepsAllSixtyFourBits) {
  zel::test::StagedRoot root;
  SetControlPC(true);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"/dev/null");
  ASSERT_EQ(Writer(4102444800LL).Run(), 0);  // 2100-01-01
  EXPECT_EQ(Value(u"SetupDate"), u"4102444800");
}

TEST(PrinterInfoWriter, NoPrinterAtAllGivesUpAfterItsTries) {
  zel::test::StagedRoot root;
  SetControlPC(true);
  ASSERT_EQ(Writer(1700000000).Run(), 0);  // the file is written in any case
  EXPECT_EQ(Value(u"PrinterName"), u"");
  EXPECT_EQ(Value(u"PrinterID"), u"1700000000");
}

TEST(PrinterInfoWriter, ServiceWritesTheFileAtStart) {
  zel::test::StagedRoot root;
  SetControlPC(true);
  AddQueue(u"Q", u"Print Monitor for QM-8200", u"/dev/null");
  zel::test::Child svc({(zel::test::BinDir() / "PrinterInfoWriter").string()});
  zel::test::WaitFor([] { return fs::exists(InfoFile()); }, std::chrono::seconds(5), std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  svc.Signal(SIGTERM);
  EXPECT_EQ(svc.Wait(), 0);
  EXPECT_EQ(Value(u"DriverName"), u"Q");
}

}  // namespace
