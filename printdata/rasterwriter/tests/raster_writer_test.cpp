// RasterWriter through its ordinals: the printed stream decoded back into
// dot planes by the emulator's reading of the job stream.
#include <algorithm>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "emulator/job_decoder.h"
#include "platform/process.h"
#include "testsupport/temp_root.h"
#include "printdata/rasterwriter/print_setup.h"
#include "printdata/rasterwriter/setup_data/qm8200_setup.h"
#include "printdata/rasterwriter/tests/rstr_test_util.h"

namespace {

using rstr_test::Bytes;
using rstr_test::Caller;
using rstr_test::Fill;
using rstr_test::Library;
using rstr_test::Page;
using zel::rstr::Qm8200Mode;

// Printer codes by colour plane of a test page; they equal the first six codes of the colour
// table.
constexpr std::uint8_t kCodes[6] = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11};

// Uses EXPECT because ASSERT can only stand in a function returning void. After a failed load the
// caller still gets a set-up, as far as it was filled.
zel::rstr::PrintSetup SetupOf(int mode, int kind = 3) {
  Caller caller;
  const RstrServices& s = caller.Services();
  zel::rstr::PrintSetup setup;
  EXPECT_EQ(zel::rstr::LoadSetup({s.loadResource, s.resourceContext, s.releaseResource}, mode, kind, true, &setup), 0);
  return setup;
}

// The decoder's geometry comes from the same set-up the job was printed with. In mode 12 the dot
// step is 720 / 360 = 2, in mode 28 it is 1440 / 180 = 8.
qm_emu::DecodedJob Decode(const Bytes& stream, const zel::rstr::PrintSetup& setup) {
  qm_emu::DecodeLayout layout;
  layout.nozzle_pitch = setup.Pattern(0)->nozzle_pitch;
  layout.dot_step = setup.mode.horizontal_resolution / setup.params.pass_resolution;
  layout.origin = setup.mode.head_start;
  // Nozzle-row offsets of the colours: minus their row position, the
  // highest row at 0.
  const auto& values = setup.mode.colour_values;
  // With a row step of 3, as in mode 34, the positions 0, 3, 6 become offsets 0, -3, -6. In the
  // other modes all rows share one position and each offset is 0.
  const std::int32_t lowest = *std::min_element(values.begin(), values.end());
  for (std::size_t n = 0; n < values.size(); ++n)
    layout.colour_offsets[setup.mode.colour_codes[n]] = lowest - static_cast<std::int32_t>(values[n]);
  return qm_emu::DecodeJobPlanes(stream.data(), stream.size(), layout);
}

