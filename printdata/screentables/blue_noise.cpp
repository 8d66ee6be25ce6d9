#include "printdata/screentables/blue_noise.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/byte_view.h"
#include "printdata/screentables/byte_writer.h"

namespace zel::screentables {
namespace {

// Integer energies keep the result the same on every machine. The
// Gaussian's width follows the density being placed: the sparser the dots
// (or holes), the wider it looks, so each density is spread at its own
// principal wavelength.
class EnergyField {
 public:
  EnergyField(int width, int height, const VoidAndClusterShape& shape)
      : w_(width),
        h_(height),
        shift_(((shape.row_shift % height) + height) % height),
        shape_(shape),
        energy_(static_cast<std::size_t>(width) * height, 0) {}

  // Rebuilds the field for the density `share` of the set pixels when its
  // kernel width changed.
  void Adapt(const std::vector<std::uint8_t>& set, double share) {
    const double minority = std::max(1.0 / static_cast<double>(energy_.size()), std::min(share, 1 - share));
    const double sigma =
        std::clamp(shape_.sigma_scale / std::sqrt(minority), shape_.min_sigma, std::max(shape_.min_sigma, shape_.max_sigma));
    const int step = static_cast<int>(std::lround(sigma * 20));  // 0.05 steps
    if (step == step_) return;
    step_ = step;
    const double s = step / 20.0;
    const double broad = shape_.broad_weight > 0 ? shape_.broad_sigma : 0;
    r_ = std::min({static_cast<int>(std::ceil(3 * std::max(s, broad))), (w_ - 1) / 2, (h_ - 1) / 2});
    kernel_.clear();
    for (int dy = -r_; dy <= r_; ++dy) {
      for (int dx = -r_; dx <= r_; ++dx) {
        const double d2 = dx * dx + dy * dy;
        double e = std::exp(-d2 / (2 * s * s));
        if (broad > 0) e += shape_.broad_weight * std::exp(-d2 / (2 * broad * broad));
        kernel_.push_back(static_cast<std::int64_t>(std::lround(e * (1 << 20))));
      }
    }
    // The field of the fewer of set and free pixels: every offset of the
    // kernel lands on each pixel once, so the set pixels' field is the
    // kernel's sum less the free pixels' field (integers: the same values).
    std::fill(energy_.begin(), energy_.end(), 0);
    const auto count = static_cast<std::size_t>(std::count_if(set.begin(), set.end(), [](std::uint8_t v) { return v; }));
    const bool free_pixels = 2 * count > set.size();
    for (std::size_t i = 0; i < set.size(); ++i) {
      if ((set[i] != 0) != free_pixels) Spread(static_cast<int>(i), 1);
    }
    if (free_pixels) {
      std::int64_t sum = 0;
      for (std::int64_t k : kernel_) sum += k;
      for (std::int64_t& e : energy_) e = sum - e;
    }
    MarkAll();
  }
  // The field wraps as the matrix tiles the page: past the right edge the
  // next tile starts `shift_` rows further down.
  void Add(int at, int sign) {
    const int x0 = at % w_;
    const int y0 = at / w_;
    for (int dy = -r_; dy <= r_; ++dy) {
      const int y = (y0 + dy + h_) % h_;
      MarkSpan(y, std::max(0, x0 - r_), std::min(w_ - 1, x0 + r_));
      if (x0 + r_ >= w_) MarkSpan((y + shift_) % h_, 0, x0 + r_ - w_);
      if (x0 - r_ < 0) MarkSpan((y - shift_ + h_) % h_, x0 - r_ + w_, w_ - 1);
    }
    Spread(at, sign);
  }

