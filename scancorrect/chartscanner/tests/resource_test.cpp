// The session object itself, without the library around it: what a worker
// leaves in the status block when the session is closed under it.
#include "scancorrect/chartscanner/resource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "scancorrect/chartscanner/tests/library_fixture.h"

using namespace scancorrect;

namespace {

SessionFolders FoldersOf(const test::LibraryFixture& f) {
  SessionFolders folders{};
  std::snprintf(folders.param, sizeof folders.param, "%s/", f.lib_folder.c_str());
  std::snprintf(folders.log, sizeof folders.log, "%s", f.logs.c_str());
  std::snprintf(folders.work, sizeof folders.work, "%s", f.work.c_str());
  std::snprintf(folders.temp, sizeof folders.temp, "%s", f.work.c_str());
  return folders;
}

}  // namespace

TEST(ChartScannerResource, AWorkerStoppedByCloseWritesNoFinalStatus) {
  // Closed right after the start and while the scan runs (it never ends).
  for (const bool wait_for_scan : {false, true}) {
    const char* bed = wait_for_scan ? "scanning" : "starting";
    test::LibraryFixture f;
    f.WriteBed("[Fail]\r\nNeverFinish=1\r\n");
    ASSERT_TRUE(f.WriteParams());
    CResource rs(FoldersOf(f));
    const QSCN_CONFIG_PARAM config{1, 1};
    ASSERT_EQ(rs.Open(&config), 0);
    QSCN_SCANIMAGE_PARAM p{};
    p.scan_index = 1;
    std::snprintf(p.file_name, sizeof p.file_name, "IMAGE.BMP");
    ASSERT_EQ(rs.ScanImage(&p), 0);
    QSCN_STATUS running{};
    while (wait_for_scan && rs.ScanSts(&running) == 0 && running.progress < 18) std::this_thread::yield();
    rs.Close();
    QSCN_STATUS st{};
    ASSERT_EQ(rs.ScanSts(&st), 0);
    // Whatever the worker got to, it wrote neither success nor failure.
    EXPECT_NE(st.state, 255u) << bed;
    EXPECT_NE(st.progress, 100u) << bed;
    EXPECT_EQ(st.error, 0u) << bed;
  }
}
