// The client status link over the StationApi stand-in staged as module ID 4:
// the printer's ID from its port name, the loaded media of status tag 1100,
// and the model data's installed-paper list asked of it once and stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/settings/cfg_dat.h"
#include "driver/settings/tests/driver_package.h"
#include "driver/support/client_link.h"
#include "driver/tools/model_data_builder.h"
#include "platform/private_profile.h"
#include "platform/root.h"
#include "platform/text.h"
#include "testsupport/build_output_link.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

class ClientLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in as module ID 4 of the operator side.
    const fs::path operator_dir = zel::InstallFolder() / "Operator";
    fs::create_directories(operator_dir);
    zel::test::PlaceBuildOutput(zel::test::LibDir() / "libStationApiStandIn.so", operator_dir / "StationApi64.so");
    // The link finds the library through this list, so both the file and its entry must be in
    // place before Open.
    zel::test::WriteFile(operator_dir / "ZELModules.ini", "[Operator]\nStationApi64=StationApi64.so\n");
    fs::create_directories(root_.path() / "fixtures");
    // A printer is entered as address, blank and name, just as the port name reads. The media list
    // holds negative and repeated numbers on purpose.
    zel::test::WriteFile(root_.path() / "fixtures" / "StationApi.ini",
                         "[Printers]\n10.77.0.5 QM-8200=7\n[Printer7]\nState=1\nTag1100=5 -1 3 5 -2 8 3 1\n");
  }
  // A call that was not counted yet has no key and reads as 0.
  int Calls(const char16_t* name) {
    auto v = zel::ProfileGet(root_.path() / "fixtures" / "StationApiCalls.ini", u"Calls", name);
    return v ? std::stoi(zel::ToUtf8(*v)) : 0;
  }

  // Declared before the package so that it is built first and destroyed last; the package's
  // folders lie under it.
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
};

TEST_F(ClientLinkTest, FindsThePrinterAndItsLoadedMedia) {
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_, "10.77.0.5 QM-8200"));
  ClientLink link;
  EXPECT_EQ(link.Open(u"Queue"), 1);
  EXPECT_TRUE(link.Bound());
  EXPECT_EQ(link.PrinterId(), 7u);
  std::int32_t ids[12];
  // Of 5, -1, 3, 5, -2, 8, 3, 1 the negative numbers fall out, repeats count once and the rest
  // comes in rising order: 1, 3, 5, 8. The unused slots of the twelve are set to -1.
  ASSERT_EQ(link.GetSupportedMedia(ids), 4u);
  const std::int32_t expected[12] = {1, 3, 5, 8, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
  // Checked while the link is still alive, so the library must already have been released after
  // each use, not first in the destructor.
  EXPECT_EQ(Calls(u"Init"), Calls(u"Release"));
}

// Without a blank the port name has no printer name to search with. The address is still handed
// back, and the ID is set to 0.
TEST_F(ClientLinkTest, PortWithoutBlankFindsNoPrinter) {
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_, "10.77.0.5"));
  // Starts at 9 so that the 0 below proves the call wrote it.
  std::uint32_t id = 9;
  char16_t address[ZELDriverUtil::kAddressCapacity];
  const std::u16string lib = zel::ToUtf16((zel::InstallFolder() / "Operator" / "StationApi64.so").string());
  EXPECT_EQ(ZELDriverUtil::SearchPrinterId(u"Queue", lib.c_str(), &id, address), 0);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(std::u16string(address), u"10.77.0.5");
  ClientLink link;
  // Open tells whether the library could be linked, not whether a printer was found; the media
  // call is where the missing ID shows.
  EXPECT_EQ(link.Open(u"Queue"), 1) << "linked: the library loaded";
  std::int32_t ids[12];
  EXPECT_EQ(link.GetSupportedMedia(ids), 0u) << "no printer ID";
  EXPECT_EQ(ids[0], -1);
}

