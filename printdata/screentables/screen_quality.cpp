/*
 * Measures how evenly the dots of the halftone screens are spread, working in the frequency
 * domain. EvaluateScreens unrolls each screen's matrix into a plain periodic rectangle, cuts it
 * into the threshold band of each dot size at each level, and hands the bands to
 * LowFrequencyPowerShare, which weighs a pattern's spectrum below a frequency limit.
 * MaxTileAutocorrelation looks for repeats within a pattern instead, through a forward and an
 * inverse transform. Everything rests on one radix-2 FFT, so widths and heights must be powers of
 * two. Its twiddle factors and the spectrum buffers are kept per thread, which lets several
 * threads measure bands without locks.
 */
#include "printdata/screentables/screen_quality.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <complex>
#include <map>
#include <thread>
#include <tuple>

#include "printdata/screentables/screen_tables.h"

namespace zel::screentables {
namespace {

using Complex = std::complex<double>;

// exp(-2 pi i k / n) for k below n / 2, made once for each size on each
// thread.
const std::vector<Complex>& Twiddles(std::size_t n) {
  // A map never moves its elements when others are added, so a reference returned for one size
  // stays good after another size is made.
  thread_local std::map<std::size_t, std::vector<Complex>> tables;
  std::vector<Complex>& table = tables[n];
  if (table.empty()) {
    // At least one entry, so that size 1 also counts as made; its entry is never read, since a
    // transform of one value has no butterflies.
    table.resize(std::max<std::size_t>(1, n / 2));
    for (std::size_t k = 0; k < n / 2; ++k) {
      const double angle = -2 * M_PI * static_cast<double>(k) / static_cast<double>(n);
      table[k] = Complex(std::cos(angle), std::sin(angle));
    }
  }
  return table;
}

void Fft(Complex* a, std::size_t n, bool inverse = false) {
  // Puts the values in bit-reversed order, which the in-place butterflies need. j is i with its
  // bits reversed, counted up by carrying from the top bit down: for n = 8, i = 1, 2, 3 gives j =
  // 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // On the doubles of the complex numbers (as the standard lets a complex
  // array be read): the compiler keeps them in registers.
  const double* twiddles = reinterpret_cast<const double*>(Twiddles(n).data());
  double* d = reinterpret_cast<double*>(a);
  // The inverse differs only in the conjugated twiddles. Nothing divides by n, so forward then
  // inverse returns the input times n.
  const double sign = inverse ? -1 : 1;
  for (std::size_t len = 2; len <= n; len <<= 1) {
    // The table is made for the full size, so shorter butterflies step through it: at n = 8 and
    // len = 4 the stride is 2, and k = 1 reads entry 2, which is -i. The further factor 2 below is
    // for the real and imaginary doubles.
    const std::size_t half = len / 2, stride = n / len;
    for (std::size_t i = 0; i < n; i += len) {
      double* p = d + 2 * i;
      double* q = p + 2 * half;
      for (std::size_t k = 0; k < half; ++k) {
        const double wr = twiddles[2 * k * stride], wi = sign * twiddles[2 * k * stride + 1];
        const double br = q[2 * k], bi = q[2 * k + 1];
        const double vr = br * wr - bi * wi, vi = br * wi + bi * wr;
        const double ur = p[2 * k], ui = p[2 * k + 1];
        p[2 * k] = ur + vr, p[2 * k + 1] = ui + vi;
        q[2 * k] = ur - vr, q[2 * k + 1] = ui - vi;
      }
    }
  }
}

void Fft(std::vector<Complex>& a, bool inverse = false) { Fft(a.data(), a.size(), inverse); }

// Signed frequency of a bin in cycles per pixel, from -0.5 up to just below 0.5: of 8 bins, index
// 3 is 0.375, index 4 is -0.5 and index 7 is -0.125.
double Frequency(int index, int size) {
  const int k = index < size / 2 ? index : index - size;
  return static_cast<double>(k) / size;
}

}  // namespace

// Transforms all rows, then all columns of the result. Columns are copied out because the 1-D
// transform needs its values side by side. After forward and inverse the data is width * height
// times the input.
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
  // The pattern is real: two rows go through one complex transform, and
  // only the columns up to width / 2 are transformed, the others being
  // their mirror images (same power at the same frequency). The spectrum
  // is kept column by column, and each bin's frequency made once for the
  // size on each thread.
  const int half = width / 2 + 1;
  const std::size_t bins_per_column = static_cast<std::size_t>(height);
  thread_local std::vector<Complex> spectrum;
  thread_local std::pair<int, int> frequency_size{0, 0};
  thread_local std::vector<double> frequency;
  // Values of an earlier call may remain after the resize; the row pass below overwrites each bin
  // before the column pass reads it.
  spectrum.resize(static_cast<std::size_t>(half) * bins_per_column);
  if (frequency_size != std::make_pair(width, height)) {
    frequency_size = {width, height};
    frequency.resize(static_cast<std::size_t>(half) * bins_per_column);
    for (int x = 0; x < half; ++x)
      for (int y = 0; y < height; ++y)
        frequency[static_cast<std::size_t>(x) * bins_per_column + y] =
            std::hypot(Frequency(x, width), Frequency(y, height));
  }
  std::vector<Complex> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height; y += 2) {
    const std::uint8_t* a = &pattern[static_cast<std::size_t>(y) * width];
    const std::uint8_t* b = y + 1 < height ? a + width : nullptr;
    for (int x = 0; x < width; ++x) row[x] = Complex(a[x], b ? b[x] : 0);
    Fft(row);
    for (int x = 0; x < half; ++x) {
      // Row a went in as the real part and row b as the imaginary part. A real row's spectrum is
      // conjugate-symmetric, so half the sum with the mirrored bin's conjugate is a's spectrum,
      // and half the difference divided by i is b's. The modulo makes bin 0 its own mirror.
      const Complex z = row[x], zc = std::conj(row[(width - x) % width]);
      Complex* column = &spectrum[static_cast<std::size_t>(x) * bins_per_column];
      column[y] = (z + zc) * 0.5;
      if (b) column[y + 1] = (z - zc) * Complex(0, -0.5);
    }
  }
  double total = 0, low = 0;
  std::int64_t bins = 0, low_bins = 0;
  for (int x = 0; x < half; ++x) {
    Complex* column = &spectrum[static_cast<std::size_t>(x) * bins_per_column];
    const double* f = &frequency[static_cast<std::size_t>(x) * bins_per_column];
    Fft(column, bins_per_column);
    // Columns 0 and width / 2 have no separate mirror column and count once, the others twice: for
    // width 8, columns 0 and 4 give 2 and columns 1 to 3 give 6, all 8 columns together.
    const int copies = x == 0 || 2 * x == width ? 1 : 2;
    for (int y = 0; y < height; ++y) {
      if (x == 0 && y == 0) continue;  // DC
      const double power = std::norm(column[y]);
      total += copies * power;
      bins += copies;
      if (f[y] < limit) {
        low += copies * power;
        low_bins += copies;
      }
    }
  }
  if (white_share) *white_share = static_cast<double>(low_bins) / static_cast<double>(bins);
  // A flat pattern has no power besides DC and gives 0 instead of a division by zero.
  return total > 0 ? low / total : 0;
}

