#pragma once
// Run-length coding of raster rows (PackBits form: a header h, then h + 1
// literal bytes for h 0..127, or one byte repeated 1 - h times for h
// -127..-1). The threshold byte of the print mode picks the coder: above 0
// coder A (a literal starts with `threshold` bytes taken as they are), below
// 0 coder B (a literal starts with the run at its first byte); 0 codes
// nothing. A run shorter than the threshold never becomes a repeat.
#include <cstddef>
#include <cstdint>

namespace zel::rstr {

class RowCoder {
 public:
  explicit RowCoder(std::int8_t threshold) : threshold_(threshold) {}

  bool Codes() const { return threshold_ != 0; }
  // Worst-case coded size of a row of n bytes. Small thresholds can double
  // a row (threshold 1 makes every byte a repeat of one; 2 alternates
  // literals and short repeats), and literals of 127 add a byte per 127.
  static std::size_t MaxCoded(std::size_t n) { return 2 * n + 2; }

  // Codes the row into out (MaxCoded(size) bytes); the coded length.
  std::size_t Encode(const std::uint8_t* row, std::size_t size, std::uint8_t* out) const;
  // The coded length without coding; 0x7FFFFFFF when the coder is off.
  std::size_t Estimate(const std::uint8_t* row, std::size_t size) const;
  // Codes a row of size zero bytes without reading data; -1 when off.
  std::ptrdiff_t EncodeBlank(std::size_t size, std::uint8_t* out) const;

 private:
  template <typename Sink>
  void Run(const std::uint8_t* row, std::size_t size, Sink& sink) const;

  std::int8_t threshold_;
};

}  // namespace zel::rstr
