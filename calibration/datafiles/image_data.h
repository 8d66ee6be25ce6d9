#pragma once
// The bytes of a chart image as the chart image loader holds them.
#include <cstdint>
#include <memory>

class CImageData {
 public:
  CImageData() = default;
  virtual ~CImageData() = default;
  CImageData(const CImageData&) = delete;
  CImageData& operator=(const CImageData&) = delete;

  // Replaces the block by size() bytes copied from source (cleared when
  // source is null); false when they cannot be had.
  bool SetData(const void* source);

  const std::uint8_t* Data() const { return data_.get(); }
  std::uint32_t Size() const { return size_; }
  void SetSize(std::uint32_t size) { size_ = size; }
  bool Loaded() const { return loaded_ != 0; }
  void SetLoaded(bool loaded) { loaded_ = loaded ? 1 : 0; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint32_t size_ = 0;
  std::uint8_t loaded_ = 0;
};

// Writes image.Size() bytes from bytes to path as they are; false for a null
// path or bytes, or a file that cannot be written.
bool SaveRaw(const char16_t* path, const void* bytes, const CImageData& image);
