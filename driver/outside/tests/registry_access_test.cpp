// The registry access module loaded as the driver loads it: by path, its
// functions bound by export ordinal.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/support/registry_module.h"
#include "platform/module_loader.h"
#include "platform/registry_api.h"
#include "platform/root.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace zel {
namespace {

// The entry points' types as the driver binds them.
using reg::HKey;
using CreateKeyFn = CAUDFWrapper::CreateKeyFn;
using OpenKeyFn = CAUDFWrapper::OpenKeyFn;
using DeleteKeyFn = CAUDFWrapper::DeleteKeyFn;
using CloseKeyFn = CAUDFWrapper::CloseKeyFn;
using EnumKeyFn = CAUDFWrapper::EnumKeyFn;
using QueryValueFn = CAUDFWrapper::QueryValueFn;
using DeleteValueFn = CAUDFWrapper::DeleteValueFn;
using SetValueFn = CAUDFWrapper::SetValueFn;
using EnumValueFn = CAUDFWrapper::EnumValueFn;
using QueryInfoFn = CAUDFWrapper::QueryInfoFn;
using NotifyFn = CAUDFWrapper::NotifyFn;

// Binds eleven entry points afresh for each test, since the framework builds a new fixture object
// every time. The tests call the module through these pointers and check the outcome partly
// through the platform's own registry calls.
class RegistryAccessModule : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadedModule(test::LibDir() / "libRegistryAccess64.so");
    ASSERT_TRUE(module_.Loaded()) << LastModuleError();
    // The number has to match both the export and the pointer's type. The null check below catches
    // an ordinal without a function, but not one that leads to a different function, which would
    // then be called with the wrong signature.
    create_ = module_.Function<CreateKeyFn>(2u);
    open_ = module_.Function<OpenKeyFn>(4u);
    delete_key_ = module_.Function<DeleteKeyFn>(6u);
    close_ = module_.Function<CloseKeyFn>(7u);
    enum_key_ = module_.Function<EnumKeyFn>(9u);
    query_ = module_.Function<QueryValueFn>(11u);
    delete_value_ = module_.Function<DeleteValueFn>(13u);
    set_ = module_.Function<SetValueFn>(15u);
    enum_value_ = module_.Function<EnumValueFn>(17u);
    info_ = module_.Function<QueryInfoFn>(19u);
    notify_ = module_.Function<NotifyFn>(20u);
    // A fatal failure in SetUp keeps the test body from running, so no test calls a null pointer.
    for (void* f : {reinterpret_cast<void*>(create_), reinterpret_cast<void*>(open_), reinterpret_cast<void*>(delete_key_),
                    reinterpret_cast<void*>(close_), reinterpret_cast<void*>(enum_key_), reinterpret_cast<void*>(query_),
                    reinterpret_cast<void*>(delete_value_), reinterpret_cast<void*>(set_),
                    reinterpret_cast<void*>(enum_value_), reinterpret_cast<void*>(info_),
                    reinterpret_cast<void*>(notify_)})
      ASSERT_NE(f, nullptr);
  }

  // Kept ahead of module_: members are destroyed in reverse order, so the module goes first and
  // the root after it.
  test::MemoryRoot root_{test::kTestRootRoom};
  LoadedModule module_;
  CreateKeyFn create_ = nullptr;
  OpenKeyFn open_ = nullptr;
  DeleteKeyFn delete_key_ = nullptr;
  CloseKeyFn close_ = nullptr;
  EnumKeyFn enum_key_ = nullptr;
  QueryValueFn query_ = nullptr;
  DeleteValueFn delete_value_ = nullptr;
  SetValueFn set_ = nullptr;
  EnumValueFn enum_value_ = nullptr;
  QueryInfoFn info_ = nullptr;
  NotifyFn notify_ = nullptr;
};

