#pragma once
// CDevMode: typed access to the 1208-byte document settings record. One
// accessor per field of the field table (devmode_fields.h), named Get, Set,
// Copy, Equals, SetBits or TestBits and the field's name (or byte); bit
// operations on flag words; block copies; the record's memory. No settings
// logic lives here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "driver/settings/devmode_fields.h"
#include "driver/settings/devmode_record.h"

class CDevMode {
 public:
  // Over no record (AllocDevmodeBuffer gives one), or over the caller's
  // 1208-byte record, which stays the caller's.
  CDevMode() = default;
  explicit CDevMode(void* record)
      : parts_{static_cast<std::uint8_t*>(record), static_cast<std::uint8_t*>(record)} {}
  // Frees nothing: the owner of an allocated record calls FreeDevmodeBuffer.
  virtual ~CDevMode() = default;
  CDevMode(const CDevMode&) = delete;
  CDevMode& operator=(const CDevMode&) = delete;

  template <typename T>
  using Wide = std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>;

#define ZEL_ACC_GET(byte, name, type) \
  Wide<type> Get##name() const { return static_cast<Wide<type>>(parts_.Load<type>(byte)); }
#define ZEL_ACC_SET(byte, name, type) \
  void Set##name(Wide<type> v) { parts_.Store<type>(byte, v); }
#define ZEL_ACC_BITS(byte, name, type)                                                                   \
  void SetBits##name(std::uint32_t mask, int on) {                                                       \
    parts_.Store<type>(byte, on ? (parts_.Load<type>(byte) | mask) : (parts_.Load<type>(byte) & ~mask)); \
  }                                                                                                      \
  int TestBits##name(std::uint32_t mask) const { return (parts_.Load<type>(byte) & mask) ? 1 : 0; }
#define ZEL_ACC_Plain(byte, name, type) ZEL_ACC_GET(byte, name, type) ZEL_ACC_SET(byte, name, type)
#define ZEL_ACC_PlainV(byte, name, type) \
  ZEL_ACC_GET(byte, name, type) virtual void Set##name(Wide<type> v) { parts_.Store<type>(byte, v); }
#define ZEL_ACC_Get(byte, name, type) ZEL_ACC_GET(byte, name, type)
#define ZEL_ACC_Bits(byte, name, type) ZEL_ACC_BITS(byte, name, type)
#define ZEL_ACC_PlainBits(byte, name, type) ZEL_ACC_Plain(byte, name, type) ZEL_ACC_BITS(byte, name, type)
#define ZEL_ACC_PlainBits1(byte, name, type)                                                                  \
  ZEL_ACC_Plain(byte, name, type) void SetBits##name(std::uint32_t mask, int on) {                            \
    parts_.Store<type>(byte, on == 1 ? (parts_.Load<type>(byte) | mask) : (parts_.Load<type>(byte) & ~mask)); \
  }                                                                                                           \
  int TestBits##name(std::uint32_t mask) const { return (parts_.Load<type>(byte) & mask) ? 1 : 0; }
#define ZEL_ACC_PlainTest(byte, name, type) \
  ZEL_ACC_Plain(byte, name, type) int TestBits##name(std::uint32_t mask) const { return (parts_.Load<type>(byte) & mask) ? 1 : 0; }
#define ZEL_ACC_Flag460(byte, name, type)                                                                \
  ZEL_ACC_Plain(byte, name, type) void SetBits##name(std::uint32_t mask, int on) {                       \
    parts_.Store<type>(byte, on ? (parts_.Load<type>(byte) | mask) : (parts_.Load<type>(byte) & ~mask)); \
    if (mask & 0x80u) parts_.Store<std::uint32_t>(964, on ? kDevModeFlagMarker : 1u);                    \
  }                                                                                                      \
  int TestBits##name(std::uint32_t mask) const {                                                         \
    if (mask & 0x80u) return parts_.Load<std::uint32_t>(964) == kDevModeFlagMarker ? 1 : 0;              \
    return (parts_.Load<type>(byte) & mask) ? 1 : 0;                                                     \
  }
