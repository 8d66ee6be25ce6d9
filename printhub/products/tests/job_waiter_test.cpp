// The print job's waits: what ends a wait for page images early, and that
// nothing else takes what was meant for it.
#include "printhub/products/job_waiter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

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
