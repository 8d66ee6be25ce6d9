/*
 * Turns a chart image into the readings an instrument would take from its print. LoadTiff and
 * LoadRaw both produce the same interleaved six-ink pixels, so SimulatePage need not know the
 * source. SimulatePage finds each cell through CellPosition, averages the ink values in its middle
 * and runs them through the printer model, storing spectrum and Lab under the page and cell
 * number.
 */
#include "calibration/chartsim/chart_sheet.h"

#include <tiffio.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace zel::chartsim {

// Direction 0 numbers the cells down the columns, other values along the rows; OrderX and OrderY
// of 1 then mirror the result. With NumX 17, NumY 13, Direction 0 and both orders 1, cell 17 gives
// c = 1, r = 4 and ends at column 15, row 8.
void CellPosition(const TiffChartGrid& grid, const TiffPatchPlacement& patch, int cell, int* column, int* row) {
  int c, r;
  if (patch.Direction != 0) {
    r = cell / grid.NumX;
    c = cell % grid.NumX;
  } else {
    c = cell / grid.NumY;
    r = cell % grid.NumY;
  }
  if (patch.OrderX == 1) c = grid.NumX - c - 1;
  if (patch.OrderY == 1) r = grid.NumY - r - 1;
  *column = c;
  *row = r;
}

bool LoadTiff(const std::string& path, ChartImage* out, std::string* error) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (tif == nullptr) return *error = "cannot open " + path, false;
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0, config = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // The defaulted form supplies the standard value when the file lacks the tag.
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &config);
  float xres = 0;
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
  // The row reads below fill pixels directly, which only works for interleaved samples of one
  // byte.
  if (samples != kInks || bits != 8 || config != PLANARCONFIG_CONTIG) {
    TIFFClose(tif);
    return *error = "not a six-sample chart image", false;
  }
  out->width = width;
  out->height = height;
  out->dpi = xres > 0 ? xres : 720.0;
  out->pixels.assign(static_cast<std::size_t>(width) * height * kInks, 0);
  for (uint32_t y = 0; y < height; ++y) {
    if (TIFFReadScanline(tif, &out->pixels[static_cast<std::size_t>(y) * width * kInks], y) < 0) {
      TIFFClose(tif);
      return *error = "cannot read the image", false;
    }
  }
  TIFFClose(tif);
  return true;
}

bool LoadRaw(const std::string& path, std::uint32_t width, std::uint32_t height, ChartImage* out,
             std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return *error = "cannot open " + path, false;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * kInks;
  std::vector<std::uint8_t> raw(bytes);
  // A short file fails before out is touched; bytes beyond the expected size are ignored.
  if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(bytes)))
    return *error = "the raw image is shorter than its size", false;
  out->width = width;
  out->height = height;
  out->dpi = 720.0;
  out->pixels.assign(bytes, 0);
  // Raw bytes 10, 235, 30, 215, 50, 60 become samples 10, 30, 50, 60, 20, 40. The complement works
  // on a promoted int, so the cast cuts it back to eight bits.
  for (std::size_t p = 0; p < bytes; p += kInks) {
    const std::uint8_t* r = &raw[p];
    std::uint8_t* s = &out->pixels[p];
    s[0] = r[0];
    s[4] = static_cast<std::uint8_t>(~r[1]);
    s[1] = r[2];
    s[5] = static_cast<std::uint8_t>(~r[3]);
    s[2] = r[4];
    s[3] = r[5];
  }
  return true;
}

void SimulatePage(const ChartImage& image, const CTiffSettings& settings, const PrinterModel& model, int page,
                  ChartSheet* sheet) {
  const TiffChartGrid& g = settings.Chart();
  const std::uint32_t width = image.width, height = image.height;
  // Lengths of the settings in pixels.
  const double unit = g.Unit == 0 ? 1.0 : g.Unit == 1 ? image.dpi / 25.4 : image.dpi;
  sheet->num_y = g.NumY;
  auto& cells = sheet->pages[page];
  for (int cell = 0; cell < g.NumX * g.NumY; ++cell) {
    int column, row;
    CellPosition(g, settings.Patch(), cell, &column, &row);
    // With Unit 0, PosX 290 and Width 220, column 15 starts at pixel 3590 and is sampled from 3645
    // up to, but not including, 3755.
    const double x0 = (g.PosX + column * g.Width) * unit, y0 = (g.PosY + row * g.Height) * unit;
    const double w = g.Width * unit, h = g.Height * unit;
    // The inner half of the cell, as an aperture centred on the patch.
    const int xa = static_cast<int>(x0 + w / 4), xb = static_cast<int>(x0 + 3 * w / 4);
    const int ya = static_cast<int>(y0 + h / 4), yb = static_cast<int>(y0 + 3 * h / 4);
    // The end bounds are exclusive and may equal the image size. A cell whose sampled area leaves
    // the image or is empty is skipped, not clipped, so no reading is stored for it and n below is
    // at least 1.
    if (xa < 0 || ya < 0 || xb > static_cast<int>(width) || yb > static_cast<int>(height) || xb <= xa || yb <= ya)
      continue;
    double sum[kInks] = {};
    for (int y = ya; y < yb; ++y)
      for (int x = xa; x < xb; ++x)
        for (int i = 0; i < kInks; ++i)
          sum[i] += image.pixels[(static_cast<std::size_t>(y) * width + x) * kInks + i];
    const double n = static_cast<double>(xb - xa) * (yb - ya);
    // Ink amounts are averaged before the model is applied, so a mixed area reads as one even tint
    // of the mean inks.
    double inks[kInks];
    for (int i = 0; i < kInks; ++i) inks[i] = sum[i] / n;
    SheetPosition p;
    p.spectrum = Reflectance(model, inks);
    p.lab = LabOf(p.spectrum);
    cells[cell] = p;
  }
}

}  // namespace zel::chartsim