TEST_F(RegistryAccessModule, OrdinalsGiveTheStoresContentsAndErrorCodes) {
  // 3 lies in the gap between the bound ordinals 2 and 4, and has to give null rather than a
  // neighbour.
  EXPECT_EQ(module_.Function<OpenKeyFn>(3u), nullptr) << "only the table's ordinals";
  HKey key = 0;
  std::uint32_t disposition = 0;
  const char16_t* path = u"SOFTWARE\\NORVO\\PRINTER\\QM-8200\\QM-8200 Studio";
  // Created with an access list the module accepts and drops.
  const std::uint8_t descriptor[20] = {1};
  ASSERT_EQ(create_(reg::kLocalMachine, path, 0, nullptr, 0, reg::kKeyAllAccess | reg::kKeyWow64_64, descriptor, &key,
                    &disposition),
            reg::kOk);
  EXPECT_EQ(disposition, reg::kCreatedNewKey);
  const std::uint8_t flag[4] = {4, 0, 0, 0};
  ASSERT_EQ(set_(key, u"PMFlag", 0, reg::kRegBinary, flag, 4), reg::kOk);
  ASSERT_EQ(close_(key), reg::kOk);

  // The store holds what the module wrote.
  RegValue v;
  // Read past the module, through the platform's call, so the test does not merely find the module
  // agreeing with itself.
  ASSERT_EQ(RegGetValue(RegHive::LocalMachine, path, u"PMFlag", &v), RegResult::Ok);
  EXPECT_EQ(v, RegValue::Binary({4, 0, 0, 0}));

  // Read as the despooler does: open for reading, size, data, close.
  ASSERT_EQ(open_(reg::kLocalMachine, path, 0, reg::kKeyRead, &key), reg::kOk);
  std::uint32_t type = 0, size = 0;
  // With no data buffer the call succeeds though size is 0 on entry, and tells the 4 bytes needed.
  // The vector is sized from that before the second call.
  ASSERT_EQ(query_(key, u"PMFlag", nullptr, &type, nullptr, &size), reg::kOk);
  EXPECT_EQ(size, 4u);
  std::vector<std::uint8_t> data(size);
  ASSERT_EQ(query_(key, u"PMFlag", nullptr, &type, data.data(), &size), reg::kOk);
  EXPECT_EQ(type, reg::kRegBinary);
  EXPECT_EQ(data, std::vector<std::uint8_t>({4, 0, 0, 0}));
  // Two bytes offered for a four-byte value: the answer is kMoreData, not a shortened success.
  size = 2;
  EXPECT_EQ(query_(key, u"PMFlag", nullptr, &type, data.data(), &size), reg::kMoreData);
  EXPECT_EQ(query_(key, u"Nothing", nullptr, &type, data.data(), &size), reg::kFileNotFound);
  // subkeys starts at 9 so that the 0 expected below proves the call wrote it.
  std::uint32_t values = 0, subkeys = 9;
  ASSERT_EQ(info_(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                  nullptr),
            reg::kOk);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 1u);
  char16_t name[32];
  // The length goes both ways: in as the buffer's room in characters, out as the name's length
  // without its terminator, here 6 for PMFlag.
  std::uint32_t len = 32;
  ASSERT_EQ(enum_value_(key, 0, name, &len, nullptr, &type, nullptr, &size), reg::kOk);
  EXPECT_EQ(std::u16string(name, len), u"PMFlag");
  ASSERT_EQ(close_(key), reg::kOk);
  // The first close ends the handle, so a second one is refused.
  EXPECT_EQ(close_(key), reg::kInvalidHandle);

  // Enumerate the model key and delete the tree, depth first.
  HKey model = 0;
  // This key was not created by a call of its own; it exists because creating the longer path made
  // its parents too.
  ASSERT_EQ(open_(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200", 0, reg::kKeyAllAccess, &model), reg::kOk);
  // Set back to the full room, as the last enumeration left 6 and the name expected next has 14
  // characters.
  len = 32;
  ASSERT_EQ(enum_key_(model, 0, name, &len, nullptr, nullptr, nullptr, nullptr), reg::kOk);
  EXPECT_EQ(std::u16string(name, len), u"QM-8200 Studio");
  len = 32;
  EXPECT_EQ(enum_key_(model, 1, name, &len, nullptr, nullptr, nullptr, nullptr), reg::kNoMoreItems);
  // A key that still has a subkey cannot be deleted. The child goes first, through the open
  // parent, and then the same call on the parent succeeds.
  EXPECT_EQ(delete_key_(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200"), reg::kAccessDenied);
  EXPECT_EQ(delete_key_(model, u"QM-8200 Studio"), reg::kOk);
  EXPECT_EQ(close_(model), reg::kOk);
  EXPECT_EQ(delete_key_(reg::kLocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200"), reg::kOk);
  EXPECT_EQ(open_(reg::kLocalMachine, path, 0, reg::kKeyRead, &key), reg::kFileNotFound);
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\PRINTER\\QM-8200"));
}

// The same path created in the 64-bit and 32-bit views has to give two separate keys, so that
// deleting a value in one leaves the other alone.
TEST_F(RegistryAccessModule, BothViewsAndValueDeletion) {
  HKey k64 = 0, k32 = 0;
  ASSERT_EQ(create_(reg::kLocalMachine, u"SOFTWARE\\NORVO\\SA\\Profile", 0, nullptr, 0,
                    reg::kKeyAllAccess | reg::kKeyWow64_64, nullptr, &k64, nullptr),
            reg::kOk);
  ASSERT_EQ(create_(reg::kLocalMachine, u"SOFTWARE\\NORVO\\SA\\Profile", 0, nullptr, 0,
                    reg::kKeyAllAccess | reg::kKeyWow64_32, nullptr, &k32, nullptr),
            reg::kOk);
  const std::u16string text = u"C:\\profile.inf";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.c_str());
  // Size in bytes with the terminator: 14 characters and the zero make 15 units, 30 bytes.
  const auto n = static_cast<std::uint32_t>((text.size() + 1) * 2);
  ASSERT_EQ(set_(k64, u"QM-8200", 0, reg::kRegSz, bytes, n), reg::kOk);
  ASSERT_EQ(set_(k32, u"QM-8200", 0, reg::kRegSz, bytes, n), reg::kOk);
  // Shows where the 32-bit handle really leads: the platform call names the redirected path
  // outright.
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, u"SOFTWARE\\WOW6432Node\\NORVO\\SA\\Profile"));
  EXPECT_EQ(delete_value_(k32, u"QM-8200"), reg::kOk);
  // The second deletion finds nothing, which shows that the first took effect.
  EXPECT_EQ(delete_value_(k32, u"QM-8200"), reg::kFileNotFound);
  RegValue v;
  EXPECT_EQ(RegGetValue(RegHive::LocalMachine, u"SOFTWARE\\NORVO\\SA\\Profile", u"QM-8200", &v), RegResult::Ok)
      << "the 64-bit copy stays";
  close_(k64);
  close_(k32);
  // A number that no create or open call gave out here has to be refused, not followed.
  EXPECT_EQ(set_(0x4321, u"x", 0, reg::kRegSz, bytes, n), reg::kInvalidHandle);
}

TEST_F(RegistryAccessModule, TheNotificationLogsItsAccessMaskUnderTheRoot) {
  // Both start at values other than those expected, so the checks below prove that the call wrote
  // them: the mask comes back in granted, and 0 replaces the 7.
  std::uint32_t granted = 0, result = 7;
  EXPECT_EQ(notify_(0x20006, &granted, &result), 0);
  EXPECT_EQ(granted, 0x20006u);
  EXPECT_EQ(result, 0u);
  // Only the phrase with the mask is looked for, so the rest of the log may vary; the full text is
  // shown on failure.
  const std::string log = test::ReadFile(EventLogFolder() / "UsageData.log");
  EXPECT_NE(log.find("access mask 0x20006"), std::string::npos) << log;
  // Both output pointers may be null, and the call still answers 0.
  EXPECT_EQ(notify_(0x20019, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace zel
