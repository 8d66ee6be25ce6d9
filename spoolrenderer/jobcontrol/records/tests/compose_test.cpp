// Page composition: the band filter, the page clip, whole pages with and
// without object lists, and sheets replayed through the job's entries.
#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/job_entry.h"
#include "spoolrenderer/jobcontrol/records/tests/recording_device.h"

namespace zel::jc {
namespace {

using test::TestJob;

TEST(PageComposition, RecordInBand) {
  struct Case {
    const char* name;
    std::int32_t band[4];
    std::int32_t record[4];
    std::int32_t clip[4];
    bool expect;
  };
  const Case cases[] = {
      {"inside", {0, 0, 1000, 600}, {10, 10, 20, 20}, {0, 0, 1000, 1000}, true},
      {"one pixel below the clip", {0, 0, 1000, 600}, {10, 600, 20, 610}, {0, 0, 1000, 1000}, true},
      {"one pixel right of the page clip", {0, 0, 1000, 600}, {500, 10, 510, 20}, {0, 0, 500, 1000}, true},
      {"two pixels right of the page clip", {0, 0, 1000, 600}, {501, 10, 510, 20}, {0, 0, 500, 1000}, false},
      {"below the band", {0, 0, 1000, 600}, {10, 700, 20, 710}, {0, 0, 1000, 1000}, false},
      {"height 0 on the band's top row", {0, 600, 1000, 1200}, {10, 600, 20, 600}, {0, 0, 1000, 1000}, true},
      {"height 0 above the band", {0, 600, 1000, 1200}, {10, 590, 20, 590}, {0, 0, 1000, 1000}, false},
      {"clip misses the band", {0, 600, 1000, 1200}, {10, 610, 20, 620}, {0, 0, 1000, 500}, false},
  };
  for (const Case& c : cases) {
    TestJob t;
    SpoolPage page;
    std::copy(c.clip, c.clip + 4, page.clip);
    EXPECT_EQ(RecordInBand(t.job, page, c.band, c.record), c.expect) << c.name;
  }
}

TEST(PageComposition, EdgeRecordsArePlayedInTheirBand) {
  PageBuilder b;
  b.FillRect(false, {500, 10, 510, 20}, 0x1)     // one pixel right of the page's clip
      .FillRect(false, {502, 10, 510, 20}, 0x2)  // three pixels right: not played
      .FillRect(false, {10, 600, 20, 600}, 0x3);  // height 0 on the second band's top row
  TestJob t(1000, 2400);
  auto& page = t.Page(b);
  page.clip[2] = 500;
  t.Band(page, 0, 600);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_EQ(t.device->With("Fill"), (std::vector<std::string>{"FillRect16 [500,10,510,20] c=000001",
                                                              "FillRect16 [10,600,20,600] c=000003"}));
  t.device->log.clear();
  t.Band(page, 600, 1200);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_EQ(t.device->With("Fill"), (std::vector<std::string>{"FillRect16 [10,600,20,600] c=000003"}));
}

TEST(PageComposition, PosterTilesKeepTheOriginOnlyAtTheOuterEdges) {
  // Tile 3 of four: neither origin coordinate on its left and top clip edges.
  TestJob t;
  t.job.job_flags |= kJfPoster;
  t.job.poster_tiles = 4;
  SpoolPage page;
  const std::int32_t clip[4] = {0, 0, 1000, 1000};
  std::copy(clip, clip + 4, page.clip);
  page.origin[0] = 100, page.origin[1] = 100;
  const std::int32_t band[4] = {-100, -100, 2000, 2000};
  const std::int32_t left_of_origin[4] = {-50, 500, -40, 510};  // x before the origin, inside the page clip at x 0
  const std::int32_t above_origin[4] = {500, -50, 510, -40};
  struct Case {
    unsigned tile;
    bool left, top;
  };
  for (const Case c : {Case{3, true, true}, Case{0, false, false}, Case{1, true, false}, Case{2, false, true}}) {
    page.tile = c.tile;
    EXPECT_EQ(RecordInBand(t.job, page, band, left_of_origin), c.left) << c.tile;
    EXPECT_EQ(RecordInBand(t.job, page, band, above_origin), c.top) << c.tile;
  }
  // Two tiles: an odd tile drops x.
  t.job.poster_tiles = 2;
  page.tile = 1;
  EXPECT_TRUE(RecordInBand(t.job, page, band, left_of_origin));
  EXPECT_FALSE(RecordInBand(t.job, page, band, above_origin));
}

TEST(PageComposition, BandFilterPlaysWhatTouchesTheBand) {
  PageBuilder b;
  b.Pen(0, 1, 1, 0)
      .FillRect(false, {0, 0, 10, 10}, 0x1)          // first band
      .FillRect(false, {0, 700, 10, 710}, 0x2)       // second band
      .PathBegin(Rect32{0, 650, 100, 800})          // group in the second band
      .Graphic(1, {{0, 100}, {5, 105}})              // would meet the first band: skipped with its group
      .PathEnd(0)
      .PathBegin(Rect32{0, 0, 100, 50})             // group in the first band
      .Graphic(1, {{0, 700}, {5, 705}})              // plays with its group
      .PathEnd(0)
      .Glyph(false, {0, 2000}, MakeGlyph(0, 8, 1, Bytes(1, 0x80)))  // outside: only on the last pass
      .Raw({19, 0, 0, 0});
  TestJob t(1000, 2400);
  auto& page = t.Page(b);
  t.Band(page, 0, 600);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  std::vector<std::string> drawn;
  for (const auto& l : t.device->log)
    if (l.rfind("Clip", 0) != 0) drawn.push_back(l);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Pen w=1 c=000000 bg=FFFFFF", "FillRect16 [0,0,10,10] c=000001",
                                             "BeginPath f=1", "Graphic code=1 n=2 p0=0,700", "EndPath f=0"}));
  t.device->log.clear();
  t.Band(page, 600, 1200, true);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  drawn.clear();
  for (const auto& l : t.device->log)
    if (l.rfind("Clip", 0) != 0) drawn.push_back(l);
  EXPECT_EQ(drawn, (std::vector<std::string>{"Pen w=1 c=000000 bg=FFFFFF", "FillRect16 [0,700,10,710] c=000002",
                                             "BeginPath f=1", "Graphic code=1 n=2 p0=0,100", "EndPath f=0",
                                             "Glyph16 0,2000 word=000000"}));
}

