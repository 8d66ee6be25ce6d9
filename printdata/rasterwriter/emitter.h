#pragma once
// The command emitter: writes every byte of the raster stream through the
// caller's write service, one call per command, never buffering across
// calls. Numbers inside commands are little-endian.
#include <cstdint>
#include <functional>

#include "printdata/rasterwriter/row_coder.h"
#include "printdata/rasterwriter/services.h"
#include "printdata/rasterwriter/print_setup.h"

namespace zel::rstr {

class Emitter {
 public:
  // max_row: longest row in bytes; max_rows: most nozzles of a block.
  Emitter(const RstrServices* services, const CommandParams& params, int horizontal_passes, int bits_per_dot,
          int max_row, int max_rows);

  // Page-start commands; the head stands at `position`.
  void StartPage(std::int32_t position);
  // Vertical move to p (nothing when already there).
  void MoveTo(std::int32_t p);
  void Marker();
  void Position(std::int32_t column);
  // One colour block: rows nozzles of n bytes; row(j, out) fills row j and
  // says whether it has ink (blank rows need not be filled).
  using RowFill = std::function<bool(int row, std::uint8_t* out)>;
  void Block(std::uint8_t colour_code, int group, int rows, int n, const RowFill& row);
  std::int32_t Current() const { return current_; }

 private:
  void Write(const void* data, std::size_t size, int flag, int error);
  void Command(std::initializer_list<std::uint8_t> bytes, int error, int flag = 0);

  const RstrServices* services_;
  const CommandParams& params_;
  RowCoder coder_;
  int horizontal_passes_;
  std::uint8_t bits_per_dot_;
  std::int32_t current_ = 0;
  std::int32_t pending_correction_ = 0;
  rstr::Block raw_;     // rows of one block
  rstr::Block coded_;   // one coded row, or a whole coded block (long form)
  rstr::Block blank_;   // the coded blank row
  rstr::Block ink_flags_;
  int max_row_;
  int max_rows_;
};

}  // namespace zel::rstr
