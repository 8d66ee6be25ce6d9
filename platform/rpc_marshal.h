#pragma once
// Marshalling of procedure arguments: plain values, fixed records, UTF-16
// strings and byte blocks. The writer appends; the reader checks every size
// against what arrived and fails (never reads past the end) when a value is
// missing, cut or longer than its limit.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace zel::rpc {

class Writer {
 public:
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
    Append(&v, sizeof v);
  }
  // A fixed record: its size, then its bytes.
  void Record(const void* p, std::uint32_t size);
  // A byte block: its length, then its bytes.
  void Bytes(const void* p, std::uint32_t size);
  // A UTF-16 string: its length in characters (no terminator), then the characters.
  void WString(std::u16string_view s);
  // Presence of an optional value.
  void Flag(bool present);

  const std::vector<std::uint8_t>& data() const { return buf_; }
  std::vector<std::uint8_t>& data() { return buf_; }

 private:
  void Append(const void* p, std::size_t n);
  std::vector<std::uint8_t> buf_;
};

class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
  explicit Reader(std::span<const std::uint8_t> s) : p_(s.data()), n_(s.size()) {}

  template <class T>
  bool Value(T* v) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "plain values only");
    return Take(v, sizeof *v);
  }
  // A fixed record of exactly `size` bytes: the sent size must match.
  bool Record(void* p, std::uint32_t size);
  // A byte block of at most `max` bytes; the view points into the message.
  bool Bytes(std::span<const std::uint8_t>* view, std::uint32_t max);
  // A UTF-16 string of at most `max_chars` characters.
  bool WString(std::u16string* s, std::uint32_t max_chars);
  bool Flag(bool* present);

  bool ok() const { return ok_; }
  // Everything consumed and nothing failed.
  bool AtEnd() const { return ok_ && pos_ == n_; }
  std::size_t remaining() const { return ok_ ? n_ - pos_ : 0; }

 private:
  bool Take(void* out, std::size_t n);
  bool Fail() {
    ok_ = false;
    return false;
  }
  const std::uint8_t* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace zel::rpc