#define ZEL_ACC_GetOut(byte, name, type)     \
  void Get##name(std::uint32_t* out) const { \
    if (out) *out = parts_.Load<type>(byte); \
  }                                          \
  ZEL_ACC_SET(byte, name, type)
#define ZEL_ACC_Copies(byte, name, type) \
  ZEL_ACC_GET(byte, name, type) void Set##name(Wide<type> v) { parts_.Store<type>(byte, v > 9999 ? 9999 : (v < 1 ? 1 : v)); }
#define ZEL_ACC_OneOf12(byte, name, type)                      \
  ZEL_ACC_GET(byte, name, type) void Set##name(Wide<type> v) { \
    if (v == 1 || v == 2) parts_.Store<type>(byte, v);         \
  }
#define ZEL_ACC_OneOf01(byte, name, type)                      \
  ZEL_ACC_GET(byte, name, type) void Set##name(Wide<type> v) { \
    if (v == 0 || v == 1) parts_.Store<type>(byte, v);         \
  }
#define ZEL_ACC_Duplex(byte, name, type) \
  ZEL_ACC_GET(byte, name, type) virtual void Set##name(Wide<type> v) { parts_.Store<type>(byte, v >= 1 && v <= 3 ? v : 1); }
#define ZEL_ACC_Positive(byte, name, type)                     \
  ZEL_ACC_GET(byte, name, type) void Set##name(Wide<type> v) { \
    if (v > 0) parts_.Store<type>(byte, v);                    \
  }
#define ZEL_ACC_Pair(byte, name, type)
#define ZEL_ACC_Direct(byte, name, type)
#define ZEL_ACC_NUM(byte, name, type, kind) ZEL_ACC_##kind(byte, name, type)

#define ZEL_ACC_Text(byte, name, chars)                                        \
  char16_t* Get##name() { return parts_.TextAt(byte); }                        \
  const char16_t* Get##name() const { return parts_.TextAt(byte); }            \
  int Set##name(const char16_t* text) { return StoreText(byte, chars, text); } \
  int Copy##name(char16_t* dst, std::size_t cap) const { return CopyText(byte, chars, dst, cap); }
#define ZEL_ACC_TextRaw(byte, name, chars) \
  ZEL_ACC_Text(byte, name, chars) void SetRaw##name(const void* src) { StoreBlock(byte, (chars) * 2, src); }
#define ZEL_ACC_TEXT(byte, name, chars, kind) ZEL_ACC_##kind(byte, name, chars)

#define ZEL_ACC_Block(byte, name, bytes)                              \
  void Get##name(void* dst) const { LoadBlock(byte, bytes, dst); }    \
  void Set##name(const void* src) { StoreBlock(byte, bytes, src); }
#define ZEL_ACC_BlockCmp(byte, name, bytes) \
  ZEL_ACC_Block(byte, name, bytes) int Equals##name(const void* other) const { return EqualBlock(byte, bytes, other); }
#define ZEL_ACC_Key16(byte, name, bytes)                                          \
  int Get##name(void* dst, std::size_t length) const {                            \
    if (length != (bytes) || !dst) return 0;                                      \
    LoadBlock(byte, bytes, dst);                                                  \
    return 1;                                                                     \
  }                                                                               \
  int Set##name(const void* src, std::size_t length) {                            \
    if (length != (bytes) || !src) return 0;                                      \
    StoreBlock(byte, bytes, src);                                                 \
    return 1;                                                                     \
  }
#define ZEL_ACC_DirectBlock(byte, name, bytes)
#define ZEL_ACC_BLOCK(byte, name, bytes, kind) ZEL_ACC_##kind(byte, name, bytes)

  ZEL_DEVMODE_FIELDS(ZEL_ACC_NUM, ZEL_ACC_TEXT, ZEL_ACC_BLOCK)

