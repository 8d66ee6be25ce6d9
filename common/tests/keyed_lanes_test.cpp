#include "common/keyed_lanes.h"
#include "testsupport/wait_for.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zel::CKeyedLanes;

namespace {

// A gate a job waits at until the test opens it.
class Gate {
 public:
  void Open() {
    std::lock_guard lk(lock_);
    open_ = true;
    cv_.notify_all();
  }
  void Wait() {
    std::unique_lock lk(lock_);
    cv_.wait(lk, [&] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool open_ = false;
};

CKeyedLanes::Clock::time_point In(std::chrono::milliseconds ms) { return CKeyedLanes::Clock::now() + ms; }

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  return zel::test::WaitFor(done, limit, 5ms);
}

TEST(KeyedLanes, JobsOfAKeyRunInOrderAndGiveTheirResults) {
  CKeyedLanes lanes(4);
  std::mutex lock;
  std::vector<int> order;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(lanes.Post(7, [&, i] {
      std::lock_guard lk(lock);
      order.push_back(i);
      return 0;
    }));
  }
  for (int i = 5; i < 10; ++i)
    EXPECT_EQ(lanes.Run(7, [&, i] {
      std::lock_guard lk(lock);
      order.push_back(i);
      return i * 10;
    }),
              i * 10);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8, 9}));
  EXPECT_EQ(lanes.Run(7, [] () -> int { throw std::runtime_error("x"); }), -1999);
  // From a job of the same lane a job runs at once rather than waiting for
  // itself.
  EXPECT_EQ(lanes.Run(7, [&] { return *lanes.Run(7, [] { return 3; }) + 1; }), 4);
}

TEST(KeyedLanes, ASlowKeyHoldsUpOnlyItsOwnJobs) {
  CKeyedLanes lanes(2);
  Gate gate;
  auto slow = std::async(std::launch::async, [&] {
    return lanes.Run(1, [&] {
      gate.Wait();
      return 11;
    });
  });
  ASSERT_TRUE(WaitFor([&] { return lanes.LaneCount() == 1; }));
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lanes.Run(2, [i] { return i; }), i);
  // Behind the slow job they would never run.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  // Key 1's next job waits behind the slow one: past its deadline it never runs.
  std::atomic<bool> ran{false};
  EXPECT_EQ(lanes.Run(
                1,
                [&] {
                  ran = true;
                  return 0;
                },
                In(100ms)),
            std::nullopt);
  gate.Open();
  EXPECT_EQ(slow.get(), 11);
  EXPECT_EQ(lanes.Run(1, [] { return 12; }), 12);
  EXPECT_FALSE(ran);
}

TEST(KeyedLanes, AFullLaneRefusesPostsAndDelaysRuns) {
  CKeyedLanes lanes(2);
  Gate gate;
  std::atomic<bool> started{false};
  ASSERT_TRUE(lanes.Post(1, [&] {
    started = true;
    gate.Wait();
    return 0;
  }));
  ASSERT_TRUE(WaitFor([&] { return started.load(); }));
  ASSERT_TRUE(lanes.Post(1, [] { return 0; }));
  ASSERT_TRUE(lanes.Post(1, [] { return 0; }));
  EXPECT_FALSE(lanes.Post(1, [] { return 0; }));
  EXPECT_EQ(lanes.Run(1, [] { return 0; }, In(100ms)), std::nullopt);
  EXPECT_TRUE(lanes.Post(2, [] { return 0; }));  // another key has room
  gate.Open();
  EXPECT_EQ(lanes.Run(1, [] { return 5; }, In(5000ms)), 5);
}

TEST(KeyedLanes, LanesAreBoundedAndEndWhenIdle) {
  CKeyedLanes lanes(2, 2, 200ms);
  Gate gate;
  auto a = std::async(std::launch::async, [&] {
    return lanes.Run(1, [&] {
      gate.Wait();
      return 1;
    });
  });
  auto b = std::async(std::launch::async, [&] {
    return lanes.Run(2, [&] {
      gate.Wait();
      return 2;
    });
  });
  ASSERT_TRUE(WaitFor([&] { return lanes.LaneCount() == 2; }));
  // Every lane is in use: a third key waits for one.
  EXPECT_FALSE(lanes.Post(3, [] { return 0; }));
  EXPECT_EQ(lanes.Run(3, [] { return 3; }, In(100ms)), std::nullopt);
  auto c = std::async(std::launch::async, [&] { return lanes.Run(3, [] { return 3; }, In(5000ms)); });
  gate.Open();
  EXPECT_EQ(a.get(), 1);
  EXPECT_EQ(b.get(), 2);
  // Key 3 gets a lane once one has been idle long enough to end.
  EXPECT_EQ(c.get(), 3);
  EXPECT_TRUE(WaitFor([&] { return lanes.LaneCount() == 0; }));
  EXPECT_EQ(lanes.Run(1, [] { return 4; }), 4);
}

