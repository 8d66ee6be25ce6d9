// DRVUICustomizeFunc of the loaded QueueDriverUi64, bound by name as a
// program outside the suite binds it, over a test printer with builder-made
// model data: the record, ranges, current values, setting and texts of
// copies, the colour mode and the media-and-quality entries.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/settings/tests/built_settings.h"
#include "driver/settings/tests/driver_package.h"
#include "platform/module_loader.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"

namespace {

namespace fs = std::filesystem;

using CustomizeFn = std::uint32_t (*)(void*, std::uint32_t, std::uint32_t, std::uintptr_t, std::uint32_t, void*,
                                      std::uint32_t*, void*, void*);

constexpr std::uint32_t kCopies = 0, kColour = 2, kEntry = 20000;

// Colour flags of the entries: 1 (greyscale) and 8 (the third mode) only.
// Media names 1101 and 1103; quality levels 0 and 1 ("Standard", "Fine").
const std::string kModel =
    "source: 0:s16=1\n"
    "level: 0:s16=0 4:u8=0\n"
    "level: 0:s16=1 4:u8=1\n"
    "kind: 0:u32=5 4:u32=0xFFFF 16:s16=1\n"
    "kind: 0:u32=6 4:u32=0xFFFF 16:s16=3\n"
    "mode: 0:s16=1 4:s16=0 12:u32=5 16:u32=0xFFFF 48:u16=0x1 204:u16=1\n"
    "mode: 0:s16=2 4:s16=1 12:u32=5 16:u32=0xFFFF 48:u16=0x8 204:u16=2\n"
    "mode: 0:s16=1 4:s16=0 12:u32=6 16:u32=0xFFFF 48:u16=0x1 204:u16=1\n";

class QueueCustomizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zel::test::InstallDriverPackage(
        u"Queue", "CfgFileI=QM8200.dat\nUcfFileI=QM8200.ucf\nUIRESModuleI64=DriverUiText64.res\n", &package_));
    fs::copy_file(zel::test::LibDir() / "DriverUiText64.res", package_.folder / "DriverUiText64.res",
                  fs::copy_options::overwrite_existing);
    ASSERT_NE(zel::test::BuiltSettingsObject(package_, kModel, &records_), nullptr);
    module_ = zel::LoadModule(zel::test::LibDir() / "libQueueDriverUi64.so");
    ASSERT_NE(module_, nullptr) << zel::LastModuleError();
    fn_ = zel::GetModuleFunction<CustomizeFn>(module_, "DRVUICustomizeFunc");
    ASSERT_NE(fn_, nullptr);
    std::uint32_t size = 8;
    ASSERT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Queue"), 5, &handle_, &size, nullptr, nullptr),
              0u);
    ASSERT_NE(handle_, nullptr);
  }
  void TearDown() override {
    if (handle_) EXPECT_EQ(fn_(handle_, 8, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), 0u);
    if (module_) zel::FreeModule(module_);
  }
  std::uint32_t Call(std::uint32_t kind, std::uint32_t item, std::uintptr_t value, std::uint32_t size, void* out,
                     std::uint32_t* io_size) {
    return fn_(handle_, kind, item, value, size, out, io_size, nullptr, nullptr);
  }
  std::int32_t CurrentValue(std::uint32_t item) {
    std::int32_t v = -100;
    std::uint32_t size = 4;
    EXPECT_EQ(Call(5, item, 0, 0, &v, &size), 0u) << item;
    return v;
  }

  zel::test::MemoryRoot root_{zel::test::kTestRootRoom};
  zel::test::DriverPackage package_;
  zel::test::SettingsRecords records_;
  void* module_ = nullptr;
  CustomizeFn fn_ = nullptr;
  void* handle_ = nullptr;
};

TEST_F(QueueCustomizeTest, HandleNeedsRoomForItself) {
  void* handle = nullptr;
  std::uint32_t size = 4;
  EXPECT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Queue"), 5, &handle, &size, nullptr, nullptr), 2u);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(handle, nullptr);
  size = 8;
  EXPECT_EQ(fn_(nullptr, 0, 1, reinterpret_cast<std::uintptr_t>(u"Nobody"), 6, &handle, &size, nullptr, nullptr), 1u);
  EXPECT_EQ(fn_(nullptr, 3, 0, 0, 0, &handle, &size, nullptr, nullptr), 1u) << "other kinds need a handle";
}

TEST_F(QueueCustomizeTest, RecordIsTheQueuesSize) {
  std::vector<std::uint8_t> record(1208, 0);
  std::uint32_t size = 1208;
  EXPECT_EQ(Call(2, 0, 0, 0, record.data(), &size), 2u);
  EXPECT_EQ(size, 1016u);
  EXPECT_EQ(Call(2, 0, 0, 0, record.data(), &size), 0u);
  std::uint16_t public_size = 0, private_size = 0;
  std::memcpy(&public_size, record.data() + 68, 2);
  std::memcpy(&private_size, record.data() + 70, 2);
  EXPECT_EQ(public_size, 220u);
  EXPECT_EQ(private_size, 796u);
  EXPECT_EQ(record[1100], 0u) << "nothing beyond the record is written";
}

