// make_chart_files: writes the installed chart files of every instrument
// into a folder: a white base chart (six 8-bit separated samples, 720 pixels
// per inch, LZW), a gradation file (paper and 32 levels of each ink) and a
// chart settings file laid out for that base chart. The output depends on
// nothing but this program.
//
//   make_chart_files <folder>
#include <tiffio.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "calibration/chartsim/printer_model.h"
#include "calibration/chartmaker/tools/utf16_text.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPage = 4320;  // 6 inches at 720 pixels per inch
constexpr int kInks = 6;
constexpr int kLevels = 32;  // per ink, besides the paper patch
constexpr int kSets = 1 + kInks * kLevels;

using zel::chart::tools::WriteUtf16;

bool WriteBaseChart(const fs::path& path) {
  TIFF* t = TIFFOpen(path.c_str(), "wl");
  if (t == nullptr) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kPage);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kPage);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, kInks);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
  TIFFSetField(t, TIFFTAG_INKSET, INKSET_MULTIINK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 64);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 720.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 720.0);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row(size_t{kPage} * kInks, 0);
  bool ok = true;
  for (uint32_t y = 0; y < kPage && ok; ++y) ok = TIFFWriteScanline(t, row.data(), y, 0) == 1;
  TIFFClose(t);
  return ok;
}

std::string Gradation() {
  std::string s = "INK_NUM\t6\nNUMBER_OF_GRAD";
  for (int i = 0; i < kInks; ++i) s += "\t" + std::to_string(kLevels + 1);
  s += "\nBEGIN_DATA_FORMAT\nCMYK_C\tCMYK_M\tCMYK_Y\tCMYK_K\tCMYK_lc\tCMYK_lm\nEND_DATA_FORMAT\n";
  s += "NUMBER_OF_SETS\t" + std::to_string(kSets) + "\nBEGIN_DATA\n0\t0\t0\t0\t0\t0\n";
  for (int ink = 0; ink < kInks; ++ink)
    for (int k = 1; k <= kLevels; ++k) {
      const int v = (k * 255 + kLevels / 2) / kLevels;
      for (int c = 0; c < kInks; ++c) s += (c ? "\t" : "") + std::to_string(c == ink ? v : 0);
      s += "\n";
    }
  return s + "END_DATA\n";
}

