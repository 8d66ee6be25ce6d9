/*
 * Turns page starts, head moves and colour blocks into escape commands and hands the bytes to the
 * caller's write service. StartPage has to run before the moves of a page, because MoveTo sends
 * distances from the position it records. For a block the caller then sends the column with
 * Position and calls Block, which collects the rows in a raw buffer, chooses between plain and
 * coded data, and writes header, data and a carriage return. The work buffers are allocated once
 * and reused by all blocks. A write that returns 0 ends the call with an RstrError carrying the
 * number of the command or data that failed.
 */
#include "printdata/rasterwriter/emitter.h"

#include <vector>

namespace zel::rstr {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

std::uint8_t Lo(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t Hi(std::uint32_t v) { return static_cast<std::uint8_t>(v >> 8 & 0xFF); }
std::uint8_t B(std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i) & 0xFF); }

}  // namespace

// Sizes the buffers for the largest block, max_rows rows of max_row bytes; Block refuses anything
// larger. The emitter keeps a reference to params, not a copy, so params must outlive it.
Emitter::Emitter(const RstrServices* services, const CommandParams& params, int horizontal_passes, int bits_per_dot,
                 int max_row, int max_rows)
    : services_(services),
      params_(params),
      coder_(params.threshold),
      horizontal_passes_(horizontal_passes),
      bits_per_dot_(static_cast<std::uint8_t>(bits_per_dot)),
      max_row_(max_row),
      max_rows_(max_rows) {
  const std::size_t row = static_cast<std::size_t>(max_row);
  const std::size_t coded = RowCoder::MaxCoded(row);
  raw_ = rstr::Block(services, row * static_cast<std::size_t>(max_rows), 301);
  // The long form states the coded size in its header, before the data, so the whole coded block
  // must fit here at its worst-case size. The short form writes row by row and needs room for one.
  coded_ = rstr::Block(services, coded * ((params.flags & 4) ? static_cast<std::size_t>(max_rows) : 1u), 302);
  blank_ = rstr::Block(services, coded, 302);
  ink_flags_ = rstr::Block(services, static_cast<std::size_t>(max_rows), 302);
}

void Emitter::Write(const void* data, std::size_t size, int flag, int error) {
  if (services_->write(services_->writeContext, data, static_cast<std::int32_t>(size), flag) == 0)
    throw RstrError{error};
}

// Gathers the command so that it leaves in a single write. The buffer has no bounds check: a
// command must stay within 32 bytes, and the longest here, the long block header, has 14. Larger
// data goes through Write directly.
void Emitter::Command(std::initializer_list<std::uint8_t> bytes, int error, int flag) {
  std::uint8_t buf[32];
  std::size_t n = 0;
  for (std::uint8_t b : bytes) buf[n++] = b;
  Write(buf, n, flag, error);
}

void Emitter::StartPage(std::int32_t position) {
  current_ = position;
  pending_correction_ = 0;
  const std::uint32_t r = params_.base_resolution;
  // The units are whole divisors of the base resolution: a base of 1440 with a vertical resolution
  // of 720 gives 2. A resolution of 0 is sent as unit 0 rather than dividing by it.
  const std::uint32_t v = params_.vertical_resolution ? r / params_.vertical_resolution : 0;
  const std::uint32_t h = params_.horizontal_resolution ? r / params_.horizontal_resolution : 0;
  Command({kEsc, '(', 'D', 4, 0, Lo(r), Hi(r), Lo(v), Lo(h)}, 331);
  Command({kEsc, '(', 'm', 1, 0, params_.print_method}, 332);
  if (!params_.init_block.empty()) {
    // The length also counts the byte 1 at the end of the command, so a block of 9 bytes is
    // announced as 10.
    const std::uint32_t n = static_cast<std::uint32_t>(params_.init_block.size()) + 1;
    Command({kEsc, '(', 'f', Lo(n), Hi(n), 1}, 333);
    Write(params_.init_block.data(), params_.init_block.size(), 0, 334);
  }
  Command({kEsc, '(', 'e', 2, 0, 0, params_.dot_size}, 341);
}

void Emitter::MoveTo(std::int32_t p) {
  std::int32_t t = pending_correction_ != 0 ? pending_correction_ : p - current_;
  pending_correction_ = 0;
  current_ = p;
  if (t == 0) return;
  const auto u = static_cast<std::uint32_t>(t);
  // The distance is signed and goes out as its two's complement: from 130 to 125 is -5, sent as FB
  // FF FF FF.
  Command({kEsc, '(', 'v', 4, 0, B(u, 0), B(u, 1), B(u, 2), B(u, 3)}, 335);
}

void Emitter::Marker() { Command({kEsc, '(', 'd', 1, 0, 0}, 342, 1); }