// The smallest rectangle of the page that the matrix tiles periodically:
// with a row stagger, as many tiles side by side as bring the stagger back
// to a whole number of matrix heights; with a column stagger, as many
// tiles one below the other as bring it back to a whole number of widths.
ThresholdMatrix PeriodicTile(const ThresholdMatrix& m) {
  // Both searches end, at the latest after height or width steps. A 512 x 256 matrix with a column
  // shift of 256 gives down = 2, so a 512 x 512 tile, whose sides are still powers of two.
  int across = 1, down = 1;
  while (m.row_shift != 0 && (across * m.row_shift) % m.height != 0) ++across;
  while (m.column_shift != 0 && (down * m.column_shift) % m.width != 0) ++down;
  if (across == 1 && down == 1) return m;
  ThresholdMatrix tile{across * m.width, down * m.height, 0, 0, {}};
  tile.thresholds.resize(static_cast<std::size_t>(tile.width) * tile.height);
  for (int y = 0; y < tile.height; ++y)
    for (int x = 0; x < tile.width; ++x) {
      // Undoes the stagger for each copy of the matrix: in the example above, pixel (0, 256) lies
      // in the second copy down and reads row 0, column 256.
      const int row = (y + (x / m.width) * m.row_shift) % m.height;
      const int column = (x + (y / m.height) * m.column_shift) % m.width;
      tile.thresholds[static_cast<std::size_t>(y) * tile.width + x] =
          m.thresholds[static_cast<std::size_t>(row) * m.width + column];
    }
  return tile;
}

