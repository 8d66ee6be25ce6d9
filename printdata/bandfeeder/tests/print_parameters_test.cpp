/*
 * Checks how ParameterReader turns a job record into print parameters by following chains of links
 * through resources made of 16-bit words. The ParameterChain tests build small resources by hand
 * and call Walk, which gathers key and value items from one chain using the selectors set before
 * it. The JobParameterSetUp tests call Read, which gives the parameters of a whole job, mostly on
 * the shipped resources. Jobs start from PhotoJob and change a field or two, so a different result
 * comes from that change.
 */
#include "printdata/bandfeeder/print_parameters.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "printdata/bandfeeder/band_error.h"
#include "printdata/screentables/print_parameters.h"

namespace zel::bandfeeder {
namespace {

using Words = std::vector<int>;

// Words are stored low byte first. A -1 becomes FF FF, which ends a chain as a link's last word
// and matches any selector value in a table row.
std::vector<std::uint8_t> Bytes(const Words& words) {
  std::vector<std::uint8_t> out;
  for (int w : words) out.push_back(static_cast<std::uint8_t>(w & 0xFF)), out.push_back(static_cast<std::uint8_t>((w >> 8) & 0xFF));
  return out;
}

ResourceLibraries Libraries(const std::map<std::uint16_t, Words>& resources) {
  ResourceBundleWriter writer;
  for (const auto& [id, words] : resources) writer.Add(kParameterType, id, Bytes(words));
  ResourceLibraries libraries;
  libraries.Add(ResourceBundle::FromBytes(writer.Bytes()));
  return libraries;
}

ResourceLibraries ShippedLibraries() {
  ResourceBundleWriter writer;
  for (const auto& [id, bytes] : screentables::PrintParameterResources()) writer.Add(kParameterType, id, bytes);
  ResourceLibraries libraries;
  libraries.Add(ResourceBundle::FromBytes(writer.Bytes()));
  return libraries;
}

PRTSTRUCT3 PhotoJob() {
  PRTSTRUCT3 j{};
  j.version = 100;
  j.src_format = 1;
  j.prt_format = 3;
  j.src_resolution = {360, 360};
  j.prt_resolution = {720, 720};
  j.media_type = 2;
  j.bit_p_color = 2;
  j.ex_option = 0x80000000u;
  j.bin_ID = 3;
  j.lut_format = 3;
  return j;
}

// A chain link is key, value, next link; with key 0 the value names a table. A table gives its
// row, selector and key counts in words three to five, then the selector ids, the keys and the
// rows. A sub-table starts with its default, names its selector in word three and its entry count
// in word four, then lists the values to match and, in the same order, their results.
TEST(ParameterChain, TableRowsMatchBySelectorOrAnyAndSubTablesResolve) {
  // Chain 100: a table on selectors 1 and 3; key 7 from a sub-table on
  // selector 2 whose entry names another sub-table.
  const std::map<std::uint16_t, Words> res = {
      {100, {0, 20100, 101}},
      {20100, {0, 0, 3, 2, 1, 1, 3, 9, /*rows*/ 1, 720, 11, 2, -1, 22, -1, -1, 33}},
      {101, {7, 20200, -1}},
      {20200, {0xAAAA, 1, 2, 2, 0, 5, 20300, 44}},
      {20300, {0x5555, 1, 1, 1, 2, 66}},
      {102, {8, 20400, -1}},
      {20400, {0x1234, 1, 2, 1, 9, 1}},
  };
  struct Case {
    int media, paper;
    std::vector<ParameterItem> want;
  };
  // Media 1 at 720 takes the first row, so key 9 is 11, and paper 5 picks the second entry of
  // 20200, which is 44. Media 2 with paper 0 gets 20300 from 20200; that sub-table looks up media
  // 2 and gives 66.
  const Case cases[] = {
      {1, 5, {{9, 11}, {7, 44}}},
      {2, 0, {{9, 22}, {7, 66}}},  // second row; sub-table resolved twice
      {3, 5, {{9, 33}, {7, 44}}},  // the all -1 row matches any job
  };
  for (const Case& c : cases) {
    PRTSTRUCT3 job = PhotoJob();
    job.media_type = c.media;
    job.paper_ID = c.paper;
    ResourceLibraries libraries = Libraries(res);
    ParameterReader reader(libraries, job);
    for (int id : {1, 2, 3}) reader.SetSelector(id, id == 1 ? c.media : (id == 2 ? c.paper : 720));
    std::vector<ParameterItem> items;
    ASSERT_TRUE(reader.Walk(100, &items));
    ASSERT_EQ(items.size(), c.want.size()) << c.media;
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].key, c.want[i].key);
      EXPECT_EQ(items[i].value, c.want[i].value) << c.media;
    }
    // A selector value the sub-table does not list gives its default.
    reader.SetSelector(2, 3);
    // Walk starts the list afresh: if it appended, items[0] would still be key 9 from chain 100.
    ASSERT_TRUE(reader.Walk(102, &items));
    EXPECT_EQ(items[0].value, 0x1234);
  }
}

