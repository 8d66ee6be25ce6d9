/*
 * Set-up tables are loaded through a test caller's resource callbacks, and the parsed PrintSetup
 * is compared with the mode list the tables are built from. Damage then goes the other way: single
 * bytes, whole resources or their tails are changed, and the return code of LoadSetup is checked.
 * Each load has its own Caller and PrintSetup, so an override never reaches the next case. Where
 * the loaded and released counts are compared, they must match after failures as well as
 * successes.
 */
#include "printdata/rasterwriter/print_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "printdata/rasterwriter/setup_data/qm8200_setup.h"
#include "printdata/rasterwriter/tests/rstr_test_util.h"

namespace {

using rstr_test::Caller;
using zel::rstr::PrintSetup;

zel::rstr::ResourceSource SourceOf(Caller& caller) {
  const RstrServices& s = caller.Services();
  return {s.loadResource, s.resourceContext, s.releaseResource};
}

TEST(PrintSetup, EveryModeLoadsForTheJobKindsOfThePrintRoad) {
  for (const auto& mode : zel::rstr::Qm8200Modes()) {
    for (int kind : {0, 2, 3}) {
      Caller caller;
      PrintSetup setup;
      ASSERT_EQ(zel::rstr::LoadSetup(SourceOf(caller), mode.number, kind, true, &setup), 0) << int(mode.number);
      // Everything checked below is read after the resources have gone back to the caller, so the
      // set-up has to hold its own copies.
      EXPECT_EQ(caller.Loaded(), caller.Released());
      EXPECT_EQ(setup.mode.horizontal_resolution, mode.horizontal_resolution);
      EXPECT_EQ(setup.mode.vertical_resolution, mode.vertical_resolution);
      EXPECT_EQ(setup.mode.horizontal_passes, mode.passes);
      // The split is not stored in the tables as such. Mode 1 has 720 over a pass resolution of
      // 360, which gives 2; mode 31 passes at the full 720 and gives 1.
      EXPECT_EQ(setup.mode.horizontal_resolution / setup.params.pass_resolution, mode.split);
      EXPECT_TRUE(setup.mode.sub_mode_mask & 8) << "PrintHub's jobs are of kind 3";
      ASSERT_NE(setup.Pattern(0), nullptr);
      EXPECT_EQ(setup.Pattern(0)->records.size(), 3u);
      EXPECT_EQ(setup.params.threshold, mode.threshold);
      EXPECT_EQ((setup.params.flags & 4) != 0, mode.long_form);
    }
  }
}

// The modes PrintHub asks for: key 11025 is 1 for 720 x 720 and 2 for
// 1440 x 720.
TEST(PrintSetup, PrintRoadModesMatchTheirResolutions) {
  struct Want {
    int mode;
    int h, v;
  };
  for (Want w : {Want{1, 720, 720}, Want{2, 1440, 720}}) {
    Caller caller;
    PrintSetup setup;
    // The bit above the low byte must not hinder the lookup: 0x101 still has to find mode 1, as
    // mode numbers in the tables are single bytes.
    ASSERT_EQ(zel::rstr::LoadSetup(SourceOf(caller), 0x100 | w.mode, 3, true, &setup), 0);
    EXPECT_EQ(setup.mode.horizontal_resolution, w.h);
    EXPECT_EQ(setup.mode.vertical_resolution, w.v);
  }
}

// Gray jobs print with eight or ten inks: the colour table gives the gray
// inks' colour numbers printer codes, and every mode has their nozzle rows.
TEST(PrintSetup, GrayInksHaveCodesAndNozzleRowsInEveryMode) {
  struct Ink {
    std::uint8_t number, code;
  };
  // Written out here instead of taken from the data, so a change to either array of the colour
  // table fails the test.
  const Ink inks[] = {{0, 0x00}, {1, 0x02}, {2, 0x01}, {3, 0x04}, {4, 0x12},
                      {5, 0x11}, {7, 0x10}, {11, 0x20}, {14, 0x30}, {15, 0x40}};
  for (const auto& mode : zel::rstr::Qm8200Modes()) {
    Caller caller;
    PrintSetup setup;
    ASSERT_EQ(zel::rstr::LoadSetup(SourceOf(caller), mode.number, 3, true, &setup), 0) << int(mode.number);
    EXPECT_EQ(setup.head.row_offsets.size(), std::size(inks));
    ASSERT_EQ(setup.mode.colour_count, std::size(inks));
    for (const Ink& ink : inks) {
      const auto& t = setup.colours;
      const auto at = std::find(t.numbers.begin(), t.numbers.end(), ink.number);
      ASSERT_NE(at, t.numbers.end()) << int(ink.number);
      // Numbers and codes are parallel lists, so the index found in one is used in the other:
      // number 7 stands at index 6, where the code is 0x10.
      EXPECT_EQ(t.codes[static_cast<std::size_t>(at - t.numbers.begin())], ink.code) << int(ink.number);
      const auto& m = setup.mode.colour_codes;
      EXPECT_NE(std::find(m.begin(), m.begin() + setup.mode.colour_count, ink.code), m.begin() + setup.mode.colour_count)
          << "mode " << int(mode.number) << " code " << int(ink.code);
    }
  }
}

TEST(PrintSetup, LoadFailures) {
  struct Case {
    const char* name;
    int mode, kind;
    bool params;
    std::uint32_t resource;
    std::size_t offset;  // byte to change, or SIZE_MAX to drop the resource
    std::uint8_t value;
    int expected;
  };
  constexpr std::size_t kDrop = SIZE_MAX;
  // Offsets count from the resource's start: major at 0, minor at 2, name at 4, table version at
  // 14, all numbers low byte first. In 258 and 513 the entry count follows at 16 and the first
  // mode byte or pattern id at 18. The last case needs a one-pass mode such as 11, because only
  // those use pattern 1001; mode 1 uses 1002 and would still load.
  const Case cases[] = {
      {"job kind not in the mask", 1, 1, true, 0, 0, 0, 166},
      {"mode not in the table", 77, 3, true, 0, 0, 0, 165},
      {"head minor 3", 1, 3, true, 256, 2, 3, 191},
      {"colour table major 2", 1, 3, true, 257, 0, 2, 192},
      {"mode table minor 0x8000", 1, 3, true, 512, 3, 0x80, 193},
      {"missing head", 1, 3, true, 256, kDrop, 0, 111},
      {"missing colour table", 1, 3, true, 257, kDrop, 0, 121},
      {"missing mode table", 1, 3, true, 512, kDrop, 0, 131},
      {"missing pattern table", 1, 3, true, 513, kDrop, 0, 171},
      {"missing command parameters", 1, 3, true, 258, kDrop, 0, 181},
      {"missing command parameters, planning only", 1, 3, false, 258, kDrop, 0, 0},
      // The first mode byte of the command parameters (mode 1) changed.
      {"mode absent from the command parameters", 1, 3, true, 258, 18, 0xEE, 184},
      {"mode absent from the command parameters, planning only", 1, 3, false, 258, 18, 0xEE, 0},
      {"command parameters of another table version", 1, 3, true, 258, 14, 9, 185},
      {"pattern table of another table version", 1, 3, true, 513, 14, 9, 194},
      // First pattern id (1001) of the pattern table changed.
      {"pattern not in the table", 11, 3, true, 513, 18, 0x55, 176},
  };
  for (const Case& c : cases) {
    Caller caller;
    if (c.resource) {
      rstr_test::Bytes bytes = caller.Resource(c.resource);
      if (c.offset == kDrop) {
        bytes.clear();
      } else {
        ASSERT_LT(c.offset, bytes.size());
        bytes[c.offset] = c.value;
      }
      caller.Override(c.resource, bytes);
    }
    PrintSetup setup;
    EXPECT_EQ(zel::rstr::LoadSetup(SourceOf(caller), c.mode, c.kind, c.params, &setup), c.expected) << c.name;
    // A failure at a later resource must still give back the ones loaded before it.
    EXPECT_EQ(caller.Loaded(), caller.Released()) << c.name;
  }
}

// Every truncation of every resource is refused without reading past it.
TEST(PrintSetup, TruncatedResourcesAreRefused) {
  for (std::uint32_t id : {256u, 257u, 258u, 512u, 513u}) {
    Caller probe;
    const rstr_test::Bytes whole = probe.Resource(id);
    // Lengths start at 1 because an empty override stands for a missing resource. Up to 64 the cut
    // moves byte by byte through header and counts, then in steps of 37.
    for (std::size_t n = 1; n < whole.size(); n += (n < 64 ? 1 : 37)) {
      Caller caller;
      caller.Override(id, rstr_test::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      PrintSetup setup;
      // Mode 12 is the fourth entry of both mode tables and uses pattern 1002, the second of four,
      // so later entries can be lost unnoticed. Head and colour table have no entries per mode, so
      // a cut there must fail.
      int rc = zel::rstr::LoadSetup(SourceOf(caller), 12, 3, true, &setup);
      if (rc == 0) {
        // Only tails the mode does not read may go.
        EXPECT_TRUE(id == 258 || id == 512 || id == 513) << id << " " << n;
      }
      EXPECT_EQ(caller.Loaded(), caller.Released());
    }
  }
}

}  // namespace
