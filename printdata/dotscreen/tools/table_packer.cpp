/*
 * Turns a table into a packed container by a greedy LZ search whose literals and matches are
 * written with an adaptive code. Pack walks the input once, asks the hash chains for the longest
 * earlier match and passes the result to a Packer, which encodes it and appends the bits to a
 * BitWriter. The planar entry point first regroups the colour block by channel and then takes the
 * same path with another variant byte.
 */
#include "printdata/dotscreen/tools/table_packer.h"

#include <cstring>
#include <algorithm>
#include <memory>

#include "common/packedstream/adaptive_code.h"
#include "printdata/dotscreen/tables/table_unpacker.h"

namespace zel::dotscreen {
namespace {

using packed::AdaptiveCode;
using packed::CountSymbol;
using packed::kFirstMatchSymbol;
using packed::kSymbolCount;
using packed::StartCode;

constexpr std::size_t kMaxDistance = kWindowSize - 1;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 257;
constexpr int kHashBits = 15;
constexpr int kChainLimit = 64;

class BitWriter {
 public:
  // Bits go out highest first and fill each byte from the top.
  void Write(std::uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((value >> i) & 1));
      if (++filled_ == 8) {
        bytes_.push_back(current_);
        current_ = 0;
        filled_ = 0;
      }
    }
  }
  std::vector<std::uint8_t> Finish() {
    // The last partial byte is padded with zero bits on the right: the three bits 101 become 0xA0.
    if (filled_ > 0) bytes_.push_back(static_cast<std::uint8_t>(current_ << (8 - filled_)));
    filled_ = 0;
    return std::move(bytes_);
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t current_ = 0;
  int filled_ = 0;
};

int Log2(std::uint32_t v) {
  int k = 0;
  while ((v >> (k + 1)) != 0) ++k;
  return k;
}

class Packer {
 public:
  Packer() : code_(std::make_unique<AdaptiveCode>()) { StartCode(*code_, codes_); }

  void Symbol(unsigned symbol) {
    // The code has to be written before the symbol is counted. Counting may change the codes, and
    // a reader can count a symbol only after decoding it with the old ones.
    out_.Write(codes_[symbol], static_cast<int>(code_->lengths[symbol]));
    CountSymbol(*code_, symbol, codes_);
  }
  void Literal(std::uint8_t byte) { Symbol(byte); }
  // One symbol carries the size classes of distance and length, with class 0 meaning "same as in
  // the last match"; the extra bits follow, distance first. Distance 10 and length 5 give dk 3, q
  // 4, length_code 3, lk 1, r 2, so symbol kFirstMatchSymbol + 38, then 2 in three bits and 1 in
  // one bit. The longest match, 257, gives r = 8, which just fits the stride of 9.
  void Match(std::uint32_t distance, std::uint32_t length) {
    const std::uint32_t length_code = length - 2;
    std::uint32_t q = 0;
    std::uint32_t r = 0;
    int dk = -1;
    int lk = -1;
    if (distance != last_distance_) {
      dk = Log2(distance);
      q = static_cast<std::uint32_t>(dk) + 1;
    }
    if (length_code != last_length_) {
      lk = Log2(length_code);
      r = static_cast<std::uint32_t>(lk) + 1;
    }
    Symbol(kFirstMatchSymbol + 9 * q + r);
    if (dk >= 0) out_.Write(distance - (1u << dk), dk);
    if (lk >= 0) out_.Write(length_code - (1u << lk), lk);
    last_distance_ = distance;
    last_length_ = length_code;
  }
  std::vector<std::uint8_t> Finish() { return out_.Finish(); }

