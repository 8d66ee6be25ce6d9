// The printer status moved into the stored values, the ink information
// question, and the stored-value, text and registry wrappers.
#include "driver/support/status_storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "driver/settings/status_reader.h"
#include "driver/settings/tests/status_fixture.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace {

using zel::test::StatusFixture;

class StatusStorageTest : public StatusFixture {
 protected:
  std::unique_ptr<CStatusReader> ParsedReader(const std::string& reply) {
    std::unique_ptr<CStatusReader> reader(data_->CreateStatusReader());
    EXPECT_NE(reader, nullptr);
    EXPECT_EQ(reader->SetReply(reply.data(), static_cast<std::uint32_t>(reply.size())), 1);
    EXPECT_EQ(reader->ParseReply(), 0);
    return reader;
  }
  // A binary reply of the given fields (type, length, data each).
  static std::string Binary(const std::string& fields) {
    const std::size_t total = fields.size() + 2;
    return std::string("@BDC ST2\r\n") + static_cast<char>(total & 0xFF) + static_cast<char>(total >> 8) + fields;
  }
  std::uint32_t Number(std::uint32_t id) {
    std::uint32_t v = 0xDEADBEEF, size = 4;
    if (data_->ReadStoredValue(id, &v, &size, 0) != 0) return 0xDEADBEEF;
    return v;
  }
  std::vector<std::uint8_t> Bytes(std::uint32_t id) {
    std::vector<std::uint8_t> v(300);
    std::uint32_t size = static_cast<std::uint32_t>(v.size());
    if (data_->ReadStoredValue(id, v.data(), &size, 0) != 0) return {};
    v.resize(size);
    return v;
  }
  std::u16string Text(std::uint32_t id) {
    char16_t text[260] = {};
    std::uint32_t size = sizeof text;
    if (data_->ReadStoredValue(id, text, &size, 0) != 0) return u"(none)";
    return text;
  }
  void PutBytes(std::uint32_t id, const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(data_->WriteStoredValue(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 4), 0u);
  }
  void WriteFileReply(const std::string& bytes) {
    zel::test::WriteFile(root_.path() / "fixtures" / "StatusReply.bin", bytes);
  }
  void PutNumber(std::uint32_t id, std::uint32_t value) {
    ASSERT_EQ(data_->WriteStoredValue(id, &value, sizeof value, 4), 0u);
  }
};

TEST_F(StatusStorageTest, CompleteReplyFillsTheStoredValues) {
  auto reader = ParsedReader(ReplyBytes("bin_complete.bin"));
  EXPECT_EQ(StoreStatusInSettings(reader.get(), data_.get()), 1);
  EXPECT_EQ(Number(156), 2u);
  EXPECT_EQ(Bytes(157), (std::vector<std::uint8_t>{32, 3, 0x11, 0x22, 0x33}));
  EXPECT_EQ(Number(158), 2u);
  // 159 first takes the serial number, then its first ten bytes in hex.
  EXPECT_EQ(Text(159), u"534E3132333435363738");
  EXPECT_EQ(Number(259), 8u);
  EXPECT_EQ(Number(162), 1u) << "an ink byte of 0";
  EXPECT_EQ(Number(263), 0x800000u) << "an ink byte of 68; tray 2 on a source with flag 2 sets nothing";
  EXPECT_EQ(Bytes(281), (std::vector<std::uint8_t>{0, 5, 9, 9}));
}

TEST_F(StatusStorageTest, ReplyWithoutTheBlocksKeepsTheirMarks) {
  PutNumber(156, 3);
  PutNumber(158, 2);
  PutNumber(259, 9);
  PutBytes(281, {0, 5, 9, 9});
  auto reader = ParsedReader(ReplyBytes("txt_complete.txt"));
  StoreStatusInSettings(reader.get(), data_.get());
  EXPECT_EQ(Number(156), 1u);
  EXPECT_EQ(Number(158), 0u);
  EXPECT_EQ(Number(259), 5u);
  EXPECT_EQ(Number(162), 1u);
  EXPECT_EQ(Number(263), 0xDEADBEEF) << "nothing to flag: 263 is not written";
  EXPECT_EQ(Bytes(281), (std::vector<std::uint8_t>{0, 5, 9, 9})) << "a valid mark stays";
  PutBytes(281, {1, 2, 3});
  StoreStatusInSettings(reader.get(), data_.get());
  EXPECT_EQ(Bytes(281), (std::vector<std::uint8_t>{0, 0}));
  PutNumber(259, 0x80000000u);
  StoreStatusInSettings(reader.get(), data_.get());
  EXPECT_EQ(Number(259), 0x80000000u) << "a negative value is left";
}

