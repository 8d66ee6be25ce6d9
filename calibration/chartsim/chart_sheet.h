#pragma once
// A chart image "printed" by the printer model: every position of every
// page in the measurement bridge's cell numbering with the spectrum and the
// Lab an instrument would read there.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "calibration/chartsim/printer_model.h"
#include "calibration/chartsim/sheet_file.h"
#include "calibration/datafiles/tiff_settings.h"

namespace zel::chartsim {

// The grid position (column, row) of a cell in the bridge's numbering.
void CellPosition(const TiffChartGrid& grid, const TiffPatchPlacement& patch, int cell, int* column, int* row);

// A chart image: six 8-bit ink values a pixel, in ink order.
struct ChartImage {
  std::uint32_t width = 0, height = 0;
  double dpi = 720.0;
  std::vector<std::uint8_t> pixels;
};

// ChartMaker's TIFF of six 8-bit samples.
bool LoadTiff(const std::string& path, ChartImage* image, std::string* error);
// The raw image the printer prints (each pixel s0, NOT s4, s1, NOT s5, s2,
// s3 of the TIFF's samples), its order undone; 720 pixels per inch.
bool LoadRaw(const std::string& path, std::uint32_t width, std::uint32_t height, ChartImage* image,
             std::string* error);

// Averages the inner half of every cell of a page image.
void SimulatePage(const ChartImage& image, const CTiffSettings& settings, const PrinterModel& model, int page,
                  ChartSheet* sheet);

}  // namespace zel::chartsim