TEST_F(QueueCustomizeTest, RangesBySizeAndItem) {
  const struct {
    std::uint32_t kind, item, size, result, size_after;
    std::vector<std::int32_t> values;
  } rows[] = {
      {3, kCopies, 4, 2, 8, {}},
      {3, kCopies, 8, 0, 8, {1, 9999}},
      {4, kCopies, 8, 0, 8, {1, 9999}},
      {3, kColour, 8, 3, 8, {}},
      {3, kEntry, 8, 3, 8, {}},
      {4, kColour, 4, 2, 8, {}},
      {4, kColour, 8, 0, 8, {0, 2}},
      {4, kEntry, 12, 2, 8, {}},
      {4, kEntry, 8, 0, 8, {0, 3}},
      {4, 7, 8, 3, 8, {}},
  };
  for (const auto& row : rows) {
    std::vector<std::int32_t> out(4, -1);
    std::uint32_t size = row.size;
    const std::string what = "kind " + std::to_string(row.kind) + " item " + std::to_string(row.item);
    EXPECT_EQ(Call(row.kind, row.item, 0, 0, out.data(), &size), row.result) << what;
    EXPECT_EQ(size, row.size_after) << what;
    for (std::size_t i = 0; i < row.values.size(); ++i) EXPECT_EQ(out[i], row.values[i]) << what << " " << i;
  }
}

TEST_F(QueueCustomizeTest, NullOutOrSizeAnswersOne) {
  std::uint32_t size = 8;
  std::int32_t out[2];
  for (std::uint32_t kind : {2u, 3u, 4u, 5u}) {
    EXPECT_EQ(Call(kind, kCopies, 0, 0, nullptr, &size), 1u) << kind;
    EXPECT_EQ(Call(kind, kCopies, 0, 0, out, nullptr), 1u) << kind;
  }
  EXPECT_EQ(Call(7, kColour, 0, 4, nullptr, &size), 1u);
  EXPECT_EQ(Call(7, kColour, 0, 4, out, nullptr), 1u);
}

TEST_F(QueueCustomizeTest, CopiesAreClamped) {
  const struct {
    std::int32_t value, copies;
  } rows[] = {{12000, 9999}, {5, 5}, {0, 1}, {-3, 1}, {9999, 9999}};
  for (const auto& row : rows) {
    EXPECT_EQ(Call(6, kCopies, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(row.value)), 4, nullptr, nullptr),
              0u)
        << row.value;
    EXPECT_EQ(CurrentValue(kCopies), row.copies) << row.value;
  }
  EXPECT_EQ(Call(6, kCopies, 5, 2, nullptr, nullptr), 1u) << "a value size other than 4";
}

TEST_F(QueueCustomizeTest, ColourModeFollowsTheCurrentEntry) {
  // The current entry allows greyscale only.
  EXPECT_EQ(Call(6, kColour, 1, 4, nullptr, nullptr), 4u);
  EXPECT_EQ(Call(6, kColour, 0, 4, nullptr, nullptr), 0u);
  EXPECT_EQ(CurrentValue(kColour), 0);
  EXPECT_EQ(Call(6, kColour, 7, 4, nullptr, nullptr), 4u);
}

TEST_F(QueueCustomizeTest, EntriesAreChosenByIndex) {
  EXPECT_EQ(Call(6, kEntry, 9, 4, nullptr, nullptr), 4u) << "not an entry of the model";
  EXPECT_EQ(Call(6, kEntry, 2, 4, nullptr, nullptr), 0u);
  EXPECT_EQ(CurrentValue(kEntry), 2);
  EXPECT_EQ(Call(6, kEntry, 0, 4, nullptr, nullptr), 0u);
  EXPECT_EQ(CurrentValue(kEntry), 0);
}

TEST_F(QueueCustomizeTest, TextsNeedRoomForTheirTerminator) {
  const std::u16string want = u"Matte,Standard";
  std::vector<char16_t> text(64, u'#');
  std::uint32_t size = static_cast<std::uint32_t>(want.size() * 2);
  EXPECT_EQ(Call(7, kEntry, 2, 4, text.data(), &size), 2u);
  EXPECT_EQ(size, (want.size() + 1) * 2);
  EXPECT_EQ(text[0], u'#') << "nothing written";
  EXPECT_EQ(Call(7, kEntry, 2, 4, text.data(), &size), 0u);
  EXPECT_EQ(std::u16string(text.data()), want);

  size = 128;
  EXPECT_EQ(Call(7, kColour, 0, 4, text.data(), &size), 0u);
  EXPECT_EQ(std::u16string(text.data()), u"Grayscale");
  size = 128;
  EXPECT_EQ(Call(7, kColour, 1, 4, text.data(), &size), 0u);
  EXPECT_EQ(std::u16string(text.data()), u"Color");
  size = 128;
  EXPECT_EQ(Call(7, kColour, static_cast<std::uint32_t>(-1), 4, text.data(), &size), 1u);
  EXPECT_EQ(Call(7, 5, 0, 4, text.data(), &size), 3u);
}

}  // namespace
