/*
 * Serves reads and seeks over a fixed byte range through three pointers: begin, end and a position
 * that stays between them. Create and Clone hand out streams with a count of 1, and Release frees
 * them. The bytes are not copied, so they must outlive the stream and its clones.
 */
#include "maintenance/uikit/memory_stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

#include "platform/ui/resources/resources.h"

namespace zel::uikit {
namespace IO::Private {

MemoryStream* MemoryStream::Create(const void* data, std::size_t size) {
  const auto* begin = static_cast<const std::uint8_t*>(data);
  // A null pointer is accepted with size 0 and gives an empty stream.
  if (begin == nullptr && size != 0) return nullptr;
  return new (std::nothrow) MemoryStream(begin, begin + size);
}

std::uint32_t MemoryStream::AddRef() { return ++refs_; }

std::uint32_t MemoryStream::Release() {
  const std::uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT MemoryStream::Read(void* out, std::uint32_t count, std::uint32_t* read) {
  // The count is cut to what is left: at position 8 of 10, a read of 5 returns 2 bytes and S_OK,
  // the next one 0 bytes and S_FALSE. A null buffer reads nothing and leaves the position alone.
  const std::size_t n = out == nullptr ? 0 : std::min<std::size_t>(count, static_cast<std::size_t>(end_ - position_));
  if (n != 0) std::memcpy(out, position_, n);
  position_ += n;
  if (read != nullptr) *read = static_cast<std::uint32_t>(n);
  return n != 0 ? S_OK : S_FALSE;
}

HRESULT MemoryStream::Seek(std::int64_t offset, ui::DWORD origin, std::uint64_t* position) {
  const std::int64_t size = static_cast<std::int64_t>(Size());
  std::int64_t target;
  switch (origin) {
    case STREAM_SEEK_SET:
      target = offset;
      break;
    case STREAM_SEEK_CUR:
      // An offset of 0xFFFFFFFF is therefore one byte back, not 4 GB forward.
      target = static_cast<std::int64_t>(Position()) + static_cast<std::int32_t>(static_cast<std::uint32_t>(offset));
      break;
    case STREAM_SEEK_END:
      // Tested before the addition, so size + offset cannot overflow.
      if (offset > 0 || offset < -size) return STG_E_INVALIDPOINTER;
      target = size + offset;
      break;
    default:
      return E_INVALIDARG;
  }
  if (target < 0 || target > size) return STG_E_INVALIDPOINTER;
  position_ = begin_ + target;
  if (position != nullptr) *position = static_cast<std::uint64_t>(target);
  return S_OK;
}

HRESULT MemoryStream::Stat(STATSTG* out, ui::DWORD flags) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = STATSTG{};
  // Tells only whether a name was asked for; the name itself stays empty.
  out->has_name = (flags & STATFLAG_NONAME) == 0;
  out->type = STGTY_LOCKBYTES;
  out->size = Size();
  out->mode = 0x20;
  return S_OK;
}

HRESULT MemoryStream::Clone(MemoryStream** out) {
  if (out == nullptr) return STG_E_INVALIDPOINTER;
  *out = new (std::nothrow) MemoryStream(begin_, end_);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace IO::Private

HRESULT CreateStreamOnResource(const char16_t* name, void* module, IO::Private::MemoryStream** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  std::span<const std::uint8_t> bytes;
  if (module == nullptr || name == nullptr ||
      !ui::FindResourceBytes(module, name, ui::MAKEINTRESOURCEW(ui::RT_RCDATA), &bytes))
    return E_FAIL;
  *out = IO::Private::MemoryStream::Create(bytes.data(), bytes.size());
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zel::uikit
