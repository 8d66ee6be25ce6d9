#pragma once
// The sheet of a printed chart as text: "NUMY <strip length>", then per page
// "PAGE <n>" and one line per cell: the cell index, its Lab and its 36
// reflectance values, tab separated. Read by the simulated instruments, so
// the reader takes nothing on trust.
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace zel::chartsim {

constexpr int kSheetBands = 36;
constexpr int kSheetMaxPages = 99;
constexpr int kSheetMaxCells = 1 << 16;
constexpr int kSheetMaxNumY = 4096;

struct SheetPosition {
  std::array<float, kSheetBands> spectrum{};
  std::array<double, 3> lab{};
};

struct ChartSheet {
  int num_y = 0;  // the strip length
  // page -> cell -> reading
  std::map<int, std::map<int, SheetPosition>> pages;
};

bool WriteSheet(const std::string& path, const ChartSheet& sheet);
// False for a file that cannot be read or any line out of the form: pages
// 1 to kSheetMaxPages, cells 0 to kSheetMaxCells - 1, finite values, a cell
// before any PAGE line.
bool ReadSheet(const std::string& path, ChartSheet* sheet);
bool ParseSheet(std::string_view text, ChartSheet* sheet);

}  // namespace zel::chartsim