 private:
  std::unique_ptr<AdaptiveCode> code_;
  std::uint32_t codes_[kSymbolCount] = {};
  BitWriter out_;
  std::uint32_t last_distance_ = 1;
  std::uint32_t last_length_ = 1;
};

// Reads three bytes, so callers first check that kMinMatch bytes remain. The top 15 bits index
// head; collisions do no harm because candidates are compared byte by byte.
std::uint32_t Hash(const std::uint8_t* p) {
  const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
  return (v * 2654435761u) >> (32 - kHashBits);
}

std::vector<std::uint8_t> Pack(std::span<const std::uint8_t> data, std::uint8_t variant) {
  Packer packer;
  const std::size_t n = data.size();
  std::vector<std::int64_t> head(std::size_t{1} << kHashBits, -1);
  std::vector<std::int64_t> prev(n, -1);
  auto insert = [&](std::size_t at) {
    if (at + kMinMatch > n) return;
    const std::uint32_t h = Hash(data.data() + at);
    prev[at] = head[h];
    head[h] = static_cast<std::int64_t>(at);
  };
  std::size_t pos = 0;
  while (pos < n) {
    std::size_t best_length = 0;
    std::size_t best_distance = 0;
    if (pos + kMinMatch <= n) {
      const std::size_t limit = std::min(kMaxMatch, n - pos);
      int chain = 0;
      for (std::int64_t cand = head[Hash(data.data() + pos)]; cand >= 0 && chain < kChainLimit;
           cand = prev[static_cast<std::size_t>(cand)], ++chain) {
        const std::size_t distance = pos - static_cast<std::size_t>(cand);
        // Chains run from the newest position to the oldest, so every later candidate would be
        // farther away still.
        if (distance > kMaxDistance) break;
        std::size_t length = 0;
        while (length < limit && data[static_cast<std::size_t>(cand) + length] == data[pos + length]) ++length;
        // Only a strictly longer match wins, so among equal lengths the nearest is kept. A match
        // may overlap its own output: ten equal bytes become one literal and a match of distance
        // 1, length 9.
        if (length > best_length) {
          best_length = length;
          best_distance = distance;
          if (length == limit) break;
        }
      }
    }
    if (best_length >= kMinMatch) {
      packer.Match(static_cast<std::uint32_t>(best_distance), static_cast<std::uint32_t>(best_length));
      // Positions inside the match are entered too, so that later matches can start there.
      for (std::size_t i = 0; i < best_length; ++i) insert(pos + i);
      pos += best_length;
    } else {
      packer.Literal(data[pos]);
      insert(pos);
      ++pos;
    }
  }
  const std::vector<std::uint8_t> coded = packer.Finish();
  // The coded bytes start at offset 16, which needs kPackedHeaderSize to be 12. The length at
  // offset 8 also counts the four size bytes at 12, so an empty table gives 16 bytes with a stored
  // length of 4.
  std::vector<std::uint8_t> out(kPackedHeaderSize + 4 + coded.size());
  std::memcpy(out.data(), kPackedSignature, sizeof kPackedSignature);
  out[7] = variant;
  auto put32 = [&](std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(8, 4 + coded.size());
  put32(12, n);
  if (!coded.empty()) std::memcpy(out.data() + 16, coded.data(), coded.size());
  return out;
}

}  // namespace

std::vector<std::uint8_t> PackTable(std::span<const std::uint8_t> table) { return Pack(table, kPlainVariant); }

std::vector<std::uint8_t> PackPlanarTable(std::span<const std::uint8_t> table) {
  std::size_t start = 0;
  std::size_t size = 0;
  std::uint32_t channels = 0;
  if (LocatePlanarTable(table.data(), table.size(), &start, &size, &channels) != 0) return {};
  std::vector<std::uint8_t> planar(table.begin(), table.end());
  const std::size_t points = size / channels;
  for (std::size_t h = 0; h < channels; ++h) {
    // With 3 channels and 2 points, a1 b1 c1 a2 b2 c2 becomes a1 a2 b1 b2 c1 c2. Bytes outside the
    // block keep the values copied from table.
    for (std::size_t i = 0; i < points; ++i) planar[start + h * points + i] = table[start + i * channels + h];
  }
  return Pack(planar, kPlanarVariant);
}

}  // namespace zel::dotscreen
