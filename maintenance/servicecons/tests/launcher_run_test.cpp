// The launcher as a process on a staged root: what it checks before it
// makes the client bridge, seen in its exit code and trace.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/trace_lines.h"

namespace fs = std::filesystem;

namespace {

bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Takes away one library at a time and starts the real program, which must stop at the file check
// and trace the missing path.
TEST(LauncherRun, AMissingModuleEndsWithStatus255AndItsPath) {
  zel::test::StagedRoot root;
  const fs::path maintenance = root.InstallFolder() / "Maintenance";
  ASSERT_TRUE(fs::exists(maintenance / "ServiceConsole"));
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  for (const char* module : {"libDevicePicker.so", "libCarePanel.so"}) {
    SCOPED_TRACE(module);
    const fs::path file = maintenance / module;
    const fs::path aside = maintenance / (std::string(module) + ".aside");
    // Moved aside rather than deleted, so it can be put back at the end of the round. The second
    // round needs the first library present to get as far as its own.
    if (fs::exists(file)) fs::rename(file, aside);
    // Empties the trace so that the lines read below come from this round's process.
    trace.Take();
    zel::test::Child c({(maintenance / "ServiceConsole").string(), "/f:information", "/p:3"});
    ASSERT_TRUE(c.Started());
    // The exit code -1 keeps only its low eight bits as a process status, hence 255.
    EXPECT_EQ(c.Wait(), 255);
    const std::vector<std::string> lines = trace.Take();
    EXPECT_TRUE(HasLine(lines, "Command line = \"/f:information /p:3\""));
    EXPECT_TRUE(HasLine(lines, "File not found \"" + file.string() + "\""));
    EXPECT_TRUE(HasLine(lines, "ServiceConsole.exe terminated."));
    if (fs::exists(aside)) fs::rename(aside, file);
  }
}

}  // namespace
