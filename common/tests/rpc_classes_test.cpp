/*
 * Drives the RPC wrapper classes end to end inside one process, from filling in a binding
 * description to making real calls with it. A `CRpcBindingInfo` is set first, goes to
 * `CRpcServer::Binding` and `Listen`, and then to `CRpcClient::Binding`, whose handle carries
 * calls of one echo procedure. The callback test runs that path both ways: the client starts a
 * server of its own and the main server calls it through its client table. `Set`, `Binding`,
 * `Listen` and `Finalize` answer 1 for success, while the client table operations answer 0.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/errors.h"
#include "common/rpc_binding_info.h"
#include "common/rpc_client.h"
#include "common/rpc_server.h"
#include "platform/root.h"
#include "platform/rpc_procedure.h"
#include "platform/rpc_server_runtime.h"
#include "testsupport/temp_root.h"

using namespace zel::rpc;

namespace {

using PEcho = Proc<0, In<std::int32_t>>;
// Gives back its argument, so a matching result shows that the value travelled to the server and
// back.
std::int32_t Echo(std::int32_t v) { return v; }
const ServerStub kStubs[] = {PEcho::Stub<&Echo>};
constexpr InterfaceId kMainId = MakeInterfaceId("11111111-2222-3333-4444-555555555555", 1, 0);
constexpr InterfaceId kCallbackId = MakeInterfaceId("66666666-7777-8888-9999-aaaaaaaaaaaa", 1, 0);
const Interface kMainIf{kMainId, kStubs, 1};
// Carries the id of `kMainIf` but no stubs, so a call made with it is answered by whichever server
// has registered that id.
const Interface kMainClientIf{kMainId, nullptr, 1};
const Interface kCallbackIf{kCallbackId, kStubs, 1};
const Interface kCallbackClientIf{kCallbackId, nullptr, 1};

// Turns the status into an int for comparison with the `kRpc...` codes; the echoed value arrives
// separately through `out`.
int CallEcho(RpcBinding b, const Interface& itf, std::int32_t v, std::int32_t* out) {
  return static_cast<int>(PEcho::Call(b, itf, out, v));
}

TEST(RpcBindingInfo, StoresCopiesAndComposes) {
  CRpcBindingInfo info;
  EXPECT_EQ(info.SetProtocol(nullptr, u"x"), 0);
  EXPECT_EQ(info.Set(u"ncacn_np", u"", nullptr), 0);
  // A null network address is accepted and stored as empty text, whereas a null protocol or
  // endpoint is refused.
  EXPECT_EQ(info.Set(u"ncacn_np", nullptr, u"\\Pipe\\A"), 1);
  ASSERT_NE(info.GetNetworkAddress(), nullptr);
  EXPECT_EQ(std::u16string(info.GetNetworkAddress()), u"");
  EXPECT_EQ(std::u16string(info.GetStringBinding()), u"ncacn_np:[\\Pipe\\A]");
  info.SetKey(4);
  info.SetUserValue1(9);
  CRpcBindingInfo copy(info);
  // Differing pointers show that the copy holds its own text, so clearing `info` later cannot pull
  // it away.
  EXPECT_NE(copy.GetEndpoint(), info.GetEndpoint());
  EXPECT_EQ(std::u16string(copy.GetEndpoint()), u"\\Pipe\\A");
  EXPECT_EQ(copy.GetKey(), 4);
  EXPECT_EQ(copy.GetUserValue1(), 9u);
  // A refused `Set` does not keep the earlier endpoint either: it reads null afterwards, neither
  // `\Pipe\A` nor `\Pipe\B`.
  EXPECT_EQ(info.Set(nullptr, u"", u"\\Pipe\\B"), 0);
  EXPECT_EQ(info.GetEndpoint(), nullptr);
  EXPECT_EQ(info.Clear(), 1);
  EXPECT_EQ(info.GetProtocol(), nullptr);
  EXPECT_EQ(info.GetKey(), 0);
}

TEST(RpcBindingInfo, FormatsEndpointsByIndex) {
  CRpcBindingInfo info;
  ASSERT_EQ(info.Set(u"ncacn_np", u"", u"\\Pipe\\Fixed"), 1);
  // With no format set, the call is refused and leaves both the fixed endpoint and the key as they
  // were.
  EXPECT_EQ(info.FormatEndpoint(3), 0);
  EXPECT_EQ(std::u16string(info.GetEndpoint()), u"\\Pipe\\Fixed");
  EXPECT_EQ(info.GetKey(), 0);
  struct Case {
    const char16_t* format;
    int index;
    const char16_t* want;  // null: refused
  } cases[] = {
      {u"\\Pipe\\QM8200_CLIENT_RPC_CLIENT_%d", 7, u"\\Pipe\\QM8200_CLIENT_RPC_CLIENT_7"},
      {u"\\Pipe\\NPC_02_%0d", 12, u"\\Pipe\\NPC_02_12"},
      {u"\\Pipe\\P_%03d", 5, u"\\Pipe\\P_005"},
      {u"\\Pipe\\P_%s", 5, nullptr},
      {u"\\Pipe\\P_%d_%d", 5, nullptr},
  };
  // Just one integer conversion is accepted, because one index is all there is to print: `%03d`
  // with 5 gives `005`, while `%s` or a second `%d` is refused. On success the index also becomes
  // the key.
  for (auto& c : cases) {
    CRpcBindingInfo i2;
    ASSERT_EQ(i2.Set(u"ncacn_np", u"", u"\\Pipe\\Fixed"), 1);
    i2.SetEndpointFormat(c.format);
    if (c.want) {
      EXPECT_EQ(i2.FormatEndpoint(c.index), 1);
      EXPECT_EQ(std::u16string(i2.GetEndpoint()), c.want);
      EXPECT_EQ(i2.GetKey(), c.index);
      EXPECT_EQ(std::u16string(i2.GetStringBinding()), u"ncacn_np:[" + std::u16string(c.want) + u"]");
    } else {
      EXPECT_EQ(i2.FormatEndpoint(c.index), 0);
    }
  }
}

class RpcClasses : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so pipes made by one test are not found by the
  // next. The root outlives the servers and clients, which are locals of the test body.
  zel::test::TempRoot root_;
};

TEST_F(RpcClasses, ServerBindsOnceListensAndFinalises) {
  CRpcServer server;
  CRpcBindingInfo info;
  ASSERT_EQ(info.Set(u"ncacn_np", u"", u"\\Pipe\\Main"), 1);
  ASSERT_EQ(server.Binding(&kMainIf, info, 10), 1);
  CRpcBindingInfo other;
  ASSERT_EQ(other.Set(u"ncacn_np", u"", u"\\Pipe\\Second"), 1);
  EXPECT_EQ(server.Binding(&kMainIf, other, 10), 0);
  // The refused second binding must not leave a pipe behind, so the folder is checked as well as
  // the answer.
  EXPECT_FALSE(std::filesystem::exists(zel::PipeFolder() / "Second"));
  EXPECT_EQ(server.Listen(1, 1234, true), 1);
  EXPECT_EQ(server.Listen(1, 1234, true), 1);  // already listening

  CRpcClient client;
  RpcBinding handle = nullptr;
  ASSERT_EQ(client.Binding(info, &handle), 1);
  ASSERT_NE(handle, nullptr);
  std::int32_t r = 0;
  EXPECT_EQ(CallEcho(handle, kMainClientIf, 41, &r), 0);
  EXPECT_EQ(r, 41);

  // Without the flag: the interface goes, listening stays.
  EXPECT_EQ(server.Finalize(false), 1);
  EXPECT_EQ(server.GetIfSpec(), nullptr);
  // The old handle still reaches the endpoint, which now has no such interface; hence this code
  // and not `kRpcServerUnavailable`.
  EXPECT_EQ(CallEcho(handle, kMainClientIf, 1, &r), kRpcUnknownInterface);
  EXPECT_EQ(ServerIsListening(nullptr), kRpcOk);
  // Bound again, then finalised with the flag: the endpoint goes too.
  ASSERT_EQ(server.Binding(&kMainIf, info, 10), 1);
  // The client did not bind again: its handle works once the interface is back, because the
  // endpoint stayed open.
  EXPECT_EQ(CallEcho(handle, kMainClientIf, 2, &r), 0);
  EXPECT_EQ(server.Finalize(true), 1);
  EXPECT_EQ(CallEcho(handle, kMainClientIf, 3, &r), kRpcServerUnavailable);
}

TEST_F(RpcClasses, BindingFailuresAnswerZero) {
  CRpcServer server;
  CRpcBindingInfo bad;
  // `Set` does not examine the form of the endpoint; the lacking `\Pipe\` prefix shows up at
  // `Binding`.
  ASSERT_EQ(bad.Set(u"ncacn_np", u"", u"NoPipePrefix"), 1);
  EXPECT_EQ(server.Binding(&kMainIf, bad, 10), 0);
  CRpcClient client;
  CRpcBindingInfo tcp;
  ASSERT_EQ(tcp.Set(u"ncacn_ip_tcp", u"host", u"80"), 1);
  RpcBinding handle = nullptr;
  EXPECT_EQ(client.Binding(tcp, &handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(client.GetBindingHandle(), nullptr);
}

TEST_F(RpcClasses, ClientTableAddsFindsAndRemoves) {
  CRpcServer server;
  EXPECT_EQ(server.NextClientKey(), 1);
  EXPECT_EQ(server.NextClientKey(), 2);
  EXPECT_EQ(server.AddClient(u"ncacn_np", u"", u"\\Pipe\\C_2", 2, 0, 0), 0);
  // Kept even though its binding failed.
  EXPECT_EQ(server.AddClient(u"bogus", u"", u"\\Pipe\\C_3", 3, 0, 0), 0);
  EXPECT_NE(server.GetClientBinding(2), nullptr);
  // Null means either an entry whose binding failed, as for key 3, or an unknown key, as for 9.
  // The two cannot be told apart here.
  EXPECT_EQ(server.GetClientBinding(3), nullptr);
  EXPECT_EQ(server.GetClientBinding(9), nullptr);
  EXPECT_EQ(server.RemoveClient(9), zel::ZELERROR_STATE);
  EXPECT_EQ(server.RemoveClient(2), 0);
  EXPECT_EQ(server.RemoveClient(2), zel::ZELERROR_STATE);
  EXPECT_EQ(server.Finalize(true), 1);
  // Finalising starts the key count again at 1.
  EXPECT_EQ(server.NextClientKey(), 1);
}

TEST_F(RpcClasses, ClientRunsAndWithdrawsACallbackServer) {
  CRpcServer main_server;
  CRpcBindingInfo main_info;
  ASSERT_EQ(main_info.Set(u"ncacn_np", u"", u"\\Pipe\\Main"), 1);
  ASSERT_EQ(main_server.Binding(&kMainIf, main_info, 10), 1);
  ASSERT_EQ(main_server.Listen(1, 1234, true), 1);

  CRpcClient client;
  CRpcBindingInfo cb_info;
  ASSERT_EQ(cb_info.Set(u"ncacn_np", u"", u"\\Pipe\\Unformatted"), 1);
  cb_info.SetEndpointFormat(u"\\Pipe\\CB_%d");

  // Without the operations: bound to the server, no callback server.
  EXPECT_EQ(client.BindWithCallback(main_info, &kCallbackIf, cb_info), 0);
  EXPECT_NE(client.GetBindingHandle(), nullptr);
  EXPECT_EQ(client.GetCallbackServer(), nullptr);

  std::u16string registered;
  std::int32_t unregistered = -1;
  // These operations stand in for calls to the main server: fetch an index, register the endpoint,
  // withdraw it. They capture locals that are destroyed before `client`, so `Finalize` has to drop
  // them while those locals still exist.
  client.SetCallbacks(
      [&](std::int32_t* index) {
        *index = main_server.NextClientKey();
        return 0;
      },
      [&](const char16_t* protseq, const char16_t* addr, const char16_t* ep, std::int32_t key, std::uint32_t,
          std::uint32_t) { return main_server.AddClient(protseq, addr, (registered = ep).c_str(), key, 0, 0); },
      [&](std::int32_t key) {
        unregistered = key;
        return main_server.RemoveClient(key);
      });
  ASSERT_EQ(client.BindWithCallback(main_info, &kCallbackIf, cb_info), 1);
  // The first key is 1, and `CB_%d` turns it into `CB_1`; the same 1 is the key in the server's
  // client table.
  EXPECT_EQ(registered, u"\\Pipe\\CB_1");
  // The server calls back through its client table.
  std::int32_t r = 0;
  EXPECT_EQ(CallEcho(main_server.GetClientBinding(1), kCallbackClientIf, 77, &r), 0);
  EXPECT_EQ(r, 77);

  EXPECT_EQ(client.Finalize(true), 1);
  EXPECT_EQ(unregistered, 1);
  EXPECT_EQ(main_server.GetClientBinding(1), nullptr);
  EXPECT_FALSE(std::filesystem::exists(zel::PipeFolder() / "CB_1"));
  // The main server is untouched by the callback server's stop.
  CRpcClient plain;
  RpcBinding h = nullptr;
  ASSERT_EQ(plain.Binding(main_info, &h), 1);
  EXPECT_EQ(CallEcho(h, kMainClientIf, 5, &r), 0);
  // Operations are gone after Finalize.
  std::int32_t idx = 0;
  EXPECT_EQ(client.GetClientIndex(&idx), zel::ZELERROR_NO_OBJECT);
}

TEST_F(RpcClasses, OperationThatRaisesAnswersMinus1010) {
  CRpcClient client;
  // An `RpcException` and a plain `int` both end as -1010 instead of leaving the client, while the
  // null second operation counts as not set.
  client.SetCallbacks([](std::int32_t*) -> int { throw RpcException{kRpcServerUnavailable}; }, nullptr,
                      [](std::int32_t) -> int { throw 5; });
  std::int32_t idx = 0;
  EXPECT_EQ(client.GetClientIndex(&idx), -1010);
  CRpcBindingInfo info;
  EXPECT_EQ(client.RegisterCallback(info), zel::ZELERROR_NO_OBJECT);
  EXPECT_EQ(client.UnregisterCallback(1), -1010);
}

}  // namespace