// Grid of 17 x 13 cells of 220 pixels, one page per copy. The chart
// reader reads the chart row by row: the identification row on top, the
// gradation patches along the rows below it. The hand-held Eye-One is
// drawn up one column at a time from the right, as its measuring dialog
// shows the page (the strip's first sample at the bottom): its patches walk
// up the columns from the bottom right (Direction 0, OrderX 1, OrderY 1),
// the identification patches first (the right column and the foot of the
// one beside it).
std::string Settings(bool hand_held) {
  const int cell = 220, columns = 17, rows = 13, x0 = 290, y0 = 560;
  std::string s;
  s += "[Chart]\nUnit=0\nWidth=" + std::to_string(cell) + "\nHeight=" + std::to_string(cell) +
       "\nPosX=" + std::to_string(x0) + "\nPosY=" + std::to_string(y0) + "\nNumX=" + std::to_string(columns) +
       "\nNumY=" + std::to_string(rows) + "\n";
  const int patches = columns * rows - 17;
  if (hand_held) {
    // Cell index = row x NumX + column: the bottom right cell, then the
    // 18th cell of the walk (one column to the left, four rows up).
    const int id_offset = (rows - 1) * columns + columns - 1, patch_offset = (rows - 1 - 4) * columns + columns - 2;
    s += "[Patch]\nNum=" + std::to_string(patches) + "\nOffset=" + std::to_string(patch_offset) +
         "\nOrderX=1\nOrderY=1\nDirection=0\n";
    s += "[IDPatch]\nNum=17\nOffset=" + std::to_string(id_offset) + "\nOrderX=1\nOrderY=1\nDirection=0\n";
  } else {
    s += "[Patch]\nNum=" + std::to_string(patches) + "\nOffset=" + std::to_string(columns) +
         "\nOrderX=0\nOrderY=0\nDirection=1\n";
    s += "[IDPatch]\nNum=17\nOffset=0\nOrderX=0\nOrderY=0\nDirection=1\n";
  }
  s += "[IDText]\nWidth=3740\nHeight=300\nPosX=290\nPosY=160\nSize=16\nRotate=0\nArrange=0\nNewLine=0\n";
  s += "[Text]\nWidth=3740\nHeight=560\nPosX=290\nPosY=3560\nSize=10\nRotate=0\nArrange=0\nNewLine=1\n";
  // Around the grid (the paper's own complement) and around the
  // identification patches (black): the top row, or the right column.
  s += "[Frame]\nNum=2\n";
  s += "Width1=3780\nHeight1=2900\nPosX1=270\nPosY1=540\nSize1=6\nColor1=Complementary\n";
  if (hand_held)
    s += "Width2=240\nHeight2=2880\nPosX2=3800\nPosY2=550\nSize2=3\nColor2=0,0,0,255\n";
  else
    s += "Width2=3760\nHeight2=240\nPosX2=280\nPosY2=550\nSize2=3\nColor2=0,0,0,255\n";
  // Ten well separated colours of four inks, with the L*, a*, b* the
  // nominal printer of the chart simulator gives them, so identification
  // patches decode on simulated paper.
  const int duty[10][4] = {{0, 0, 0, 0},     {255, 0, 0, 0},   {0, 255, 0, 0},   {0, 0, 255, 0},
                           {0, 0, 0, 255},   {255, 255, 0, 0}, {0, 255, 255, 0}, {255, 0, 255, 0},
                           {0, 0, 0, 128},   {128, 128, 0, 128}};
  const zel::chartsim::PrinterModel printer = zel::chartsim::NominalPrinter();
  s += "[Duty]\n";
  for (int d = 0; d < 10; ++d) {
    const double inks[kInks] = {double(duty[d][0]), double(duty[d][1]), double(duty[d][2]), double(duty[d][3]), 0, 0};
    const auto lab = zel::chartsim::LabOf(zel::chartsim::Reflectance(printer, inks));
    char line[96];
    std::snprintf(line, sizeof line, "Num%d=%d,%d,%d,%d,%.2f,%.2f,%.2f\n", d, duty[d][0], duty[d][1], duty[d][2],
                  duty[d][3], lab[0], lab[1], lab[2]);
    s += line;
  }
  s += "[Color]\nCMYK_C=0\nCMYK_M=0\nCMYK_Y=0\nCMYK_K=0\nCMYK_lc=0\nCMYK_lm=0\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_chart_files <folder>\n");
    return 2;
  }
  const fs::path dir = argv[1];
  std::error_code ec;
  fs::create_directories(dir, ec);
  // The file names of each instrument (chart variant 5).
  struct Set {
    const char* base;
    const char* settings;
    const char* gradation;
    bool hand_held;
  };
  const Set sets[] = {
      {"i1_BaseChart_C5_Heron.tif", "i1_TiffSettings_C5_Heron.ini", "i1_Gradation_C5_Samp.txt", true},
      {"i1iSis_BaseChart_C5_Samp.tif", "i1iSis_TiffSettings_C5_Samp.ini", "i1iSis_Gradation_C5_Samp.txt", false},
      {"i1Pro2_BaseChart_C5_Samp.tif", "i1Pro2_TiffSettings_C5_Samp.ini", "i1Pro2_Gradation_C5_Samp.txt", true},
  };
  TIFFSetWarningHandler(nullptr);
  for (const Set& s : sets) {
    if (!WriteBaseChart(dir / s.base) || !WriteUtf16(dir / s.settings, Settings(s.hand_held)) ||
        !WriteUtf16(dir / s.gradation, Gradation())) {
      std::fprintf(stderr, "make_chart_files: cannot write into %s\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
