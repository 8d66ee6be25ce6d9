// The holder, the command factory and the cache behind the exports, called
// in process: which settings object a command works on.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/settingsapi/drvdata/app_record.h"
#include "driver/settingsapi/drvdata/command.h"
#include "driver/settingsapi/drvdata/nvdd.h"
#include "driver/settingsapi/drvdata/tests/drvdata_fixture.h"
#include "platform/global_memory.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace zel::test {
namespace {

using namespace zel::drvdata;

// Get, Set and Range answer -1 while the holder has no command, which is its state both at the
// start and after a failed CreateCommand.
TEST(DrvDataHolder, AnEmptyHolderAndAnUnknownIdOfferNothing) {
  CNVDI holder;
  EXPECT_EQ(holder.Get(0), -1);
  EXPECT_EQ(holder.Set(0), -1);
  EXPECT_EQ(holder.Range(0), -1);
  // A zeroed record is enough here. The size word at 130 tells where the settings record begins:
  // 1184 puts its 1208 bytes right behind the application record.
  std::vector<std::uint8_t> record(1184 + 1208, 0);
  const std::uint16_t size = 1184;
  std::memcpy(record.data() + 130, &size, 2);
  ASSERT_EQ(CreateCommand(holder, record.data(), 10), 1);
  EXPECT_NE(holder.Command(), nullptr);
  EXPECT_EQ(CreateCommand(holder, record.data(), 11), 0);
  EXPECT_EQ(holder.Command(), nullptr) << "the previous command is gone";
  EXPECT_EQ(holder.Get(0), -1);
}

// Names fills both strings in one call, PrinterName and ModelName one each. The two ways must
// agree whatever text a code page yields, so the test compares them with each other and not with
// fixed strings.
TEST_F(DrvDataTest, BothNamesAtOnceReadAsEachAlone) {
  const char16_t* key = u"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  ASSERT_EQ(zel::RegCreateKey(zel::RegHive::LocalMachine, key), zel::RegResult::Ok);
  // No page set (UTF-8), double-byte, single-byte, and a page iconv does not know.
  for (const char16_t* page : {static_cast<const char16_t*>(nullptr), u"932", u"1252", u"99999"}) {
    // The null page has to come first: a value written here stays in the registry for the passes
    // after it.
    if (page)
      ASSERT_EQ(zel::RegSetValue(zel::RegHive::LocalMachine, key, u"ACP", zel::RegValue::String(page)),
                zel::RegResult::Ok);
    std::vector<std::uint8_t> record(1184 + 1208, 0);
    // Ten bytes without a terminator, which the zeroed record supplies. In page 932, 0x82 0xA0 is
    // one character and 0xE9 a lead byte followed only by zero; in 1252, 0xE9 is a character of
    // its own; as UTF-8 the three bytes are invalid.
    std::memcpy(record.data() + kPrinterNameField, "Photos \x82\xa0\xe9", 10);
    std::memcpy(record.data() + kModelNameField, "QM-8200 \xc3\xa9", 10);
    const AppRecord app(record.data());
    // The starting text shows that Names replaces the contents and does not append.
    std::u16string printer = u"old", model = u"old";
    app.Names(&printer, &model);
    EXPECT_EQ(printer, app.PrinterName()) << (page ? zel::ToUtf8(page) : "none");
    EXPECT_EQ(model, app.ModelName()) << (page ? zel::ToUtf8(page) : "none");
  }
}

TEST_F(DrvDataTest, CommandsOnACachedRecordShareTheCachedSettingsObject) {
  AppBlock block = DefaultBlock(1184);
  ASSERT_EQ(NvddOpen(block.Record()), 0);
  CData* first = nullptr;
  {
    // The holder ends with this block, before the second one is made, so an equal pointer below
    // means the settings object outlived its first command.
    CNVDI holder;
    ASSERT_EQ(CreateCommand(holder, block.Record(), 10), 1);
    EXPECT_EQ(holder.Set(3), 0);
    first = static_cast<CDevCommand*>(holder.Command())->Settings();
    ASSERT_NE(first, nullptr);
  }
  {
    CNVDI holder;
    ASSERT_EQ(CreateCommand(holder, block.Record(), 40), 1);
    EXPECT_EQ(holder.Set(701), 0);
    EXPECT_EQ(static_cast<CDevCommand*>(holder.Command())->Settings(), first);
  }
  // Taken before the close, so that the last check can try the same handle again.
  const GlobalHandle handle = AppRecord(block.Record()).CacheHandle();
  auto* cache = static_cast<DriverDataCache*>(GlobalLockHandle(handle));
  ASSERT_NE(cache, nullptr);
  EXPECT_EQ(cache->settings, first);
  EXPECT_NE(cache->printer, 0u);
  EXPECT_EQ(cache->shadow, nullptr) << "an aligned record needs no copy";
  // Unlocking gives 0 when the count reaches zero, so the lock taken just above was the only one
  // left.
  EXPECT_EQ(GlobalUnlockHandle(handle), 0) << "every command unlocked the cache";
  EXPECT_EQ(NvddClose(block.Record()), 1);
  EXPECT_EQ(GlobalLockHandle(handle), nullptr);
}

// Size 1185 puts the settings record at an odd offset, so the cache works on a copy, the shadow.
// Values must travel both ways: 8 is back in the record after the set, and 12, written straight
// into the record, reaches the next get.
TEST_F(DrvDataTest, AnUnalignedCachedRecordIsGivenBackAfterEveryCall) {
  AppBlock block = DefaultBlock(1185);
  ASSERT_EQ(NvddOpen(block.Record()), 0);
  ASSERT_EQ(NvddSetData(block.Record(), 10, 8), 0);
  EXPECT_EQ(block.At<std::int16_t>(86), 8);
  // A change the application makes itself is seen by the next call.
  block.Put<std::int16_t>(86, 12);
  std::int16_t copies = 0;
  ASSERT_EQ(NvddGetData(block.Record(), 10, reinterpret_cast<std::intptr_t>(&copies)), 0);
  EXPECT_EQ(copies, 12);
  const GlobalHandle handle = AppRecord(block.Record()).CacheHandle();
  auto* cache = static_cast<DriverDataCache*>(GlobalLockHandle(handle));
  ASSERT_NE(cache, nullptr);
  EXPECT_NE(cache->shadow, nullptr);
  GlobalUnlockHandle(handle);
  EXPECT_EQ(NvddClose(block.Record()), 1);
}

}  // namespace
}  // namespace zel::test

