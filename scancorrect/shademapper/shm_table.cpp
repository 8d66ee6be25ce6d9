/*
 * Keeps the table as raw bytes and moves 16-bit values in and out low byte first, whatever the
 * host's byte order. Create drops the former block together with its ready flag, so CopyOut
 * refuses until SetReady is called for the new one.
 */
#include "scancorrect/shademapper/shm_table.h"

#include <cstring>
#include <new>

namespace scancorrect::shademapper {

CSHMTable::~CSHMTable() { Release(); }

bool CSHMTable::Create(std::uint32_t roller_steps, std::uint32_t divisions, std::uint32_t ratio) {
  Release();
  const auto a = static_cast<std::int16_t>(roller_steps);
  const auto b = static_cast<std::int16_t>(divisions);
  const auto c = static_cast<std::int16_t>(ratio);
  if (a <= 0 || b <= 0 || c <= 0) return false;
  // Four values of two bytes stand before the divisions: 8 divisions give 24 bytes, indices 0 to
  // 11, with the AC values from index 4. Index 0 stays zero until it is set.
  const std::uint32_t size = 2u * std::uint32_t(b) + 8u;
  buffer_.reset(new (std::nothrow) std::uint8_t[size]());
  if (!buffer_) return false;
  size_ = size;
  SetValue(1, a);
  SetValue(2, b);
  SetValue(3, c);
  return true;
}

bool CSHMTable::CopyOut(void* dest, std::size_t dest_size) const {
  if (!Ready() || dest == nullptr || dest_size < size_) return false;
  std::memcpy(dest, buffer_.get(), size_);
  return true;
}

void CSHMTable::Release() {
  buffer_.reset();
  size_ = 0;
  ready_ = false;
}

bool CSHMTable::SetValue(std::uint32_t index, std::int16_t value) {
  if (!Exists() || index >= size_ / 2) return false;
  const auto u = static_cast<std::uint16_t>(value);
  buffer_[2 * index] = static_cast<std::uint8_t>(u & 0xFF);
  buffer_[2 * index + 1] = static_cast<std::uint8_t>(u >> 8);
  return true;
}

std::int16_t CSHMTable::Value(std::uint32_t index) const {
  if (!Exists() || index >= size_ / 2) return 0;
  return static_cast<std::int16_t>(std::uint16_t(buffer_[2 * index] | (buffer_[2 * index + 1] << 8)));
}

}  // namespace scancorrect::shademapper
