// Decorations around a page's records: disc mask, cell frame, margin
// blanking, poster tile borders and crop marks, the white strip and roll cut
// lines; each made of records played like spooled ones.
#include "spoolrenderer/jobcontrol/records/page_decorations.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/made_records.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace zel::jc {
namespace {

using I = std::int64_t;
// Colours keep red in the low byte and blue in the third, so 0x0000FF is red and 0xFF0000 blue.
constexpr std::uint32_t kBlack = 0, kWhite = 0x00FFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;
constexpr std::uint16_t kSolidPen = 0x2000;
constexpr std::uint16_t kPolyline = 18, kRectangle = 6, kEllipse = 7, kArc = 3;

// The sheet sizes and resolutions are widened to signed 64 bits, so differences that go below zero
// and products with a resolution do not wrap as the stored unsigned types would.
I SheetW(const JobConContext& job) { return job.Get<std::uint32_t>(jr::kSheetWidth); }
I SheetH(const JobConContext& job) { return job.Get<std::uint32_t>(jr::kSheetHeight); }
I ResX(const JobConContext& job) { return job.Get<std::uint16_t>(jr::kResolutionX); }
I ResY(const JobConContext& job) { return job.Get<std::uint16_t>(jr::kResolutionY); }
bool Landscape(const JobConContext& job) { return job.Get<std::int16_t>(jr::kOrientation) == 2; }

std::uint32_t Reg32(const JobConContext& job, std::size_t at) {
  return Field<std::uint32_t>(job.registration.data(), at);
}

// Returns null when the active output lies outside the four slots 0 to 3, and also when the chosen
// slot is empty, so callers test the result before use.
OutputDevice* Device(JobConContext& job) {
  if (job.active_output < 0 || job.active_output > 3) return nullptr;
  return job.outputs[static_cast<std::size_t>(job.active_output)].get();
}

}  // namespace

// Fills the part of the sheet on one side of the vertical through x that lies outside the circle.
// With W 1000, H 1400, x 500, y 700 and R 400, side 0 joins an arc from (500, 300) to (500, 1100)
// to a line by way of (500, 1400), (0, 1400), (0, 0) and (500, 0). Side 1 swaps the arc's end
// points and goes round the right edge instead. No brush is set here: the one played before fills
// the path.
int DrawOuterHalfMask(JobConContext& job, SpoolPage& page, I x, I y, I R, int side) {
  const I W = SheetW(job), H = SheetH(job);
  MadeRecords m;
  m.Begin();
  if (side == 0) {
    m.Shape(0x80, kArc, {{x - R, y - R}, {x + R, y + R}, {x, y - R}, {x, y + R}});
    m.Shape(0x80, kPolyline, {{x, H}, {0, H}, {0, 0}, {x, 0}});
  } else {
    m.Shape(0x80, kArc, {{x - R, y - R}, {x + R, y + R}, {x, y + R}, {x, y - R}});
    m.Shape(0x80, kPolyline, {{x, 0}, {W, 0}, {W, H}, {x, H}});
  }
  m.End(8);
  return PlayMadeRecords(job, page, m);
}

// Like the outer halves, this sets no brush and depends on the records played before it.
int DrawHoleMask(JobConContext& job, SpoolPage& page, I x, I y, I r) {
  MadeRecords m;
  m.Begin().Shape(0x88, kEllipse, {{x - r, y - r}, {x + r, y + r}}).End(8);
  return PlayMadeRecords(job, page, m);
}

int FillWhiteRect(JobConContext& job, SpoolPage& page, I l, I t, I r, I b) {
  MadeRecords m;
  m.WhiteArea({{r, t}, {l, t}, {l, b}, {r, b}});
  return PlayMadeRecords(job, page, m);
}

