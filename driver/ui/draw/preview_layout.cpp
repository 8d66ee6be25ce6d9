/*
 * Computes the rectangles and outlines of a page preview in whole pixels by filling a
 * PreviewLayout in stages: sheet or poster tiles, folded outlines, printable areas, content areas,
 * and images. LayoutFromFrames runs the stages in that order, because each reads rectangles an
 * earlier one wrote. The box, the paper sizes and the margins must be set before it is called;
 * margins are stored as left, top, right, bottom. Negative codes are posters, whose tiles sit in a
 * 16-entry cell array. Ratios are cut to thousandths, so reordering a multiplication and a
 * division can shift results by a pixel.
 */
#include "driver/ui/draw/preview_layout.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace preview {
namespace {

std::int32_t Width(const RECT& r) { return r.right - r.left; }
std::int32_t Height(const RECT& r) { return r.bottom - r.top; }

void Shrink(RECT& r, std::int32_t dx, std::int32_t dy) {
  r.left += dx;
  r.right -= dx;
  r.top += dy;
  r.bottom -= dy;
}

// a * b * 1000 / c / 1000 as the illustration computes its insets.
std::int32_t Scaled(std::int32_t a, std::int32_t b, std::int32_t c) {
  // A paper side of 0 yields no inset instead of a division by zero. The product is formed in 64
  // bits because the factor 1000 soon takes it past 32.
  if (c == 0) return 0;
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) * b * 1000 / c / 1000);
}

}  // namespace

// Takes tenths of a millimetre, or hundredths of an inch when mm is false, and returns 1/360 inch.
// 254 tenths give 360. An inch value runs through the same first step and is then multiplied by
// 2.54, with rounding in both: 100 gives 142 and then 361.
std::int32_t BindingWidth360(std::int32_t v, bool mm) {
  const std::int32_t m = (v * 360 + 127) / 254;
  return mm ? m : (m * 254 + 50) / 100;
}

int PagesPerSheet(int code) { return code == kLayoutTwoUp ? 2 : code == kLayoutFourUp ? 4 : 1; }

// For the square posters this is the number of tiles along one side, so code -2 gives 3. For the
// 2x1 poster it is the total.
int TileCount(int code) {
  if (code >= kPoster4x4 && code <= kPoster2x2) return -code + 1;
  return code == kPoster2x1 ? 2 : 1;
}

// Lists the entries of the cell array in use. Square posters number them row * 4 + column, so 2 x
// 2 uses 0, 1, 4 and 5. The 2x1 poster uses 0 and 4 side by side, or 0 and 1 stacked.
// LayoutSheetAndTiles writes by the same numbering and has to change along with it.
int UsedCells(int code, bool across, int cells[16]) {
  if (code == kPoster2x1) {
    cells[0] = 0;
    cells[1] = across ? 4 : 1;
    return 2;
  }
  if (code >= kPoster4x4 && code <= kPoster2x2) {
    const int n = TileCount(code);
    int count = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) cells[count++] = i * 4 + j;
    return count;
  }
  cells[0] = 0;
  return 1;
}

void AdjustMargins(std::int32_t m[4], int size_class, bool equal_margins, bool rotated) {
  if (equal_margins) {
    m[0] = m[2] = std::max(m[0], m[2]);
    // Class 3 treats top and bottom apart. A bottom below 42 is set to the top margin; otherwise
    // the top grows by the excess, so top 14 and bottom 70 give a top of 42.
    if (size_class == 3) {
      if (m[3] < 42) {
        m[3] = m[1];
      } else {
        m[1] = m[1] + m[3] - 42;
      }
    } else {
      m[1] = m[3] = std::max(m[1], m[3]);
    }
  }
  // Swapping comes last, because the class 3 rule above has to see the bottom margin before the
  // half turn.
  if (rotated) {
    std::swap(m[0], m[2]);
    std::swap(m[1], m[3]);
  }
}