TEST(ParameterChain, HundredthItemFailsAndCyclesEnd) {
  std::map<std::uint16_t, Words> res;
  // Links 200 to 299 each add one item: 200 holds key 5, value 0 and next link 201, and 299 ends
  // the chain.
  for (int i = 0; i < 100; ++i) res[static_cast<std::uint16_t>(200 + i)] = {5, i, i == 99 ? -1 : 201 + i};
  // The table has no rows and adds no item, so a limit on items alone would not end this loop.
  res[400] = {0, 20401, 400};  // a table link that names itself
  res[20401] = {0, 0, 0, 0, 0};
  res[401] = {0, 20402, -1};  // a sub-table cycle
  res[20402] = {0, 0, 1, 0, 1, 9, 20403};
  res[20403] = {0, 1, 50, 1, 1, 20403};
  ResourceLibraries libraries = Libraries(res);
  const PRTSTRUCT3 job = PhotoJob();
  ParameterReader reader(libraries, job);
  // With selector 50 at 1, sub-table 20403 finds itself as its own result; with another value it
  // would give its default and the cycle would not arise.
  reader.SetSelector(50, 1);
  std::vector<ParameterItem> items;
  EXPECT_THROW(reader.Walk(200, &items), BandFailure);
  // Starting at 298 leaves two links of the same chain, so it is the length that fails above, not
  // the links.
  EXPECT_TRUE(reader.Walk(298, &items));
  EXPECT_FALSE(reader.Walk(400, &items));
  EXPECT_FALSE(reader.Walk(401, &items));
  EXPECT_FALSE(reader.Walk(999, &items));  // missing link
}

