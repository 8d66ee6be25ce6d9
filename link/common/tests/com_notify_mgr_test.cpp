// The transports' sink list while listener threads raise: an owner that
// unregisters its sink gets it back only once no call of it is running.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "link/common/com_notify_mgr.h"
#include "link/common/tests/recording_sink.h"

namespace {

using linktest::Gate;
using linktest::RecordingSink;

class SinkList : public CZELComNotifyMgr {};

int Raise(SinkList& list) {
  const std::uint8_t byte = 1;
  return list.RaiseReceive(nullptr, ZELComEndpoint{}, ZELComEndpoint{}, "x", &byte, 1, nullptr, nullptr);
}

// True once the thread waits in the kernel on a lock or condition.
bool Waits(pid_t tid) {
  for (int i = 0; i < 1500; ++i) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    if (in >> number && number == SYS_futex) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ComNotifyMgr, UnregisteringWaitsForTheSinkCallInProgress) {
  SinkList list;
  RecordingSink sink;
  Gate gate;
  sink.SetDuring([&] { gate.Wait(); });
  ASSERT_EQ(list.RegistNotify(&sink), 0);
  std::thread listener([&] { Raise(list); });
  ASSERT_TRUE(sink.WaitUntil([&] { return sink.InsideLocked() == 1; }));

  std::atomic<pid_t> tid{0};
  std::atomic<bool> returned{false};
  std::thread owner([&] {
    tid = static_cast<pid_t>(::syscall(SYS_gettid));
    list.UnregistNotify(&sink);
    returned = true;
  });
  while (tid == 0) std::this_thread::yield();
  ASSERT_TRUE(Waits(tid));
  EXPECT_FALSE(returned);
  gate.Open();
  owner.join();
  listener.join();
  EXPECT_TRUE(returned);
  // Gone from the list: the next raise does not reach it.
  EXPECT_FALSE(list.IsRegistNotify(&sink));
  Raise(list);
  EXPECT_EQ(sink.Requests().size(), 1u);
}

TEST(ComNotifyMgr, ASinkThatUnregistersItselfDuringItsCallDoesNotWaitForItself) {
  SinkList list;
  RecordingSink sink, other;
  sink.SetDuring([&] { list.UnregistNotify(&sink); });
  ASSERT_EQ(list.RegistNotify(&sink), 0);
  ASSERT_EQ(list.RegistNotify(&other), 0);
  EXPECT_EQ(Raise(list), 0);
  EXPECT_FALSE(list.IsRegistNotify(&sink));
  EXPECT_TRUE(list.IsRegistNotify(&other));
  // The raise that was running still reached the other sink.
  EXPECT_EQ(other.Requests().size(), 1u);
}

TEST(ComNotifyMgr, RaisesFromManyThreadsWhileSinksComeAndGo) {
  SinkList list;
  RecordingSink kept;
  ASSERT_EQ(list.RegistNotify(&kept), 0);
  std::atomic<bool> stop{false};
  std::vector<std::thread> listeners;
  for (int i = 0; i < 4; ++i)
    listeners.emplace_back([&] {
      while (!stop) Raise(list);
    });
  for (int i = 0; i < 200; ++i) {
    RecordingSink passing;
    ASSERT_EQ(list.RegistNotify(&passing), 0);
    ASSERT_EQ(list.UnregistNotify(&passing), 0);
    // Destroyed here: no raise may still be calling it.
  }
  stop = true;
  for (auto& t : listeners) t.join();
  EXPECT_TRUE(list.IsRegistNotify(&kept));
}

}  // namespace
