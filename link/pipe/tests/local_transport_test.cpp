// The local transport as LinkHost and LinkPeer meet it: both modules loaded
// by module ID, requests, replies and files between their endpoints.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "common/module_path.h"
#include "link/common/shared_slot_table.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"
#include "link/common/zel_com_module.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "platform/text.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

IZELCommunicationModuleIF* Load(int side, std::uint32_t id, fs::path* file = nullptr) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(side, id, 1, path) != 0) return nullptr;
  if (file) *file = zel::PathFromU16(path);
  zel::ModuleHandle module = zel::LoadModule(zel::PathFromU16(path));
  auto create = module ? zel::GetModuleFunction<ZELComModuleCreateInstanceFn>(module, kZELComModuleCreateInstance)
                       : nullptr;
  return create ? create() : nullptr;
}

ZELComEndpoint At(std::uint32_t address, std::uint32_t port) {
  ZELComEndpoint e{};
  e.nAddress = address;
  e.nProtocol = ZELCOM_PROTOCOL_LOCAL;
  e.nPort = port;
  return e;
}

// Answers "reply:<message>", or the code and reply a test sets.
class Sink : public IZELComNotify {
 public:
  int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                          const char* request, const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                          std::uint32_t* reply_size) override {
    std::lock_guard lk(lock);
    last_from = from;
    last_to = to;
    last_request = request ? request : "<null>";
    const std::string answer = empty_reply ? "" : "reply:" + std::string(reinterpret_cast<const char*>(data), size);
    *reply = transport->ZELComIFAllocate(static_cast<std::uint32_t>(answer.size()));
    if (!answer.empty()) std::memcpy(*reply, answer.data(), answer.size());
    *reply_size = static_cast<std::uint32_t>(answer.size());
    return result;
  }
  int ZELComNotifyCommunicationError(const std::uint32_t*) override { return 0; }

  std::mutex lock;
  int result = 0;
  bool empty_reply = false;
  ZELComEndpoint last_from{}, last_to{};
  std::string last_request;
};

class LocalTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = Load(ZELSide_Controller, ZELModuleID_PssComRpc, &host_file_);
    peer_ = Load(ZELSide_Operator, ZELModuleID_ClientComRpc, &peer_file_);
    ASSERT_NE(host_, nullptr);
    ASSERT_NE(peer_, nullptr);
    ASSERT_EQ(host_->ZELComIFInitialize(1), 0);
    ASSERT_EQ(peer_->ZELComIFInitialize(0), 0);
    ASSERT_EQ(host_->ZELComIFRegistNotify(&sink_), 0);
  }
  void TearDown() override {
    if (host_) {
      host_->ZELComIFStopListen(41001);
      host_->ZELComIFStopListen(41002);
      host_->ZELComIFUnregistNotify(&sink_);
    }
  }
  int Send(std::uint32_t port, const std::string& message, std::string* answer) {
    std::uint8_t* reply = nullptr;
    std::uint32_t size = 0;
    const int rc = peer_->ZELComIFSendReceive(At(kLoopback, 0), At(kLoopback, port), "GET /x/Lock.aspx HTTP/1.0",
                                              reinterpret_cast<const std::uint8_t*>(message.data()),
                                              static_cast<std::uint32_t>(message.size()), &reply, &size, nullptr);
    if (answer) *answer = reply ? std::string(reinterpret_cast<char*>(reply), size) : "<none>";
    peer_->ZELComIFFree(reply);
    return rc;
  }

  static constexpr std::uint32_t kLoopback = 0x7F000001u;
  zel::test::StagedRoot root_;
  fs::path host_file_, peer_file_;
  IZELCommunicationModuleIF* host_ = nullptr;
  IZELCommunicationModuleIF* peer_ = nullptr;
  Sink sink_;
};

TEST_F(LocalTransport, OneModuleBuiltTwiceUnderBothNames) {
  EXPECT_EQ(host_file_.filename(), "libLinkPipeHost.so");
  EXPECT_EQ(peer_file_.filename(), "libLinkPipePeer.so");
  std::int32_t protocol = 0;
  EXPECT_EQ(host_->ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 1023);
}

