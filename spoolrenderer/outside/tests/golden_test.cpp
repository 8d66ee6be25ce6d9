// Pages drawn by calling the module's ordinals directly, each in the four
// directions of the band device, compared pixel for pixel with golden
// images. Directions 2 to 4 must also be direction 1 turned or mirrored.
// ZEL_UPDATE_GOLDEN=1 writes the golden files anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/gdi/golden.h"
#include "spoolrenderer/outside/tests/raster_calls.h"
#include "testsupport/temp_root.h"

#ifndef ZEL_RASTER_GOLDEN_DIR
// Used when the build gives no directory. The test joins it to the source directory, so "." means
// that directory itself.
#define ZEL_RASTER_GOLDEN_DIR "."
#endif

namespace zel::raster::test {
namespace {

// Scenes draw in these coordinates whatever the direction. For directions 3 and 4 the device page
// is 120 x 160 and the transform does the turning.
constexpr int kLogicalWidth = 160;
constexpr int kLogicalHeight = 120;

// Red is in the low byte: Rgb(220, 30, 30) is 0x1E1EDC.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Wraps the calls so that scenes stay short. An ASSERT returns only from the helper it stands in,
// so after a failure the scene draws on while the test is already marked as failed. It refers to
// the table of calls without owning it or the instance.
struct Draw {
  const Calls& c;
  RasterInstance in;

