// The in-process client's notifier: one queue and thread per notify type,
// and the forms in which each type reaches its callback.
#include "station/client_notifier.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "station/tests/host_support.h"

using stationtest::WaitFor;

namespace {


CZELVariant Notices(const std::vector<std::pair<std::uint32_t, bool>>& list) {
  CZELVariant v;
  for (const auto& [id, on] : list) {
    std::uint8_t rec[56] = {};
    std::memcpy(rec, &id, 4);
    rec[47] = 0x77;  // last byte of the event record
    rec[48] = on ? 1 : 0;
    v.Add(4000, 56, 1, rec);
  }
  return v;
}

struct Call {
  std::uint32_t printer;
  int on;
  std::uint32_t tag;
  int size;
  int count;
  std::uint32_t id;
  std::string thread;
};

class Recorder {
 public:
  void Add(Call c) {
    std::lock_guard lk(m_);
    calls_.push_back(std::move(c));
  }
  std::vector<Call> Calls() {
    std::lock_guard lk(m_);
    return calls_;
  }
  std::size_t Size() {
    std::lock_guard lk(m_);
    return calls_.size();
  }

 private:
  std::mutex m_;
  std::vector<Call> calls_;
};

std::string ThreadName() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

Call Describe(std::uint32_t printer, int on, const void* data) {
  Call c{printer, on, 0, 0, 0, 0, ThreadName()};
  if (const auto* v = static_cast<const CZELVariant*>(data)) {
    c.tag = v->GetTag();
    c.size = v->GetDataSize();
    c.count = v->GetDataCount();
    if (v->GetData()) std::memcpy(&c.id, v->GetData(), 4);
  }
  return c;
}

// Delivery rules, one row per notification sent: the type, the printer,
// what was sent, and the calls of the type's callback it makes.
struct DeliveryCase {
  const char* name;
  std::int32_t type;
  std::uint32_t callback_printer;  // types 3 and 5 keep one per printer
  std::vector<std::uint32_t> notify_printers;
  std::vector<std::pair<std::uint32_t, bool>> notices;  // type 0
  std::size_t calls;
};

class NotifierDelivery : public ::testing::TestWithParam<DeliveryCase> {};

TEST_P(NotifierDelivery, CallsTheTypesCallbackOnItsOwnThread) {
  const DeliveryCase& c = GetParam();
  CZELClientNotifier notifier(-1);
  ASSERT_EQ(notifier.Init(), 0);
  Recorder rec;
  const ZELClientEventFunction event = [&](std::uint32_t p, std::uint8_t on, const void* ev, const void* reserved) {
    EXPECT_EQ(reserved, nullptr);
    rec.Add(Describe(p, on, ev));
    return 0;
  };
  const ZELClientNotifyFunction other = [&](std::uint32_t p, const void* v) {
    rec.Add(Describe(p, -1, v));
    return 0;
  };
  ASSERT_EQ(notifier.SetBoostCallback(c.type == 0 ? static_cast<const void*>(&event) : &other, c.type,
                                      c.callback_printer),
            0);
  for (std::uint32_t printer : c.notify_printers) {
    CZELVariant v;
    if (c.type == 0) {
      v = Notices(c.notices);
    } else {
      const std::uint32_t id = 100 + printer;
      v.Set(7000 + static_cast<std::uint32_t>(c.type), 4, 1, &id);
    }
    ASSERT_EQ(notifier.Notify(c.type, printer, &v), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return rec.Size() >= c.calls && notifier.QueuedCount(c.type) == 0; }));
  // Whatever else was queued has been taken by now.
  ASSERT_EQ(notifier.StopThread(c.type), 0);
  const auto calls = rec.Calls();
  ASSERT_EQ(calls.size(), c.calls);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].thread, "ntf-1." + std::to_string(c.type));
    if (c.type == 0) {
      EXPECT_EQ(calls[i].tag, 1006u);
      EXPECT_EQ(calls[i].size, 48);
      EXPECT_EQ(calls[i].count, 1);
      EXPECT_EQ(calls[i].id, c.notices[i].first);
      EXPECT_EQ(calls[i].on, c.notices[i].second ? 1 : 0);
    } else {
      EXPECT_EQ(calls[i].tag, 7000u + static_cast<std::uint32_t>(c.type));
      EXPECT_EQ(calls[i].id, 100 + calls[i].printer);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, NotifierDelivery,
    ::testing::Values(
        DeliveryCase{"ThreeNoticesThreeCalls", 0, 0, {4}, {{2111, true}, {2112, false}, {5001, true}}, 3},
        DeliveryCase{"PrintingEveryNotification", 1, 0, {4, 5}, {}, 2},
        DeliveryCase{"StatusEveryNotification", 2, 0, {4, 4}, {}, 2},
        DeliveryCase{"MaintenanceCompletionRunsOnce", 3, 7, {7, 7}, {}, 1},
        DeliveryCase{"MaintenanceCompletionOfAnotherPrinterCallsNothing", 3, 7, {8}, {}, 0},
        DeliveryCase{"MaintenanceDataEveryNotification", 4, 0, {4, 9, 4}, {}, 3},
        DeliveryCase{"UniversalCompletionRunsOnce", 5, 2, {2, 2, 2}, {}, 1}),
    [](const ::testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.name); });

