#include "printdata/dotscreen/tables/table_unpacker.h"

#include <cstring>

namespace zel::dotscreen {
namespace {

std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// MSB-first bit reader over the coded bytes; bytes past the end read as 0.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  void Fill(int bits) {
    while (count_ < bits) {
      const std::uint8_t byte = pos_ < size_ ? data_[pos_] : 0;
      ++pos_;
      buffer_ = (buffer_ << 8) | byte;
      count_ += 8;
    }
  }
  std::uint32_t Peek12() {
    Fill(kCodeBits);
    return static_cast<std::uint32_t>(buffer_ >> (count_ - kCodeBits)) & 0xFFF;
  }
  void Skip(int bits) { count_ -= bits; buffer_ &= (std::uint64_t{1} << count_) - 1; }
  std::uint32_t Read(int bits) {
    if (bits == 0) return 0;
    Fill(bits);
    const auto value = static_cast<std::uint32_t>(buffer_ >> (count_ - bits));
    Skip(bits);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t buffer_ = 0;
  int count_ = 0;
};

}  // namespace

std::size_t DecodeStream(TableDecoder& d, const std::uint8_t* input, std::size_t length,
                         std::size_t available, std::uint8_t* output, std::size_t capacity) {
  std::memset(d.window, 0, sizeof d.window);
  if (length < 4 || available < 4) return 0;
  std::uint32_t remaining = Get32(input);
  if (remaining == 0) return length;
  StartCode(d.code);

  const std::size_t coded = (length < available ? length : available) - 4;
  BitReader bits(input + 4, coded);
  d.output_cursor = output;
  d.output_end = output + capacity;
  std::size_t window_pos = 0;
  std::uint32_t last_distance = 1;
  std::uint32_t last_length = 1;
  auto put = [&](std::uint8_t byte) {
    *d.output_cursor++ = byte;
    d.window[window_pos] = byte;
    window_pos = (window_pos + 1) % kWindowSize;
  };

  while (remaining > 0) {
    const std::uint32_t symbol = d.code.lookup[bits.Peek12()];
    bits.Skip(static_cast<int>(d.code.lengths[symbol]));
    CountSymbol(d.code, symbol);
    if (symbol == kStopSymbol) return 0;
    if (symbol < kStopSymbol) {
      if (d.output_cursor >= d.output_end) return 0;
      put(static_cast<std::uint8_t>(symbol));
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
    if (static_cast<std::size_t>(d.output_end - d.output_cursor) < copy) return 0;
    std::size_t from = (window_pos + kWindowSize - last_distance) % kWindowSize;
    for (std::uint32_t i = 0; i < copy; ++i) {
      put(d.window[from]);
      from = (from + 1) % kWindowSize;
    }
    remaining -= copy;
  }
  return static_cast<std::size_t>(d.output_cursor - output);
}

int LocatePlanarTable(const std::uint8_t* table, std::size_t n, std::size_t* start, std::size_t* size,
                      std::uint32_t* channels) {
  if (n < 17 || table[0] != 'N' || table[1] != 'V') return kReorderFailed;
  std::size_t at_start = 0;
  std::uint64_t total = 0;
  std::uint32_t c = 0;
  if (table[14] == ' ' || table[14] == '2') {
    if (table[15] != '1' && table[15] != '2' && table[15] != '3') return kReorderFailed;
    if (n < 76) return kReorderFailed;
    const std::uint32_t g1 = table[72], g2 = table[73], g3 = table[74];
    c = table[75];
    at_start = 76 + g1 + g2 + g3;
    total = std::uint64_t{c} * g1 * g2 * g3;
  } else {
    if (table[15] != '5' || table[16] != '5') return kReorderFailed;
    std::size_t block = 0;
    bool found = false;
    for (std::size_t at = 16; at + 8 <= n; at += 4) {
      if (std::memcmp(table + at, "clut", 4) == 0) {
        block = Get32(table + at + 4);
        found = true;
        break;
      }
    }
    if (!found || block >= n || n - block < 11 || std::memcmp(table + block, "clut", 4) != 0) {
      return kReorderFailed;
    }
    const std::uint8_t* b = table + block;
    c = b[5];
    if (b[4] == 3) {
      const std::uint32_t g1 = b[7], g2 = b[8], g3 = b[9];
      at_start = block + 10 + c + g1 + g2 + g3;
      total = std::uint64_t{c} * g1 * g2 * g3;
    } else if (b[4] == 4) {
      const std::uint32_t g1 = b[7], g2 = b[8], g3 = b[9], g4 = b[10];
      at_start = block + 11 + c + g1 + g2 + g3 + g4;
      total = std::uint64_t{c} * g1 * g2 * g3 * g4;
    } else {
      return kReorderFailed;
    }
  }
  // The table must lie inside the unpacked bytes, not only be smaller.
  if (c == 0 || total > n || at_start > n || total > n - at_start || total % c != 0) return kReorderFailed;
  *start = at_start;
  *size = static_cast<std::size_t>(total);
  *channels = c;
  return 0;
}

int ReorderPlanarTable(std::uint8_t* table, std::size_t n, WorkMemory* memory) {
  std::size_t start = 0;
  std::size_t size = 0;
  std::uint32_t channels = 0;
  const int located = LocatePlanarTable(table, n, &start, &size, &channels);
  if (located != 0) return located;
  if (size == 0) return 0;
  int error = 0;
  auto* temp = static_cast<std::uint8_t*>(WorkAllocate(memory, size, false, &error));
  if (!temp) return error;
  const std::size_t points = size / channels;
  std::uint8_t* data = table + start;
  for (std::size_t h = 0; h < channels; ++h) {
    for (std::size_t i = 0; i < points; ++i) temp[i * channels + h] = data[h * points + i];
  }
  std::memcpy(data, temp, size);
  return WorkFree(memory, temp);
}

int UnpackTable(const std::uint8_t* resource, std::size_t size, TableDecoder& decoder,
                WorkMemory* memory, const std::uint8_t** out, std::size_t* out_size) {
  *out = resource;
  *out_size = size;
  if (size < 8 || std::memcmp(resource, kPackedSignature, sizeof kPackedSignature) != 0) return 0;
  const std::uint8_t variant = resource[7];
  if (variant != kPlainVariant && variant != kPlanarVariant) return 0;
  *out = nullptr;
  *out_size = 0;
  if (size < 16) return kUnpackFailed;
  const std::uint32_t length = Get32(resource + 8);
  const std::uint32_t unpacked = Get32(resource + 12);
  if (unpacked > kMaxUnpackedSize) return kUnpackFailed;
  if (unpacked > decoder.capacity || !decoder.output) {
    if (decoder.output) {
      const int freed = WorkFree(memory, decoder.output);
      if (freed != 0) return freed;
      decoder.output = nullptr;
      decoder.capacity = 0;
    }
    int error = 0;
    decoder.output = static_cast<std::uint8_t*>(WorkAllocate(memory, unpacked ? unpacked : 1, true, &error));
    if (!decoder.output) return error;
    decoder.capacity = unpacked;
  }
  decoder.size = unpacked;
  const std::size_t written =
      DecodeStream(decoder, resource + kPackedHeaderSize, length, size - kPackedHeaderSize, decoder.output,
                   unpacked);
  if (written == 0) return kUnpackFailed;
  if (variant == kPlanarVariant) {
    const int reordered = ReorderPlanarTable(decoder.output, unpacked, memory);
    if (reordered != 0) return reordered;
  }
  *out = decoder.output;
  *out_size = unpacked;
  return 0;
}

}  // namespace zel::dotscreen
