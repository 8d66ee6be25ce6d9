/*
 * Builds resource bundles in memory with the writer, then opens them from a file or from bytes and
 * looks entries up by type and name. Either half of a key can be an integer or a string, and the
 * tests cover all four pairings. The damage test relies on the binary layout: it patches single
 * fields of a good bundle at fixed offsets and expects the reader to refuse the whole of it.
 */
#include "platform/resource_bundle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include "platform/atomic_file.h"

namespace zel {
namespace {

// Takes the characters without a terminator, so Bytes("") is truly empty.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Five entries covering every mix of integer and string keys, one of them with no data. The lookup
// test counts them, and the damage test needs at least two to make a duplicate.
std::vector<std::uint8_t> SampleBundle() {
  ResourceBundleWriter writer;
  EXPECT_TRUE(writer.Add(2000, 100, Bytes("parameter table")));
  EXPECT_TRUE(writer.Add(3000, 20000, Bytes("chain")));
  EXPECT_TRUE(writer.Add(u"RCDATA", u"HEADMAP", Bytes("named")));
  EXPECT_TRUE(writer.Add(6, u"STRINGS", Bytes("")));
  EXPECT_TRUE(writer.Add(u"BITMAP", 7, Bytes("bitmap")));
  return writer.Bytes();
}

std::string Text(std::span<const std::uint8_t> data) { return {data.begin(), data.end()}; }

TEST(ResourceBundle, FindsEntriesByIntegerAndByName) {
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "bundle_find.res";
  const std::vector<std::uint8_t> bytes = SampleBundle();
  // The length is passed explicitly because the bundle contains zero bytes.
  ASSERT_TRUE(WriteFileAtomic(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false));
  // Starts with a wrong value on purpose, so that kNone below proves that a successful Open sets
  // it.
  ResourceBundleError error = ResourceBundleError::kMissing;
  auto bundle = ResourceBundle::Open(file, &error);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(error, ResourceBundleError::kNone);
  EXPECT_EQ(bundle->Count(), 5u);
  std::span<const std::uint8_t> data;
  ASSERT_TRUE(bundle->Find(2000, 100, &data));
  EXPECT_EQ(Text(data), "parameter table");
  ASSERT_TRUE(bundle->Find(u"RCDATA", u"HEADMAP", &data));
  EXPECT_EQ(Text(data), "named");
  // An entry without data is still found. Success with an empty span differs from a failed lookup.
  ASSERT_TRUE(bundle->Find(6, u"STRINGS", &data));
  EXPECT_TRUE(data.empty());
  ASSERT_TRUE(bundle->Find(u"BITMAP", 7, &data));
  EXPECT_EQ(Text(data), "bitmap");
  // Names ignore the case of letters; integer and name keys never stand
  // for each other.
  ASSERT_TRUE(bundle->Find(u"rcdata", u"HeadMap", &data));
  EXPECT_EQ(Text(data), "named");
  // One letter longer than an existing name, so a match on the prefix alone would be wrong.
  EXPECT_FALSE(bundle->Find(u"RCDATA", u"HEADMAPS", &data));
  EXPECT_FALSE(bundle->Find(2000, 101, &data));
  // Type 3000 exists and so does name 100, but not together: both halves must match in the same
  // entry.
  EXPECT_FALSE(bundle->Find(3000, 100, &data));
  EXPECT_FALSE(bundle->Find(u"2000", 100, &data));
  std::filesystem::remove(file);
}

TEST(ResourceBundle, WriterIsDeterministicAndReplacesDuplicates) {
  // Writer a gets its entries in reverse order with one replaced, writer b in order. Equal bytes
  // mean that the output depends on the final entries, not on the order of the calls.
  ResourceBundleWriter a;
  a.Add(3000, 2, Bytes("two"));
  a.Add(3000, 1, Bytes("old"));
  a.Add(3000, 1, Bytes("one"));
  ResourceBundleWriter b;
  b.Add(3000, 1, Bytes("one"));
  b.Add(3000, 2, Bytes("two"));
  EXPECT_EQ(a.Bytes(), b.Bytes());
  // An empty name is refused. The writer remains usable, as its bytes are read again below.
  EXPECT_FALSE(a.Add(u"", 1, Bytes("x")));
  // Two names that differ only in case are one resource.
  ResourceBundleWriter names;
  names.Add(u"Table", 1, Bytes("first"));
  names.Add(u"TABLE", 1, Bytes("second"));
  auto named = ResourceBundle::FromBytes(names.Bytes());
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Count(), 1u);
  auto bundle = ResourceBundle::FromBytes(a.Bytes());
  ASSERT_TRUE(bundle);
  std::span<const std::uint8_t> data;
  // The later Add of the same key won: "old" is gone.
  ASSERT_TRUE(bundle->Find(3000, 1, &data));
  EXPECT_EQ(Text(data), "one");
}

TEST(ResourceBundle, MissingFile) {
  // Starts as kNone, so the expected code must have been set by Open.
  ResourceBundleError error = ResourceBundleError::kNone;
  EXPECT_FALSE(ResourceBundle::Open("/nonexistent/libNothing.so", &error));
  EXPECT_EQ(error, ResourceBundleError::kMissing);
}

// Every damaged form is refused as a whole instead of handing out bytes
// that lie outside the file.
TEST(ResourceBundle, RefusesDamagedBundles) {
  const std::vector<std::uint8_t> good = SampleBundle();
  // Stores a number lowest byte first: 0x10000 becomes 00 00 01 00.
  auto put32 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The first entry record follows the header directly, and the offsets added to entry0 count from
  // its start.
  const std::size_t entry0 = kResourceBundleHeaderSize;
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  const Case cases[] = {
      {"short header", [](auto& b) { b.resize(20); }},
      {"magic", [](auto& b) { b[0] = 'X'; }},
      {"format", [&](auto& b) { put32(b, 8, 2); }},
      {"truncated file", [](auto& b) { b.pop_back(); }},
      {"entry count past the file", [&](auto& b) { put32(b, 12, 0x10000000); }},
      {"data offset past the file", [&](auto& b) { put32(b, entry0 + 16, 0xFFFFFF); }},
      {"data length past the file", [&](auto& b) { put32(b, entry0 + 24, 0xFFFFFF); }},
      {"unknown key kind", [&](auto& b) { b[entry0] = 7; }},
      {"integer key above 16 bits", [&](auto& b) { put32(b, entry0 + 4, 0x10000); }},
      {"reserved field", [&](auto& b) { put32(b, entry0 + 12, 1); }},
      {"name pool past the file", [&](auto& b) { put32(b, 20, 0xFFFFFF); }},
      {"same key twice", [&](auto& b) {
         // Copies only the first 12 bytes, which hold the key, over the second entry. Its data
         // range stays valid, so the repeated key is the only defect.
         std::memcpy(b.data() + entry0 + kResourceBundleEntrySize, b.data() + entry0, 12);
       }},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so defects do not add up.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    ResourceBundleError error = ResourceBundleError::kNone;
    EXPECT_FALSE(ResourceBundle::FromBytes(bytes, &error)) << c.what;
    EXPECT_EQ(error, ResourceBundleError::kMalformed) << c.what;
  }
  // A name whose length runs past the pool.
  std::vector<std::uint8_t> bytes = good;
  // Confirms that the undamaged bytes open, so the refusal below comes from the patched length
  // alone.
  auto bundle = ResourceBundle::FromBytes(good);
  ASSERT_TRUE(bundle);
  // The header holds the pool's offset at byte 16, lowest byte first. Three bytes are enough for a
  // bundle this small.
  const std::uint32_t pool = bytes[16] | bytes[17] << 8 | bytes[18] << 16;
  put32(bytes, pool, 0x7FFFFFFF);
  EXPECT_FALSE(ResourceBundle::FromBytes(bytes));
}

}  // namespace
}  // namespace zel