// The decoded page holds exactly the page's dots, each printed once. An
// open-ended page (kind 3) grows over the bottom margin and prints it too.
void ExpectPlanes(const qm_emu::DecodedPage& decoded, const Page& page, const zel::rstr::PrintSetup& setup,
                  std::int32_t start, int bits, const std::string& what, bool open_ended = true) {
  const std::int32_t top = setup.mode.top_margin;
  const std::int32_t printable = page.lines - top - (open_ended ? 0 : setup.mode.bottom_margin);
  const int per_byte = 8 / bits;
  for (int c = 0; c < page.colours; ++c) {
    auto it = decoded.planes.find(kCodes[c]);
    std::uint64_t expected_dots = 0;
    std::uint64_t wrong = 0;
    for (std::int32_t n = 0; n < printable; ++n) {
      for (std::int32_t b = 0; b < page.bytes_per_line; ++b) {
        const std::uint8_t v = page.At(c, n + top, b);
        for (int d = 0; d < per_byte; ++d) {
          // The leftmost dot sits in the highest bits. At 2 bits a dot the shifts are 6, 4, 2 and
          // 0, so 0x1B reads as 0, 1, 2, 3.
          const unsigned dot = v >> ((per_byte - 1 - d) * bits) & (bits == 2 ? 3u : 1u);
          if (dot) ++expected_dots;
          // A colour without a plane reads as blank, and the start position shifts the whole row
          // to the right.
          const std::uint8_t got =
              it == decoded.planes.end() ? 0 : it->second.Dot(n, start + b * per_byte + d);
          // Mismatches are counted and reported once per colour, not once per dot.
          if (got != dot) ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0u) << what << " colour " << c;
    if (it == decoded.planes.end()) {
      EXPECT_EQ(expected_dots, 0u) << what;
      continue;
    }
    // The comparison above only looks inside the page and cannot see a dot hit twice. These two
    // counters close that gap: a dot printed beside the page raises dots_set above the expected
    // number.
    EXPECT_EQ(it->second.overprinted, 0u) << what << " colour " << c;
    EXPECT_EQ(it->second.dots_set, expected_dots) << what << " colour " << c << ": dots outside the page";
  }
}

void ExpectWholeStream(const qm_emu::JobSummary& s, const std::string& what) {
  EXPECT_EQ(s.unknown_bytes, 0u) << what;
  EXPECT_FALSE(s.cut_short) << what;
  EXPECT_FALSE(s.trailing_data) << what;
  EXPECT_EQ(s.bad_blocks, 0u) << what;
  EXPECT_EQ(s.bad_values, 0u) << what;
}

// One printing variant: what the first page holds, the horizontal start in dots by which the
// decoded rows are shifted, and the number of lines handed over in one band.
struct WeaveCase {
  Fill fill;
  std::int32_t start;
  int band_lines;
};

// Every mode: each line of each colour is printed once per horizontal pass,
// the feeds follow the pattern, the emulator reads the stream whole.
class EveryMode : public ::testing::TestWithParam<Qm8200Mode> {};

}  // namespace

namespace zel::rstr {
// GoogleTest finds this through the namespace of its argument, so it has to stand in zel::rstr and
// not in the unnamed namespace. The cast makes the number print as digits; a uint8_t would print
// as a character.
void PrintTo(const Qm8200Mode& mode, std::ostream* os) { *os << "mode " << int(mode.number); }
}  // namespace zel::rstr

namespace {

TEST_P(EveryMode, PrintsEveryDotOnce) {
  {
    const Qm8200Mode& mode = GetParam();
    const zel::rstr::PrintSetup setup = SetupOf(mode.number);
    // Record 1 is the main record of the weave, between start and end. Its one feed is 89 raster
    // lines for two passes and 45 for four.
    const std::int32_t feed = setup.Pattern(0)->records[1].feeds[0];
    for (WeaveCase wc : {WeaveCase{Fill::kFull, 0, 2}, WeaveCase{Fill::kRandom, 7, 1}, WeaveCase{Fill::kSparse, 3, 2}}) {
      const std::string what = "mode " + std::to_string(mode.number) + " start " + std::to_string(wc.start);
      Caller caller;
      // More lines than the head spans (716), so the page cannot be covered from a single head
      // position.
      const std::int32_t lines = 900;
      // The second page follows in the same job with other content, which shows whether anything
      // of the first page's weave or buffers is carried over. The seeds are fixed, so a failure
      // can be repeated.
      std::vector<Page> pages = {rstr_test::MakePage(20, lines, 6, wc.fill, 11u + mode.number, mode.bits_per_dot),
                                 rstr_test::MakePage(20, lines, 6, Fill::kRandom, 99u, mode.bits_per_dot)};
      auto r = rstr_test::PrintJob(caller, mode.number, 3, pages, wc.start, wc.band_lines);
      ASSERT_EQ(r.start_job, 0) << what;
      ASSERT_EQ(r.start_page, 0) << what;
      ASSERT_EQ(r.draw, 0) << what;
      ASSERT_EQ(r.end_page, 0) << what;
      EXPECT_EQ(caller.LiveBlocks(), 0) << what;
      auto job = Decode(caller.Output(), setup);
      ExpectWholeStream(job.summary, what);
      ASSERT_EQ(job.pages.size(), 2u) << what;
      for (std::size_t p = 0; p < 2; ++p) {
        ExpectPlanes(job.pages[p], pages[p], setup, wc.start, mode.bits_per_dot, what + " page " + std::to_string(p));
        // Each head pass advances by whole feeds of the main record; with
        // every dot inked, by exactly one feed.
        const auto& moves = job.pages[p].moves;
        ASSERT_FALSE(moves.empty());
        // The first move brings the head from its origin to the first pass and is left out; only
        // the distances between passes are tied to the feed.
        for (std::size_t i = 1; i < moves.size(); ++i) {
          EXPECT_GT(moves[i], 0) << what;
          // A pass without ink may be left out and its feed added to the next move, so 178 is as
          // good as 89 in mode 12. On the full page no pass is empty and each move must be a
          // single feed.
          EXPECT_EQ(moves[i] % feed, 0) << what;
          if (wc.fill == Fill::kFull && p == 0) {
            EXPECT_EQ(moves[i], feed) << what;
          }
        }
      }
    }
  }
}

// The suffix becomes part of the test name, which must be unique and may hold only letters, digits
// and underscores; mode numbers meet both rules.
INSTANTIATE_TEST_SUITE_P(RasterWriter, EveryMode, ::testing::ValuesIn(zel::rstr::Qm8200Modes()),
                         [](const ::testing::TestParamInfo<Qm8200Mode>& info) {
                           return "Mode" + std::to_string(info.param.number);
                         });

// The planning-only job's head positions are those the printed stream moves
// the head to.
TEST(RasterWriter, PlanningAgreesWithThePrintedStream) {
  // These modes cover all four weaves at 720 dots per inch and the one-pass and eight-pass weaves
  // at 1440.
  for (int mode : {11, 12, 14, 18, 21, 28}) {
    const zel::rstr::PrintSetup setup = SetupOf(mode);
    const auto& api = Library();
    const std::int32_t lines = 700;
    Caller caller;
    Page page = rstr_test::MakePage(16, lines, 6, Fill::kFull, 5);
    ASSERT_EQ(rstr_test::PrintJob(caller, mode, 3, {page}).end_page, 0);
    auto decoded = Decode(caller.Output(), setup);
    ASSERT_EQ(decoded.pages.size(), 1u);
    std::vector<std::int32_t> printed;
    for (const auto& pass : decoded.pages[0].passes) printed.push_back(pass.position + setup.mode.head_start);

    Caller planner;
    RstrJobMode jm{mode, 3};
    RstrPageFormat pf{0, lines, 6};
    std::int8_t adjust[6] = {};
    // Flag 4 makes the job planning only. Such a job takes no image data, and zero bytes per line
    // is accepted here, while a printing job is refused with 9 for it.
    RstrJobOptions jo{0, adjust, 4};
    std::int16_t geometry[2];
    RstrJob job = nullptr;
    ASSERT_EQ(api.StartJob(&job, &jm, &pf, &jo, geometry, &planner.Services()), 0);
    std::uint8_t numbers[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_EQ(api.StartPage(job, 0, numbers), 0);
    RstrValues v{};
    // The first position has to be read before the first planning step; once a step has been
    // taken, this query answers 63.
    ASSERT_EQ(api.GetValue(job, 2, &v), 0);
    std::vector<std::int32_t> planned = {v.words[3] + setup.mode.head_start};
    RstrPassReport report{};
    int guard = 0;
    // The report that sets pageDone ends the loop and adds no position. The guard keeps a planner
    // that never finishes from hanging the test.
    while (api.SetRastergraphicsData(job, &report) == 0 && !report.pageDone && ++guard < 100000) {
      // nextLine is absolute and feed is relative, so the feed must equal the distance from the
      // position planned before.
      EXPECT_EQ(report.feed, planned.back() == report.nextLine ? 0 : report.nextLine - planned.back());
      planned.push_back(report.nextLine);
    }
    EXPECT_EQ(api.SetRastergraphicsData(job, &report), 85);
    EXPECT_EQ(api.EndPage(job), 0);
    api.EndJob(job);
    EXPECT_EQ(planner.LiveBlocks(), 0);
    // A full page prints at every planned position whose nozzles meet it.
    const std::int32_t printable = lines - setup.mode.top_margin - setup.mode.bottom_margin;
    const auto& rec = setup.Pattern(0)->records[1];
    std::vector<std::int32_t> expected;
    for (std::int32_t y : planned) {
      bool meets = false;
      for (int j = rec.nozzle_ranges[0].first; j < rec.nozzle_ranges[0].second; ++j) {
        const std::int32_t line = y + setup.Pattern(0)->nozzle_pitch * j;
        meets |= line >= 0 && line < printable;
      }
      if (meets) expected.push_back(y);
    }
    // Both lists must agree in order and number, so an extra, missing or swapped head position
    // fails as well as a wrong one.
    EXPECT_EQ(printed, expected) << "mode " << mode;
  }
}

TEST(RasterWriter, OrdinalsAndNames) {
  auto* table = static_cast<const zel::OrdinalExport*>(
      zel::GetModuleSymbol(rstr_test::LibraryHandle(), zel::kOrdinalTableSymbol));
  ASSERT_NE(table, nullptr);
  std::set<std::string> names;
  // A row with ordinal 0 ends the table. The names go into a set because their order does not
  // matter.
  for (auto* row = table; row->ordinal; ++row) names.insert(row->name);
  for (const char* n : {"RSTR_StartJob", "RSTR_EndJob", "RSTR_StartPage", "RSTR_EndPage", "RSTR_DrawData",
                        "RSTR_GetMemorySize", "RSTR_AbortJob", "RSTR_GetValue", "_RSTR_ChangeSpecification@16",
                        "_RSTR_ConvertColorCode@16", "_RSTR_SetRastergraphicsData@8"})
    EXPECT_TRUE(names.count(n)) << n;
  EXPECT_EQ(Library().GetMemorySize(1, 2, 3, 4, 5), 0);
}

// Holds one job at a time. A test that ends or aborts its job must set job_ to null; otherwise
// TearDown hands the dead handle to the library again.
class JobFixture : public ::testing::Test {
 protected:
  // The structures are members and not locals, so they stay in place for the whole life of the
  // job. The code is returned unchecked, as some tests expect a particular one.
  int Start(int mode = 12, int kind = 3, std::uint32_t flags = 0, std::int32_t lines = 200) {
    jm_ = {mode, kind};
    pf_ = {8, lines, 6};
    jo_ = {0, adjust_, flags};
    return Library().StartJob(&job_, &jm_, &pf_, &jo_, geometry_, &caller_.Services());
  }
  // The row list has two entries, both pointing to line_, so count may be 1 or 2 and no more.
  int Draw(std::int32_t first, int count = 1) {
    const std::uint8_t* rows[2] = {line_, line_};
    RstrBand band{rows, 8, count, first};
    return Library().DrawData(job_, &band);
  }
  void TearDown() override {
    if (job_) {
      Library().AbortJob(job_);
      // The ordinary way out is tried only while blocks are still held; after a complete abort the
      // handle is not used again.
      if (caller_.LiveBlocks() != 0) {
        Library().EndPage(job_);
        Library().EndJob(job_);
      }
    }
    // Runs after every test of the fixture, so each one is also a leak check.
    EXPECT_EQ(caller_.LiveBlocks(), 0);
  }

  Caller caller_;
  RstrJob job_ = nullptr;
  RstrJobMode jm_{};
  RstrPageFormat pf_{};
  // Room for twenty colours; StartJob refuses twenty-one.
  std::int8_t adjust_[20] = {};
  RstrJobOptions jo_{};
  std::int16_t geometry_[2] = {};
  std::uint8_t numbers_[6] = {0, 1, 2, 3, 4, 5};
  // Eight bytes for each of six colours, with ink in two bytes only. At 2 bits a dot, 0x55 is four
  // dots of level 1 and 0x40 is a single one at the left of its byte.
  std::uint8_t line_[48] = {0x55, 0, 0, 0, 0, 0, 0, 0x40};
};

TEST_F(JobFixture, StateErrorsForCallsOutOfOrder) {
  ASSERT_EQ(Start(), 0);
  // The value covers the whole head, 4 * (180 - 1) = 716, and not just the 178 nozzles that mode
  // 12 uses.
  EXPECT_EQ(geometry_[0], 716);  // first to last nozzle, in raster lines
  RstrValues v{};
  RstrPassReport report{};
  EXPECT_EQ(Draw(0), 54);
  EXPECT_EQ(Library().EndPage(job_), 53);
  EXPECT_EQ(Library().GetValue(job_, 1, &v), 55);
  EXPECT_EQ(Library().GetValue(job_, 2, &v), 55);
  // This query belongs to the job and not to the page, so it works before a page is open.
  EXPECT_EQ(Library().GetValue(job_, 0, &v), 0);
  EXPECT_EQ(Library().SetRastergraphicsData(job_, &report), 56);
  EXPECT_EQ(Library().ChangeSpecification(job_, &report, 0, 100), 70);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  EXPECT_EQ(Library().StartPage(job_, 0, numbers_), 52);
  // Still refused with a page open, now with another code, because the job was not started as
  // planning only.
  EXPECT_EQ(Library().SetRastergraphicsData(job_, &report), 71);
  EXPECT_EQ(Library().GetValue(job_, 2, &v), 0);
  EXPECT_EQ(v.words[0], SetupOf(12).mode.top_margin);
  EXPECT_EQ(Library().GetValue(job_, 7, &v), 22);
  // A band behind the last fails the page; the job then needs EndPage.
  EXPECT_EQ(Draw(20, 2), 0);
  EXPECT_EQ(Draw(10), 14);
  EXPECT_EQ(Draw(30), 54);
  Library().EndJob(job_);  // state 3: nothing
  EXPECT_GT(caller_.LiveBlocks(), 0);
  // Ending the failed page succeeds but does not revive the job: the next page start is refused,
  // and only EndJob is left.
  EXPECT_EQ(Library().EndPage(job_), 0);
  EXPECT_EQ(Library().StartPage(job_, 0, numbers_), 52);
  Library().EndJob(job_);
  job_ = nullptr;
}

// An abandoned job is freed whatever state it is in: open, page open, page
// failed by a bad band, or failed by a refused page start.
TEST_F(JobFixture, AbortFreesTheJobInEveryState) {
  struct Case {
    const char* name;
    int state;
  };
  const Case cases[] = {{"job open", 1}, {"page open", 2}, {"page failed", 3}, {"job failed", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Start(), 0);
    if (c.state == 2 || c.state == 3) {
      ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
      EXPECT_EQ(Draw(20, 2), 0);
    }
    if (c.state == 3) {
      EXPECT_EQ(Draw(10), 14);
    }
    if (c.state == 4) {
      // A negative start position is refused with 11, which fails the whole job and not just a
      // page.
      EXPECT_EQ(Library().StartPage(job_, -1, numbers_), 11);
    }
    // Shows that there is something to free, so the zero after the abort means something.
    EXPECT_GT(caller_.LiveBlocks(), 0);
    Library().AbortJob(job_);
    job_ = nullptr;
    EXPECT_EQ(caller_.LiveBlocks(), 0);
  }
}

TEST_F(JobFixture, NullHandlesAndArguments) {
  const auto& api = Library();
  RstrValues v{};
  RstrPassReport report{};
  std::uint8_t out[4];
  // Each call has its own code for a null handle. Some of them have a second meaning: 22 is also
  // an unknown query, 24 an unknown colour code and 25 a refused page length. EndJob and AbortJob
  // return nothing and only have to accept null.
  EXPECT_EQ(api.StartPage(nullptr, 0, numbers_), 1);
  EXPECT_EQ(api.EndPage(nullptr), 2);
  EXPECT_EQ(api.DrawData(nullptr, nullptr), 3);
  EXPECT_EQ(api.GetValue(nullptr, 0, &v), 22);
  EXPECT_EQ(api.SetRastergraphicsData(nullptr, &report), 23);
  EXPECT_EQ(api.ConvertColorCode(nullptr, out, out, 1), 24);
  EXPECT_EQ(api.ChangeSpecification(nullptr, &report, 0, 10), 25);
  api.EndJob(nullptr);
  api.AbortJob(nullptr);
}

TEST_F(JobFixture, StartJobValidation) {
  const auto& api = Library();
  struct Case {
    const char* name;
    int kind, lines, colours, head_adjust, bytes;
    std::int8_t adjust0;
    bool null_services, null_write, null_resize;
    int expected;
  };
  // Each row departs from a valid call in one point, so the expected code can be put down to that
  // point.
  const Case cases[] = {
      {"job kind 5", 5, 100, 6, 0, 8, 0, false, false, false, 9},
      {"no lines", 3, 0, 6, 0, 8, 0, false, false, false, 9},
      {"21 colours", 3, 100, 21, 0, 8, 0, false, false, false, 9},
      {"head adjust 128", 3, 100, 6, 128, 8, 0, false, false, false, 9},
      {"no bytes per line", 3, 100, 6, 0, 0, 0, false, false, false, 9},
      {"colour adjust 17", 3, 100, 6, 0, 8, 17, false, false, false, 10},
      {"no services", 3, 100, 6, 0, 8, 0, true, false, false, 4},
      {"no writer", 3, 100, 6, 0, 8, 0, false, true, false, 6},
      {"no resize, never called but required", 3, 100, 6, 0, 8, 0, false, false, true, 6},
      {"job kind 1 not in the mode", 1, 100, 6, 0, 8, 0, false, false, false, 166},
  };
  for (const Case& c : cases) {
    Caller caller;
    // A copy, so that clearing a function pointer leaves the caller's own services as they are.
    RstrServices s = caller.Services();
    if (c.null_write) s.write = nullptr;
    if (c.null_resize) s.resize = nullptr;
    RstrJobMode jm{12, c.kind};
    RstrPageFormat pf{c.bytes, c.lines, c.colours};
    // Twenty-one entries, so the row with 21 colours has an adjustment for each of them.
    std::int8_t adjust[21] = {c.adjust0};
    RstrJobOptions jo{c.head_adjust, adjust, 0};
    std::int16_t geometry[2];
    RstrJob job = nullptr;
    EXPECT_EQ(api.StartJob(&job, &jm, &pf, &jo, geometry, c.null_services ? nullptr : &s), c.expected) << c.name;
    // A refused start leaves the handle null and holds no memory, so there is nothing for the
    // caller to end.
    EXPECT_EQ(job, nullptr) << c.name;
    EXPECT_EQ(caller.LiveBlocks(), 0) << c.name;
  }
  RstrJob job = nullptr;
  std::int16_t geometry[2];
  EXPECT_EQ(api.StartJob(&job, nullptr, nullptr, nullptr, geometry, &caller_.Services()), 7);
}

TEST_F(JobFixture, ColourConversion) {
  ASSERT_EQ(Start(), 0);
  std::uint8_t codes[3] = {0x12, 0x00, 0x04};
  std::uint8_t numbers[3] = {};
  // The output comes first and the input second. Codes 0x12, 0x00 and 0x04 give numbers 4, 0 and
  // 3.
  EXPECT_EQ(Library().ConvertColorCode(job_, numbers, codes, 3), 0);
  EXPECT_EQ(numbers[0], 4);
  EXPECT_EQ(numbers[1], 0);
  EXPECT_EQ(numbers[2], 3);
  std::uint8_t twice[2] = {0x02, 0x02};
  std::uint8_t out[2] = {0xAA, 0xAA};
  EXPECT_EQ(Library().ConvertColorCode(job_, out, twice, 2), 24);
  // The repeated code is refused only when it is reached, so the first result has already been
  // written. After an error the output may be partly filled.
  EXPECT_EQ(out[0], 1);
  std::uint8_t unknown[1] = {0x77};
  EXPECT_EQ(Library().ConvertColorCode(job_, out, unknown, 1), 24);
  // More colours than the colour table holds (ten).
  EXPECT_EQ(Library().ConvertColorCode(job_, out, codes, 11), 24);
  std::uint8_t bad_numbers[6] = {0, 1, 2, 3, 4, 9};
  // Number 9 is not in the colour table. The failure hits the job itself, and no EndPage is needed
  // before EndJob.
  EXPECT_EQ(Library().StartPage(job_, 0, bad_numbers), 17);
  Library().EndJob(job_);  // state 4 after a failed page start
  job_ = nullptr;
}

TEST_F(JobFixture, PageWithoutInkWritesOnlyThePageStart) {
  ASSERT_EQ(Start(12), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  std::memset(line_, 0, sizeof line_);
  for (int n = 0; n < 200; n += 2) ASSERT_EQ(Draw(n, 2), 0);
  ASSERT_EQ(Library().EndPage(job_), 0);
  // Resolution, print method, initialisation block (header and bytes), dot size.
  const Bytes expected = {0x1B, '(', 'D', 4, 0, 0xA0, 0x05, 2, 2, 0x1B, '(', 'm', 1, 0, 1,
                          0x1B, '(', 'f', 5, 0, 1, 1, 2, 0, 0, 0x1B, '(', 'e', 2, 0, 0, 0x10};
  // 0xA0 0x05 is 1440, low byte first, and 720 dots per inch makes each divisor 2. Method 1 stands
  // for more than one pass, the 2 in the initialisation block is the pass count, and 0x10 means
  // variable dots. No move, raster block or form feed follows.
  EXPECT_EQ(caller_.Output(), expected);
}

TEST_F(JobFixture, WriteFailureStopsWithTheCommandsCode) {
  ASSERT_EQ(Start(12), 0);
  // Set before the page start, so the write that fails is that of the first command, the
  // resolution.
  caller_.FailWrite(1);
  EXPECT_EQ(Library().StartPage(job_, 0, numbers_), 331);
  Library().EndJob(job_);
  job_ = nullptr;
  EXPECT_EQ(caller_.LiveBlocks(), 0);
}

TEST_F(JobFixture, DrawFailureFailsThePage) {
  ASSERT_EQ(Start(12), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  // Set after the page start, whose commands have therefore gone out. Lines are buffered until a
  // head pass can print, so the loop runs until some Draw reports the error and does not expect it
  // from a given line.
  caller_.FailWrite(1);
  int rc = 0;
  for (int n = 0; n < 200 && rc == 0; ++n) rc = Draw(n);
  EXPECT_EQ(rc, 335);  // the first vertical move
  // A failed page must still be closed, since EndJob does nothing while it is open.
  EXPECT_EQ(Library().EndPage(job_), 0);
  Library().EndJob(job_);
  job_ = nullptr;
}

// The print server's open-ended pages print every line they are given;
// the other job kinds keep a margin of 12 raster lines above and below,
// which they report.
TEST_F(JobFixture, MarginsOfTheJobKinds) {
  EXPECT_EQ(SetupOf(12, 3).mode.top_margin, 0);
  EXPECT_EQ(SetupOf(12, 3).mode.bottom_margin, 0);
  ASSERT_EQ(Start(12, 2), 0);
  RstrValues v{};
  // Job kind 2 keeps its margins, and they can be asked for before any page is open.
  ASSERT_EQ(Library().GetValue(job_, 0, &v), 0);
  EXPECT_EQ(v.words[1], 12);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  ASSERT_EQ(Library().GetValue(job_, 2, &v), 0);
  EXPECT_EQ(v.words[0], 12);
  EXPECT_EQ(v.words[1], 12);
  ASSERT_EQ(Library().EndPage(job_), 0);
}

TEST_F(JobFixture, OpenEndedPageGrows) {
  ASSERT_EQ(Start(12, 3, 0, 100), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  for (int n = 0; n < 400; ++n) ASSERT_EQ(Draw(n), 0) << n;
  ASSERT_EQ(Library().EndPage(job_), 0);
  // EndPage writes no form feed of its own, so the test adds one to close the page in the stream.
  caller_.Output().push_back(0x0C);
  const auto setup = SetupOf(12);
  auto decoded = Decode(caller_.Output(), setup);
  ExpectWholeStream(decoded.summary, "grown");
  ASSERT_EQ(decoded.pages.size(), 1u);
  const auto& plane = decoded.pages[0].planes.at(0x00);
  // The lines below the top margin, on a page grown by whole page lengths
  // (100 lines less both margins) to hold them.
  EXPECT_EQ(plane.lines.size(), static_cast<std::size_t>(400 - setup.mode.top_margin));
  EXPECT_EQ(plane.overprinted, 0u);
}

// The decoder keeps a page's planes packed (2 bits a dot and a hit bit a
// position); a page whose planes would pass its memory bound is marked as
// such and not decoded further, rather than decoded in part.
TEST_F(JobFixture, DecoderBoundFailsAPageWhole) {
  ASSERT_EQ(Start(12, 3, 0, 100), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(Draw(n), 0) << n;
  ASSERT_EQ(Library().EndPage(job_), 0);
  caller_.Output().push_back(0x0C);
  const auto setup = SetupOf(12);
  // Decoded first with the default bound, to learn how much memory the planes of this page take.
  const auto whole = Decode(caller_.Output(), setup);
  ASSERT_EQ(whole.pages.size(), 1u);
  const auto& page = whole.pages[0];
  EXPECT_FALSE(page.over_bound);
  std::size_t packed = 0, positions = 0;
  for (const auto& [code, plane] : page.planes)
    for (const auto& [n, line] : plane.lines) {
      packed += line.dots.Bytes() + line.hits.Bytes();
      positions += line.dots.size();
    }
  ASSERT_GT(positions, 0u);
  // Each position costs 2 bits for the dot and 1 for the hit, which gives the 3 / 8. Rounding up
  // to whole bytes adds at most one byte each for dots and hits on each of up to 100 lines per
  // plane.
  EXPECT_LE(packed, positions * 3 / 8 + 2 * page.planes.size() * 100);
  EXPECT_GE(page.plane_bytes, packed);

  qm_emu::DecodeLayout small;
  small.nozzle_pitch = setup.Pattern(0)->nozzle_pitch;
  small.dot_step = setup.mode.horizontal_resolution / setup.params.pass_resolution;
  small.origin = setup.mode.head_start;
  // Half of what the page needs, so the bound is met in the middle of the page.
  small.max_page_bytes = page.plane_bytes / 2;
  const auto cut = qm_emu::DecodeJobPlanes(caller_.Output().data(), caller_.Output().size(), small);
  // The page is still listed, with its mark, and the memory counted for it stays within the bound.
  ASSERT_EQ(cut.pages.size(), 1u);
  EXPECT_TRUE(cut.pages[0].over_bound);
  EXPECT_LE(cut.pages[0].plane_bytes, small.max_page_bytes);
}

TEST_F(JobFixture, ClosedPageRefusesBandsPastItsEnd) {
  ASSERT_EQ(Start(12, 0, 0, 100), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  for (int n = 0; n < 100; ++n) ASSERT_EQ(Draw(n), 0);
  EXPECT_EQ(Draw(100), 14);
  EXPECT_EQ(Library().EndPage(job_), 0);
  Library().EndJob(job_);
  job_ = nullptr;
}

TEST_F(JobFixture, PageStartMarkerForJobKindTwo) {
  // Mode 1 marks the page start for kind 2; with options bit 0 at page start.
  ASSERT_EQ(Start(1, 2, 1), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  const Bytes marker = {0x1B, '(', 'd', 1, 0, 0};
  auto& out = caller_.Output();
  // Found before any line is drawn, so it was written by the page start itself.
  EXPECT_NE(std::search(out.begin(), out.end(), marker.begin(), marker.end()), out.end());
  ASSERT_EQ(Library().EndPage(job_), 0);
  Library().EndJob(job_);
  job_ = nullptr;
  // Without bit 0 the marker follows the first line with ink.
  Caller caller;
  // Clears the first job's stream, whose marker would otherwise satisfy the searches below; out
  // refers to this same buffer.
  caller_.Output().clear();
  ASSERT_EQ(Start(1, 2, 0), 0);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  EXPECT_EQ(std::search(out.begin(), out.end(), marker.begin(), marker.end()), out.end());
  ASSERT_EQ(Draw(30), 0);
  // One inked line is enough: the marker is there as soon as Draw returns, before the page is
  // ended.
  EXPECT_NE(std::search(out.begin(), out.end(), marker.begin(), marker.end()), out.end());
  ASSERT_EQ(Library().EndPage(job_), 0);
}

TEST_F(JobFixture, PlanningOnlyCalls) {
  ASSERT_EQ(Start(14, 3, 4), 0);
  RstrPassReport report{};
  // The missing page is reported first. With a page open the answer is 72, because a planning-only
  // job takes no bands.
  EXPECT_EQ(Draw(0), 54);
  ASSERT_EQ(Library().StartPage(job_, 0, numbers_), 0);
  EXPECT_EQ(Draw(0), 72);
  RstrValues v{};
  EXPECT_EQ(Library().GetValue(job_, 1, &v), 0);
  EXPECT_EQ(v.words[0] % 2, 0);
  EXPECT_EQ(v.words[2], 45);
  ASSERT_EQ(Library().SetRastergraphicsData(job_, &report), 0);
  // Mode 14 makes four passes with a feed of 45, which is also what the query above reports.
  EXPECT_EQ(report.feed, 45);
  EXPECT_EQ(Library().GetValue(job_, 2, &v), 63);
  // A page length that leaves no line between the margins is refused.
  const auto& mode = SetupOf(14).mode;
  EXPECT_EQ(Library().ChangeSpecification(job_, &report, 2, 300), 25);
  // Both margins are 0 for kind 3, so this asks for a page of no lines.
  EXPECT_EQ(Library().ChangeSpecification(job_, &report, 1, mode.top_margin + mode.bottom_margin), 25);
  EXPECT_EQ(Library().ChangeSpecification(job_, &report, 1, 300), 0);
  EXPECT_EQ(Library().ChangeSpecification(job_, &report, 0, 300), 64);
  int guard = 0;
  while (!report.pageDone && ++guard < 1000) ASSERT_EQ(Library().SetRastergraphicsData(job_, &report), 0);
  // Follows the new length: 300 - 0 - 0 - 1 = 299, where the 200 lines given at the start would
  // have ended at 199.
  EXPECT_EQ(report.lastLine, 300 - mode.top_margin - mode.bottom_margin - 1);
  EXPECT_EQ(Library().SetRastergraphicsData(job_, &report), 85);
  EXPECT_EQ(Library().EndPage(job_), 0);
}

// The command-line decoder reads a recorded stream, rebuilds its planes and
// writes previews; a damaged stream makes it fail.
TEST(RasterWriter, JobDecodeToolReadsARecordedStream) {
  zel::test::TempRoot root;
  Caller caller;
  Page page = rstr_test::MakePage(16, 300, 6, Fill::kRandom, 4);
  ASSERT_EQ(rstr_test::PrintJob(caller, 14, 3, {page}).end_page, 0);
  const auto prn = root.path() / "0001.prn";
  zel::test::WriteFile(prn, std::string(caller.Output().begin(), caller.Output().end()));
  std::string out;
  // The options repeat the geometry of mode 14, which the tool is told on its command line: nozzle
  // pitch 4, dot step 720 / 180 = 4 and head start -720.
  const std::vector<std::string> argv = {(zel::test::BinDir() / "JobDecode").string(), prn.string(), "--pitch", "4",
                                         "--step", "4", "--origin", "-720", "--preview",
                                         (root.path() / "preview").string()};
  EXPECT_EQ(zel::RunProcess(argv, &out, std::chrono::seconds(60)), 0) << out;
  // The space after the 1 keeps a count such as 10 from matching.
  EXPECT_NE(out.find("pages 1 "), std::string::npos) << out;
  EXPECT_NE(out.find("overprinted 0"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(root.path() / "preview-p1-c00.pgm"));
  // Cut inside a raster block.
  std::string cut(caller.Output().begin(), caller.Output().begin() + static_cast<std::ptrdiff_t>(caller.Output().size() / 2));
  zel::test::WriteFile(prn, cut);
  // The damaged stream replaces the whole one under the same path, and the exit code must change
  // from 0 to 1.
  EXPECT_EQ(zel::RunProcess({argv[0], prn.string()}, &out, std::chrono::seconds(60)), 1) << out;
}

}  // namespace