TEST(PageComposition, AGroupMissingTheBandSkipsOnlyItself) {
  PageBuilder b;
  b.PathBegin(Rect32{0, 700, 100, 800})  // second band only
      .Graphic(1, {{0, 700}, {5, 705}})
      .PathEnd(4)
      .FillRect(false, {0, 0, 10, 10}, 0x1)  // first band, after the group
      .Graphic(18, {{0, 20}, {50, 20}}, false, 0x04)
      .FillRect(false, {0, 700, 10, 710}, 0x2)
      .Clip(Rect32{0, 1000, 100, 1100})  // a clip missing the band still closes the run
      .PathBegin(Rect32{0, 0, 100, 50})
      .Graphic(1, {{0, 10}, {5, 15}})
      .PathEnd(0)
      .FillRect(false, {0, 5, 10, 10}, 0x3);
  TestJob t(1000, 2400);
  auto& page = t.Page(b);
  t.Band(page, 0, 600);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  std::vector<std::string> drawn;
  for (const auto& l : t.device->log)
    if (l.rfind("Clip", 0) != 0) drawn.push_back(l);
  EXPECT_EQ(drawn, (std::vector<std::string>{"FillRect16 [0,0,10,10] c=000001", "Graphic code=18 n=2 p0=0,20"}));
  t.device->log.clear();
  t.Band(page, 600, 1200);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  drawn.clear();
  for (const auto& l : t.device->log)
    if (l.rfind("Clip", 0) != 0) drawn.push_back(l);
  EXPECT_EQ(drawn, (std::vector<std::string>{"BeginPath f=1", "Graphic code=1 n=2 p0=0,700", "EndPath f=4",
                                             "FillRect16 [0,700,10,710] c=000002"}));
}

TEST(PageComposition, AClipMissingTheBandClosesTheRunAndMarksThePage) {
  PageBuilder b;
  b.Clip(Rect32{0, 1000, 100, 1100}).FillRect(false, {0, 0, 10, 10}, 0x1).ClipReset().FillRect(false, {0, 5, 10, 10}, 0x2);
  TestJob t(1000, 2400);
  auto& page = t.Page(b);
  t.Band(page, 0, 600);
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_TRUE(page.page_flags & kPfOutsideBand);
  EXPECT_EQ(t.device->With("Fill"), (std::vector<std::string>{"FillRect16 [0,5,10,10] c=000002"}));
  // The next band starts clean: the page clip clears the mark.
  t.Band(page, 900, 1500);
  ASSERT_EQ(BeginPageClip(t.job, page), 1);
  EXPECT_FALSE(page.page_flags & kPfOutsideBand);
}