void Emitter::Position(std::int32_t column) {
  if (column < 0) throw RstrError{317};
  // A block ends with a carriage return, so the next one already starts from column 0 and needs no
  // command for it.
  if (column == 0) return;
  const auto u = static_cast<std::uint32_t>(column);
  Command({kEsc, '(', '$', 4, 0, B(u, 0), B(u, 1), B(u, 2), B(u, 3)}, 336);
}

void Emitter::Block(std::uint8_t colour_code, int group, int rows, int n, const RowFill& row) {
  const bool long_form = (params_.flags & 4) != 0;
  // Both counts travel as 16-bit numbers, and the buffers were sized from max_row_ and max_rows_,
  // so this check has to come before any row is filled.
  if (n > 0x7FFF || rows > 0x7FFF || n > max_row_ || rows > max_rows_) throw RstrError{long_form ? 319 : 318};
  std::uint8_t code = colour_code;
  std::uint8_t bits = bits_per_dot_;
  if (params_.flags & 1) {
    for (auto [from, to] : params_.remap) {
      // A remapped colour changes both its code and its stated bits per dot; the first matching
      // entry wins.
      if (from == colour_code) {
        code = to;
        bits = 3;
        break;
      }
    }
  }
  const std::size_t size = static_cast<std::size_t>(n);
  std::uint8_t* raw = raw_.Data();
  std::uint8_t* inked = ink_flags_.Data();
  for (int j = 0; j < rows; ++j) {
    std::uint8_t* out = raw + static_cast<std::size_t>(j) * size;
    inked[j] = row(j, out) ? 1 : 0;
    // The raw buffer still holds rows of earlier blocks, so a row reported as blank has to be
    // cleared before it is estimated, coded or written.
    if (!inked[j]) services_->fill(out, 0, size);
  }
  bool coded = coder_.Codes();
  if (coded && horizontal_passes_ <= 1 && !long_form) {
    // Short form of one pass: coded only when that is not larger.
    const std::size_t limit = size * static_cast<std::size_t>(rows);
    // Blank rows are all alike and are estimated once. The loop stops as soon as the sum passes
    // the plain size: for 4 rows of 100 bytes, an estimate of 400 is still coded and 401 goes out
    // plain.
    std::size_t sum = 0;
    std::size_t blank = 0;
    bool blank_known = false;
    for (int j = 0; j < rows && sum <= limit; ++j) {
      if (inked[j]) {
        sum += coder_.Estimate(raw + static_cast<std::size_t>(j) * size, size);
      } else {
        if (!blank_known) blank = coder_.Estimate(raw + static_cast<std::size_t>(j) * size, size);
        blank_known = true;
        sum += blank;
      }
    }
    coded = sum <= limit;
  }
  const auto nn = static_cast<std::uint32_t>(n);
  const auto mm = static_cast<std::uint32_t>(rows);
  if (!long_form) {
    Command({kEsc, 'i', code, static_cast<std::uint8_t>(coded ? 1 : 0), bits, Lo(nn), Hi(nn), Lo(mm), Hi(mm)}, 337);
    std::size_t blank_size = 0;
    bool blank_done = false;
    for (int j = 0; j < rows; ++j) {
      const std::uint8_t* src = raw + static_cast<std::size_t>(j) * size;
      if (!coded) {
        Write(src, size, 0, 338);
      } else if (inked[j]) {
        Write(coded_.Data(), coder_.Encode(src, size, coded_.Data()), 0, 338);
      } else {
        // The first blank row is coded into its own buffer and the result is written again for
        // later ones; coded_ would be overwritten by the inked rows between them.
        if (!blank_done) blank_size = coder_.Encode(src, size, blank_.Data());
        blank_done = true;
        Write(blank_.Data(), blank_size, 0, 338);
      }
    }
  } else {
    const auto k = static_cast<std::uint8_t>(group + 1);
    std::size_t total = size * static_cast<std::size_t>(rows);
    const std::uint8_t* block = raw;
    if (coded) {
      std::size_t at = 0;
      // Coded rows are packed end to end, and the final offset becomes the size in the header.
      for (int j = 0; j < rows; ++j) {
        if (inked[j])
          at += coder_.Encode(raw + static_cast<std::size_t>(j) * size, size, coded_.Data() + at);
        else
          at += static_cast<std::size_t>(coder_.EncodeBlank(size, coded_.Data() + at));
      }
      total = at;
      block = coded_.Data();
    }
    const auto s = static_cast<std::uint32_t>(total);
    Command({kEsc, 'i', code, static_cast<std::uint8_t>(coded ? 5 : 4), bits, Lo(nn), Hi(nn), Lo(mm), Hi(mm), k,
             B(s, 0), B(s, 1), B(s, 2), B(s, 3)},
            344);
    Write(block, total, 0, 345);
  }
  Command({0x0D}, 339, 1);
}

}  // namespace zel::rstr