  // Which is 0 for the drawing colour. The scenes set 1 only along with one-bit patterns.
  void Color(std::uint32_t rgb, int which = 0) const { ASSERT_EQ(c.color(rgb, which, in), 0); }
  void Rect(int l, int t, int w, int h) const { ASSERT_EQ(c.rectangle(l, t, w, h, in), 0); }
  void Fill(int mode = 0) const { ASSERT_EQ(c.fill(mode, in), 0); }
  void Stroke() const { ASSERT_EQ(c.stroke(in), 0); }
  // Takes x, y pairs and needs at least one. The first is the start, and line_to gets the number
  // of points left: 10 numbers give 10 / 2 - 1 = 4.
  void Poly(std::vector<std::int32_t> xy, bool close) const {
    ASSERT_EQ(c.move_to(xy[0], xy[1], in), 0);
    ASSERT_EQ(c.line_to(xy.data() + 2, static_cast<std::int32_t>(xy.size() / 2 - 1), in), 0);
    if (close) {
      ASSERT_EQ(c.close(in), 0);
    }
  }
  // Drops any pattern and leaves the brush plain afterwards, so a scene must set its pattern again
  // after this call. The raster code is left as it is.
  void FillRect(int l, int t, int w, int h, std::uint32_t rgb) const {
    Color(rgb);
    ASSERT_EQ(c.brush(nullptr, 1, in), 0);
    Rect(l, t, w, h);
    Fill();
  }
  void Pen(int width, int cap, int join) const {
    ASSERT_EQ(c.pen_width(width, in), 0);
    ASSERT_EQ(c.cap(cap, in), 0);
    ASSERT_EQ(c.join(join, in), 0);
  }
};

// The 16 x 16 hatch cells, one row a 16-bit value.
std::vector<std::uint8_t> Hatch(int index, int repeat) {
  // Each row is the one before moved by one pixel, and the 0x8001 in the last row wraps around
  // both edges, so that copies laid side by side join without a break.
  static const std::uint16_t diag_f[16] = {0xC000, 0x6000, 0x3000, 0x1800, 0x0C00, 0x0600, 0x0300, 0x0180,
                                           0x00C0, 0x0060, 0x0030, 0x0018, 0x000C, 0x0006, 0x0003, 0x8001};
  static const std::uint16_t diag_b[16] = {0x0003, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x00C0, 0x0180,
                                           0x0300, 0x0600, 0x0C00, 0x1800, 0x3000, 0x6000, 0xC000, 0x8001};
  static const std::uint16_t cross_d[16] = {0xC001, 0x6003, 0x3006, 0x180C, 0x0C18, 0x0630, 0x0360, 0x01C0,
                                            0x01C0, 0x0360, 0x0630, 0x0C18, 0x180C, 0x3006, 0x6003, 0xC001};
  std::uint16_t rows[16];
  for (int y = 0; y < 16; ++y) {
    // Rows 7 and 8 make a line two pixels thick. 0x0180 sets columns 7 and 8, so the upright line
    // has the same thickness and place.
    const bool mid = y == 7 || y == 8;
    switch (index) {
      case 0: rows[y] = mid ? 0xFFFF : 0; break;
      case 1: rows[y] = 0x0180; break;
      case 2: rows[y] = diag_f[y]; break;
      case 3: rows[y] = diag_b[y]; break;
      case 4: rows[y] = mid ? 0xFFFF : 0x0180; break;
      // Index 5, and any other value not listed, gives the diagonal cross.
      default: rows[y] = cross_d[y]; break;
    }
  }
  // Always a multiple of 16, so the rows fill whole bytes. A repeat of 2 gives 32 x 32 pixels in 4
  // bytes a row.
  const int size = 16 * repeat, row_bytes = size / 8;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(row_bytes) * size, 0);
  // Every cell pixel becomes a square of repeat x repeat, with the leftmost pixel in the highest
  // bit. With repeat 2, column 5 reads cell column 2, which is bit 13, and sets 0x04 in the first
  // byte.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if ((rows[y / repeat] >> (15 - x / repeat)) & 1) bits[y * row_bytes + x / 8] |= 0x80 >> (x % 8);
  return bits;
}

void Fills(const Draw& d) {
  // The two rectangles overlap in columns 30 to 45 and rows 20 to 33, where the later blue one
  // must win.
  d.FillRect(6, 6, 40, 28, Rgb(220, 30, 30));
  d.FillRect(30, 20, 30, 30, Rgb(30, 30, 220));
  // A five-pointed star by both rules.
  const std::vector<std::int32_t> star = {40, 60, 58, 114, 12, 80, 68, 80, 22, 114};
  d.Color(Rgb(0, 140, 0));
  d.Poly(star, true);
  d.Fill(1);
  std::vector<std::int32_t> star2 = star;
  // Steps by two to move only the x values: the first point goes from 40, 60 to 104, 60.
  for (std::size_t i = 0; i < star2.size(); i += 2) star2[i] += 64;
  d.Color(Rgb(200, 120, 0));
  d.Poly(star2, true);
  d.Fill(0);
  // A bow tie from 16-bit points, and a thin sliver.
  const std::int16_t bow[] = {150, 70, 150, 110, 110, 70};
  d.Color(Rgb(120, 0, 160));
  // The 16-bit calls build a path just like the wide ones, so the same close and fill finish it.
  ASSERT_EQ(d.c.move_to16(110, 110, d.in), 0);
  ASSERT_EQ(d.c.line_to16(bow, 3, d.in), 0);
  ASSERT_EQ(d.c.close(d.in), 0);
  d.Fill(1);
  // A triangle that is one unit high at its right end and narrows to a point, which tests the
  // choice of pixels along nearly level edges.
  d.Poly({70, 5, 155, 9, 155, 10}, true);
  d.Fill(0);
}

void Curves(const Draw& d) {
  d.Color(Rgb(0, 90, 200));
  d.Pen(3, 1, 0);
  ASSERT_EQ(d.c.move_to(8, 50, d.in), 0);
  // The current point starts the curve, followed by two control points and the end. The count is
  // in points.
  const std::int32_t bez[] = {20, 0, 50, 100, 70, 30};
  ASSERT_EQ(d.c.bezier_to(bez, 3, d.in), 0);
  d.Stroke();
  d.Color(Rgb(230, 160, 0));
  ASSERT_EQ(d.c.move_to16(80, 40, d.in), 0);
  // Six points make two curves in one call. The second ends at 80, 40, where the path began.
  const std::int16_t bez16[] = {90, 0, 150, 0, 150, 40, 120, 60, 100, 60, 80, 40};
  ASSERT_EQ(d.c.bezier_to16(bez16, 6, d.in), 0);
  ASSERT_EQ(d.c.close(d.in), 0);
  d.Fill(0);
  // The shape calls count numbers and not points: 4 for a box, and 8 for a box followed by two
  // points.
  const std::int32_t ell[] = {6, 64, 46, 90};
  d.Color(Rgb(0, 150, 90));
  ASSERT_EQ(d.c.ellipse(ell, 4, d.in), 0);
  d.Fill();
  const std::int32_t pie[] = {50, 64, 90, 104, 90, 64, 50, 104};
  d.Color(Rgb(200, 0, 80));
  ASSERT_EQ(d.c.pie(pie, 8, d.in), 0);
  d.Fill();
  const std::int32_t chord[] = {94, 64, 154, 104, 154, 84, 94, 64};
  d.Color(Rgb(90, 60, 30));
  ASSERT_EQ(d.c.chord(chord, 8, d.in), 0);
  d.Fill();
  const std::int32_t arc[] = {6, 92, 46, 118, 46, 105, 6, 105};
  d.Color(Rgb(0, 0, 0));
  d.Pen(0, 0, 0);
  ASSERT_EQ(d.c.arc(arc, 8, d.in), 0);
  d.Stroke();
  d.Color(Rgb(60, 60, 200));
  ASSERT_EQ(d.c.round_rect(100, 100, 56, 17, 8, 6, d.in), 0);
  // Filling uses up the path. Keeping it lets the outline below be stroked on the same rounded
  // rectangle.
  ASSERT_EQ(d.c.keep_path(d.in), 0);
  d.Fill();
  d.Color(Rgb(0, 0, 0));
  d.Stroke();
  const std::int32_t pd[] = {60, 108, 70, 96, 80, 120, 90, 108, 90, 118};
  // One type for each of the five points: a move, three for one curve, and a line that also closes
  // the figure back to 60, 108.
  const std::uint8_t types[] = {kRasterPointMove, kRasterPointBezier, kRasterPointBezier, kRasterPointBezier,
                                kRasterPointLine | kRasterPointClose};
  ASSERT_EQ(d.c.poly_draw(pd, types, 5, d.in), 0);
  d.Stroke();
}

void Pens(const Draw& d) {
  const int widths[] = {0, 3, 10};
  const int styles[][2] = {{0, 2}, {1, 0}, {2, 1}};  // cap, join: flat miter, round round, square bevel
  for (int w = 0; w < 3; ++w)
    for (int s = 0; s < 3; ++s) {
      // A grid with a column for each style and a row for each width. It ends at column 144, which
      // leaves the right edge for the two extra figures below.
      const int x = 14 + s * 50, y = 6 + w * 38;
      d.Color(Rgb(40 * s, 60 * w, 120));
      d.Pen(widths[w], styles[s][0], styles[s][1]);
      d.Poly({x, y + 26, x + 14, y + 4, x + 30, y + 26}, false);
      d.Stroke();
    }
  // A miter cut to a bevel by the limit, and a closed figure.
  d.Pen(10, 0, 2);
  // Every real corner has a miter ratio above 1, so this limit cuts it. The limit goes back to 10
  // before the closed figure is drawn.
  ASSERT_EQ(d.c.miter_limit(1, d.in), 0);
  d.Color(Rgb(200, 0, 0));
  d.Poly({150, 20, 158, 40, 150, 60}, false);
  d.Stroke();
  ASSERT_EQ(d.c.miter_limit(10, d.in), 0);
  d.Pen(3, 0, 2);
  // Closed, so it has four joins and no caps.
  d.Poly({144, 80, 156, 80, 156, 110, 144, 110}, true);
  d.Stroke();
}

void Dashes(const Draw& d) {
  const int widths[] = {0, 3, 10};
  for (int w = 0; w < 3; ++w) {
    const int y = 10 + w * 36;
    // Only the widest pen gets round caps, which reach into the gaps of the dashes.
    d.Pen(widths[w], w == 2 ? 1 : 0, 0);
    d.Color(Rgb(0, 0, 0));
    const std::int32_t dash[] = {12, 6};
    ASSERT_EQ(d.c.dashes(dash, 2, 0, d.in), 0);
    d.Poly({6, y, 150, y}, false);
    d.Stroke();
    const std::int32_t dash2[] = {20, 5, 4, 5};
    ASSERT_EQ(d.c.dashes(dash2, 4, 4, d.in), 0);
    d.Color(Rgb(0, 100, 200));
    // The bend in the middle tests that the dash pattern runs on across a corner.
    d.Poly({6, y + 14, 80, y + 26, 150, y + 14}, false);
    d.Stroke();
  }
  // The gaps of a dashed line in the background colour: the dashes with a 0 before and after.
  d.Pen(3, 0, 0);
  const std::int32_t fore[] = {10, 6};
  // Both lists repeat after 16. This one skips 10 and draws 6, while the other draws 10 and skips
  // 6, so together they cover the outline with no overlap.
  const std::int32_t back[] = {0, 10, 6, 0};
  d.Color(Rgb(255, 200, 0));
  ASSERT_EQ(d.c.dashes(back, 4, 0, d.in), 0);
  ASSERT_EQ(d.c.rectangle(20, 110, 120, 6, d.in), 0);
  // The same outline is stroked twice, once for the gaps and once for the dashes, so the first
  // stroke must not use it up.
  ASSERT_EQ(d.c.keep_path(d.in), 0);
  d.Stroke();
  d.Color(Rgb(150, 0, 0));
  ASSERT_EQ(d.c.dashes(fore, 2, 0, d.in), 0);
  d.Stroke();
  // Returns to an unbroken line.
  ASSERT_EQ(d.c.dashes(nullptr, 0, 0, d.in), 0);
}

void Brushes(const Draw& d) {
  // A coloured ground under the first row of patterns, so that it shows through where a pattern is
  // not opaque.
  d.FillRect(0, 0, 160, 60, Rgb(250, 240, 150));
  for (int i = 0; i < 6; ++i) {
    // The pattern below only points at these bytes, so the fill has to happen within the same pass
    // of the loop.
    const std::vector<std::uint8_t> bits = Hatch(i, i == 5 ? 2 : 1);
    const int size = i == 5 ? 32 : 16;
    const RasterPattern pat{bits.data(), size, size, size / 8, 1};
    // The first three patterns are drawn without the opaque flag and the last three with it.
    const bool opaque = i >= 3;
    ASSERT_EQ(d.c.brush(&pat, opaque ? 1 : 0, d.in), 0);
    d.Color(Rgb(0, 60 * (i % 3), 160));
    d.Color(Rgb(255, 255, 255), 1);
    // Three cells in a row, two rows: i = 4 lands at 56, 44.
    d.Rect(4 + (i % 3) * 52, 4 + (i / 3) * 40, 48, 36);
    d.Fill();
  }
  // A one-bit pattern of 8 x 8, a grey cell and a cell of pixels (5 x 3).
  const std::uint8_t checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
  const RasterPattern mono{checker, 8, 8, 1, 1};
  ASSERT_EQ(d.c.brush(&mono, 1, d.in), 0);
  d.Color(Rgb(200, 0, 0));
  d.Color(Rgb(0, 0, 0), 1);
  d.Rect(4, 84, 48, 32);
  d.Fill();
  const std::uint8_t grey[4 * 2] = {0, 64, 128, 255, 255, 128, 64, 0};
  // An 8-bit pattern of 4 x 2 with 4 bytes in a row, drawn without setting any colour for it.
  const RasterPattern greys{grey, 4, 2, 4, 8};
  ASSERT_EQ(d.c.brush(&greys, 1, d.in), 0);
  d.Rect(56, 84, 48, 32);
  d.Fill();
  std::uint8_t cell[5 * 3 * 4];
  for (int i = 0; i < 15; ++i) {
    cell[4 * i] = static_cast<std::uint8_t>(i * 17);
    cell[4 * i + 1] = static_cast<std::uint8_t>(255 - i * 17);
    cell[4 * i + 2] = static_cast<std::uint8_t>((i % 3) * 120);
    cell[4 * i + 3] = 0;
  }
  // Sides of 5 and 3 divide neither the box nor a byte's 8 pixels: across 48 columns the cell
  // repeats 9 times with 3 columns left over.
  const RasterPattern pixels{cell, 5, 3, 20, 32};
  ASSERT_EQ(d.c.brush(&pixels, 1, d.in), 0);
  d.Rect(108, 84, 48, 32);
  d.Fill();
  // The patterns are local arrays, so none may stay set as the brush after this function returns.
  ASSERT_EQ(d.c.brush(nullptr, 1, d.in), 0);
}

// Byte 0 grows with x, byte 1 with y, and byte 2 is a check of 4 x 4 squares, so a flip, a shift
// or swapped bytes all show. Both sides must be at least 2, since the ramps divide by the side
// less one.
std::vector<std::uint8_t> Photo(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<std::uint8_t>(((x / 4 + y / 4) % 2) * 200);
      p[3] = 0;
    }
  return px;
}

