#include "printdata/screentables/screen_quality.h"

#include <cmath>
#include <complex>
#include <map>
#include <tuple>

#include "printdata/screentables/screen_tables.h"

namespace zel::screentables {
namespace {

using Complex = std::complex<double>;

void Fft(std::vector<Complex>& a, bool inverse = false) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = (inverse ? 2 : -2) * M_PI / static_cast<double>(len);
    const Complex step(std::cos(angle), std::sin(angle));
    for (std::size_t i = 0; i < n; i += len) {
      Complex w(1);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

double Frequency(int index, int size) {
  const int k = index < size / 2 ? index : index - size;
  return static_cast<double>(k) / size;
}

}  // namespace

void Fft2d(std::vector<Complex>& data, int width, int height, bool inverse) {
  std::vector<Complex> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) row[x] = data[static_cast<std::size_t>(y) * width + x];
    Fft(row, inverse);
    for (int x = 0; x < width; ++x) data[static_cast<std::size_t>(y) * width + x] = row[x];
  }
  std::vector<Complex> column(static_cast<std::size_t>(height));
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) column[y] = data[static_cast<std::size_t>(y) * width + x];
    Fft(column, inverse);
    for (int y = 0; y < height; ++y) data[static_cast<std::size_t>(y) * width + x] = column[y];
  }
}

double LowFrequencyPowerShare(const std::vector<std::uint8_t>& pattern, int width, int height, double limit,
                              double* white_share) {
  std::vector<Complex> data(pattern.begin(), pattern.end());
  Fft2d(data, width, height);
  double total = 0, low = 0;
  int bins = 0, low_bins = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x == 0 && y == 0) continue;  // DC
      const double power = std::norm(data[static_cast<std::size_t>(y) * width + x]);
      const double f = std::hypot(Frequency(x, width), Frequency(y, height));
      total += power;
      ++bins;
      if (f < limit) {
        low += power;
        ++low_bins;
      }
    }
  }
  if (white_share) *white_share = static_cast<double>(low_bins) / bins;
  return total > 0 ? low / total : 0;
}

std::vector<PatternFigure> EvaluateScreens() {
  std::vector<PatternFigure> figures;
  const auto tables = HalftoneTables();
  for (const ScreenSpec& screen : Screens()) {
    ThresholdMatrix m;
    if (!ReadThresholdMatrixTable(tables.at(screen.id).bytes, &m)) continue;
    const double pixels = static_cast<double>(m.width) * m.height;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, double>> cache;  // band -> powers
    for (const DotSizeSet& set : DotSizeSets()) {
      for (int t = 0; t < static_cast<int>(set.tables.size()); ++t) {
        for (int level = 1; level < 256; ++level) {
          const auto& row = set.tables[t][level];
          // Bands from the lowest thresholds up: large, medium, small.
          const std::uint32_t large = row[2], medium_up = row[1] + row[2], all = row[0] + row[1] + row[2];
          const std::uint32_t bounds[3][2] = {{medium_up, all}, {large, medium_up}, {0, large}};
          for (int size = 0; size < 3; ++size) {
            const std::uint32_t lo = bounds[size][0], hi = bounds[size][1];
            PatternFigure f{screen.id, set.id, t, level, size, (hi - lo) / 4080.0, 0, -1, 0};
            std::vector<std::uint8_t> pattern(m.thresholds.size());
            std::size_t count = 0;
            for (std::size_t i = 0; i < pattern.size(); ++i) {
              pattern[i] = m.thresholds[i] >= lo && m.thresholds[i] < hi;
              count += pattern[i];
            }
            f.share = static_cast<double>(count) / pixels;
            if (f.share >= 0.05 && f.share <= 0.95) {
              auto found = cache.find({lo, hi});
              if (found == cache.end()) {
                double white = 0;
                const double limit = std::sqrt(std::min(f.share, 1 - f.share)) / 2;
                const double low = LowFrequencyPowerShare(pattern, m.width, m.height, limit, &white);
                found = cache.emplace(std::make_pair(lo, hi), std::make_pair(low, white)).first;
              }
              f.low_power = found->second.first;
              f.white_low_power = found->second.second;
            }
            figures.push_back(f);
          }
        }
      }
    }
  }
  return figures;
}

}  // namespace zel::screentables
