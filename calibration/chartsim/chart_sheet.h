#pragma once
// A chart image "printed" by the printer model: every position of every
// page in the measurement bridge's cell numbering with the spectrum and the
// Lab an instrument would read there.
#include <map>
#include <string>
#include <vector>

#include "calibration/chartsim/printer_model.h"
#include "calibration/datafiles/tiff_settings.h"

namespace zel::chartsim {

struct SheetPosition {
  Spectrum spectrum{};
  std::array<double, 3> lab{};
};

struct ChartSheet {
  int num_y = 0;  // the strip length
  // page -> cell -> reading
  std::map<int, std::map<int, SheetPosition>> pages;
};

// The grid position (column, row) of a cell in the bridge's numbering.
void CellPosition(const TiffChartGrid& grid, const TiffPatchPlacement& patch, int cell, int* column, int* row);

// Reads a chart page image (ChartMaker's TIFF of six 8-bit samples) and
// averages the inner half of every cell. false with error on failure.
bool SimulatePage(const std::string& tiff, const CTiffSettings& settings, const PrinterModel& model, int page,
                  ChartSheet* sheet, std::string* error);

// The sheet as text ("PAGE", "NUMY", one line per cell with its Lab and 36
// values) and back.
bool WriteSheet(const std::string& path, const ChartSheet& sheet);
bool ReadSheet(const std::string& path, ChartSheet* sheet);

}  // namespace zel::chartsim
