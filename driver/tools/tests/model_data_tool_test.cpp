// zelmodeldata on the authored QM-8200 model and the shipped driver data
// file: built files load for a printer, and the dump of the loaded model matches the description.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/settings/tests/driver_package.h"
#include "platform/process.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

std::string Tool() { return (zel::test::BinDir() / "zelmodeldata").string(); }

std::string Authored() { return zel::test::SourceDir().string() + "/data/driver/QM8200.model"; }

// Record lines of a kind in the description.
int Lines(const std::string& kind) {
  // A line counts only when it starts with the kind and a colon, so "paper" counts "paper: ..."
  // but neither "paper_x: ..." nor an indented line. A description that cannot be opened ends the
  // loop at once and gives 0.
  std::ifstream in(Authored());
  std::string line;
  int n = 0;
  while (std::getline(in, line)) n += line.rfind(kind + ":", 0) == 0 ? 1 : 0;
  return n;
}

TEST(ModelDataTool, DumpOfTheStagedModelMatchesItsDescription) {
  // Declared first, so the root outlives the package object and stays in place for each run of the
  // tool: the child process has to find the printer that this process installs.
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  zel::test::DriverPackage package;
  // The shipped driver data file, after the lines the package helper writes.
  std::ifstream in(zel::test::SourceDir().string() + "/data/driver/QM8200.ini");
  std::stringstream text;
  text << in.rdbuf();
  std::string shipped = text.str();
  const std::string section = "[User Mode Printer Driver Information]\n";
  // A missing header has to stop the test here. Otherwise npos plus the header's 39 characters
  // wraps round to 38, and the cut below would start at character 38, whatever stands there.
  ASSERT_NE(shipped.find(section), std::string::npos);
  shipped = shipped.substr(shipped.find(section) + section.size());
  ASSERT_TRUE(zel::test::InstallDriverPackage(u"Queue", shipped, &package));
  // The build runs after the install, because its target folder comes from the package the install
  // is given to fill, and before the dump, which needs the model data.
  ASSERT_EQ(zel::RunProcess({Tool(), "build", Authored(), (package.folder / "QM8200.dat").string()}, nullptr,
                            seconds(60)),
            0);
  std::string out;
  ASSERT_EQ(zel::RunProcess({Tool(), "dump", "Queue"}, &out, seconds(60)), 0) << out;
  // Each wanted text is looked up with a line end after it, so "count_d 4" is not found in
  // "count_d 40". The counts taken from the description follow the authored model; the literal
  // values have to be changed here by hand.
  for (const std::string& want :
       {"count_a " + std::to_string(Lines("A")), "count_b " + std::to_string(Lines("B")),
        "count_c " + std::to_string(Lines("C")), std::string("count_d 4"),
        "papers " + std::to_string(Lines("paper")), "sources " + std::to_string(Lines("source")),
        "paper_kinds " + std::to_string(Lines("kind")), "modes " + std::to_string(Lines("mode")),
        std::string("ink_count 6"), std::string("index_entries 1"), std::string("suffix 000102030405"),
        std::string("paper_kind_codes 257 260 262 264 271 276")})
    EXPECT_NE(out.find(want + "\n"), std::string::npos) << want << "\n" << out;

  // One record in hex: the first paper is 4x6 (code 280 = 0x0118).
  std::string record;
  ASSERT_EQ(zel::RunProcess({Tool(), "dump", "Queue", "paper", "0"}, &record, seconds(60)), 0);
  // The code is stored low byte first, so 0x0118 shows as 18 01.
  EXPECT_NE(record.find("18 01 40 06 "), std::string::npos) << record;
  // A command that is understood but cannot be answered, such as paper 99 or the printer Nobody,
  // ends with 1. An unknown command word ends with 2.
  EXPECT_EQ(zel::RunProcess({Tool(), "dump", "Queue", "paper", "99"}, nullptr, seconds(60)), 1);
  EXPECT_EQ(zel::RunProcess({Tool(), "dump", "Nobody"}, nullptr, seconds(60)), 1);
  EXPECT_EQ(zel::RunProcess({Tool(), "frobnicate"}, nullptr, seconds(60)), 2);
}