namespace zel::test {
namespace {

TEST_F(DrvDataTest, AnUnalignedRecordKeepsWhatTheSettingsObjectWritesWhenItIsMade) {
  // The settings object writes the model name into the record it is made
  // on; an unaligned record gets it back like every other change.
  for (const bool cached : {false, true}) {
    AppBlock block = DefaultBlock(1187);
    // Cleared first, since DefaultBlock may have left a name here; what is found afterwards was
    // written by the calls below.
    std::memset(block.Settings() + 224, 0, 64);
    if (cached) ASSERT_EQ(zel::drvdata::NvddOpen(block.Record()), 0);
    ASSERT_EQ(zel::drvdata::NvddSetData(block.Record(), 10, 2), 0);
    // The 64 bytes are 32 UTF-16 units. Going through c_str cuts the text at the first zero, so
    // the padding does not count in the comparison.
    std::u16string model(32, 0);
    std::memcpy(model.data(), block.Settings() + 224, 64);
    EXPECT_EQ(std::u16string(model.c_str()), u"QM-8200") << cached;
    EXPECT_EQ(block.At<std::int16_t>(86), 2) << cached;
    if (cached) EXPECT_EQ(zel::drvdata::NvddClose(block.Record()), 1);
  }
}

}  // namespace
}  // namespace zel::test