TEST_F(StatusStorageTest, TrayStatusAndStatusByteFlags) {
  const struct {
    std::string fields;
    std::uint32_t expected;
  } cases[] = {
      {std::string("\x01\x01\x01\x14\x01\x05", 6), 0x20000},          // tray 5 on a flag-2 source
      {std::string("\x01\x01\x80", 3), 0x800000},                     // status byte 128
      {std::string("\x01\x01\xA0\x14\x01\x02", 6), 0x800000},         // status byte 160, tray 2
  };
  for (const auto& c : cases) {
    data_->DeleteStoreValue(nullptr, nullptr, 263, 4);
    auto reader = ParsedReader(Binary(c.fields));
    StoreStatusInSettings(reader.get(), data_.get());
    EXPECT_EQ(Number(263), c.expected);
  }
  // On a source without flags 2 and 4, tray 2 gives a = 1.
  UseModel(std::string(zel::test::kStatusModel) + "source: 0:s16=1\n");
  data_->DeleteStoreValue(nullptr, nullptr, 263, 4);
  data_->SetDmDefaultSource(1);
  data_->SetDmSourceIndex(1);
  auto reader = ParsedReader(Binary(std::string("\x01\x01\x01\x14\x01\x02", 6)));
  StoreStatusInSettings(reader.get(), data_.get());
  EXPECT_EQ(Number(263), 0x10000u);
}

TEST_F(StatusStorageTest, NothingIsStoredWithoutTheFeatureWords) {
  UseModel("dat 36 u32 = 0x4\nA: 0:s16=1\npaper: 0:s16=1\n");
  auto reader = ParsedReader(ReplyBytes("bin_complete.bin"));
  EXPECT_EQ(StoreStatusInSettings(reader.get(), data_.get()), 1);
  for (std::uint32_t id : {156u, 158u, 162u, 259u, 263u}) EXPECT_EQ(Number(id), 0xDEADBEEF) << id;
  EXPECT_TRUE(Bytes(281).empty());
  EXPECT_EQ(StoreStatusInSettings(nullptr, data_.get()), 1);
}

TEST_F(StatusStorageTest, InkInformationAvailability) {
  const std::string four_inks = Binary(std::string("\x01\x01\x01\x0b\x05\x0a\x00\x00\x00\x00", 10));
  const std::string some_ink = Binary(std::string("\x01\x01\x01\x0b\x05\x0a\x00\x00\x20\x00", 10));
  const std::string no_inks = Binary(std::string("\x01\x01\x01", 3));
  const struct {
    const std::string* reply;
    int mkiwt;
    bool expected;
  } cases[] = {
      {&four_inks, 0, true},  {&no_inks, 0, false}, {&four_inks, 1, false},
      {&some_ink, 1, true},   {&no_inks, 1, true},
  };
  for (const auto& c : cases) {
    DataFileLines("MKIWT=" + std::to_string(c.mkiwt) + "\n");
    auto reader = ParsedReader(*c.reply);
    EXPECT_EQ(IsInkInfoAvailable(reader.get(), data_.get()), c.expected) << c.mkiwt;
  }
  // A present ink table has the last word: a level in it.
  DataFileLines("MKIWT=1\n");
  auto table = ParsedReader(ReplyBytes("bin_complete.bin"));
  EXPECT_TRUE(IsInkInfoAvailable(table.get(), data_.get()));
  auto no_level = ParsedReader(Binary(std::string("\x01\x01\x01\x0f\x04\x03\x01\x00n", 9)));
  EXPECT_FALSE(IsInkInfoAvailable(no_level.get(), data_.get()));

  // The library's flag answers at once.
  MonitorInfo("Result=4\nMode=2\nStatusLibrary=NSMStatus64.so\n");
  WriteFileReply(four_inks);
  LibraryFixture("Flag=1\n");
  std::unique_ptr<CStatusReader> live(data_->CreateStatusReader());
  ASSERT_GT(live->RefreshPrinterStatus(), 0);
  EXPECT_TRUE(IsInkInfoAvailable(live.get(), data_.get()));

  UseModel("dat 36 u32 = 0x4\nA: 0:s16=1\npaper: 0:s16=1\n");
  auto plain = ParsedReader(some_ink);
  EXPECT_FALSE(IsInkInfoAvailable(plain.get(), data_.get())) << "without ink word bit 0x1000";
}

