// The spooler harness program against a printer of the test driver package
// with the real driver plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "driver/settings/tests/driver_package.h"
#include "platform/process.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/tests/harness_program.h"

namespace {

namespace fs = std::filesystem;

// Takes Run, the driver package and the temporary root from the shared fixture. In these tests
// exit code 0 means the verb was carried out, 1 that the printer or its driver could not be used,
// and 2 that the command line was not understood.
class SpoolHarnessProgram : public zel::spoolharness::HarnessProgramTest {};

TEST_F(SpoolHarnessProgram, DcCreationAndDriverDefault) {
  std::string out;
  EXPECT_EQ(Run({"Queue", "dc"}, &out), 0) << out;
  // The size is the sum of the two parts: 220 + 988 = 1208.
  EXPECT_EQ(out, "answer 1 size 1208 dmSize 220 dmDriverExtra 988\n");
  EXPECT_EQ(Run({"Queue", "default"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1 size 1208 dmSize 220 dmDriverExtra 988\n");
}

TEST_F(SpoolHarnessProgram, PrintsAJobThroughTheDocumentEvents) {
  const fs::path bytes = root_.path() / "job.bin";
  zel::test::WriteFile(bytes, "page data");
  std::string out;
  EXPECT_EQ(Run({"Queue", "print", "Order 7", bytes.string()}, &out), 0) << out;
  EXPECT_NE(out.find(" startdoc 1 startdocpost 1 enddoc 1\n"), std::string::npos) << out;
}

TEST_F(SpoolHarnessProgram, RefusesWhatItCannotPlay) {
  std::string out;
  EXPECT_EQ(Run({"Nobody", "dc"}, &out), 1);
  EXPECT_EQ(Run({"Queue"}, &out), 2);
  EXPECT_EQ(Run({"Queue", "dance"}, &out), 2);
  // A driver whose plug-in does not load.
  fs::remove(package_.folder / "libStudioDriverUi64.so");
  zel::test::WriteFile(package_.folder / "libStudioDriverUi64.so", "not a library");
  EXPECT_EQ(Run({"Queue", "dc"}, &out), 1);
}

}  // namespace
