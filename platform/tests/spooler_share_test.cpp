// Shares, ports and connections of the spooler stand-in, read back from the
// queue files and lists.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/registry.h"
#include "platform/root.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"

namespace zel::spooler {
namespace {

namespace fs = std::filesystem;

// Adds a queue and returns an open handle to it, which the caller has to close. The checks are
// EXPECT and not ASSERT because ASSERT returns without a value and cannot stand in a function that
// returns one; when opening fails, the test goes on with whatever the handle holds, 0 at the
// start.
PrinterHandle Queue(const std::u16string& name, const std::u16string& port, std::uint32_t attrs = kAttributeLocal) {
  PrinterInfo info;
  info.name = name;
  info.driver_name = u"NORVO QM-8200";
  info.port_name = port;
  info.attributes = attrs;
  EXPECT_TRUE(AddPrinter(info));
  PrinterHandle h = 0;
  EXPECT_TRUE(OpenPrinter(name, &h));
  return h;
}

fs::path QueueFile(const std::string& name) { return SpoolFolder() / "printers" / name / "printer.ini"; }

// Goes through the handle and then reads printer.ini directly, so a value that was kept in memory
// but not stored would be noticed. Both ports are registered first, since SetPrinter refuses a
// port name it does not know.
TEST(SpoolerShare, SetPrinterSetsShareNameAndPorts) {
  test::TempRoot root;
  ASSERT_TRUE(AddPort(u"LPT1:", u"/dev/null"));
  ASSERT_TRUE(AddPort(u"COM1:", u"/dev/null"));
  PrinterHandle h = Queue(u"Studio", u"COM1:");
  PrinterInfo info;
  // The record is read whole before three of its fields are changed, so the fields left alone go
  // back to SetPrinter as they were.
  ASSERT_TRUE(GetPrinter(h, 2, &info));
  EXPECT_EQ(info.share_name, u"");
  info.attributes |= kAttributeShared;
  info.share_name = u"StudioShare";
  info.port_name = u"LPT1:";
  ASSERT_TRUE(SetPrinter(h, 2, info));
  // Read back from the queue's own file.
  EXPECT_EQ(ProfileGet(QueueFile("Studio"), u"Printer", u"ShareName").value_or(u"?"), u"StudioShare");
  // A missing entry reads as "?", which keeps it apart from an entry that is there but empty.
  EXPECT_EQ(ProfileGet(QueueFile("Studio"), u"Printer", u"PortName").value_or(u"?"), u"LPT1:");
  PrinterInfo back;
  ASSERT_TRUE(GetPrinter(h, 2, &back));
  EXPECT_EQ(back.share_name, u"StudioShare");
  EXPECT_EQ(back.attributes, kAttributeLocal | kAttributeShared);

  // A port nobody registered is refused and changes nothing.
  back.port_name = u"USB009";
  // The share name is changed along with the bad port, so an update applied by halves would show:
  // ShareName must still be StudioShare after the refusal.
  back.share_name = u"Other";
  EXPECT_FALSE(SetPrinter(h, 2, back));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPort);
  EXPECT_EQ(ProfileGet(QueueFile("Studio"), u"Printer", u"PortName").value_or(u"?"), u"LPT1:");
  EXPECT_EQ(ProfileGet(QueueFile("Studio"), u"Printer", u"ShareName").value_or(u"?"), u"StudioShare");
  // Address forms are their own ports.
  back.port_name = u"/dev/null";
  EXPECT_TRUE(SetPrinter(h, 2, back));
  ClosePrinter(h);
}

TEST(SpoolerShare, DeletePrinterDataRemovesTheValue) {
  test::TempRoot root;
  PrinterHandle h = Queue(u"Studio", u"/dev/null");
  // The eight bytes are UTF-16 with the low byte first: a quote, A, a quote and the closing null,
  // two bytes each.
  ASSERT_EQ(SetPrinterData(h, u"LinkedAppName", kRegSz, {'"', 0, 'A', 0, '"', 0, 0, 0}), 0u);
  ASSERT_EQ(SetPrinterData(h, u"Other", kRegDword, {1, 0, 0, 0}), 0u);
  // The name is given in lower case although it was stored as LinkedAppName; the match ignores
  // case. The next read passes null for both type and data and asks for the result code alone.
  EXPECT_EQ(DeletePrinterData(h, u"linkedappname"), 0u);
  EXPECT_EQ(GetPrinterData(h, u"LinkedAppName", nullptr, nullptr), kErrorFileNotFound);
  std::vector<std::u16string> names;
  ASSERT_EQ(EnumPrinterData(h, &names), 0u);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Other"}));
  // Deleting a value that is already gone is reported as not found and not as success, so a caller
  // can tell the two apart.
  EXPECT_EQ(DeletePrinterData(h, u"LinkedAppName"), kErrorFileNotFound);
  EXPECT_EQ(DeletePrinterData(0, u"Other"), kErrorInvalidHandle);
  ClosePrinter(h);
}

TEST(SpoolerShare, FoldersAndPortAddresses) {
  test::TempRoot root;
  EXPECT_EQ(PrintProcessorDirectory(), root.path() / "Windows/System32/spool/prtprocs/x64");
  ASSERT_TRUE(AddPort(u"QMPHOTOS", u"unix:/run/qm8200.sock"));
  auto ports = EnumPorts();
  // ASSERT stops the test here if the list is empty, because ports[0] is read next.
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].address, u"unix:/run/qm8200.sock");
}