void RasterCodes(const Draw& d) {
  // Stripes 10 wide with white between them, so that codes which read the page give different
  // results across each image.
  for (int i = 0; i < 8; ++i) d.FillRect(i * 20, 0, 10, 120, Rgb(30 * i, 200 - 20 * i, 100));
  const std::vector<std::uint8_t> photo = Photo(32, 32);
  const std::vector<std::uint8_t> bits = Hatch(5, 1);
  const RasterPattern pat{bits.data(), 16, 16, 2, 1};
  // Copy the image, and it with the page, combine the pattern with the page by exclusive or, and
  // choose by image bit: 0xB8 keeps the page where the bit is 1 and takes the pattern where it is
  // 0.
  const int codes[] = {0xCC, 0x88, 0x5A, 0xB8};
  for (int k = 0; k < 4; ++k) {
    // Only the last two codes depend on the brush, so it is set just for them.
    if (k >= 2) {
      ASSERT_EQ(d.c.brush(&pat, 1, d.in), 0);
      d.Color(Rgb(255, 0, 255));
      d.Color(Rgb(0, 64, 0), 1);
    }
    ASSERT_EQ(d.c.rop(codes[k], d.in), 0);
    // The 32 x 32 image is stretched to 70 x 50, by a different factor each way. The four copies
    // sit two by two, with k = 3 at 86, 64.
    ASSERT_EQ(d.c.image(photo.data(), 32, 32, 128, 24, 6 + (k % 2) * 80, 6 + (k / 2) * 58, 70, 50, d.in), 0);
  }
  ASSERT_EQ(d.c.rop(0xF0, d.in), 0);
  ASSERT_EQ(d.c.brush(nullptr, 1, d.in), 0);
}