TEST_F(StatusStorageTest, FallbackWithoutAStatus) {
  PutNumber(259, 5);
  PutBytes(281, {1, 2});
  ApplyStatusFallback(data_.get());
  EXPECT_EQ(Number(259), 1u);
  EXPECT_EQ(Bytes(281), (std::vector<std::uint8_t>{0, 0}));
  data_->DeleteStoreValue(nullptr, nullptr, 281, 4);
  ResetStoredValue281(data_.get());
  EXPECT_EQ(Bytes(281), (std::vector<std::uint8_t>{0, 0})) << "a missing value is reset too";
}

TEST_F(StatusStorageTest, StoredValueWrappers) {
  const std::uint32_t v = 7;
  EXPECT_EQ(SetStoredValue(nullptr, nullptr, nullptr, 162, 4, &v, 4, 1), 0);
  EXPECT_EQ(SetStoredValue(data_.get(), nullptr, nullptr, 162, 4, &v, 4, 9), 1);
  std::uint32_t out = 0, size = 4, type = 0;
  EXPECT_EQ(GetStoredValue(data_.get(), nullptr, nullptr, 162, &type, &out, &size, 7), 1);
  EXPECT_EQ(out, 7u);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(GetStoredValue(data_.get(), nullptr, nullptr, 9999, &type, &out, &size, 0), 0);
  EXPECT_EQ(GetStoredValue(nullptr, nullptr, nullptr, 162, &type, &out, &size, 0), 0);
}

TEST_F(StatusStorageTest, TrimsFromTheEnd) {
  const struct {
    std::u16string text;
    std::uint32_t max;
    std::u16string expected;
  } cases[] = {
      {u"abcdef", 3, u"abc"},
      {u"abc", 5, u"abc"},
      {u"ab\U0001F600", 3, u"ab"},  // the surrogate pair goes as one
      {u"a\U0001F600", 3, u"a\U0001F600"},
      {u"abc", 0, u""},
  };
  for (const auto& c : cases) {
    char16_t buffer[16] = {};
    std::copy(c.text.begin(), c.text.end(), buffer);
    EXPECT_EQ(TrimStringToLength(buffer, 16, c.max), 0);
    EXPECT_EQ(std::u16string(buffer), c.expected);
  }
}

TEST_F(StatusStorageTest, RegistryWrappers) {
  const std::u16string key = u"SOFTWARE\\NORVO\\AgentTest";
  EXPECT_EQ(CreateAgentKeyBothViews(data_.get(), key.c_str(), 100), 1);
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, key));
  EXPECT_EQ(CreateAgentKeyBothViews(data_.get(), key.c_str(), 3), 0) << "not an agent value id";
  ASSERT_EQ(CreateAgentKeyBothViews(data_.get(), (key + u"\\Sub").c_str(), 100), 1);
  EXPECT_EQ(DeleteEmptyMachineKey(data_.get(), key.c_str()), 0) << "a key with a subkey stays";
  EXPECT_TRUE(zel::RegKeyExists(zel::RegHive::LocalMachine, key));
  EXPECT_EQ(DeleteEmptyMachineKey(data_.get(), (key + u"\\Sub").c_str()), 1);
  EXPECT_EQ(DeleteEmptyMachineKey(data_.get(), key.c_str()), 1);
  EXPECT_FALSE(zel::RegKeyExists(zel::RegHive::LocalMachine, key));
  EXPECT_EQ(WriteAgentValue(data_.get(), nullptr, 3, 1, u"x", 4), 0) << "not an agent value id";
  EXPECT_EQ(RemoveAgentValue(data_.get(), nullptr, 3), 0);
  EXPECT_EQ(WriteAgentValue(nullptr, nullptr, 135, 1, u"x", 4), 0);
}

}  // namespace
