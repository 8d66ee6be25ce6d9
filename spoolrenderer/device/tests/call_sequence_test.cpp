// The drawing entries' calls of the rasterising module, exactly, over the
// recording module: caches, pen and brush selection, paths, graphic object
// kinds, clips, origin moves, glyphs and images.
#include <gtest/gtest.h>

#include <functional>

#include "spoolrenderer/device/tests/device_fixture.h"

namespace zel::dspl::test {
namespace {

using Lines = std::vector<std::string>;

// One drawing and the complete log it must leave. Each log line is the ordinal called, followed by
// its arguments.
struct Case {
  const char* name;
  JobShape shape;
  std::function<void(Draw&)> draw;
  Lines calls;
};

// A default job at another resolution, on which dash lengths and hatch cells depend.
JobShape At(std::uint16_t x, std::uint16_t y) {
  JobShape s;
  s.x_res = x, s.y_res = y;
  return s;
}

// The selection that every first stroke of a page sends after its dashes.
Lines StrokeSetup(const std::string& dashes, const std::string& width, const std::string& color) {
  // The order counts, as logs are compared line by line. Cap 1 and join 0 are what a pen without
  // cap or join bits sends.
  return {dashes, "1306 none 1", "1300 " + width, "1302 1", "1303 0", "1305 " + color + " 0"};
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Scans of 16-bit values {n, top, bottom, n x values, n}.
Rec ScanRec(const std::vector<std::vector<std::int16_t>>& scans) {
  Rec r(50, 0, 8);
  r.Put<std::uint16_t>(2, 5).Put<std::uint32_t>(4, static_cast<std::uint32_t>(scans.size()));
  std::size_t at = 8;
  for (const auto& s : scans) {
    // A scan is given as top, bottom and x values, so n is two less than its size. {1, 4, 10, 20}
    // is written as 2, 1, 4, 10, 20, 2.
    const auto n = static_cast<std::int16_t>(s.size() - 2);
    r.Put<std::int16_t>(at, n);
    for (std::size_t i = 0; i < s.size(); ++i) r.Put<std::int16_t>(at + 2 + 2 * i, s[i]);
    r.Put<std::int16_t>(at + 2 + 2 * s.size(), n);
    // Steps over the scan's own values and the count on either side of them: 12 bytes for a scan
    // of four values.
    at += 2 * (s.size() + 2);
  }
  return r;
}

// Every case gets a page of its own, so no cached colour, pen or open path carries over from the
// case before.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RecordedPage p = StartRecordedPage(c.shape);
    ASSERT_NE(p.device, nullptr) << c.name;
    Draw draw = DrawOn(*p.job);
    c.draw(draw);
    // The whole log is compared, so an extra call fails a case just as a missing one does.
    EXPECT_EQ(Recorder::Get().Lines(), c.calls) << c.name;
  }
}

TEST(DrawCalls, CachesPensAndBrushes) {
  const std::vector<Case> cases = {
      {"two fill rectangles of one colour send the colour once", JobShape{},
       [](Draw& d) {
         // The corners go out as origin and size. The second fill repeats neither the colour nor
         // the raster code, since both are unchanged.
         EXPECT_EQ(d.Fill(FillRect16(0, 0, 10, 10, 0x0000FF)), 1);
         EXPECT_EQ(d.Fill(FillRect16(20, 0, 30, 10, 0x0000FF)), 1);
         // An empty rectangle still answers 1, and its new colour is not sent either.
         EXPECT_EQ(d.Fill(FillRect16(20, 0, 20, 10, 0x00FF00)), 1);  // no width: nothing
       },
       {"1306 none 1", "1305 0000FF 0", "1211 0 0 10 10", "1308 F0", "1601 1", "1211 20 0 10 10", "1601 1"}},
      {"user dashes 1, 2 at 720 dpi are sent as 10, 20", At(720, 720),
       [](Draw& d) {
         // Style 7 brings its own dash lengths, multiplied by 10 here. The pen width of 1 goes out
         // as 0, while wider pens keep their number.
         d.Pen(PenRec(7, 1, 0x000000, {1, 2}));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         EXPECT_EQ(d.End(0x04), 1);
       },
       Join({{"1202 0 0", "1204 100,0"}, StrokeSetup("1301 [10 20] 0", "0", "000000"), {"1308 F0", "1600"}})},
      {"user dashes already in device pixels are sent as they are", At(720, 720),
       [](Draw& d) {
         // Bit 0x10 in the style switches the scaling of the lengths off.
         d.Pen(PenRec(7 | 0x10, 1, 0x000000, {1, 2}));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         d.End(0x04);
       },
       Join({{"1202 0 0", "1204 100,0"}, StrokeSetup("1301 [1 2] 0", "0", "000000"), {"1308 F0", "1600"}})},
      {"a dashed pen of width 3 at 720 dpi sends 93, 33", At(720, 720),
       [](Draw& d) {
         d.Rop(RopRec(13, 11));  // transparent background: no gap pass
         // The width is added to both lengths: 90 + 3 and 30 + 3. Width 5 in a later case gives 95
         // and 35 in the same way.
         d.Pen(PenRec(1, 3, 0x0000FF));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         d.End(0x04);
       },
       Join({{"1202 0 0", "1204 100,0"}, StrokeSetup("1301 [93 33] 0", "3", "0000FF"), {"1308 F0", "1600"}})},
      {"an opaque background draws the gaps first", At(720, 720),
       [](Draw& d) {
         // The gaps are stroked in the background colour with a leading zero dash, which turns
         // dash and gap around. Call 1218 keeps the path over that first stroke so that the second
         // one, in the pen's own colour, can use it again.
         d.Pen(PenRec(1, 3, 0x0000FF, {}, 10, 0x00FF00));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         d.End(0x04);
       },
       Join({{"1202 0 0", "1204 100,0"},
             StrokeSetup("1301 [0 93 33 0] 0", "3", "00FF00"),
             {"1308 F0", "1218", "1600", "1301 [93 33] 0", "1305 0000FF 0", "1600"}})},
      {"dashes below 360 dpi, dots, square caps, miter joins", At(300, 300),
       [](Draw& d) {
         d.Rop(RopRec(13, 11));
         // Bits 0x0100 and 0x2000 choose the square cap and the miter join. The miter limit of 4
         // then needs call 1304, which the other joins here do without.
         d.Pen(PenRec(2 | 0x0100 | 0x2000, 2, 0x000000, {}, 4));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         d.End(0x04);
       },
       {"1202 0 0", "1204 100,0", "1301 [17 17] 0", "1306 none 1", "1300 2", "1302 2", "1303 2", "1304 4",
        "1305 000000 0", "1308 F0", "1600"}},
      {"a dashed pen of a new width sends its longer dashes", At(720, 720),
       [](Draw& d) {
         d.Rop(RopRec(13, 11));
         d.Pen(PenRec(1, 3, 0x0000FF));
         // Outside a path the object's own flag 0x04 strokes it at once.
         d.Object(Shape(18, 0x04, {0, 0, 100, 0}));
         // The same pen again: just the path and the stroke are sent.
         d.Pen(PenRec(1, 3, 0x0000FF));
         d.Object(Shape(18, 0x04, {0, 0, 100, 0}));
         // A new width changes the dashes as well, so both go out; cap, join and colour stay
         // cached.
         d.Pen(PenRec(1, 5, 0x0000FF));
         d.Object(Shape(18, 0x04, {0, 0, 100, 0}));
       },
       Join({{"1202 0 0", "1204 100,0"},
             StrokeSetup("1301 [93 33] 0", "3", "0000FF"),
             {"1308 F0", "1600", "1202 0 0", "1204 100,0", "1600", "1202 0 0", "1204 100,0", "1301 [95 35] 0",
              "1300 5", "1600"}})},
      {"fill and stroke keep the path for the stroke", JobShape{},
       [](Draw& d) {
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 5, 5}));
         // 0x0C is fill 0x08 and stroke 0x04 together. The fill would use the path up, so 1218 has
         // to come before it, and the pen's settings follow between the fill and the stroke.
         EXPECT_EQ(d.End(0x0C), 1);
       },
       {"1211 0 0 5 5", "1306 none 1", "1305 000000 0", "1305 FFFFFF 1", "1218", "1308 F0", "1601 1", "1301 [] 0",
        "1300 0", "1302 1", "1303 0", "1600"}},
      {"flag 0x20 strokes with the pen and the brush", JobShape{},
       [](Draw& d) {
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 5, 5}));
         // One call of 1600 draws here, and there is no 1601: the brush adds its second colour to
         // the pen's set-up but no fill of its own.
         EXPECT_EQ(d.End(0x20), 1);
       },
       Join({{"1211 0 0 5 5"}, StrokeSetup("1301 [] 0", "0", "000000"), {"1305 FFFFFF 1", "1308 F0", "1600"}})},
      {"a pen of style 5 draws nothing and the path is discarded", JobShape{},
       [](Draw& d) {
         d.Pen(PenRec(5, 1, 0));
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 100, 0}));
         // The path is already in the module when the pen turns out to draw nothing, so it has to
         // be thrown away with 1200 or it would stay open.
         d.End(0x04);
       },
       {"1202 0 0", "1204 100,0", "1200"}},
      {"a hatched brush of index 1 at 720 dpi is a 32 x 32 cell", At(720, 720),
       [](Draw& d) {
         d.Brush(BrushRec(2, 1, 0x0000FF));
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 50, 40}));
         d.End(0x08);
         const Bytes cell = Recorder::Get().BytesOf(1306);
         // A row of 32 one-bit pixels takes 4 bytes, the rb=4 of the log, so the cell has 128
         // bytes. The assert keeps the loop below inside them.
         ASSERT_EQ(cell.size(), 32u * 4);
         // Hatch 1 is vertical, so all rows of the cell are alike.
         for (int y = 0; y < 32; ++y) EXPECT_EQ(Bytes(cell.begin() + 4 * y, cell.begin() + 4 * y + 4),
                                               (Bytes{0x00, 0x03, 0xC0, 0x00})) << y;
       },
       {"1211 0 0 50 40", "1306 32x32x1 rb=4 1", "1305 0000FF 0", "1305 FFFFFF 1", "1308 F0", "1601 1"}},
      {"a hatched brush at 540 x 540 dpi is the 24 x 24 cell", At(540, 540),
       [](Draw& d) {
         d.Brush(BrushRec(2, 1, 0x0000FF));
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 50, 40}));
         // Flag 0x01 turns the argument of call 1601 from 1 to 0.
         d.End(0x08 | 0x01);
         const Bytes cell = Recorder::Get().BytesOf(1306);
         // A row of 24 one-bit pixels takes 3 bytes, without padding to 4.
         ASSERT_EQ(cell.size(), 24u * 3);
         EXPECT_EQ(Bytes(cell.begin(), cell.begin() + 3), (Bytes{0x00, 0x38, 0x00}));
       },
       {"1211 0 0 50 40", "1306 24x24x1 rb=3 1", "1305 0000FF 0", "1305 FFFFFF 1", "1308 F0", "1601 0"}},
      {"a hatch above 5 is solid; a hollow brush fills nothing", JobShape{},
       [](Draw& d) {
         // Index 9 is above the last hatch, so no cell is sent and the brush colour fills solid.
         d.Brush(BrushRec(2, 9, 0x00FF00));
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 5, 5}));
         d.End(0x08);
         // Brush style 1 is hollow: its path is discarded with 1200, as for the pen that draws
         // nothing.
         d.Brush(BrushRec(1, 0, 0x00FF00));
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 5, 5}));
         d.End(0x08);
       },
       {"1211 0 0 5 5", "1306 none 1", "1305 00FF00 0", "1305 FFFFFF 1", "1308 F0", "1601 1", "1211 0 0 5 5",
        "1200"}},
      {"a one-bit pattern brush takes its colours from its palette", JobShape{},
       [](Draw& d) {
         // The two rows are stored bottom up with 3 padding bytes each. The module gets them top
         // down and packed to one byte a row.
         const Bytes pattern = Picture(0, 0, 8, 2, 4, {0x00102030, 0x00405060}, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0});
         // The brush's own colour is not used. Palette entry 1 becomes colour 0 and entry 0
         // becomes colour 1, with red and blue exchanged: 0x405060 is sent as 605040.
         d.Brush(BrushRec(3, 0, 0x0000FF, pattern));
         d.Begin();
         d.Object(Shape(6, 0, {0, 0, 5, 5}));
         d.Rop(RopRec(13, 11));  // solid flag forced on all the same
         d.End(0x08);
         EXPECT_EQ(Recorder::Get().BytesOf(1306), (Bytes{0x0F, 0xF0}));  // rows top down
       },
       {"1211 0 0 5 5", "1306 8x2x1 rb=1 1", "1305 605040 0", "1305 302010 1", "1308 F0", "1601 1"}},
  };
  RunCases(cases);
}