// A quarter turn anticlockwise: the top margin becomes the left one, so {1, 2, 3, 4} becomes {2,
// 3, 4, 1}. The old left is saved first because the first assignment overwrites it.
void TurnFrame(std::int32_t size[2], std::int32_t m[4]) {
  std::swap(size[0], size[1]);
  const std::int32_t l = m[0];
  m[0] = m[1];
  m[1] = m[2];
  m[2] = m[3];
  m[3] = l;
}

// Returns 1 when the frame needs a quarter turn and 0 when it does not. A code with no rule gives
// -1 for the print frame and 0 for the others. The paper's own width and height count only for the
// output frame of a two-up sheet: a portrait job on 2100 x 2970 gives 1.
int FrameTurn(Frame frame, int code, bool portrait, bool across, std::int32_t w, std::int32_t h) {
  if (code == kPoster2x1) return (portrait && !across) || (!portrait && across) ? 1 : 0;
  if (code == kLayoutTwoUp) {
    switch (frame) {
      case Frame::Output: return (portrait && h < w) || (!portrait && h >= w) ? 0 : 1;
      case Frame::Print: return portrait ? 1 : 0;
      case Frame::Document: return portrait ? 0 : 1;
    }
  }
  const bool listed = code == kLayoutOne || code == kLayoutFourUp || (code >= kPoster4x4 && code <= kPoster2x2);
  if (!listed) return frame == Frame::Print ? -1 : 0;
  return portrait ? 0 : 1;
}

// Fits the sheet into the box, which is taken as square with its width as the side. The longer
// side fills the box and the shorter is centred: 210 x 297 in a box of 100 gives the ratio 707, a
// width of 70 and a left gap of 15. A paper without size leaves the cells as they were.
void LayoutSheetAndTiles(PreviewLayout& r, int code, bool across) {
  const std::int32_t W = r.printSize[0], H = r.printSize[1];
  if (W <= 0 || H <= 0) return;
  const RECT& box = r.box;
  const std::int32_t s = Width(box);
  RECT sheet = box;
  auto span_width = [&](std::int32_t height) {
    sheet.top = box.top + (s - height) / 2;
    sheet.bottom = sheet.top + height;
  };
  auto span_height = [&](std::int32_t width) {
    sheet.left = box.left + (s - width) / 2;
    sheet.right = sheet.left + width;
  };
  if (code == kPoster2x1) {
    // The two halves together measure H * 2 by W, and the doubled side fills the box.
    const std::int32_t v = s * (W * 1000 / (H * 2)) / 1000;
    if (across) span_width(v); else span_height(v);
  } else if (H < W) {
    span_width(s * (H * 1000 / W) / 1000);
  } else {
    span_height(s * (W * 1000 / H) / 1000);
  }
  // A poster's first tile later replaces this whole-sheet rectangle in cell 0.
  r.cells[0] = sheet;
  if (code >= 0) return;
  // Tiles in hundredths of a pixel, 2 pixels apart.
  const int n = TileCount(code);
  const std::int32_t ws = Width(sheet), hs = Height(sheet);
  std::int32_t t = ws * 100 / n - (2 * n - 2), u = hs * 100 / n - (2 * n - 2);
  int rows = n, cols = n;
  if (code == kPoster2x1) {
    if (across) {
      t = ws * 100 / 2 - 2;
      u = hs * 100;
      rows = 1;
    } else {
      u = hs * 100 / 2 - 2;
      t = ws * 100;
      cols = 1;
    }
  }
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      RECT tile;
      // Multiplying by the index before dividing keeps rounding losses from adding up: a tile of
      // 3350 hundredths puts the edges at 33, 67 and 100. Neighbouring tiles share the same
      // rounded term, so the gap is exactly 2 pixels.
      tile.left = sheet.left + 2 * j + t * j / 100;
      tile.right = sheet.left + 2 * j + t * (j + 1) / 100;
      tile.top = sheet.top + 2 * i + u * i / 100;
      tile.bottom = sheet.top + 2 * i + u * (i + 1) / 100;
      const int cell = code == kPoster2x1 ? (across ? j * 4 : i) : i * 4 + j;
      r.cells[cell] = tile;
    }
  }
}

