#include "printhub/maintenance/service_restart.h"

#include <stdlib.h>

#include <chrono>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/service_control.h"
#include "testsupport/temp_root.h"
#include "testsupport/wait_for.h"

namespace {

// A service the stand-in service manager started from its unit.
TEST(TerminateService, StopsAServiceStartedFromItsUnitAndWaitsForItsEnd) {
  ::setenv("ZEL_SERVICE_MODE", "root", 1);
  zel::test::TempRoot root;
  zel::ServiceDefinition d;
  d.name = "TraceCollectorE01";
  d.argv = {(zel::test::BinDir() / "TraceCollector").string()};
  ASSERT_EQ(zel::CreateService(d), 0);
  // Installed and stopped: nothing to do.
  EXPECT_EQ(TerminateService(u"TraceCollectorE01"), 0);
  pid_t pid = 0;
  ASSERT_EQ(zel::StartService("TraceCollectorE01", &pid), 0);
  zel::ServiceInfo info;
  ASSERT_TRUE(zel::test::WaitFor([&] {
    return zel::QueryService("TraceCollectorE01", &info) == 0 && info.state == zel::ServiceState::Running;
  }));
  EXPECT_EQ(TerminateService(u"TraceCollectorE01"), 0);
  // Checked at once, without a wait, so TerminateService must not return before the process has
  // ended.
  EXPECT_FALSE(zel::ProcessRunning(pid));
  ASSERT_EQ(zel::QueryService("TraceCollectorE01", &info), 0);
  EXPECT_EQ(info.state, zel::ServiceState::Stopped);
  // A service nobody knows.
  EXPECT_EQ(TerminateService(u"NoSuchServiceE01"), -1999);
  EXPECT_EQ(TerminateService(nullptr), -1004);
  ::unsetenv("ZEL_SERVICE_MODE");
}

}  // namespace
