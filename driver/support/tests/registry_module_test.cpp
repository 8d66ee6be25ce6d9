// CAUDFWrapper over the suite's registry access module, loaded from beside
// a driver data file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "driver/support/registry_module.h"
#include "platform/registry.h"
#include "platform/registry_api.h"
#include "platform/text.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;
using namespace zel::drv;

// Sets up a driver folder holding the registry module under the name NVAUDF64.so and a data file
// whose NVAUDF0164 entry names the module to load. Load receives the path of the data file, reads
// that entry and takes the module from the same folder. The tests then call the wrapper's function
// pointers, or check that a failed load leaves them empty.
class RegistryModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = root_.path() / "drivers";
    fs::create_directories(driver_);
    fs::copy_file(zel::test::LibDir() / "libRegistryAccess64.so", driver_ / "NVAUDF64.so");
  }
  // Rewrites the whole data file on each call, so the last value given is the one the next Load
  // sees.
  std::u16string DataFile(const std::string& value) {
    zel::test::WriteFile(driver_ / "QM8200.ini",
                         "[User Mode Printer Driver Information]\nNVAUDF0164=" + value + "\n");
    return zel::ToUtf16((driver_ / "QM8200.ini").string());
  }
  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  fs::path driver_;
};

// The value is stored through the platform registry and read through the loaded module, which
// shows that both work on the same registry.
TEST_F(RegistryModuleTest, ReadsAStoredValueThroughOrdinals4_11And7) {
  const char16_t* key = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"NVFilesPath", zel::RegValue::String(u"/data/x")),
            zel::RegResult::Ok);
  CAUDFWrapper wrapper;
  ASSERT_EQ(wrapper.Load(DataFile("NVAUDF64.so").c_str()), kSOk);
  // The pointers have different signatures, so they are cast to void* to fit one list.
  for (void* f : {reinterpret_cast<void*>(wrapper.create_key), reinterpret_cast<void*>(wrapper.open_key),
                  reinterpret_cast<void*>(wrapper.delete_key), reinterpret_cast<void*>(wrapper.enum_key),
                  reinterpret_cast<void*>(wrapper.query_value), reinterpret_cast<void*>(wrapper.delete_value),
                  reinterpret_cast<void*>(wrapper.set_value), reinterpret_cast<void*>(wrapper.enum_value),
                  reinterpret_cast<void*>(wrapper.query_info), reinterpret_cast<void*>(wrapper.close_key),
                  reinterpret_cast<void*>(wrapper.notify)})
    EXPECT_NE(f, nullptr);
  zel::reg::HKey handle = 0;
  ASSERT_EQ(wrapper.open_key(zel::reg::kLocalMachine, key, 0, zel::reg::kKeyRead, &handle), 0);
  std::uint32_t type = 0;
  char16_t text[32] = {};
  // The size is in bytes, not characters: 64 for the 32 units of text. The value needs 16, seven
  // characters and the terminator.
  std::uint32_t size = sizeof text;
  ASSERT_EQ(wrapper.query_value(handle, u"NVFilesPath", nullptr, &type, reinterpret_cast<std::uint8_t*>(text), &size),
            0);
  EXPECT_EQ(type, zel::reg::kRegSz);
  EXPECT_EQ(std::u16string(text), u"/data/x");
  EXPECT_EQ(wrapper.close_key(handle), 0);
}

// One wrapper goes through all the failures: a null path, an entry holding the word Error, a
// module file that is not there and a data file without the entry. A null path has its own code;
// the rest give kEFail.
TEST_F(RegistryModuleTest, MissingKeyOrModuleFails) {
  CAUDFWrapper wrapper;
  EXPECT_EQ(wrapper.Load(nullptr), kEInvalidArg);
  EXPECT_EQ(wrapper.Load(DataFile("Error").c_str()), kEFail);
  EXPECT_FALSE(wrapper.Loaded());
  EXPECT_EQ(wrapper.Load(DataFile("absent.so").c_str()), kEFail);
  zel::test::WriteFile(driver_ / "QM8200.ini", "[User Mode Printer Driver Information]\nOther=1\n");
  EXPECT_EQ(wrapper.Load(zel::ToUtf16((driver_ / "QM8200.ini").string()).c_str()), kEFail);
  EXPECT_EQ(wrapper.open_key, nullptr);
}

}  // namespace
