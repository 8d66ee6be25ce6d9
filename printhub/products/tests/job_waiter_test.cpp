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

struct Ended {
  bool images;
  std::chrono::steady_clock::duration took;
};

Ended TimedImageWait(CJobWaiter& waiter, std::chrono::milliseconds nominal) {
  const auto start = std::chrono::steady_clock::now();
  const bool images = waiter.WaitForImages(nominal);
  return {images, std::chrono::steady_clock::now() - start};
}

TEST(JobWaiter, ImagesEndOnlyTheWaitForImagesAndAreKeptUntilItComes) {
  CJobWaiter waiter;
  // Images that came before the wait end it at once.
  waiter.WakeForImages();
  Ended e = TimedImageWait(waiter, 60s);
  EXPECT_TRUE(e.images);
  EXPECT_LT(e.took, 30s);
  // Taken: the next wait runs its time.
  e = TimedImageWait(waiter, 50ms);
  EXPECT_FALSE(e.images);
  EXPECT_GE(e.took, 50ms);
  // A plain wait does not take them, nor end on them.
  waiter.WakeForImages();
  EXPECT_FALSE(waiter.Wait(50ms));
  EXPECT_TRUE(waiter.WaitForImages(60s));
}

TEST(JobWaiter, ImagesComingDuringTheWaitEndItAndAWakeUpEndsItAsAWaitWould) {
  CJobWaiter waiter;
  std::thread images([&] {
    std::this_thread::sleep_for(20ms);
    waiter.WakeForImages();
  });
  Ended e = TimedImageWait(waiter, 60s);
  images.join();
  EXPECT_TRUE(e.images);
  EXPECT_LT(e.took, 30s);
  // A wake-up ends it too, and is taken as by any wait; with images beside
  // it the wait counts as woken.
  waiter.Wake();
  waiter.WakeForImages();
  e = TimedImageWait(waiter, 60s);
  EXPECT_FALSE(e.images);
  EXPECT_LT(e.took, 30s);
  EXPECT_FALSE(waiter.Wait(50ms));
  EXPECT_FALSE(waiter.WaitForImages(50ms));
  // Stopped: the wait throws.
  waiter.Stop();
  EXPECT_THROW(waiter.WaitForImages(60s), JobStopped);
}

}  // namespace
