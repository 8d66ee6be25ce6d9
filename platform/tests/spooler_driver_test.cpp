// The spooler as the printer driver uses it: driver packages, printer
// information levels, settings records, named ports, job status and the
// user's default printer.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/spooler.h"
#include "testsupport/temp_root.h"

namespace zel::spooler {
namespace {

namespace fs = std::filesystem;

// Collects what one connection to a Unix socket sends.
class PortListener {
 public:
  explicit PortListener(const fs::path& path) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
  }
  ~PortListener() { ::close(fd_); }
  std::optional<std::string> Next(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    int c = ::accept(fd_, nullptr, nullptr);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(c, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(c);
    return out;
  }

 private:
  int fd_;
};

DriverInfo Package() {
  DriverInfo d;
  d.name = u"Norvo QM-8200";
  fs::path dir = PrinterDriverDirectory() / "3";
  d.driver_path = (dir / "QmRender64.so").u16string();
  d.data_file = (dir / "QM8200.ini").u16string();
  d.config_file = (dir / "libStudioDriverUi64.so").u16string();
  d.help_file = (dir / "QM8200.chm").u16string();
  d.dependent_files = {(dir / "libRegistryAccess64.so").u16string(), (dir / "QM8200.dat").u16string()};
  d.monitor_name = u"QM Language Monitor";
  d.default_datatype = u"RAW";
  return d;
}

std::u16string DeviceValue() {
  RegValue v;
  if (RegGetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", u"Device",
                  &v) != RegResult::Ok)
    return u"";
  return v.AsString().value_or(u"");
}

TEST(SpoolerDriver, InstalledDriverAndPrinterReadBackAtEveryLevel) {
  test::TempRoot root;
  ASSERT_TRUE(AddPrinterDriver(Package()));
  ASSERT_TRUE(AddPort(u"QMPORT1", u"unix:" + (root.path() / "p1.sock").u16string()));
  ASSERT_TRUE(AddPort(u"QMPORT2", u"unix:" + (root.path() / "p2.sock").u16string()));
  PrinterInfo info;
  info.name = u"QM-8200 Studio";
  info.driver_name = u"Norvo QM-8200";
  info.port_name = u"QMPORT1,QMPORT2";
  info.attributes = kAttributeLocal | kAttributeShared;
  info.devmode = std::vector<std::uint8_t>(1208, 0x5A);
  ASSERT_TRUE(AddPrinter(info));

  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"QM-8200 Studio", &h));
  PrinterInfo two;
  ASSERT_TRUE(GetPrinter(h, 2, &two));
  EXPECT_EQ(two.name, u"QM-8200 Studio");
  EXPECT_EQ(two.driver_name, u"Norvo QM-8200");
  EXPECT_EQ(two.port_name, u"QMPORT1,QMPORT2");
  EXPECT_EQ(two.attributes, kAttributeLocal | kAttributeShared);
  EXPECT_EQ(two.devmode, info.devmode);
  PrinterInfo five;
  ASSERT_TRUE(GetPrinter(h, 5, &five));
  EXPECT_EQ(five.port_name, u"QMPORT1,QMPORT2");
  EXPECT_TRUE(five.devmode.empty());
  EXPECT_FALSE(GetPrinter(h, 7, &five));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);

  const DriverInfo want = Package();
  DriverInfo d2, d3;
  ASSERT_TRUE(GetPrinterDriver(h, 2, &d2));
  EXPECT_EQ(d2.name, want.name);
  EXPECT_EQ(d2.version, 3u);
  EXPECT_EQ(d2.driver_path, want.driver_path);
  EXPECT_EQ(d2.data_file, want.data_file);
  EXPECT_EQ(d2.config_file, want.config_file);
  EXPECT_TRUE(d2.help_file.empty()) << "level 2 has no help file";
  EXPECT_TRUE(d2.dependent_files.empty());
  ASSERT_TRUE(GetPrinterDriver(h, 3, &d3));
  EXPECT_EQ(d3.help_file, want.help_file);
  EXPECT_EQ(d3.dependent_files, want.dependent_files);
  EXPECT_EQ(d3.monitor_name, want.monitor_name);
  EXPECT_EQ(d3.default_datatype, u"RAW");
  EXPECT_FALSE(GetPrinterDriver(h, 4, &d3));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);

  // A printer whose driver is not installed.
  PrinterInfo orphan;
  orphan.name = u"No driver";
  orphan.driver_name = u"Missing driver";
  orphan.port_name = u"QMPORT1";
  ASSERT_TRUE(AddPrinter(orphan));
  PrinterHandle o = 0;
  ASSERT_TRUE(OpenPrinter(u"No driver", &o));
  EXPECT_FALSE(GetPrinterDriver(o, 2, &d2));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrinterDriver);
  ClosePrinter(o);

  EXPECT_FALSE(DeletePrinterDriver(u"Norvo QM-8200")) << "still used by a printer";
  ClosePrinter(h);
}