void Clip(const Draw& d) {
  // The two saves are nested: each restore must bring back the clip that was in force at its own
  // save.
  ASSERT_EQ(d.c.save(d.in), 0);
  const std::int32_t ell[] = {10, 10, 150, 110};
  ASSERT_EQ(d.c.ellipse(ell, 4, d.in), 0);
  ASSERT_EQ(d.c.clip_path(1, d.in), 0);
  const std::vector<std::uint8_t> bits = Hatch(4, 1);
  const RasterPattern pat{bits.data(), 16, 16, 2, 1};
  ASSERT_EQ(d.c.brush(&pat, 1, d.in), 0);
  d.Color(Rgb(0, 0, 180));
  d.Color(Rgb(220, 220, 255), 1);
  // Covers the whole page, so the edge of the hatch is the edge of the clip and not of the
  // rectangle.
  d.Rect(0, 0, 160, 120);
  d.Fill();
  // The star narrows the ellipse further, and this save allows a return to the ellipse alone.
  ASSERT_EQ(d.c.save(d.in), 0);
  // A self-crossing star as the clip by the alternate rule: its centre stays out.
  d.Poly({80, 20, 110, 100, 30, 50, 130, 50, 50, 100}, true);
  ASSERT_EQ(d.c.clip_path(1, d.in), 0);
  d.FillRect(0, 0, 160, 120, Rgb(230, 40, 0));
  ASSERT_EQ(d.c.restore(d.in), 0);
  // Runs the full width, so with the star gone the bar must end where the ellipse does.
  d.FillRect(0, 56, 160, 8, Rgb(0, 160, 0));
  ASSERT_EQ(d.c.restore(d.in), 0);
  // The ellipse ends at row 110, so this bar can be seen only if the outer restore has removed the
  // clip.
  d.FillRect(0, 112, 160, 8, Rgb(90, 90, 90));
}

