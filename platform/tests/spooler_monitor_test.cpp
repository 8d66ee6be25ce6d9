// Port monitors of the spooler: registration, removal while ports name
// them, and ports added in a monitor's name.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/root.h"
#include "platform/spooler.h"
#include "testsupport/temp_root.h"

namespace zel::spooler {
namespace {

namespace fs = std::filesystem;

void SystemFile(const std::string& name, const fs::path& from = {}) {
  fs::create_directories(SystemFolder());
  if (from.empty())
    test::WriteFile(SystemFolder() / name, "module");
  else
    fs::copy_file(from, SystemFolder() / name, fs::copy_options::overwrite_existing);
}

TEST(SpoolerMonitors, AddDeleteAndRefusals) {
  test::TempRoot root;
  SystemFile("ZELPortMonCore.dll");
  struct Case {
    MonitorInfo info;
    std::uint32_t error;
  } refused[] = {
      {{u"", u"", u"ZELPortMonCore.dll"}, kErrorInvalidParameter},
      {{u"QM-8200 Port", u"", u""}, kErrorInvalidParameter},
      {{u"QM-8200 Port", u"", u"../ZELPortMonCore.dll"}, kErrorInvalidParameter},
      {{u"QM-8200 Port", u"", u"sub\\ZELPortMonCore.dll"}, kErrorInvalidParameter},
      {{u"QM-8200 Port", u"", u"missing.dll"}, kErrorFileNotFound},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(AddMonitor(c.info));
    EXPECT_EQ(SpoolerLastError(), c.error);
  }
  EXPECT_TRUE(EnumMonitors().empty());
  ASSERT_TRUE(AddMonitor({u"QM-8200 Port", u"", u"ZELPortMonCore.dll"}));
  EXPECT_FALSE(AddMonitor({u"QM-8200 Port", u"", u"ZELPortMonCore.dll"}));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintMonitorAlreadyInstalled);
  ASSERT_EQ(EnumMonitors().size(), 1u);
  EXPECT_EQ(EnumMonitors()[0].dll_name, u"ZELPortMonCore.dll");

  // A port in the monitor's name keeps the monitor.
  EXPECT_FALSE(AddMonitorPort(u"Other Port", u"P1:", u"unix:/tmp/p1.sock"));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrintMonitor);
  ASSERT_TRUE(AddMonitorPort(u"QM-8200 Port", u"P1:", u"unix:/tmp/p1.sock"));
  EXPECT_FALSE(AddMonitorPort(u"QM-8200 Port", u"P1:", u"unix:/tmp/other.sock"));  // taken
  ASSERT_TRUE(AddPort(u"LPT9:", u"/dev/null"));
  const auto ports = EnumPorts();
  ASSERT_EQ(ports.size(), 2u);
  EXPECT_EQ(ports[0].monitor, u"QM-8200 Port");
  EXPECT_EQ(ports[0].address, u"unix:/tmp/p1.sock");
  EXPECT_EQ(ports[1].monitor, u"");
  EXPECT_EQ(PortAddress(u"P1:"), u"unix:/tmp/p1.sock");
  EXPECT_FALSE(DeleteMonitor(u"QM-8200 Port"));
  EXPECT_EQ(SpoolerLastError(), kErrorPrintMonitorInUse);
  ASSERT_TRUE(DeletePort(u"P1:"));
  ASSERT_TRUE(DeleteMonitor(u"QM-8200 Port"));
  EXPECT_FALSE(DeleteMonitor(u"QM-8200 Port"));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrintMonitor);
  EXPECT_TRUE(EnumMonitors().empty());
  // The port's monitor went with the port: a port of the same name is plain.
  ASSERT_TRUE(AddPort(u"P1:", u"/dev/null"));
  EXPECT_EQ(EnumPorts()[0].monitor, u"");
}

TEST(SpoolerMonitors, AddPortThroughAMonitorNeedsItsModules) {
  test::TempRoot root;
  EXPECT_FALSE(AddPort(static_cast<void*>(nullptr), u"QM-8200 Port"));
  EXPECT_EQ(SpoolerLastError(), kErrorUnknownPrintMonitor);
  // Not a library.
  SystemFile("Broken.dll");
  ASSERT_TRUE(AddMonitor({u"Broken Port", u"", u"Broken.dll"}));
  EXPECT_FALSE(AddPort(static_cast<void*>(nullptr), u"Broken Port"));
  EXPECT_EQ(SpoolerLastError(), kErrorFileNotFound);
  // A library without the user-interface export.
  SystemFile("Plain.dll", test::LibDir() / "libloader_plain_module.so");
  ASSERT_TRUE(AddMonitor({u"Plain Port", u"", u"Plain.dll"}));
  EXPECT_FALSE(AddPort(static_cast<void*>(nullptr), u"Plain Port"));
  EXPECT_EQ(SpoolerLastError(), kErrorFileNotFound);
  EXPECT_TRUE(EnumPorts().empty());
}

}  // namespace
}  // namespace zel::spooler
