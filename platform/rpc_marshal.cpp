#include "platform/rpc_marshal.h"

namespace zel::rpc {

void Writer::Append(const void* p, std::size_t n) {
  if (n == 0) return;
  const auto* b = static_cast<const std::uint8_t*>(p);
  buf_.insert(buf_.end(), b, b + n);
}

void Writer::Record(const void* p, std::uint32_t size) {
  Value(size);
  Append(p, size);
}

void Writer::Bytes(const void* p, std::uint32_t size) {
  Value(size);
  if (p) Append(p, size);
}

void Writer::WString(std::u16string_view s) {
  Value(static_cast<std::uint32_t>(s.size()));
  Append(s.data(), s.size() * sizeof(char16_t));
}

void Writer::Flag(bool present) { Value(static_cast<std::uint8_t>(present ? 1 : 0)); }

bool Reader::Take(void* out, std::size_t n) {
  if (!ok_ || n > n_ - pos_) return Fail();
  if (n) std::memcpy(out, p_ + pos_, n);
  pos_ += n;
  return true;
}

bool Reader::Record(void* p, std::uint32_t size) {
  std::uint32_t sent = 0;
  if (!Value(&sent)) return false;
  if (sent != size) return Fail();
  return Take(p, size);
}

bool Reader::Bytes(std::span<const std::uint8_t>* view, std::uint32_t max) {
  std::uint32_t len = 0;
  if (!Value(&len)) return false;
  if (len > max || len > n_ - pos_) return Fail();
  *view = std::span<const std::uint8_t>(p_ + pos_, len);
  pos_ += len;
  return true;
}

bool Reader::WString(std::u16string* s, std::uint32_t max_chars) {
  std::uint32_t len = 0;
  if (!Value(&len)) return false;
  if (len > max_chars || len > (n_ - pos_) / sizeof(char16_t)) return Fail();
  s->resize(len);
  return Take(s->data(), std::size_t(len) * sizeof(char16_t));
}

bool Reader::Flag(bool* present) {
  std::uint8_t v = 0;
  if (!Value(&v)) return false;
  if (v > 1) return Fail();
  *present = v == 1;
  return true;
}

}  // namespace zel::rpc
