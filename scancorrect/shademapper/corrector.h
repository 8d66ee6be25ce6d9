#pragma once
// ShadeMapper's measuring tools on the scanned correction chart: per-row
// darkness profiles with a dust check, sub-pixel line centres in such a
// profile, the chart's skew and the deskewed picture, the print-skew check,
// the file of actually measured scale positions and the mapping to it, and
// the diagnostic pictures and CSV files. Darkness of a pixel is 255 minus
// its value. Every tool reports its failure to the session log under its
// own name and returns the code; 0 is success.
#include <cstdint>
#include <memory>

#include "scancorrect/shademapper/bmp_file.h"

namespace scancorrect::shademapper {

class CInfo;

inline constexpr int kCsvFailed = 4;
inline constexpr int kSkewTooLarge = 6;
inline constexpr int kToolNoMemory = 7;
inline constexpr int kNoLineAtThreshold = 10;
inline constexpr int kMeasureFileMissing = 11;
inline constexpr int kMeasureFileShort = 12;
inline constexpr int kPrintSkew = 18;
inline constexpr int kDustError = 19;
inline constexpr int kBadArgument = 203;

enum class DebugKind { kBase, kTarget };
enum class DebugStage { kTrim, kTurn, kSkew };

class CCorrector {
 public:
  // work_folder (with its trailing '/') receives the diagnostic outputs.
  CCorrector(CInfo* info, const char* work_folder);
  virtual ~CCorrector();
  CCorrector(const CCorrector&) = delete;
  CCorrector& operator=(const CCorrector&) = delete;

  // The mean darkness of rows y .. y + n - 1 over columns x .. x + w - 1,
  // outliers beyond sigma times T3/100 (sigma above T1/100) or T2/100
  // removed; 19 when a row's outliers exceed permit per cent, 203 for an
  // area outside the picture.
  int CollectRasterConcent(const CBmpFile& bmp, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t n,
                           std::uint32_t t1, std::uint32_t t2, std::uint32_t t3, std::uint32_t permit,
                           std::unique_ptr<double[]>* profile, std::uint32_t* count);
  // Lines of profile[from .. min(to, length)) darker than threshold: centres
  // of gravity over 2R + 1 samples around each run's peak, plus offset.
  // Without out only *count receives the number of runs; with out, *count
  // is its capacity.
  int DetectLinesFromRasterConcent(double* out, std::uint32_t* count, const double* profile, std::uint32_t length,
                                   double offset, std::uint32_t from, std::uint32_t to, std::uint32_t threshold,
                                   std::uint32_t half_window);
  // Counting pass, then the filled array.
  int CollectLinesFromRasterConcent(const double* profile, std::uint32_t length, double offset, std::uint32_t from,
                                    std::uint32_t to, std::uint32_t threshold, std::uint32_t half_window,
                                    std::unique_ptr<double[]>* lines, std::uint32_t* count);
  // The angle of the line found at columns x1 and x2 (bands cw wide) near
  // the darkest row of the centre band in yt .. yt + hs - 1; the picture
  // rotated by it and the vertical shift of positions measured in it.
  int CreateReviseSkewImage(CBmpFile& bmp, std::uint32_t cw, std::uint32_t xc, std::uint32_t x1, std::uint32_t x2,
                            std::uint32_t yt, std::uint32_t hs, std::uint32_t half_window, std::uint32_t threshold,
                            std::uint32_t angle_limit, std::unique_ptr<CBmpFile>* out, double* shift);
  // 18 when the two lines' distance at x1 and at x2 differ by more than
  // limit pixels.
  int CheckPrintSkewError(const CBmpFile& bmp, std::uint32_t x1, std::uint32_t x2, std::uint32_t w,
                          std::uint32_t y1, std::uint32_t y2, std::uint32_t h1, std::uint32_t h2,
                          std::uint32_t limit);
  // The first n numbers (millimetres, one a line) of folder + name.
  int ReadActualMeasureFile(std::uint32_t n, const char* folder, const char* name, std::unique_ptr<double[]>* out);
  // x mapped from scanned positions X to measured positions Y (linear
  // between neighbours); callers keep X[0] <= x <= X[k - 1].
  static double ToActualPosition(double x, const double* X, const double* Y, std::uint32_t k);
  int LogDetectDustErr(int code, std::uint32_t row, double deviation, double rate, std::uint32_t permit);

  // Diagnostics: pictures when BMP_SWITCH is 1 (7 when the save fails),
  // value lists and row histograms in the dated folder (4, 203).
  int OutputDebugImage(CBmpFile& bmp, DebugKind kind, DebugStage stage, std::uint32_t index);
  int OutputValueCsv(const double* values, std::uint32_t count, const char* name);
  int OutputDistributionCsv(const CBmpFile& bmp, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                            std::uint32_t h, const char* name);

  // The correction calculation on the scan folder + name: base lines, the
  // measured scale positions and the table's DC and AC values. 0 also when
  // the run event was reset on the way (nothing more is written then).
  int InputScanImage(const char* folder, const char* name);
  // The base lines in scan rows (two scales interpolated to the target's
  // centre).
  int CollectBaseLine(const CBmpFile& scan, std::unique_ptr<double[]>* lines, std::uint32_t* count);
  // The target's AC and DC stacks against k base lines and their measured
  // positions (mm).
  int CalculateCorrection(const CBmpFile& scan, std::uint32_t k, const double* base, const double* measured);
  // Interval sums (mm) per division and repeat to the table's AC values;
  // 16 for a value outside [lower, upper] or the 16-bit range.
  int WriteACCorrectData(std::uint32_t ac_res, std::uint32_t divisions, std::uint32_t repeats, std::uint32_t count,
                         const double* sums, std::uint32_t logical_micron, int lower, int upper);
  // The mean DC interval (mm) to the table's DC value; 17 out of range.
  int WriteDCCorrectData(std::uint32_t dc_res, double mean_mm, std::uint32_t logical_micron,
                         std::uint32_t unit_division_100th, int lower, int upper);
  // True when the last calculation ended because the run event was reset.
  bool Stopped() const { return stopped_; }

 private:
  // One base scale's lines (w = 0 or 1).
  int CollectScaleLines(const CBmpFile& scan, int w, std::unique_ptr<double[]>* lines, std::uint32_t* count);
  // One analysis step of progress; true (and stopped_) once the run event
  // is reset.
  bool Checkpoint();
  bool EventReset();
  int Ope(const char* function, int code, const char* format, ...) __attribute__((format(printf, 4, 5)));

  int Fail(const char* function, int code, const char* text);
  // The dated CSV file's path; false (4 logged) when its folder cannot be
  // made.
  bool CsvPath(const char* function, const char* name, char* path, std::size_t size, int* rc);

  CInfo* info_;
  char work_folder_[260] = {};
  bool stopped_ = false;
};

}  // namespace scancorrect::shademapper