// A zero enable word or a zero radius means there is no mask to draw, which counts as success.
// Otherwise the centre and radii are scaled by resolution / 360: a radius of 720 at a resolution
// of 720 gives 1440.
int DrawDiscMask(JobConContext& job, SpoolPage& page) {
  const std::uint32_t outer = Reg32(job, 0), inner = Reg32(job, 4), enable = Reg32(job, 16);
  if (!enable || !outer || !inner) return 1;
  const I W = SheetW(job), H = SheetH(job), X = ResX(job), Y = ResY(job);
  // The registration words are read unsigned, so the casts bring back a centre that is negative.
  const I cx = static_cast<std::int32_t>(Reg32(job, 8)), cy = static_cast<std::int32_t>(Reg32(job, 12));
  I x = (cx - job.Get<std::int32_t>(2056)) * X / 360, y = (cy - job.Get<std::int32_t>(2060)) * Y / 360;
  const bool turned = job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x2000;
  // The centre follows the way the page is laid on the sheet. Plain landscape maps (x, y) to (y, H
  // - x): with H 1000, (200, 300) becomes (300, 800). Turned landscape only swaps the axes, turned
  // portrait mirrors x, and plain portrait leaves the point alone.
  if (turned) {
    if (Landscape(job)) std::swap(x, y);
    else x = W - x;
  } else if (Landscape(job)) {
    const I ox = x;
    x = y, y = H - ox;
  }
  MadeRecords m;
  // The mix, white brush and sheet clip are played as a set of their own first, because the two
  // halves and the hole each build separate records and paint with this state.
  m.Mix().WhiteBrush().Clip(0, 0, W, H);
  if (!PlayMadeRecords(job, page, m)) return 0;
  const I R = X * outer / 360;
  if (!DrawOuterHalfMask(job, page, x, y, R, 0) || !DrawOuterHalfMask(job, page, x, y, R, 1)) return 0;
  return DrawHoleMask(job, page, x, y, I{inner} * X / 360);
}

// Only the size of the page rectangle is used; the frame starts at (0, 0), so its place depends on
// the origin in force.
int DrawCellFrame(JobConContext& job, SpoolPage& page) {
  const I w = I{page.page_rect[2]} - page.page_rect[0], h = I{page.page_rect[3]} - page.page_rect[1];
  MadeRecords m;
  m.Mix().Pen(kSolidPen, 1, kBlack, kBlack).Shape(4, kRectangle, {{0, 0}, {w, h}});
  return PlayMadeRecords(job, page, m);
}

// Paints white an L shape: the strip right of the used width w and the strip below the used height
// h.
int BlankPageMargins(JobConContext& job, SpoolPage& page) {
  const I W = SheetW(job), H = SheetH(job);
  const std::uint16_t lf = job.Get<std::uint16_t>(jr::kLayoutFlags);
  I sx = 0, sy = 0;
  // The offset from the page head shortens the blanked area along one axis only: sy when the
  // binding test holds, else sx. Without page data it is 0.
  if ((lf & 0x4) && (job.Get<std::uint32_t>(jr::kFeatureFlags) & 0x40)) {
    const std::uint8_t* head = page.page_data ? page.page_data->Head() : nullptr;
    const I offset = head ? Field<std::uint32_t>(head, 740) : 0;
    const bool vertical = job.Get<std::uint16_t>(jr::kNupKind) == 2 ? job.Get<std::int16_t>(jr::kBindingSideA) == 3
                                                                    : job.Get<std::int16_t>(jr::kBindingSideB) == 1;
    (vertical ? sy : sx) = offset;
  }
  I w, h;
  if (job.job_flags & kJfFrame) {
    w = I{page.page_rect[2]} - page.page_rect[0], h = I{page.page_rect[3]} - page.page_rect[1];
  } else {
    w = page.clip[2], h = page.clip[3];
  }
  // The outer edges go 8 units past the sheet. With W 1000, H 1400, w 900, h 1300 and no offset,
  // the L covers x 900 to 1008 over the full height and y 1300 to 1408 over the full width.
  const I rx = W - sx + 8, by = H - sy + 8;
  MadeRecords m;
  if (lf & 0x4) m.Clip(0, 0, rx, by, true);
  m.Mix().WhiteBrush().Begin().Shape(0x80, kPolyline, {{rx, 0}, {w, 0}, {w, h}, {0, h}, {0, by}, {rx, by}}).End(8);
  return PlayMadeRecords(job, page, m);
}

