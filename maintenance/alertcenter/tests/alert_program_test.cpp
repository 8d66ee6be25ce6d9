// The staged alert program as a process: once per machine root, resident
// without a display, ended by its stop signal (the End command of its
// hidden main window) with its pid file gone; without its layout resource
// it does not stay.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/service_host.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"
#include "testsupport/trace_collector.h"

namespace fs = std::filesystem;
using zel::test::Child;

namespace {

template <class Fn>
bool WaitFor(Fn fn, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!fn()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class AlertProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    collector_ = std::make_unique<zel::test::TraceCollectorRun>(root_.path() / "logs");
    ASSERT_TRUE(WaitFor([&] { return collector_->Probed("probe"); }));
  }
  std::string Program() const { return (root_.InstallFolder() / "Maintenance" / "AlertCenter").string(); }

  zel::test::StagedRoot root_;
  std::unique_ptr<zel::test::TraceCollectorRun> collector_;
};

TEST_F(AlertProgram, RunsOnceAndEndsOnItsStop) {
  const fs::path pid_file = zel::ServicePidFile("AlertCenter");
  Child first({Program()});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(pid_file); }));
  // Without StationAgent the client library keeps looking for StationCore;
  // the program stays all the same.
  ASSERT_TRUE(WaitFor([&] { return collector_->Log().find("CZELClientLibFacade::InitIF") != std::string::npos; }))
      << collector_->Log();
  Child second({Program()});
  EXPECT_EQ(second.Wait(std::chrono::seconds(10)), 0);
  EXPECT_EQ(first.Wait(std::chrono::milliseconds(0)), std::nullopt) << "the first runs on";
  EXPECT_TRUE(fs::exists(pid_file));
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(std::chrono::seconds(5)), 0);
  EXPECT_FALSE(fs::exists(pid_file));
}

TEST_F(AlertProgram, WithoutItsLayoutResourceItDoesNotStay) {
  fs::remove(root_.InstallFolder() / "Maintenance" / "MaintenanceResource.xml");
  Child program({Program()});
  EXPECT_EQ(program.Wait(std::chrono::seconds(10)), 0);
  EXPECT_FALSE(fs::exists(zel::ServicePidFile("AlertCenter")));
}

}  // namespace
