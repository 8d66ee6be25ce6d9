// The shared library as a printer unit loads it: by file name, with its
// functions bound by name.
#include <dlfcn.h>

#include <cstring>

#include <gtest/gtest.h>

#include "common/variant.h"
#include "mechdriver/machine_ctrl_if.h"
#include "testsupport/temp_root.h"

namespace {

class NotAController : public IMachineCtrlIF {
 public:
  int Request(std::uint32_t, CZELVariant*, CZELVariant*) override { return 0; }
  int Initialize(const char16_t*, int) override { return 0; }
  int Reinitialize(const char16_t*, int) override { return 0; }
  void Finalize() override { ++finalized; }
  int finalized = 0;
};

class MechDriverLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen((zel::test::LibDir() / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
    create_ = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib_, "ZEL_MC_CreateInstance"));
    delete_ = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib_, "ZEL_MC_DeleteInstance"));
    create_handle_ = reinterpret_cast<ZEL_MC_CreateHandle_t>(dlsym(lib_, "ZEL_MC_CreateHandle"));
    request_ = reinterpret_cast<ZEL_MC_Request_t>(dlsym(lib_, "ZEL_MC_Request"));
    delete_handle_ = reinterpret_cast<ZEL_MC_DeleteHandle_t>(dlsym(lib_, "ZEL_MC_DeleteHandle"));
    ASSERT_TRUE(create_ && delete_ && create_handle_ && request_ && delete_handle_);
  }
  // The library stays loaded, as in a printer unit: its trace channel lives
  // until the process ends.

  CZELVariant RawRequest(std::uint32_t mode, const std::string& bytes, std::uint32_t claimed_length) {
    std::string block(sizeof(ZELMCRawCommandHeader), '\0');
    ZELMCRawCommandHeader h{claimed_length, 0x10000005, mode, 0};
    std::memcpy(block.data(), &h, sizeof h);
    block += bytes;
    CZELVariant v;
    EXPECT_EQ(v.Set(ZELTag_MCRequest_RawCommand, static_cast<int>(block.size()), 1, block.data()), 0);
    return v;
  }

  void* lib_ = nullptr;
  ZEL_MC_CreateInstance_t create_ = nullptr;
  ZEL_MC_DeleteInstance_t delete_ = nullptr;
  ZEL_MC_CreateHandle_t create_handle_ = nullptr;
  ZEL_MC_Request_t request_ = nullptr;
  ZEL_MC_DeleteHandle_t delete_handle_ = nullptr;
  zel::test::TempRoot root_;
};

TEST_F(MechDriverLibrary, OnlyTheFiveFunctionsAreExported) {
  EXPECT_EQ(dlsym(lib_, "GetPrtCtrlCmdDefMgr"), nullptr);
  EXPECT_EQ(dlsym(lib_, "_Z19GetPrtCtrlCmdDefMgrv"), nullptr);
  EXPECT_EQ(dlsym(lib_, "LoadCommandTable"), nullptr);
}

TEST_F(MechDriverLibrary, InstanceIsHandedOutAlsoWhenItsStartFails) {
  IMachineCtrlIF* mc = nullptr;
  // The table loads; the channel library knows no such printer.
  EXPECT_EQ(create_(u"QM-8200 #1", &mc), -9002);
  ASSERT_NE(mc, nullptr);
  EXPECT_EQ(create_(u"QM-8200 #1", nullptr), -1004);

  struct Case {
    std::uint32_t code;
    int rc;
  } cases[] = {{0x50000, -1006}, {0xFFFFFFFF, -1006}, {0x10001, -1005}, {0x20001, -1005},
               {0x30001, -1005}, {0x40001, -1006},    {0x4FFFF, -1006}};  // the factory family refuses
  CZELVariant in, out;
  for (const auto& c : cases) EXPECT_EQ(mc->Request(c.code, &in, &out), c.rc) << std::hex << c.code;
  EXPECT_EQ(out.GetTag(), 0u);

  EXPECT_EQ(mc->Reinitialize(u"QM-8200 #1", 1), 0);  // the printer emulator takes any printer
  mc->Finalize();
  EXPECT_EQ(mc->Request(0x20001, &in, &out), -1005);
  delete_(mc);
}

TEST_F(MechDriverLibrary, RawRequestsAreCheckedBeforeAnythingIsSent) {
  IMachineCtrlIF* mc = nullptr;
  create_(u"QM-8200 #1", &mc);
  ASSERT_NE(mc, nullptr);
  CZELVariant out;
  CZELVariant wrong_tag;
  const std::uint32_t word = 7;
  wrong_tag.Set(1000001, 4, 1, &word);
  EXPECT_EQ(mc->Request(0, &wrong_tag, &out), -1004);
  EXPECT_EQ(mc->Request(0, nullptr, &out), -1004);

  CZELVariant mode3 = RawRequest(3, std::string("rs\x01\x00\x01", 5), 5);
  EXPECT_EQ(mc->Request(0, &mode3, &out), 0);  // a mode that sends nothing
  EXPECT_EQ(out.GetTag(), 0u);
  CZELVariant overlong = RawRequest(1, "rs", 200);  // claims more than it holds
  EXPECT_EQ(mc->Request(0, &overlong, &out), -1004);
  CZELVariant header_only;
  header_only.Set(ZELTag_MCRequest_RawCommand, 8, 1, "12345678");
  EXPECT_EQ(mc->Request(0, &header_only, &out), -1004);
  CZELVariant send = RawRequest(1, std::string("rs\x01\x00\x01", 5), 5);
  EXPECT_EQ(mc->Request(0, &send, &out), -1005);  // no channel to send on
  EXPECT_EQ(out.GetTag(), 0u);
  delete_(mc);
}

TEST_F(MechDriverLibrary, DeleteIgnoresWhatItDidNotMake) {
  delete_(nullptr);
  NotAController other;
  delete_(&other);
  EXPECT_EQ(other.finalized, 0);
}

TEST_F(MechDriverLibrary, Handles) {
  void* h = create_handle_(u"QM-8200 #2");
  ASSERT_NE(h, nullptr);
  CZELVariant in, out;
  EXPECT_EQ(request_(h, 0x50000, &in, &out), -1006);
  EXPECT_EQ(request_(h, 0x30005, &in, &out), -1006);  // answered by the job family
  EXPECT_EQ(request_(nullptr, 0x30005, &in, &out), -1004);
  delete_handle_(h);
  delete_handle_(nullptr);
}

}  // namespace