TEST(DrawCalls, RasterCodes) {
  struct RopCase {
    unsigned code;
    const char* sent;
  };
  // Codes 1 to 16 are the binary raster operations. 0 and 17 lie outside them and are taken like
  // 13, plain copy.
  for (const RopCase& c : {RopCase{13, "1308 F0"}, RopCase{0, "1308 F0"}, RopCase{17, "1308 F0"},
                           RopCase{7, "1308 5A"}, RopCase{1, "1308 00"}, RopCase{16, "1308 FF"}}) {
    RecordedPage p = StartRecordedPage(JobShape{});
    Draw d = DrawOn(*p.job);
    d.Rop(RopRec(static_cast<std::uint8_t>(c.code), static_cast<std::uint8_t>(c.code)));
    EXPECT_EQ(p.device->draw.fg_rop, TernaryOfBinary(c.code));
    d.Begin();
    d.Object(Shape(6, 0, {0, 0, 5, 5}));
    // Clears the log after the path has been built, so that what remains comes from End alone.
    Recorder::Get().Clear();
    d.End(0x08);
    const Lines lines = Recorder::Get().Lines();
    // Pattern, two colours, raster code and fill make five calls, which puts the raster code at
    // index 3.
    ASSERT_EQ(lines.size(), 5u) << c.code;
    EXPECT_EQ(lines[3], c.sent) << c.code;
  }
}

