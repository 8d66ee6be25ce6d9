// Correction units of a page: which images are listed, how pieces of one
// photo form one unit, and the red-eye pass over each unit.
#include <gtest/gtest.h>

#include "platform/module_loader.h"
#include "spoolrenderer/jobcontrol/records/tests/engine_recorder.h"
#include "spoolrenderer/jobcontrol/records/picture_correction.h"
#include "spoolrenderer/jobcontrol/records/tests/decoration_device.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"
#include "spoolrenderer/imagecorrection/ec_types.h"

namespace zel::jc {
namespace {

using test::DecoratedJob;
using Bytes = std::vector<std::uint8_t>;
using Lines = std::vector<std::string>;

TEST(PictureCorrection, EngineResolutionAndParameters) {
  for (auto [dpi, bin] : {std::pair{300u, 300u}, {400u, 360u}, {100u, 120u}, {1440u, 720u}, {179u, 120u}, {180u, 180u},
                          {720u, 720u}, {600u, 600u}}) {
    EXPECT_EQ(EngineResolution(dpi), bin) << dpi;
    EXPECT_EQ(CreateCorrectionProcessor(dpi, 0, 0, 0, 0, 0, 0).resolution, bin << 16);
  }
  struct Case {
    std::int32_t mode, type, level, option;
    std::int32_t e_mode, e_type, e_level, e_option;
  };
  const Case cases[] = {{2, 0, 1, 0, 3, 0, 0, 0},   {3, 1, 3, 1, 2, 1, 10, 1}, {12, 4, 2, 0x41, 12, -1, 5, 2},
                        {13, -1, 0, 0x40, -1, -1, 5, 0}, {0, 3, 1, 1, 0, 3, 0, 1}};
  for (const Case& c : cases) {
    const CorrectionParams p = CreateCorrectionProcessor(300, 0x8001, c.mode, c.type, c.level, c.option, 0).params;
    EXPECT_EQ(p.mode, c.e_mode) << c.mode;
    EXPECT_EQ(p.type, c.e_type) << c.type;
    EXPECT_EQ(p.level, c.e_level) << c.level;
    EXPECT_EQ(p.option, c.e_option) << c.option;
    EXPECT_EQ(p.control, 0x8001u);
  }
  const CorrectionProcessor tone_off = CreateCorrectionProcessor(300, 0, 2, 1, 1, 1, 0x3);
  EXPECT_EQ(tone_off.flags, 0x6u);
  EXPECT_EQ(tone_off.params.mode, -1);
  EXPECT_EQ(tone_off.params.type, -1);
  EXPECT_EQ(tone_off.params.option, 0);
}

// A 24-bit picture of w x h whose pixels are (1, 2, 3).
Bytes Picture24(std::int32_t w, std::int32_t h, std::uint32_t id) {
  const std::uint32_t bpr = (static_cast<std::uint32_t>(w) * 3 + 3) & ~3u;
  Bytes px(bpr * static_cast<std::uint32_t>(h), 0);
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + y * bpr + 3 * x;
      p[0] = 1, p[1] = 2, p[2] = 3;
    }
  return MakePicture(5, w, h, bpr, {}, px, id);
}

void AddImage(PageBuilder& b, Rect32 dest, Bytes picture, std::int32_t sw, std::int32_t sh, std::uint8_t rop = 0xCC) {
  PageBuilder::ImageSpec s;
  s.wide = true;
  s.rop = s.mask_rop = rop;
  s.dest = dest;
  s.source = Rect32{0, 0, sw, sh};
  s.picture = std::move(picture);
  b.Image(s);
}

struct CorrectedJob : DecoratedJob {
  CorrectedJob() : DecoratedJob(4000, 6000) {}
  CorrectionProcessor& Compose(const PageBuilder& b, std::uint16_t word = 2) {
    PageBuilder page = b;
    page.Head<std::uint16_t>(724, word);
    auto& p = Page(page);
    job.job_flags |= kJfCorrection;
    EXPECT_EQ(ComposePage(job, p), 1);
    EXPECT_NE(p.correction, nullptr);
    return *p.correction;
  }
};

TEST(PictureCorrection, PiecesOfOnePhotoFormOneUnit) {
  PageBuilder b;
  for (int i = 0; i < 4; ++i) AddImage(b, {0, 250 * i, 1000, 250 * (i + 1)}, Picture24(1000, 250, 41), 1000, 250);
  AddImage(b, {2000, 0, 3000, 800}, Picture24(500, 400, 42), 500, 400);
  // An 8-bit palette image is never listed.
  Bytes table(256 * 4, 0);
  AddImage(b, {0, 3000, 100, 3100}, MakePicture(2, 100, 100, 100, table, Bytes(100 * 100, 0)), 100, 100);
  // A 24-bit image drawn with another raster operation is listed.
  AddImage(b, {0, 4000, 300, 4300}, Picture24(300, 300, 0), 300, 300, 0x66);
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.list.size(), 6u);
  ASSERT_EQ(p.units.size(), 3u);
  EXPECT_EQ(p.units[0].pieces, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_TRUE(p.units[0].flags & kUnitOneId);
  EXPECT_TRUE(p.units[0].whole);
  EXPECT_EQ(p.units[0].analysis[0], 1000);
  EXPECT_EQ(p.units[0].analysis[1], 1000);
  EXPECT_EQ(p.units[1].pieces, (std::vector<std::size_t>{4}));
  EXPECT_TRUE(p.units[2].flags & kUnitOtherRop);
  EXPECT_FALSE(p.units[2].whole);
  for (const CorrectionPiece& c : p.list) EXPECT_LT(c.unit, 0);
  EXPECT_EQ(p.list[3].y, 750);
  // In the tone-off mode only source-copy images qualify, each its own unit.
  CorrectedJob off;
  off.job.job_options |= 0x20;
  CorrectionProcessor& q = off.Compose(b, 0);
  EXPECT_EQ(q.list.size(), 5u);
  EXPECT_EQ(q.units.size(), 5u);
}

TEST(PictureCorrection, TilesWithoutAnIdJoinWhenTheyLineUp) {
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  AddImage(b, {500, 0, 1000, 400}, Picture24(500, 400, 0), 500, 400);    // side by side
  AddImage(b, {0, 2000, 500, 2400}, Picture24(500, 400, 0), 500, 400);   // far away
  AddImage(b, {1000, 0, 1500, 300}, Picture24(500, 300, 0), 500, 300);   // touches, but not the same height
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.units.size(), 3u);
  EXPECT_EQ(p.units[0].pieces, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(p.list[1].x, 500);
  EXPECT_EQ(p.units[0].analysis[0], 1000);
}

TEST(PictureCorrection, OverlappingStripsFormOneColumnOrRow) {
  struct Case {
    bool row;
    std::int32_t scale;  // device pixels per source pixel
  };
  for (const Case& c : {Case{false, 1}, Case{false, 2}, Case{true, 1}, Case{true, 2}}) {
    // Three strips of 1000 x 300 device pixels, each overlapping the one
    // before by 50, without an image id.
    PageBuilder b;
    const std::int32_t along = 300 / c.scale, across = 1000 / c.scale;
    for (int i = 0; i < 3; ++i) {
      const Rect32 d = c.row ? Rect32{250 * i, 0, 250 * i + 300, 1000} : Rect32{0, 250 * i, 1000, 250 * i + 300};
      if (c.row) AddImage(b, d, Picture24(along, across, 0), along, across);
      else AddImage(b, d, Picture24(across, along, 0), across, along);
    }
    AddImage(b, {2000, 2000, 2500, 2400}, Picture24(500, 400, 0), 500, 400);  // apart
    CorrectedJob t;
    CorrectionProcessor& p = t.Compose(b);
    SCOPED_TRACE(std::string(c.row ? "row" : "column") + " at scale " + std::to_string(c.scale));
    ASSERT_EQ(p.units.size(), 2u);
    EXPECT_EQ(p.units[0].pieces, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_TRUE(p.units[0].whole);
    EXPECT_EQ(p.units[0].layout & (c.row ? kLayoutRow : kLayoutColumn), c.row ? kLayoutRow : kLayoutColumn);
    const std::int64_t step = 250 / c.scale;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.row ? p.list[i].x : p.list[i].y, step * i) << i;
    EXPECT_EQ(p.units[0].analysis[c.row ? 0 : 1], 800 / c.scale);
    EXPECT_EQ(p.units[0].analysis[c.row ? 1 : 0], across);
  }
}

TEST(PictureCorrection, AGridOfTilesIsOnePicture) {
  // Four tiles of 500 x 400 spooled row by row, right to left in the second row.
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  AddImage(b, {500, 0, 1000, 400}, Picture24(500, 400, 0), 500, 400);
  AddImage(b, {500, 400, 1000, 800}, Picture24(500, 400, 0), 500, 400);
  AddImage(b, {0, 400, 500, 800}, Picture24(500, 400, 0), 500, 400);
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_EQ(p.units[0].pieces.size(), 4u);
  EXPECT_TRUE(p.units[0].whole);
  EXPECT_EQ(p.units[0].analysis[0], 1000);
  EXPECT_EQ(p.units[0].analysis[1], 800);
  EXPECT_EQ(p.list[2].x, 500);
  EXPECT_EQ(p.list[2].y, 400);
  EXPECT_EQ(p.list[3].x, 0);
  EXPECT_EQ(p.list[3].y, 400);
}

TEST(PictureCorrection, OverlappingTilesOfAGridAreOnePicture) {
  // Four tiles of 500 x 400, each overlapping its neighbours by 20.
  PageBuilder b;
  for (const Rect32& d : {Rect32{0, 0, 500, 400}, Rect32{480, 0, 980, 400}, Rect32{0, 380, 500, 780},
                          Rect32{480, 380, 980, 780}})
    AddImage(b, d, Picture24(500, 400, 0), 500, 400);
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_TRUE(p.units[0].whole);
  EXPECT_EQ(p.units[0].analysis[0], 980);
  EXPECT_EQ(p.units[0].analysis[1], 780);
  EXPECT_EQ(p.list[3].x, 480);
  EXPECT_EQ(p.list[3].y, 380);
}

TEST(PictureCorrection, NarrowUnitsAreNotAnalysedWhole) {
  PageBuilder b;
  for (int i = 0; i < 5; ++i) AddImage(b, {0, 200 * i, 200, 200 * (i + 1)}, Picture24(200, 200, 9), 200, 200);
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_EQ(p.units[0].analysis[0], 200);
  EXPECT_EQ(p.units[0].analysis[1], 1000);
  EXPECT_FALSE(p.units[0].whole);
  // Its parameters are reduced to the modes that work piece by piece.
  EXPECT_EQ(p.units[0].params.type, -1);
}

TEST(PictureCorrection, PiecesReachingOutsideTheirPictureAreNotListed) {
  // Source rectangles past the picture's width or rows would hand out pixels
  // beyond it: such images are drawn as spooled.
  PageBuilder b;
  AddImage(b, {0, 0, 100, 100}, Picture24(100, 100, 0), 100, 100);
  PageBuilder::ImageSpec s;
  s.wide = true;
  s.dest = {200, 0, 300, 100};
  s.source = Rect32{10, 0, 110, 100};
  s.picture = Picture24(100, 100, 0);
  b.Image(s);
  s.dest = {400, 0, 500, 100};
  s.source = Rect32{0, 50, 100, 150};
  b.Image(s);
  CorrectedJob t;
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.list.size(), 1u);
  EXPECT_EQ(p.list[0].dest[0], 0);
  EXPECT_EQ(t.points->With("Image32").size(), 3u);
}