TEST(SpoolerShare, ConnectionsReachTheSharedQueue) {
  test::TempRoot root;
  PrinterHandle h = Queue(u"Studio", u"/dev/null");
  PrinterInfo info;
  ASSERT_TRUE(GetPrinter(h, 2, &info));

  // Not shared yet: no connection.
  EXPECT_FALSE(AddPrinterConnection(u"\\\\pc1\\Photos"));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);

  info.attributes |= kAttributeShared;
  info.share_name = u"Photos";
  ASSERT_TRUE(SetPrinter(h, 2, info));
  // The connection is asked for as photos while the share is called Photos: share names match
  // without case. The list then gives back the caller's spelling, not the queue's.
  ASSERT_TRUE(AddPrinterConnection(u"\\\\pc1\\photos"));
  EXPECT_EQ(EnumPrinterConnections(), (std::vector<std::u16string>{u"\\\\pc1\\photos"}));

  auto all = EnumPrinters();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, u"Studio");
  EXPECT_EQ(all[1].name, u"\\\\pc1\\photos");
  // The mask leaves out the shared bit and looks at two bits alone: network must be set and local
  // clear, although the queue behind the connection is itself local.
  EXPECT_EQ(all[1].attributes & (kAttributeNetwork | kAttributeLocal), kAttributeNetwork);
  EXPECT_EQ(all[1].driver_name, u"NORVO QM-8200");

  // Opening the connection reaches the queue: its data is the queue's.
  ASSERT_EQ(SetPrinterData(h, u"NorvoDeviceID", kRegSz, {'M', 0, 0, 0}), 0u);
  PrinterHandle c = 0;
  ASSERT_TRUE(OpenPrinter(u"\\\\pc1\\photos", &c));
  PrinterInfo through;
  ASSERT_TRUE(GetPrinter(c, 2, &through));
  // Through the connection the printer goes by the connection's name, while its data comes from
  // the queue: the four bytes written through h are read through c.
  EXPECT_EQ(through.name, u"\\\\pc1\\photos");
  EXPECT_EQ(through.attributes & (kAttributeNetwork | kAttributeLocal), kAttributeNetwork);
  std::vector<std::uint8_t> data;
  EXPECT_EQ(GetPrinterData(c, u"NorvoDeviceID", nullptr, &data), 0u);
  EXPECT_EQ(data.size(), 4u);
  ClosePrinter(c);

  // Server and share are both spelled in another case than when the connection was added, and it
  // is still found. Removing it again fails, since nothing is left to match.
  ASSERT_TRUE(DeletePrinterConnection(u"\\\\PC1\\Photos"));
  EXPECT_TRUE(EnumPrinterConnections().empty());
  EXPECT_EQ(EnumPrinters().size(), 1u);
  EXPECT_FALSE(DeletePrinterConnection(u"\\\\pc1\\photos"));
  EXPECT_EQ(SpoolerLastError(), kErrorInvalidPrinterName);
  ClosePrinter(h);
}