void Images(const Draw& d) {
  const std::uint32_t pal2[2] = {0x00000000, 0x0000C0FF};  // bytes blue, green, red, 0
  // Each row is one byte of pixels padded to 4. The last row, 0xF1, differs from the first, 0x81,
  // so a picture drawn upside down would not match.
  const std::uint8_t mono[8 * 4] = {0x81, 0, 0, 0, 0x42, 0, 0, 0, 0x24, 0, 0, 0, 0x18, 0, 0, 0,
                                    0x18, 0, 0, 0, 0x24, 0, 0, 0, 0x42, 0, 0, 0, 0xF1, 0, 0, 0};
  // Source copy must be set, because with the pattern code the images would not be read.
  ASSERT_EQ(d.c.rop(0xCC, d.in), 0);
  ASSERT_EQ(d.c.palette(pal2, 2, d.in), 0);
  ASSERT_EQ(d.c.image(mono, 8, 8, 4, 1, 4, 4, 32, 32, d.in), 0);
  std::uint32_t pal16[16];
  for (int i = 0; i < 16; ++i) pal16[i] = (static_cast<std::uint32_t>(i * 16) << 16) | ((255u - i * 16) << 8) | 40u;
  std::uint8_t four[16 * 4];
  // Two pixels share a byte, the left one in the high half. Each value is column plus row modulo
  // 16, so byte 1 of row 3 is 0x56.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 4; ++x) four[y * 4 + x] = static_cast<std::uint8_t>((((x * 2 + y) % 16) << 4) | ((x * 2 + 1 + y) % 16));
  ASSERT_EQ(d.c.palette(pal16, 16, d.in), 0);
  ASSERT_EQ(d.c.image(four, 8, 16, 4, 4, 40, 4, 24, 32, d.in), 0);
  std::uint32_t pal256[256];
  for (int i = 0; i < 256; ++i) pal256[i] = (static_cast<std::uint32_t>(i) << 8) | static_cast<std::uint32_t>(255 - i);
  std::uint8_t eight[20 * 20];
  // The largest value is 19 * 12 + 19 = 247, so it fits in a byte and differs between rows as well
  // as columns.
  for (int i = 0; i < 400; ++i) eight[i] = static_cast<std::uint8_t>((i % 20) * 12 + (i / 20));
  ASSERT_EQ(d.c.palette(pal256, 256, d.in), 0);
  ASSERT_EQ(d.c.image(eight, 20, 20, 20, 8, 70, 4, 20, 20, d.in), 0);
  ASSERT_EQ(d.c.image(eight, 20, -20, 20, 8, 94, 4, 20, 20, d.in), 0);  // rows top down
  std::uint8_t grey[24 * 12];
  for (int i = 0; i < 24 * 12; ++i) grey[i] = static_cast<std::uint8_t>((i % 24) * 11);
  // The palette of 256 colours is still set, so the grey picture would come out coloured if it
  // were looked up there.
  ASSERT_EQ(d.c.image(grey, 24, 12, 24, kRasterGrey, 118, 4, 38, 30, d.in), 0);
  const std::vector<std::uint8_t> photo = Photo(48, 32);
  // The same picture at its own size, then enlarged to 100 x 70, then reduced to 30 x 20.
  ASSERT_EQ(d.c.image(photo.data(), 48, 32, 48 * 4, 24, 4, 44, 48, 32, d.in), 0);
  ASSERT_EQ(d.c.image(photo.data(), 48, 32, 48 * 4, 24, 56, 44, 100, 70, d.in), 0);
  ASSERT_EQ(d.c.image(photo.data(), 48, 32, 48 * 4, 24, 4, 80, 30, 20, d.in), 0);
  // With the pattern raster code the image is not read.
  ASSERT_EQ(d.c.rop(0xF0, d.in), 0);
  d.Color(Rgb(0, 0, 0));
  ASSERT_EQ(d.c.image(photo.data(), 48, 32, 48 * 4, 24, 38, 80, 14, 20, d.in), 0);
}

