// Machine control binds its channel library by file name: beside its own
// file first, then on the system's search path; without one it answers
// -9002, hands out the controller anyway and keeps nothing loaded.
#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "mechdriver/channel_library.h"
#include "mechdriver/machine_ctrl_if.h"
#include "mechdriver/printer_bidi.h"
#include "mechdriver/printer_queue.h"
#include "mechdriver/tests/channel_fixture.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(ChannelLibrary, FileNameByEmulatorFlag) {
  EXPECT_STREQ(ChannelLibraryFile(0), "libBidiChannel.so");
  EXPECT_STREQ(ChannelLibraryFile(1), "libMechEmulator.so");
  EXPECT_STREQ(ChannelLibraryFile(0x100), "libBidiChannel.so");  // only the low byte counts
}

// A copy of MechDriver alone in a folder of its own, in a child process that
// loaded no channel library before.
TEST(ChannelLibraryDeathTest, WithoutTheLibraryTheControllerIsHandedOutAndNothingStaysLoaded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh program
  zel::test::TempRoot root;
  const fs::path alone = root.path() / "alone";
  fs::create_directories(alone);
  fs::copy_file(zel::test::LibDir() / "libMechDriver.so", alone / "libMechDriver.so");
  EXPECT_EXIT(
      {
        if (Mapped("libBidiChannel.so")) _exit(2);
        void* lib = dlopen((alone / "libMechDriver.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!lib) _exit(3);
        auto create = reinterpret_cast<ZEL_MC_CreateInstance_t>(dlsym(lib, "ZEL_MC_CreateInstance"));
        auto destroy = reinterpret_cast<ZEL_MC_DeleteInstance_t>(dlsym(lib, "ZEL_MC_DeleteInstance"));
        IMachineCtrlIF* mc = nullptr;
        if (create(u"QM-8200 #1", &mc) != -9002 || !mc) _exit(4);
        if (mc->Reinitialize(u"QM-8200 #1", 1) != -9002) _exit(5);
        destroy(mc);
        if (Mapped("libBidiChannel.so") || Mapped("libMechEmulator.so")) _exit(7);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ChannelLibrary, LoadedOnceAndBoundByTheQueue) {
  zel::test::TempRoot root;
  mctest::PreloadChannelLibrary();
  CPrinterQueue queue;
  EXPECT_EQ(queue.Initialize(0), 0);
  EXPECT_TRUE(Mapped("libBidiChannel.so"));
  queue.Terminate();
  // A printer the channel library does not know.
  CPrinterBidi bidi;
  EXPECT_EQ(bidi.Initialize(u"nowhere", 0), -9002);
  EXPECT_EQ(bidi.Initialize(nullptr, 0), -1004);
  EXPECT_EQ(bidi.Open(0x10000005), -1005);
  EXPECT_EQ(bidi.Close(), 0);
}

}  // namespace