TEST(DrawCalls, ClipsAndOrigin) {
  const std::vector<Case> cases = {
      {"a clip of all zeros sends nothing; the same clip twice once", JobShape{},
       [](Draw& d) {
         // All zeros means no clip to set, which still counts as success.
         EXPECT_EQ(d.Clip(ClipRec16(true, 0, 0, 0, 0)), 1);
         EXPECT_EQ(d.Clip(ClipRec16(true, 10, 10, 50, 60)), 1);
         EXPECT_EQ(d.Clip(ClipRec16(true, 10, 10, 50, 60)), 1);
         // An empty clip that is not all zeros has to reach the module. It goes as a closed path
         // of a single point, because 1211 is not used for a rectangle without width.
         EXPECT_EQ(d.Clip(ClipRec16(true, 10, 10, 10, 60)), 1);
       },
       {"1211 10 10 40 50", "1500 0", "1201 10 10", "1203 10,10", "1210", "1500 0"}},
      {"a path clip saves the state; a clip reset goes back to it", JobShape{},
       [](Draw& d) {
         d.Begin();
         d.Object(Shape(20, 0, {0, 0, 10, 0, 10, 10}));
         EXPECT_EQ(d.End(0x00), 1);
         // The reset takes the saved state back with 1503 and saves it again at once with 1502, so
         // there is still one to go back to next time.
         EXPECT_EQ(d.Clip(ClipRec16(false, 0, 0, 0, 0)), 1);
         d.Begin();
         d.Object(Shape(20, 0, {0, 0, 10, 0, 10, 10}));
         // A new path clip drops the older saved state before it sets its own, so saved states do
         // not pile up. Flag 0x01 makes the argument of 1500 a 0 instead of a 1.
         EXPECT_EQ(d.End(0x01), 1);
       },
       {"1202 0 0", "1204 10,0 10,10", "1210", "1500 1", "1502", "1503", "1502", "1202 0 0", "1204 10,0 10,10",
        "1210", "1503", "1500 0", "1502"}},
      {"a move of the origin goes through the page matrix", [] {
         // A lambda called on the spot, as the shape needs a field set within the initialiser.
         JobShape s;
         s.layout_flags = 0x10;  // direction 2
         return s;
       }(),
       [](Draw& d) {
         // Direction 2 turns both axes round, so the move is sent with its signs reversed.
         EXPECT_EQ(d.Origin(100, 50), 1);
         // The origin is given as an absolute position but sent as the difference from the last
         // one: 110 - 100 is 10, reversed to -10.
         EXPECT_EQ(d.Origin(110, 50), 1);
       },
       {"1401 -100 -50", "1401 -10 0"}},
  };
  RunCases(cases);
}