// The inverse transform of the power spectrum is the circular autocorrelation, so two transforms
// give the value at every shift at once. Shifts wrap round the edges, as the periodic pattern
// does.
double MaxTileAutocorrelation(const std::vector<std::uint8_t>& pattern, int width, int height, int min_shift,
                              int max_shift) {
  double mean = 0;
  for (std::uint8_t v : pattern) mean += v;
  mean /= static_cast<double>(pattern.size());
  std::vector<Complex> a(pattern.size());
  double variance = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    a[i] = pattern[i] - mean;
    variance += std::norm(a[i]);
  }
  if (variance <= 0) return -1;
  Fft2d(a, width, height);
  for (Complex& c : a) c = std::norm(c);
  Fft2d(a, width, height, true);
  // This is the value at shift zero, so that shift would score 1.
  const double scale = static_cast<double>(pattern.size()) * variance;  // the inverse is not scaled
  double best = -1;
  for (int dy = -max_shift; dy <= max_shift; ++dy)
    for (int dx = -max_shift; dx <= max_shift; ++dx) {
      // Compares squared lengths, which keeps the shifts in a ring, both radii included, without a
      // square root.
      const int length2 = dx * dx + dy * dy;
      if (length2 < min_shift * min_shift || length2 > max_shift * max_shift) continue;
      // Brings negative shifts into the array, since % keeps the sign: dy = -3 at height 8 becomes
      // row 5.
      const std::size_t at = static_cast<std::size_t>(((dy % height) + height) % height) * width +
                             static_cast<std::size_t>(((dx % width) + width) % width);
      best = std::max(best, a[at].real() / scale);
    }
  return best;
}

std::vector<PatternFigure> EvaluateScreens() { return EvaluateScreens(HalftoneTables()); }