#undef ZEL_ACC_GET
#undef ZEL_ACC_SET
#undef ZEL_ACC_BITS
#undef ZEL_ACC_Plain
#undef ZEL_ACC_PlainV
#undef ZEL_ACC_Get
#undef ZEL_ACC_Bits
#undef ZEL_ACC_PlainBits
#undef ZEL_ACC_PlainBits1
#undef ZEL_ACC_PlainTest
#undef ZEL_ACC_Flag460
#undef ZEL_ACC_GetOut
#undef ZEL_ACC_Copies
#undef ZEL_ACC_OneOf12
#undef ZEL_ACC_OneOf01
#undef ZEL_ACC_Duplex
#undef ZEL_ACC_Positive
#undef ZEL_ACC_Pair
#undef ZEL_ACC_Direct
#undef ZEL_ACC_NUM
#undef ZEL_ACC_Text
#undef ZEL_ACC_TextRaw
#undef ZEL_ACC_TEXT
#undef ZEL_ACC_Block
#undef ZEL_ACC_BlockCmp
#undef ZEL_ACC_Key16
#undef ZEL_ACC_DirectBlock
#undef ZEL_ACC_BLOCK

  // The pair at 768: both values, or neither unless both are above 0.
  void GetDmUserPaperSize(std::int32_t* width, std::int32_t* height) const;
  void SetDmUserPaperSize(std::int32_t width, std::int32_t height);
  // The pair at 784: each value stored only when it is not 0.
  void GetDmResolution(std::uint32_t* x, std::uint32_t* y) const;
  void SetDmResolution(std::uint32_t x, std::uint32_t y);

  // The record, through the public and the private record pointer.
  std::uint8_t* GetRecord() const { return parts_.public_; }
  std::uint8_t* GetPrivateRecord() const { return parts_.private_; }
  // The record as a structure, for the fields used in place.
  DevModeRecord* Fields() const { return reinterpret_cast<DevModeRecord*>(parts_.private_); }

  void ReplaceRecord(const void* source);
  void ReplacePublicPart(const void* source);
  int AllocDevmodeBuffer();
  int FreeDevmodeBuffer();
  int BorrowRecord(const void* source);
  int RestoreRecord(void* borrowed);
  // Whether a borrowed record stands in for the object's own.
  int IsRecordBorrowed() const { return parts_.saved_ ? 1 : 0; }

 private:
  // The record's memory. A plain structure: the field accessors reach the
  // bytes through it in one step.
  struct Parts {
    std::uint8_t* public_ = nullptr;
    std::uint8_t* private_ = nullptr;
    std::uint8_t* saved_ = nullptr;
    std::uint8_t* Base(std::size_t byte) const { return byte < kDevModePublicSize ? public_ : private_; }
    template <typename T>
    T Load(std::size_t byte) const {
      T v{};
      if (const std::uint8_t* r = Base(byte)) std::memcpy(&v, r + byte, sizeof v);
      return v;
    }
    template <typename T, typename V>
    void Store(std::size_t byte, V value) {
      const T v = static_cast<T>(value);
      if (std::uint8_t* r = Base(byte)) std::memcpy(r + byte, &v, sizeof v);
    }
    char16_t* TextAt(std::size_t byte) const {
      std::uint8_t* r = Base(byte);
      return r ? reinterpret_cast<char16_t*>(r + byte) : nullptr;
    }
  };
  int StoreText(std::size_t byte, std::size_t chars, const char16_t* text);
  int CopyText(std::size_t byte, std::size_t chars, char16_t* dst, std::size_t cap) const;
  void LoadBlock(std::size_t byte, std::size_t bytes, void* dst) const;
  void StoreBlock(std::size_t byte, std::size_t bytes, const void* src);
  int EqualBlock(std::size_t byte, std::size_t bytes, const void* other) const;

  Parts parts_;
};