TEST(PageComposition, WholePagesWithAndWithoutObjectList) {
  PageBuilder b;
  b.FillRect(false, {0, 0, 10, 10}, 0x1).Clip(Rect32{2000, 2000, 2100, 2100}).FillRect(false, {0, 0, 5, 5}, 0x2)
      .Clip(Rect32{0, 0, 50, 50}).FillRect(false, {1, 1, 5, 5}, 0x3);
  for (bool with_list : {false, true}) {
    TestJob t(1000, 1000);
    auto& page = t.Page(b);
    if (with_list) {
      ASSERT_EQ(BuildObjectList(t.job, page), 1);
    }
    ASSERT_EQ(ComposePage(t.job, page), 1) << with_list;
    EXPECT_EQ(t.device->With("Fill"),
              (std::vector<std::string>{"FillRect16 [0,0,10,10] c=000001", "FillRect16 [1,1,5,5] c=000003"}))
        << with_list;
    EXPECT_EQ(t.device->With("Clip"), (std::vector<std::string>{"Clip [0,0,1000,1000]", "Clip [0,0,50,50]",
                                                                "Clip [0,0,1000,1000]"}))
        << with_list;
    EXPECT_EQ(with_list, page.objects != nullptr);
  }
}

TEST(PageComposition, FailuresAndEmptyPages) {
  {
    // An unrecognised kind in a page without object list: error bit 3.
    PageBuilder b;
    b.FillRect(false, {0, 0, 1, 1}, 0).Raw({7, 0, 0, 0});
    TestJob t;
    auto& page = t.Page(b);
    EXPECT_EQ(ComposePage(t.job, page), 0);
    EXPECT_EQ(t.job.error_bits & (kErrRecord | kErrPlayFailed), kErrRecord);
    EXPECT_EQ(t.device->With("Fill").size(), 1u);
  }
  {
    // In a banded page the walk itself refuses it.
    PageBuilder b;
    b.Raw({7, 0, 0, 0});
    TestJob t;
    auto& page = t.Page(b);
    t.Band(page, 0, 600);
    EXPECT_EQ(ComposePage(t.job, page), 0);
  }
  {
    // A failed play: error bit 2.
    PageBuilder b;
    b.FillRect(false, {0, 0, 1, 1}, 0).FillRect(false, {0, 0, 2, 2}, 0);
    TestJob t;
    auto& page = t.Page(b);
    t.device->answer = 0;
    EXPECT_EQ(ComposePage(t.job, page), 0);
    EXPECT_TRUE(t.job.error_bits & kErrPlayFailed);
  }
  {
    // Nothing but the summary, or no data at all: composed without output.
    TestJob t;
    auto& page = t.Page(PageBuilder{});
    EXPECT_EQ(ComposePage(t.job, page), 1);
    SpoolPage none;
    EXPECT_EQ(ComposePage(t.job, none), 1);
    EXPECT_TRUE(t.device->log.empty());
  }
}

