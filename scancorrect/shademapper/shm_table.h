#pragma once
// ShadeMapper's result: a block of signed 16-bit little-endian values, the
// DC correction value, three header values and one AC correction value per
// division area (2 x divisions + 8 bytes).
#include <cstddef>
#include <cstdint>
#include <memory>

namespace scancorrect::shademapper {

class CSHMTable {
 public:
  CSHMTable() = default;
  virtual ~CSHMTable();
  CSHMTable(const CSHMTable&) = delete;
  CSHMTable& operator=(const CSHMTable&) = delete;

  // A new cleared block with the header; every value must be above 0 as a
  // signed 16-bit value. false (and the table emptied) otherwise or without
  // memory.
  bool Create(std::uint32_t roller_steps, std::uint32_t divisions, std::uint32_t ratio);
  bool Exists() const { return buffer_ != nullptr && size_ != 0; }
  bool Ready() const { return Exists() && ready_; }
  // Copies exactly Size() bytes; only when ready and dest holds them.
  bool CopyOut(void* dest, std::size_t dest_size) const;
  void Release();
  void SetReady() { ready_ = true; }
  std::uint32_t Size() const { return size_; }

  // Value number index of the block; false outside it.
  bool SetValue(std::uint32_t index, std::int16_t value);
  std::int16_t Value(std::uint32_t index) const;

 private:
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint32_t size_ = 0;
  bool ready_ = false;
};

}  // namespace scancorrect::shademapper