TEST_F(ClientLinkTest, AnAddressThatIsNotDottedFindsNoPrinter) {
  // Read as inet_addr would, these would all name 255.255.255.255.
  zel::test::WriteFile(root_.path() / "fixtures" / "StationApi.ini",
                       "[Printers]\n255.255.255.255 QM-8200=7\n10.77.0.5 QM-8200=8\n");
  for (const char* address : {"printer.local", "10.77.0", "255.255.255.255x", ""}) {
    ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_, std::string(address) + " QM-8200"));
    std::uint32_t id = 9;
    const std::u16string lib = zel::ToUtf16((zel::InstallFolder() / "Operator" / "StationApi64.so").string());
    EXPECT_EQ(ZELDriverUtil::SearchPrinterId(u"Queue", lib.c_str(), &id, nullptr), 0) << address;
    EXPECT_EQ(id, 0u) << address;
  }
  // Has to stand before the search with the good address below, which does reach the library.
  EXPECT_EQ(Calls(u"SearchPrinterID"), 0) << "the client module is not asked";
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_, "10.77.0.5 QM-8200"));
  std::uint32_t id = 0;
  const std::u16string lib = zel::ToUtf16((zel::InstallFolder() / "Operator" / "StationApi64.so").string());
  EXPECT_EQ(ZELDriverUtil::SearchPrinterId(u"Queue", lib.c_str(), &id, nullptr), 1);
  // The second entry, which shows that the search works with this same list and that the zeros
  // above came from the addresses.
  EXPECT_EQ(id, 8u);
}

TEST_F(ClientLinkTest, UnknownPrinterAndMissingLibrary) {
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "", &package_, "10.77.0.6 QM-8200"));
  ClientLink link;
  EXPECT_EQ(link.Open(u"Queue"), 1);
  EXPECT_EQ(link.PrinterId(), 0u);
  // The list now names a file that does not exist. A new link reads it afresh and fails, although
  // the first link is still open.
  zel::test::WriteFile(zel::InstallFolder() / "Operator" / "ZELModules.ini", "[Operator]\nStationApi64=Missing.so\n");
  ClientLink missing;
  EXPECT_EQ(missing.Open(u"Queue"), 0);
  EXPECT_FALSE(missing.Bound());
}

TEST_F(ClientLinkTest, ModelDataStoresTheInstalledPapersOnce) {
  // Paper kinds 1, 2, 3 convert to 2, 7, 5; the printer answers media 2 and 5.
  zel::test::WriteFile(root_.path() / "fixtures" / "StationApi.ini",
                       "[Printers]\n10.77.0.5 QM-8200=7\n[Printer7]\nTag1100=2 -1 -1 -1 5 -1 -1 -1\n");
  // CfgFileI names the model data file that is built and placed in the package folder below; the
  // convert section turns paper kinds into media codes.
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", "CfgFileI=QM8200.dat\n[ZELMediaConvertInfo]\n1=2\n2=7\n3=5\n",
                                              &package_, "10.77.0.5 QM-8200"));
  zel::drv::ModelDataFile file;
  std::string error;
  ASSERT_TRUE(zel::drv::BuildModelData("kind: 0:u32=1\nkind: 0:u32=2\nkind: 0:u32=3\nA: 8:u32=2\n", &file, &error))
      << error;
  zel::test::WriteFile(package_.folder / "QM8200.dat", std::string(file.bytes.begin(), file.bytes.end()));
  // The second round uses a new object on the same printer, so its list can come only from what
  // the first round stored.
  for (int round = 0; round < 2; ++round) {
    CCfgDat data;
    ASSERT_EQ(data.Init(u"Queue", u"QM-8200 Studio", package_.printer), 1);
    std::uint32_t count = 0, list[12];
    ASSERT_EQ(data.GetInstalledPapers(&count, list, 12), 1);
    // Of the converted kinds 2, 7 and 5 the printer has 2 and 5 loaded, so 7 drops out, and the
    // kind count falls from 3 to 2 with it.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(list[0], 2u);
    EXPECT_EQ(list[1], 5u);
    EXPECT_EQ(data.GetPaperKindCount(&count), 1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(data.GetCountA(&count), 1);
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(Calls(u"GetStatus"), 1) << "the second object reads the stored list";
}

}  // namespace
