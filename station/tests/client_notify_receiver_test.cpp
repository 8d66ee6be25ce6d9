// The notify receiver between LinkPeer and its owner: what LinkPeer's
// table gets, what is queued and handed on, and what is refused.
#include "station/client_notify_receiver.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "platform/text.h"
#include "station/tests/host_support.h"

using stationtest::WaitFor;

namespace {


// The owner: records each handler call with the thread it ran on.
struct Owner {
  std::mutex m;
  std::vector<std::string> calls;
  std::thread::id thread;
  void Add(const std::string& s) {
    std::lock_guard lk(m);
    calls.push_back(s);
    thread = std::this_thread::get_id();
  }
  std::size_t Size() {
    std::lock_guard lk(m);
    return calls.size();
  }
};

ComClientHandlerTable AllHandlers() {
  ComClientHandlerTable t{};
  t.NotifyBootSystem = [](const std::uint8_t* info, void* ctx) {
    return static_cast<Owner*>(ctx)->Add("boot " + std::to_string(info[0]) + " " + std::to_string(info[171])), 0;
  };
  t.NotifyEventOccurred = [](std::uint32_t printer, const std::uint8_t* events, void* ctx) {
    std::uint32_t id = 0;
    std::memcpy(&id, events + 48 * 31, 4);
    return static_cast<Owner*>(ctx)->Add("event " + std::to_string(printer) + " " + std::to_string(id)), 0;
  };
  t.NotifyCtrlPrint = [](std::uint32_t kind, std::uint32_t printer, const char16_t* id, std::uint32_t value,
                         const char16_t* text, void* ctx) {
    return static_cast<Owner*>(ctx)->Add("ctrl " + std::to_string(kind) + " " + std::to_string(printer) + " " +
                                         zel::ToUtf8(id) + " " + std::to_string(value) + " " + zel::ToUtf8(text)),
           0;
  };
  t.NotifyPrinting = [](std::uint32_t kind, std::uint32_t printer, const char16_t* id, const std::uint8_t* progress,
                        void* ctx) {
    return static_cast<Owner*>(ctx)->Add("printing " + std::to_string(kind) + " " + std::to_string(printer) + " " +
                                         zel::ToUtf8(id) + " " + std::to_string(progress[331])),
           0;
  };
  t.NotifyMaintenance = [](CZELVariant* v, void* ctx) {
    return static_cast<Owner*>(ctx)->Add("maintenance " + std::to_string(v->GetTag()) + " " +
                                         std::to_string(v->GetDataSize())),
           0;
  };
  t.NotifyDiscoveryServer = [](const std::uint8_t* info, void* ctx) {
    return static_cast<Owner*>(ctx)->Add("discovery " + std::to_string(info[0])), 0;
  };
  t.UserRequest = [](std::uint32_t first, std::uint32_t version, std::int32_t order, CZELVariant*, CZELVariant* reply,
                     void* ctx) {
    static_cast<Owner*>(ctx)->Add("universal " + std::to_string(first) + " " + std::to_string(version) + " " +
                                  std::to_string(order));
    const std::uint32_t answer = 1;
    reply->Set(77, 4, 1, &answer);
    return 9;
  };
  return t;
}

TEST(NotifyReceiver, LinkPeersTableHasTheReceiversEntriesWhereTheOwnerHasHandlers) {
  Owner owner;
  ComClientHandlerTable mine{};
  mine.NotifyMaintenance = AllHandlers().NotifyMaintenance;
  mine.NotifyDiscoveryServer = AllHandlers().NotifyDiscoveryServer;
  mine.UserRequest = AllHandlers().UserRequest;
  mine.pContext = &owner;
  CZELClientNotifyReceiver receiver;
  ASSERT_EQ(receiver.Init(&mine), 0);
  ComClientHandlerTable link{};
  auto marker = reinterpret_cast<int (*)(const std::uint32_t*, void*)>(0x1234);
  link.CommunicationError = marker;
  ASSERT_EQ(receiver.GetComHandlerTable(&link), 0);
  EXPECT_EQ(link.NotifyBootSystem, nullptr);
  EXPECT_EQ(link.NotifyEventOccurred, nullptr);
  EXPECT_EQ(link.NotifyCtrlPrint, nullptr);
  EXPECT_EQ(link.NotifyPrinting, nullptr);
  EXPECT_EQ(link.NotifyMaintenance, &CZELClientNotifyReceiver::OnNotifyMaintenance);
  EXPECT_EQ(link.NotifyDiscoveryServer, &CZELClientNotifyReceiver::OnNotifyDiscoveryServer);
  EXPECT_EQ(link.UserRequest, &CZELClientNotifyReceiver::OnNotifyUniversalRequest);
  EXPECT_EQ(link.CommunicationError, marker);
  EXPECT_EQ(link.pContext, &receiver);
  // Not wanted: answered 0, nothing queued.
  std::uint8_t info[172] = {};
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyBootSystem(info, &receiver), 0);
  EXPECT_EQ(receiver.QueuedCount(), 0u);
}

