// Line and paper levels and line widths at the six ruled-line windows of
// an image.
#include <algorithm>

#include "scancorrect/chartscanner/correction.h"
#include "scancorrect/chartscanner/info.h"
#include "scancorrect/common/bmp_file.h"

namespace scancorrect {
namespace {

// A rectangle in image pixels, given by its upper left corner and its size.
struct Window {
  std::uint32_t x, y, w, h;
};

// The order of horz is left top, right top, left bottom, right bottom. The message tables of both
// methods below use the same index, so the two must change together. The other fields are what the
// callers need to place the vertical windows once the middle row is known.
struct Windows {
  Window horz[4];
  std::uint32_t xL, a, w, width, height;
};

// The resolutions come from the caller and not from the parameters, so the same settings can serve
// images of another scale. The lower windows start at height - h - 1: with a height of 1000 and h
// = 100 that is row 899.
Windows HorzWindows(const DefData& d, const CBmpFile& image, std::uint32_t resX, std::uint32_t resY) {
  Windows s{};
  s.xL = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[0], resX);
  const std::uint32_t xR = CCorrection::Px(d.SIDE_LINE_SCAN_X1_X2[1], resX);
  s.w = CCorrection::Px(d.LINE_SCAN_WIDTH, resX);
  const std::uint32_t h = CCorrection::Px(d.SIDE_LINE_SCAN_AREA, resY);
  s.a = CCorrection::Px(d.VERTICAL_LINE_SCAN_AREA, resX);
  s.width = image.GetWidth();
  s.height = std::uint32_t(std::max<std::int32_t>(image.GetHeight(), 0));
  const std::uint32_t yb = s.height - h - 1;
  s.horz[0] = {s.xL, 0, s.w, h};
  s.horz[1] = {xR, 0, s.w, h};
  s.horz[2] = {s.xL, yb, s.w, h};
  s.horz[3] = {xR, yb, s.w, h};
  return s;
}

}  // namespace

// Combines six windows, four on the horizontal lines and two on the vertical ones, into the
// highest line level and the lowest paper level. The outputs are written after all six have
// succeeded; on an error the caller's values stay as they were.
std::uint32_t CCorrection::GetPatternLineAndPaperConcent(const CBmpFile* image, std::uint32_t resX,
                                                         std::uint32_t resY, std::uint32_t* line,
                                                         std::uint32_t* paper, int frame_search) {
  static const char kFn[] = "GetPatternLineAndPaperConcent";
  static const char* const kHorz[4] = {"Failed at left-top line.", "Failed at right-top line.",
                                       "Failed at left-bottom line.", "Failed at right-bottom line."};
  if (!image || !line || !paper) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const Windows s = HorzWindows(d, *image, resX, resY);
  std::uint32_t line_level = 0, paper_level = 255;
  for (int k = 0; k < 4; ++k) {
    const Window& win = s.horz[k];
    std::uint32_t l = 0, p = 0;
    // One unreadable window fails the whole image, and its own code is replaced by kCorrInvalid;
    // the message tells which line it was.
    if (GetHorzLineAndPaperConcent(image, win.x, win.y, win.w, win.h, &l, &p) != 0)
      return Log(kFn, kCorrInvalid, "  Details : %s", kHorz[k]);
    line_level = std::max(line_level, l);
    paper_level = std::min(paper_level, p);
  }
  // Without a frame search the image edges stand in for the horizontal lines.
  std::uint32_t top = 0, bottom = s.height;
  if (frame_search && GetPatternHorzLinePos(image, resX, resY, &top, &bottom) != 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to get horizontal line position.");
  // Centres a window of s.w rows: for 0, 1000 and a width of 20 this gives 490. With lines found
  // at 100 and 860 it gives 470 instead.
  const std::uint32_t yMid = (top + bottom - s.w) >> 1;
  // Here s.a is the width and s.w the height, the reverse role of s.w in the horizontal windows.
  // The right window ends at the last column.
  const Window vert[2] = {{0, yMid, s.a, s.w}, {s.width - s.a, yMid, s.a, s.w}};
  static const char* const kVert[2] = {"Failed at left vertical line.", "Failed at right vertical line."};
  for (int k = 0; k < 2; ++k) {
    std::uint32_t l = 0, p = 0;
    if (GetVertLineAndPaperConcent(image, vert[k].x, vert[k].y, vert[k].w, vert[k].h, &l, &p) != 0)
      return Log(kFn, kCorrInvalid, "  Details : %s", kVert[k]);
    line_level = std::max(line_level, l);
    paper_level = std::min(paper_level, p);
  }
  *line = line_level;
  *paper = paper_level;
  return 0;
}

// Uses the same six windows as the level measurement but needs its result first, as the tone that
// is handed to GetLineWidth(). Widths of 5, 6, 5, 7, 6 and 6 give 7. *width is left untouched on
// an error.
std::uint32_t CCorrection::GetPatternMaxLineWidth(const CBmpFile* image, std::uint32_t resX, std::uint32_t resY,
                                                  std::uint32_t tone, std::uint32_t* width, int frame_search) {
  static const char kFn[] = "GetPatternMaxLineWidth";
  static const char* const kHorz[4] = {
      "Failed to get line width at left top line.", "Failed to get line width at right top line.",
      "Failed to get line width at left bottom line.", "Failed to get line width at right bottom line."};
  if (!image || !width) return Log(kFn, kCorrInvalid, "  Details : %s", "Invalid parameter");
  if (!m_pInfo || !m_pInfo->GetParamFilePnt())
    return Log(kFn, kCorrInvalid, "  Details : %s", "m_pInfo->GetParamFilePnt()");
  const DefData& d = m_pInfo->GetParamFilePnt()->Def;
  const Windows s = HorzWindows(d, *image, resX, resY);
  std::uint32_t widest = 0;
  for (int k = 0; k < 4; ++k) {
    const Window& win = s.horz[k];
    std::uint32_t w = 0;
    // The argument after the tone gives the direction: 1 for the horizontal lines here, 0 for the
    // vertical ones below.
    if (GetLineWidth(image, win.x, win.y, win.w, win.h, tone, 1, &w) != 0)
      return Log(kFn, kCorrInvalid, "  Details : %s", kHorz[k]);
    widest = std::max(widest, w);
  }
  std::uint32_t top = 0, bottom = s.height;
  // The search is skipped entirely when frame_search is 0, so an image whose frame cannot be found
  // fails only when the search was asked for.
  if (frame_search && GetPatternHorzLinePos(image, resX, resY, &top, &bottom) != 0)
    return Log(kFn, kCorrInvalid, "  Details : %s", "Failed to get horizontal line position.");
  const std::uint32_t yMid = (top + bottom - s.w) >> 1;
  const Window vert[2] = {{0, yMid, s.a, s.w}, {s.width - s.a, yMid, s.a, s.w}};
  static const char* const kVert[2] = {"Failed to get line width at left vertical line.",
                                       "Failed to get line width at right vertical line."};
  for (int k = 0; k < 2; ++k) {
    std::uint32_t w = 0;
    if (GetLineWidth(image, vert[k].x, vert[k].y, vert[k].w, vert[k].h, tone, 0, &w) != 0)
      return Log(kFn, kCorrInvalid, "  Details : %s", kVert[k]);
    // Vertical and horizontal widths share one maximum, so the result does not tell which line was
    // the widest.
    widest = std::max(widest, w);
  }
  *width = widest;
  return 0;
}

}  // namespace scancorrect
