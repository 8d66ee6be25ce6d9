// The universal-order queue: objects leave it in order of arrival, by the
// clean-up thread alone, once complete; an object takes one order only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <vector>
#include <cstring>
#include <thread>

#include "common/variant.h"
#include "printhub/maintenance/universal_analyze.h"
#include "printhub/maintenance/universal_orders.h"
#include "testsupport/wait_for.h"

namespace {

constexpr std::uint32_t kPlainByUdp = kUniversalRequestByUdp | 0x10000099u;

bool Eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return zel::test::WaitFor(cond, limit);
}

TEST(UniversalQueue, FinishedOrdersLeaveInOrderOfArrivalWithoutANewOrder) {
  CUniversalAnalyze queue;
  CZELVariant request;
  ASSERT_EQ(request.Set(10100, 4, 1, "abcd"), 0);
  CUniversalObj* first = queue.CreateUniversalObject(nullptr, kPlainByUdp);
  CUniversalObj* second = queue.CreateUniversalObject(nullptr, kPlainByUdp);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->DoUniversalOrder(kPlainByUdp, 0x0A000002, &request), 0);
  ASSERT_EQ(second->AsyncNotifyCompleteUniversal(0), 0);
  ASSERT_TRUE(Eventually([&] { return second->IsComplete(); }));
  // The older order is not done: the newer one waits behind it.
  queue.DeleteObject();
  EXPECT_EQ(queue.Count(), 2u);
  ASSERT_EQ(first->DoUniversalOrder(kPlainByUdp, 0x0A000002, &request), 0);
  ASSERT_EQ(first->AsyncNotifyCompleteUniversal(0), 0);
  // The clean-up thread takes both, with no further order arriving.
  EXPECT_TRUE(Eventually([&] { return queue.Count() == 0; }, std::chrono::seconds(5)));
}

TEST(UniversalQueue, OrdersByUdpCompletingAtOnceSurviveACleanUpInATightLoop) {
  // An order that came by UDP is complete as soon as its notice thread
  // runs; the clean-up may free it at that moment.
  CUniversalAnalyze queue;
  std::atomic<bool> stop{false};
  std::thread cleaner([&] {
    while (!stop) queue.DeleteObject();
  });
  CZELVariant request;
  ASSERT_EQ(request.Set(10100, 4, 1, "abcd"), 0);
  for (int i = 0; i < 3000; ++i) {
    CUniversalObj* order = queue.CreateUniversalObject(nullptr, kPlainByUdp);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->DoUniversalOrder(kPlainByUdp, 0x0A000002, &request), 0);
    ASSERT_EQ(order->AsyncNotifyCompleteUniversal(0), 0);  // the order may be gone from here on
  }
  EXPECT_TRUE(Eventually([&] { return queue.Count() == 0; }));
  stop = true;
  cleaner.join();
}

TEST(UniversalQueue, AnObjectTakesOneOrder) {
  CUniversalAnalyze queue;
  CZELVariant request, other;
  ASSERT_EQ(request.Set(10100, 4, 1, "abcd"), 0);
  ASSERT_EQ(other.Set(10101, 4, 1, "wxyz"), 0);
  CUniversalObj* order = queue.CreateUniversalObject(nullptr, kPlainByUdp);
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->DoUniversalOrder(kPlainByUdp, 1, &request), 0);
  EXPECT_EQ(order->DoUniversalOrder(kPlainByUdp, 1, &other), -1000);
  order->SetComplete(true);
}

TEST(UniversalQueue, OrdersWithoutAPrinterUnitFail) {
  // The file and information orders need the printer unit.
  struct Case {
    std::uint32_t id, tag;
    std::size_t size;
  };
  for (const Case& c : {Case{0x10000001u, 10000, 1060}, Case{0x10000002u, 10002, 2080},
                        Case{0x10000014u, 10021, 192}}) {
    CUniversalAnalyze queue;
    std::vector<std::uint8_t> record(c.size, 0);
    if (c.id == 0x10000001u) record[32] = 1;
    CZELVariant request;
    ASSERT_EQ(request.Set(c.tag, static_cast<int>(record.size()), 1, record.data()), 0);
    CUniversalObj* order = queue.CreateUniversalObject(nullptr, c.id);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->DoUniversalOrder(c.id, 1, &request), -1999) << std::hex << c.id;
    order->SetComplete(true);
  }
}

}  // namespace
