#pragma once
// CConcentration: the density profile of one band of a printed pattern, one
// grey level per raster from raster `first` on. Value(i) of a raster without
// a value is +infinity (missing).
#include <cstdint>
#include <limits>
#include <memory>

namespace scancorrect {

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

 protected:
  std::uint32_t count_ = 0;
  std::unique_ptr<double[]> values_;
  std::uint32_t first_ = 0;
};

}  // namespace scancorrect
