#pragma once
// The caller's services as the library uses them: blocks from its allocator
// (cleared before use), its blank scans and its writer. Failures inside the
// library travel as RstrError up to the exported call, which returns the code.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "printdata/rasterwriter/raster_writer.h"

namespace zel::rstr {

struct RstrError {
  int code;
};

// A block of the caller's memory, freed with the caller's free.
class Block {
 public:
  Block() = default;
  Block(const RstrServices* services, std::size_t size, int error) : services_(services), size_(size) {
    data_ = static_cast<std::uint8_t*>(services->allocate(size == 0 ? 1 : size));
    if (!data_) throw RstrError{error};
    services->fill(data_, 0, size);
  }
  ~Block() { Reset(); }
  Block(Block&& o) noexcept
      : services_(o.services_), data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  Block& operator=(Block&& o) noexcept {
    if (this != &o) {
      Reset();
      services_ = o.services_;
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  template <typename T>
  T* As() const {
    return reinterpret_cast<T*>(data_);
  }
  void Reset() {
    if (data_) services_->free(data_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  const RstrServices* services_ = nullptr;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zel::rstr
