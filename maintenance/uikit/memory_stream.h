#pragma once
// A read-only stream over a block of memory it does not own, with a
// reference count; and the stream over a named raw-data resource of a
// module's bundle.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/gdi/gdi_types.h"

namespace zel::uikit {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);

inline constexpr ui::DWORD STREAM_SEEK_SET = 0;
inline constexpr ui::DWORD STREAM_SEEK_CUR = 1;
inline constexpr ui::DWORD STREAM_SEEK_END = 2;
inline constexpr ui::DWORD STATFLAG_DEFAULT = 0;
inline constexpr ui::DWORD STATFLAG_NONAME = 1;
inline constexpr ui::DWORD STGTY_LOCKBYTES = 3;

struct STATSTG {
  bool has_name = false;
  std::u16string name;  // empty when asked for
  ui::DWORD type = 0;
  std::uint64_t size = 0;
  ui::DWORD mode = 0;
  ui::DWORD locks_supported = 0;
  std::uint8_t clsid[16] = {};
  ui::DWORD state_bits = 0;
};

namespace IO::Private {

class MemoryStream {
 public:
  // Count 1. Null when it cannot be made.
  static MemoryStream* Create(const void* data, std::size_t size);

  std::uint32_t AddRef();
  // Deletes the stream at 0.
  std::uint32_t Release();

  // S_OK when at least one byte was read, S_FALSE otherwise.
  HRESULT Read(void* out, std::uint32_t count, std::uint32_t* read);
  // From the start: 0..size; from the current position: the low 32 bits
  // of the offset as a signed step, landing inside 0..size; from the end:
  // -size..0. STG_E_INVALIDPOINTER outside, E_INVALIDARG for another
  // origin. *position receives the new position.
  HRESULT Seek(std::int64_t offset, ui::DWORD origin, std::uint64_t* position);
  HRESULT Stat(STATSTG* out, ui::DWORD flags);
  // A new stream over the same block at its beginning; null and
  // E_OUTOFMEMORY when it cannot be made.
  HRESULT Clone(MemoryStream** out);

  HRESULT Write(const void*, std::uint32_t, std::uint32_t*) { return STG_E_ACCESSDENIED; }
  HRESULT SetSize(std::uint64_t) { return STG_E_ACCESSDENIED; }
  HRESULT Revert() { return STG_E_ACCESSDENIED; }
  HRESULT CopyTo(MemoryStream*, std::uint64_t, std::uint64_t*, std::uint64_t*) { return E_NOTIMPL; }
  HRESULT Commit(ui::DWORD) { return E_NOTIMPL; }
  HRESULT LockRegion(std::uint64_t, std::uint64_t, ui::DWORD) { return E_NOTIMPL; }
  HRESULT UnlockRegion(std::uint64_t, std::uint64_t, ui::DWORD) { return E_NOTIMPL; }

  std::size_t Size() const { return static_cast<std::size_t>(end_ - begin_); }
  std::size_t Position() const { return static_cast<std::size_t>(position_ - begin_); }

 private:
  MemoryStream(const std::uint8_t* begin, const std::uint8_t* end) : begin_(begin), end_(end), position_(begin) {}
  ~MemoryStream() = default;
  const std::uint8_t* begin_;
  const std::uint8_t* end_;
  const std::uint8_t* position_;
  std::atomic<std::uint32_t> refs_{1};
};

}  // namespace IO::Private

// The named raw-data entry of the module's bundle as a stream covering
// exactly its stored bytes; E_FAIL (and null) when it is missing.
HRESULT CreateStreamOnResource(const char16_t* name, void* module, IO::Private::MemoryStream** out);

}  // namespace zel::uikit
