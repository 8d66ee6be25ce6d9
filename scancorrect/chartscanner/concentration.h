#pragma once
// CConcentration: the density profile of one band of a printed pattern, one
// grey level per raster from raster `first` on. Value(i) of a raster without
// a value is +infinity (missing).
#include <cstdint>
#include <limits>
#include <memory>

namespace scancorrect {

class CBmpFile;
class CLog;

inline constexpr int kConcentDustError = 21;

// How CollectConcent excludes dust: the limits of the raster groups, the
// per-raster shares in percent, the pattern's raster division, and where
// the dust entries go.
struct DustSettings {
  std::uint32_t upper_limit;
  std::uint32_t normal_limit;
  std::uint32_t lower_limit;
  std::uint32_t per_raster_min;
  std::uint32_t per_raster_max;
  std::uint32_t pattern_rasters;
  std::uint32_t upper_rasters;
  std::uint32_t lower_rasters;
  std::uint32_t not_used_rasters;
  CLog* log;
  std::uint32_t ink;
  std::uint32_t band;
};

class CConcentration {
 public:
  CConcentration() = default;
  virtual ~CConcentration() = default;
  CConcentration(const CConcentration&) = delete;
  CConcentration& operator=(const CConcentration&) = delete;

  double Value(std::uint32_t index) const {
    if (!values_ || index < first_ || index - first_ >= count_) return std::numeric_limits<double>::infinity();
    return values_[index - first_];
  }
  std::uint32_t Count() const { return count_; }
  std::uint32_t First() const { return first_; }
  void Clear() {
    values_.reset();
    count_ = 0;
    first_ = 0;
  }

  // Row means of columns bgnX..endX over rows bgnY.. (rasters of them),
  // with dust excluded when settings are given. 0, 203, 12 or 21.
  int CollectConcent(const CBmpFile* image, std::uint32_t bgnX, std::uint32_t endX, std::uint32_t bgnY,
                     std::uint32_t rasters, const DustSettings* dust);
  // Moving means of average rasters over count values. 0, 203, 12 or 21.
  int CollectAverageConcent(const CBmpFile* image, std::uint32_t bgnX, std::uint32_t endX, std::uint32_t bgnY,
                            std::uint32_t count, std::uint32_t average, const DustSettings* dust);
  // The trend of rasters begin..end removed: the straight line fitted to
  // them, or (half_window) the moving mean about each raster. 0, 203, 12.
  int ReviseSlant(std::uint32_t begin, std::uint32_t end);
  int ReviseSlant(std::uint32_t begin, std::uint32_t end, std::uint32_t half_window);

 protected:
  std::uint32_t count_ = 0;
  std::unique_ptr<double[]> values_;
  std::uint32_t first_ = 0;
};

}  // namespace scancorrect