TEST(DrawCalls, AMoveOfTheOriginResetsTheDrawingState) {
  RecordedPage p = StartRecordedPage(JobShape{});
  Draw d = DrawOn(*p.job);
  // Pen, brush, text colour and raster codes are all moved off their defaults first, so that the
  // reset is visible in each of them.
  d.Pen(PenRec(1, 5, 0x0000FF));
  d.Brush(BrushRec(2, 3, 0x00FF00));
  d.Text(TextColorRec(0x123456));
  d.Rop(RopRec(7, 7));
  d.Begin();
  d.Object(Shape(6, 0, {0, 0, 5, 5}));
  d.End(0x00);  // a clip: one saved state
  Recorder::Get().Clear();
  ASSERT_EQ(d.Origin(10, 20), 1);
  // The state saved by the path clip is taken back before the move is sent.
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1503", "1401 10 20"}));
  const DrawState& s = p.device->draw;
  EXPECT_EQ(s.pen.style, 0);
  EXPECT_EQ(s.pen.width, 1);
  EXPECT_EQ(s.pen.color, 0u);
  EXPECT_EQ(s.brush.style, 0);
  EXPECT_EQ(s.brush.color, 0u);
  EXPECT_EQ(s.text_color, 0u);
  // Code 13 stands in both bytes, foreground and background, which is why both ternary codes below
  // are F0.
  EXPECT_EQ(s.raster_word, 0x0D0D);
  EXPECT_EQ(s.fg_rop, 0xF0);
  EXPECT_EQ(s.bg_rop, 0xF0);
  EXPECT_EQ(s.clip_kind, 3);
  // The module's caches outlive the move: the same colour goes once.
  Recorder::Get().Clear();
  d.Text(TextColorRec(0x123456));
  d.Glyph(0, 0, Glyph16(0, 8, 1, {0xFF}));
  // Sets the colour the module already has, so the second glyph goes out alone.
  d.Text(TextColorRec(0x123456));
  d.Glyph(0, 0, Glyph16(0, 8, 1, {0xFF}));
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1306 none 1", "1305 123456 0", "1701 8 1 1 0 0", "1701 8 1 1 0 0"}));
}

TEST(DrawCalls, Glyphs) {
  const std::vector<Case> cases = {
      {"glyphs with an object word, no height or short rows draw nothing", JobShape{},
       [](Draw& d) {
         // The first value is the object word: anything but 0 means no bitmap to draw, yet the
         // call succeeds.
         EXPECT_EQ(d.Glyph(10, 20, Glyph16(5, 8, 2, {0xFF, 0x81})), 1);
         EXPECT_EQ(d.Glyph(10, 20, Glyph16(0, 8, 0, {0xFF, 0x81})), 1);
         // Two rows of 16 pixels need 4 bytes and the glyph brings 2, so it is skipped and not
         // read past its end.
         EXPECT_EQ(d.Glyph(10, 20, Glyph16(0, 16, 2, {0xFF, 0x81})), 1);
         // The one glyph that is drawn, and the first that needs the text colour; the skipped ones
         // did not even send that.
         EXPECT_EQ(d.Glyph(10, 20, Glyph16(0, 8, 2, {0xFF, 0x81})), 1);
         EXPECT_EQ(Recorder::Get().BytesOf(1701), (Bytes{0xFF, 0x81}));
       },
       {"1306 none 1", "1305 000000 0", "1701 8 2 1 10 20"}},
  };
  RunCases(cases);
  // The 32-bit form.
  RecordedPage p = StartRecordedPage(JobShape{});
  Rec r(36, 0, 16);
  // The x position does not fit in 16 bits, which the short form could not carry.
  r.Put<std::int32_t>(8, 70000).Put<std::int32_t>(12, -5);
  Bytes g(16, 0);
  // Object word 0, then 4 data bytes for a glyph 12 wide and 2 high: 12 pixels take 2 bytes a row,
  // and 2 rows make 4.
  const std::uint32_t f[4] = {0, 4, 12, 2};
  std::memcpy(g.data(), f, 16);
  g.insert(g.end(), {0xFF, 0xF0, 0x81, 0x10});
  EXPECT_EQ(p.device->entries.glyph32(p.job.get(), r.data(), g.data(), nullptr), 1);
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1306 none 1", "1305 000000 0", "1701 12 2 2 70000 -5"}));
}

