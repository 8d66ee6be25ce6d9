// LinkUdp as its callers load it: by module ID from an installation.
#include <gtest/gtest.h>

#include "common/module_path.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_module.h"
#include "platform/module_loader.h"
#include "platform/private_profile.h"
#include "testsupport/staged_root.h"

namespace {

IZELCommunicationModuleIF* Load(int side, std::uint32_t id) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(side, id, 1, path) != 0) return nullptr;
  zel::ModuleHandle module = zel::LoadModule(zel::PathFromU16(path));
  if (!module) return nullptr;
  auto create = zel::GetModuleFunction<ZELComModuleCreateInstanceFn>(module, kZELComModuleCreateInstance);
  return create ? create() : nullptr;
}

TEST(LinkUdpModule, LoadedByModuleIdOnBothSides) {
  zel::test::StagedRoot root;
  IZELCommunicationModuleIF* a = Load(ZELSide_Controller, ZELModuleID_PssComUDP);
  IZELCommunicationModuleIF* b = Load(ZELSide_Operator, ZELModuleID_ClientComUDP);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  int protocol = 0;
  EXPECT_EQ(a->ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 17);
  EXPECT_EQ(b->ZELComIFGetSuportProtocol(&protocol), 0);
  EXPECT_EQ(protocol, 17);
  EXPECT_EQ(a->ZELComIFSendDataAsFile({}, {}, nullptr, 0, nullptr, nullptr), -1006);
  EXPECT_EQ(Load(ZELSide_Controller, ZELModuleID_PssComUDP), a);
}

}  // namespace