// A screen whose table is absent or does not read is skipped and adds no figures, so a caller
// cannot take a missing screen for a good one unless it looks at the count.
std::vector<PatternFigure> EvaluateScreens(const std::map<std::uint32_t, HalftoneTable>& tables) {
  std::vector<PatternFigure> figures;
  for (const ScreenSpec& screen : Screens()) {
    ThresholdMatrix read;
    const auto table = tables.find(screen.id);
    if (table == tables.end() || !ReadThresholdMatrixTable(table->second.bytes, &read)) continue;
    const ThresholdMatrix m = PeriodicTile(read);
    const double pixels = static_cast<double>(m.width) * m.height;
    // The figures first; the spectrum of each distinct band once, after.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, double>> bands;  // band -> powers
    const std::size_t first = figures.size();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;  // band of each figure
    // below[t]: how many thresholds lie below t.
    constexpr std::uint32_t kValues = 65536;
    // Counted at v + 1 and then summed up, so a band [lo, hi) holds below[hi] - below[lo] pixels
    // without a pass over the matrix. Thresholds 0, 0, 3 give below[1] = 2 and below[4] = 3. The
    // extra entry lets hi be 65536.
    std::vector<std::size_t> below(kValues + 1, 0);
    for (std::uint16_t v : m.thresholds) ++below[v + 1u];
    for (std::uint32_t t = 1; t <= kValues; ++t) below[t] += below[t - 1];
    for (const DotSizeSet& set : DotSizeSets()) {
      for (int t = 0; t < static_cast<int>(set.tables.size()); ++t) {
        for (int level = 1; level < 256; ++level) {
          const auto& row = set.tables[t][level];
          // Bands from the lowest thresholds up: large, medium, small.
          const std::uint32_t large = row[2], medium_up = row[1] + row[2], all = row[0] + row[1] + row[2];
          // A row of 1000 small, 500 medium and 200 large gives large [0, 200), medium [200, 700)
          // and small [700, 1700).
          const std::uint32_t bounds[3][2] = {{medium_up, all}, {large, medium_up}, {0, large}};
          for (int size = 0; size < 3; ++size) {
            const std::uint32_t lo = bounds[size][0], hi = bounds[size][1];
            PatternFigure f{screen.id, set.id, t, level, size, (hi - lo) / 4080.0, 0, -1, 0};
            // The bounds are capped to stay within the count table; an empty band counts no
            // pixels.
            const std::size_t count = lo < hi ? below[std::min(hi, kValues)] - below[std::min(lo, kValues)] : 0;
            f.share = static_cast<double>(count) / pixels;
            if (f.share >= 0.05 && f.share <= 0.95) bands.emplace(std::make_pair(lo, hi), std::make_pair(-1.0, 0.0));
            // Figures outside the measured shares get the key (1, 0). Its upper bound lies below
            // its lower one, so it can never match a measured band.
            keys.emplace_back(f.share >= 0.05 && f.share <= 0.95 ? lo : 1u, f.share >= 0.05 && f.share <= 0.95 ? hi : 0u);
            figures.push_back(f);
          }
        }
      }
    }
    // The bands' spectra on a few threads: each takes the next band.
    std::vector<std::pair<const std::pair<std::uint32_t, std::uint32_t>, std::pair<double, double>>*> todo;
    // The pointers stay valid because no band is added from here on.
    for (auto& entry : bands) todo.push_back(&entry);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      std::vector<std::uint8_t> pattern(m.thresholds.size());
      // The atomic increment gives each index to one thread, and a thread writes only to its own
      // band's entry, so no lock is needed.
      for (std::size_t k; (k = next++) < todo.size();) {
        const auto [lo, hi] = todo[k]->first;
        std::size_t count = 0;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
          pattern[i] = m.thresholds[i] >= lo && m.thresholds[i] < hi;
          count += pattern[i];
        }
        const double share = static_cast<double>(count) / pixels;
        double white = 0;
        // Half the principal frequency, the same for a share and its complement: shares 0.25 and
        // 0.75 both give 0.25 cycles per pixel.
        const double limit = std::sqrt(std::min(share, 1 - share)) / 2;
        const double low = LowFrequencyPowerShare(pattern, m.width, m.height, limit, &white);
        todo[k]->second = {low, white};
      }
    };
    // hardware_concurrency may return 0 when the number is not known; the calling thread then does
    // the work alone.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    // All workers must be done before the results are read below, and before the locals they use
    // by reference go away.
    for (std::thread& t : pool) t.join();
    for (std::size_t i = first; i < figures.size(); ++i) {
      PatternFigure& f = figures[i];
      auto found = bands.find(keys[i - first]);
      // Keeps the -1 that marks a figure as not measured.
      if (found == bands.end()) continue;
      f.low_power = found->second.first;
      f.white_low_power = found->second.second;
    }
  }
  return figures;
}

}  // namespace zel::screentables
