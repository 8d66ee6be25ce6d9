// The controller of the shared library, loaded by file name as a printer
// unit loads it, reaching a printer through the channel library.
#include <dlfcn.h>

#include <cstring>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/tests/channel_fixture.h"

namespace mctest {
namespace {

CZELVariant RawRequest(std::uint32_t kind, std::uint32_t mode, const std::string& bytes) {
  std::string block(sizeof(ZELMCRawCommandHeader), '\0');
  const ZELMCRawCommandHeader h{static_cast<std::uint32_t>(bytes.size()), kind, mode, 0};
  std::memcpy(block.data(), &h, sizeof h);
  block += bytes;
  CZELVariant v;
  EXPECT_EQ(v.Set(ZELTag_MCRequest_RawCommand, static_cast<int>(block.size()), 1, block.data()), 0);
  return v;
}

class Controller : public ChannelFixture {
 protected:
  void SetUp() override {
    ChannelFixture::SetUp();
    void* lib = dlopen((zel::test::LibDir() / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    create_ = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib, "ZEL_MC_CreateInstance"));
    delete_ = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib, "ZEL_MC_DeleteInstance"));
    ASSERT_TRUE(create_ && delete_);
    ASSERT_EQ(create_(kPrinter.c_str(), &mc_), 0);
  }
  void TearDown() override {
    delete_(mc_);
    ChannelFixture::TearDown();
  }

  ZEL_MC_CreateInstance_t create_ = nullptr;
  ZEL_MC_DeleteInstance_t delete_ = nullptr;
  IMachineCtrlIF* mc_ = nullptr;
};

TEST_F(Controller, RawCommandsReachThePrinter) {
  CZELVariant out;
  CZELVariant packet = RawRequest(kChannelPacket, 1, "rs");
  ASSERT_EQ(mc_->Request(0, &packet, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
  EXPECT_EQ(out.GetDataCount(), 1);
  ASSERT_EQ(out.GetDataSize(), 5);
  EXPECT_EQ(std::string(static_cast<const char*>(out.GetData()), 5), "OK rs");

  // Each exchange is a connection of its own: one request at a time.
  const std::string esc_at("\x1B\x40", 2);
  const std::string remote_on("\x1B\x28\x52\x08\x00\x00REMOTE1", 13);
  const std::string remote_off("\x1B\x00\x00\x00", 4);
  std::vector<std::string> expected = {"rs"};
  EXPECT_EQ(printer_->Commands(expected.size()), expected);
  CZELVariant none;
  CZELVariant nscp = RawRequest(kChannelNscp, 0, "PQ");
  ASSERT_EQ(mc_->Request(0, &nscp, &none), 0);
  EXPECT_EQ(none.GetTag(), 0u);
  expected.push_back(QueryCommand(1));
  expected.push_back(remote_off + esc_at + "PQ" + esc_at + esc_at + esc_at + remote_on);
  EXPECT_EQ(printer_->Commands(expected.size()), expected);
  CZELVariant through = RawRequest(kChannelRemote, 2, "NC");
  ASSERT_EQ(mc_->Request(0, &through, &none), 0);
  EXPECT_EQ(none.GetTag(), 0u);
  expected.push_back(QueryCommand(1));
  expected.push_back(esc_at + esc_at + remote_on + "NC" + remote_off);
  EXPECT_EQ(printer_->Commands(expected.size()), expected);

  // A printer in error takes no remote command; the reply stays out.
  AnswerStatus(14);
  CZELVariant remote = RawRequest(kChannelRemote, 1, "CH");
  EXPECT_EQ(mc_->Request(0, &remote, &none), -1000);
  EXPECT_EQ(none.GetTag(), 0u);
}

TEST_F(Controller, ReinitializeBindsAgain) {
  EXPECT_EQ(mc_->Reinitialize(kPrinter.c_str(), 0), 0);
  CZELVariant out;
  CZELVariant packet = RawRequest(kChannelPacket, 1, "rs");
  EXPECT_EQ(mc_->Request(0, &packet, &out), 0);
  EXPECT_EQ(out.GetTag(), ZELTag_MCRequest_RawReply);
}

}  // namespace
}  // namespace mctest