void Glyphs(const Draw& d) {
  // An "A" of 8 x 12 and a bar of 13 x 5 with padded rows.
  const std::uint8_t a[12] = {0x18, 0x18, 0x3C, 0x24, 0x66, 0x42, 0x7E, 0xFF, 0xC3, 0xC3, 0xC3, 0x00};
  // 13 pixels need two bytes, and two more pad the row to 4. 0xFF 0xF8 sets all 13, and 0xAA 0xA8
  // sets every second one.
  std::uint8_t bar[5 * 4] = {};
  for (int y = 0; y < 5; ++y) {
    bar[y * 4] = y % 2 ? 0xAA : 0xFF;
    bar[y * 4 + 1] = y % 2 ? 0xA8 : 0xF8;
  }
  // The ground covers the lower half only, so the letters are drawn on white and the bars on
  // colour.
  d.FillRect(0, 60, 160, 60, Rgb(255, 230, 200));
  ASSERT_EQ(d.c.rop(0x88, d.in), 0);  // glyphs do not use the raster code
  for (int i = 0; i < 12; ++i) {
    d.Color(Rgb(20 * i, 0, 255 - 20 * i));
    ASSERT_EQ(d.c.glyph(a, 8, 12, 1, 6 + i * 12, 10 + (i % 3) * 4, d.in), 0);
    ASSERT_EQ(d.c.glyph(bar, 13, 5, 4, 6 + i * 12, 70 + i * 3, d.in), 0);
  }
  ASSERT_EQ(d.c.rop(0xF0, d.in), 0);
  // Single pixels with one column between them, in the colour left by the last turn of the loop.
  ASSERT_EQ(d.c.plot(150, 40, d.in), 0);
  ASSERT_EQ(d.c.plot(152, 40, d.in), 0);
}