TEST(JobParameterSetUp, ShippedChainsGiveThePhotoModeValues) {
  ResourceLibraries libraries = ShippedLibraries();
  PRTSTRUCT3 job = PhotoJob();
  ParameterReader reader(libraries, job);
  const JobParameters p = reader.Read();
  EXPECT_EQ(p.planes, 6);
  EXPECT_EQ(p.a, 1u);
  EXPECT_EQ(p.b, 0u);
  EXPECT_EQ(p.c, 0u);
  EXPECT_EQ(p.Key(10000), 2);
  EXPECT_EQ(p.Key(10100), 1);
  EXPECT_EQ(p.Key(11025), 1);
  EXPECT_EQ(p.Key(12600), 57);
  EXPECT_EQ(p.Key(12601), -1);
  EXPECT_EQ(p.pairs1, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(p.pairs2, (std::vector<std::pair<int, int>>{{2, 0}, {3, 1}}));
  job.prt_resolution = {1440, 720};
  // Only the horizontal resolution differs from the job above, and it moves key 11025 from 1 to 2.
  EXPECT_EQ(ParameterReader(libraries, job).Read().Key(11025), 2);
}

// Planes of each printer colour format; the gray jobs' eight- and ten-ink
// sets (9 and 16) print in the photo mode's raster mode.
TEST(JobParameterSetUp, PlaneCountOfEachPrinterFormat) {
  ResourceLibraries libraries = ShippedLibraries();
  const std::pair<std::int32_t, int> formats[] = {{0, 1}, {1, 4}, {2, 3},  {3, 6},  {4, 7},
                                                  {9, 8}, {15, 8}, {16, 10}, {25, 7}};
  for (const auto& [format, planes] : formats) {
    PRTSTRUCT3 job = PhotoJob();
    // Both formats change together, as PhotoJob also keeps them equal.
    job.prt_format = job.lut_format = format;
    const JobParameters p = ParameterReader(libraries, job).Read();
    EXPECT_EQ(p.planes, planes) << format;
    if (format == 9 || format == 16) {
      EXPECT_EQ(p.Key(11025), 1) << format;
    }
  }
}

TEST(JobParameterSetUp, RejectedJobs) {
  ResourceLibraries libraries = ShippedLibraries();
  struct Case {
    const char* what;
    void (*change)(PRTSTRUCT3&);
  };
  // PhotoJob itself is accepted, so each entry is refused for its one change. The ex_option cases
  // after the first use |= to keep bit 31 set, since clearing it is a failure of its own; mw_type
  // starts at 0, so bit 4 is clear when bit 5 is set.
  const Case cases[] = {
      {"no ex_option bit 31", [](PRTSTRUCT3& j) { j.ex_option = 0; }},
      {"prt_format 5", [](PRTSTRUCT3& j) { j.prt_format = 5; }},
      {"prt_format 17", [](PRTSTRUCT3& j) { j.prt_format = 17; }},
      {"ex 12 with 22", [](PRTSTRUCT3& j) { j.ex_option |= (1u << 12) | (1u << 22); }},
      {"ex 0 with 26", [](PRTSTRUCT3& j) { j.ex_option |= 1u | (1u << 26); }},
      {"mw 5 without 4", [](PRTSTRUCT3& j) { j.mw_type |= 1u << 5; }},
  };
  for (const Case& c : cases) {
    PRTSTRUCT3 job = PhotoJob();
    c.change(job);
    try {
      ParameterReader(libraries, job).Read();
      // Reached only when Read returns normally, which means the job was accepted.
      ADD_FAILURE() << c.what;
    } catch (const BandFailure& e) {
      EXPECT_EQ(e.code, kRaised) << c.what;
    }
  }
}

TEST(JobParameterSetUp, BlockCommandsWithoutPaperPathKindDropOneFromFlagsA) {
  // Flags A = 0x0101, B bit 14; no key 12600.
  std::map<std::uint16_t, Words> res = {
      {20050, {10100, 1, -1}},
      {20000, {10000, 1, -1}},
      {20500, {0, 20501, -1}},
      {20501, {0, 0, 1, 0, 8, 11002, 11003, 11004, 11005, 11006, 11007, 11008, 11009, 1, 1, 0x40, 0, 0, 0, 0, 0}},
      {21000, {0, 21001, -1}},
      {21001, {0, 0, 1, 0, 4, 12000, 12001, 12002, 12003, 1, 2, 0, 1}},
  };
  ResourceLibraries libraries = Libraries(res);
  const PRTSTRUCT3 job = PhotoJob();
  const JobParameters p = ParameterReader(libraries, job).Read();
  // Keys 11002 and 11003 are both 1 and make 0x0101; dropping one leaves 0x0100. The 0x40 of key
  // 11004 is bit 14 of B (0x40 << 8), and it is cleared as well.
  EXPECT_EQ(p.a, 0x0100u);
  EXPECT_FALSE(p.B(14));
}

}  // namespace
}  // namespace zel::bandfeeder