TEST(PageComposition, PageClipVariants) {
  struct Case {
    const char* name;
    std::uint32_t job_flags, options, features, switches;
    std::int16_t orientation;
    std::string clip;
  };
  // Sheet 1000 x 2000 at 360 dpi, page origin (100, 50), page clip (0, 0, 800, 900).
  const Case cases[] = {
      {"plain", 0, 0, 0, 0, 1, "Clip [0,0,800,900]"},
      {"cell frame", kJfFrame, 0, 0, 0, 1, "Clip [0,0,801,901]"},  // the page rectangle widened by 1
      {"crop marks", 0, 0x40, 0, 0, 1, "Clip [0,0,800,900]"},
      {"whole sheet", 0, 0, 0x2000000, 0, 1, "Clip [0,0,800,900]"},
      {"margins, portrait", 0, 0, 0x400000, 0, 1, "Clip [0,0,800,900]"},
      {"ui margins, landscape", 0, 0, 0x4, 0x1, 2, "Clip [156,0,800,900]"},
  };
  for (const Case& c : cases) {
    TestJob t(1000, 2000);
    t.job.Set<std::uint32_t>(jr::kPageWidth, 800);
    t.job.Set<std::uint32_t>(jr::kPageHeight, 900);
    auto& page = t.Page(PageBuilder{}.FillRect(false, {0, 0, 1, 1}, 0));
    page.origin[0] = 100, page.origin[1] = 50;
    t.job.job_flags |= c.job_flags;
    t.job.job_options |= c.options;
    t.job.Set<std::uint32_t>(jr::kFeatureFlags, c.features);
    t.job.Set<std::uint32_t>(jr::kJobSwitches, c.switches);
    t.job.Set<std::int16_t>(jr::kOrientation, c.orientation);
    ASSERT_EQ(BeginPageClip(t.job, page), 1);
    EXPECT_EQ(t.device->With("Clip"), (std::vector<std::string>{c.clip})) << c.name;
  }
  // The page area: the page, less the origin, with the hook told the phase.
  TestJob t(1000, 2000);
  auto& page = t.Page(PageBuilder{}.FillRect(false, {0, 0, 1, 1}, 0));
  page.origin[0] = 100, page.origin[1] = 50;
  page.page_flags |= kPfOrigin;
  page.clip[0] = -500, page.clip[1] = -500;
  t.job.job_flags |= kJfOrderOverride;
  ASSERT_EQ(ComposePage(t.job, page), 1);
  EXPECT_EQ(t.device->log.front(), "Clip [-100,-50,900,1950]");
  EXPECT_EQ(t.device->With("PageArea"), (std::vector<std::string>{"PageArea 0", "PageArea 1"}));
}

TEST(PageComposition, SummaryAccessors) {
  TestJob t;
  auto& page = t.Page(PageBuilder{}.FillRect(false, {0, 0, 1, 1}, 0).Summary(0x12, 3, 4));
  EXPECT_TRUE(IsMonochromePage(t.job, page));
  EXPECT_EQ(GetPagePictureCount(t.job, page), 3u);
  std::uint32_t weight = 0;
  EXPECT_EQ(GetPageWeight(t.job, page, &weight), 0x10u);
  EXPECT_EQ(weight, 2000u);
  EXPECT_EQ(GetPageDataSize(t.job, page), 20u);
  t.job.job_options |= 0x40;  // crop marks
  EXPECT_FALSE(IsMonochromePage(t.job, page));
  auto& empty = t.Page(PageBuilder{}.Summary(0x2, 3, 4));
  EXPECT_EQ(GetPagePictureCount(t.job, empty), 0u);
  EXPECT_EQ(GetPageDataSize(t.job, empty), 0u);
}

// The job's entries: a four-up sheet composed through the sheet replay.
std::vector<std::string>* g_log = nullptr;
class SheetDevice : public test::RecordingDevice {
 public:
  ~SheetDevice() override {
    if (g_log) *g_log = log;
  }
  // Bands of 3000 lines over the 6000-line sheet.
  int NextBand(JobConContext&, std::int32_t band[4], std::uint32_t) override {
    band[0] = 0, band[1] = next_ * 3000, band[2] = 4000, band[3] = next_ * 3000 + 3000;
    log.push_back("Band " + std::to_string(next_));
    return ++next_ == 2 ? 2 : 1;
  }

 private:
  int next_ = 0;
};
std::unique_ptr<OutputDevice> MakeSheetDevice(JobConContext&, int index) {
  if (index != 1) return nullptr;
  return std::make_unique<SheetDevice>();
}

