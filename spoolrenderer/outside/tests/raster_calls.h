#pragma once
// The rasterising module loaded by path with its functions bound by
// ordinal, and a page driven through them whose delivered units are kept.
#include <cstdint>
#include <vector>

#include "platform/module_loader.h"
#include "platform/ui/gdi/surface.h"
#include "spoolrenderer/outside/raster_module.h"

namespace zel::raster::test {

extern const unsigned kOrdinals[65];

struct Calls {
  RasterCreate create;
  RasterEndDoc end_doc;
  RasterStartPage start_page;
  RasterEndPage end_page;
  RasterAbortPage abort_page;
  RasterNextBand next_band;
  RasterPageOption page_option;
  RasterDiscardPath discard;
  RasterMoveTo move_to;
  RasterMoveTo16 move_to16;
  RasterLineTo line_to;
  RasterLineTo16 line_to16;
  RasterBezierTo bezier_to;
  RasterBezierTo16 bezier_to16;
  RasterShape arc;
  RasterCloseFigure close;
  RasterRectangle rectangle;
  RasterRoundRect round_rect;
  RasterShape ellipse;
  RasterShape chord;
  RasterShape pie;
  RasterPolyDraw poly_draw;
  RasterPolyDraw16 poly_draw16;
  RasterKeepPath keep_path;
  RasterPenWidth pen_width;
  RasterDashes dashes;
  RasterCap cap;
  RasterJoin join;
  RasterMiterLimit miter_limit;
  RasterColor color;
  RasterBrush brush;
  RasterRop rop;
  RasterSetTransform transform;
  RasterMoveOrigin move_origin;
  RasterSetScale scale;
  RasterClipPath clip_path;
  RasterSaveState save;
  RasterRestoreState restore;
  RasterStrokePath stroke;
  RasterFillPath fill;
  RasterPlot plot;
  RasterImage image;
  RasterGlyph glyph;
  RasterPalette palette;
};

// Loads libQmRaster64.so once for the process; null when that fails.
LoadedModule& Module();
// Binds the functions; false when one is missing.
bool Bind(Calls& calls);

struct DeliveredUnit {
  int index;
  RasterArea area;
};

// A render instance whose units are copied into `picture` (white where no
// unit came).
class Page {
 public:
  Page(const Calls& calls, int width, int height);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  RasterInstance instance() const { return instance_; }
  ui::Surface picture;
  std::vector<DeliveredUnit> units;
  bool fail_callback = false;
  // Bytes of the first and of the last unit as delivered.
  std::vector<std::uint8_t> first_unit_bytes;
  std::vector<std::uint8_t> last_unit_bytes;
  // Zeros written over each unit once read, as a device that works on the
  // unit in place leaves it.
  bool scrub_units = false;

  // The direction's transform for a page of the given logical size
  // (directions 3 and 4 exchange width and height on the device).
  static RasterTransform Direction(int direction, int device_width, int device_height);

 private:
  static int Callback(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void* context,
                      const RasterArea* area);
  const Calls& calls_;
  RasterInstance instance_ = nullptr;
};

}  // namespace zel::raster::test
