/*
 * Checks the expansion of a compact correction table: the 16-bit tone values, the header and sums
 * around them, the return codes and how many bytes are written. A test describes a table as a
 * spec, has it built into bytes, in some cases patches those bytes, and then expands it through a
 * helper or calls the library directly with its own record. Offsets count from the start of a
 * table. A compact header takes 84 bytes, an expanded one 100, and a tone table 256 two-byte
 * entries, so 512 bytes.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "printhub/correction/compact_table_builder.h"
#include "printhub/correction/quell_table.h"
#include "printhub/correction/tests/quell_test_tables.h"
#include "testsupport/temp_root.h"

namespace {

using namespace zel::quell;
using Bytes = std::vector<std::uint8_t>;

// One row, one channel, breakpoints 64/128/255 with gains 1.25 and 0.75.
CompactTableSpec TwoBreakpointSpec() {
  // The closing level 255 has no gain byte, so three levels mean N = 2 and the single row needs
  // two gains: 192 gives 1 + 64/256 = 1.25 and 64 gives 1 - 64/256 = 0.75.
  CompactTableSpec s;
  s.levels = {64, 128, 255};
  s.channel_ids = {0x31};
  s.planes[0] = CompactPlane{true, 1, {192, 64}};
  return s;
}

// Three planes, two channels, with an identifier table.
CompactTableSpec FullSpec() {
  CompactTableSpec s;
  s.levels = {9, 18, 255};
  s.channel_ids = {0x10, 0x20};
  s.per_row = 2;
  s.carried = 0xA1B2C3D4;
  s.carried_byte = 0x5A;
  // A plane holds rows x channels x N gain bytes: 2 x 2 x 2 = 8 here, then 12 and 4 for the next
  // two. With the 84-byte header and two 4-byte identifier entries the compact table is 116 bytes
  // long.
  s.planes[0] = CompactPlane{true, 2, UniformGains(2, 2, {130, 140})};
  s.planes[1] = CompactPlane{true, 3, UniformGains(3, 2, {128, 128})};
  // The flag is off but the plane has a row, so it is still expanded and still takes up room in
  // the result.
  s.planes[2] = CompactPlane{false, 1, UniformGains(1, 2, {100, 200})};
  s.id_entries = {{7, 150, 160}, {9, 120, 110}};
  s.id_entry_size = 4;
  return s;
}

using quell_test::Expand;
using quell_test::Expanded;

// Copies the two bytes out, so the offset needs no alignment. Nothing checks the range: assert the
// return code first, because a failed size query leaves the expanded table empty.
std::uint16_t Entry(const Bytes& expanded, std::size_t table_offset, int level) {
  std::uint16_t v;
  std::memcpy(&v, expanded.data() + table_offset + 2 * level, 2);
  return v;
}

// Needs at least a full expanded header in the vector, so it too may only follow a successful
// expansion.
ExpandedHeader HeaderOf(const Bytes& expanded) {
  ExpandedHeader e;
  std::memcpy(&e, expanded.data(), sizeof e);
  return e;
}

class QuellExpansion : public ::testing::Test {
 protected:
  zel::test::TempRoot root_;  // failed checks are traced
};

struct LevelCase {
  int level;
  std::uint16_t value;
};

TEST_F(QuellExpansion, ToneTableFollowsGainsAtAndBetweenBreakpoints) {
  const Expanded x = Expand(BuildCompactTable(TwoBreakpointSpec()));
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  // Gain 1.25 below 64, then linear to 0.75 at 128, then linear to 1 at 255.
  const LevelCase cases[] = {{0, 0},      {10, 200},   {63, 1260},  {64, 1280},
                             {100, 1424}, {127, 1532}, {128, 1536}, {129, 1556},
                             {200, 2978}, {254, 4059}, {255, 4080}};
  // The corrected level, not the gain, runs straight between breakpoints. It is 64 x 1.25 = 80 at
  // level 64 and 128 x 0.75 = 96 at 128, so level 100 gives 80 + 36 x 0.25 = 89, and 16 x 89 =
  // 1424.
  for (const LevelCase& c : cases) EXPECT_EQ(Entry(x.table, 100, c.level), c.value) << c.level;
}

TEST_F(QuellExpansion, HighGainIsLimitedTo4080) {
  CompactTableSpec s;
  s.levels = {200, 255};
  s.channel_ids = {1};
  s.planes[1] = CompactPlane{true, 1, {255}};  // gain 1.49609375
  const Expanded x = Expand(BuildCompactTable(s));
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  // Levels 170 and 171 straddle the limit: 16 x 170 x 1.49609375 is 4069.4, cut to 4069, while 171
  // would give 4093 and is held at 4080. Plane 0 is absent, so the table of plane 1 starts right
  // at 100.
  const LevelCase cases[] = {{100, 2393}, {170, 4069}, {171, 4080},
                             {199, 4080}, {200, 4080}, {254, 4080}};
  for (const LevelCase& c : cases) EXPECT_EQ(Entry(x.table, 100, c.level), c.value) << c.level;
}

TEST_F(QuellExpansion, NeutralGainsGiveIdentityTables) {
  CompactTableSpec s;
  s.levels = {9, 18, 100, 255};
  s.channel_ids = {1, 2, 3};
  s.planes[0] = CompactPlane{true, 2, UniformGains(2, 3, {128, 128, 128})};
  const Expanded x = Expand(BuildCompactTable(s));
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  // Two rows of three channels make six tables, stored back to back.
  for (int t = 0; t < 6; ++t)
    for (int level = 0; level < 256; ++level)
      ASSERT_EQ(Entry(x.table, 100 + 512 * t, level), level == 255 ? 4080 : 16 * level);
}

TEST_F(QuellExpansion, EachRowAndChannelGetsItsOwnTable) {
  // Below breakpoint 64 the entry at level 32 is 2q + 256 for gain byte q.
  CompactTableSpec s;
  s.levels = {64, 255};
  s.channel_ids = {5, 6, 7};
  s.planes[0] = CompactPlane{true, 2, {10, 20, 30, 40, 50, 60}};
  // Plane 1 stays absent between two present planes: its offset must be 0, and plane 2 must follow
  // the six tables of plane 0 without a gap.
  s.planes[2] = CompactPlane{true, 1, {70, 80, 90}};
  const Expanded x = Expand(BuildCompactTable(s));
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  const ExpandedHeader e = HeaderOf(x.table);
  ASSERT_EQ(e.head.aPlaneOffset[0], 100u);
  ASSERT_EQ(e.head.aPlaneOffset[1], 0u);
  ASSERT_EQ(e.head.aPlaneOffset[2], 100u + 6 * 512);
  const std::uint8_t q0[] = {10, 20, 30, 40, 50, 60};
  for (int t = 0; t < 6; ++t) EXPECT_EQ(Entry(x.table, 100 + 512 * t, 32), 2 * q0[t] + 256);
  const std::uint8_t q2[] = {70, 80, 90};
  for (int t = 0; t < 3; ++t)
    EXPECT_EQ(Entry(x.table, e.head.aPlaneOffset[2] + 512 * t, 32), 2 * q2[t] + 256);
}

TEST_F(QuellExpansion, ExpandedHeaderDescribesTheTables) {
  const Bytes compact = BuildCompactTable(FullSpec());
  const Expanded x = Expand(compact);
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  const ExpandedHeader e = HeaderOf(x.table);
  const CompactHeader& h = e.head;
  // 2 + 3 + 1 rows of 2 channels, then two 4-byte identifier entries.
  EXPECT_EQ(x.table.size(), 100u + 12 * 512 + 8);
  EXPECT_EQ(h.nTotalSize, x.table.size());
  EXPECT_EQ(h.nCarried, 0xA1B2C3D4u);
  EXPECT_EQ(h.nChannels, 2);
  EXPECT_EQ(h.nBreakpoints, 2);
  EXPECT_EQ(h.nPerRow, 2);
  EXPECT_EQ(h.aLevels[0], 9);
  EXPECT_EQ(h.aLevels[2], 255);
  // The last level slot is not a breakpoint here; it has to bring the carried byte through
  // unchanged.
  EXPECT_EQ(h.aLevels[6], 0x5A);
  EXPECT_EQ(h.aChannelId[1], 0x20);
  const std::uint32_t offsets[] = {100, 100 + 4 * 512, 100 + 10 * 512};
  const std::uint32_t rows[] = {2, 3, 1};
  const std::uint8_t flags[] = {1, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(h.aPlaneOffset[i], offsets[i]);
    EXPECT_EQ(h.aRows[i], rows[i]);
    EXPECT_EQ(h.aPlaneFlag[i], flags[i]);
    // Entries count 16-bit values while the sum below runs over bytes, hence 256 here and 512
    // there. Plane 1 has 3 x 2 x 256 = 1536 entries in 3072 bytes.
    EXPECT_EQ(e.aEntries[i], rows[i] * 2 * 256);
    EXPECT_EQ(h.aPlaneSum[i], ByteSum(x.table.data() + offsets[i], rows[i] * 2 * 512));
  }
  EXPECT_EQ(h.nIdOffset, 100u + 12 * 512);
  EXPECT_EQ(h.nIdCount, 2);
  EXPECT_EQ(h.nIdEntrySize, 4);
  // Identifier entries are copied as they are, not expanded. In the compact table they follow 12
  // rows of 2 gain bytes, at 84 + 24 = 108.
  EXPECT_EQ(0, std::memcmp(x.table.data() + h.nIdOffset, compact.data() + 84 + 12 * 2, 8));
  EXPECT_EQ(h.nIdSum, ByteSum(x.table.data() + h.nIdOffset, 8));
  // The sum covers the first 99 bytes of the 100-byte header, so it has to be computed after the
  // other header fields are filled in.
  EXPECT_EQ(e.nHeaderSum, ByteSum(x.table.data(), 99));
}

TEST_F(QuellExpansion, SizeQueryLeavesTheOutputAlone) {
  const Bytes compact = BuildCompactTable(FullSpec());
  Bytes out(64, 0xCD);
  // A size of 0 makes the call a size query, even though a buffer pointer is given.
  QuellEpxInfo info{compact.data(), out.data(), 0};
  ASSERT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_OK);
  EXPECT_EQ(info.nSize, 100 + 12 * 512 + 8);
  EXPECT_EQ(out, Bytes(64, 0xCD));
}

TEST_F(QuellExpansion, WritesExactlyTheExpandedSize) {
  const Bytes compact = BuildCompactTable(FullSpec());
  const std::size_t needed = 100 + 12 * 512 + 8;
  // An exact heap block: writing one byte more is caught by the sanitizer.
  auto exact = std::make_unique<std::uint8_t[]>(needed);
  QuellEpxInfo info{compact.data(), exact.get(), static_cast<std::int32_t>(needed)};
  ASSERT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_OK);

  Bytes larger(needed + 16, 0xEE);
  // On return the size field holds the bytes used, not the capacity passed in, and the 16 spare
  // bytes must keep their fill value.
  info = QuellEpxInfo{compact.data(), larger.data(), static_cast<std::int32_t>(larger.size())};
  ASSERT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_OK);
  EXPECT_EQ(info.nSize, static_cast<std::int32_t>(needed));
  EXPECT_EQ(0, std::memcmp(larger.data(), exact.get(), needed));
  EXPECT_EQ(Bytes(larger.begin() + needed, larger.end()), Bytes(16, 0xEE));
}

TEST_F(QuellExpansion, RefusesMissingRecordTableOrBuffer) {
  const Bytes compact = BuildCompactTable(FullSpec());
  EXPECT_EQ(QuellTblExpansion(nullptr, 0), QUELLEM_RES_PARAMETER);
  // The output pointer is null as well, which shows that the missing table is reported first.
  QuellEpxInfo no_table{nullptr, nullptr, 0};
  EXPECT_EQ(QuellTblExpansion(&no_table, 0), QUELLEM_RES_NULL_TABLE);
  // A null buffer is accepted only with size 0, as a query. With a size of 100 it is an error, and
  // the caller's size stays as it was.
  QuellEpxInfo no_buffer{compact.data(), nullptr, 100};
  EXPECT_EQ(QuellTblExpansion(&no_buffer, 0), QUELLEM_RES_NO_TABLE);
  EXPECT_EQ(no_buffer.nSize, 100);
}

TEST_F(QuellExpansion, RefusesTooSmallBufferWithoutWriting) {
  const Bytes compact = BuildCompactTable(FullSpec());
  // One byte less than needed, to catch a limit that is off by one.
  Bytes out(100 + 12 * 512 + 7, 0xCD);
  QuellEpxInfo info{compact.data(), out.data(), static_cast<std::int32_t>(out.size())};
  EXPECT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_BUFFER_SMALL);
  EXPECT_EQ(info.nSize, static_cast<std::int32_t>(out.size()));
  EXPECT_EQ(out, Bytes(out.size(), 0xCD));
}

// Header field at `offset` set to a 32-bit value, header sum renewed.
void Poke32(Bytes& t, std::size_t offset, std::uint32_t v) {
  std::memcpy(t.data() + offset, &v, 4);
  SealCompactHeader(t);
}
// Renewing the header sum keeps the patched field as the only fault; otherwise the sum could be
// reported in place of the check under test.
void Poke8(Bytes& t, std::size_t offset, std::uint8_t v) {
  t[offset] = v;
  SealCompactHeader(t);
}

std::function<void(CompactTableSpec&)> Levels(std::vector<std::uint8_t> levels) {
  return [levels](CompactTableSpec& s) { s.levels = levels; };
}

// One way to spoil the full spec, and the code it must be refused with. Either change may be left
// empty.
struct BadTable {
  const char* name;
  // Made before building, so the builder lays the changed table out itself, sums included.
  std::function<void(CompactTableSpec&)> spec;  // changes before building
  // Made on the finished bytes, for faults that concern the stored header, sums or offsets.
  // Patches that bypass the poke helpers leave the sums stale on purpose.
  std::function<void(Bytes&)> bytes;            // changes after building
  unsigned int expected;
};

// The offset near 4 GiB guards against 32-bit wrap-around: 0xFFFFFFF8 plus the plane's 12 bytes
// would wrap to 4 and seem to lie inside the table.
TEST_F(QuellExpansion, RefusesInconsistentTables) {
  // FullSpec: planes at 84 (8 bytes), 92 (12 bytes), 104 (4 bytes); identifiers at 108.
  const BadTable cases[] = {
      {"size one above", nullptr, [](Bytes& t) { Poke32(t, 0, t.size() + 1); }, 209},
      {"size one below", nullptr, [](Bytes& t) { Poke32(t, 0, t.size() - 1); }, 209},
      {"no breakpoints", nullptr, [](Bytes& t) { Poke8(t, 9, 0); }, 201},
      {"seven breakpoints", nullptr, [](Bytes& t) { Poke8(t, 9, 7); }, 201},
      {"last level not 255", Levels({9, 18, 254}), nullptr, 201},
      {"first level 8", Levels({8, 18, 255}), nullptr, 210},
      {"step of 8", Levels({9, 17, 255}), nullptr, 210},
      {"falling levels", Levels({100, 50, 255}), nullptr, 210},
      {"M of 0", [](CompactTableSpec& s) { s.per_row = 0; }, nullptr, 202},
      {"M of 3", [](CompactTableSpec& s) { s.per_row = 3; }, nullptr, 202},
      {"no channels", nullptr, [](Bytes& t) { Poke8(t, 8, 0); }, 203},
      {"nine channels", nullptr, [](Bytes& t) { Poke8(t, 8, 9); }, 203},
      {"flagged plane without rows", [](CompactTableSpec& s) { s.planes[1]->rows = 0; }, nullptr,
       204},
      {"gain byte 0", [](CompactTableSpec& s) { s.planes[1]->gains[5] = 0; }, nullptr, 204},
      {"identifier entry size 1", nullptr, [](Bytes& t) { Poke8(t, 17, 1); }, 205},
      {"identifier entry size 8", nullptr, [](Bytes& t) { Poke8(t, 17, 8); }, 205},
      {"identifier entry shorter than N + 1", [](CompactTableSpec& s) { s.id_entry_size = 2; },
       nullptr, 205},
      {"identifier gain 0", [](CompactTableSpec& s) { s.id_entries[1][2] = 0; }, nullptr, 205},
      {"identifier sum", nullptr, [](Bytes& t) { Poke8(t, 18, t[18] + 1); }, 206},
      {"sum without identifier table", [](CompactTableSpec& s) { s.id_entries.clear(); },
       [](Bytes& t) { Poke8(t, 18, 1); }, 206},
      {"plane sum", nullptr, [](Bytes& t) { t[95] += 1; }, 207},
      {"absent plane's sum is not checked, only the size", nullptr,
       [](Bytes& t) {
         // Without plane 2 the contents account for 112 of the 116 bytes. The stated size still
         // equals the buffer length, so the refusal shows that unclaimed bytes are not tolerated.
         Poke32(t, 28, 0);  // plane 2 dropped: its 4 bytes now pad the table
         Poke32(t, 0, t.size());
       },
       209},
      {"header sum", nullptr, [](Bytes& t) { t[83] += 1; }, 208},
      {"plane beyond the table", nullptr, [](Bytes& t) { Poke32(t, 24, t.size() - 4); }, 209},
      {"plane offset near 4 GiB", nullptr, [](Bytes& t) { Poke32(t, 24, 0xFFFFFFF8u); }, 209},
      {"identifiers beyond the table", nullptr, [](Bytes& t) { Poke32(t, 12, t.size() - 2); }, 209},
      {"rows that overflow 32 bits", nullptr, [](Bytes& t) { Poke32(t, 40, 0xFFFFFFFFu); }, 209},
  };
  for (const BadTable& c : cases) {
    // A fresh spec for each case, so that one fault never carries over into the next.
    CompactTableSpec spec = FullSpec();
    if (c.spec) c.spec(spec);
    Bytes table = BuildCompactTable(spec);
    if (c.bytes) c.bytes(table);
    // The table in a block of its exact size: no read may pass its end.
    auto exact = std::make_unique<std::uint8_t[]>(table.size());
    std::memcpy(exact.get(), table.data(), table.size());
    // No buffer and size 0: the checks must already run for a size query, and a refused table must
    // leave the size at 0.
    QuellEpxInfo info{exact.get(), nullptr, 0};
    EXPECT_EQ(QuellTblExpansionSized(&info, table.size()), c.expected) << c.name;
    EXPECT_EQ(info.nSize, 0) << c.name;
  }
}

TEST_F(QuellExpansion, SizedExpansionRefusesTruncatedBuffers) {
  const Bytes table = BuildCompactTable(FullSpec());
  // The lengths are one byte short, the bare header, a header cut by one byte, and nothing at all.
  for (std::size_t keep : {table.size() - 1, std::size_t{84}, std::size_t{83}, std::size_t{0}}) {
    // Length 0 still gets a one-byte block, so the pointer is not null and the refusal must come
    // from the length.
    auto part = std::make_unique<std::uint8_t[]>(keep ? keep : 1);
    std::memcpy(part.get(), table.data(), keep);
    QuellEpxInfo info{part.get(), nullptr, 0};
    EXPECT_EQ(QuellTblExpansionSized(&info, keep), QUELLEM_RES_TOTAL_SIZE) << keep;
  }
  QuellEpxInfo whole{table.data(), nullptr, 0};
  EXPECT_EQ(QuellTblExpansionSized(&whole, table.size()), QUELLEM_RES_OK);
  EXPECT_EQ(whole.nSize, 100 + 12 * 512 + 8);
}

TEST_F(QuellExpansion, RefusesTableWhoseExpansionExceeds31Bits) {
  // 8 channels x 524289 rows x 512 bytes is just above 2^31.
  CompactTableSpec s;
  s.levels = {9, 255};
  s.channel_ids = {1, 2, 3, 4, 5, 6, 7, 8};
  // With N = 1 each tone table needs a single gain byte, so about 4 MiB of input describes an
  // expansion of 2^31 + 4096 bytes plus the header.
  s.planes[1] = CompactPlane{true, 524289, Bytes(524289u * 8, 128)};
  QuellEpxInfo info{nullptr, nullptr, 0};
  const Bytes table = BuildCompactTable(s);
  info.pCorrectTbl = table.data();
  EXPECT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_TOTAL_SIZE);

  s.planes[1] = CompactPlane{true, 524287, Bytes(524287u * 8, 128)};
  // Two rows fewer give 2^31 - 4096 bytes, which with the 100-byte header still fits a signed
  // 32-bit size.
  const Bytes smaller = BuildCompactTable(s);
  info.pCorrectTbl = smaller.data();
  // The record is used again, so this is a size query only because the refusal above left its size
  // at 0.
  ASSERT_EQ(QuellTblExpansion(&info, 0), QUELLEM_RES_OK);
  EXPECT_EQ(info.nSize, 100 + 512 * 8 * 524287);
}

TEST(QuellExports, FunctionsAreBoundByPlainName) {
  // Lookup by plain name works only for functions exported without C++ name mangling.
  for (const char* name : {"QuellTblExpansion", "QuellTblExpansionSized", "QuellGetMemorySize",
                           "QuellStart", "QuellPageInit", "QuellGetCorrection", "QuellEnd"})
    EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
  // The name must lead to the very function this test is linked with, not to another one of the
  // same name.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "QuellTblExpansion"), reinterpret_cast<void*>(&QuellTblExpansion));
}

}  // namespace