// Draws one half of the print sheet, folded across W. For a top binding, W = 2970 and H = 2100
// give the ratio 707, so a box of 100 holds a sheet 100 wide and 70 high; otherwise the ratio sets
// the width.
void LayoutBookletSheet(PreviewLayout& r, bool binding_top, bool portrait) {
  const std::int32_t W = r.printSize[0], H = r.printSize[1];
  if (W <= 0 || H <= 0) return;
  const RECT& box = r.box;
  const std::int32_t s = Width(box);
  RECT sheet = box;
  if (binding_top) {
    const std::int32_t h = s * (W * 1000 / 2 / H) / 1000;
    sheet.top = box.top + (s - h) / 2;
    sheet.bottom = sheet.top + h;
  } else {
    const std::int32_t w = s * (H * 1000 / 2 / W) / 1000;
    sheet.left = box.left + (s - w) / 2;
    sheet.right = sheet.left + w;
  }
  if (!portrait) {
    // Handles a sheet taller than the box. It is first pushed down to the box's top, then cut at
    // the bottom, and the width shrinks by the same factor. In a box from 0 to 100 a height of 120
    // runs from -10 to 110, then 0 to 120; the factor 833 leaves a width of 83.
    if (sheet.top < box.top) {
      sheet.bottom += std::abs(sheet.top);
      sheet.top = box.top;
    }
    if (sheet.bottom > box.bottom && sheet.bottom != 0) {
      const std::int32_t f = box.bottom * 1000 / sheet.bottom;
      sheet.bottom = box.bottom;
      const std::int32_t w = s * f / 1000;
      sheet.left = box.left + (s - w) / 2;
      sheet.right = sheet.left + w;
    }
  } else {
    // The same correction with the axes exchanged, for a sheet wider than the box.
    if (sheet.left < box.left) {
      sheet.right += std::abs(sheet.left);
      sheet.left = box.left;
    }
    if (sheet.right > box.right && sheet.right != 0) {
      const std::int32_t f = box.right * 1000 / sheet.right;
      sheet.right = box.right;
      const std::int32_t h = s * f / 1000;
      sheet.top = box.top + (s - h) / 2;
      sheet.bottom = sheet.top + h;
    }
  }
  r.cells[0] = sheet;
}

// Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right, as BuildFoldedPage
// reads them. The column adds 1 for landscape and 2 for rotated, and a rotated page has its fold
// in the diagonally opposite corner in both tables.
int FoldCorner(int code, bool portrait, bool rotated) {
  static constexpr int kCommon[4] = {0, 2, 3, 1};
  static constexpr int kLying[4] = {2, 0, 1, 3};
  const int column = (rotated ? 2 : 0) + (portrait ? 0 : 1);
  return code == kLayoutTwoUp || code == kPoster2x1 ? kLying[column] : kCommon[column];
}

void BuildFoldedPage(const RECT& cell, int corner, POINT out[6]) {
  const std::int32_t l = cell.left, t = cell.top, r = cell.right, b = cell.bottom;
  // The fold is a tenth of the longer side, so a 70 x 100 cell gets 10 pixels.
  const std::int32_t c = std::max(Width(cell) / 10, Height(cell) / 10);
  auto set = [&](std::initializer_list<POINT> pts) { std::copy(pts.begin(), pts.end(), out); };
  switch (corner) {
    // Four points follow the three whole corners and one end of the cut; the last is the fold's
    // inner corner, and closing the shape back to the first point completes the notch.
    case 0: set({{l, t + c}, {l, b}, {r, b}, {r, t}, {l + c, t}, {l + c, t + c}}); break;
    case 1: set({{r, t + c}, {r, b}, {l, b}, {l, t}, {r - c, t}, {r - c, t + c}}); break;
    case 2: set({{l + c, b}, {r, b}, {r, t}, {l, t}, {l, b - c}, {l + c, b - c}}); break;
    default: set({{r - c, b}, {l, b}, {l, t}, {r, t}, {r, b - c}, {r - c, b - c}}); break;
  }
}