TEST(DrawCalls, GraphicObjectKinds) {
  const std::vector<Case> cases = {
      {"poly-lines join, Béziers continue, figures close", JobShape{},
       [](Draw& d) {
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 10, 0, 10, 10}));
         // Starts where the last line ended, so no new move is sent and the figure goes on.
         d.Object(Shape(18, 0, {10, 10, 20, 20}));
         d.Object(Shape(1, 0, {20, 20, 30, 30, 40, 30, 50, 20}));
         // The first point is not the current one, so a line leads to it. The next three make a
         // curve, and the fifth, too few for another, becomes a line.
         d.Object(Shape(1, 0, {60, 20, 70, 30, 80, 30, 90, 20, 95, 25}));
         // The leftover point equals the curve's end, so no line is sent for it.
         d.Object(Shape(1, 0, {95, 25, 96, 26, 97, 27, 98, 28, 98, 28}));
         d.Object(Shape(20, 0, {0, 0, 5, 0, 5, 5}));
         // Flag 0x10 closes a poly-line that would otherwise stay open.
         d.Object(Shape(18, 0x10, {1, 1, 2, 2}));
       },
       {"1202 0 0", "1204 10,0 10,10", "1204 20,20", "1208 30,30 40,30 50,20", "1204 60,20",
        "1208 70,30 80,30 90,20", "1204 95,25", "1208 96,26 97,27 98,28", "1202 0 0", "1204 5,0 5,5", "1210", "1204 1,1 2,2", "1210"}},
      {"32-bit points, poly-figures, rectangles, shapes", JobShape{},
       [](Draw& d) {
         d.Begin();
         // Flag 0x80 marks 32-bit points, which go through calls 1201 and 1203 in place of 1202
         // and 1204.
         d.Object(Shape(18, 0x80, {70000, 0, 70010, 5}));
         Rec figures(50, 0, 8);
         figures.Put<std::uint16_t>(2, 16404).Put<std::uint32_t>(4, 2);
         // The point counts of the two figures, 3 and 2, stand before the points. Each figure
         // starts with a move of its own, and a single close follows the last.
         figures.Put<std::uint32_t>(8, 3).Put<std::uint32_t>(12, 2);
         const std::int16_t pts[10] = {0, 0, 4, 0, 4, 4, 8, 8, 9, 9};
         for (int i = 0; i < 10; ++i) figures.Put<std::int16_t>(16 + 2 * i, pts[i]);
         d.Object(figures);
         // Three rectangles, of which one is drawn: the second has no width and the third has its
         // right edge left of its left edge.
         d.Object(Shape(6, 0, {0, 0, 10, 20, 5, 5, 5, 9, 9, 3, 2, 1}));
         // The corner ellipse is given by its full size, 20 by 10, and sent as radii 10 and 5.
         d.Object(Shape(72, 0, {0, 0, 100, 50, 20, 10}));
         // Without a corner width the corners are square, so a plain rectangle is sent.
         d.Object(Shape(72, 0, {0, 0, 100, 50, 0, 10}));
         d.Object(Shape(7, 0, {0, 0, 10, 10}));
         // The same box and end points in three kinds, each with a module call of its own: 1209,
         // 1214 and 1215.
         d.Object(Shape(3, 0, {0, 0, 10, 10, 10, 5, 5, 0}));
         d.Object(Shape(23, 0, {0, 0, 10, 10, 10, 5, 5, 0}));
         d.Object(Shape(39, 0, {0, 0, 10, 10, 10, 5, 5, 0}));
         // The first point gives just the row, and the pairs after it are spans from x to x. 2 to
         // 6 and 10 to 12 become boxes one line high, 9 to 9 is empty and dropped. The numbers
         // after the points are their types: 6 move, 2 line, 3 line and close.
         d.Object(Shape(4, 0, {0, 7, 2, 6, 9, 9, 10, 12}));  // one scan line at y 7
         d.Object(ScanRec({{1, 4, 10, 20}, {4, 5}}));             // scans of rows 1-4, then none
       },
       {"1201 70000 0", "1203 70010,5", "1202 0 0", "1204 4,0 4,4", "1202 8 8", "1204 9,9", "1210",
        "1211 0 0 10 20", "1212 0 0 100 50 10 5", "1211 0 0 100 50", "1213 0 0 10 10", "1209 0 0 10 10 10 5 5 0",
        "1214 0 0 10 10 10 5 5 0", "1215 0 0 10 10 10 5 5 0",
        "1217 2,7 6,7 6,8 2,8 10,7 12,7 12,8 10,8 6 2 2 3 6 2 2 3", "1217 10,1 20,1 20,4 10,4 6 2 2 3"}},
      {"outside a path each object is drawn with its flags", JobShape{},
       [](Draw& d) {
         d.Object(Shape(20, 0x08, {0, 0, 5, 0, 5, 5}));
         // Kind 22 is sent like kind 20 but filled with argument 0 instead of 1. The brush is
         // unchanged and not sent again.
         d.Object(Shape(22, 0x08, {0, 0, 5, 0, 5, 5}));
         // The line runs down and back to its start. With no draw flag set the path must still be
         // removed, hence the 1200.
         d.Object(Shape(6, 0x00, {0, 0, 0, 7}));  // no width: a line, discarded
         d.Object(Shape(256, 0, {3, 4}));
       },
       {"1202 0 0", "1204 5,0 5,5", "1210", "1306 none 1", "1305 000000 0", "1305 FFFFFF 1", "1308 F0", "1601 1",
        "1202 0 0", "1204 5,0 5,5", "1210", "1601 0", "1201 0 0", "1203 0,7 0,0", "1200", "1602 3 4"}},
      {"an object group draws its path once at its end", JobShape{},
       [](Draw& d) {
         // Between kinds 80 and 81 the objects just add to one path. The polygon's own 0x08 draws
         // nothing by itself; the end of the group sends a single 1600 for all of it.
         d.Object(Shape(80, 0x08, {}));
         d.Object(Shape(20, 0x08, {0, 0, 5, 0, 5, 5}));
         d.Object(Shape(81, 0, {}));
         // A group without objects has no path in the module, so there is nothing to draw or to
         // discard.
         d.Object(Shape(80, 0x08, {}));
         d.Object(Shape(81, 0, {}));  // nothing drawn in it
       },
       {"1202 0 0", "1204 5,0 5,5", "1210", "1306 none 1", "1305 000000 0", "1305 FFFFFF 1", "1301 [] 0", "1300 0",
        "1308 F0", "1600"}},
      {"a path begun while one is open discards it", JobShape{},
       [](Draw& d) {
         d.Begin();
         d.Object(Shape(18, 0, {0, 0, 1, 1}));
         // The discard comes before the new points; otherwise the old line would be drawn as part
         // of the new path.
         d.Begin(0x40);
         d.Object(Shape(18, 0, {2, 2, 3, 3}));
       },
       {"1202 0 0", "1204 1,1", "1200", "1202 2 2", "1204 3,3"}},
  };
  RunCases(cases);
}

