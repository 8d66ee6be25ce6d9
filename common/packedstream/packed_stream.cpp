#include "common/packedstream/packed_stream.h"

#include <cstring>

#include "platform/byte_view.h"

namespace zel::packed {
namespace {

// MSB-first bit reader; bytes past the end read as 0.
class BitReader {
 public:
  static constexpr std::size_t kSlackBits = 32;
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t Peek12() {
    if (count_ < kCodeBits) Fill();
    return static_cast<std::uint32_t>(buffer_ >> (count_ - kCodeBits)) & 0xFFF;
  }
  void Skip(int bits) { count_ -= bits; }
  // Whether the codes read so far reach further past the stream's end than
  // the zero padding of its last byte and one peek: what follows is no
  // stream but an endless run of one code.
  bool PastEnd() const { return pos_ * 8 - static_cast<std::size_t>(count_) > size_ * 8 + kSlackBits; }
  std::uint32_t Read(int bits) {
    if (bits == 0) return 0;
    if (count_ < bits) Fill();
    count_ -= bits;
    return static_cast<std::uint32_t>(buffer_ >> count_) & ((1u << bits) - 1);
  }

 private:
  // Tops the buffer up to at least 56 bits.
  void Fill() {
    while (count_ <= 56) {
      const std::uint8_t byte = pos_ < size_ ? data_[pos_] : 0;
      ++pos_;
      buffer_ = (buffer_ << 8) | byte;
      count_ += 8;
    }
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

}  // namespace

std::size_t DecodeStream(StreamDecoder& d, const std::uint8_t* stream, std::size_t length, std::uint8_t* output,
                         std::size_t capacity, std::uint32_t* announced) {
  if (announced) *announced = 0;
  if (!stream || length < 4) return 0;
  std::uint32_t remaining = ByteView(stream, length).U32At(0);
  if (announced) *announced = remaining;
  if (remaining == 0 || !output) return 0;
  StartCode(d.code);
  BitReader bits(stream + 4, length - 4);
  d.output_cursor = output;
  d.output_end = output + capacity;
  std::uint32_t last_distance = 1;
  std::uint32_t last_length = 1;

  while (remaining > 0) {
    const std::uint32_t symbol = d.code.lookup[bits.Peek12()];
    bits.Skip(static_cast<int>(d.code.lengths[symbol]));
    // Decoding on past the end would only repeat the code of zero bits until
    // the announced size or the output is full; refused as a cut stream.
    if (bits.PastEnd()) return 0;
    CountSymbol(d.code, symbol);
    if (symbol == kStopSymbol) return 0;
    if (symbol < kStopSymbol) {
      if (d.output_cursor >= d.output_end) return 0;
      *d.output_cursor++ = static_cast<std::uint8_t>(symbol);
      --remaining;
      continue;
    }
    const std::uint32_t q = (symbol - kFirstMatchSymbol) / 9;
    const std::uint32_t r = (symbol - kFirstMatchSymbol) % 9;
    if (q != 0) {
      const int k = static_cast<int>(q) - 1;
      last_distance = (1u << k) + bits.Read(k);
    }
    if (r != 0) {
      const int k = static_cast<int>(r) - 1;
      last_length = (1u << k) + bits.Read(k);
    }
    std::uint32_t copy = last_length + 2;
    if (copy > remaining) copy = remaining;
    // A copy that does not fit fails the whole decode, so nothing of it is
    // written.
    if (static_cast<std::size_t>(d.output_end - d.output_cursor) < copy) return 0;
    std::uint8_t* to = d.output_cursor;
    const auto done = static_cast<std::size_t>(to - output);
    std::uint32_t n = copy;
    if (last_distance > done) {
      // Before the output's start the window is still cleared.
      const std::size_t zeros = last_distance - done < n ? last_distance - done : n;
      std::memset(to, 0, zeros);
      to += zeros;
      n -= static_cast<std::uint32_t>(zeros);
    }
    const std::uint8_t* from = to - last_distance;
    if (last_distance >= n) {
      std::memcpy(to, from, n);
    } else {
      for (std::uint32_t i = 0; i < n; ++i) to[i] = from[i];  // overlapping: repeats bytes
    }
    d.output_cursor += copy;
    remaining -= copy;
  }
  return static_cast<std::size_t>(d.output_cursor - output);
}

bool LocatePlanarTable(const std::uint8_t* t, std::size_t n, HeaderRule rule, PlanarTable* table) {
  if (!t || !table || n < 17 || t[0] != 'N' || t[1] != 'V') return false;
  std::size_t start = 0;
  std::uint64_t total = 0;
  std::uint32_t c = 0;
  const bool fixed_head = t[14] == ' ' || t[14] == '2';
  const bool fixed_version = t[15] == '1' || t[15] == '2' || t[15] == '3';
  if (fixed_head && (fixed_version || rule == HeaderRule::kByteFourteen)) {
    if (!fixed_version || n < 76) return false;
    const std::uint32_t g1 = t[72], g2 = t[73], g3 = t[74];
    c = t[75];
    start = 76 + g1 + g2 + g3;
    total = std::uint64_t{c} * g1 * g2 * g3;
  } else {
    if (t[15] != '5' || t[16] != '5') return false;
    std::size_t block = 0;
    bool found = false;
    for (std::size_t at = 16; at + 8 <= n; at += 4) {
      if (std::memcmp(t + at, "clut", 4) == 0) {
        block = ByteView(t, n).U32At(at + 4);
        found = true;
        break;
      }
    }
    if (!found || block >= n || n - block < 11 || std::memcmp(t + block, "clut", 4) != 0) return false;
    const std::uint8_t* b = t + block;
    c = b[5];
    if (b[4] == 3) {
      const std::uint32_t g1 = b[7], g2 = b[8], g3 = b[9];
      start = block + 10 + c + g1 + g2 + g3;
      total = std::uint64_t{c} * g1 * g2 * g3;
    } else if (b[4] == 4) {
      const std::uint32_t g1 = b[7], g2 = b[8], g3 = b[9], g4 = b[10];
      start = block + 11 + c + g1 + g2 + g3 + g4;
      total = std::uint64_t{c} * g1 * g2 * g3 * g4;
    } else {
      return false;
    }
  }
  // The table must lie inside the resource, not only be smaller than it.
  if (c == 0 || start > n || total > n - start || total % c != 0) return false;
  table->start = start;
  table->size = static_cast<std::size_t>(total);
  table->channels = c;
  return true;
}

void InterleavePlanes(std::uint8_t* data, const PlanarTable& table, std::uint8_t* temp) {
  if (table.size == 0 || table.channels == 0) return;
  const std::size_t channels = table.channels;
  const std::size_t points = table.size / channels;
  for (std::size_t h = 0; h < channels; ++h) {
    const std::uint8_t* plane = data + h * points;
    for (std::size_t i = 0; i < points; ++i) temp[i * channels + h] = plane[i];
  }
  std::memcpy(data, temp, table.size);
}

}  // namespace zel::packed