void BuildPageOutlines(PreviewLayout& r, int code, bool across, bool portrait, bool rotated, bool booklet) {
  int cells[16];
  // Booklets have one sheet in cell 0 whatever the code says. Outlines are stored under their
  // cell's number, not packed together.
  const int count = booklet ? (cells[0] = 0, 1) : UsedCells(code, across, cells);
  const int corner = FoldCorner(code, portrait, rotated);
  for (int k = 0; k < count; ++k) BuildFoldedPage(r.cells[cells[k]], corner, r.outlines[cells[k]]);
}

void LayoutPrintable(PreviewLayout& r, int code, bool across, Binding binding, std::int32_t binding_width,
                     bool equal_margins, bool four_edge) {
  const std::int32_t W = r.printSize[0], H = r.printSize[1];
  std::int32_t l = r.printMargins[0], t = r.printMargins[1], rr = r.printMargins[2], b = r.printMargins[3];
  const std::int32_t m = binding_width;
  // The binding width replaces the margin on its side, and equal margins repeat it on the opposite
  // side.
  switch (binding) {
    case Binding::Left: l = m; if (equal_margins) rr = m; break;
    case Binding::Right: rr = m; if (equal_margins) l = m; break;
    case Binding::Top: t = m; if (equal_margins) b = m; break;
    case Binding::None: break;
  }
  // Insets are measured on the first cell and used for all, so tiles that differ by a rounded
  // pixel still get equal margins. A cell 70 wide with margin 150 of 3000 gets 3 pixels.
  const std::int32_t cw = Width(r.cells[0]), ch = Height(r.cells[0]);
  std::int32_t il = Scaled(cw, l, W), ir = Scaled(cw, rr, W), it = Scaled(ch, t, H), ib = Scaled(ch, b, H);
  // An edge-to-edge page loses its insets, but the one pixel added below still keeps it off the
  // outline.
  if (four_edge) il = ir = it = ib = 0;
  int cells[16];
  const int count = UsedCells(code, across, cells);
  for (int k = 0; k < count; ++k) {
    const RECT& c = r.cells[cells[k]];
    r.printable[cells[k]] = {c.left + il + 1, c.top + it + 1, c.right - ir - 1, c.bottom - ib - 1};
  }
}

// The print frame lies a quarter turn from the sheet on screen, so its top inset lands on a left
// or right side. That is why a left or right binding replaces the top margin and a top binding the
// left one: after the turn the binding width appears on the bound side.
void LayoutBookletPrintable(PreviewLayout& r, Binding binding, std::int32_t m, bool portrait) {
  const std::int32_t W = r.printSize[0], H = r.printSize[1];
  std::int32_t l = r.printMargins[0], t = r.printMargins[1], rr = r.printMargins[2], b = r.printMargins[3];
  if (binding == Binding::Left || binding == Binding::Right) t = m;
  if (binding == Binding::Top) l = m;
  const RECT& c = r.cells[0];
  const std::int32_t cw = Width(c), ch = Height(c);
  const std::int32_t L = Scaled(cw, l, W), R = Scaled(cw, rr, W), T = Scaled(ch, t, H), B = Scaled(ch, b, H);
  RECT p;
  if (binding == Binding::Right) {
    p = portrait ? RECT{c.left + B, c.top + R, c.right - T, c.bottom - L}
                 : RECT{c.left + B, c.top + L, c.right - T, c.bottom - R};
  } else if (binding == Binding::Top) {
    p = portrait ? RECT{c.left + T, c.top + L, c.right - B, c.bottom - R}
                 : RECT{c.left + B, c.top + L, c.right - T, c.bottom - R};
  } else {
    p = portrait ? RECT{c.left + T, c.top + R, c.right - B, c.bottom - L}
                 : RECT{c.left + T, c.top + L, c.right - B, c.bottom - R};
  }
  Shrink(p, 1, 1);
  r.printable[0] = p;
}

