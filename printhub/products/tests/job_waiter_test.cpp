#include "printhub/products/job_waiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(JobWaiter, AWakeUpBeforeTheWaitIsKeptAndConsumedByIt) {
  CJobWaiter waiter;
  waiter.Wake();
  EXPECT_TRUE(waiter.Wait(60s));   // ends at once
  EXPECT_FALSE(waiter.Wait(10ms)); // the wake-up was used up: the next wait keeps its time
  waiter.Wake();
  waiter.WaitForWake();  // returns
}

TEST(JobWaiter, StopEndsEveryWaitForGood) {
  CJobWaiter waiter;
  auto waiting = std::async(std::launch::async, [&] {
    try {
      waiter.WaitForWake();
    } catch (const JobStopped&) {
      return true;
    }
    return false;
  });
  auto sleeping = std::async(std::launch::async, [&] {
    try {
      waiter.Sleep(600s);
    } catch (const JobStopped&) {
      return true;
    }
    return false;
  });
  std::this_thread::sleep_for(50ms);
  waiter.Stop();
  EXPECT_TRUE(waiting.get());
  EXPECT_TRUE(sleeping.get());
  EXPECT_THROW(waiter.Wait(600s), JobStopped);
  EXPECT_THROW(waiter.CheckStopped(), JobStopped);
  waiter.Wake();  // a wake-up after the stop changes nothing
  EXPECT_THROW(waiter.WaitForWake(), JobStopped);
}

TEST(JobWaiter, ASleepIsNotEndedByAWakeUp) {
  CJobWaiter waiter;
  const auto start = std::chrono::steady_clock::now();
  waiter.Wake();
  waiter.Sleep(100ms);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_TRUE(waiter.Wait(10ms));  // the wake-up is still there for a wait
}

}  // namespace
