// The spooler harness program's event verbs against a printer of the test
// driver package with the real driver plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/tests/driver_package.h"
#include "platform/process.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "testsupport/temp_root.h"
#include "tools/spoolharness/tests/harness_program.h"

namespace {

namespace fs = std::filesystem;

// Each test starts the harness as a child process on a newly installed package, then checks the
// exit code and, for most calls, the printed answer. The two are separate results: answer 0 comes
// with exit code 0 from one verb and 1 from another, while 2 marks arguments the program cannot
// use.
class SpoolHarnessEventVerbs : public zel::spoolharness::HarnessProgramTest {
 protected:
  std::string File(const char* name) const { return (package_.folder / name).string(); }
};

TEST_F(SpoolHarnessEventVerbs, PrinterEventsAttributesAndUpgrade) {
  std::string out;
  EXPECT_EQ(Run({"Queue", "event", "3"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1\n");
  zel::spooler::PrinterInfo info;
  ASSERT_TRUE(zel::spooler::GetPrinter(package_.printer, 2, &info));
  // Flipping one bit guarantees a value that differs from the stored one, whichever state the bit
  // was in.
  EXPECT_EQ(Run({"Queue", "attributes", std::to_string(info.attributes ^ 0x8)}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1\n");
  // Read again because the next call needs the value now stored; the earlier one would flip the
  // bit back and count as a change.
  ASSERT_TRUE(zel::spooler::GetPrinter(package_.printer, 2, &info));
  // The same attributes again: no change, no event.
  EXPECT_EQ(Run({"Queue", "attributes", std::to_string(info.attributes)}, &out), 0) << out;
  EXPECT_EQ(out, "answer 0\n");
  EXPECT_EQ(Run({"Queue", "upgrade", "2"}, &out), 1) << out;
  EXPECT_EQ(out, "answer 0\n");
  EXPECT_EQ(Run({"Queue", "event"}, &out), 2);
  EXPECT_EQ(Run({"Queue", "upgrade", "x"}, &out), 2);
}

TEST_F(SpoolHarnessEventVerbs, DriverPackagesAddedAndRemoved) {
  std::string out;
  EXPECT_EQ(Run({"--driver", "QM-8200", "initialize"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1\n");
  EXPECT_EQ(Run({"--driver", "QM-8200", "delete"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1\n");
  // A driver name the spooler does not know answers -1, distinct from the 0 of a refused upgrade.
  EXPECT_EQ(Run({"--driver", "Nobody", "initialize"}, &out), 1);
  EXPECT_EQ(out, "answer -1\n");

  EXPECT_EQ(Run({"--driver", "QM-8200 B", "add", File("QmRender64.so"), File("QM8200.ini"),
                 File("libStudioDriverUi64.so")},
                &out),
            0)
      << out;
  EXPECT_EQ(out, "answer 1\n");
  zel::spooler::DriverInfo driver;
  // Asks the spooler from the test's own process, so the child's add must have outlived the child.
  EXPECT_TRUE(zel::spooler::GetDriverByName(u"QM-8200 B", 2, &driver));
  EXPECT_EQ(Run({"--driver", "QM-8200 B", "remove"}, &out), 0) << out;
  EXPECT_EQ(out, "answer 1\n");
  EXPECT_FALSE(zel::spooler::GetDriverByName(u"QM-8200 B", 2, &driver));
  // A driver name without a verb is a usage error.
  EXPECT_EQ(Run({"--driver", "QM-8200"}, &out), 2);
}

}  // namespace
