#pragma once
// The job stream's output writer: collects bytes in one buffer of 32767
// bytes, in packet mode behind a two-byte header, and hands every full or
// flushed buffer to the caller's output callback.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "printdata/bandfeeder/band_records.h"

namespace zel::bandfeeder {

inline constexpr std::size_t kOutputBufferSize = 32767;

class OutputWriter {
 public:
  OutputWriter(BandOutputCallback output, void* param, bool packet_mode);

  // False once the callback refused a block ("Spooler Exception").
  bool Write(const void* data, std::size_t length);
  bool Flush();
  // Flush, then in packet mode the four bytes {u16 0, u16 code}.
  bool Marker(std::uint16_t code);
  // RasterWriter's writes: flag 1 ends a unit (padding check, then flush).
  bool RasterWrite(const void* data, std::size_t length, std::int32_t flag);

  bool PacketMode() const { return packet_; }
  bool Failed() const { return failed_; }

 private:
  std::size_t Capacity() const { return packet_ ? kOutputBufferSize - 2 : kOutputBufferSize; }
  bool Hand(const std::uint8_t* data, std::size_t length);
  bool HandBuffer(std::uint16_t header);

  BandOutputCallback output_;
  void* param_;
  bool packet_;
  bool failed_ = false;
  bool padded_ = false;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;  // data bytes after the header
};

}  // namespace zel::bandfeeder