TEST(DrawCalls, AFailedCallLeavesTheCachesAsTheyWere) {
  RecordedPage p = StartRecordedPage(JobShape{});
  Draw d = DrawOn(*p.job);
  Recorder::Get().FailAt(1305);
  // The pattern call before the colour succeeds, and it alone is remembered.
  EXPECT_EQ(d.Fill(FillRect16(0, 0, 10, 10, 0x0000FF)), 0);
  Recorder::Get().FailAt(0);
  Recorder::Get().Clear();
  // The retry starts at the colour: a failed value must not count as sent, or this fill would use
  // the wrong colour.
  EXPECT_EQ(d.Fill(FillRect16(0, 0, 10, 10, 0x0000FF)), 1);
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1305 0000FF 0", "1211 0 0 10 10", "1308 F0", "1601 1"}));
  // A band sends everything again.
  std::int32_t r[4];
  // A new band empties the caches, so the fill after it sends even the pattern setting once more.
  ASSERT_NE(p.job->outputs[1]->NextBand(*p.job, r, 0), 0);
  Recorder::Get().Clear();
  EXPECT_EQ(d.Fill(FillRect16(0, 0, 10, 10, 0x0000FF)), 1);
  EXPECT_EQ(Recorder::Get().Lines(),
            (Lines{"1306 none 1", "1305 0000FF 0", "1211 0 0 10 10", "1308 F0", "1601 1"}));
}

