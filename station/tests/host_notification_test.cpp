// The print server's universal requests reach the host program: a control
// PC in another process sends them through LinkHost; each goes through
// LinkPeer's UDP listener, the notify receiver, the maintenance manager and
// the selector to the host's type-4 observer, which runs on notifier -1's
// own thread.
#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "station/station_core.h"
#include "station/tests/host_support.h"
#include "testsupport/child.h"
#include "testsupport/traced_root_test.h"

namespace fs = std::filesystem;
using stationtest::WaitFor;
using zel::test::BinDir;
using zel::test::Child;

namespace {

struct Delivery {
  std::uint32_t printer;
  std::string thread;
  std::uint32_t tag;
  int size;
  int count;
  std::uint32_t first_word;
  std::string text;
};

std::mutex g_mutex;
std::vector<Delivery> g_deliveries;

int RecordNotice(std::uint32_t printer, const void* data, void*) {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  const auto* v = static_cast<const CZELVariant*>(data);
  Delivery d{printer, name, 0, 0, 0, 0, {}};
  if (v) {
    d.tag = ZEL_ClientVariantGetTag(v);
    d.size = ZEL_ClientVariantGetDataSize(v);
    d.count = ZEL_ClientVariantGetDataCount(v);
    const auto* bytes = static_cast<const char*>(ZEL_ClientVariantGetData(v));
    if (bytes && d.size >= 32) {
      std::memcpy(&d.first_word, bytes, 4);
      d.text.assign(bytes + 4, strnlen(bytes + 4, 28));
    }
  }
  std::lock_guard lk(g_mutex);
  g_deliveries.push_back(d);
  return 0;
}

std::size_t Delivered() {
  std::lock_guard lk(g_mutex);
  return g_deliveries.size();
}

class StationCoreNotifications : public zel::test::TracedRootTest {
 protected:
  void TearDown() override {
    ZEL_ClientRelease();
    TracedRootTest::TearDown();
  }
};

TEST_F(StationCoreNotifications, UniversalRequestsReachTheTypeFourObserverOnTheNotifierThreadInOrder) {
  ASSERT_EQ(ZEL_ClientInit(1), 0);
  ASSERT_EQ(ZEL_ClientAddObserver(4, reinterpret_cast<void*>(&RecordNotice), nullptr), 0);

  struct Request {
    const char* version;
    const char* order;
    const char* printer;
    const char* text;
    bool delivered;
  };
  const std::vector<Request> requests{
      {"40000", "20000001", "7", "sensor", true},
      {"40001", "20000001", "7", "foreign version", false},
      {"40000", "20000002", "7", "temperature", true},
      {"40000", "10000003", "7", "tcp order", false},
      {"40000", "20000005", "7", "unknown udp order", false},
      {"40000", "20000001", "9", "second printer", true},
  };
  std::vector<std::string> argv{(BinDir() / "station_control_pc").string(), "2130706433"};
  for (const auto& r : requests) argv.insert(argv.end(), {r.version, r.order, r.printer, r.text});
  Child peer(argv);
  // The UDP class answers 0 whatever the receiver answered; the TCP-class
  // request brings back the receiver's 0.
  for (const auto& r : requests) EXPECT_EQ(peer.ReadLine(std::chrono::seconds(60)), "result 0") << r.text;
  EXPECT_EQ(peer.Wait(), 0);

  std::vector<const Request*> expected;
  for (const auto& r : requests)
    if (r.delivered) expected.push_back(&r);
  ASSERT_TRUE(WaitFor([&] { return Delivered() >= expected.size(); }));
  // The requests are taken one after the other: once the last has
  // arrived, every earlier one has been dealt with.
  ASSERT_TRUE(WaitFor([&] { return TraceLog().find("-5011") != std::string::npos; }));
  std::lock_guard lk(g_mutex);
  ASSERT_EQ(g_deliveries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Delivery& d = g_deliveries[i];
    SCOPED_TRACE(expected[i]->text);
    EXPECT_EQ(d.text, expected[i]->text);
    EXPECT_EQ(d.printer, std::stoul(expected[i]->printer));
    EXPECT_EQ(d.first_word, std::stoul(expected[i]->printer));
    EXPECT_EQ(d.tag, 10100u);
    EXPECT_EQ(d.size, 32);
    EXPECT_EQ(d.count, 1);
    EXPECT_EQ(d.thread, "ntf-1.4");
  }
  // The foreign version was refused by the receiver, and says so.
  const std::string log = TraceLog();
  EXPECT_NE(log.find("ZEL_UNIVERSAL_STRUCT_VERSION == in_unVersion, -5011"), std::string::npos) << log;
}

}  // namespace
