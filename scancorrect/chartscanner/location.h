#pragma once
// Location data: the true position of every scan row, measured on a printed
// linear scale, kept in a small file between operations and applied to a
// scanned image by resampling its rows.
//
// File (little-endian): resolution, head row, count (u32 each), 4 reserved
// bytes, then count IEEE doubles (micrometres).
#include <cstdint>
#include <memory>

namespace scancorrect {

class CBmpFile;

inline constexpr int kLocationWarning = 11;
inline constexpr int kLocationNoMemory = 12;
inline constexpr int kLocationReadFailed = 15;
inline constexpr int kLocationWriteFailed = 17;
inline constexpr int kLocationInvalid = 203;

struct LocationData {
  std::uint32_t resolution;
  std::uint32_t head_row;
  std::uint32_t count;
  std::unique_ptr<double[]> positions;
};

class CLocation {
 public:
  CLocation() = default;
  virtual ~CLocation();
  CLocation(const CLocation&) = delete;
  CLocation& operator=(const CLocation&) = delete;

  // Location data from a one-column darkness profile of the scale. 0; 11
  // data made but a check failed (they stay); 12 no memory, no slit in the
  // first step, or a profile shorter than one step; 203 missing argument or
  // data already present.
  int Create(const CBmpFile* profile, std::uint32_t res, std::uint32_t scale_res, std::uint32_t offset,
             std::uint32_t slit_tone, std::uint32_t ratio, std::uint32_t check_switch, std::uint32_t head_tol,
             std::uint32_t data_tol);
  // 0; 17 not created or not fully written; 203 no path or no data.
  int WriteFile(const char* path) const;
  // 0; 15 cannot be opened or short; 12 no memory; 203 no path, or data
  // present (released).
  int ReadFile(const char* path);
  std::uint32_t GetResolution() const { return data_ ? data_->resolution : 0; }
  // A new image with its rows at their true positions, or null.
  CBmpFile* CreateCorrectImage(const CBmpFile* image, std::uint32_t res, std::uint32_t start) const;
  void Release() { data_.reset(); }

  const LocationData* Data() const { return data_.get(); }
  // Resamples the data to r rows per inch; false (data unchanged) when the
  // new data cannot be made.
  bool ChangeResolution(std::uint32_t r);
  // The two checks (tolerances in micrometres).
  bool HeadCheck(std::uint32_t tolerance) const;
  bool PitchCheck(std::uint32_t tolerance, std::uint32_t scale_res) const;

 private:
  std::unique_ptr<LocationData> data_;
};

}  // namespace scancorrect
