#pragma once
// The scan model of the simulated flatbed scanner: how a page lying on the
// bed becomes a scanned grey picture. A page point p (page pixels at the
// page's resolution) lands on the bed at
//   b = R(skew) * p + offset                               (page pixels)
//   q = (b.x * scanResX / pageRes, b.y * scanResY / pageRes) (scan pixels)
// and is seen by the sensor at
//   s.x = q.x * scaleX
//   s.y = q.y * scaleY + travelAmplitude * sin(2 pi q.y / travelPeriod)
// The travel stays a one-to-one map while travelAmplitude * 2 pi is below
// scaleY * travelPeriod (both in scan pixels). The picture of a scan area is
// then shaded by the lamp (darker towards the
// bed's edges), given Gaussian noise and dust specks. The same seed gives
// the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scansim {

struct ScanModel {
  double skew_deg = 0;          // page turned clockwise on the bed
  double scale_x = 1;           // sensor scale across and along the bed
  double scale_y = 1;
  double offset_x_mm = 0;       // page origin on the bed
  double offset_y_mm = 0;
  double travel_amplitude = 0;  // scan pixels; uneven sensor travel
  double travel_period_mm = 50;
  double lamp_shading = 0;      // 0..1: loss of light at the bed's edges
  double bed_width_mm = 216;
  double noise_sigma = 0;       // grey levels
  std::uint32_t dust_count = 0;
  double dust_radius_px = 1.5;
  std::uint32_t seed = 1;

  bool IsIdentity() const;
};

// An 8-bit grey page, rows from the top.
struct GreyPage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double dpi = 0;
  std::vector<std::uint8_t> pixels;  // width * height

  std::uint8_t At(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// The scan's resolution across and along the bed (dots per inch).
struct ScanDpi {
  double x;
  double y;
  ScanDpi(double both) : x(both), y(both) {}  // NOLINT: one resolution for both
  ScanDpi(double across, double along) : x(across), y(along) {}
};

// A scan area in scan pixels: [left, right) x [top, bottom).
struct ScanArea {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
};

struct Point {
  double x = 0;
  double y = 0;
};

// Where a page point (page pixels, centre of pixel i at i + 0.5) is seen in
// the picture of the area (its pixel centres at i + 0.5).
Point ForwardMap(const ScanModel& model, double page_dpi, ScanDpi scan_dpi, const ScanArea& area, Point page);
// The page point seen at a picture point; the inverse of ForwardMap.
Point InverseMap(const ScanModel& model, double page_dpi, ScanDpi scan_dpi, const ScanArea& area, Point scan);

// The grey picture of the area, rows from the top. Outside the page the bed
// is white (255). Progress (0..100) is reported per row band when given;
// returning false from it stops the scan (the result is then empty).
using RowProgress = bool (*)(void* context, std::uint32_t percent);
std::vector<std::uint8_t> ScanPage(const GreyPage& page, const ScanModel& model, ScanDpi scan_dpi,
                                   const ScanArea& area, RowProgress progress = nullptr,
                                   void* context = nullptr);
// The same picture written into the caller's rows: row y at rows + y *
// row_step (negative for pictures stored bottom-up), each at least the
// area's width. False when there is no picture or the scan was stopped
// (the rows are then partly written).
bool ScanPageInto(const GreyPage& page, const ScanModel& model, ScanDpi scan_dpi, const ScanArea& area,
                  std::uint8_t* rows, std::ptrdiff_t row_step, RowProgress progress = nullptr,
                  void* context = nullptr);

// The truth file: every value the model applied, one "key=value" a line.
std::string TruthText(const ScanModel& model, double page_dpi, ScanDpi scan_dpi, const ScanArea& area);

}  // namespace scansim
