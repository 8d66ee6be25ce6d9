#pragma once
// The line store: every raster line of every colour is tested for ink, split
// into the rows of the horizontal passes (page dot x goes to pass x mod P at
// output dot x div F) and kept in a ring of S slots (line n in slot n mod S)
// until the passes that print it are written.
#include <cstdint>

#include "printdata/rasterwriter/services.h"

namespace zel::rstr {

class LineStore {
 public:
  // F split factor, P passes, b bits per dot, B0 bytes per line, C colours,
  // S slots. Throws RstrError (401 to 406).
  LineStore(const RstrServices* services, int split, int passes, int bits, int bytes_per_line, int colours,
            int slots);

  // Sets the page's first column in dots.
  void StartPage(std::int32_t start);
  // Stores line n; row c of colour c at rows + c * stride. The ink mask.
  std::uint32_t Put(std::int32_t n, const std::uint8_t* rows, std::int32_t stride);
  void PutBlank(std::int32_t n) { ink_[Slot(n)] = 0; }

  bool HasInk(std::int32_t n, int colour) const { return ink_[Slot(n)] >> colour & 1u; }
  // Row of pass k of line n: RowBytes() bytes.
  const std::uint8_t* Row(int colour, int pass, std::int32_t n) const {
    return rows_[static_cast<std::size_t>(colour)].Data() + Index(pass, n) * static_cast<std::size_t>(width_);
  }
  // First inked byte and blank bytes at the end of that row.
  std::int32_t FirstInk(int colour, int pass, std::int32_t n) const {
    return first_[static_cast<std::size_t>(colour)].As<std::int32_t>()[Index(pass, n)];
  }
  std::int32_t Trailing(int colour, int pass, std::int32_t n) const {
    return trailing_[static_cast<std::size_t>(colour)].As<std::int32_t>()[Index(pass, n)];
  }
  std::int32_t RowBytes() const { return width_; }
  // Page column of output dot 0 of a pass row's first byte.
  std::int32_t Column(int pass, std::int32_t byte) const {
    return (origin_ + byte * dots_per_byte_) * split_ + pass % split_;
  }
  int Passes() const { return passes_; }

 private:
  std::size_t Slot(std::int32_t n) const { return static_cast<std::size_t>(n % slots_); }
  std::size_t Index(int pass, std::int32_t n) const {
    return static_cast<std::size_t>(pass) * static_cast<std::size_t>(slots_) + Slot(n);
  }
  void Split(const std::uint8_t* row, std::int32_t from, std::uint8_t* const* out) const;

  const RstrServices* services_;
  int split_, passes_, bits_, bytes_per_line_, colours_, slots_;
  int dots_per_byte_;
  std::int32_t width_;
  std::int32_t start_ = 0;
  std::int32_t origin_ = 0;  // output dot of byte 0 of every pass row
  Block rows_[32];
  Block first_[32];
  Block trailing_[32];
  Block ink_block_;
  std::uint32_t* ink_ = nullptr;
  // With F = P and a start on a whole group of F input bytes: per input byte
  // position b (0..P-1) and value v, the byte each pass receives.
  Block group_table_;
};

}  // namespace zel::rstr