// Joins the printable areas of all tiles into one canvas that starts at 0, 0 instead of at the
// box. Tiles of 30 x 40 in a 3 x 3 poster give 90 x 120.
void LayoutPosterCanvas(PreviewLayout& r, int code, bool across) {
  const RECT& p = r.printable[0];
  std::int32_t X = Width(p), Y = Height(p);
  if (code == kPoster2x1) {
    if (across) X *= 2; else Y *= 2;
  } else {
    X *= TileCount(code);
    Y *= TileCount(code);
  }
  r.content[0] = {0, 0, X, Y};
}

namespace {

// Document's printable size; false when it has no area to fit.
bool DocumentPrintable(const PreviewLayout& r, std::int32_t* dw, std::int32_t* dh) {
  *dw = r.documentSize[0] - r.documentMargins[0] - r.documentMargins[2];
  *dh = r.documentSize[1] - r.documentMargins[1] - r.documentMargins[3];
  // Callers divide by both values, so they must stop when this is false.
  return *dw > 0 && *dh > 0;
}

}  // namespace

// Splits the first printable area into one, two or four page areas; four run left to right, then
// down. With fit set, each is then trimmed around its centre to the document's proportions.
void LayoutPageAreas(PreviewLayout& r, int pages, bool fit) {
  const RECT p = r.printable[0];
  RECT* a = r.content;
  if (pages == 2) {
    const std::int32_t pw = r.printSize[0] - r.printMargins[0] - r.printMargins[2];
    const std::int32_t ph = r.printSize[1] - r.printMargins[1] - r.printMargins[3];
    a[0] = a[1] = p;
    // The direction of the split follows the paper's printable size, not the pixel rectangle, so
    // rounding to pixels cannot change it.
    if (pw < ph) {
      a[0].bottom = a[1].top = (p.top + p.bottom) / 2;
    } else {
      a[0].right = a[1].left = (p.left + p.right) / 2;
    }
  } else if (pages == 4) {
    const std::int32_t mx = (p.left + p.right) / 2, my = (p.top + p.bottom) / 2;
    a[0] = {p.left, p.top, mx, my};
    a[1] = {mx, p.top, p.right, my};
    a[2] = {p.left, my, mx, p.bottom};
    a[3] = {mx, my, p.right, p.bottom};
  } else {
    a[0] = p;
    pages = 1;
  }
  for (int k = 0; k < pages; ++k) Shrink(a[k], 1, 1);
  std::int32_t dw, dh;
  if (!fit || !DocumentPrintable(r, &dw, &dh)) return;
  const std::int32_t aw = Width(a[0]), ah = Height(a[0]);
  std::int32_t ix = 0, iy = 0;
  // The side with the smaller scale limits the page, and the other is trimmed equally at both
  // ends; 2000 combines the thousandths with the halving. An area of 50 x 100 for a document of
  // 2000 x 2800 gives iy = 15, leaving a height of 70.
  if (static_cast<std::int64_t>(aw) * 1000 / dw < static_cast<std::int64_t>(ah) * 1000 / dh) {
    iy = static_cast<std::int32_t>((static_cast<std::int64_t>(ah) * 1000 - static_cast<std::int64_t>(dh) * 1000 / dw * aw) /
                                   2000);
  } else {
    ix = static_cast<std::int32_t>((static_cast<std::int64_t>(aw) * 1000 - static_cast<std::int64_t>(ah) * (dw * 1000 / dh)) /
                                   2000);
  }
  for (int k = 0; k < pages; ++k) Shrink(a[k], ix, iy);
}