 private:
  // Add's change to the field, without marking rows.
  void Spread(int at, int sign) {
    const int x0 = at % w_;
    const int y0 = at / w_;
    const int side = 2 * r_ + 1;
    if (x0 - r_ >= 0 && x0 + r_ < w_) {  // no wrap across the sides
      for (int dy = -r_; dy <= r_; ++dy) {
        const int y = (y0 + dy + h_) % h_;
        std::int64_t* out = &energy_[static_cast<std::size_t>(y) * w_ + x0 - r_];
        const std::int64_t* in = &kernel_[static_cast<std::size_t>(dy + r_) * side];
        if (sign > 0)
          for (int i = 0; i < side; ++i) out[i] += in[i];
        else
          for (int i = 0; i < side; ++i) out[i] -= in[i];
      }
      return;
    }
    std::size_t k = 0;
    for (int dy = -r_; dy <= r_; ++dy) {
      const int y = (y0 + dy + h_) % h_;
      const int y_right = (y + shift_) % h_, y_left = (y - shift_ + h_) % h_;
      for (int dx = -r_; dx <= r_; ++dx, ++k) {
        int x = x0 + dx, row = y;
        if (x >= w_) x -= w_, row = y_right;
        else if (x < 0) x += w_, row = y_left;
        energy_[static_cast<std::size_t>(row) * w_ + x] += sign * kernel_[k];
      }
    }
  }

 public:
  // The set pixel of highest energy (tightest cluster) or the free pixel of
  // lowest energy (largest void); the first in row order on a tie.
  int Cluster(const std::vector<std::uint8_t>& set) const { return Pick(set, 1, true); }
  int Void(const std::vector<std::uint8_t>& set) const { return Pick(set, 0, false); }