TEST(PageComposition, SheetsArePlacedAndComposedThroughTheJobEntries) {
  std::vector<std::uint8_t> record(kJobCopyArea, 0);
  auto put = [&](std::size_t at, auto v) { std::memcpy(record.data() + at, &v, sizeof v); };
  put(jr::kPageWidth, std::uint32_t{1000});
  put(jr::kPageHeight, std::uint32_t{1500});
  put(jr::kSheetWidth, std::uint32_t{4000});
  put(jr::kSheetHeight, std::uint32_t{6000});
  put(jr::kResolutionX, std::uint16_t{360});
  put(jr::kResolutionY, std::uint16_t{360});
  put(jr::kOrientation, std::int16_t{1});
  put(jr::kLayoutFlags, std::uint16_t{0x8});
  put(jr::kNupKind, std::uint16_t{3});
  put(jr::kNupOrder, std::int16_t{2});  // arrival order
  put(jr::kOutputFlags, std::uint8_t{0x2});
  put(std::size_t{1364}, std::int16_t{1});
  const std::u16string ini = u"/nonexistent/QM8200.ini";
  std::memcpy(record.data() + jr::kDriverIniPath, ini.c_str(), 2 * (ini.size() + 1));
  std::vector<std::string> log;
  g_log = &log;
  SetOutputFactory(&MakeSheetDevice);
  JobConContext job;
  job.record.fill(0);
  std::copy(record.begin(), record.end(), job.record.begin());
  job.poster_tiles = 1;
  for (std::int16_t i = 0; i < 4; ++i) {
    const auto page = PageBuilder{}.FillRect(false, {i, 0, 10, 10}, 0).Page();
    job.pages[static_cast<std::size_t>(i)] = std::make_unique<SpoolPage>();
    job.pages[static_cast<std::size_t>(i)]->data = page;
  }
  EXPECT_EQ(ReplayJob(job, 4, 0), 1);
  for (auto& o : job.outputs) o.reset();
  SetOutputFactory(nullptr);
  g_log = nullptr;
  std::vector<std::string> moves_and_fills;
  for (const auto& l : log)
    if (l.rfind("Move", 0) == 0 || l.rfind("Fill", 0) == 0) moves_and_fills.push_back(l);
  EXPECT_EQ(moves_and_fills, (std::vector<std::string>{"MoveOrigin 0,0", "FillRect16 [0,0,10,10] c=000000",
                                                       "MoveOrigin 0,3000", "FillRect16 [1,0,10,10] c=000000",
                                                       "MoveOrigin 2000,0", "FillRect16 [2,0,10,10] c=000000",
                                                       "MoveOrigin 2000,3000", "FillRect16 [3,0,10,10] c=000000"}));
  EXPECT_EQ(log.front(), "StartPage");
  EXPECT_EQ(log.back(), "EndPage");
}

TEST(PageComposition, BandedSheetsPlayEachRecordInItsBand) {
  JobConContext job;
  auto put = [&](std::size_t at, auto v) { std::memcpy(job.record.data() + at, &v, sizeof v); };
  put(jr::kPageWidth, std::uint32_t{2000});
  put(jr::kPageHeight, std::uint32_t{3000});
  put(jr::kSheetWidth, std::uint32_t{4000});
  put(jr::kSheetHeight, std::uint32_t{6000});
  put(jr::kResolutionX, std::uint16_t{360});
  put(jr::kResolutionY, std::uint16_t{360});
  put(jr::kOrientation, std::int16_t{1});
  put(jr::kLayoutFlags, std::uint16_t{0x8});
  put(jr::kNupKind, std::uint16_t{3});
  put(jr::kNupOrder, std::int16_t{2});
  put(jr::kOutputFlags, std::uint8_t{0x2});
  put(std::size_t{1364}, std::int16_t{1});
  job.job_flags |= kJfBanded;
  std::vector<std::string> log;
  g_log = &log;
  SetOutputFactory(&MakeSheetDevice);
  // Cells 0 and 1 (origins (0, 0) and (0, 3000)): a rectangle at the top and one
  // at the bottom of each page.
  for (int i = 0; i < 2; ++i) {
    job.pages[static_cast<std::size_t>(i)] = std::make_unique<SpoolPage>();
    job.pages[static_cast<std::size_t>(i)]->data =
        PageBuilder{}.FillRect(false, {0, 10, 10, 20}, 0x10 + i).FillRect(false, {0, 2900, 10, 2990}, 0x20 + i).Page();
  }
  EXPECT_EQ(ReplayJob(job, 4, 0), 1);
  for (auto& o : job.outputs) o.reset();
  SetOutputFactory(nullptr);
  g_log = nullptr;
  std::vector<std::string> seen;
  for (const auto& l : log)
    if (l.rfind("Band", 0) == 0 || l.rfind("Fill", 0) == 0) seen.push_back(l);
  EXPECT_EQ(seen, (std::vector<std::string>{"Band 0", "FillRect16 [0,10,10,20] c=000010",
                                            "FillRect16 [0,2900,10,2990] c=000020", "Band 1",
                                            "FillRect16 [0,10,10,20] c=000011", "FillRect16 [0,2900,10,2990] c=000021"}));
}

}  // namespace
}  // namespace zel::jc