// The queue is shared as Photos, so a refusal here comes from the form of the name and not from a
// missing share. The five forms are: no share, an empty server, an empty share, a third part after
// the share, and one leading backslash where two are needed.
TEST(SpoolerShare, MalformedConnectionNamesReachNothing) {
  test::TempRoot root;
  PrinterInfo info;
  info.name = u"Studio";
  info.port_name = u"/dev/null";
  info.attributes = kAttributeLocal | kAttributeShared;
  info.share_name = u"Photos";
  ASSERT_TRUE(AddPrinter(info));
  for (const char16_t* name : {u"\\\\pc1", u"\\\\\\Photos", u"\\\\pc1\\", u"\\\\pc1\\Photos\\x", u"\\pc1\\Photos"}) {
    EXPECT_FALSE(AddPrinterConnection(name)) << ToUtf8(name);
    PrinterHandle h = 0;
    EXPECT_FALSE(OpenPrinter(name, &h)) << ToUtf8(name);
  }
  EXPECT_TRUE(EnumPrinterConnections().empty());
}

TEST(SpoolerShare, DeletingAPrinterRemovesItsMachineKey) {
  test::TempRoot root;
  ClosePrinter(Queue(u"Studio", u"/dev/null"));
  ClosePrinter(Queue(u"Other", u"/dev/null"));
  const std::u16string key = std::u16string(kPrintersKey) + u"\\Studio\\PnPData";
  const std::u16string other = std::u16string(kPrintersKey) + u"\\Other\\PnPData";
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, key), RegResult::Ok);
  ASSERT_EQ(RegCreateKey(RegHive::LocalMachine, other), RegResult::Ok);
  ASSERT_TRUE(DeletePrinter(u"Studio"));
  // The key created was Studio\PnPData, but the check is on its parent, so the whole branch of the
  // printer has to go. Other's branch must stay.
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, std::u16string(kPrintersKey) + u"\\Studio"));
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, other));
}

TEST(SpoolerShare, ADriversPackageIsKeptWithItAndGoesWithIt) {
  test::TempRoot root;
  DriverInfo d;
  d.name = u"NORVO QM-8200";
  d.driver_path = d.data_file = d.config_file = u"/drivers/none.so";
  EXPECT_FALSE(SetPrinterDriverPackage(d.name, u"/inf/oem0.inf", 1));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrinterDriver);
  ASSERT_TRUE(AddPrinterDriver(d));
  // The odd starting values "?" and 7 prove that the call writes both results: a driver without a
  // package gives an empty path and version 0 and still succeeds.
  std::u16string inf = u"?";
  std::uint64_t version = 7;
  ASSERT_TRUE(GetPrinterDriverPackage(d.name, &inf, &version));
  EXPECT_EQ(inf, u"");
  EXPECT_EQ(version, 0u);
  // The driver is found without regard to case. The version has its one set bit above the low 32,
  // so a version cut to 32 bits would read back as 0.
  ASSERT_TRUE(SetPrinterDriverPackage(u"norvo qm-8200", u"/inf/oem0.inf", 0x0001000000000000ull));
  ASSERT_TRUE(GetPrinterDriverPackage(d.name, &inf, &version));
  EXPECT_EQ(inf, u"/inf/oem0.inf");
  EXPECT_EQ(version, 0x0001000000000000ull);
  ASSERT_TRUE(AddPrinterDriver(d));  // replaced: nothing of the old package stays
  ASSERT_TRUE(GetPrinterDriverPackage(d.name, &inf, &version));
  EXPECT_EQ(inf, u"");
  ASSERT_TRUE(DeletePrinterDriver(d.name));
  EXPECT_FALSE(GetPrinterDriverPackage(d.name, &inf, &version));
}

}  // namespace
}  // namespace zel::spooler
