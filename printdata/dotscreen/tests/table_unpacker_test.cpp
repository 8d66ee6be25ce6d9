#include "printdata/dotscreen/tables/table_unpacker.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>

#include "common/packedstream/tests/packed_container.h"
#include "printdata/dotscreen/tools/table_packer.h"

namespace zel::dotscreen {
namespace {

using packed::test::PutLe32;

// A packed resource from coded bytes and a bit text ("0"/"1", blanks
// ignored) appended to them, zero-padded to whole bytes.
std::vector<std::uint8_t> Resource(std::uint32_t unpacked, std::vector<std::uint8_t> coded, const std::string& bits,
                                   std::uint8_t variant = kPlainVariant) {
  return packed::test::PackedContainer(unpacked, std::move(coded), bits, variant);
}

class Unpacker : public ::testing::Test {
 protected:
  void SetUp() override {
    int error = 0;
    memory_ = CreateWorkMemory(&error);
    decoder_ = WorkNew<TableDecoder>(memory_, &error);
  }
  void TearDown() override { EXPECT_EQ(DestroyWorkMemory(memory_), 0); }
  int Unpack(const std::vector<std::uint8_t>& resource, std::string* out) {
    const std::uint8_t* table = nullptr;
    std::size_t size = 0;
    const int result = UnpackTable(resource.data(), resource.size(), *decoder_, memory_, &table, &size);
    if (result == 0) out->assign(reinterpret_cast<const char*>(table), size);
    return result;
  }
  WorkMemory* memory_ = nullptr;
  TableDecoder* decoder_ = nullptr;
};

// Worked by hand. The starting code (all counts 1) gives symbols 0 to 119
// the 8-bit codes 0 to 119 and the other 272 symbols the 9-bit codes 240 to
// 511. 1096 literals 'A' (code 0x41, one byte each) bring the counter to
// 4096 and rebuild the code: 'A' (count 1097) is sorted first and gets the
// 1-bit code 0; the shell sort leaves the order 65, 0, 2, 3, 1, 5..15, 4,
// 17..64, 16, 66..391, whose entries 1 to 121 get the 9-bit codes 256 to
// 376 and entries 122 to 391 the 10-bit codes 754 to 1023.
TEST_F(Unpacker, HandWorkedStreamAcrossTheFirstRebuild) {
  const std::string tail =
      "0"                   // 'A'
      "101000001"           // 'B': entry 66, 256 + 65
      "1110000011"          // symbol 267 (distance 1, length code 1): entry 267, 754 + 145 -> "BBB"
      "100000000"           // literal 0: entry 1, 256
      "1110010100" "10"     // symbol 284 (q 3: distance 4 + 2, same length code): 754 + 162 -> "ABB"
      "1101111100" "01";    // symbol 260 (same distance, r 3: length code 4 + 1, copy 7 cut to 4): 754 + 138
  const std::uint32_t size = 1097 + 1 + 3 + 1 + 3 + 4;
  std::string expected(1097, 'A');
  expected += "BBBB";
  expected += '\0';
  expected += "ABB";
  expected += std::string("BB\0A", 4);
  std::string out;
  ASSERT_EQ(Unpack(Resource(size, std::vector<std::uint8_t>(1096, 0x41), tail), &out), 0);
  EXPECT_EQ(out, expected);
}

TEST_F(Unpacker, MatchBeforeTheStartCopiesZeros) {
  // Symbol 267 (9-bit 267 + 120) copies three bytes of the cleared window,
  // then the literal 'Z' (8-bit 0x5A).
  std::string out;
  ASSERT_EQ(Unpack(Resource(4, {}, "110000011 01011010"), &out), 0);
  EXPECT_EQ(out, std::string("\0\0\0Z", 4));
}

TEST_F(Unpacker, Failures) {
  std::string out;
  // The stop symbol (9-bit 376).
  EXPECT_EQ(Unpack(Resource(4, {}, "101111000"), &out), kUnpackFailed);
  // Fewer than four bytes of payload.
  std::vector<std::uint8_t> short_payload = Resource(4, {}, "");
  PutLe32(short_payload, 8, 3);
  EXPECT_EQ(Unpack(short_payload, &out), kUnpackFailed);
  // A header cut before the unpacked size.
  std::vector<std::uint8_t> cut = Resource(4, {}, "");
  cut.resize(14);
  EXPECT_EQ(Unpack(cut, &out), kUnpackFailed);
  // An unpacked size no table comes near.
  EXPECT_EQ(Unpack(Resource(kMaxUnpackedSize + 1, {}, "0"), &out), kUnpackFailed);
}

TEST_F(Unpacker, UnpackedResourcesAreUsedInPlace) {
  std::vector<std::uint8_t> plain = Resource(4, {}, "0");
  plain[3] ^= 1;  // differs in the first seven bytes
  const std::uint8_t* table = nullptr;
  std::size_t size = 0;
  ASSERT_EQ(UnpackTable(plain.data(), plain.size(), *decoder_, memory_, &table, &size), 0);
  EXPECT_EQ(table, plain.data());
  EXPECT_EQ(size, plain.size());
  std::vector<std::uint8_t> other_variant = Resource(4, {}, "0", 0xBB);
  ASSERT_EQ(UnpackTable(other_variant.data(), other_variant.size(), *decoder_, memory_, &table, &size), 0);
  EXPECT_EQ(table, other_variant.data());
}

std::vector<std::uint8_t> RoundTrip(TableDecoder& decoder, WorkMemory* memory, const std::vector<std::uint8_t>& packed) {
  const std::uint8_t* table = nullptr;
  std::size_t size = 0;
  EXPECT_EQ(UnpackTable(packed.data(), packed.size(), decoder, memory, &table, &size), 0);
  return table ? std::vector<std::uint8_t>(table, table + size) : std::vector<std::uint8_t>{};
}

TEST_F(Unpacker, PackerRoundTrips) {
  std::mt19937 random(7);
  std::vector<std::vector<std::uint8_t>> inputs;
  inputs.push_back({});
  inputs.push_back({42});
  inputs.push_back(std::vector<std::uint8_t>(100000, 0));  // long runs: many rebuilds, overlapping copies
  std::vector<std::uint8_t> noise(40000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  inputs.push_back(noise);
  std::vector<std::uint8_t> text;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "row " + std::to_string(i % 37) + "\t" + std::to_string(i * 7919 % 1000) + "\n";
    text.insert(text.end(), line.begin(), line.end());
  }
  inputs.push_back(text);
  std::vector<std::uint8_t> far(60000);  // repeats 16383 bytes back, the longest distance
  for (std::size_t i = 0; i < far.size(); ++i) far[i] = i < 16383 ? static_cast<std::uint8_t>(random()) : far[i - 16383];
  inputs.push_back(far);
  for (const auto& input : inputs) {
    EXPECT_EQ(RoundTrip(*decoder_, memory_, PackTable(input)), input) << input.size();
  }
}

// A channel-planar colour block of an "NV" table: kind-3 "clut" block.
std::vector<std::uint8_t> ColourTable() {
  std::vector<std::uint8_t> t(40, 0);
  t[0] = 'N';
  t[1] = 'V';
  t[14] = '5';
  t[15] = '5';
  t[16] = '5';
  const std::size_t block = t.size();
  t[20] = 'c', t[21] = 'l', t[22] = 'u', t[23] = 't';
  PutLe32(t, 24, static_cast<std::uint32_t>(block));
  const std::uint8_t header[] = {'c', 'l', 'u', 't', 3, 2, 0, 3, 3, 3};
  t.insert(t.end(), std::begin(header), std::end(header));
  t.insert(t.end(), {1, 2});           // ink codes
  t.insert(t.end(), {0, 128, 255});    // node values, three axes
  t.insert(t.end(), {0, 128, 255});
  t.insert(t.end(), {0, 128, 255});
  for (int i = 0; i < 27 * 2; ++i) t.push_back(static_cast<std::uint8_t>(i * 3));
  return t;
}

TEST_F(Unpacker, PlanarColourTablesAreInterleaved) {
  const std::vector<std::uint8_t> table = ColourTable();
  const std::vector<std::uint8_t> packed = PackPlanarTable(table);
  ASSERT_FALSE(packed.empty());
  EXPECT_EQ(packed[7], kPlanarVariant);
  EXPECT_EQ(RoundTrip(*decoder_, memory_, packed), table);
  // The old layout: grid sizes at 72 to 74, channel count at 75.
  std::vector<std::uint8_t> old(76 + 6 + 8 * 2, 0);
  old[0] = 'N', old[1] = 'V', old[14] = ' ', old[15] = '2';
  old[72] = old[73] = old[74] = 2;
  old[75] = 2;
  for (int i = 0; i < 16; ++i) old[82 + i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(RoundTrip(*decoder_, memory_, PackPlanarTable(old)), old);
}

TEST_F(Unpacker, BadPlanarTables) {
  struct Case {
    const char* what;
    std::size_t at;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"not NV", 1, 'X'},
      {"bad version byte", 16, '4'},
      {"block kind", 44, 5},
      {"no channels", 45, 0},
      {"grid past the end", 47, 200},
      {"block offset past the end", 24, 250},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> table = ColourTable();
    table[c.at] = c.value;
    // Packed as plain bytes, then marked planar: the reorder must refuse it.
    std::vector<std::uint8_t> packed = PackTable(table);
    packed[7] = kPlanarVariant;
    std::string out;
    EXPECT_EQ(Unpack(packed, &out), kReorderFailed) << c.what;
  }
}

}  // namespace
}  // namespace zel::dotscreen
