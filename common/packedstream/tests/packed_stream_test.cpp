// Decoding a packed stream whose coded bits end before its announced count:
// codes inside the stream decode, an endless run of the zero bits past its
// end is refused at once instead of filling the output.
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

}  // namespace
}  // namespace zel::packed