TEST(SpoolerDriver, SettingLevelTwoStoresTheRecordAndTellsTheHookOfAttributeChanges) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"/dev/null";
  info.attributes = kAttributeLocal;
  ASSERT_TRUE(AddPrinter(info));
  std::vector<std::tuple<std::u16string, std::uint32_t, std::uint32_t>> heard;
  SetAttributeChangeHook([&](const std::u16string& p, std::uint32_t before, std::uint32_t after) {
    heard.emplace_back(p, before, after);
  });
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  PrinterInfo set;
  set.devmode = {1, 2, 3, 4, 5};
  set.attributes = kAttributeLocal | kAttributeShared;
  ASSERT_TRUE(SetPrinter(h, 2, set));
  set.devmode = {9, 8, 7};
  ASSERT_TRUE(SetPrinter(h, 2, set));  // same attributes: nothing heard
  EXPECT_FALSE(SetPrinter(h, 5, set));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);
  SetAttributeChangeHook(nullptr);
  PrinterInfo back;
  ASSERT_TRUE(GetPrinter(h, 2, &back));
  EXPECT_EQ(back.devmode, (std::vector<std::uint8_t>{9, 8, 7}));
  EXPECT_EQ(back.attributes, kAttributeLocal | kAttributeShared);
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], std::make_tuple(std::u16string(u"P"), kAttributeLocal, kAttributeLocal | kAttributeShared));
  ClosePrinter(h);
}

TEST(SpoolerDriver, JobKeepsItsNameRecordAndStatusAndACancelWaitsForTheWriter) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"unix:" + (root.path() / "nobody.sock").u16string();
  info.devmode = std::vector<std::uint8_t>(16, 0x11);
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));

  // Without a record of its own the job takes the printer's.
  std::uint32_t first = StartDocPrinter(h, u"first", u"RAW");
  ASSERT_NE(first, 0u);
  JobInfo j;
  ASSERT_TRUE(GetJob(h, first, 2, &j));
  EXPECT_EQ(j.devmode, info.devmode);
  ASSERT_TRUE(AbortPrinter(h));

  const std::vector<std::uint8_t> record(1208, 0x42);
  std::uint32_t id = StartDocPrinter(h, u"Holiday photos", u"RAW", record);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(GetJob(h, id, 2, &j));
  EXPECT_EQ(j.document, u"Holiday photos");
  EXPECT_EQ(j.printer_name, u"P");
  EXPECT_EQ(j.devmode, record);
  EXPECT_TRUE(j.status & kJobStatusSpooling);
  EXPECT_FALSE(j.status & kJobStatusDeleting);
  ASSERT_TRUE(GetJob(h, id, 1, &j));
  EXPECT_TRUE(j.devmode.empty()) << "level 1 has no record";

  JobInfo change;
  change.document = u"Renamed";
  change.devmode = {7, 7, 7};
  ASSERT_TRUE(SetJob(h, id, 2, &change, 0));
  ASSERT_TRUE(GetJob(h, id, 2, &j));
  EXPECT_EQ(j.document, u"Renamed");
  EXPECT_EQ(j.devmode, change.devmode);

  // A cancel from another handle while the writer holds the job.
  PrinterHandle other = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &other));
  ASSERT_TRUE(SetJob(other, id, kJobCancel));
  for (int i = 0; i < 3; ++i) {  // stays until the writer ends it
    ASSERT_TRUE(GetJob(other, id, 1, &j));
    EXPECT_TRUE(j.status & kJobStatusDeleting);
  }
  EXPECT_FALSE(WritePrinter(h, "x", 1, nullptr));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintCancelled);
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_TRUE(WaitQueueEmpty(other, 10000));
  EXPECT_FALSE(GetJob(other, id, 1, &j));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidParameter);
  EXPECT_FALSE(GetJob(other, id, 3, &j));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidLevel);
  ClosePrinter(other);
  ClosePrinter(h);
}

