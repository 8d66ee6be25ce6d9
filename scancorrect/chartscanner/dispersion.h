#pragma once
// CDispersion: how uneven the density of each colour band of one scanned
// check pattern is. Calc places the scan by the check's location data,
// straightens it, cuts it to the printed frame and scales it to one row per
// printed raster; CreateDispersionData then takes, per single-ink band and
// for the composite band, three times the standard deviation of the band's
// density profile over its upper, normal and lower rasters.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace scancorrect {

class CBmpFile;
class CInfo;

// 3 x the sample standard deviation of values[0..n): 0 for n 0, not a
// number for n 1 or a value that is not finite.
double Dispersion(const double* values, std::size_t n);

class CDispersion {
 public:
  // location_folder holds the location data files, work_folder takes the
  // intermediate images; both with their trailing '/'.
  CDispersion(CInfo* info, const char* location_folder, const char* work_folder);
  virtual ~CDispersion();
  CDispersion(const CDispersion&) = delete;
  CDispersion& operator=(const CDispersion&) = delete;

  void Clear();
  // Scan number 0 the no-correct pattern, 1 the corrected one; the image
  // file lies in folder. 0 (also after a stop request, without results) or
  // the failure's code.
  std::uint32_t Calc(std::uint32_t scan, const char* folder, const char* file);
  std::uint32_t CreateDispersionData(const CBmpFile* image, std::uint32_t scan);

  // Results of the last Calc.
  std::uint32_t BandCount() const { return band_count_; }
  // Part 0 upper, 1 normal, 2 lower.
  double BandDispersion(std::uint32_t band, int part) const { return m_pBandDisper[band * 3 + part]; }
  double CompositeDispersion(int part) const { return composite_[part]; }

  // Intermediate image of kind 0 (scan) to 4 (scaled), when switched on.
  std::uint32_t OutputImage(const CBmpFile* image, std::uint32_t kind, std::uint32_t scan);

 private:
  std::uint32_t Note(const char* function, std::uint32_t code, const char* text);
  bool ProgressStep();
  std::uint32_t LineFailure(const char* context, int outcome, std::uint32_t code3);
  std::uint32_t LinePair(const CBmpFile* image, std::uint32_t x1, std::uint32_t x2, std::uint32_t y0,
                         std::uint32_t w, std::uint32_t h, bool upper, std::uint32_t* first, std::uint32_t* second);

  CInfo* m_pInfo;
  char location_folder_[260] = {};
  char work_folder_[260] = {};
  std::uint32_t band_count_ = 0;
  std::unique_ptr<double[]> m_pBandDisper;
  double composite_[3] = {};
};

}  // namespace scancorrect
