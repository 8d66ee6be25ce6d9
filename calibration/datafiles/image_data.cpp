/*
 * Fills an image block with bytes copied from a caller's buffer and writes raw bytes out to a
 * file. SetSize has to come before SetData, which takes its byte count from there.
 */
#include "calibration/datafiles/image_data.h"

#include <cstring>
#include <new>
#include <string_view>

#include "platform/atomic_file.h"
#include "platform/private_profile.h"
#include "platform/text.h"

bool CImageData::SetData(const void* source) {
  // The old block is released first, so source must not point into it, and a failed allocation
  // leaves Data() null.
  data_.reset();
  std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size_ > 0 ? size_ : 1]);
  if (!block) return false;
  std::memset(block.get(), 0, size_ > 0 ? size_ : 1);
  if (source != nullptr && size_ > 0) std::memcpy(block.get(), source, size_);
  data_ = std::move(block);
  return true;
}

bool SaveRaw(const char16_t* path, const void* bytes, const CImageData& image) {
  if (path == nullptr || *path == 0 || (bytes == nullptr && image.Size() > 0)) return false;
  try {
    const std::u16string_view p(path, zel::U16Len(path, 4096));
    const std::string_view content(static_cast<const char*>(bytes), image.Size());
    return zel::WriteFileAtomic(zel::PathFromU16(p), content, false);
  } catch (...) {
    return false;
  }
}
