#pragma once
// A test fixture: a staged root with the trace collector writing into its
// "logs" folder, up (a probe line has arrived) before each test.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "testsupport/staged_root.h"
#include "testsupport/trace_collector.h"

namespace zel::test {

class TracedRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collector_ = std::make_unique<TraceCollectorRun>(root_.path() / "logs");
    // Probed every 10 ms for 30 s.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool up = collector_->Probed("probe");
    while (!up && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      up = collector_->Probed("probe");
    }
    ASSERT_TRUE(up) << "the trace collector of " << root_.path();
  }
  void TearDown() override { collector_.reset(); }
  std::string TraceLog() const { return collector_->Log(); }

  StagedRoot root_;
  std::unique_ptr<TraceCollectorRun> collector_;
};

}  // namespace zel::test
