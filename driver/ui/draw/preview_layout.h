#pragma once
// Geometry of the small illustration of the printed sheet: the paper, the
// poster tiles or n-up pages, the folded corner, the printable area and
// where the document page lands. Paper sizes and margins are in 1/360 inch,
// everything else in pixels of the drawing context. The settings painter
// fills PreviewInputs from the settings and calls LayoutPreviewRecord.
#include <cstdint>

#include "platform/ui/gdi/gdi_types.h"
#include "platform/ui/window/window_types.h"

namespace preview {

using zel::ui::POINT;
using zel::ui::RECT;

// Cleared to all bytes 0 by its owner before use.
struct PreviewLayout {
  RECT area;
  zel::ui::HDC dc = nullptr;
  RECT box;
  std::int32_t outputSize[2] = {};
  std::int32_t printSize[2] = {};
  std::int32_t documentSize[2] = {};
  std::int32_t outputMargins[4] = {};
  std::int32_t printMargins[4] = {};
  std::int32_t documentMargins[4] = {};
  RECT cells[16];
  POINT outlines[16][6];
  RECT printable[16];
  RECT content[16];
  RECT image[16];
};

// Layout codes of the settings.
inline constexpr int kLayoutOne = 1;
inline constexpr int kLayoutTwoUp = 2;
inline constexpr int kLayoutFourUp = 3;
inline constexpr int kPoster2x2 = -1;
inline constexpr int kPoster3x3 = -2;
inline constexpr int kPoster4x4 = -3;
inline constexpr int kPoster2x1 = -4;

enum class Frame { Output, Print, Document };
enum class Binding { None, Left, Right, Top };

int PagesPerSheet(int code);
// Binding width of the settings to 1/360 inch: 0.1 mm, or the inch value
// through the same millimetre rounding.
std::int32_t BindingWidth360(std::int32_t value, bool millimetres);
// Tiles per side: 2, 3, 4 for the square posters, 2 for 2 x 1, else 1.
int TileCount(int code);
// The cells an illustration uses, in drawing order; returns how many.
int UsedCells(int code, bool across, int cells[16]);

// Equal margins (bit 0 of the word at 884) and the class-3 bottom rule,
// then the swap of a page turned by 180 degrees.
void AdjustMargins(std::int32_t margins[4], int size_class, bool equal_margins, bool rotated);
// (w, h) -> (h, w); (l, t, r, b) -> (t, r, b, l).
void TurnFrame(std::int32_t size[2], std::int32_t margins[4]);
// 1 turned, 0 as it stands, -1 frame left unwritten.
int FrameTurn(Frame frame, int code, bool portrait, bool across, std::int32_t width, std::int32_t height);

// Sheet (cell 0) in the box, then the poster tiles with 2-pixel gaps.
void LayoutSheetAndTiles(PreviewLayout& r, int code, bool across);
// Booklet sheet in the box.
void LayoutBookletSheet(PreviewLayout& r, bool binding_top, bool portrait);

// Corner types 0 top left, 1 top right, 2 bottom left, 3 bottom right.
int FoldCorner(int code, bool portrait, bool rotated);
void BuildFoldedPage(const RECT& cell, int corner, POINT out[6]);
void BuildPageOutlines(PreviewLayout& r, int code, bool across, bool portrait, bool rotated, bool booklet);

// Printable rectangles of the used cells. binding_width is in 1/360 inch.
void LayoutPrintable(PreviewLayout& r, int code, bool across, Binding binding, std::int32_t binding_width,
                     bool equal_margins, bool four_edge);
void LayoutBookletPrintable(PreviewLayout& r, Binding binding, std::int32_t binding_width, bool portrait);

// Poster canvas (content 0) from the printable rectangle of cell 0.
void LayoutPosterCanvas(PreviewLayout& r, int code, bool across);
// Page areas of one, two or four pages; fit shrinks them to the document's
// printable shape.
void LayoutPageAreas(PreviewLayout& r, int pages, bool fit);
void LayoutPosterImage(PreviewLayout& r, int code, bool across, bool custom_scale);

struct PageImageInputs {
  int code = 1;
  bool custom_scale = false;  // scaling flags bit 3
  bool scaling = false;       // scaling flags bit 1 or 3
  bool same_paper = true;     // output paper equals the document paper
  int scale = 100;            // the scale percentage
  int custom_factor = 100;    // factor of a custom scale between different papers
};
void LayoutPageImages(PreviewLayout& r, const PageImageInputs& in);

// Everything the illustration reads from the settings and model data.
struct PreviewInputs {
  int code = 1;
  bool booklet = false;
  bool portrait = true;
  bool across = false;
  bool rotated = false;
  bool equal_margins = false;
  bool four_edge = false;
  bool binding_top = false;
  Binding binding = Binding::None;
  std::int32_t binding_width = 0;
  PageImageInputs images;
};

// Steps 4 to 8 of the illustration once the frames and the box are in the
// record. A print frame with a side of 0 leaves the rest empty: 0.
int LayoutFromFrames(PreviewLayout& r, const PreviewInputs& in);

// Box of the settings list at the row counter (rows of the list grid with
// font height h); moves the counter on.
void LayoutListBox(PreviewLayout& r, int side, int font_height, int row_offset, int shift, int* row);
// Box of the layout button: a square in the upper middle of the area.
void LayoutButtonBox(PreviewLayout& r);

// Ids of the sample pictures of the sheet's pages; returns how many.
int SampleImageIds(bool upright, bool colour, int code, int order, int ids[4]);

}  // namespace preview
