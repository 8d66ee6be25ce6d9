#pragma once
// One render instance of the rasterising module: the page buffer, the band
// window, the units drawn into and their delivery, and the drawing state.
#include <cstdint>
#include <vector>

#include "platform/ui/gdi/path_canvas.h"
#include "spoolrenderer/outside/raster_module.h"

namespace zel::raster {

class Instance {
 public:
  Instance(const RasterCallbackBlock& callbacks, const RasterPageBlock& page);
  ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  std::uint16_t StartPage(int mode);
  std::uint16_t EndPage();
  std::uint16_t AbortPage();
  std::uint16_t NextBand(int units);
  bool page_open() const { return page_open_; }

  ui::Path& path() { return path_; }
  ui::PathCanvas& canvas() { return canvas_; }
  void KeepPath() { keep_path_ = true; }
  // Drops the path unless the last call asked to keep it.
  void PathUsed();

  void SetTransform(const RasterTransform& t);
  void SetScale(double s);
  void MoveOrigin(int dx, int dy);

  void SetColor(std::uint32_t colorref, bool background);
  bool SetBrush(const RasterPattern* pattern, bool solid);
  void SetPenWidth(int width);
  void SetDashes(std::vector<double> dashes, double offset);
  void SetCap(int cap);
  void SetJoin(int join);
  void SetMiterLimit(int limit);
  bool SetPalette(const std::uint32_t* entries, int count);
  const std::vector<std::uint32_t>& palette() const { return palette_; }

 private:
  void ApplyTransform();
  // Makes the buffer width_ by rows (by rows or more for a band) with those
  // rows white: the buffer held or the process's spare when it fits, else a
  // new one.
  bool WhiteBuffer(int rows);
  // Gives the buffer to the process's spare (or frees it).
  void ReleaseBuffer();
  void NoteRun(int y, int x0, int x1);
  // Delivers the drawn units in [first, end) from the buffer.
  std::uint16_t Deliver(int first, int end);

  RasterCallbackBlock callbacks_;
  int width_;
  int height_;
  int unit_count_;
  int mode_ = 3;
  bool page_open_ = false;
  ui::Surface buffer_;
  int buffer_top_ = 0;
  int next_row_ = 0;
  int band_first_unit_ = 0;
  int band_end_unit_ = 0;
  struct Unit {
    bool drawn = false;
    RasterArea area{};
  };
  std::vector<Unit> units_;
  std::vector<std::uint8_t> scratch_;

  ui::PathCanvas canvas_;
  ui::Path path_;
  bool keep_path_ = false;
  ui::Affine page_;
  double scale_ = 1;
  double origin_x_ = 0;
  double origin_y_ = 0;
  std::vector<std::uint32_t> palette_;
};

}  // namespace zel::raster