TEST(NotifierTypes, OneTypeNeverWaitsForAnother) {
  CZELClientNotifier notifier(-1);
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> printing{0};
  std::atomic<int> status{0};
  const ZELClientNotifyFunction blocked = [&](std::uint32_t, const void*) {
    ++printing;
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return release; });
    return 0;
  };
  const ZELClientNotifyFunction free_running = [&](std::uint32_t, const void*) { return ++status, 0; };
  ASSERT_EQ(notifier.SetBoostCallback(&blocked, 1, 0), 0);
  ASSERT_EQ(notifier.SetBoostCallback(&free_running, 2, 0), 0);
  CZELVariant v;
  v.SetTag(5000);
  ASSERT_EQ(notifier.Notify(1, 1, &v), 0);
  ASSERT_EQ(notifier.Notify(1, 1, &v), 0);
  ASSERT_TRUE(WaitFor([&] { return printing == 1; }));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(notifier.Notify(2, 1, &v), 0);
  EXPECT_TRUE(WaitFor([&] { return status == 3; }));
  EXPECT_EQ(printing, 1);
  EXPECT_EQ(notifier.QueuedCount(1), 1u);
  {
    std::lock_guard lk(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_TRUE(WaitFor([&] { return printing == 2; }));
}

TEST(NotifierTypes, RefusalsAndQueueKeeping) {
  CZELClientNotifier notifier(-1);
  CZELVariant v;
  v.SetTag(5000);
  const ZELClientNotifyFunction f = [](std::uint32_t, const void*) { return 0; };
  EXPECT_EQ(notifier.Notify(6, 1, &v), -10000);
  EXPECT_EQ(notifier.Notify(-1, 1, &v), -10000);
  EXPECT_EQ(notifier.QueuedCount(6), 0u);
  EXPECT_EQ(notifier.SetBoostCallback(&f, 3, 0), -1004);
  EXPECT_EQ(notifier.SetBoostCallback(nullptr, 1, 0), -1004);
  EXPECT_EQ(notifier.SetCallback(nullptr, 1, nullptr, 0), -1004);
  EXPECT_EQ(notifier.SetBoostCallback(&f, 6, 0), -10000);
  EXPECT_EQ(notifier.ClearCallback(6), -10000);
  // Type 0 takes only event notices.
  EXPECT_EQ(notifier.Notify(0, 1, nullptr), -1000);
  CZELVariant empty;
  EXPECT_EQ(notifier.Notify(0, 1, &empty), -1000);
  CZELVariant wrong;
  const std::uint8_t rec[56] = {};
  wrong.Set(1006, 48, 1, rec);
  EXPECT_EQ(notifier.Notify(0, 1, &wrong), -1004);
  wrong.Clear();
  wrong.Set(4001, 56, 1, rec);
  EXPECT_EQ(notifier.Notify(0, 1, &wrong), -1004);
  EXPECT_EQ(notifier.QueuedCount(0), 0u);
  // Without a thread, notifications wait in their queue; Init empties it.
  ASSERT_EQ(notifier.Notify(4, 1, &v), 0);
  ASSERT_EQ(notifier.Notify(4, 1, nullptr), 0);
  EXPECT_EQ(notifier.QueuedCount(4), 2u);
  EXPECT_EQ(notifier.Init(), 0);
  EXPECT_EQ(notifier.QueuedCount(4), 0u);
}

TEST(NotifierTypes, PlainCallbacksGetTheirUserValueAndClearingCompletionsDropsEveryPrinter) {
  CZELClientNotifier notifier(-2);
  struct Seen {
    std::atomic<int> events{0};
    std::atomic<int> completions{0};
  } seen;
  auto event = [](std::uint32_t, std::uint8_t on, const void* ev, const void*, void* user) {
    EXPECT_EQ(static_cast<const CZELVariant*>(ev)->GetTag(), 1006u);
    EXPECT_EQ(on, 1);
    ++static_cast<Seen*>(user)->events;
    return 0;
  };
  auto completion = [](std::uint32_t, const void*, void* user) { return ++static_cast<Seen*>(user)->completions, 0; };
  ZELClientEventCallback e = event;
  ZELClientNotifyCallback c = completion;
  ASSERT_EQ(notifier.SetCallback(reinterpret_cast<void*>(e), 0, &seen, 0), 0);
  ASSERT_EQ(notifier.SetCallback(reinterpret_cast<void*>(c), 5, &seen, 1), 0);
  ASSERT_EQ(notifier.SetCallback(reinterpret_cast<void*>(c), 5, &seen, 2), 0);
  ASSERT_EQ(notifier.ClearCallback(5), 0);
  CZELVariant v;
  v.SetTag(7000);
  ASSERT_EQ(notifier.Notify(5, 1, &v), 0);
  ASSERT_EQ(notifier.Notify(5, 2, &v), 0);
  const CZELVariant notices = Notices({{2111, true}});
  ASSERT_EQ(notifier.Notify(0, 1, &notices), 0);
  ASSERT_TRUE(WaitFor([&] { return seen.events == 1 && notifier.QueuedCount(5) == 0; }));
  ASSERT_EQ(notifier.StopAllThreads(), 0);
  EXPECT_EQ(seen.completions, 0);
}

}  // namespace
