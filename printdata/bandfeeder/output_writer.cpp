#include "printdata/bandfeeder/output_writer.h"

#include <algorithm>
#include <cstring>

namespace zel::bandfeeder {
namespace {

constexpr std::uint8_t kPaddingTrigger[6] = {0x1B, '(', 'd', 0x01, 0x00, 0x00};
constexpr std::size_t kPaddingLength = 32767;

}  // namespace

OutputWriter::OutputWriter(BandOutputCallback output, void* param, bool packet_mode)
    : output_(output), param_(param), packet_(packet_mode), buffer_(kOutputBufferSize) {}

bool OutputWriter::Hand(const std::uint8_t* data, std::size_t length) {
  if (failed_) return false;
  if (!output_ || output_(param_, data, static_cast<std::uint32_t>(length)) == 0) failed_ = true;
  return !failed_;
}

bool OutputWriter::HandBuffer(std::uint16_t header) {
  if (packet_) {
    buffer_[0] = static_cast<std::uint8_t>(header & 0xFF);
    buffer_[1] = static_cast<std::uint8_t>(header >> 8);
  }
  const std::size_t length = packet_ ? used_ + 2 : used_;
  used_ = 0;
  return Hand(buffer_.data(), length);
}

bool OutputWriter::Write(const void* data, std::size_t length) {
  if (failed_) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::size_t base = packet_ ? 2 : 0;
  const std::size_t capacity = Capacity();
  if (used_ + length <= capacity) {
    if (length) std::memcpy(buffer_.data() + base + used_, p, length);
    used_ += length;
    return true;
  }
  // Fill the buffer and hand it over as a piece of an unfinished unit.
  std::size_t take = capacity - used_;
  std::memcpy(buffer_.data() + base + used_, p, take);
  used_ = capacity;
  p += take;
  length -= take;
  if (!HandBuffer(static_cast<std::uint16_t>(capacity))) return false;
  while (length > capacity) {
    std::memcpy(buffer_.data() + base, p, capacity);
    used_ = capacity;
    if (!HandBuffer(static_cast<std::uint16_t>(capacity))) return false;
    p += capacity;
    length -= capacity;
  }
  if (length) std::memcpy(buffer_.data() + base, p, length);
  used_ = length;
  return true;
}

bool OutputWriter::Flush() {
  if (failed_) return false;
  if (used_ == 0) return true;
  return HandBuffer(static_cast<std::uint16_t>(0x8000 + used_));
}

bool OutputWriter::Marker(std::uint16_t code) {
  if (!Flush()) return false;
  if (!packet_) return true;
  const std::uint8_t marker[4] = {0, 0, static_cast<std::uint8_t>(code & 0xFF), static_cast<std::uint8_t>(code >> 8)};
  return Hand(marker, sizeof marker);
}

bool OutputWriter::RasterWrite(const void* data, std::size_t length, std::int32_t flag) {
  if (!Write(data, length)) return false;
  if (flag != 1) return true;
  if (!padded_ && length == sizeof kPaddingTrigger && std::memcmp(data, kPaddingTrigger, length) == 0) {
    padded_ = true;
    std::vector<std::uint8_t> command(5 + kPaddingLength, 0);
    command[0] = 0x1B, command[1] = '(', command[2] = 'd', command[3] = 0xFF, command[4] = 0x7F;
    if (!Write(command.data(), command.size()) || !Write(command.data(), command.size())) return false;
  }
  return Flush();
}

}  // namespace zel::bandfeeder