// Draws lines on the tile edges chosen below, none of them for a tile where all four tests fail.
int DrawTileBorders(JobConContext& job, SpoolPage& page) {
  const I W = SheetW(job), H = SheetH(job);
  // The lines are inset by about half the pen so that their whole width stays on the tile. At
  // resolution 360 the width is 3 and half is 2, so the left line is centred on px + 1 and covers
  // px to px + 2.
  const I width = std::max<I>(1, ResX(job) * 3 / 360), half = (width + 1) / 2;
  const I px = I{page.tile_offset[0]} - page.origin[0], py = I{page.tile_offset[1]} - page.origin[1];
  const I left = px + half - 1, top = py + half - 1, right = W + px - half, bottom = H + py - half;
  bool l = page.tile_offset[0] != 0, t = page.tile_offset[1] != 0, r = false, b = false;
  const unsigned T = job.poster_tiles, i = page.tile;
  // Two tiles lie side by side on an upright sheet and one above the other on a wide one, so only
  // tile 0 gets a right or bottom line; a square sheet gets neither.
  if (T == 2) {
    if (i == 0) r = W < H, b = H < W;
  } else if (T == 4 || T == 9 || T == 16) {
    // n is the number of tiles in a row. Of nine tiles, tile 4 gets both right and bottom lines,
    // tile 5 only the bottom one and tile 8 neither.
    const unsigned n = static_cast<unsigned>(std::lround(std::sqrt(static_cast<double>(T))));
    r = i % n != n - 1;
    b = i / n != n - 1;
  }
  MadeRecords m;
  m.Pen(kSolidPen, static_cast<std::uint16_t>(std::min<I>(width, 0xFFFF)), kBlack, kBlack);
  if (l) m.Shape(4, kPolyline, {{left, top}, {left, bottom}});
  if (t) m.Shape(4, kPolyline, {{left, top}, {right, top}});
  if (r) m.Shape(4, kPolyline, {{right, top}, {right, bottom}});
  if (b) m.Shape(4, kPolyline, {{left, bottom}, {right, bottom}});
  return PlayMadeRecords(job, page, m);
}

// Whitens a band along each edge, then draws the marks inside those bands, so the bands have to be
// played first. A failed band ends the work with 0.
int DrawCutMarks(JobConContext& job, SpoolPage& page) {
  const I W = SheetW(job), H = SheetH(job);
  const I u = ResX(job) * 100 / 360, b = u * 98 / 100;
  const I px = I{page.tile_offset[0]} - page.origin[0], py = I{page.tile_offset[1]} - page.origin[1];
  if (!FillWhiteRect(job, page, px, py, px + b - 1, py + H) || !FillWhiteRect(job, page, px, py, px + W, py + b - 1) ||
      !FillWhiteRect(job, page, px + W - b + 1, py, px + W, py + H) ||
      !FillWhiteRect(job, page, px, py + H - b + 1, px + W, py + H))
    return 0;
  // cx and cy pick the sheet corner; dx and dy are offsets from it in hundredths of u.
  struct Mark {
    int cx, cy, dx, dy;
    bool horizontal;
  };
  // The order matters, as the loop adds coloured lines at odd indices: the right-hand horizontal
  // marks and the bottom vertical ones. An offset of 98 starts a box just past the band, -240 ends
  // a box of length 142 at 98 from the far edge, and -84 puts a box of depth 84 against that edge.
  static constexpr Mark kMarks[8] = {{0, 0, 98, 0, true},     {1, 0, -240, 0, true},  {0, 1, 98, -84, true},
                                     {1, 1, -240, -84, true}, {0, 0, 0, 98, false},   {0, 1, 0, -240, false},
                                     {1, 0, -84, 98, false},  {1, 1, -84, -240, false}};
  // At resolution 360, u is 100, so a box is 142 by 84 and its cross runs from 58 to 142, centred
  // on 100.
  const I a = u * 84 / 100, s = u * 58 / 100, c = u * 142 / 100;
  const bool mono = job.Get<std::int16_t>(jr::kMode1Switch) == 1;
  MadeRecords m;
  m.Mix();
  for (int k = 0; k < 8; ++k) {
    const Mark& mk = kMarks[k];
    const I x = px + mk.cx * W + u * mk.dx / 100, y = py + mk.cy * H + u * mk.dy / 100;
    // Set again for each mark, because an odd mark leaves its last line's pen selected.
    m.Pen(kSolidPen, 1, kBlack, kWhite);
    if (mk.horizontal) {
      m.Shape(0x84, kRectangle, {{x, y}, {x + c - 1, y + a - 1}});
      m.Shape(0x84, kPolyline, {{x + s, y}, {x + c, y + a}});
      m.Shape(0x84, kPolyline, {{x + c, y}, {x + s, y + a}});
    } else {
      m.Shape(0x84, kRectangle, {{x, y}, {x + a - 1, y + c - 1}});
      m.Shape(0x84, kPolyline, {{x, y + s}, {x + a, y + c}});
      m.Shape(0x84, kPolyline, {{x, y + c}, {x + a, y + s}});
    }
    if (k % 2 == 1) {
      m.Pen(kSolidPen, 1, mono ? kBlack : kRed, kWhite);
      if (mk.horizontal) m.Shape(0x84, kPolyline, {{x + s, y}, {x + s, y + a}});
      else m.Shape(0x84, kPolyline, {{x, y + s}, {x + a, y + s}});
      m.Pen(kSolidPen, 1, mono ? kBlack : kBlue, kWhite);
      if (mk.horizontal) m.Shape(0x84, kPolyline, {{x + u, y}, {x + u, y + a}});
      else m.Shape(0x84, kPolyline, {{x, y + u}, {x + a, y + u}});
    }
  }
  return PlayMadeRecords(job, page, m);
}