namespace {

// Fits dw x dh into X x Y, the limiting side first.
void FitInto(std::int32_t X, std::int32_t Y, std::int32_t dw, std::int32_t dh, std::int32_t* fw, std::int32_t* fh) {
  // dw and dh must be positive. Fitting 2000 x 2800 into 100 x 100 compares 35 with 50, so the
  // height fills up and the width becomes 71.
  if (static_cast<std::int64_t>(Y) * 1000 / dh < static_cast<std::int64_t>(X) * 1000 / dw) {
    *fh = Y;
    *fw = static_cast<std::int32_t>(static_cast<std::int64_t>(Y) * (dw * 1000 / dh) / 1000);
  } else {
    *fw = X;
    *fh = static_cast<std::int32_t>(static_cast<std::int64_t>(X) * (dh * 1000 / dw) / 1000);
  }
}

}  // namespace

void LayoutPosterImage(PreviewLayout& r, int code, bool across, bool custom_scale) {
  const std::int32_t CX = Width(r.content[0]), CY = Height(r.content[0]);
  // A stacked 2x1 poster shows the document turned, so it is fitted into the exchanged canvas
  // sides and the result is swapped back.
  const bool lying = code == kPoster2x1 && !across;
  std::int32_t dw, dh, fw, fh;
  if (!DocumentPrintable(r, &dw, &dh)) return;
  FitInto(lying ? CY : CX, lying ? CX : CY, dw, dh, &fw, &fh);
  if (lying) std::swap(fw, fh);
  // A custom scale starts at the canvas's top left corner, where other images are centred.
  const std::int32_t x = custom_scale ? 0 : (CX - fw) / 2, y = custom_scale ? 0 : (CY - fh) / 2;
  r.image[0] = {r.content[0].left + x, r.content[0].top + y, r.content[0].left + x + fw, r.content[0].top + y + fh};
}

// Sets the images in up to three passes, each overwriting the one before: the content area less
// the unused part, then the scaled size centred, then the custom scale from the top left corner.
// Early returns keep the result of the pass reached. Sizes come from the first page and apply to
// all.
void LayoutPageImages(PreviewLayout& r, const PageImageInputs& in) {
  const int pages = PagesPerSheet(in.code);
  std::int32_t a = 0, b = 0, dw, dh;
  const bool leftover = (in.custom_scale && in.code >= 2) || (in.scaling && !in.same_paper);
  if (leftover && DocumentPrintable(r, &dw, &dh)) {
    std::int32_t fw, fh;
    FitInto(Width(r.content[0]), Height(r.content[0]), dw, dh, &fw, &fh);
    a = Width(r.content[0]) - fw;
    b = Height(r.content[0]) - fh;
  }
  for (int k = 0; k < pages; ++k) {
    const RECT& c = r.content[k];
    r.image[k] = {c.left, c.top, c.right - a, c.bottom - b};
  }
  if (!in.scaling && in.code < 2) return;
  std::int32_t w0 = Width(r.image[0]), h0 = Height(r.image[0]);
  // On the same paper the percentage applies here: 60 pixels at 50 percent become 30, with 15 left
  // on each side.
  if (in.same_paper) {
    w0 = in.scale * w0 / 100;
    h0 = in.scale * h0 / 100;
  }
  const std::int32_t ix = (Width(r.content[0]) - w0) / 2, iy = (Height(r.content[0]) - h0) / 2;
  for (int k = 0; k < pages; ++k) {
    const RECT& c = r.content[k];
    r.image[k] = {c.left + ix, c.top + iy, c.left + ix + w0, c.top + iy + h0};
  }
  if (!in.custom_scale) return;
  // w0 and h0 already carry the percentage for the same paper, so a factor of 100 avoids scaling
  // twice.
  const std::int32_t f = in.same_paper ? 100 : in.custom_factor;
  for (int k = 0; k < pages; ++k) {
    const RECT& c = r.content[k];
    r.image[k] = {c.left, c.top, c.left + w0 * f / 100, c.top + h0 * f / 100};
  }
}