TEST(NotifyReceiver, EveryKindReachesItsHandlerOnTheReceiverThreadInOrder) {
  Owner owner;
  ComClientHandlerTable mine = AllHandlers();
  mine.pContext = &owner;
  CZELClientNotifyReceiver receiver;
  ASSERT_EQ(receiver.Init(&mine), 0);
  void* ctx = &receiver;
  std::uint8_t info[172] = {};
  info[0] = 7;
  info[171] = 9;
  std::uint8_t events[1536] = {};
  const std::uint32_t last_id = 2111;
  std::memcpy(events + 48 * 31, &last_id, 4);
  std::uint8_t progress[332] = {};
  progress[331] = 5;
  const std::u16string id(63, u'P');
  const std::u16string text(511, u't');
  CZELVariant result;
  const std::uint8_t block[20] = {};
  result.Set(7116, 20, 1, block);

  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyBootSystem(info, ctx), 0);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyEventOccurred(3, events, ctx), 0);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyCtrlPrint(1, 3, id.c_str(), 44, text.c_str(), ctx), 0);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyPrinting(2, 3, u"P-1", progress, ctx), 0);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyMaintenance(&result, ctx), 0);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyDiscoveryServer(info, ctx), 0);
  ASSERT_TRUE(WaitFor([&] { return owner.Size() == 6; }));
  std::lock_guard lk(owner.m);
  EXPECT_EQ(owner.calls, (std::vector<std::string>{
                             "boot 7 9", "event 3 2111",
                             "ctrl 1 3 " + zel::ToUtf8(id) + " 44 " + zel::ToUtf8(text),
                             "printing 2 3 P-1 5", "maintenance 7116 20", "discovery 7"}));
  EXPECT_NE(owner.thread, std::this_thread::get_id());
}

TEST(NotifyReceiver, RefusesWhatCannotBeQueued) {
  Owner owner;
  ComClientHandlerTable mine = AllHandlers();
  mine.pContext = &owner;
  CZELClientNotifyReceiver receiver;
  ASSERT_EQ(receiver.Init(&mine), 0);
  void* ctx = &receiver;
  const std::u16string long_id(64, u'P');
  const std::u16string long_text(512, u't');
  struct Row {
    const char* name;
    int result;
    std::function<int()> call;
  };
  const std::vector<Row> rows{
      {"boot without record", -1004, [&] { return CZELClientNotifyReceiver::OnNotifyBootSystem(nullptr, ctx); }},
      {"events without records", -1004,
       [&] { return CZELClientNotifyReceiver::OnNotifyEventOccurred(1, nullptr, ctx); }},
      {"progress without record", -1004,
       [&] { return CZELClientNotifyReceiver::OnNotifyPrinting(0, 1, u"P", nullptr, ctx); }},
      {"discovery without record", -1004,
       [&] { return CZELClientNotifyReceiver::OnNotifyDiscoveryServer(nullptr, ctx); }},
      {"maintenance without variant", -1003,
       [&] { return CZELClientNotifyReceiver::OnNotifyMaintenance(nullptr, ctx); }},
      {"product ID of 64 characters", -1004,
       [&] { return CZELClientNotifyReceiver::OnNotifyCtrlPrint(0, 1, long_id.c_str(), 0, u"", ctx); }},
      {"text of 512 characters", -1004,
       [&] { return CZELClientNotifyReceiver::OnNotifyCtrlPrint(0, 1, u"P", 0, long_text.c_str(), ctx); }},
      {"printing product ID of 64 characters", -1004,
       [&] {
         std::uint8_t progress[332] = {};
         return CZELClientNotifyReceiver::OnNotifyPrinting(0, 1, long_id.c_str(), progress, ctx);
       }},
      {"no context", 0, [&] { return CZELClientNotifyReceiver::OnNotifyDiscoveryServer(nullptr, nullptr); }},
  };
  for (const auto& r : rows) EXPECT_EQ(r.call(), r.result) << r.name;
  EXPECT_EQ(receiver.QueuedCount(), 0u);
  EXPECT_EQ(owner.Size(), 0u);
}

TEST(NotifyReceiver, UniversalRequestsPassStraightThroughOnTheCallersThread) {
  Owner owner;
  ComClientHandlerTable mine = AllHandlers();
  mine.pContext = &owner;
  CZELClientNotifyReceiver receiver;
  ASSERT_EQ(receiver.Init(&mine), 0);
  CZELVariant request;
  CZELVariant reply;
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyUniversalRequest(5, 0x40001, 0x20000001, &request, &reply, &receiver),
            -5011);
  EXPECT_EQ(owner.Size(), 0u);
  EXPECT_EQ(reply.GetTag(), 0u);
  EXPECT_EQ(CZELClientNotifyReceiver::OnNotifyUniversalRequest(5, 0x40000, 0x20000001, &request, &reply, &receiver), 9);
  ASSERT_EQ(owner.Size(), 1u);
  EXPECT_EQ(owner.calls[0], "universal 5 262144 536870913");
  EXPECT_EQ(owner.thread, std::this_thread::get_id());
  EXPECT_EQ(reply.GetTag(), 77u);
  EXPECT_EQ(receiver.QueuedCount(), 0u);
}

}  // namespace