TEST(PictureCorrection, NoProcessorWithoutAReason) {
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  DecoratedJob t(4000, 6000);
  PageBuilder page = b;
  page.Head<std::uint16_t>(724, 2);
  auto& p = t.Page(page);
  t.job.job_flags |= kJfBanded;  // an object list, but no image correction for the job
  ASSERT_EQ(ComposePage(t.job, p), 1);
  EXPECT_EQ(p.correction, nullptr);
}

// The engine calls of a job with mode 2 (the engine's mode 3, which it accepts).
struct EngineJob : CorrectedJob {
  explicit EngineJob(std::uint16_t dpi = 300, std::int16_t mode = 2) {
    job.Set<std::uint16_t>(jr::kResolutionY, dpi);
    job.Set<std::int16_t>(1366, mode);
    job.Set<std::int32_t>(1380, 2);
    engine::CallLog().clear();
  }
  static Lines Calls(const std::string& prefix = {}) {
    Lines out;
    for (const auto& l : engine::CallLog())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

TEST(CorrectionEngine, ResolutionAndModeReachTheEngine) {
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  for (auto [dpi, bin] : {std::pair{300, "300"}, {400, "360"}, {100, "120"}, {1440, "720"}}) {
    EngineJob t(static_cast<std::uint16_t>(dpi));
    t.Compose(b);
    EXPECT_EQ(t.Calls("Process"), Lines{std::string("Process type 1 analysis 500x400 unit 500x400 bits 24 order 2 dpi ") + bin +
                                        " rect 0,0"})
        << dpi;
  }
  for (auto [mode, seen] : {std::pair{2, "mode 3"}, {3, "mode 2"}}) {
    EngineJob t(300, static_cast<std::int16_t>(mode));
    t.Compose(b);
    const Lines settings = t.Calls("CreateSettings");
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_NE(settings[0].find(seen), std::string::npos) << settings[0];
  }
}

TEST(CorrectionEngine, AWholeUnitIsSampledAndFedOnce) {
  PageBuilder b;
  for (int i = 0; i < 4; ++i) AddImage(b, {0, 250 * i, 1000, 250 * (i + 1)}, Picture24(1000, 250, 41), 1000, 250);
  EngineJob t;
  CorrectionProcessor& p = t.Compose(b);
  const Lines start{"CreateSettings 1 1 mode 3 type 0 level 5 option 0 class 1",
                    "SetPasses preview 0 sampling 1 order 2 -> 111", "Create mode 3 type 0 option 0",
                    "Process type 1 analysis 1000x1000 unit 1000x1000 bits 24 order 2 dpi 300 rect 0,0",
                    "SampleImage 0,0 1000x250", "SampleImage 0,250 1000x250", "SampleImage 0,500 1000x250",
                    "SampleImage 0,750 1000x250", "SampleImage last", "FeedRegion 0,0 1000x250",
                    "FeedRegion 0,250 1000x250", "FeedRegion 0,500 1000x250", "FeedRegion 0,750 1000x250",
                    // The play draws each piece from its corrected copy.
                    "CorrectRegion 0,0 1000x250", "CorrectRegion 0,250 1000x250", "CorrectRegion 0,500 1000x250",
                    "CorrectRegion 0,750 1000x250"};
  EXPECT_EQ(t.Calls(), start);
  EXPECT_EQ(t.points->With("Image32").size(), 4u);
  EXPECT_EQ(t.points->With("Image32")[3], "Image32 [0,750,1000,1000] src=[0,0,1000,250] rop=00CCCC");
  // The corrected copy of a piece: its region of the unit, rows top first.
  engine::CallLog().clear();
  Bytes corrected;
  ASSERT_TRUE(CorrectPiece(p, p.units[0], p.list[2], &corrected));
  EXPECT_EQ(test::Rd<std::uint16_t>(corrected.data()), 5);
  EXPECT_EQ(test::Rd<std::int32_t>(corrected.data() + 4), 1000);
  EXPECT_EQ(test::Rd<std::int32_t>(corrected.data() + 8), -250);
  EXPECT_EQ(corrected.size(), 28u + 3000u * 250u);
  EXPECT_EQ(t.Calls("CorrectRegion"), Lines{"CorrectRegion 0,500 1000x250"});
  // The page's end frees the engine context, then closes the handle with
  // its region set to the whole unit.
  engine::CallLog().clear();
  t.job.pages[0].reset();
  EXPECT_EQ(t.Calls(), (Lines{"FreeContext", "SetRegion 1000x1000", "Close"}));
}

TEST(CorrectionEngine, ThePreviewRunsTheEngineWithoutResourceParameters) {
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  EngineJob t;
  t.job.job_flags |= kJfPreview;
  t.job.Set<std::int32_t>(1310, 5);  // Adobe RGB output, for printing only
  t.Compose(b);
  EXPECT_EQ(t.Calls("CreateSettings"), Lines{"CreateSettings 1 1 mode 3 type 0 level 5 option 0"});
  EXPECT_EQ(t.Calls("SetPasses"), Lines{"SetPasses preview 1 sampling 1 order 2 -> 110"});
  EXPECT_EQ(t.Calls("Process"),
            Lines{"Process type 1 analysis 500x400 unit 500x400 bits 24 order 2 dpi 300 rect 0,0 preview"});
  EngineJob printing;
  printing.job.Set<std::int32_t>(1310, 5);
  printing.Compose(b);
  EXPECT_EQ(printing.Calls("CreateSettings"), Lines{"CreateSettings 1 1 mode 3 type 0 level 5 option 0 class 0"});
}

TEST(CorrectionEngine, WithCorrectionOffTheDirectWayCopiesOrConverts) {
  // Correction off: the engine's direct way converts each piece whole; with
  // colour class 1 (sRGB) that is a copy, with class 0 a conversion.
  Bytes px(3000 * 250);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(40 + 80 * (i % 3));
  PageBuilder b;
  for (int i = 0; i < 2; ++i) AddImage(b, {0, 250 * i, 1000, 250 * (i + 1)}, MakePicture(5, 1000, 250, 3000, {}, px, 41), 1000, 250);
  for (const auto& [value1310, copies] : {std::pair{0, true}, {5, false}}) {
    EngineJob t(300, 13);  // mode 13: none
    t.job.Set<std::int32_t>(1376, -1);
    t.job.Set<std::int32_t>(1310, value1310);
    CorrectionProcessor& p = t.Compose(b);
    ASSERT_EQ(p.units.size(), 1u);
    EXPECT_TRUE(p.units[0].flags & kUnitDirect);
    EXPECT_EQ(t.Calls("SampleImage"), Lines{});
    EXPECT_EQ(t.Calls("ConvertDirect"), (Lines{"ConvertDirect 1000x250 to 1000x250", "ConvertDirect 1000x250 to 1000x250"}));
    Bytes corrected;
    ASSERT_TRUE(CorrectPiece(p, p.units[0], p.list[1], &corrected));
    EXPECT_EQ(test::Rd<std::int32_t>(corrected.data() + 8), -250);
    EXPECT_EQ(Bytes(corrected.begin() + 28, corrected.end()) == px, copies) << value1310;
  }
}

TEST(CorrectionEngine, PiecesAreHandedOverInTheirStoredRowOrder) {
  // A bottom-up picture of 300 x 400 whose rows 100 to 349 are drawn: the
  // engine gets those rows, and the copy holds them top row first.
  const std::int32_t w = 300, h = 400, stride = 900;
  Bytes px(static_cast<std::size_t>(stride) * h);
  for (std::int32_t row = 0; row < h; ++row)  // stored row 0 is the bottom one
    for (std::int32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) px[static_cast<std::size_t>(row) * stride + 3 * x + c] = static_cast<std::uint8_t>(h - 1 - row);
  PageBuilder b;
  PageBuilder::ImageSpec spec;
  spec.wide = true;
  spec.dest = {0, 0, 300, 250};
  spec.source = Rect32{0, 100, 300, 350};
  spec.picture = MakePicture(5, w, h, stride, {}, px, 0);
  b.Image(spec);
  EngineJob t(300, 13);  // correction off, sRGB output: the engine's direct way copies
  t.job.Set<std::int32_t>(1376, -1);
  CorrectionProcessor& p = t.Compose(b);
  ASSERT_EQ(p.units.size(), 1u);
  EXPECT_TRUE(p.units[0].bottom_up);
  Bytes copy;
  ASSERT_TRUE(CorrectPiece(p, p.units[0], p.list[0], &copy));
  ASSERT_EQ(copy.size(), 28u + 900u * 250u);
  for (std::int32_t y : {0, 1, 125, 249}) EXPECT_EQ(copy[28 + static_cast<std::size_t>(y) * 900], static_cast<std::uint8_t>(100 + y)) << y;
}

TEST(CorrectionEngine, NarrowUnitsAreSampledPieceByPiece) {
  PageBuilder b;
  for (int i = 0; i < 5; ++i) AddImage(b, {0, 200 * i, 200, 200 * (i + 1)}, Picture24(200, 200, 9), 200, 200);
  {
    EngineJob t;
    t.Compose(b);
    EXPECT_EQ(t.Calls("Process"), Lines{"Process type 0 analysis 200x1000 unit 200x1000 bits 24 order 2 dpi 300 rect 0,0"});
    // Handed over piece by piece; the engine samples nothing under 240
    // pixels, so the unit is drawn as spooled.
    EXPECT_EQ(t.Calls("SampleImage"), Lines{"SampleImage 0,0 200x200"});
    EXPECT_EQ(t.Calls("CorrectRegion"), Lines{});
    EXPECT_EQ(t.points->With("Image32").size(), 5u);
  }
  // Strips drawn with another raster operation are not one picture either:
  // sampled one by one, then each is fed when it is drawn, corrected, and
  // the region is the whole unit again. (Without sharpening and noise
  // reduction the engine offers its direct way; answered as the chain's.)
  PageBuilder wide;
  for (int i = 0; i < 5; ++i) AddImage(wide, {0, 200 * i, 300, 200 * (i + 1)}, Picture24(300, 200, 9), 300, 200, 0x66);
  EngineJob t;
  engine::AnswerNext("Process", 0);
  t.Compose(wide);
  EXPECT_EQ(t.Calls("Process"), Lines{"Process type 0 analysis 300x1000 unit 300x1000 bits 24 order 2 dpi 300 rect 0,0"});
  EXPECT_EQ(t.Calls("SampleImage").size(), 6u);
  const Lines calls = t.Calls();
  const Lines played(calls.end() - 6, calls.end());
  EXPECT_EQ(played, (Lines{"FeedRegion 0,600 300x200", "CorrectRegion 0,600 300x200", "SetRegion 300x1000",
                           "FeedRegion 0,800 300x200", "CorrectRegion 0,800 300x200", "SetRegion 300x1000"}));
}

TEST(CorrectionEngine, EngineFailuresLeaveThePiecesAsSpooled) {
  PageBuilder b;
  AddImage(b, {0, 0, 500, 400}, Picture24(500, 400, 0), 500, 400);
  for (const char* step : {"SetPasses", "Create", "Process", "SampleImage", "FeedRegion"}) {
    EngineJob t;
    engine::FailNext(step, 6);
    CorrectionProcessor& p = t.Compose(b);
    ASSERT_EQ(p.units.size(), 1u);
    EXPECT_EQ(p.units[0].handle, nullptr) << step;
    Bytes corrected;
    EXPECT_FALSE(CorrectPiece(p, p.units[0], p.list[0], &corrected)) << step;
  }
  // A failure while drawing: the piece is drawn as spooled (its own source rectangle).
  {
    PageBuilder shifted;
    PageBuilder::ImageSpec spec;
    spec.wide = true;
    spec.dest = {0, 0, 500, 400};
    spec.source = Rect32{10, 0, 510, 400};
    spec.picture = Picture24(520, 400, 0);
    shifted.Image(spec);
    for (bool fail : {false, true}) {
      EngineJob t;
      if (fail) engine::FailNext("CorrectRegion", 6);
      t.Compose(shifted);
      EXPECT_EQ(t.points->With("Image32"), Lines{fail ? "Image32 [0,0,500,400] src=[10,0,510,400] rop=00CCCC"
                                                      : "Image32 [0,0,500,400] src=[0,0,500,400] rop=00CCCC"});
    }
  }
  // A resolution the engine does not know, and parameters it refuses.
  EngineJob refused(300, 5);  // mode 5 is refused
  CorrectionProcessor& p = refused.Compose(b);
  EXPECT_EQ(p.settings, nullptr);
  EXPECT_EQ(p.units[0].handle, nullptr);
}

// A correction that fails (the calculation at the end of the sampling, or any
// other engine call) leaves the photo as spooled, and the trace says so
// whatever the trace switch.
TEST(CorrectionEngine, AFailedCorrectionIsDrawnUncorrectedAndTraced) {
  PageBuilder shifted;
  PageBuilder::ImageSpec spec;
  spec.wide = true;
  spec.dest = {0, 0, 500, 400};
  spec.source = Rect32{10, 0, 510, 400};
  spec.picture = Picture24(520, 400, 0);
  shifted.Image(spec);
  struct Case {
    const char* fail;
    int code;
    const char* line;  // nullptr: no failure traced
  };
  const Case cases[] = {
      {nullptr, 0, nullptr},
      {"SampleImage last", EC_ERR_CALCULATION, "YPF SampleImage error 20: the picture is drawn uncorrected"},
      {"Process", 6, "YPF Process error 6: the picture is drawn uncorrected"},
      {"CorrectRegion", 6, "YPF CorrectRegion error 6: the picture is drawn uncorrected"},
  };
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);  // the trace channel of this test alone
  for (const Case& c : cases) {
    zel::test::TraceLines trace;
    ASSERT_TRUE(trace.Running());
    EngineJob t;
    if (c.fail) engine::FailNext(c.fail, c.code);
    t.Compose(shifted);
    EXPECT_EQ(t.points->With("Image32"), Lines{c.fail ? "Image32 [0,0,500,400] src=[10,0,510,400] rop=00CCCC"
                                                      : "Image32 [0,0,500,400] src=[0,0,500,400] rop=00CCCC"})
        << (c.fail ? c.fail : "none");
    int failures = 0, wanted = 0;
    for (const std::string& l : trace.Take()) {
      failures += l.find("drawn uncorrected") != std::string::npos;
      wanted += c.line && l.find(c.line) != std::string::npos;
    }
    EXPECT_EQ(failures, c.line ? 1 : 0) << (c.fail ? c.fail : "none");
    EXPECT_EQ(wanted, c.line ? 1 : 0) << (c.fail ? c.fail : "none");
  }
}

TEST(CorrectionEngine, BandsDrawTheirCutOfOneCorrectedCopy) {
  // A photo of 600 x 900 (from x 10 of its picture) drawn at 1200 x 1800 on a
  // page printed in three bands.
  PageBuilder b;
  PageBuilder::ImageSpec spec;
  spec.wide = true;
  spec.dest = {100, 0, 1300, 1800};
  spec.source = Rect32{10, 0, 610, 900};
  spec.picture = Picture24(620, 900, 7);
  b.Image(spec);
  b.Head<std::uint16_t>(724, 2);
  EngineJob t;
  t.job.job_flags |= kJfCorrection;
  SpoolPage& page = t.Page(b);
  const std::int32_t bands[][2] = {{0, 600}, {600, 1200}, {1200, 6000}};
  for (int i = 0; i < 3; ++i) {
    t.Band(page, bands[i][0], bands[i][1], i == 2);
    ASSERT_EQ(ComposePage(t.job, page), 1);
    ASSERT_NE(page.correction, nullptr);
    ASSERT_EQ(page.correction->list.size(), 1u);
    // The copy is kept for the bands still to come, freed once all of it is drawn.
    EXPECT_EQ(page.correction->list[0].corrected == nullptr, i == 2) << i;
  }
  // Corrected once, whatever the number of bands.
  EXPECT_EQ(t.Calls("CorrectRegion"), Lines{"CorrectRegion 0,0 600x900"});
  EXPECT_EQ(t.points->With("Image32"), (Lines{"Image32 [100,0,1300,600] src=[0,0,600,300] rop=00CCCC",
                                              "Image32 [100,600,1300,1200] src=[0,300,600,600] rop=00CCCC",
                                              "Image32 [100,1200,1300,1800] src=[0,600,600,900] rop=00CCCC"}));
  // Each band drew its cut of the corrected copy (600 wide), not of the spooled picture.
  EXPECT_EQ(test::Rd<std::int32_t>(t.points->picture.data() + 4), 600);
}

class RedEyePass : public ::testing::Test {
 protected:
  void SetUp() override {
    job_.job.red_eye = std::make_unique<RedEyeBinding>();
    RedEyeBinding& b = *job_.job.red_eye;
    b.module = LoadedModule(zel::test::LibDir() / "libjc_red_eye_recorder.so");
    ASSERT_TRUE(b.module.Loaded());
    b.mode = 2;
    b.flags = 0x2;
    job_.job.job_flags |= kJfRedEyeReady;
    log_ = b.module.Function<const char* (*)()>("RecRedEye_Log");
    b.module.Function<void (*)()>("RecRedEye_Clear")();
    fail_ = b.module.Function<void (*)(const char*, int)>("RecRedEye_Fail");
  }
  Lines Log() const {
    Lines out;
    std::string s = log_();
    for (std::size_t at = 0; at < s.size();) {
      const auto nl = s.find('\n', at);
      out.push_back(s.substr(at, nl - at));
      at = nl + 1;
    }
    return out;
  }
  CorrectedJob job_;
  const char* (*log_)() = nullptr;
  void (*fail_)(const char*, int) = nullptr;
};

TEST_F(RedEyePass, StripsOfOnePhotoAreOneCanvas) {
  PageBuilder b;
  for (int i = 0; i < 3; ++i) AddImage(b, {0, 200 * i, 1000, 200 * (i + 1)}, Picture24(1000, 200, 5), 1000, 200);
  auto& page = job_.Page(b);
  ASSERT_EQ(ComposePage(job_.job, page), 1);
  EXPECT_EQ(Log(), (Lines{"Start 1000x600 8 1", "SetImage 24301 0,0 1000x200 stride 3000 first 1",
                          "SetImage 24301 0,200 1000x200 stride 3000 first 1",
                          "SetImage 24301 0,400 1000x200 stride 3000 first 1", "AutoRemove 24301", "End 24301"}));
  // The pixels were changed in the page, and the output drew the changed pixels.
  const Bytes& drawn = job_.points->picture;
  ASSERT_GT(drawn.size(), 28u + 3u);
  EXPECT_EQ(drawn[28 + 2], 0);
  EXPECT_EQ(drawn[28 + 1], 2);
  // A second play of the page does not run the pass again.
  job_.job.red_eye->module.Function<void (*)()>("RecRedEye_Clear")();
  page.correction.reset();
  page.page_flags &= ~kPfListBuilt;
  page.objects.reset();
  ASSERT_EQ(ComposePage(job_.job, page), 1);
  EXPECT_EQ(Log(), Lines{});
}

TEST_F(RedEyePass, PictureByPictureAndFailures) {
  PageBuilder b;
  AddImage(b, {0, 0, 300, 200}, Picture24(300, 200, 0), 300, 200, 0x66);  // not one picture: another raster operation
  AddImage(b, {2000, 0, 2300, 200}, Picture24(300, 200, 0), 300, 200, 0x66);
  fail_("SetImage", 4);
  auto& page = job_.Page(b);
  ASSERT_EQ(ComposePage(job_.job, page), 1);
  EXPECT_EQ(Log(), (Lines{"Start 300x200 8 1", "SetImage 24301 0,0 300x200 stride 900 first 1", "End 24301",
                          "Start 300x200 8 1", "SetImage 24301 0,0 300x200 stride 900 first 1", "End 24301"}));
  // With the per-picture fallback switched off nothing is handed over.
  CorrectedJob other;
  other.job.red_eye = std::move(job_.job.red_eye);
  other.job.red_eye->flags |= 0x4;
  other.job.job_flags |= kJfRedEyeReady;
  other.job.red_eye->module.Function<void (*)()>("RecRedEye_Clear")();
  auto& p2 = other.Page(b);
  ASSERT_EQ(ComposePage(other.job, p2), 1);
  EXPECT_EQ(Log(), Lines{});
}

}  // namespace
}  // namespace zel::jc
