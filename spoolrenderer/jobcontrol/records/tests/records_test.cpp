// Page record objects: lengths of every kind, bounds and flags after the
// object list is built, colour conversion, clips against the band, glyph
// caching; through the recording device.
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "spoolrenderer/jobcontrol/records/tests/recording_device.h"
#include "testsupport/memory_root.h"
#include "testsupport/temp_root.h"
#include "testsupport/trace_lines.h"

namespace zel::jc {
namespace {

using test::TestJob;

// A black and white picture with a two-entry palette of 8 bytes. Every byte of the bits is 0xAA,
// so pixels alternate, which makes repeated pixels easy to recognise after scaling.
Bytes OneBitPicture(std::int32_t w, std::int32_t h) {
  // Rows are padded to 32 bits: 8 pixels take 4 bytes, so an 8 x 8 picture has 32 bytes of bits.
  const std::uint32_t bpr = static_cast<std::uint32_t>((w + 31) / 32 * 4);
  return MakePicture(0, w, h, bpr, {0, 0, 0, 0, 255, 255, 255, 0}, Bytes(bpr * static_cast<std::uint32_t>(h), 0xAA));
}

Bytes TruePicture(std::int32_t w, std::int32_t h, std::uint8_t fill = 0x40) {
  // Three bytes a pixel, rounded up to a multiple of 4: a width of 2 gives 6, stored as 8, so a 2
  // x 2 picture is 28 + 16 = 44 bytes.
  const std::uint32_t bpr = static_cast<std::uint32_t>((w * 3 + 3) & ~3);
  return MakePicture(5, w, h, bpr, {}, Bytes(bpr * static_cast<std::uint32_t>(h), fill));
}

// The source rectangle equals the destination, so nothing is stretched unless a test replaces the
// source later.
PageBuilder::ImageSpec Img(Rect32 dest, Bytes pic, std::uint8_t flags = 0, bool wide = false,
                           std::optional<Bytes> mask = std::nullopt) {
  PageBuilder::ImageSpec s;
  s.wide = wide;
  s.dest = dest;
  s.source = dest;
  s.picture = std::move(pic);
  s.mask = std::move(mask);
  s.extra_flags = flags;
  return s;
}

// Names a file in place of an embedded picture.
PageBuilder::ImageSpec ImgFile(Rect32 dest, std::string file) {
  PageBuilder::ImageSpec s;
  s.dest = dest;
  s.source = dest;
  s.file = std::move(file);
  return s;
}

// Checks the same length twice: once in the builder that writes the record and once in the walk
// that reads it. A wrong length would send the walk into the middle of the next record.
TEST(PageRecords, LengthOfEveryKind) {
  struct Case {
    const char* name;
    std::function<void(PageBuilder&)> add;
    std::uint64_t length;
  };
  const Bytes glyph = MakeGlyph(0, 8, 2, Bytes(2, 0xFF));  // 8-byte head + 2, rounded to 12
  const Bytes long_glyph = MakeGlyph(0, 8, 2, Bytes(2, 0xFF), true);  // 16 + 2 -> 20
  const Bytes pic = TruePicture(2, 2);                                // 28 + 16
  // Lengths add up from the parts. A prefixed block is 4 + n and is not rounded, so 16 + 4 + 5 =
  // 25. A counted block does not grow evenly: a count of 0 takes 8 bytes, 5 takes 20 and -2 takes
  // 24. A polygon record is 8, then 4 for each polygon, then its points. The file name a.bmp needs
  // 6 bytes with its end mark and is stored in 8.
  const Case cases[] = {
      {"settings 17", [](PageBuilder& b) { b.Settings(17, 20, 6); }, 1256},
      {"settings 18", [](PageBuilder& b) { b.Settings(18, 0, 3); }, 1236},
      {"marker 19", [](PageBuilder& b) { b.Marker(19); }, 4},
      {"marker 22", [](PageBuilder& b) { b.Marker(22); }, 4},
      {"fill 33", [](PageBuilder& b) { b.FillRect(false, {1, 2, 3, 4}, 0); }, 16},
      {"fill 33 prefixed 5", [](PageBuilder& b) { b.FillRect(false, {}, 0, {Bytes(5, 1), {}, {}}); }, 25},
      {"fill 33 fixed", [](PageBuilder& b) { b.FillRect(false, {}, 0, {{}, Bytes{}, {}}); }, 28},
      {"fill 33 counted 5", [](PageBuilder& b) { b.FillRect(false, {}, 0, {{}, {}, 5}); }, 36},
      {"fill 33 counted 0", [](PageBuilder& b) { b.FillRect(false, {}, 0, {{}, {}, 0}); }, 24},
      {"fill 33 counted -2", [](PageBuilder& b) { b.FillRect(false, {}, 0, {{}, {}, -2}); }, 40},
      {"fill 33 all blocks", [](PageBuilder& b) { b.FillRect(false, {}, 0, {Bytes(3, 1), Bytes{}, 1}); }, 16 + 7 + 12 + 16},
      {"fill 34", [](PageBuilder& b) { b.FillRect(true, {}, 0); }, 28},
      {"fill 34 fixed", [](PageBuilder& b) { b.FillRect(true, {}, 0, {{}, Bytes{}, {}}); }, 48},
      {"fill 34 counted 5", [](PageBuilder& b) { b.FillRect(true, {}, 0, {{}, {}, 5}); }, 56},
      {"fill 34 counted -1", [](PageBuilder& b) { b.FillRect(true, {}, 0, {{}, {}, -1}); }, 52},
      {"glyph 35", [&](PageBuilder& b) { b.Glyph(false, {1, 2}, glyph); }, 20},
      {"glyph 35 long form", [&](PageBuilder& b) { b.Glyph(false, {1, 2}, long_glyph); }, 28},
      {"glyph 35 reference", [](PageBuilder& b) { b.GlyphRef(false, {1, 2}, 3); }, 8},
      {"glyph 36", [&](PageBuilder& b) { b.Glyph(true, {1, 2}, glyph); }, 28},
      {"glyph 36 reference", [](PageBuilder& b) { b.GlyphRef(true, {1, 2}, 3); }, 16},
      {"path begin", [](PageBuilder& b) { b.PathBegin(std::nullopt); }, 4},
      {"path begin 16-bit bounds", [](PageBuilder& b) { b.PathBegin(Rect32{0, 0, 5, 5}); }, 12},
      {"path begin 32-bit bounds", [](PageBuilder& b) { b.PathBegin(Rect32{0, 0, 5, 5}, true); }, 20},
      {"graphic code 1", [](PageBuilder& b) { b.Graphic(1, {{0, 0}, {1, 1}, {2, 2}}); }, 20},
      {"graphic code 1 wide", [](PageBuilder& b) { b.Graphic(1, {{0, 0}, {1, 1}, {2, 2}}, true); }, 32},
      {"graphic code 256", [](PageBuilder& b) { b.Graphic(256, {{7, 9}}); }, 12},
      {"graphic code 4", [](PageBuilder& b) { b.Graphic(4, {{0, 5}, {1, 9}}); }, 16},
      {"graphic scans", [](PageBuilder& b) { b.Scans({{0, 1, {2, 8}}, {1, 2, {3, 4, 6, 9}}}); }, 8 + 12 + 16},
      {"graphic polygons", [](PageBuilder& b) { b.Polygons(16404, {{{0, 0}, {1, 1}}, {{2, 2}, {3, 3}, {4, 4}}}); },
       8 + 8 + 20},
      {"graphic polygons wide", [](PageBuilder& b) { b.Polygons(16406, {{{0, 0}, {1, 1}}}, true); }, 8 + 4 + 16},
      {"path end", [](PageBuilder& b) { b.PathEnd(0x4); }, 4},
      {"image 65 head", [](PageBuilder& b) { b.Image(PageBuilder::ImageSpec{}); }, 12},
      {"image 65 picture", [&](PageBuilder& b) { b.Image(Img({0, 0, 2, 2}, pic)); },
       12 + 8 + 4 + 44},
      {"image 66 picture and mask",
       [&](PageBuilder& b) {
         // The mask is a picture of its own: 28 head, 8 palette and two rows of 4 bytes, with its
         // own rectangle and length field before it.
         b.Image(Img({0, 0, 2, 2}, pic, 0, true, OneBitPicture(2, 2)));
       },
       20 + 16 + 4 + 44 + 8 + 4 + 28 + 8 + 8},
      {"image 65 file name", [](PageBuilder& b) { b.Image(ImgFile({}, "a.bmp")); },
       12 + 8 + 4 + 8},
      {"clip none", [](PageBuilder& b) { b.Clip(std::nullopt); }, 4},
      {"clip 16-bit", [](PageBuilder& b) { b.Clip(Rect32{0, 0, 1, 1}); }, 12},
      {"clip 32-bit", [](PageBuilder& b) { b.Clip(Rect32{0, 0, 1, 1}, true); }, 20},
      {"clip reset", [](PageBuilder& b) { b.ClipReset(); }, 4},
      {"pen", [](PageBuilder& b) { b.Pen(0, 1, 1, 0); }, 16},
      {"pen user dashes", [](PageBuilder& b) { b.Pen(7, 1, 1, 0, 0, {1, 2, 3}); }, 32},
      {"brush", [](PageBuilder& b) { b.Brush(0, 0, 0); }, 12},
      {"brush pattern", [](PageBuilder& b) { b.Brush(3, 0, 0, 0, OneBitPicture(8, 8)); }, 16 + 28 + 8 + 32},
      {"text colour", [](PageBuilder& b) { b.TextColour(0x123456); }, 4},
      {"raster operations", [](PageBuilder& b) { b.RasterOps(0x0D0D); }, 4},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    c.add(b);
    // The marker gives the first record a neighbour: its offset is the first record's length, and
    // the walk must land on it exactly.
    b.Marker(21);
    ASSERT_EQ(b.Offsets()[1], c.length) << c.name << ": builder";
    TestJob t;
    auto& page = t.Page(b);
    ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    // Stops here on a wrong count, because the lines below read objects 0 and 1.
    ASSERT_EQ(page.objects->Count(), 3u) << c.name;  // the record, the marker, the summary
    EXPECT_EQ(page.objects->Get(0)->length, c.length) << c.name;
    EXPECT_EQ(page.objects->Get(1)->kind, 21) << c.name;
  }
}

// With the blank scan bit set, an object covers just the fixed head of its record: 8 bytes for a
// graphic whose two points would add 8 more, 12 for an image and 16 for a wide glyph. Picture and
// glyph data are left unread.
TEST(PageRecords, HeadLengthsDuringTheBlankSheetScan) {
  const Bytes pic = TruePicture(2, 2);
  PageBuilder b;
  b.FillRect(false, {}, 0, {Bytes(5, 1), {}, {}});
  const std::size_t n = b.Records().size();
  b.Raw(Bytes(16 - (n - 16), 0));  // pad so the head-only walk lands on a record
  TestJob t;
  // Set on the job, so it holds for all three pages made below.
  t.job.error_bits |= kErrBlankScan;
  PageBuilder g;
  g.Graphic(1, {{0, 0}, {1, 1}});
  auto& page = t.Page(g);
  // Made directly instead of through the object list, so the test owns the object and must destroy
  // it, here before the next Page call replaces the page it was made from.
  RecordObject* o = MakeRecordObject(t.job, page, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->length, 8u);
  DestroyRecordObject(o);
  PageBuilder i;
  i.Image(Img({0, 0, 2, 2}, pic));
  auto& page2 = t.Page(i);
  o = MakeRecordObject(t.job, page2, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->length, 12u);
  // The record does contain a picture; the scan simply does not look at it.
  EXPECT_FALSE(o->picture.Present());
  DestroyRecordObject(o);
  PageBuilder gl;
  gl.Glyph(true, {0, 0}, MakeGlyph(1, 4, 4, Bytes(4, 0xF0)));
  auto& page3 = t.Page(gl);
  o = MakeRecordObject(t.job, page3, 0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->length, 16u);
  EXPECT_EQ(o->glyph, nullptr);
  DestroyRecordObject(o);
}

// Each record claims more data than the page holds. The walk must stop with an error instead of
// reading past the end or skipping to a false position.
TEST(PageRecords, RecordsThatDoNotFitEndTheWalk) {
  struct Case {
    const char* name;
    Bytes record;
  };
  // Puts a 32-bit value at a byte offset of a record, which keeps the oversized count or length
  // visible in each case.
  auto with = [](Bytes head, std::size_t at, std::uint32_t v) {
    std::memcpy(head.data() + at, &v, 4);
    return head;
  };
  // Many values are picked to upset 32-bit sums. A length of 0xFFFFFFFF plus the 20 bytes before
  // it would wrap to 19, and 0x40000000 entries of 4 bytes would wrap to 0, both looking small
  // enough to fit. A count of -2^31 has no positive counterpart in 32 bits. Others are merely too
  // long for the record, such as 100 bytes of pattern after a 16-byte brush head.
  const Case cases[] = {
      {"prefixed block of 4 GiB", with({33, 0x1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, 0xFFFFFFFF)},
      {"counted block of -2^31",
       with({33, 0x4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, 0x80000000u)},
      {"glyph longer than the stream", {35, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 8, 0, 2, 0, 2, 0}},
      {"glyph bits overrun its length", {35, 0, 8, 0, 0, 0, 0, 0, 1, 0, 0x40, 0, 2, 0, 2, 0}},
      {"graphic of 2^32-1 points", with({50, 0, 1, 0, 0, 0, 0, 0}, 4, 0xFFFFFFFF)},
      {"polygon sizes overrun", with(with({50, 0, 0x14, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 1), 8, 0x40000000)},
      {"scan count overrun", with({50, 0, 5, 0, 0, 0, 0, 0, 2, 0, 0, 0}, 4, 3)},
      {"picture of 4 GiB", with(Bytes{65, 0x1, 0xCC, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                20, 0xFFFFFFF0)},
      {"unterminated file name", with(Bytes{65, 0x1, 0xCC, 0xCC, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                            0, 0, 0, 'a', 'b'},
                                      20, 1)},
      {"pen dashes overrun", with({97, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 16, 0x40000000)},
      {"brush pattern overrun", with({98, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 12, 100)},
      {"settings record cut short", {17, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    // Raw bytes bypass the builder, which works out lengths from real data.
    b.Raw(c.record);
    TestJob t;
    auto& page = t.Page(b);
    // On failure no list is left behind, not even a partial one, and the job keeps the record
    // error bit.
    EXPECT_EQ(BuildObjectList(t.job, page), 0) << c.name;
    EXPECT_TRUE(t.job.error_bits & kErrRecord) << c.name;
    EXPECT_EQ(page.objects, nullptr) << c.name;
  }
}

// One page with a mix of record kinds, so that flags which depend on neighbours, such as belonging
// to a path, are tested along with each record's own bounds.
TEST(PageRecords, BoundsAndFlagsAfterPreparation) {
  PageBuilder b;
  b.Settings(17, 0, 0)
      .FillRect(false, {10, 20, 30, 40}, 0x112233)
      .Glyph(false, {100, 200}, MakeGlyph(0, 8, 3, Bytes(3, 0xFF)))
      .PathBegin(Rect32{5, 6, 50, 60})
      .Graphic(1, {{7, 8}, {20, 4}, {9, 30}})
      .PathEnd(0)
      .Graphic(256, {{70, 80}})
      .Clip(Rect32{0, 0, 100, 100})
      .ClipReset()
      .Pen(0, 1, 1, 0)
      .Image(Img({1, 2, 3, 4}, TruePicture(2, 2)));
  struct Expect {
    std::uint8_t kind;
    std::uint32_t flags;  // flags that must be set
    std::int32_t bounds[4];
    bool bounded;
  };
  // The glyph's box is its position plus its size: 100 + 8 and 200 + 3. The triangle's box is the
  // smallest and largest of its points, 7,4 to 20,30. The single pixel at 70,80 ends at 71,81
  // because right and bottom lie one past the last pixel. The clip record is bounded by the page,
  // not by its own 100 x 100 rectangle.
  const Expect expect[] = {
      {17, kOfNeverPlay, {0, 0, 0, 0}, false},
      {33, 0, {10, 20, 30, 40}, true},
      {35, kOfLastPassOutside, {100, 200, 108, 203}, true},
      {49, kOfPathGroup, {5, 6, 50, 60}, true},
      {50, kOfPathGroup, {7, 4, 20, 30}, true},
      {51, kOfClosesPath, {0, 0, 0, 0}, false},
      {50, 0, {70, 80, 71, 81}, true},
      {81, kOfOpensRun, {0, 0, 1000, 1000}, true},  // the page rectangle within the page's clip
      {82, kOfOpensRun | kOfEveryBand, {0, 0, 0, 0}, false},
      {97, kOfEveryBand, {0, 0, 0, 0}, false},
      {65, kOfImage, {1, 2, 3, 4}, true},
  };
  TestJob t(1000, 1000);
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  // The list has one entry more than the records, the summary at the end.
  ASSERT_EQ(page.objects->Count(), std::size(expect) + 1);
  for (std::size_t i = 0; i < std::size(expect); ++i) {
    const RecordObject& o = *page.objects->Get(static_cast<std::uint32_t>(i));
    EXPECT_EQ(o.kind, expect[i].kind) << i;
    // Only the named flags are required; others may be set as well.
    EXPECT_EQ(o.flags & expect[i].flags, expect[i].flags) << i;
    EXPECT_EQ(o.bounded, expect[i].bounded) << i;
    if (expect[i].bounded) {
      EXPECT_EQ(std::vector<std::int32_t>(o.bounds, o.bounds + 4),
                std::vector<std::int32_t>(expect[i].bounds, expect[i].bounds + 4))
          << i;
    }
  }
  EXPECT_FALSE(page.objects->Get(6)->flags & kOfPathGroup);  // made outside the path
  EXPECT_TRUE(page.page_flags & kPfListBuilt);
  // The list exists already, so this call must succeed without building it again.
  EXPECT_EQ(BuildObjectList(t.job, page), 1);  // once
}

// A path counts as big when its height passes five bands. Its first graphic then takes the bounds
// of the later graphic marked as a bounds record, here 500,1000 to 700,1200, instead of those of
// its own points.
TEST(PageRecords, BigPathTakesTheBoundsOfTheNextBoundsRecord) {
  PageBuilder b;
  b.PathBegin(Rect32{0, 0, 100, 6000})
      .Graphic(1, {{10, 10}, {20, 20}, {30, 30}})
      .Graphic(1, {{500, 1000}, {600, 1100}, {700, 1200}}, false, 0x2 | 0x1)
      .PathEnd(0);
  TestJob t(3000, 4800);
  // Must be set before the list is built, since the band height decides what is big: 4800 / 8 =
  // 600, and five bands are 3000 lines.
  t.job.band_count = 8;  // 600 lines a band; 6000 > 5 x 600
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  // Object 0 is the path begin, so the graphics are 1 and 2.
  const RecordObject& first = *page.objects->Get(1);
  const RecordObject& bounds = *page.objects->Get(2);
  EXPECT_TRUE(first.flags & kOfTakesBounds);
  EXPECT_FALSE(first.flags & kOfBoundsRecord);
  EXPECT_TRUE(bounds.flags & kOfBoundsRecord);
  EXPECT_EQ(std::vector<std::int32_t>(first.bounds, first.bounds + 4), (std::vector<std::int32_t>{500, 1000, 700, 1200}));

  // A path of 2000 lines is not big: no bounds are passed on.
  PageBuilder small;
  small.PathBegin(Rect32{0, 0, 100, 2000}).Graphic(1, {{10, 10}, {20, 20}}).PathEnd(0);
  // Replaces the first page, so the references taken above are not used after this point.
  auto& page2 = t.Page(small);
  ASSERT_EQ(BuildObjectList(t.job, page2), 1);
  EXPECT_FALSE(page2.objects->Get(1)->flags & kOfTakesBounds);
}

// A stroked outline reaches beyond its points by half the pen width times the miter limit: 10 / 2
// = 5, and 3 * 10 / 2 = 15. A limit of 0 counts as 1, and 7 / 2 is cut to 3. Without this growth a
// thick line could be left out of a band it touches.
TEST(PageRecords, PenWidthAndMiterLimitInflateStrokedBounds) {
  struct Case {
    std::uint16_t miter, width;
    std::int32_t inflation;
  };
  for (const Case c : {Case{1, 10, 5}, Case{3, 10, 15}, Case{0, 7, 3}}) {
    PageBuilder b;
    // The pen comes first because the graphic is measured with the pen in force at that point. The
    // 0x4 marks the graphic as stroked.
    b.Pen(0, c.miter, c.width, 0).Graphic(1, {{100, 100}, {200, 200}}, false, 0x4);
    TestJob t;
    auto& page = t.Page(b);
    ASSERT_EQ(BuildObjectList(t.job, page), 1);
    const RecordObject& g = *page.objects->Get(1);
    EXPECT_EQ(std::vector<std::int32_t>(g.bounds, g.bounds + 4),
              (std::vector<std::int32_t>{100 - c.inflation, 100 - c.inflation, 200 + c.inflation, 200 + c.inflation}))
        << c.miter << " " << c.width;
  }
}

TEST(PageRecords, PointFormsGiveTheirBounds) {
  struct Case {
    const char* name;
    std::function<void(PageBuilder&)> add;
    std::vector<std::int32_t> bounds;
  };
  // The code decides how the points are read. Code 3 uses the first two, so 99,99 and -9,-9 do not
  // count. In code 4 the line number is the 50 of the first pair, and the values after it, 30, 10,
  // 20 and 40, span 10 to 40. For scans the box runs from the smallest left edge, 2, to the
  // largest right edge, 30. The wide form is needed once a coordinate passes 32767.
  const Case cases[] = {
      {"code 18 all points", [](PageBuilder& b) { b.Graphic(18, {{5, 9}, {-3, 4}, {8, 1}}); }, {-3, 1, 8, 9}},
      {"code 3 first two", [](PageBuilder& b) { b.Graphic(3, {{1, 2}, {10, 20}, {99, 99}, {-9, -9}}); }, {1, 2, 10, 20}},
      {"code 7 two points", [](PageBuilder& b) { b.Graphic(7, {{4, 5}, {6, 7}}); }, {4, 5, 6, 7}},
      {"code 256 one pixel", [](PageBuilder& b) { b.Graphic(256, {{4, 5}}); }, {4, 5, 5, 6}},
      {"code 4 one scan line", [](PageBuilder& b) { b.Graphic(4, {{0, 50}, {30, 10}, {20, 40}}); }, {10, 50, 40, 51}},
      {"code 5 scans", [](PageBuilder& b) { b.Scans({{10, 12, {5, 9}}, {12, 20, {2, 4, 7, 30}}}); }, {2, 10, 30, 20}},
      {"code 16404 polygons", [](PageBuilder& b) { b.Polygons(16404, {{{1, 1}, {2, 9}}, {{-4, 3}}}); }, {-4, 1, 2, 9}},
      {"code 1 wide", [](PageBuilder& b) { b.Graphic(1, {{100000, 5}, {7, 200000}}, true); }, {7, 5, 100000, 200000}},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    c.add(b);
    TestJob t;
    auto& page = t.Page(b);
    ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    const RecordObject& o = *page.objects->Get(0);
    EXPECT_EQ(std::vector<std::int32_t>(o.bounds, o.bounds + 4), c.bounds) << c.name;
  }
}

// A clip that misses the band is held back and its run closed, so the fill behind it can be
// skipped too. The decision is made anew at each play: the same object is skipped, then sent, then
// cut, as the band moves.
TEST(PageRecords, ClipOutsideTheBandIsSentOnlyOnTheLastPass) {
  PageBuilder b;
  b.Clip(Rect32{0, 1000, 100, 1100}).FillRect(false, {0, 1000, 50, 1050}, 0);
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  RecordObject& clip = *page.objects->Get(0);
  t.Band(page, 0, 600);
  // Skipping is a success, not a failure, so the page goes on.
  ASSERT_EQ(clip.ops->play(clip, page, *t.device), 1);
  EXPECT_TRUE(t.device->With("Clip").empty());
  EXPECT_TRUE(clip.flags & kOfClosesRun);
  EXPECT_TRUE(page.page_flags & kPfOutsideBand);

  // On the last pass the clip goes out although it still misses the band, and the closed mark is
  // taken back.
  t.Band(page, 0, 600, true);
  ASSERT_EQ(clip.ops->play(clip, page, *t.device), 1);
  EXPECT_EQ(t.device->With("Clip"), (std::vector<std::string>{"Clip [0,1000,100,1100]"}));
  EXPECT_FALSE(clip.flags & kOfClosesRun);

  // Meeting the band: sent and cut to the page's clip.
  t.device->log.clear();
  page.clip[2] = 60;
  // This band meets the clip, and the call also clears the last-pass flag, so the clip is sent for
  // its position alone. The right edge falls from 100 to the page clip's 60.
  t.Band(page, 900, 1500);
  ASSERT_EQ(clip.ops->play(clip, page, *t.device), 1);
  EXPECT_EQ(t.device->With("Clip"), (std::vector<std::string>{"Clip [0,1000,60,1100]"}));
}

// A clip without a rectangle is sent as -1,-1,0,0, a box off the page, so nothing shows. A reset
// sends the page's clip, 400 wide. The third clip starts at x 500, misses that and is not sent,
// yet its play still returns 1.
TEST(PageRecords, ClipsWithoutRectangleAndClipReset) {
  PageBuilder b;
  b.Clip(std::nullopt).ClipReset().Clip(Rect32{500, 500, 600, 600});
  TestJob t(1000, 1000);
  auto& page = t.Page(b);
  page.clip[2] = 400;  // the clip rectangle misses the page's clip: the run closes
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  for (std::uint32_t i = 0; i < 3; ++i) {
    RecordObject& o = *page.objects->Get(i);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  }
  EXPECT_EQ(t.device->With("Clip"), (std::vector<std::string>{"Clip [-1,-1,0,0]", "Clip [0,0,400,1000]"}));
  EXPECT_TRUE(page.objects->Get(2)->flags & kOfClosesRun);
}

TEST(PageRecords, BrushPatternsScaleWithTheResolution) {
  struct Case {
    std::uint16_t dpi;
    int scale;
  };
  // The scale is a whole number and does not fall below 2 here: 150 dpi gives the same factor as
  // 360.
  for (const Case c : {Case{720, 4}, Case{540, 3}, Case{360, 2}, Case{150, 2}, Case{1200, 8}}) {
    PageBuilder b;
    b.Brush(3, 0, 0, 0, OneBitPicture(8, 8));
    TestJob t;
    t.job.Set<std::uint16_t>(jr::kResolutionX, c.dpi);
    auto& page = t.Page(b);
    ASSERT_EQ(BuildObjectList(t.job, page), 1);
    RecordObject& o = *page.objects->Get(0);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
    const std::string size = std::to_string(8 * c.scale);
    EXPECT_EQ(t.device->With("Brush"), (std::vector<std::string>{"Brush style=3 c=000000 pattern=" + size + "x" + size}))
        << c.dpi;
    // Pixels are repeated: the first row of 0xAA (1010...) becomes runs of scale.
    const std::uint8_t* pattern = o.Bytes() + 16;
    // Skips the 28-byte picture head and the 8 bytes of palette to reach the first row of bits.
    const std::uint8_t first = pattern[28 + 8];
    // The row starts 1010: at scale 4 that gives 11110000 (F0), at 2 it gives 11001100 (CC), at 8
    // the first pixel fills the whole byte (FF), and at 3 it gives 11100011 (E3), where a run
    // crosses the byte edge.
    EXPECT_EQ(first, c.scale == 4 ? 0xF0 : c.scale == 2 ? 0xCC : c.scale == 8 ? 0xFF : 0xE3) << c.dpi;
  }
}

// The limit itself is still allowed: 2048 x 2048 is 4194304 pixels, exactly 4M. Past it the
// pattern keeps its own size instead of failing the page.
TEST(PageRecords, APatternTooLargeToScaleIsPlayedAsItIs) {
  struct Case {
    std::uint16_t dpi;
    std::int32_t side;
    int played;
  };
  // 512 x 4 = 2048 on a side scales; 1024 x 8 and 8 x 432 (at 65000 dpi) would
  // be more than 4M pixels.
  for (const Case c : {Case{1200, 256, 2048}, Case{1200, 1024, 1024}, Case{65000, 8, 8}, Case{720, 512, 2048}}) {
    PageBuilder b;
    b.Brush(3, 0, 0, 0, OneBitPicture(c.side, c.side));
    TestJob t;
    t.job.Set<std::uint16_t>(jr::kResolutionX, c.dpi);
    auto& page = t.Page(b);
    ASSERT_EQ(BuildObjectList(t.job, page), 1);
    RecordObject& o = *page.objects->Get(0);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
    const std::string size = std::to_string(c.played);
    EXPECT_EQ(t.device->With("Brush"), (std::vector<std::string>{"Brush style=3 c=000000 pattern=" + size + "x" + size}))
        << c.dpi << " " << c.side;
  }
}

// The three ways of playing a page must agree: straight from the records, from a prepared list,
// and in bands. If one scaled the stored record in place, a later pass would scale it again.
TEST(PageRecords, PatternBrushesHaveOneScaleWholeOrBanded) {
  PageBuilder b;
  b.Brush(3, 0, 0, 0, OneBitPicture(8, 8)).FillRect(false, {0, 0, 10, 10}, 0x1);
  struct Case {
    const char* name;
    bool list, banded;
  };
  for (const Case c : {Case{"whole without list", false, false}, Case{"whole with list", true, false},
                       Case{"banded", true, true}}) {
    // The sheet is 1200 lines high, so the banded case covers it in two bands of 600.
    TestJob t(1000, 1200);
    t.job.Set<std::uint16_t>(jr::kResolutionX, 720);
    auto& page = t.Page(b);
    // Kept to show that playing leaves the page's own bytes as they were.
    const Bytes stored = page.data;
    if (c.list) {
      ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    }
    const int passes = c.banded ? 2 : 1;
    for (int i = 0; i < passes; ++i) {
      if (c.banded) {
        t.Band(page, 600 * i, 600 * (i + 1), i == passes - 1);
      }
      ASSERT_EQ(ComposePage(t.job, page), 1) << c.name;
    }
    // The brush goes out once for each pass, at 8 * 4 = 32 pixels a side each time.
    EXPECT_EQ(t.device->With("Brush"),
              std::vector<std::string>(passes, "Brush style=3 c=000000 pattern=32x32"))
        << c.name;
    // The page's own record keeps the unscaled pattern.
    EXPECT_EQ(page.data, stored) << c.name;
  }
  // Preparing and playing an object again scales nothing twice.
  TestJob t;
  t.job.Set<std::uint16_t>(jr::kResolutionX, 540);
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  RecordObject& o = *page.objects->Get(0);
  // Building the list has prepared the object already, so this is a second preparation. A second
  // scaling would give 72 rather than 24.
  ASSERT_EQ(o.ops->prepare(o, page), 1);
  ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  EXPECT_EQ(t.device->With("Brush"), std::vector<std::string>(2, "Brush style=3 c=000000 pattern=24x24"));
}

// Swaps red and blue, counting its calls.
class CountingTranslator : public Translator {
 public:
  // Mutable because the translate calls are const. The second counts calls, not picture rows, so
  // one converted picture adds 1.
  mutable int pixels = 0, rows = 0;
  bool TranslatePixel(std::uint8_t bgr[3]) const override {
    ++pixels;
    std::swap(bgr[0], bgr[2]);
    return true;
  }
  bool TranslateRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t w, std::uint32_t h) const override {
    ++rows;
    // Rows are padded to 4 bytes, as in the pictures of this test, so the next row starts at y *
    // stride and not at y * w * 3.
    const std::uint32_t stride = (w * 3 + 3) & ~3u;
    // Copies everything first, padding included, and then swaps within the output, so the input is
    // left unchanged.
    std::memcpy(out, in, std::size_t{stride} * h);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) std::swap(out[y * stride + 3 * x], out[y * stride + 3 * x + 2]);
    return true;
  }
};

// Colours must be converted a single time even though the records play in three bands; with this
// translator a second conversion would swap red and blue back and hide the mistake in the log, so
// calls are counted as well.
TEST(PageRecords, EveryColourIsConvertedOnce) {
  struct Case {
    const char* name;
    bool preview;
    std::uint8_t flag_bit7;
    std::vector<std::string> expect;
    int pixels, rows;
  };
  // Five pixels are two pen colours, two brush colours and one text colour. Bit 7 marks pen, brush
  // and image as converted, which leaves the text colour, given no such flag, as the single
  // conversion. In a preview nothing is converted, whatever the flag says.
  const Case cases[] = {
      {"print",
       false,
       0,
       {"Pen w=1 c=332211 bg=665544", "Brush style=2 c=998877", "TextColour BBAA99", "Image16 [0,0,2,2] pic=5:2x2"},
       5,
       1},
      {"print, already converted",
       false,
       0x80,
       {"Pen w=1 c=112233 bg=445566", "Brush style=2 c=778899", "TextColour BBAA99", "Image16 [0,0,2,2] pic=5:2x2"},
       1,
       0},
      {"preview", true, 0, {"Pen w=1 c=112233 bg=445566", "Brush style=2 c=778899", "TextColour 99AABB",
                            "Image16 [0,0,2,2] pic=5:2x2"}, 0, 0},
      {"preview, already converted", true, 0x80, {"Pen w=1 c=112233 bg=445566", "Brush style=2 c=778899",
                                                  "TextColour 99AABB", "Image16 [0,0,2,2] pic=5:2x2"}, 0, 0},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    b.Pen(0, 1, 1, 0x112233, 0x445566, {}, c.flag_bit7)
        .Brush(2, 1, 0x778899, 0xFFFFFF, {}, false, c.flag_bit7)
        .TextColour(0x99AABB)
        .Image(Img({0, 0, 2, 2}, TruePicture(2, 2), c.flag_bit7));
    TestJob t;
    CountingTranslator counting;
    DrawState& ds = Draw(t.job);
    // All the slots share one counter, so the totals hold whichever slot a record uses.
    ds.translators = {&counting, &counting, &counting};
    ds.translators_set = true;
    if (c.preview) t.job.job_flags |= kJfPreview;
    auto& page = t.Page(b);
    t.Band(page, 0, 600);
    for (int pass = 0; pass < 3; ++pass) {
      // The third pass is the last one.
      t.Band(page, pass * 600, pass * 600 + 600, pass == 2);
      ASSERT_EQ(ComposePage(t.job, page), 1) << c.name;
    }
    // Each band plays the colours again, converted once.
    std::vector<std::string> once;
    for (const auto& l : t.device->log)
      if (l.rfind("Pen", 0) == 0 || l.rfind("Brush", 0) == 0 || l.rfind("Text", 0) == 0 || l.rfind("Image", 0) == 0)
        once.push_back(l);
    // Guards the resize, which would otherwise fill a short list with empty strings.
    ASSERT_GE(once.size(), 4u) << c.name;
    // Keeps the first band's four lines; later bands repeat some of them.
    once.resize(4);
    EXPECT_EQ(once, c.expect) << c.name;
    // Three plays of the pen against two pen conversions in all show that the converted colour is
    // kept between bands.
    EXPECT_EQ(t.device->With("Pen").size(), 3u) << c.name;
    EXPECT_EQ(counting.pixels, c.pixels) << c.name;
    EXPECT_EQ(counting.rows, c.rows) << c.name;
  }
}

// A reference finds its glyph by id, 7 here, while the device sees the cache number, 1. The high
// bit in 8001 tells the device that it already has the glyph. A reference to an unknown id, or to
// one outside the table of 1000, fails its own play with 0 and sends nothing.
TEST(PageRecords, GlyphsAreStoredAndReferencedByNumber) {
  PageBuilder b;
  b.Glyph(false, {10, 10}, MakeGlyph(7, 8, 2, Bytes(2, 0xFF)))
      .GlyphRef(false, {30, 10}, 7)
      .GlyphRef(false, {50, 10}, 8)  // never stored
      .GlyphRef(false, {70, 10}, 2000);  // beyond the table
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  std::vector<int> results;
  for (std::uint32_t i = 0; i < 4; ++i) {
    // Played in page order, as a reference depends on the glyph before it.
    RecordObject& o = *page.objects->Get(i);
    results.push_back(o.ops->play(o, page, *t.device));
  }
  EXPECT_EQ(results, (std::vector<int>{1, 1, 0, 0}));
  // First use carries number 1, the reference plays the stored cursor, marked sent.
  EXPECT_EQ(t.device->With("Glyph"), (std::vector<std::string>{"Glyph16 10,10 word=000001", "Glyph16 30,10 word=008001"}));
  // Both records share one stored glyph; the reference holds no copy.
  EXPECT_EQ(page.objects->Get(1)->glyph, page.objects->Get(0)->glyph);
}

// The device holds 500 glyphs and the page uses 501. The last one pushes out glyph 1, the longest
// unused, and takes over its number. Playing glyph 1 again then has to push out glyph 2.
TEST(PageRecords, FullCacheEvictsTheLeastRecentlyUsedGlyph) {
  PageBuilder b;
  // The id doubles as the x position, so each logged line shows which glyph it came from.
  for (std::uint16_t id = 1; id <= 501; ++id) b.Glyph(false, {id, 0}, MakeGlyph(id, 8, 1, Bytes(1, 0x80)));
  b.GlyphRef(false, {0, 0}, 1);  // evicted: sent again under a new number
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  for (std::uint32_t i = 0; i < 500; ++i) {
    RecordObject& o = *page.objects->Get(i);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  }
  // Filling the cache exactly to its limit must not release anything.
  EXPECT_TRUE(t.device->With("Release").empty());
  EXPECT_EQ(t.device->object_cache->InUse(), 500u);
  t.device->log.clear();
  RecordObject& next = *page.objects->Get(500);
  ASSERT_EQ(next.ops->play(next, page, *t.device), 1);
  // The release has to reach the device before the number is given to another glyph.
  EXPECT_EQ(t.device->log, (std::vector<std::string>{"Release 1", "Glyph16 501,0 word=000001"}));
  t.device->log.clear();
  RecordObject& again = *page.objects->Get(501);
  ASSERT_EQ(again.ops->play(again, page, *t.device), 1);
  // Glyph 1 returns as number 2. The word has no high bit, so the glyph is sent in full again and
  // not merely referred to.
  EXPECT_EQ(t.device->log, (std::vector<std::string>{"Release 2", "Glyph16 0,0 word=000002"}));
}

// Size here is a matter of width and height, not of bytes: the glyph 249 pixels wide takes just 32
// * 4 = 128 bytes but is not cached, while the one of 248 x 248 with 31 * 248 = 7688 bytes is. An
// uncached glyph carries the number 0.
TEST(PageRecords, GlyphsLargerThanTheDeviceObjectAreNeverCached) {
  PageBuilder b;
  const std::uint32_t w = 249, h = 4, bytes = (w + 7) / 8 * h;
  b.Glyph(false, {0, 0}, MakeGlyph(3, w, h, Bytes(bytes, 0xFF)))
      .GlyphRef(false, {5, 5}, 3)
      .Glyph(false, {9, 9}, MakeGlyph(4, 248, 248, Bytes(248 / 8 * 248, 0xFF)));
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  for (std::uint32_t i = 0; i < 3; ++i) {
    RecordObject& o = *page.objects->Get(i);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  }
  // The reference to the uncached glyph still draws, again with number 0, because the page keeps
  // the glyph even though the device does not.
  EXPECT_EQ(t.device->With("Glyph"), (std::vector<std::string>{"Glyph16 0,0 word=000000", "Glyph16 5,5 word=000000",
                                                               "Glyph16 9,9 word=000001"}));
  EXPECT_EQ(t.device->object_cache->InUse(), 1u);
}

// Two glyphs share id 5, so the second replaces the first. On the last pass the old one is no
// longer needed: its number is released and reused at once, and the reference after it gets the
// new glyph.
TEST(PageRecords, AReplacedGlyphTakesTheStoredPlaceOnTheLastPass) {
  PageBuilder b;
  b.Glyph(false, {0, 0}, MakeGlyph(5, 8, 1, Bytes(1, 0x80)))
      .Glyph(false, {1, 0}, MakeGlyph(5, 8, 2, Bytes(2, 0xC0)))
      .GlyphRef(false, {2, 0}, 5);
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  EXPECT_TRUE(page.objects->Get(1)->flags & kOfReplacement);
  // One band over the whole page that is also the last pass, the condition for giving up the old
  // glyph.
  t.Band(page, 0, 4800, true);
  for (std::uint32_t i = 0; i < 3; ++i) {
    RecordObject& o = *page.objects->Get(i);
    ASSERT_EQ(o.ops->play(o, page, *t.device), 1);
  }
  EXPECT_EQ(t.device->log, (std::vector<std::string>{"Glyph16 0,0 word=000001", "Release 1", "Glyph16 1,0 word=000001",
                                                     "Glyph16 2,0 word=008001"}));
}

TEST(PageRecords, APictureThatDoesNotFitFailsItsPage) {
  // Not a filled box in its place: the play fails (and with it the page),
  // the file error bit is set and the trace names the record.
  Bytes pic = TruePicture(4, 4);
  std::uint32_t huge = 0x10000;
  // Byte 20 of the picture head holds the size of its pixels. 65536 is far beyond the 4 rows of 12
  // bytes that are there.
  std::memcpy(pic.data() + 20, &huge, 4);  // pixel size beyond the record
  PageBuilder b;
  b.Image(Img({0, 0, 4, 4}, pic));
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);  // the trace channel of this test alone
  TestJob t;
  auto& page = t.Page(b);
  // Started before the list is built, so the message is caught whether it comes from building or
  // from playing.
  zel::test::TraceLines trace;
  ASSERT_TRUE(trace.Running());
  // Building succeeds: a bad picture is reported when it is played, unlike a bad record length,
  // which ends the walk.
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  RecordObject& o = *page.objects->Get(0);
  EXPECT_EQ(o.ops->play(o, page, *t.device), 0);
  EXPECT_TRUE(t.device->With("Image").empty());
  EXPECT_TRUE(t.job.error_bits & kErrFileOpen);
  bool traced = false;
  // Keeps an earlier match, as the trace may hold other lines too.
  for (const std::string& line : trace.Take()) traced = traced || line.find("Picture refused: in the record at") != std::string::npos;
  EXPECT_TRUE(traced);
}

// The counterpart to the test above: having no picture is normal, so the play succeeds, the device
// gets the place with no picture, and no error bit is set.
TEST(PageRecords, AnImageRecordWithoutAPictureFillsItsPlace) {
  PageBuilder b;
  PageBuilder::ImageSpec spec = Img({0, 0, 4, 4}, {});
  spec.source.reset();  // the record names no picture
  b.Image(spec);
  TestJob t;
  auto& page = t.Page(b);
  ASSERT_EQ(BuildObjectList(t.job, page), 1);
  RecordObject& o = *page.objects->Get(0);
  EXPECT_EQ(o.ops->play(o, page, *t.device), 1);
  EXPECT_EQ(t.device->With("Image"), (std::vector<std::string>{"Image16 [0,0,4,4] nopic"}));
  EXPECT_FALSE(t.job.error_bits & kErrFileOpen);
}

// A tall image is sent in slices, with the source cut in the same ratio as the destination. Here
// 1000 of 4000 lines are in the band, so 2000 of the 8000 source lines go along. An image that
// lies within the band, or whose cut source would be too small, is sent whole.
TEST(PageRecords, ImagesAreCutToTheBand) {
  struct Case {
    const char* name;
    Rect32 dest, source;
    std::int32_t band_top, band_bottom;
    std::string expect;
  };
  const Case cases[] = {
      {"first band", {0, 0, 2000, 4000}, {0, 0, 4000, 8000}, 0, 1000, "Image16 [0,0,2000,1000] src=[0,0,4000,2000]"},
      {"short image: uncut", {0, 0, 2000, 500}, {0, 0, 4000, 1000}, 0, 1000, "Image16 [0,0,2000,500] src=[0,0,4000,1000]"},
      {"cut source under the minimum: uncut", {0, 0, 2000, 4000}, {0, 0, 2000, 4000}, 0, 600,
       "Image16 [0,0,2000,4000] src=[0,0,2000,4000]"},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    b.Image(Img(c.dest, TruePicture(2, 2)));
    TestJob t(3000, 5000);
    auto& page = t.Page(b);
    t.Band(page, c.band_top, c.band_bottom);
    ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    RecordObject& o = *page.objects->Get(0);
    // Set after the list is built, so that the source can be thousands of lines high while the
    // stored picture is just 2 x 2.
    std::copy(&c.source.l, &c.source.l + 4, o.source);
    std::string seen;
    // The usual log leaves out the source rectangle, so this device writes its own text with it.
    class Spy : public test::RecordingDevice {
     public:
      std::string* out;
      int Image16(JobConContext&, Bytes r, const Image& i) override {
        *out = "Image16 " + test::Rect16(r + 4) + " src=[" + std::to_string(i.source[0]) + "," +
               std::to_string(i.source[1]) + "," + std::to_string(i.source[2]) + "," + std::to_string(i.source[3]) + "]";
        return 1;
      }
    } spy;
    spy.out = &seen;
    // The device is handed to the play directly and need not be in the job's output slot.
    ASSERT_EQ(o.ops->play(o, page, spy), 1) << c.name;
    EXPECT_EQ(seen, c.expect) << c.name;
    if (std::string(c.name) == "first band") {
      // The next band continues the source from the previous cut.
      t.Band(page, 1000, 2000);
      // Same object as before: it remembers where the last cut ended, so bands have to be played
      // from top to bottom without a gap for the source to join up at 2000.
      ASSERT_EQ(o.ops->play(o, page, spy), 1);
      EXPECT_EQ(seen, "Image16 [0,1000,2000,2000] src=[0,2000,4000,4000]");
    }
  }
}

// A page of 2000 x 2000 is spread over four sheets of 1000 x 1000. Tile 3 starts at 1000,1000, so
// the image lies at -1000 to 1000 on its sheet and is cut to 0 to 1000. Ten page units make one
// source unit, so the source starts at 100.
TEST(PageRecords, PosterImagesAreCutToTheirTile) {
  struct Case {
    const char* name;
    unsigned tile;
    Rect32 dest;
    std::string expect;  // empty: not drawn
  };
  const Case cases[] = {
      {"last tile cuts its left and top", 3, {0, 0, 2000, 2000}, "Image16 [0,0,1000,1000] src=[100,100,200,200]"},
      {"first tile cuts its right and bottom", 0, {0, 0, 2000, 2000}, "Image16 [0,0,1000,1000] src=[0,0,100,100]"},
      {"second tile", 1, {0, 0, 2000, 2000}, "Image16 [0,0,1000,1000] src=[100,0,200,100]"},
      {"on another tile: dropped", 3, {0, 0, 500, 500}, ""},
      {"inside the tile: uncut", 3, {1200, 1200, 1400, 1400}, "Image16 [200,200,400,400] src=[0,0,200,200]"},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    b.Image(Img(c.dest, TruePicture(2, 2)));
    TestJob t(1000, 1000);
    // Changed before Page is called, so the page's clip covers the whole poster and not one sheet.
    t.job.Set<std::uint32_t>(jr::kPageWidth, 2000);
    t.job.Set<std::uint32_t>(jr::kPageHeight, 2000);
    t.job.job_flags |= kJfPoster;
    t.job.poster_tiles = 4;
    auto& page = t.Page(b);
    page.tile = c.tile;
    // Two columns: tile 3 gives 3 % 2 = 1 and 3 / 2 = 1, so 1000,1000; tile 1 gives 1000,0.
    page.tile_offset[0] = static_cast<std::int32_t>(c.tile % 2 * 1000);
    page.tile_offset[1] = static_cast<std::int32_t>(c.tile / 2 * 1000);
    ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    RecordObject& o = *page.objects->Get(0);
    const std::int32_t src[4] = {0, 0, 200, 200};
    std::copy(src, src + 4, o.source);
    // Stays empty when nothing is drawn, which is how the dropped case is recognised; its play
    // still returns 1.
    std::string seen;
    class Spy : public test::RecordingDevice {
     public:
      std::string* out;
      int Image16(JobConContext&, Bytes r, const Image& i) override {
        *out = "Image16 " + test::Rect16(r + 4) + " src=[" + std::to_string(i.source[0]) + "," +
               std::to_string(i.source[1]) + "," + std::to_string(i.source[2]) + "," + std::to_string(i.source[3]) + "]";
        return 1;
      }
    } spy;
    spy.out = &seen;
    ASSERT_EQ(o.ops->play(o, page, spy), 1) << c.name;
    EXPECT_EQ(seen, c.expect) << c.name;
  }
}

// An image record may name a file only by a plain name beside the page's own file. Parent folders
// and absolute paths are refused, and a page held in memory has no folder to look in.
TEST(PageRecords, ImageFilesOnlyFromThePageFolder) {
  zel::test::MemoryRoot root(zel::test::kTestRootRoom);
  const auto folder = root.path() / "spool";
  std::filesystem::create_directories(folder);
  const Bytes pic = TruePicture(3, 3);
  // The stream is a temporary, so the file is closed and complete when this statement ends.
  std::ofstream(folder / "pic.bmp", std::ios::binary).write(reinterpret_cast<const char*>(pic.data()),
                                                            static_cast<std::streamsize>(pic.size()));
  // A valid picture too, so the refusal in those cases comes from where the file lies and not from
  // its being missing or broken.
  std::ofstream(root.path() / "outside.bmp", std::ios::binary).write(reinterpret_cast<const char*>(pic.data()),
                                                                     static_cast<std::streamsize>(pic.size()));
  struct Case {
    const char* name;
    bool file_page;
    std::string file;
    bool present;
  };
  const Case cases[] = {
      {"plain name beside the page", true, "pic.bmp", true},
      {"parent folder", true, "../outside.bmp", false},
      {"absolute path", true, (root.path() / "outside.bmp").string(), false},
      {"missing file", true, "none.bmp", false},
      {"memory page", false, "pic.bmp", false},
  };
  for (const Case& c : cases) {
    PageBuilder b;
    b.Image(ImgFile({0, 0, 3, 3}, c.file));
    TestJob t;
    auto& page = t.Page(b);
    if (c.file_page) {
      // Copied before the page's data is cleared; from then on the page is known by its path
      // alone.
      const Bytes bytes = page.data;
      page.data.clear();
      ASSERT_TRUE(WritePageFile(folder / "p0.spl", bytes));
      const std::string path = (folder / "p0.spl").string();
      page.path.assign(path.begin(), path.end());
    }
    // Opened anew for each case, so a message from one case is not counted for the next.
    zel::test::TraceLines trace;
    // A refused file does not stop the list from being built; the object is simply left without a
    // picture until its play fails.
    ASSERT_EQ(BuildObjectList(t.job, page), 1) << c.name;
    RecordObject& o = *page.objects->Get(0);
    EXPECT_EQ(o.picture.Present(), c.present) << c.name;
    // A refused file fails the page, and the trace names it.
    EXPECT_EQ(o.ops->play(o, page, *t.device), c.present ? 1 : 0) << c.name;
    // The error bit and the trace line have to appear exactly when the picture is refused, so the
    // accepted case also proves that both stay quiet.
    EXPECT_EQ((t.job.error_bits & kErrFileOpen) != 0, !c.present) << c.name;
    bool traced = false;
    for (const std::string& line : trace.Take()) traced = traced || line.find("Picture refused: " + c.file) != std::string::npos;
    EXPECT_EQ(traced, !c.present) << c.name;
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "pic.bmp"));  // read, not deleted
}

}  // namespace
}  // namespace zel::jc
