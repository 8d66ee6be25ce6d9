/*
 * Fills a resource bundle with packed, plain and damaged tables, opens a table source over it and
 * checks what fetching returns. A source holds one table at a time: once GetTable has found a
 * table, ReleaseTable must come before the next GetTable, even when unpacking failed. Packed
 * tables are unpacked into a buffer that is used again, while plain ones are handed out in place.
 */
#include "printdata/dotscreen/tables/table_source.h"

#include <gtest/gtest.h>

#include <string>

#include "printdata/dotscreen/tools/table_packer.h"

namespace zel::dotscreen {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

class Source : public ::testing::Test {
 protected:
  void SetUp() override {
    ResourceBundleWriter writer;
    writer.Add(kTableResourceType, TableResourceId(7), PackTable(Bytes(std::string(3000, 'a'))));
    writer.Add(kTableResourceType, TableResourceId(8), PackTable(Bytes("second table")));
    writer.Add(kTableResourceType, TableResourceId(9), Bytes("stored as it is"));
    // Table and resource IDs differ by 100, kept to 16 bits: 65435 + 100 = 65535, and 65436 + 100
    // = 65536, which becomes 0.
    writer.Add(kTableResourceType, 65535, Bytes("id wraps"));
    writer.Add(kTableResourceType, std::uint16_t{0}, Bytes("wrapped"));
    // The coded bits start at byte 16: 0xBC and 0x00 begin with 101111000, which is 376 in nine
    // bits, so the first symbol is already the stop symbol.
    std::vector<std::uint8_t> damaged = PackTable(Bytes("x"));
    damaged.resize(18);
    damaged[16] = 0xBC;  // the stop symbol, 9-bit 376
    damaged[17] = 0x00;
    writer.Add(kTableResourceType, TableResourceId(10), damaged);
    writer.Add(3000, TableResourceId(11), Bytes("other type"));
    bundle_ = ResourceBundle::FromBytes(writer.Bytes());
    ASSERT_TRUE(bundle_);
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    source_ = OpenTableSource(memory_, bundle_.get(), &error);
    ASSERT_TRUE(source_);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }

  // Must outlive any use of a plain table, since GetTable then returns a pointer into the bundle's
  // own bytes.
  std::unique_ptr<ResourceBundle> bundle_;
  WorkMemory* memory_ = nullptr;
  TableSource* source_ = nullptr;
};

TEST_F(Source, OneTableAtATimeInOneBuffer) {
  int error = -1;
  std::size_t size = 0;
  const std::uint8_t* first = GetTable(source_, 7, &error, &size);
  ASSERT_TRUE(first);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), std::string(3000, 'a'));
  EXPECT_EQ(GetTable(source_, 8, &error), nullptr);
  EXPECT_EQ(error, kMemoryBadArgument);
  EXPECT_EQ(ReleaseTable(source_), 0);
  // The 3000 bytes of table 7 came first, so the 12 bytes of table 8 fit the same buffer. This
  // call overwrites what first points to.
  const std::uint8_t* second = GetTable(source_, 8, &error, &size);
  ASSERT_TRUE(second);
  EXPECT_EQ(second, first);  // the smaller table reuses the buffer
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), size), "second table");
  EXPECT_EQ(ReleaseTable(source_), 0);
  const std::uint8_t* plain = GetTable(source_, 9, &error, &size);
  std::span<const std::uint8_t> stored;
  ASSERT_TRUE(bundle_->Find(kTableResourceType, TableResourceId(9), &stored));
  EXPECT_EQ(plain, stored.data());
  EXPECT_EQ(ReleaseTable(source_), 0);
  // Table ID 65435 is resource 65535; 65436 wraps to resource 0.
  ASSERT_TRUE(GetTable(source_, 65435, &error, &size));
  EXPECT_EQ(ReleaseTable(source_), 0);
  const std::uint8_t* wrapped = GetTable(source_, 65436, &error, &size);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wrapped), size), "wrapped");
  EXPECT_EQ(CloseTableSource(source_), 0);
}

TEST_F(Source, Failures) {
  int error = 0;
  // A missing table leaves nothing held, so the next GetTable gets as far as unpacking.
  EXPECT_EQ(GetTable(source_, 11, &error), nullptr);  // only in another type
  EXPECT_EQ(error, kTableMissing);
  EXPECT_EQ(GetTable(source_, 10, &error), nullptr);
  EXPECT_EQ(error, kUnpackFailed);
  EXPECT_EQ(GetTable(source_, 7, &error), nullptr);  // the failed one is still held
  EXPECT_EQ(error, kMemoryBadArgument);
  EXPECT_EQ(GetTable(nullptr, 7, &error), nullptr);
  EXPECT_EQ(error, kMemoryBadArgument);
  EXPECT_EQ(ReleaseTable(nullptr), kMemoryBadArgument);
  EXPECT_EQ(OpenTableSource(nullptr, bundle_.get(), &error), nullptr);
  EXPECT_EQ(error, kMemoryBadArgument);
  // A source opens without a bundle; the lack shows when a table is asked for.
  TableSource* without_module = OpenTableSource(memory_, nullptr, &error);
  ASSERT_TRUE(without_module);
  EXPECT_EQ(GetTable(without_module, 7, &error), nullptr);
  EXPECT_EQ(error, kTableMissing);
  EXPECT_EQ(CloseTableSource(without_module), 0);
  EXPECT_EQ(CloseTableSource(source_), 0);  // releases the held one
}

}  // namespace
}  // namespace zel::dotscreen
