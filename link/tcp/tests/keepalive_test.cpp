// A requesting side that waits for the final answer while the peer's
// handler runs learns of a peer that has gone from the keep-alive probes
// (here after 1000 ms of idle time, then every 1000 ms), not from a short
// time-out. The peer sits in a network namespace whose link the test cuts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "link/common/tests/netns.h"
#include "link/common/tests/recording_sink.h"
#include "link/tcp/tcp_communication.h"

using namespace linktest;
using namespace std::chrono_literals;

namespace {

TEST(TcpKeepAlive, DeadPeerIsFoundWhileWaitingForTheFinalAnswer) {
  const std::string tag = linktest::NamespaceTag();
  NetNamespace client("zelk" + tag + "c");
  if (!client.Made()) GTEST_SKIP() << "this process may not create network namespaces (ip netns add failed)";
  NetNamespace server("zelk" + tag + "s");
  ASSERT_TRUE(server.Made());
  const std::string cs = "zkc" + tag, sc = "zks" + tag;
  ASSERT_TRUE(client.Run({"link", "add", cs, "type", "veth", "peer", "name", sc, "netns", server.Name()}));
  ASSERT_TRUE(client.Run({"addr", "add", "10.232.1.1/24", "dev", cs}));
  ASSERT_TRUE(server.Run({"addr", "add", "10.232.1.2/24", "dev", sc}));
  ASSERT_TRUE(client.Run({"link", "set", cs, "up"}));
  ASSERT_TRUE(server.Run({"link", "set", sc, "up"}));

  RecordingSink sink;
  Gate handler_done;
  CTCPCommunication listener;
  sink.SetDuring([&] { handler_done.Wait(); });  // a handler that takes long
  listener.ZELComIFRegistNotify(&sink);
  // The default settings with the shortest idle time the socket takes
  // (whole seconds): the probes, not the idle time, find the dead peer.
  ZELComSocketOption options = ZELComDefaultSocketOption(6);
  options.nKeepAliveTime = 1000;
  int started = -1;
  ASSERT_TRUE(server.Inside([&] { started = listener.ZELComIFStartListen(33200, &options); }));
  ASSERT_EQ(started, 0);

  CTCPCommunication requester;
  std::promise<int> result;
  std::thread request([&] {
    client.Inside([&] {
      ZELComEndpoint to{};
      to.nAddress = 0x0AE80102;  // 10.232.1.2
      to.nPort = 33200;
      const std::uint8_t message[4] = {1, 2, 3, 4};
      std::uint8_t* reply = nullptr;
      std::uint32_t size = 0;
      result.set_value(requester.ZELComIFSendReceive({}, to, "GET /x/Lock.aspx", message, 4, &reply, &size,
                                                     &options));
    });
  });
  ASSERT_TRUE(sink.WaitUntil([&] { return sink.InsideLocked() == 1; }, 30s));
  // The peer's computer goes away in the middle of the handler.
  ASSERT_TRUE(server.Run({"link", "set", sc, "down"}));
  std::future<int> done = result.get_future();
  ASSERT_EQ(done.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(done.get(), -7011);
  request.join();
  handler_done.Open();
  EXPECT_EQ(listener.ZELComIFStopListen(33200), 0);
}

}  // namespace