// The name is also part of the golden file's name, so renaming a scene means renaming its four
// images.
struct Scene {
  const char* name;
  void (*draw)(const Draw&);
};

const Scene kScenes[] = {{"fills", Fills},     {"curves", Curves},     {"pens", Pens},
                         {"dashes", Dashes},   {"brushes", Brushes},   {"raster_codes", RasterCodes},
                         {"clip", Clip},       {"images", Images},     {"glyphs", Glyphs}};

// Draws every scene in every direction on a fresh Page and checks it twice, against direction 1
// and against the stored image.
class GoldenPages : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Bind(calls_)) << LastModuleError(); }
  Calls calls_{};
};

TEST_F(GoldenPages, EveryDirectionMatchesItsGoldenImage) {
  const char* update = std::getenv("ZEL_UPDATE_GOLDEN");
  // If the defined directory is an absolute path, the join yields that path alone.
  const std::filesystem::path dir = zel::test::SourceDir() / ZEL_RASTER_GOLDEN_DIR;
  const std::filesystem::path diffs = std::filesystem::temp_directory_path() / "zel_raster_golden_diffs";
  std::filesystem::create_directories(diffs);
  for (const Scene& scene : kScenes) {
    // Lives outside the direction loop and is filled by direction 1, which must therefore come
    // first.
    ui::Surface upright;
    for (int direction = 1; direction <= 4; ++direction) {
      SCOPED_TRACE(std::string(scene.name) + " direction " + std::to_string(direction));
      const bool turned = direction >= 3;
      const int w = turned ? kLogicalHeight : kLogicalWidth, h = turned ? kLogicalWidth : kLogicalHeight;
      Page page(calls_, w, h);
      ASSERT_NE(page.instance(), nullptr);
      ASSERT_EQ(calls_.start_page(3, page.instance()), 0);
      const RasterTransform t = Page::Direction(direction, w, h);
      ASSERT_EQ(calls_.transform(&t, page.instance()), 0);
      scene.draw(Draw{calls_, page.instance()});
      ASSERT_EQ(calls_.end_page(page.instance()), 0);
      if (direction == 1) {
        upright = page.picture;
      } else {
        // Counts every differing pixel but reports only the first three, as a wrong turn could
        // otherwise print thousands of lines.
        long wrong = 0;
        for (int y = 0; y < kLogicalHeight; ++y)
          for (int x = 0; x < kLogicalWidth; ++x) {
            // Sends each scene pixel through the same transform the module was given, to find
            // where it should be on the turned page.
            const int dx = static_cast<int>(t.a * x + t.c * y + t.x0), dy = static_cast<int>(t.b * x + t.d * y + t.y0);
            if (page.picture.At(dx, dy) != upright.At(x, y) && ++wrong <= 3)
              ADD_FAILURE() << "page pixel " << x << "," << y << " differs from direction 1";
          }
        EXPECT_EQ(wrong, 0);
      }
      const std::string name = std::string(scene.name) + "_d" + std::to_string(direction);
      const std::string golden = (dir / (name + ".png")).string();
      // Only the exact value 1 writes files. The comparison below then reads back what was just
      // written, so in such a run only the check against direction 1 tests the drawing.
      if (update != nullptr && std::string(update) == "1") {
        ASSERT_EQ(ui::DumpPng(page.picture, golden), 0);
      }
      const std::string diff = (diffs / (name + ".diff.png")).string();
      const ui::GoldenResult g = ui::CompareWithGolden(page.picture, golden, diff);
      // Does not stop the loop, so one run reports every scene and direction that differs.
      EXPECT_TRUE(g.Matches()) << golden << ": readable " << g.readable << ", same size " << g.same_size << ", "
                               << g.differing << " pixels differ; difference image " << diff;
    }
  }
}

}  // namespace
}  // namespace zel::raster::test
