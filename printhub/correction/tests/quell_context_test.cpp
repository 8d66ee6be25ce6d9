/*
 * Exercises the correction context from start to end through its public functions. Tables are
 * built compact, expanded, and given to a context together with a counting allocator and a
 * scripted page callback. Because the gain byte can be recovered from a returned tone table, the
 * tests can tell which plane, row and channel a position was mapped to. A context needs a start,
 * then a channel list in some request, and a page init before segments apply; later requests reuse
 * the list. The fixture ends a context left open and expects no live allocation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "printhub/correction/compact_table_builder.h"
#include "printhub/correction/quell_table.h"
#include "printhub/correction/tests/quell_test_tables.h"
#include "testsupport/temp_root.h"

namespace {

using namespace zel::quell;
using Bytes = std::vector<std::uint8_t>;

// The caller's allocator, counting what is live.
struct Heap {
  // Static because the allocation functions in QuellEnv take no user pointer. SetUp resets the
  // values for each test. The byte count is a running total that Free does not reduce, and -1
  // matches no call number.
  static inline int live = 0;
  static inline std::size_t bytes = 0;
  static inline int calls = 0;
  static inline int fail_call = -1;  // this allocation (0-based) fails
};
// The call is counted even when it fails, and the number before the increment is compared, so
// fail_call 0 fails the first allocation. A failed call leaves live and bytes alone.
void* Alloc(size_t n) {
  if (Heap::calls++ == Heap::fail_call) return nullptr;
  ++Heap::live;
  Heap::bytes += n;
  return std::malloc(n);
}
// A null pointer would be counted too, so live returns to 0 only if there is one call per
// successful allocation.
void Free(void* p) {
  --Heap::live;
  std::free(p);
}

// The caller's page callback: hands out `next` and returns `result`.
struct Pages {
  QuellPageRecord next{};
  int result = 0;
  bool raise = false;
  std::vector<int> kinds;
};
// The kind is recorded before a throw or a failure, so tests can see that the call took place. On
// a failing result the record is left untouched.
int PageCallback(void* user, int32_t kind, QuellPageRecord* record) {
  auto* p = static_cast<Pages*>(user);
  p->kinds.push_back(kind);
  if (p->raise) throw std::runtime_error("page");
  if (p->result == 0) *record = p->next;
  return p->result;
}

QuellPageRecord Page(int trail_start, int origin, int trail_offset, bool lead, bool trail) {
  QuellPageRecord r{};
  r.nTrailStart = trail_start;
  r.nOrigin = origin;
  r.nTrailOffset = trail_offset;
  r.bUseLeading = lead;
  r.bUseTrailing = trail;
  return r;
}

// Breakpoint 64 alone: the tone entry at level 32 is 2q + 256 for gain byte
// q, so each (plane, row, channel) table is told apart by its q.
int GainOf(int plane, int row, int channel) { return 20 + 60 * plane + 10 * row + 5 * channel; }

// Three flagged planes with 2, 3 and 2 rows for channels 0x10 and 0x20, gains stored row by row
// with the channels side by side. The gains run from 20 to 155, so they are distinct, nonzero and
// fit a byte; plane 1, row 2, channel 1 has 20 + 60 + 20 + 5 = 105.
Bytes MappingTable(std::uint8_t per_row) {
  CompactTableSpec s;
  s.levels = {64, 255};
  s.channel_ids = {0x10, 0x20};
  s.per_row = per_row;
  const std::uint32_t rows[] = {2, 3, 2};
  for (int p = 0; p < 3; ++p) {
    CompactPlane plane{true, rows[p], {}};
    for (std::uint32_t r = 0; r < rows[p]; ++r)
      for (int c = 0; c < 2; ++c) plane.gains.push_back(static_cast<std::uint8_t>(GainOf(p, r, c)));
    s.planes[p] = plane;
  }
  const quell_test::Expanded x = quell_test::Expand(BuildCompactTable(s));
  EXPECT_EQ(x.rc, QUELLEM_RES_OK);
  return x.table;
}

class QuellContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Heap::live = 0;
    Heap::bytes = 0;
    Heap::calls = 0;
    Heap::fail_call = -1;
  }
  // Tests that end the context themselves set ctx_ to null, otherwise it would be ended twice
  // here. The count check then catches leaks in each test of the fixture.
  void TearDown() override {
    if (ctx_) QuellEnd(ctx_);
    EXPECT_EQ(Heap::live, 0);
  }

  // Overwrites ctx_, so a context that is still open must be ended before starting another one.
  unsigned int Start(const Bytes& table, int positions, std::uint32_t identifier = 0,
                     int mode = 0) {
    desc_ = QuellTblDesc{table.data(), identifier, 0, 0, mode};
    return QuellStart(&ctx_, &desc_, &positions, &pages_, 0, PageCallback, &env_);
  }

  // The q of the table handed out for each requested channel, nullopt for null.
  std::vector<std::optional<int>> Request(int position, const std::vector<std::uint8_t>* ids,
                                          unsigned int* rc = nullptr) {
    // Two slots, so a request through this helper may map two channels at most. Starting from null
    // makes a refused request come back as nullopt rather than as a stray pointer.
    const int32_t* out[2] = {nullptr, nullptr};
    QuellCorrectReq q{ids ? static_cast<int32_t>(ids->size()) : 0, ids ? ids->data() : nullptr,
                      position, out};
    const unsigned int r = QuellGetCorrection(ctx_, &q);
    if (rc)
      *rc = r;
    else
      EXPECT_EQ(r, QUELLEM_RES_OK) << position;
    std::vector<std::optional<int>> gains;
    for (const int32_t* t : out) {
      // Inverts the tone formula at level 32: gain byte 25 gives 2 x 25 + 256 = 306, and (306 -
      // 256) / 2 is 25 again.
      if (t)
        gains.push_back((t[32] - 256) / 2);
      else
        gains.push_back(std::nullopt);
    }
    return gains;
  }

  QuellEnv env_{Alloc, Free, 1, 1};
  QuellTblDesc desc_{};
  Pages pages_;
  QuellContext* ctx_ = nullptr;
};

struct RowCase {
  int position;
  int plane;  // -1: no table
  int row;
};

// The callers pass requests without a channel list, so a list of 0x20, 0x10 must have been
// requested on the context beforehand.
void ExpectRows(const std::vector<RowCase>& cases,
                const std::function<std::vector<std::optional<int>>(int)>& request) {
  for (const RowCase& c : cases) {
    const auto got = request(c.position);
    if (c.plane < 0) {
      EXPECT_FALSE(got[0].has_value()) << "position " << c.position;
      EXPECT_FALSE(got[1].has_value()) << "position " << c.position;
    } else {
      // The request lists channel 0x20 first, then 0x10.
      EXPECT_EQ(got[0], GainOf(c.plane, c.row, 1)) << "position " << c.position;
      EXPECT_EQ(got[1], GainOf(c.plane, c.row, 0)) << "position " << c.position;
    }
  }
}

TEST_F(QuellContextTest, MemorySizeIsContextPlusWorkValues) {
  const Bytes table = MappingTable(1);
  QuellTblDesc desc{table.data(), 0, 1, 0, 4};
  size_t size = 99;
  std::uint8_t flag = 9;
  ASSERT_EQ(QuellGetMemorySize(&desc, &size, &flag, &env_), QUELLEM_RES_OK);
  // The second term is one 32-bit value for each of 256 levels in 7 rows of 2 channels, 14336
  // bytes, for a total of 14796.
  EXPECT_EQ(size, 460u + 4 * 7 * 2 * 256);
  EXPECT_EQ(flag, 1);

  ASSERT_EQ(Start(table, 10), QUELLEM_RES_OK);
  EXPECT_EQ(Heap::bytes, size);  // what the context really takes

  // Nonzero starting values show that a refused call clears both outputs instead of leaving them
  // as they were.
  size = 99;
  flag = 9;
  EXPECT_EQ(QuellGetMemorySize(nullptr, &size, &flag, &env_), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(QuellGetMemorySize(&desc, nullptr, &flag, &env_), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(QuellGetMemorySize(&desc, &size, nullptr, &env_), QUELLEM_RES_PARAMETER);
  desc.nKind = 2;
  EXPECT_EQ(QuellGetMemorySize(&desc, &size, &flag, &env_), QUELLEM_RES_TABLE_KIND);
  // The kind is still 2 here, so the missing table must be reported ahead of the bad kind.
  desc.pExCorrectTbl = nullptr;
  EXPECT_EQ(QuellGetMemorySize(&desc, &size, &flag, &env_), QUELLEM_RES_NO_TABLE);
}

TEST_F(QuellContextTest, PositionsMapToLeadingRepeatingAndTrailingRows) {
  const Bytes table = MappingTable(1);
  // Rows 0 and 1 come from plane 0, then plane 1 repeats with period 3: position 14 is (14 - 2) %
  // 3 = row 0. Plane 2 takes over at 15 and has two rows, so positions from 17 on get no table
  // instead of falling back to the repeating rows.
  pages_.next = Page(15, 0, 0, true, true);
  ASSERT_EQ(Start(table, 20), QUELLEM_RES_OK);
  const std::vector<std::uint8_t> ids = {0x20, 0x10};
  // Before the first page no segment is in use.
  EXPECT_FALSE(Request(0, &ids)[0].has_value());
  ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
  EXPECT_EQ(pages_.kinds, (std::vector<int>{QUELL_CALL_START, QUELL_CALL_PAGE_INIT}));
  ExpectRows({{0, 0, 0},
              {1, 0, 1},
              {2, 1, 0},
              {3, 1, 1},
              {4, 1, 2},
              {5, 1, 0},
              {14, 1, 0},
              {15, 2, 0},
              {16, 2, 1},
              {17, -1, 0},
              {19, -1, 0}},
             [&](int pos) { return Request(pos, nullptr); });

  // With an origin of 3 the rows start three positions later.
  pages_.next = Page(15, 3, 0, true, true);
  ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
  // Position 2 lies before the origin and has no table. Position 17 is row 14, still repeating,
  // and 18 is row 15, the first trailing one.
  ExpectRows({{2, -1, 0}, {3, 0, 0}, {5, 1, 0}, {17, 1, 0}, {18, 2, 0}},
             [&](int pos) { return Request(pos, nullptr); });
}

TEST_F(QuellContextTest, PageWithoutLeadingSegmentDropsItForGood) {
  const Bytes table = MappingTable(1);
  ASSERT_EQ(Start(table, 20), QUELLEM_RES_OK);
  const std::vector<std::uint8_t> ids = {0x20, 0x10};
  // Sent just to set the channel map that the requests without a list depend on; the returned
  // tables are ignored.
  Request(0, &ids);
  pages_.next = Page(0, 0, 0, false, false);
  ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
  // Without the leading rows the repeating plane starts at position 0, so position 19 is 19 % 3 =
  // row 1.
  ExpectRows({{0, 1, 0}, {1, 1, 1}, {2, 1, 2}, {3, 1, 0}, {19, 1, 1}},
             [&](int pos) { return Request(pos, nullptr); });
  // Asking for the leading rows again on a later page has no effect: position 0 stays on plane 1.
  pages_.next = Page(0, 0, 0, true, false);
  ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
  ExpectRows({{0, 1, 0}, {4, 1, 1}}, [&](int pos) { return Request(pos, nullptr); });
}

TEST_F(QuellContextTest, TrailingSegmentWithTwoPositionsPerRow) {
  struct Case {
    int mode;
    QuellPageRecord page;
    std::vector<RowCase> rows;
  };
  // 20 positions, 2 per row: 10 rows. Trailing start 9 + offset 3: row 6 on,
  // plane 2 from its row 1.
  const std::vector<Case> cases = {
      {0,
       Page(9, 0, 3, true, true),
       {{1, 0, 0}, {2, 0, 1}, {11, 1, 0}, {12, 2, 1}, {13, 2, 1}, {14, -1, 0}, {19, -1, 0}}},
      {3, Page(9, 0, 3, true, true), {{12, 1, 1}, {14, 1, 2}}},  // mode 3: no trailing rows
      {0, Page(0, 0, 3, true, true), {{12, 1, 1}}},              // no trailing start
      {0, Page(9, 0, 3, true, false), {{12, 1, 1}}},             // trailing not asked for
      // Start 9 - 4: row 2 on, from plane 2's row -2.
      {0,
       Page(9, 0, -4, true, true),
       {{2, 0, 1}, {4, -1, 0}, {6, -1, 0}, {8, 2, 0}, {10, 2, 1}, {12, -1, 0}}},
  };
  const Bytes table = MappingTable(2);
  const std::vector<std::uint8_t> ids = {0x20, 0x10};
  // The mode is given at start and a dropped leading segment stays dropped, so each case gets a
  // context of its own. With two positions per row, position 11 is row 5 and maps to plane 1, row
  // (5 - 2) % 3 = 0.
  for (const Case& c : cases) {
    pages_.next = c.page;
    ASSERT_EQ(Start(table, 20, 0, c.mode), QUELLEM_RES_OK);
    Request(0, &ids);
    ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
    ExpectRows(c.rows, [&](int pos) { return Request(pos, nullptr); });
    QuellEnd(ctx_);
    ctx_ = nullptr;
  }
}

// The expected values fit an identifier gain that runs linearly from 1 at level 0 to its full
// value at the breakpoint and back to 1 at 255. For a full gain of 1.015625 at 128, level 64 gets
// half the excess: 1024 x 1.0078125 = 1032. Level 100 gives 1619.5, cut to 1619.
TEST_F(QuellContextTest, IdentifierGainsAdjustTheWorkValues) {
  struct Case {
    std::uint8_t tone_gain, level, id_gain;
    std::uint32_t identifier;
    std::vector<std::pair<int, int>> values;  // level, value
  };
  const std::vector<Case> cases = {
      // Neutral tones (16 x level), identifier gain 1.015625 at level 128.
      {128, 128, 192, 7, {{0, 0}, {64, 1032}, {100, 1619}, {128, 2080}, {254, 4064}, {255, 4080}}},
      // No entry for identifier 8: the tones as they are.
      {128, 128, 192, 8, {{64, 1024}, {128, 2048}, {254, 4064}}},
      // Gain 1.496 at level 200, identifier gain 1.031: limited to 4080.
      {255, 200, 255, 7, {{100, 2430}, {180, 4080}, {254, 4080}, {255, 4080}}},
  };
  for (const Case& c : cases) {
    CompactTableSpec s;
    s.levels = {c.level, 255};
    s.channel_ids = {0x44};
    // With a single row in plane 1 and both other segments switched off, each position uses this
    // one tone table.
    s.planes[1] = CompactPlane{true, 1, {c.tone_gain}};
    // Identifier 7 is the second entry, so picking the first entry without comparing identifiers
    // would give wrong values.
    s.id_entries = {{3, 200}, {7, c.id_gain}};
    const quell_test::Expanded x = quell_test::Expand(BuildCompactTable(s));
    ASSERT_EQ(x.rc, QUELLEM_RES_OK);
    pages_.next = Page(0, 0, 0, false, false);
    ASSERT_EQ(Start(x.table, 4, c.identifier), QUELLEM_RES_OK);
    ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
    const int32_t* out[1] = {nullptr};
    const std::uint8_t id = 0x44;
    QuellCorrectReq q{1, &id, 0, out};
    ASSERT_EQ(QuellGetCorrection(ctx_, &q), QUELLEM_RES_OK);
    ASSERT_NE(out[0], nullptr);
    for (auto [level, value] : c.values) EXPECT_EQ(out[0][level], value) << level;
    QuellEnd(ctx_);
    ctx_ = nullptr;
  }
}

TEST_F(QuellContextTest, ChannelListAndPositionErrors) {
  const Bytes table = MappingTable(1);
  pages_.next = Page(0, 0, 0, true, false);
  ASSERT_EQ(Start(table, 20), QUELLEM_RES_OK);
  ASSERT_EQ(QuellPageInit(ctx_), QUELLEM_RES_OK);
  unsigned int rc = 0;
  Request(0, nullptr, &rc);
  EXPECT_EQ(rc, QUELLEM_RES_CHANNEL_LIST);  // no channel map yet
  // The data pointer of an empty vector may be null, which reads as a request without a list. With
  // no map set yet, the result is the same either way.
  const std::vector<std::uint8_t> none;
  Request(0, &none, &rc);
  EXPECT_EQ(rc, QUELLEM_RES_CHANNEL_LIST);
  // One more than QUELL_MAX_REQUEST_CHANNELS. The ids themselves are known, so it is the length
  // that gets the list refused.
  const std::vector<std::uint8_t> too_many(33, 0x10);
  const int32_t* out[33] = {};
  QuellCorrectReq big{33, too_many.data(), 0, out};
  EXPECT_EQ(QuellGetCorrection(ctx_, &big), QUELLEM_RES_CHANNEL_LIST);
  // The first id is known and the second is not; one unknown id refuses the whole list.
  const std::vector<std::uint8_t> unknown = {0x10, 0x30};
  Request(0, &unknown, &rc);
  EXPECT_EQ(rc, QUELLEM_RES_UNKNOWN_CHANNEL);

  const std::vector<std::uint8_t> ids = {0x20, 0x10};
  EXPECT_EQ(Request(0, &ids)[0], GainOf(0, 0, 1));
  Request(0, &unknown, &rc);  // a refused list keeps the map
  EXPECT_EQ(rc, QUELLEM_RES_UNKNOWN_CHANNEL);
  EXPECT_EQ(Request(1, nullptr)[0], GainOf(0, 1, 1));

  // The context was started with 20 positions, so 0 to 19 are valid and 20 is the first one past
  // the end.
  for (int position : {-1, 20, 1000}) {
    Request(position, nullptr, &rc);
    EXPECT_EQ(rc, QUELLEM_RES_POSITION) << position;
  }

  // Fewer outputs than mapped channels when the request says so.
  const int32_t* one[2] = {nullptr, reinterpret_cast<const int32_t*>(&rc)};
  QuellCorrectReq q{1, nullptr, 0, one};
  ASSERT_EQ(QuellGetCorrection(ctx_, &q), QUELLEM_RES_OK);
  EXPECT_NE(one[0], nullptr);
  EXPECT_EQ(one[1], reinterpret_cast<const int32_t*>(&rc));

  q.ppTables = nullptr;
  EXPECT_EQ(QuellGetCorrection(ctx_, &q), QUELLEM_RES_NO_OUTPUT_ARRAY);
  EXPECT_EQ(QuellGetCorrection(ctx_, nullptr), QUELLEM_RES_PARAMETER);
  // The request still has no output array, so the null context must be reported first.
  EXPECT_EQ(QuellGetCorrection(nullptr, &q), QUELLEM_RES_NULL_CONTEXT);
}

// Expanded table changed at `offset`, header sum renewed.
Bytes Changed(Bytes table, std::size_t offset, std::uint32_t value, int width) {
  // Copies the low width bytes of the value, which relies on little-endian storage. The table is
  // taken by value, so the caller's good table stays intact.
  std::memcpy(table.data() + offset, &value, width);
  // Without a renewed sum, checks that come after the header sum, such as entry counts and total
  // size, would not be reached.
  table[99] = ByteSum(table.data(), 99);
  return table;
}

TEST_F(QuellContextTest, StartRefusesBadArgumentsAndTables) {
  const Bytes good = MappingTable(1);
  int positions = 10;
  const QuellTblDesc desc{good.data(), 0, 0, 0, 0};
  const QuellEnv env = env_;
  auto start = [&](const QuellTblDesc* d, const int* p, void* user, QuellPageCallback cb,
                   const QuellEnv* e) {
    // A non-null start value proves that a refused start clears the pointer, and the clearing
    // keeps TearDown from ending a context that does not exist.
    ctx_ = reinterpret_cast<QuellContext*>(&positions);  // must come back null
    const unsigned int rc = QuellStart(&ctx_, d, p, user, 0, cb, e);
    EXPECT_EQ(ctx_, nullptr);
    return rc;
  };
  EXPECT_EQ(QuellStart(nullptr, &desc, &positions, &pages_, 0, PageCallback, &env),
            QUELLEM_RES_PARAMETER);
  EXPECT_EQ(start(&desc, &positions, &pages_, PageCallback, nullptr), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(start(&desc, nullptr, &pages_, PageCallback, &env), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(start(&desc, &positions, &pages_, nullptr, &env), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(start(&desc, &positions, nullptr, PageCallback, &env), QUELLEM_RES_PARAMETER);
  EXPECT_EQ(start(nullptr, &positions, &pages_, PageCallback, &env), QUELLEM_RES_PARAMETER);
  for (int p : {0, -5}) EXPECT_EQ(start(&desc, &p, &pages_, PageCallback, &env), 10u) << p;

  const QuellEnv bad_envs[] = {
      {nullptr, Free, 1, 1}, {Alloc, nullptr, 1, 1}, {Alloc, Free, 0, 1}, {Alloc, Free, 1, 0}};
  for (const QuellEnv& e : bad_envs)
    EXPECT_EQ(start(&desc, &positions, &pages_, PageCallback, &e), QUELLEM_RES_ENVIRONMENT);

  const struct {
    QuellTblDesc desc;
    unsigned int expected;
  } descs[] = {{{nullptr, 0, 0, 0, 0}, 8},
               {{good.data(), 0, 2, 0, 0}, 7},
               {{good.data(), 0, -1, 0, 0}, 7},
               {{good.data(), 0, 1, 0, 5}, 5},
               {{good.data(), 0, 0, 0, -1}, 5}};
  for (const auto& d : descs)
    EXPECT_EQ(start(&d.desc, &positions, &pages_, PageCallback, &env), d.expected);

  // Plane 1 follows the 100-byte header and plane 0, which holds 2 rows of 2 channels at 512
  // bytes: offset 2148.
  const std::uint32_t plane1 = 100 + 2 * 2 * 512;
  // Each entry is consistent up to the check it aims at. For the flagged plane, rows and entries
  // of plane 2 are zeroed and its 2048 bytes taken off the total, or the entry count or size check
  // would refuse the table first. Moving plane 1 to the last 512 bytes leaves too little room for
  // its 3072.
  const struct {
    const char* name;
    Bytes table;
    unsigned int expected;
  } tables[] = {
      {"N 0", Changed(good, 9, 0, 1), 201},
      {"M 3", Changed(good, 10, 3, 1), 202},
      {"C 9", Changed(good, 8, 9, 1), 203},
      {"first level 8", Changed(good, 60, 8, 1), 210},
      {"identifier sum without table", Changed(good, 18, 1, 1), 206},
      {"total size", Changed(good, 0, good.size() + 2, 4), 209},
      {"entry count", Changed(good, 88, 3 * 2 * 256 + 1, 4), 209},
      {"tone tables beyond the table", Changed(good, 24, good.size() - 512, 4), 209},
      {"flagged plane without rows",
       Changed(Changed(Changed(good, 44, 0, 4), 92, 0, 4), 0, good.size() - 2048, 4), 204},
      {"plane sum", Changed(good, plane1 + 7, good[plane1 + 7] + 1, 1), 207},
      {"header sum",
       [&] {
         Bytes t = good;
         t[99] += 1;
         return t;
       }(),
       208},
  };
  for (const auto& t : tables) {
    const QuellTblDesc d{t.table.data(), 0, 0, 0, 0};
    EXPECT_EQ(start(&d, &positions, &pages_, PageCallback, &env), t.expected) << t.name;
  }
  // Arguments and table are checked before the page callback or the allocator is used, so a
  // refused start has nothing to undo.
  EXPECT_TRUE(pages_.kinds.empty());
  EXPECT_EQ(Heap::calls, 0);
}

TEST_F(QuellContextTest, FlaggedPlaneWithoutTablesIsRefused) {
  CompactTableSpec s;
  s.levels = {9, 255};
  s.channel_ids = {1};
  s.planes[0] = CompactPlane{true, 2, {128, 128}};
  Bytes table = BuildCompactTable(s);
  // Plane 1 flagged with rows but no data: the expansion takes it, a context
  // could not hand out its tables.
  table[53] = 1;
  // Sets the row count of plane 1 to 4 while its offset stays 0. The header must be sealed again
  // afterwards because both edits lie inside the range of its sum.
  std::memcpy(table.data() + 40, "\x04\0\0\0", 4);
  SealCompactHeader(table);
  const quell_test::Expanded x = quell_test::Expand(table);
  ASSERT_EQ(x.rc, QUELLEM_RES_OK);
  EXPECT_EQ(Start(x.table, 4), QUELLEM_RES_PLANE);
  EXPECT_EQ(ctx_, nullptr);
}

TEST_F(QuellContextTest, FailedAllocationFreesWhatWasTaken) {
  const Bytes table = MappingTable(1);
  // Failing the first allocation leaves nothing to free; failing the second requires the first
  // block to be given back. The call counter is reset so that the numbers refer to this start.
  for (int fail : {0, 1}) {
    Heap::calls = 0;
    Heap::fail_call = fail;
    EXPECT_EQ(Start(table, 10), QUELLEM_RES_ALLOCATION) << fail;
    EXPECT_EQ(ctx_, nullptr);
    EXPECT_EQ(Heap::live, 0);
  }
}

// An exception must not leave the library functions: the last case returns 0 as its result, so the
// throw alone has to produce the general callback code.
TEST_F(QuellContextTest, PageCallbackFailures) {
  const Bytes table = MappingTable(1);
  const struct {
    int result;
    bool raise;
    unsigned int expected;
  } cases[] = {
      {61, false, 603}, {62, false, 604}, {1, false, 601}, {-1, false, 601}, {0, true, 601}};
  for (const auto& c : cases) {
    // Also empties the recorded kinds, so the list below shows that a failed start called back
    // exactly once.
    pages_ = Pages{};
    pages_.result = c.result;
    pages_.raise = c.raise;
    EXPECT_EQ(Start(table, 10), c.expected) << c.result;
    EXPECT_EQ(ctx_, nullptr);
    EXPECT_EQ(Heap::live, 0);
    EXPECT_EQ(pages_.kinds, std::vector<int>{QUELL_CALL_START});

    // A failed page init, unlike a failed start, leaves the context in the caller's hands; it must
    // still be ended, and ending it succeeds and frees the memory.
    pages_ = Pages{};
    ASSERT_EQ(Start(table, 10), QUELLEM_RES_OK);
    pages_.result = c.result;
    pages_.raise = c.raise;
    EXPECT_EQ(QuellPageInit(ctx_), c.expected) << c.result;
    EXPECT_EQ(pages_.kinds, (std::vector<int>{QUELL_CALL_START, QUELL_CALL_PAGE_INIT}));
    EXPECT_EQ(QuellEnd(ctx_), QUELLEM_RES_OK);
    ctx_ = nullptr;
    EXPECT_EQ(Heap::live, 0);
  }
  EXPECT_EQ(QuellPageInit(nullptr), QUELLEM_RES_NULL_CONTEXT);
  // Ending a null context succeeds, whereas page init refuses one.
  EXPECT_EQ(QuellEnd(nullptr), QUELLEM_RES_OK);
}

}  // namespace