TEST(KeyedLanes, StopDropsQueuedJobsWaitsForRunningOnesAndLanesServeAgain) {
  CKeyedLanes lanes(4);
  Gate gate;
  std::atomic<int> ran{0};
  auto running = std::async(std::launch::async, [&] {
    return lanes.Run(1, [&] {
      gate.Wait();
      ++ran;
      return 1;
    });
  });
  ASSERT_TRUE(WaitFor([&] { return lanes.LaneCount() == 1; }));
  std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(lanes.Post(1, [&] {
    ran += 100;
    return 0;
  }));
  auto queued = std::async(std::launch::async, [&] { return lanes.Run(1, [&] { return ran += 100; }); });
  std::this_thread::sleep_for(50ms);
  // Too short a wait for the running job: the stop says so; a longer one ends it.
  auto stopper = std::async(std::launch::async, [&] { return lanes.Stop(5000ms); });
  EXPECT_EQ(queued.get(), std::nullopt);
  gate.Open();
  EXPECT_TRUE(stopper.get());
  EXPECT_EQ(running.get(), 1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(lanes.Run(1, [] { return 2; }), 2);
}

TEST(KeyedLanes, AStopThatLeavesAJobRunningKeepsTheLanesStopped) {
  static CKeyedLanes* lanes = new CKeyedLanes(4);  // outlives the job left running
  static Gate gate;
  ASSERT_TRUE(lanes->Post(1, [] {
    gate.Wait();
    return 0;
  }));
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(lanes->Stop(50ms));
  EXPECT_FALSE(lanes->Post(2, [] { return 0; }));
  EXPECT_EQ(lanes->Run(2, [] { return 0; }), std::nullopt);
  gate.Open();
}

// Threads of this process now, as the kernel counts them.
int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// Lanes destroyed while a job runs leave that job to end; its thread still
// finds the lanes' state after the object is gone (the memory checker of
// the test build sees any use of freed memory).
TEST(KeyedLanes, LanesDestroyedWhileAJobRunsLetItEndAndItsThreadGo) {
  const int before = ThreadCount();
  ASSERT_GT(before, 0);
  auto gate = std::make_shared<Gate>();
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto lanes = std::make_unique<CKeyedLanes>(2);
  ASSERT_TRUE(lanes->Post(1, [gate, started] {
    *started = true;
    gate->Wait();
    return 0;
  }));
  ASSERT_TRUE(lanes->Post(2, [] { return 0; }));
  ASSERT_TRUE(WaitFor([&] { return started->load(); }));
  lanes.reset();
  gate->Open();
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() == before; }));
}

}  // namespace

// Posted jobs are run before a drain returns; a job that outlasts the
// wait makes it answer false, and the lanes stop as before.
TEST(KeyedLanes, ADrainRunsThePostedJobsWithinItsWait) {
  CKeyedLanes lanes(8);
  std::atomic<int> ran{0};
  for (std::uint32_t key : {1u, 2u})
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(lanes.Post(key, [&] {
        std::this_thread::sleep_for(5ms);
        ++ran;
        return 0;
      }));
  EXPECT_TRUE(lanes.Drain(10s));
  EXPECT_EQ(ran.load(), 6);

  Gate gate;
  ASSERT_TRUE(lanes.Post(3, [&] {
    gate.Wait();
    return 0;
  }));
  ASSERT_TRUE(lanes.Post(3, [&] {
    ++ran;
    return 0;
  }));
  EXPECT_FALSE(lanes.Drain(50ms));
  gate.Open();
  EXPECT_TRUE(lanes.Drain(10s));
  EXPECT_EQ(ran.load(), 7);
  EXPECT_TRUE(lanes.Stop(1s));
}
