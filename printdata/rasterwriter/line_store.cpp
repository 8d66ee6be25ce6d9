/*
 * Cuts raster lines into the byte rows of the horizontal passes and records where those rows have
 * ink. The constructor fixes the geometry and sizes the buffers, StartPage sets the column shift
 * and clears the ink masks, and Put hands each inked colour row to Split and measures the result.
 * StartPage has to come before a page's first Put, because Split works from start_ and origin_.
 */
#include "printdata/rasterwriter/line_store.h"

namespace zel::rstr {
namespace {

bool Supported(int split, int passes) {
  static constexpr int kPairs[][2] = {{1, 1}, {1, 2}, {1, 4}, {2, 2}, {2, 4}, {2, 8}, {4, 4}, {8, 8}, {16, 16}};
  for (const auto& p : kPairs)
    if (p[0] == split && p[1] == passes) return true;
  return false;
}

}  // namespace

LineStore::LineStore(const RstrServices* services, int split, int passes, int bits, int bytes_per_line,
                     int colours, int slots)
    : services_(services),
      split_(split),
      passes_(passes),
      bits_(bits),
      bytes_per_line_(bytes_per_line),
      colours_(colours),
      slots_(slots) {
  // The code below leans on these limits: 1 or 2 bits make 8 / bits exact, and the supported pairs
  // stop at 16 passes, the size of the pointer array in Put.
  if (!Supported(split, passes) || (bits != 1 && bits != 2) || slots <= 0 || colours > 20) throw RstrError{406};
  dots_per_byte_ = 8 / bits;
  // Output dots of a row, plus one byte for a start inside a byte and one
  // for an odd length.
  width_ = (bytes_per_line + split - 1) / split + 2;
  const std::size_t rows = static_cast<std::size_t>(passes) * static_cast<std::size_t>(slots);
  for (int c = 0; c < colours; ++c) {
    rows_[c] = Block(services, rows * static_cast<std::size_t>(width_), 402);
    first_[c] = Block(services, rows * sizeof(std::int32_t), 404);
    trailing_[c] = Block(services, rows * sizeof(std::int32_t), 404);
  }
  ink_block_ = Block(services, static_cast<std::size_t>(slots) * sizeof(std::uint32_t), 403);
  ink_ = ink_block_.As<std::uint32_t>();
  if (split == passes && passes > 1) {
    const auto p = static_cast<std::size_t>(passes);
    group_table_ = Block(services, p * 256 * p, 405);
    const unsigned mask = bits == 2 ? 3u : 1u;
    for (int b = 0; b < passes; ++b) {
      // Value 0 gets no entry, since Split skips zero bytes before the lookup.
      for (unsigned v = 1; v < 256; ++v) {
        std::uint8_t* entry = group_table_.Data() + (static_cast<std::size_t>(b) * 256 + v) * p;
        for (int d = 0; d < dots_per_byte_; ++d) {
          const unsigned dot = v >> ((dots_per_byte_ - 1 - d) * bits) & mask;
          // With P = 2 and 1 bit per dot, dot d = 3 of byte b = 1 is j = 11: pass 1, output dot 5,
          // so bit 2 of the entry.
          const int j = b * dots_per_byte_ + d;
          const int pos = j / passes;
          entry[j % passes] = static_cast<std::uint8_t>(entry[j % passes] | dot << ((dots_per_byte_ - 1 - pos) * bits));
        }
      }
    }
  }
}

// The origin is rounded down to a whole byte: start 11 with F = 1 and 8 dots per byte gives 8, and
// Split makes up the other 3 dots. Clearing the masks makes lines left from an earlier page read
// as blank.
void LineStore::StartPage(std::int32_t start) {
  start_ = start;
  origin_ = start / split_ / dots_per_byte_ * dots_per_byte_;
  services_->fill(ink_, 0, static_cast<std::size_t>(slots_) * sizeof(std::uint32_t));
}

void LineStore::Split(const std::uint8_t* row, std::int32_t from, std::uint8_t* const* out) const {
  const int dpb = dots_per_byte_;
  const unsigned mask = bits_ == 2 ? 3u : 1u;
  if (split_ == 1 && passes_ == 1) {
    // One pass: the row moves by the start's dots inside its first byte.
    const int shift = static_cast<int>((start_ - origin_) % dpb) * bits_;
    std::uint8_t* o = out[0];
    for (std::int32_t i = from; i < bytes_per_line_; ++i) {
      std::uint8_t v = row[i];
      if (v == 0) continue;
      o[i] |= static_cast<std::uint8_t>(v >> shift);
      // Bits pushed out on the right go to the next byte; the spare bytes in width_ leave room for
      // this after the last input byte.
      if (shift) o[i + 1] |= static_cast<std::uint8_t>(v << (8 - shift));
    }
    return;
  }
  // The table holds only if the row's first dot falls on pass 0 and on a byte boundary; other
  // starts take the dot loop below.
  if (group_table_.Data() && start_ % (split_ * dpb) == 0) {
    // Whole groups of P input bytes give one byte of every pass.
    const auto p = static_cast<std::size_t>(passes_);
    const std::uint8_t* table = group_table_.Data();
    // Input byte i is byte b = i mod P of output byte at = i div P.
    std::size_t at = static_cast<std::size_t>(from) / p;
    std::size_t b = static_cast<std::size_t>(from) % p;
    for (std::int32_t i = from; i < bytes_per_line_; ++i) {
      const std::uint8_t v = row[i];
      if (v != 0) {
        const std::uint8_t* entry = table + (b * 256 + v) * p;
        for (std::size_t k = 0; k < p; ++k) out[k][at] |= entry[k];
      }
      if (++b == p) b = 0, ++at;
    }
    return;
  }
  for (std::int32_t i = from; i < bytes_per_line_; ++i) {
    const std::uint8_t v = row[i];
    if (v == 0) continue;
    for (int d = 0; d < dpb; ++d) {
      const unsigned dot = v >> ((dpb - 1 - d) * bits_) & mask;
      if (dot == 0) continue;
      // With F = 2, P = 4 and start 0, dot 13 goes to pass 1 at output dot 6.
      const std::int32_t x = start_ + i * dpb + d;
      const std::int32_t rel = x / split_ - origin_;
      std::uint8_t& o = out[x % passes_][rel / dpb];
      o = static_cast<std::uint8_t>(o | dot << ((dpb - 1 - rel % dpb) * bits_));
    }
  }
}

// A blank colour only loses its mask bit: its rows and ink limits in the slot are not rewritten,
// so readers must check HasInk first. n must not be negative, as it selects the slot by remainder.
std::uint32_t LineStore::Put(std::int32_t n, const std::uint8_t* rows, std::int32_t stride) {
  std::uint32_t ink = 0;
  for (int c = 0; c < colours_; ++c) {
    const std::uint8_t* row = rows + static_cast<std::ptrdiff_t>(c) * stride;
    const std::int32_t z = services_->leadingBlank(row, bytes_per_line_);
    if (z >= bytes_per_line_) continue;
    ink |= 1u << c;
    std::uint8_t* out[16];
    for (int k = 0; k < passes_; ++k) {
      out[k] = rows_[c].Data() + Index(k, n) * static_cast<std::size_t>(width_);
      services_->fill(out[k], 0, static_cast<std::size_t>(width_));
    }
    Split(row, z, out);
    for (int k = 0; k < passes_; ++k) {
      const std::int32_t lead = services_->leadingBlank(out[k], width_);
      first_[c].As<std::int32_t>()[Index(k, n)] = lead;
      // A colour with ink can still leave one pass empty; that row counts as blank over its full
      // width.
      trailing_[c].As<std::int32_t>()[Index(k, n)] = lead >= width_ ? width_ : services_->trailingBlank(out[k], width_);
    }
  }
  ink_[Slot(n)] = ink;
  return ink;
}

}  // namespace zel::rstr