TEST_F(LocalTransport, RequestReachesTheSinkWithTheSendersRecordsUnchanged) {
  ASSERT_EQ(host_->ZELComIFStartListen(41001, nullptr), 0);
  std::string answer;
  ASSERT_EQ(Send(41001, "lock record", &answer), 0);
  EXPECT_EQ(answer, "reply:lock record");
  std::lock_guard lk(sink_.lock);
  EXPECT_EQ(sink_.last_from.nAddress, kLoopback);
  EXPECT_EQ(sink_.last_from.nProtocol, 1023u);
  EXPECT_EQ(sink_.last_from.nPort, 0u);
  EXPECT_EQ(sink_.last_to.nPort, 41001u);
  EXPECT_EQ(sink_.last_request, "GET /x/Lock.aspx HTTP/1.0");
}

TEST_F(LocalTransport, ResultAndReplyOfTheSink) {
  ASSERT_EQ(host_->ZELComIFStartListen(41001, nullptr), 0);
  {
    std::lock_guard lk(sink_.lock);
    sink_.result = -5;
  }
  std::string answer;
  EXPECT_EQ(Send(41001, "x", &answer), -5);
  EXPECT_EQ(answer, "reply:x");
  {
    std::lock_guard lk(sink_.lock);
    sink_.result = 0;
    sink_.empty_reply = true;
  }
  EXPECT_EQ(Send(41001, "x", &answer), 0);
  EXPECT_EQ(answer, "<none>");
}

TEST_F(LocalTransport, ListenersAndTheirPorts) {
  EXPECT_EQ(Send(41001, "x", nullptr), ZELERROR_COM_NOT_REACHABLE);
  ASSERT_EQ(host_->ZELComIFStartListen(41001, nullptr), 0);
  EXPECT_EQ(host_->ZELComIFStartListen(41001, nullptr), ZELERROR_COM_LISTEN);
  ASSERT_EQ(host_->ZELComIFStartListen(41002, nullptr), 0);
  CZELComSharedSlots ports("ZELComLocal_SharedMemE01");
  EXPECT_TRUE(ports.Contains(41001));
  EXPECT_TRUE(ports.Contains(41002));

  // Stopping one endpoint leaves the other serving.
  ASSERT_EQ(host_->ZELComIFStopListen(41001), 0);
  EXPECT_FALSE(ports.Contains(41001));
  EXPECT_EQ(Send(41001, "x", nullptr), ZELERROR_COM_NOT_REACHABLE);
  std::string answer;
  EXPECT_EQ(Send(41002, "still", &answer), 0);
  EXPECT_EQ(answer, "reply:still");
}

TEST_F(LocalTransport, FullPortTableRefusesANewListener) {
  CZELComSharedSlots ports("ZELComLocal_SharedMemE01");
  for (std::uint32_t p = 1; p <= kZELComSharedSlots; ++p) ASSERT_EQ(ports.Add(50000 + p), 0);
  EXPECT_EQ(host_->ZELComIFStartListen(41001, nullptr), -1004);
  EXPECT_EQ(Send(41001, "x", nullptr), ZELERROR_COM_NOT_REACHABLE);
}

TEST_F(LocalTransport, FilesAreWrittenBelowTheReceiveFolderOnly) {
  const fs::path folder = root_.path() / "in";
  ASSERT_EQ(host_->ZELComIFSetReceiveFolder(zel::ToUtf16(folder.string() + "/").c_str()), 0);
  ASSERT_EQ(host_->ZELComIFStartListen(41001, nullptr), 0);
  const std::string bytes = "page image";
  auto send = [&](const char16_t* name) {
    return peer_->ZELComIFSendDataAsFile(At(kLoopback, 0), At(kLoopback, 41001),
                                         reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         static_cast<std::uint32_t>(bytes.size()), name, nullptr);
  };
  ASSERT_EQ(send(u"/P-1/P-1_1.img"), 0);
  EXPECT_EQ(zel::test::ReadFile(folder / "P-1" / "P-1_1.img"), bytes);
  EXPECT_EQ(send(u"/P-1/P-1_1.img"), ZELERROR_COM_EXISTS);
  EXPECT_EQ(send(u"../escape"), -1004);
  EXPECT_EQ(send(u"/P-1/../../escape"), -1004);
  EXPECT_FALSE(fs::exists(root_.path() / "escape"));
}

}  // namespace