TEST(SpoolerDriver, AJobOfAQueueOnANamedPortArrivesAtThePortsAddress) {
  test::TempRoot root;
  const fs::path sock = root.path() / "named.sock";
  PortListener listener(sock);
  ASSERT_TRUE(AddPort(u"QMUSB001", u"unix:" + sock.u16string()));
  EXPECT_EQ(PortAddress(u"QMUSB001"), u"unix:" + sock.u16string());
  EXPECT_EQ(PortAddress(u"/dev/null"), u"/dev/null") << "a path is its own address";
  auto ports = EnumPorts();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].name, u"QMUSB001");
  EXPECT_FALSE(AddPort(u"A,B", u"/dev/null"));

  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"QMUSB001,QMUSB002";
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  ASSERT_NE(StartDocPrinter(h, u"doc", u"RAW"), 0u);
  ASSERT_TRUE(WritePrinter(h, "to the named port", 17, nullptr));
  ASSERT_TRUE(EndDocPrinter(h));
  EXPECT_EQ(listener.Next(10000), std::optional<std::string>("to the named port"));
  EXPECT_TRUE(WaitQueueEmpty(h, 10000));
  ClosePrinter(h);
  EXPECT_TRUE(DeletePort(u"QMUSB001"));
  EXPECT_FALSE(DeletePort(u"QMUSB001"));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPort);
}

TEST(SpoolerDriver, DefaultPrinterAndTheUsersDeviceValueAgreeBothWays) {
  test::TempRoot root;
  for (const char16_t* name : {u"First", u"Second"}) {
    PrinterInfo info;
    info.name = name;
    info.port_name = std::u16string(u"PORT_") + name + u",OTHER";
    ASSERT_TRUE(AddPrinter(info));
  }
  std::u16string def;
  EXPECT_FALSE(GetDefaultPrinter(&def));
  EXPECT_EQ(SpoolerLastError(), kErrorFileNotFound);

  RegValue devices;
  ASSERT_EQ(RegGetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
                        u"Second", &devices),
            RegResult::Ok);
  EXPECT_EQ(devices.AsString(), std::u16string(u"winspool,PORT_Second"));

  ASSERT_TRUE(SetDefaultPrinter(u"Second"));
  EXPECT_EQ(DeviceValue(), u"Second,winspool,PORT_Second");
  ASSERT_TRUE(GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"Second");

  // Written the way the driver's install event writes it.
  ASSERT_EQ(RegSetValue(RegHive::CurrentUser, u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", u"Device",
                        RegValue::String(u"First,winspool,PORT_First")),
            RegResult::Ok);
  ASSERT_TRUE(GetDefaultPrinter(&def));
  EXPECT_EQ(def, u"First");

  EXPECT_FALSE(SetDefaultPrinter(u"Nobody"));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
  ASSERT_TRUE(DeletePrinter(u"First"));
  EXPECT_FALSE(GetDefaultPrinter(&def)) << "the deleted default printer is forgotten";
}

TEST(SpoolerDriver, PrinterDataNamesAreListedAsSpelled) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"P";
  info.port_name = u"/dev/null";
  ASSERT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  ASSERT_TRUE(OpenPrinter(u"P", &h));
  ASSERT_EQ(SetPrinterData(h, u"DefaultSpoolDirectory", kRegSz, {'a', 0}), 0u);
  ASSERT_EQ(SetPrinterData(h, u"CBT Enable", kRegDword, {1, 0, 0, 0}), 0u);
  std::vector<std::u16string> names;
  ASSERT_EQ(EnumPrinterData(h, &names), 0u);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"CBT Enable", u"DefaultSpoolDirectory"}));
  ClosePrinter(h);
}

}  // namespace
}  // namespace zel::spooler
