#include "scancorrect/chartscanner/worker_frame.h"

#include <gtest/gtest.h>

using namespace scancorrect;

TEST(WorkerFrame, ProgressEventsAreThinnedByThresholdAndStep) {
  struct Case {
    std::uint32_t step;
    int messages;
  };
  // Every per cent reported once: 25 gives 26, 51, 76; 12 gives 13, 25, ... 97.
  for (Case c : {Case{25, 3}, Case{12, 8}}) {
    std::atomic<std::uint32_t> threshold{c.step};
    int posted = 0;
    for (std::uint32_t percent = 1; percent <= 100; ++percent) posted += ProgressDue(threshold, c.step, percent);
    EXPECT_EQ(posted, c.messages) << c.step;
  }
  // A jump past several thresholds gives one message.
  std::atomic<std::uint32_t> threshold{25};
  EXPECT_TRUE(ProgressDue(threshold, 25, 90));
  EXPECT_EQ(threshold.load(), 50u);
  EXPECT_FALSE(ProgressDue(threshold, 25, 50));
}
