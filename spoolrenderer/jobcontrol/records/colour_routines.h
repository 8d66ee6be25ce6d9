#pragma once
// Small pieces the job controller shares: colour conversion of one colour,
// a palette or a picture through a colour transform, the chunked pointer
// list of a page's record objects, bounded wide formatting, the trace line
// and the millisecond debug line.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/color/color_transform.h"

namespace zel::jc {

// Platform results of the bounded formatting.
inline constexpr std::int32_t kFormatInsufficientBuffer = static_cast<std::int32_t>(0x8007007Au);
inline constexpr std::int32_t kFormatInvalidArgument = static_cast<std::int32_t>(0x80070057u);
// Result of a conversion that the transform refused.
inline constexpr int kConvertFailed = 0;

// Translates pixels stored blue, green, red.
class Translator {
 public:
  virtual ~Translator() = default;
  virtual bool TranslatePixel(std::uint8_t bgr[3]) const = 0;
  // Rows of width triplets padded to 4 bytes.
  virtual bool TranslateRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width,
                             std::uint32_t height) const = 0;
};

// A transform of the platform's colour management.
class PlatformTranslator final : public Translator {
 public:
  explicit PlatformTranslator(const color::ColorTransform& t) : t_(t) {}
  bool TranslatePixel(std::uint8_t bgr[3]) const override { return t_.TranslatePixel(bgr); }
  bool TranslateRows(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width,
                     std::uint32_t height) const override {
    return t_.TranslateBits(in, out, width, height);
  }

 private:
  const color::ColorTransform& t_;
};

// Colour in three slots, red, green, blue (0..255 each): 1 and replaced, or
// the failure result and unchanged.
int ConvertColour(std::uint16_t colour[3], const Translator& t);
// A colour stored as in the records (byte 0 red, 1 green, 2 blue).
int ConvertRecordColour(std::uint8_t* rgb, const Translator& t);
// A picture (28-byte head, colour table, pixels) of size bytes: its palette
// entry by entry (a failure anywhere puts the whole palette back), or its
// triplet pixels. 1 on success, 0 on failure (nothing changed).
int ConvertPicture(std::uint8_t* picture, std::uint64_t size, const Translator& t);

// Pointers in blocks of at most b slots: slot 0 of a block links to the
// next block, the other slots hold elements. The first block is small and
// each next one twice the size of the last, up to b, so a short list takes
// little memory. Elements are destroyed through the destroy function given
// at construction.
class ChunkedList {
 public:
  using Destroy = void (*)(void*);
  ChunkedList(std::uint32_t block_size, Destroy destroy);
  ~ChunkedList();
  ChunkedList(const ChunkedList&) = delete;
  ChunkedList& operator=(const ChunkedList&) = delete;

  bool Append(void* element);
  // Element i or null; sets the read position.
  void* Get(std::uint32_t index);
  // The element at the read position, then the position moves on.
  void* Next();
  void Rewind() { position_ = 0; }
  std::uint32_t Count() const { return count_; }
  void Free();

 private:
  // The slot of element index (index < count_).
  void** SlotOf(std::uint32_t index) const;
  std::uint32_t block_size_;
  Destroy destroy_;
  std::uint32_t count_ = 0;
  std::uint32_t position_ = 0;
  std::uint32_t capacity_ = 0;    // elements the blocks hold
  std::uint32_t last_slots_ = 0;  // slots of the last block
  void** first_ = nullptr;
  std::vector<void**> blocks_;        // the same blocks, for direct access
  std::vector<std::uint32_t> starts_;  // index of each block's first element
};

// printf into UTF-16 within capacity units (terminated always). %s takes
// UTF-16 text, %S narrow text, %c one unit, d i u x X with h, l, ll, z,
// flags - 0 and width; %%. 0, kFormatInsufficientBuffer when cut, or
// kFormatInvalidArgument for a capacity of 0 or 2^31 and more.
std::int32_t FormatWide(char16_t* dst, std::size_t capacity, const char16_t* format, ...);
std::int32_t FormatWideV(char16_t* dst, std::size_t capacity, const char16_t* format, std::va_list args);

// Formats at most max characters and writes them through the trace
// channel; the characters formatted (0 without a format or max <= 0).
int JcTraceLine(int max, const char16_t* format, ...);

// "JobCon, <message>, <milliseconds>\n" (at most 127 characters) to the
// debugger output (standard error here).
void JcDebugLine(const char* message);

}  // namespace zel::jc
