/*
 * Writes a chart sheet as text and reads it back under strict checks. WriteSheet walks the nested
 * maps, so pages and cells come out in ascending order. ReadSheet loads a file up to a size limit
 * and hands the text to ParseSheet, which cuts each line with Words and checks its numbers with
 * Int and Real. The page set by the last PAGE line applies to the cell lines after it.
 */
#include "calibration/chartsim/sheet_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace zel::chartsim {
namespace {

// The words are views into line, so its text must outlive them. "\r" counts as a blank, which lets
// CRLF files through.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t b = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > b) words.push_back(line.substr(b, i - b));
  }
  return words;
}

// The whole word must be the number: for "12a" the parse stops at "a" and the word is refused. out
// changes only on success.
bool Int(std::string_view w, int lo, int hi, int* out) {
  int v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  if (r.ec != std::errc() || r.ptr != w.data() + w.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Real(std::string_view w, double* out) {
  double v = 0;
  const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
  // from_chars accepts "inf" and "nan", hence the test for a finite value.
  if (r.ec != std::errc() || r.ptr != w.data() + w.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

bool WriteSheet(const std::string& path, const ChartSheet& sheet) {
  std::ofstream out(path);
  out << "NUMY\t" << sheet.num_y << "\n";
  char v[32];
  for (const auto& [page, cells] : sheet.pages) {
    out << "PAGE\t" << page << "\n";
    for (const auto& [cell, p] : cells) {
      out << cell;
      for (double x : p.lab) {
        // Six decimals round what is read back: 0.12345678 returns as 0.123457.
        std::snprintf(v, sizeof v, "\t%.6f", x);
        out << v;
      }
      for (float x : p.spectrum) {
        std::snprintf(v, sizeof v, "\t%.6f", static_cast<double>(x));
        out << v;
      }
      out << "\n";
    }
  }
  // A stream stays failed after an error, so a failed open is reported here too.
  return static_cast<bool>(out);
}

// The sheet is emptied first; on false it holds the cells accepted before the bad line.
bool ParseSheet(std::string_view text, ChartSheet* sheet) {
  if (sheet == nullptr) return false;
  *sheet = ChartSheet{};
  int page = 0;
  std::size_t cells = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without "\n" takes the rest of the text and ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const auto w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "NUMY") {
      if (w.size() != 2 || !Int(w[1], 0, kSheetMaxNumY, &sheet->num_y)) return false;
    } else if (w[0] == "PAGE") {
      if (w.size() != 2 || !Int(w[1], 1, kSheetMaxPages, &page)) return false;
    } else {
      int cell = 0;
      // Page 0 means that no PAGE line has come yet. A cell line has 40 words: the index, 3 Lab
      // values and 36 bands.
      if (page == 0 || w.size() != 1 + 3 + kSheetBands || !Int(w[0], 0, kSheetMaxCells - 1, &cell)) return false;
      SheetPosition p;
      double x = 0;
      for (int k = 0; k < 3; ++k) {
        if (!Real(w[1 + k], &x)) return false;
        p.lab[k] = x;
      }
      for (int k = 0; k < kSheetBands; ++k) {
        if (!Real(w[4 + k], &x) || std::fabs(x) > 1e6) return false;
        p.spectrum[k] = static_cast<float>(x);
      }
      // Counts cell lines, repeated ones included, up to 65536 * 4 = 262144; the map alone would
      // not show repeats.
      if (++cells > static_cast<std::size_t>(kSheetMaxCells) * 4) return false;
      // A cell given twice on one page keeps its last reading.
      sheet->pages[page][cell] = p;
    }
  }
  return true;
}

bool ReadSheet(const std::string& path, ChartSheet* sheet) {
  std::ifstream in(path, std::ios::binary);
  if (!in || sheet == nullptr) return false;
  // A sheet of the largest page count stays far below this.
  constexpr std::size_t kMaxBytes = 64u << 20;
  std::string text;
  char buf[65536];
  // The final short block makes read fail but still has a count above zero, so its bytes are
  // appended too.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked per block, so the text exceeds the limit by at most one buffer before the read
    // stops.
    if (text.size() > kMaxBytes) return false;
  }
  return ParseSheet(text, sheet);
}

}  // namespace zel::chartsim