TEST(ModelDataTool, WritesOneFilePerInkSetSuffix) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const fs::path description = root.path() / "two.model";
  // The first and third bytes of an index line make the suffix, in hex: 0A 01 FF 00 gives
  // M_0AFF.dat and 01 02 03 04 gives M_0103.dat. The file named on the command line is written as
  // well.
  zel::test::WriteFile(description, "dat 36 u32 = 4\ndat 124 u32 = 5\nindex = 0A 01 FF 00\nindex = 01 02 03 04\n");
  ASSERT_EQ(zel::RunProcess({Tool(), "build", description.string(), (root.path() / "M.dat").string()}, nullptr,
                            seconds(60)),
            0);
  EXPECT_TRUE(fs::exists(root.path() / "M.dat"));
  EXPECT_TRUE(fs::exists(root.path() / "M_0AFF.dat"));
  EXPECT_TRUE(fs::exists(root.path() / "M_0103.dat"));
  // This replaces the whole description, so the refused build sees only this one record.
  zel::test::WriteFile(description, "paper: 99:u8=1\n");
  EXPECT_EQ(zel::RunProcess({Tool(), "build", description.string(), (root.path() / "N.dat").string()}, nullptr,
                            seconds(60)),
            1);
}

}  // namespace

#include "driver/settings/cfg_dat.h"
#include "driver/tools/driver_manifest.h"
#include "platform/spooler.h"
#include "testsupport/staged_root.h"

namespace {

// The package that the installation staging lays into "<install>/Driver"
// installs and its model data loads for a printer.
TEST(ModelDataTool, StagedPackageLoadsForAPrinter) {
  zel::test::StagedRoot root;
  const fs::path driver = root.InstallFolder() / "Driver";
  ASSERT_TRUE(fs::exists(driver / "QM8200.dat"));
  const fs::path manifest = root.path() / "driver.manifest";
  // Source is a full path, so the manifest can lie in the root, away from the driver files it
  // names.
  zel::test::WriteFile(manifest, "[Driver]\nName=QM-8200\nSource=" + driver.string() +
                                     "\nDriverPath=libStudioDriverUi64.so\nDataFile=QM8200.ini\n"
                                     "ConfigFile=libStudioDriverUi64.so\n"
                                     "DependentFiles=QM8200.dat,NVAUDF64.so,NVLMW64.so\n"
                                     "[Printer:Fixture]\nPorts=QMPORT1\n");
  std::string error;
  ASSERT_EQ(zel::drv::InstallManifest(manifest, &error), 0) << error;
  zel::spooler::PrinterHandle printer = 0;
  ASSERT_TRUE(zel::spooler::OpenPrinter(u"Fixture", &printer));
  CCfgDat model;
  // Init ties the model to the printer and its open handle, and EnsureLoaded must succeed before
  // the counts and tables are read. The handle is closed after the last read.
  ASSERT_EQ(model.Init(u"Fixture", u"QM-8200", printer), 1);
  ASSERT_EQ(model.EnsureLoaded(), 1);
  std::uint32_t v = 0;
  EXPECT_EQ(model.GetPaperCount(&v), 1);
  // The expected count comes from the authored description, so a staged QM8200.dat built from a
  // different number of papers fails here.
  EXPECT_EQ(v, static_cast<std::uint32_t>(Lines("paper")));
  EXPECT_EQ(model.GetPaperKindCount(&v), 1);
  EXPECT_EQ(v, static_cast<std::uint32_t>(Lines("kind")));
  // Both sources hold the same minimum size at bytes 24 and 40.
  for (std::uint16_t s = 0; s < 2; ++s) {
    std::uint8_t at24[8], at40[8];
    ASSERT_EQ(model.CopyTable72Block24(s, at24, 8), 1);
    ASSERT_EQ(model.CopyTable72Block40(s, at40, 8), 1);
    EXPECT_EQ(std::memcmp(at24, at40, 8), 0) << s;
  }
  zel::spooler::ClosePrinter(printer);
}

}  // namespace