 private:
  // The best pixel of each block of a row, and of each row, is kept and
  // found again only where an Add touched (the pixel changed in the set
  // lies there): the same answer as a scan of the whole field in row order.
  static constexpr int kBlock = 32;
  struct Best {
    std::vector<int> block;  // best pixel of each block, -1 for none
    std::vector<int> row;
    std::vector<std::uint8_t> block_dirty;
    std::vector<std::uint8_t> row_dirty;
  };
  int Blocks() const { return (w_ + kBlock - 1) / kBlock; }
  void MarkSpan(int y, int x_lo, int x_hi) {
    for (Best* c : {&cluster_, &void_}) {
      if (c->row_dirty.empty()) continue;
      c->row_dirty[static_cast<std::size_t>(y)] = 1;
      const std::size_t first = static_cast<std::size_t>(y) * Blocks();
      for (int b = x_lo / kBlock; b <= x_hi / kBlock; ++b) c->block_dirty[first + b] = 1;
    }
  }
  void MarkAll() {
    for (Best* c : {&cluster_, &void_}) {
      const std::size_t blocks = static_cast<std::size_t>(h_) * Blocks();
      c->block.assign(blocks, -1);
      c->block_dirty.assign(blocks, 1);
      c->row.assign(static_cast<std::size_t>(h_), -1);
      c->row_dirty.assign(static_cast<std::size_t>(h_), 1);
    }
  }
  int Pick(const std::vector<std::uint8_t>& set, std::uint8_t want, bool highest) const {
    Best& c = highest ? cluster_ : void_;
    if (c.row_dirty.empty()) {
      const std::size_t blocks = static_cast<std::size_t>(h_) * Blocks();
      c.block.assign(blocks, -1);
      c.block_dirty.assign(blocks, 1);
      c.row.assign(static_cast<std::size_t>(h_), -1);
      c.row_dirty.assign(static_cast<std::size_t>(h_), 1);
    }
    const std::int64_t* energy = energy_.data();
    auto better = [&](int a, int b) {
      return b < 0 || (highest ? energy[a] > energy[b] : energy[a] < energy[b]);
    };
    const int blocks = Blocks();
    int best = -1;
    for (int y = 0; y < h_; ++y) {
      if (c.row_dirty[static_cast<std::size_t>(y)]) {
        int row_best = -1;
        for (int b = 0; b < blocks; ++b) {
          const std::size_t at = static_cast<std::size_t>(y) * blocks + b;
          if (c.block_dirty[at]) {
            const int begin = y * w_ + b * kBlock, end = y * w_ + std::min(w_, (b + 1) * kBlock);
            int block_best = -1;
            std::int64_t value = 0;
            for (int i = begin; i < end; ++i) {
              if (set[static_cast<std::size_t>(i)] != want) continue;
              const std::int64_t e = energy[i];
              if (block_best < 0 || (highest ? e > value : e < value)) block_best = i, value = e;
            }
            c.block[at] = block_best;
            c.block_dirty[at] = 0;
          }
          const int candidate = c.block[at];
          if (candidate >= 0 && better(candidate, row_best)) row_best = candidate;
        }
        c.row[static_cast<std::size_t>(y)] = row_best;
        c.row_dirty[static_cast<std::size_t>(y)] = 0;
      }
      const int b = c.row[static_cast<std::size_t>(y)];
      if (b >= 0 && better(b, best)) best = b;
    }
    return best;
  }
  int w_;
  int h_;
  int shift_;
  VoidAndClusterShape shape_;
  int r_ = 0;
  int step_ = -1;
  std::vector<std::int64_t> kernel_;
  std::vector<std::int64_t> energy_;
  mutable Best cluster_, void_;
};

}  // namespace

std::vector<std::uint32_t> VoidAndClusterRanks(int width, int height, std::uint32_t seed,
                                               const VoidAndClusterShape& shape) {
  if (shape.column_shift != 0) {
    // The transpose of a matrix staggered by rows: searched as that, then
    // turned over its diagonal.
    VoidAndClusterShape turned = shape;
    turned.row_shift = shape.column_shift;
    turned.column_shift = 0;
    const std::vector<std::uint32_t> t = VoidAndClusterRanks(height, width, seed, turned);
    std::vector<std::uint32_t> rank(t.size());
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        rank[static_cast<std::size_t>(y) * width + x] = t[static_cast<std::size_t>(x) * height + y];
    return rank;
  }
  const int n = width * height;
  std::vector<std::uint8_t> set(static_cast<std::size_t>(n), 0);
  EnergyField field(width, height, shape);
  // Prototype: a share of the pixels at random, then spread by moving the
  // tightest cluster into the largest void until that changes nothing.
  std::mt19937 random(seed);
  const int ones = std::clamp(static_cast<int>(n * shape.prototype_share), 1, n);
  for (int placed = 0; placed < ones;) {
    const int at = static_cast<int>(random() % static_cast<std::uint32_t>(n));
    if (set[at]) continue;
    set[at] = 1;
    ++placed;
  }
  field.Adapt(set, static_cast<double>(ones) / n);
  for (int round = 0; round < 4 * n; ++round) {
    const int cluster = field.Cluster(set);
    if (cluster < 0) break;
    set[cluster] = 0;
    field.Add(cluster, -1);
    const int gap = field.Void(set);
    if (gap < 0) break;
    set[gap] = 1;
    field.Add(gap, 1);
    if (gap == cluster) break;
  }
  std::vector<std::uint32_t> rank(static_cast<std::size_t>(n), 0);
  // Ranks below the prototype: take its clusters away one by one.
  {
    std::vector<std::uint8_t> down = set;
    EnergyField down_field = field;
    for (int r = ones - 1; r >= 0; --r) {
      down_field.Adapt(down, static_cast<double>(r + 1) / n);
      const int cluster = down_field.Cluster(down);
      if (cluster < 0) break;
      down[cluster] = 0;
      down_field.Add(cluster, -1);
      rank[cluster] = static_cast<std::uint32_t>(r);
    }
  }
  // Ranks above it: fill the largest void one by one.
  for (int r = ones; r < n; ++r) {
    field.Adapt(set, static_cast<double>(r) / n);
    const int gap = field.Void(set);
    if (gap < 0) break;
    set[gap] = 1;
    field.Add(gap, 1);
    rank[gap] = static_cast<std::uint32_t>(r);
  }
  return rank;
}

std::vector<std::uint16_t> RanksToThresholds(const std::vector<std::uint32_t>& ranks) {
  std::vector<std::uint16_t> out(ranks.size());
  const std::uint64_t n = ranks.size();
  for (std::size_t i = 0; i < ranks.size(); ++i) {
    out[i] = static_cast<std::uint16_t>(std::uint64_t{ranks[i]} * kFullThreshold / n);
  }
  return out;
}

std::vector<std::uint8_t> ThresholdMatrixTable(const std::vector<std::uint16_t>& thresholds, int width, int height,
                                               int row_shift, int column_shift) {
  constexpr int kCellW = 4;
  constexpr int kCellH = 2;
  constexpr std::uint32_t kHeaderSize = 72;
  ByteWriter w;
  w.U32(0);  // total length, set below
  w.U8(0xE7), w.U8(0xCB), w.U8(0x0D), w.U8(0x1E);
  w.U32(2);                                                  // header kind
  w.U32(kHeaderSize);                                        // data offset
  w.U32(kCellW * kCellH);                                    // thresholds per cell
  w.U32(kCellW), w.U32(kCellH);                              // cell size
  w.U32(static_cast<std::uint32_t>(width * height / (kCellW * kCellH)));
  w.U32(static_cast<std::uint32_t>(width)), w.U32(static_cast<std::uint32_t>(height));
  w.U32(kFullThreshold);
  w.Zeros(8);
  w.U32(static_cast<std::uint32_t>(column_shift)), w.U32(static_cast<std::uint32_t>(row_shift));  // staggers
  w.Zeros(8);
  w.U32(0);  // no block between header and thresholds
  for (int cy = 0; cy < height; cy += kCellH) {
    for (int cx = 0; cx < width; cx += kCellW) {
      std::uint16_t t[8];
      int order[8];
      for (int p = 0; p < 8; ++p) {
        t[p] = thresholds[static_cast<std::size_t>(cy + p / 4) * width + cx + p % 4];
        order[p] = p;
      }
      std::stable_sort(order, order + 8, [&](int a, int b) { return t[a] < t[b]; });
      int slot[8];
      for (int r = 0; r < 8; ++r) slot[order[r]] = r;
      for (int i = 0; i < 8; ++i) w.U16(static_cast<std::uint32_t>(t[order[i]] | (slot[i] << 12)));
    }
  }
  w.Put32At(0, static_cast<std::uint32_t>(w.Size()));
  return std::move(w.Data());
}

bool ReadThresholdMatrixTable(const std::vector<std::uint8_t>& b, ThresholdMatrix* out) {
  const ByteView v(b.data(), b.size());
  auto u32 = [&](std::size_t at) { return v.U32At(at); };
  if (b.size() < 72 || u32(0) != b.size() || b[4] != 0xE7 || b[5] != 0xCB || b[6] != 0x0D || b[7] != 0x1E) {
    return false;
  }
  const std::uint32_t w = u32(32), h = u32(36), f = u32(20), g = u32(24);
  const std::uint32_t x = u32(52), s = u32(56);
  if (u32(8) != 2 || u32(12) != u32(68) + 72 || u32(16) != 8 || f != 4 || g != 2 || u32(40) != kFullThreshold) {
    return false;
  }
  if (w == 0 || h == 0 || w % 4 != 0 || h % 2 != 0 || x % 4 != 0 || s % 2 != 0 || (x > 0 && s > 0)) return false;
  if (u32(28) != w * h / 8 || b.size() != u32(12) + std::size_t{w} * h * 2) return false;
  out->width = static_cast<int>(w);
  out->height = static_cast<int>(h);
  out->row_shift = static_cast<int>(s);
  out->column_shift = static_cast<int>(x);
  out->thresholds.assign(std::size_t{w} * h, 0);
  std::size_t at = u32(12);
  for (std::uint32_t cy = 0; cy < h; cy += 2) {
    for (std::uint32_t cx = 0; cx < w; cx += 4) {
      std::uint16_t sorted[8];
      std::uint8_t seen = 0;
      for (int i = 0; i < 8; ++i, at += 2) {
        const auto word = static_cast<std::uint16_t>(v.U16At(at));
        sorted[i] = word & 0xFFF;
        const int slot = word >> 12;
        if (slot > 7 || (seen & (1 << slot)) || (i > 0 && sorted[i] < sorted[i - 1]) || sorted[i] >= kFullThreshold) {
          return false;
        }
        seen = static_cast<std::uint8_t>(seen | (1 << slot));
        out->thresholds[(cy + i / 4) * w + cx + i % 4] = static_cast<std::uint16_t>(slot);  // resolved below
      }
      for (int i = 0; i < 8; ++i) {
        std::uint16_t& pixel = out->thresholds[(cy + i / 4) * w + cx + i % 4];
        pixel = sorted[pixel];
      }
    }
  }
  return true;
}

}  // namespace zel::screentables
