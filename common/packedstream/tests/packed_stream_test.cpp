// Decoding a packed stream whose coded bits end before its announced count:
// codes inside the stream decode, an endless run of the zero bits past its
// end is refused at once instead of filling the output, and no stream gives
// more than its length bounds.
#include "common/packedstream/packed_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zel::packed {
namespace {

std::vector<std::uint8_t> Stream(std::uint32_t announced, std::vector<std::uint8_t> coded) {
  std::vector<std::uint8_t> s = {static_cast<std::uint8_t>(announced), static_cast<std::uint8_t>(announced >> 8),
                                 static_cast<std::uint8_t>(announced >> 16),
                                 static_cast<std::uint8_t>(announced >> 24)};
  s.insert(s.end(), coded.begin(), coded.end());
  return s;
}

std::size_t Decode(const std::vector<std::uint8_t>& stream, std::vector<std::uint8_t>* out) {
  auto d = std::make_unique<StreamDecoder>();
  return DecodeStream(*d, stream.data(), stream.size(), out->data(), out->size());
}

// The symbol the starting code gives a run of zero bits, and its length.
std::pair<std::uint32_t, std::uint32_t> ZeroCode() {
  auto code = std::make_unique<AdaptiveCode>();
  StartCode(*code);
  const std::uint32_t symbol = code->lookup[0];
  return {symbol, code->lengths[symbol]};
}

TEST(PackedStream, CodesEndingWithinTheLastByteDecode) {
  const auto [symbol, length] = ZeroCode();
  ASSERT_LT(symbol, kStopSymbol) << "the starting code's zero run is a literal";
  // As many literals as two zero bytes hold whole: each read inside them.
  const std::uint32_t whole = 16 / length;
  std::vector<std::uint8_t> out(64, 0xEE);
  ASSERT_EQ(Decode(Stream(whole, {0x00, 0x00}), &out), whole);
  for (std::uint32_t i = 0; i < whole; ++i) EXPECT_EQ(out[i], symbol) << i;
}

TEST(PackedStream, AnEndlessRunPastTheEndIsRefusedAtOnce) {
  // A few coded bytes announcing far more output than they can hold.
  for (const std::uint32_t announced : {100000u, 1000000u, 0xFFFFFFFFu}) {
    std::vector<std::uint8_t> out(4 * 1024 * 1024, 0xEE);
    EXPECT_EQ(Decode(Stream(announced, {0x00, 0x00}), &out), 0u) << announced;
    // Refused before the run reached far into the output.
    EXPECT_EQ(out[1024], 0xEE) << announced;
  }
}

TEST(PackedStream, NoStreamWritesMoreThanItsLengthCanGive) {
  // Coded bytes of every kind, announcing more than any could give: what
  // the decoder wrote before it stopped stays within the bound.
  std::uint32_t seed = 12345;
  for (std::size_t coded = 1; coded <= 48; ++coded) {
    for (const int fill : {0x00, 0xFF, 0x55, -1}) {
      std::vector<std::uint8_t> bytes(coded);
      for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(fill >= 0 ? fill : seed >> 24);
      }
      const std::vector<std::uint8_t> stream = Stream(0xFFFFFFFFu, bytes);
      const std::uint64_t bound = MaxDecodedSize(stream.size());
      std::vector<std::uint8_t> out(bound + 4096);
      auto d = std::make_unique<StreamDecoder>();
      EXPECT_EQ(DecodeStream(*d, stream.data(), stream.size(), out.data(), out.size()), 0u);
      EXPECT_LE(static_cast<std::uint64_t>(d->output_cursor - out.data()), bound) << coded << " " << fill;
    }
  }
}

}  // namespace
}  // namespace zel::packed
