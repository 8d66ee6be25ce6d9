// LinkTcp as its callers meet it: loaded by module ID from an installation,
// talking to another process over loopback.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/module_path.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_module.h"
#include "link/tcp/tests/raw_peer.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "testsupport/child.h"
#include "testsupport/staged_root.h"

namespace fs = std::filesystem;

namespace {

IZELCommunicationModuleIF* Load(int side, std::uint32_t id, fs::path* file = nullptr) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(side, id, 1, path) != 0) return nullptr;
  if (file) *file = zel::PathFromU16(path);
  zel::ModuleHandle module = zel::LoadModule(zel::PathFromU16(path));
  if (!module) return nullptr;
  auto create = zel::GetModuleFunction<ZELComModuleCreateInstanceFn>(module, kZELComModuleCreateInstance);
  return create ? create() : nullptr;
}

TEST(LinkTcpModule, LoadedByModuleIdOnBothSides) {
  zel::test::StagedRoot root;
  fs::path controller, operator_side;
  IZELCommunicationModuleIF* a = Load(ZELSide_Controller, ZELModuleID_PssComTCP, &controller);
  IZELCommunicationModuleIF* b = Load(ZELSide_Operator, ZELModuleID_ClientComTCP, &operator_side);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(controller.filename(), "libLinkTcp.so");
  EXPECT_EQ(operator_side.filename(), "libLinkTcp.so");
  EXPECT_NE(controller.parent_path(), operator_side.parent_path());
  int protocol = 0;
  EXPECT_EQ(a->ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 6);
  // One object per process.
  fs::path again;
  EXPECT_EQ(Load(ZELSide_Controller, ZELModuleID_PssComTCP, &again), a);
}

TEST(LinkTcpModule, TwoProcessesExchangeRequestReplyAndFile) {
  zel::test::StagedRoot root;
  IZELCommunicationModuleIF* tcp = Load(ZELSide_Operator, ZELModuleID_ClientComTCP);
  ASSERT_NE(tcp, nullptr);
  const fs::path folder = root.path() / "received";
  zel::test::Child peer({(zel::test::BinDir() / "link_tcp_peer").string(), std::to_string(ZELSide_Controller),
                         std::to_string(ZELModuleID_PssComTCP), folder.string() + "/"});
  auto line = peer.ReadLine();
  ASSERT_TRUE(line.has_value());
  ASSERT_EQ(line->rfind("listening ", 0), 0u) << *line;
  const int port = std::stoi(line->substr(10));
  const ZELComSocketOption options = ZELComDefaultSocketOption(6);

  const std::string message = "lock record";
  std::uint8_t* reply = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(tcp->ZELComIFSendReceive(linktest::To(0), linktest::To(port), "GET /wwwroot/NORVO/Heron/Lock.aspx HTTP/1.0",
                                     reinterpret_cast<const std::uint8_t*>(message.data()),
                                     static_cast<std::uint32_t>(message.size()), &reply, &size, &options),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), size), "reply:lock record");
  tcp->ZELComIFFree(reply);

  const std::string refuse = "refuse";
  reply = reinterpret_cast<std::uint8_t*>(&size);
  EXPECT_EQ(tcp->ZELComIFSendReceive(linktest::To(0), linktest::To(port), "GET /x/Lock.aspx",
                                     reinterpret_cast<const std::uint8_t*>(refuse.data()), 6, &reply, &size,
                                     &options),
            -8004);
  EXPECT_EQ(reply, nullptr);

  std::string image(5u << 20, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i % 251);
  ASSERT_EQ(tcp->ZELComIFSendDataAsFile(linktest::To(0), linktest::To(port),
                                        reinterpret_cast<const std::uint8_t*>(image.data()),
                                        static_cast<std::uint32_t>(image.size()), u"/P7/P7_1.img", &options),
            0);
  std::ifstream in(folder / "P7" / "P7_1.img", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), image);
  EXPECT_EQ(tcp->ZELComIFSendDataAsFile(linktest::To(0), linktest::To(port),
                                        reinterpret_cast<const std::uint8_t*>(image.data()), 10, u"/P7/P7_1.img",
                                        &options),
            -7008);
  peer.Signal(SIGTERM);
  EXPECT_EQ(peer.Wait(), 0);
}

}  // namespace