// A cleared switch or a strip size of zero or less means nothing to draw and returns 1.
int DrawBlankStrip(JobConContext& job, SpoolPage& page) {
  if (!(job.Get<std::uint32_t>(jr::kJobSwitches) & 0x4000)) return 1;
  const I s = job.Get<std::int32_t>(2384);
  if (s <= 0) return 1;
  const I W = SheetW(job), H = SheetH(job);
  if (OutputDevice* d = Device(job)) d->MoveOrigin(job, 0, 0);
  // Upright pages get a strip of height s along the bottom. Landscape pages get one down the right
  // side, which with binding side 2 begins further left but still ends at W: W 1000, s 50 and a
  // stored 20 give l 930.
  I l = 0, t = H - s, r = W, b = H;
  if (Landscape(job)) {
    l = job.Get<std::int16_t>(jr::kBindingSideB) == 2 ? W - job.Get<std::int16_t>(1274) - s : W - s;
    t = 0, r = W, b = H;
  }
  MadeRecords m;
  m.Mix().WhiteBrush().Begin();
  if (job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x4) m.Clip(l, t, r, b, true);
  m.Shape(0x80, kPolyline, {{l, t}, {r, t}, {r, b}, {l, b}}).End(8);
  return PlayMadeRecords(job, page, m);
}

// Draws two lines across the whole sheet, one at the top margin and one at the far edge. The
// page's origin and clip are replaced for this and put back afterwards, also when playing fails,
// so any new early return has to restore them too.
int DrawRollCutLine(JobConContext& job, SpoolPage& page) {
  const I W = SheetW(job), H = SheetH(job), X = ResX(job);
  const std::int32_t origin[2] = {page.origin[0], page.origin[1]};
  std::int32_t clip[4];
  std::copy(page.clip, page.clip + 4, clip);
  OutputDevice* d = Device(job);
  page.origin[0] = page.origin[1] = 0;
  page.page_flags |= kPfOrigin;
  page.clip[0] = page.clip[1] = 0;
  page.clip[2] = static_cast<std::int32_t>(W), page.clip[3] = static_cast<std::int32_t>(H);
  if (d) d->MoveOrigin(job, 0, 0);
  // Lower resolutions get the larger value: 120 gives 20, 121 to 180 give 15, and above that 12.
  const std::uint32_t e = X <= 120 ? 20 : X <= 180 ? 15 : 12;
  const I top = job.ui_margins[1];
  const bool land = Landscape(job);
  const MadePoint first[2] = {land ? MadePoint{top, 0} : MadePoint{0, top},
                              land ? MadePoint{top, H - 1} : MadePoint{W - 1, top}};
  // In landscape both lines run down the sheet, at x = top and x = W - 1. The end point is the
  // bottom right corner either way.
  const MadePoint second[2] = {land ? MadePoint{W - 1, 0} : MadePoint{0, H - 1}, MadePoint{W - 1, H - 1}};
  MadeRecords m;
  // Each line is played twice over the same points, white first and black over it.
  for (const MadePoint* line : {first, second}) {
    m.Pen(135, 1, kWhite, kWhite, e, e).Begin().Shape(0x87, kPolyline, {line[0], line[1]}).End(4);
    m.Pen(7, 1, kBlack, kBlack, e, e).Begin().Shape(0x87, kPolyline, {line[0], line[1]}).End(4);
  }
  const int result = PlayMadeRecords(job, page, m);
  page.origin[0] = origin[0], page.origin[1] = origin[1];
  if (d) d->MoveOrigin(job, origin[0], origin[1]);
  page.page_flags |= kPfOrigin;
  std::copy(clip, clip + 4, page.clip);
  return result;
}

}  // namespace zel::jc