TEST(DrawCalls, ImagesOfEveryKind) {
  struct ImageCase {
    const char* name;
    Bytes picture;
    std::vector<std::int16_t> source;  // empty: the whole picture
    const char* palette;              // "" none
    const char* image;
    Bytes rows;
  };
  // 4 x 2 pictures, rows bottom up.
  const std::vector<std::uint32_t> pal2 = {0x000000, 0xFFFFFF};
  // In the one-bit case the source starts at column 3, so the bits of each row move left by three:
  // AB C0 becomes 5E, 12 30 becomes 91. In the four-bit case the top row is the one stored last,
  // 56 78, and columns 1 to 3 of it pack to 67 80. The grey source is cut to columns 2 and 3 of
  // both rows. Pixels of 24 bits are widened to four bytes with a zero at the end.
  const std::vector<ImageCase> cases = {
      {"one bit, re-aligned to the source's left edge", Picture(0, 0, 12, 2, 4, pal2, {0xAB, 0xC0, 0, 0, 0x12, 0x30, 0, 0}),
       {3, 0, 11, 2}, "1702 2", "1700 8 2 1 1 0 0 8 4", {0x5E, 0x91}},
      {"four bits", Picture(1, 0, 4, 2, 4, std::vector<std::uint32_t>(16, 7), {0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0}),
       {1, 0, 4, 1}, "1702 16", "1700 3 1 2 4 0 0 8 4", {0x67, 0x80}},
      {"eight bits with palette", Picture(2, 0, 4, -2, 4, std::vector<std::uint32_t>(256, 1), {1, 2, 3, 4, 5, 6, 7, 8}),
       {}, "1702 256", "1700 4 -2 4 8 0 0 8 4", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"eight-bit grey, cut to the picture", Picture(3, 0, 4, 2, 4, {}, {1, 2, 3, 4, 5, 6, 7, 8}), {2, -3, 90, 90}, "",
       "1700 2 2 2 255 0 0 8 4", {3, 4, 7, 8}},
      {"24 bits blue, green, red", Picture(5, 0, 2, 1, 8, {}, {1, 2, 3, 4, 5, 6, 0, 0}), {}, "",
       "1700 2 1 8 24 0 0 8 4", {3, 2, 1, 0, 6, 5, 4, 0}},
      {"24 bits red, green, blue", Picture(6, 0, 2, 1, 8, {}, {1, 2, 3, 4, 5, 6, 0, 0}), {}, "",
       "1700 2 1 8 24 0 0 8 4", {1, 2, 3, 0, 4, 5, 6, 0}},
  };
  for (const ImageCase& c : cases) {
    RecordedPage p = StartRecordedPage(JobShape{});
    Draw d = DrawOn(*p.job);
    // No source rectangle is passed as null, which stands for the whole picture.
    const void* source = c.source.empty() ? nullptr : c.source.data();
    EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xAA, 0, 0, 8, 4), c.picture, source), 1) << c.name;
    // The background code 0xAA in the record turns the last argument of 1306 to 0, and no second
    // colour is sent.
    Lines expect = {"1306 none 0", "1305 000000 0"};
    // Pictures with a palette send its size before the raster code; grey and 24-bit ones have
    // none.
    if (c.palette[0] != 0) expect.push_back(c.palette);
    expect.push_back("1308 CC");
    expect.push_back(c.image);
    EXPECT_EQ(Recorder::Get().Lines(), expect) << c.name;
    EXPECT_EQ(Recorder::Get().BytesOf(1700), c.rows) << c.name;
  }
}

TEST(DrawCalls, ImagesWithoutPicturesAndRefusedPictures) {
  RecordedPage p = StartRecordedPage(JobShape{});
  Draw d = DrawOn(*p.job);
  // Without a picture the call fills the target with the brush. The corners 1, 2 and 11, 22 go out
  // as a size of 10 by 20.
  EXPECT_EQ(d.Image(ImageRec16(0xF0, 0xCC, 1, 2, 11, 22), {}), 1);
  EXPECT_EQ(Recorder::Get().Lines(),
            (Lines{"1306 none 1", "1305 000000 0", "1305 FFFFFF 1", "1211 1 2 10 20", "1308 F0", "1601 1"}));
  d.Brush(BrushRec(1, 0, 0));
  Recorder::Get().Clear();
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 1, 2, 11, 22), {}), 1);  // hollow: nothing
  // Code 0x00 does not depend on the brush, so a hollow one does not stop it.
  EXPECT_EQ(d.Image(ImageRec16(0x00, 0xCC, 1, 2, 11, 22), {}), 1);  // blackness fills all the same
  EXPECT_EQ(Recorder::Get().Lines(), (Lines{"1211 1 2 10 20", "1308 00", "1601 1"}));
  // Goes back to a solid brush, so that the hollow one cannot be why the images below draw
  // nothing.
  d.Brush(BrushRec(0, 0, 0));
  // Kinds the device takes no rows of, rows beyond the data, a source
  // rectangle outside the picture.
  Recorder::Get().Clear();
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 8, 4), Picture(4, 0, 2, 1, 4, {}, {1, 2, 3, 4})), 0);
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 8, 4), Picture(7, 0, 1, 1, 4, {}, {1, 2, 3, 4})), 0);
  // Two rows of 8 bytes need 16, and the picture holds 8.
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 8, 4), Picture(6, 0, 2, 2, 8, {}, {1, 2, 3, 4, 5, 6, 0, 0})), 0);
  // Differs from the 24-bit picture accepted elsewhere in its second value alone, 1 instead of 0,
  // and that is enough to refuse it.
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 8, 4), Picture(6, 1, 2, 1, 8, {}, {1, 2, 3, 4, 5, 6, 0, 0})), 0);
  // The source starts at column 5 of a picture 2 wide. Nothing is left after the cut, which counts
  // as success, unlike the refusals above.
  const std::int16_t outside[4] = {5, 0, 9, 1};
  EXPECT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 0, 0, 8, 4), Picture(6, 0, 2, 1, 8, {}, {1, 2, 3, 4, 5, 6, 0, 0}), outside),
            1);
  for (const std::string& line : Recorder::Get().Lines()) EXPECT_NE(line.substr(0, 4), "1700") << line;
}

}  // namespace
}  // namespace zel::dspl::test

