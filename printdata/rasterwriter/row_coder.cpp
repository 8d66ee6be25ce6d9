/*
 * Packs a raster row PackBits style into repeat blocks (count byte and one value) and literal
 * blocks (count byte and the bytes themselves). A single scan, Run, chooses the blocks and passes
 * them to a sink: Writer stores them, Counter adds up their sizes, so Estimate matches the length
 * Encode would write. EncodeBlank works out the result for an all-zero row without reading one.
 */
#include "printdata/rasterwriter/row_coder.h"

#include <cstring>

namespace zel::rstr {
namespace {

constexpr std::size_t kMaxRun = 128;
constexpr std::size_t kMaxLiteral = 127;

// Bytes from p on equal to *p, at most n and kMaxRun.
std::size_t RunLength(const std::uint8_t* p, std::size_t n) {
  std::size_t limit = n < kMaxRun ? n : kMaxRun;
  std::size_t k = 1;
  while (k < limit && p[k] == p[0]) ++k;
  return k;
}

struct Writer {
  std::uint8_t* out;
  std::size_t size = 0;
  void Repeat(std::size_t count, std::uint8_t value) {
    // A run of 5 gives 0xFC and one of 128 gives 0x81, while literal headers stay at or below
    // 0x7E.
    out[size++] = static_cast<std::uint8_t>(1 - static_cast<int>(count));
    out[size++] = value;
  }
  void Literal(const std::uint8_t* p, std::size_t count) {
    out[size++] = static_cast<std::uint8_t>(count - 1);
    std::memcpy(out + size, p, count);
    size += count;
  }
};

struct Counter {
  std::size_t size = 0;
  void Repeat(std::size_t, std::uint8_t) { size += 2; }
  void Literal(const std::uint8_t*, std::size_t count) { size += count + 1; }
};

}  // namespace

template <typename Sink>
void RowCoder::Run(const std::uint8_t* row, std::size_t size, Sink& sink) const {
  const bool coder_a = threshold_ > 0;
  const std::size_t t = static_cast<std::size_t>(coder_a ? threshold_ : -static_cast<int>(threshold_));
  std::size_t pos = 0;
  std::size_t r = size;
  std::size_t c = 0;
  while (r >= t) {
    if (c == 0) c = RunLength(row + pos, r);
    if (c >= t) {
      sink.Repeat(c, row[pos]);
      pos += c;
      r -= c;
      c = 0;
      continue;
    }
    // A positive threshold takes the first t bytes unscanned. With A B B B B, threshold 3 gives
    // one literal of 5 (6 bytes), while -3 gives a literal of 1 and a run of 4 (4 bytes).
    std::size_t p = coder_a ? t : c;
    c = 0;
    while (p != r) {
      c = RunLength(row + pos + p, r - p);
      if (c >= t) break;
      p += c;
      c = 0;
      if (p >= kMaxLiteral + 1) {
        // The bytes beyond 127 are the tail of the last short run, so c carries their count into
        // the next round.
        c = p - kMaxLiteral;
        p = kMaxLiteral;
        break;
      }
    }
    sink.Literal(row + pos, p);
    pos += p;
    r -= p;
  }
  if (r > 0) sink.Literal(row + pos, r);
}

std::size_t RowCoder::Encode(const std::uint8_t* row, std::size_t size, std::uint8_t* out) const {
  if (!Codes()) return 0;
  Writer w{out};
  Run(row, size, w);
  return w.size;
}

std::size_t RowCoder::Estimate(const std::uint8_t* row, std::size_t size) const {
  if (!Codes()) return 0x7FFFFFFF;
  Counter c;
  Run(row, size, c);
  return c.size;
}

std::ptrdiff_t RowCoder::EncodeBlank(std::size_t size, std::uint8_t* out) const {
  if (!Codes()) return -1;
  const std::size_t t = static_cast<std::size_t>(threshold_ > 0 ? threshold_ : -static_cast<int>(threshold_));
  std::size_t n = 0;
  for (std::size_t full = size / kMaxRun; full > 0; --full) {
    out[n++] = 0x81;
    out[n++] = 0x00;
  }
  // For 300 bytes and a threshold of 3, two full runs leave q = 44, coded as 0xD5 0x00: 6 bytes in
  // all.
  std::size_t q = size - kMaxRun * (size / kMaxRun);
  if (q >= t) {
    out[n++] = static_cast<std::uint8_t>(1 - static_cast<int>(q));
    out[n++] = 0x00;
  } else if (q > 0) {
    out[n++] = static_cast<std::uint8_t>(q - 1);
    std::memset(out + n, 0, q);
    n += q;
  }
  return static_cast<std::ptrdiff_t>(n);
}

}  // namespace zel::rstr