// Returns 0 and leaves the layout unchanged when the paper or the box has no size, else 1.
int LayoutFromFrames(PreviewLayout& r, const PreviewInputs& in) {
  // A paper no table holds leaves a frame of 0: nothing to draw.
  if (r.printSize[0] <= 0 || r.printSize[1] <= 0 || Width(r.box) <= 0) return 0;
  if (in.booklet) {
    LayoutBookletSheet(r, in.binding_top, in.portrait);
  } else {
    LayoutSheetAndTiles(r, in.code, in.across);
  }
  BuildPageOutlines(r, in.code, in.across, in.portrait, in.rotated, in.booklet);
  if (in.booklet) {
    LayoutBookletPrintable(r, in.binding, in.binding_width, in.portrait);
  } else {
    LayoutPrintable(r, in.code, in.across, in.binding, in.binding_width, in.equal_margins, in.four_edge);
  }
  if (in.code < 0) {
    LayoutPosterCanvas(r, in.code, in.across);
    LayoutPosterImage(r, in.code, in.across, in.images.custom_scale);
  } else {
    // A custom scale needs the whole page area, so trimming to the document's shape is left out,
    // except for booklets.
    const bool fit = in.booklet || (!in.images.custom_scale && in.code >= 2);
    LayoutPageAreas(r, in.booklet ? 1 : PagesPerSheet(in.code), fit);
    PageImageInputs images = in.images;
    images.code = in.code;
    LayoutPageImages(r, images);
  }
  return 1;
}

// Places the box below a 1-based list row and moves row past it, with rows h + 2 pixels apart. For
// h = 16, offset 4 and side 64, row 1 puts the top 6 pixels down and row advances by 85 / 18 = 4.
// The shift moves the box alone and leaves the row count as it is; a null row means row 1.
void LayoutListBox(PreviewLayout& r, int side, int h, int row_offset, int shift, int* row) {
  const int n = row ? *row : 1;
  r.box.left = r.area.left + 10;
  r.box.top = r.area.top + row_offset + (n - 1) * h + 2 * n;
  r.box.right = r.box.left + side;
  r.box.bottom = r.box.top + side;
  if (row && h + 2 > 0) *row += (row_offset + side + h + 1) / (h + 2);
  r.box.top += shift * (h + 2);
  r.box.bottom += shift * (h + 2);
}

void LayoutButtonBox(PreviewLayout& r) {
  const std::int32_t w = Width(r.area), h = Height(r.area);
  r.box.left = r.area.left + (2 * w) / 10 - 8;
  r.box.right = r.box.left + (8 * w) / 10;
  r.box.top = h / 10;
  r.box.bottom = r.box.top + (8 * w) / 10;
}

// Fills ids in the order of the page areas and returns how many are set. The first page alone has
// separate colour and monochrome pictures.
int SampleImageIds(bool upright, bool colour, int code, int order, int ids[4]) {
  const int pages = PagesPerSheet(code);
  ids[0] = upright ? (colour ? 2654 : 2655) : (colour ? 2659 : 2660);
  for (int k = 1; k < pages; ++k) ids[k] = (upright ? 2655 : 2660) + k;
  if (code == kLayoutTwoUp && order == 1) {
    std::swap(ids[0], ids[1]);
  } else if (code == kLayoutFourUp) {
    // Order 1 runs from right to left, order 2 down the columns from the left, and order 3 down
    // the columns from the right, so its top row shows pages 3 and 1.
    if (order == 1) {
      std::swap(ids[0], ids[1]);
      std::swap(ids[2], ids[3]);
    } else if (order == 2) {
      std::swap(ids[1], ids[2]);
    } else if (order == 3) {
      const int p[4] = {ids[0], ids[1], ids[2], ids[3]};
      ids[0] = p[2];
      ids[1] = p[0];
      ids[2] = p[3];
      ids[3] = p[1];
    }
  }
  return pages;
}

}  // namespace preview