namespace zel::dspl::test {
namespace {

TEST(DrawCalls, RecordsWithWideCoordinates) {
  RecordedPage p = StartRecordedPage(JobShape{});
  Rec fill(34, 0, 28);
  // Corners -5, 70000 and 95, 70010 make a rectangle of 100 by 10; neither 70000 nor 70010 fits in
  // 16 bits.
  fill.Put<std::int32_t>(4, -5).Put<std::int32_t>(8, 70000).Put<std::int32_t>(12, 95).Put<std::int32_t>(16, 70010);
  fill.Put<std::uint32_t>(20, 0x00FF00);
  EXPECT_EQ(p.device->entries.fill_rect32(p.job.get(), fill.data(), nullptr, nullptr, nullptr, nullptr), 1);
  Rec image(66, 0, 20);
  // The foreground and background raster codes are single bytes at 2 and 3 of the record.
  image.b[2] = 0xCC, image.b[3] = 0xCC;
  image.Put<std::int32_t>(4, 100000).Put<std::int32_t>(8, 0).Put<std::int32_t>(12, 100002).Put<std::int32_t>(16, 1);
  // Columns 1 and 2 of the four, so the bytes 4 to 9 are sent, as two pixels of four bytes each.
  const std::int32_t source[4] = {1, 0, 3, 1};
  const Bytes picture = Picture(6, 0, 4, 1, 12, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  EXPECT_EQ(p.device->entries.image32(p.job.get(), image.data(), picture.data(), source, nullptr, nullptr), 1);
  EXPECT_EQ(Recorder::Get().Lines(),
            (std::vector<std::string>{"1306 none 1", "1305 00FF00 0", "1211 -5 70000 100 10", "1308 F0", "1601 1",
                                      "1305 000000 0", "1305 FFFFFF 1", "1308 CC", "1700 2 1 8 24 100000 0 2 1"}));
  EXPECT_EQ(Recorder::Get().BytesOf(1700), (Bytes{4, 5, 6, 0, 7, 8, 9, 0}));
  // The page-area hook answers 1 for a context, every entry 0 without one.
  const std::int32_t point[2] = {0, 0};
  EXPECT_EQ(p.device->entries.page_area(p.job.get(), point, 0, nullptr), 1);
  EXPECT_EQ(p.device->entries.page_area(nullptr, point, 0, nullptr), 0);
  EXPECT_EQ(p.device->entries.fill_rect32(nullptr, fill.data(), nullptr, nullptr, nullptr, nullptr), 0);
  // Without a context an entry answers 0 even when its record is good.
  EXPECT_EQ(p.device->entries.set_pen(nullptr, PenRec(0, 1, 0).data(), nullptr), 0);
}

}  // namespace
}  // namespace zel::dspl::test

namespace zel::dspl::test {
namespace {

// An unscaled picture of 4 x 200 rows (top down, row y holds y) at (10, 30)
// of a page moved to (0, 20), in 64-line bands: only the rows the band shows
// (one more on each side) are copied; a band that misses it copies none.
TEST(DrawCalls, UnscaledImagesAreCopiedOnlyWhereTheBandShowsThem) {
  JobShape shape;
  shape.width = 100, shape.height = 300;
  shape.job_flags = jc::kJfBanded;
  shape.output_options = 0;
  RecordedPage p = StartRecordedPage(shape);
  ASSERT_NE(p.device, nullptr);
  // A page this small would get a single band, which would show the whole picture. 300 lines in
  // bands of 64 make five.
  p.device->band_count = 5;  // one unit a band
  Bytes pixels(4 * 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 4; ++x) pixels[static_cast<std::size_t>(y * 4 + x)] = static_cast<std::uint8_t>(y);
  // The negative height means top down, so row 0 is stored first.
  const Bytes picture = Picture(3, 0, 4, -200, 4, {}, pixels);
  Draw d = DrawOn(*p.job);
  std::vector<std::string> images;
  std::vector<std::uint8_t> first_rows;
  for (int band = 0; band < 5; ++band) {
    std::int32_t rect[4];
    // One unit makes the band 64 lines high. The last band answers 2, so the check is for anything
    // but 0.
    ASSERT_NE(p.device->NextBand(*p.job, rect, 1), 0);
    ASSERT_EQ(d.Origin(0, 20), 1);
    // Drops the calls of the band and the move, so that the log holds the image's own.
    Recorder::Get().Clear();
    // The target is 4 by 200, the same as the picture, so nothing is scaled.
    ASSERT_EQ(d.Image(ImageRec16(0xCC, 0xCC, 10, 30, 14, 230), picture), 1);
    for (const std::string& l : Recorder::Get().Lines())
      if (l.rfind("1700", 0) == 0) {
        images.push_back(l);
        // Each row is filled with its own number, so the first byte sent tells which row the copy
        // starts at.
        first_rows.push_back(Recorder::Get().BytesOf(1700).at(0));
      }
  }
  // Bands 0-64, 64-128, 128-192, 192-256, 256-300; the picture covers
  // sheet rows 50 to 250.
  EXPECT_EQ(images, (std::vector<std::string>{"1700 4 -15 4 255 10 30 4 15", "1700 4 -66 4 255 10 43 4 66",
                                               "1700 4 -66 4 255 10 107 4 66", "1700 4 -59 4 255 10 171 4 59"}));
  // Band 64 to 128 shows picture rows 14 to 77. One more on each side makes 13 to 78, which is 66
  // rows, placed at 30 + 13 = 43. The first band has no row above row 0 and copies 15; the fourth
  // ends with the picture and copies 59, from row 141. The fifth lies below the picture.
  EXPECT_EQ(first_rows, (std::vector<std::uint8_t>{0, 13, 77, 141}));
}

}  // namespace
}  // namespace zel::dspl::test
