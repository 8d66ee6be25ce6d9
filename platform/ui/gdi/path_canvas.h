#pragma once
// Drawing of paths, images and glyphs onto a window of page rows held by a
// surface, through a transform, a clip and a ternary raster code.
//
// Rules that pictures depend on (with those of path.h and path_raster.h):
// - The transform maps page coordinates to device pixel indexes: the
//   pixel with index p is drawn at device pixel T(p); continuous
//   coordinates go through Tc(q) = T(q - 0.5) + 0.5, so a transform that
//   exchanges or mirrors axes moves whole pixels.
// - Fills cover the pixels whose sample points lie inside Tc(path). A
//   pixel's sample point is its centre moved by kSampleOffset in page
//   coordinates (by the transform's linear part on the device), so that a
//   centre lying exactly on an edge is decided as on the upright page
//   (left and top edges in, right and bottom edges out) in every direction. A pen is
//   centred on pixel centres: the stroke of the line through page point p
//   is centred on T(p) + 0.5. Pen widths and dash lengths grow with the
//   transform's length scale.
// - Every pixel put down is Rop3(code, P, S, D): P the paint at the
//   device pixel (solid colour, or the pattern cell repeated from
//   page pixel (0, 0), so that it turns with the page; its clear bits are
//   left alone unless the pattern is opaque), S the
//   source image pixel (0 for fills and strokes), D the pixel there.
// - Images: device pixel X of a destination n pixels wide takes source
//   pixel ((2 i + 1) m) / (2 n), i the page pixel under X's centre and m the
//   source width (rows the same way).
// - Glyphs put the colour on their set bits, whatever the raster code.
// - Save and Restore keep the clip only; colours, pattern, pen, raster code
//   and transform are left as they are.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/ui/gdi/path_raster.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

namespace zel::ui {

inline constexpr PointD kSampleOffset{1.0 / 1024, 1.0 / 4096};

class PathCanvas {
 public:
  // The page is page_width x page_height pixels; the surface holds page
  // rows from surface_top on and is as wide as the page. Drawing is allowed
  // on all rows the surface holds until SetBand narrows it.
  void Attach(Surface* surface, int page_width, int page_height, int surface_top);
  void SetBand(int top, int bottom);
  // Told of every run of pixels put down: (page row, x0, x1).
  void SetListener(std::function<void(int, int, int)> listener) { listener_ = std::move(listener); }

  // Refused (false) when the transform cannot be inverted.
  bool SetTransform(const Affine& t);
  const Affine& transform() const { return transform_; }
  // Pixel words 0x00RRGGBB.
  void SetColor(std::uint32_t pixel) { color_ = pixel & 0x00FFFFFF; }
  void SetBackColor(std::uint32_t pixel) { back_ = pixel & 0x00FFFFFF; }
  std::uint32_t color() const { return color_; }
  // No pattern: the colour paints.
  void ClearPattern();
  // Bits of a one-bit cell, most significant bit leftmost: 1 paints the
  // colour, 0 the back colour when opaque, else nothing.
  bool SetMonoPattern(const std::uint8_t* bits, int width, int height, int row_bytes, bool opaque);
  // A cell of pixel words.
  bool SetPixelPattern(std::vector<std::uint32_t> pixels, int width, int height);
  void SetRop(std::uint8_t code) { rop_ = code; }
  void SetPen(const StrokeStyle& pen) { pen_ = pen; }
  const StrokeStyle& pen() const { return pen_; }

  void Save();
  // False when nothing is saved.
  bool Restore();
  int SavedDepth() const { return static_cast<int>(saved_.size()); }
  // The clip becomes its intersection with the path's fill.
  void ClipToPath(const Path& path, FillRule rule);

  void FillPath(const Path& path, FillRule rule);
  void StrokePath(const Path& path);
  void Plot(PointD p);
  // Source pixel words, width x height, rows top down.
  void DrawImage(const std::uint32_t* pixels, int width, int height, double left, double top, double dest_width,
                 double dest_height);
  void DrawGlyph(int width, int height, const std::function<bool(int, int)>& bit, double left, double top);

 private:
  Affine CentreTransform() const;
  PointD SampleOffset() const;
  void FillFigures(const std::vector<FlatFigure>& figures, FillRule rule);
  // Runs of row y inside [x0, x1) that the window and the clip allow.
  template <typename Fn>
  void Visible(int y, int x0, int x1, Fn fn) const;
  void PaintRun(int y, int x0, int x1, const std::function<bool(int, std::uint32_t&)>* source);
  bool PaintAt(int x, int y, std::uint32_t& p) const;
  // Calls rows(y, x0, x1) for the device rows and columns the destination
  // may cover.
  void ImageRows(double left, double top, double dw, double dh, const std::function<void(int, int, int)>& rows);

  Surface* surface_ = nullptr;
  int page_width_ = 0;
  int page_height_ = 0;
  int surface_top_ = 0;
  int band_top_ = 0;
  int band_bottom_ = 0;
  std::function<void(int, int, int)> listener_;
  Affine transform_;
  Affine inverse_;
  std::uint32_t color_ = 0;
  std::uint32_t back_ = kWhitePixel;
  bool has_pattern_ = false;
  bool mono_ = false;
  bool opaque_ = true;
  int cell_w_ = 0;
  int cell_h_ = 0;
  std::vector<std::uint32_t> cell_;
  std::uint8_t rop_ = 0xF0;
  StrokeStyle pen_;
  std::optional<RegionData> clip_;
  std::vector<std::optional<RegionData>> saved_;
};

}  // namespace zel::ui
