#include "spoolrenderer/jobcontrol/records/colour_routines.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/trace.h"
#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {
int ConvertColour(std::uint16_t colour[3], const Translator& t) {
  std::uint8_t bgr[3] = {static_cast<std::uint8_t>(colour[2]), static_cast<std::uint8_t>(colour[1]),
                         static_cast<std::uint8_t>(colour[0])};
  if (!t.TranslatePixel(bgr)) return kConvertFailed;
  colour[0] = bgr[2];
  colour[1] = bgr[1];
  colour[2] = bgr[0];
  return 1;
}

int ConvertRecordColour(std::uint8_t* rgb, const Translator& t) {
  std::uint16_t c[3] = {rgb[0], rgb[1], rgb[2]};
  if (ConvertColour(c, t) != 1) return kConvertFailed;
  rgb[0] = static_cast<std::uint8_t>(c[0]);
  rgb[1] = static_cast<std::uint8_t>(c[1]);
  rgb[2] = static_cast<std::uint8_t>(c[2]);
  return 1;
}

int ConvertPicture(std::uint8_t* picture, std::uint64_t size, const Translator& t) {
  if (!picture || size < 28) return 0;
  const std::uint64_t table = Rd<std::uint32_t>(picture + 16);
  const std::uint64_t pixels = Rd<std::uint32_t>(picture + 20);
  if (28 + table > size) return 0;
  if (table != 0) {
    const std::vector<std::uint8_t> saved(picture + 28, picture + 28 + table);
    for (std::uint64_t i = 0; i + 4 <= table; i += 4) {
      if (!t.TranslatePixel(picture + 28 + i)) {
        std::memcpy(picture + 28, saved.data(), saved.size());
        return 0;
      }
    }
    return 1;
  }
  const std::int32_t width = Rd<std::int32_t>(picture + 4);
  const std::int32_t height = Rd<std::int32_t>(picture + 8);
  if (width <= 0 || height == 0) return 0;
  const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3};
  if (stride * rows > pixels || 28 + pixels > size) return 0;
  std::vector<std::uint8_t> in(picture + 28, picture + 28 + stride * rows), out(in.size());
  if (!t.TranslateRows(in.data(), out.data(), static_cast<std::uint32_t>(width), rows)) return 0;
  std::memcpy(picture + 28, out.data(), out.size());
  return 1;
}

namespace {
// Slots of a list's first block (when its blocks may be larger).
constexpr std::uint32_t kFirstBlockSlots = 64;
}  // namespace

ChunkedList::ChunkedList(std::uint32_t block_size, Destroy destroy)
    : block_size_(block_size < 2 ? 2 : block_size), destroy_(destroy) {}

ChunkedList::~ChunkedList() { Free(); }

void** ChunkedList::SlotOf(std::uint32_t index) const {
  const auto block = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), index) - starts_.begin()) - 1;
  return blocks_[block] + (index - starts_[block]) + 1;
}

bool ChunkedList::Append(void* element) {
  if (count_ == capacity_) {
    const std::uint32_t slots =
        blocks_.empty() ? std::min(block_size_, kFirstBlockSlots) : std::min(block_size_, last_slots_ * 2);
    if (slots - 1 > UINT32_MAX - capacity_) return false;
    // Only the link is cleared: a slot is read once it holds an element.
    auto** block = new (std::nothrow) void*[slots];
    if (!block) return false;
    block[0] = nullptr;
    if (blocks_.empty()) first_ = block;
    else blocks_.back()[0] = block;
    blocks_.push_back(block);
    starts_.push_back(capacity_);
    capacity_ += slots - 1;
    last_slots_ = slots;
  }
  blocks_.back()[count_ - starts_.back() + 1] = element;
  ++count_;
  return true;
}

void* ChunkedList::Get(std::uint32_t index) {
  if (index >= count_) return nullptr;
  position_ = index;
  return *SlotOf(index);
}

void* ChunkedList::Next() {
  void* e = Get(position_);
  if (e) ++position_;
  return e;
}

void ChunkedList::Free() {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::uint32_t end = b + 1 < blocks_.size() ? starts_[b + 1] : count_;
    for (std::uint32_t i = starts_[b]; i < end; ++i)
      if (void* e = blocks_[b][i - starts_[b] + 1]; e && destroy_) destroy_(e);
  }
  for (void** block = first_; block;) {
    void** next = static_cast<void**>(block[0]);
    delete[] block;
    block = next;
  }
  blocks_.clear();
  starts_.clear();
  first_ = nullptr;
  count_ = position_ = capacity_ = last_slots_ = 0;
}

std::int32_t FormatWideV(char16_t* dst, std::size_t capacity, const char16_t* format, std::va_list args) {
  if (capacity == 0 || capacity >= 0x80000000u || !dst) return kFormatInvalidArgument;
  std::u16string out;
  const std::size_t limit = capacity - 1;
  auto put = [&](char16_t c) { out.push_back(c); };
  for (const char16_t* f = format ? format : u""; *f; ++f) {
    if (out.size() > limit) break;
    if (*f != u'%') {
      put(*f);
      continue;
    }
    ++f;
    if (*f == u'%') {
      put(u'%');
      continue;
    }
    bool left = false, zero = false;
    for (; *f == u'-' || *f == u'0'; ++f) (*f == u'-' ? left : zero) = true;
    std::size_t width = 0;
    for (; *f >= u'0' && *f <= u'9'; ++f) width = width * 10 + static_cast<std::size_t>(*f - u'0');
    int size = 0;  // 0 int, 1 long, 2 long long, 3 size_t
    for (;; ++f) {
      if (*f == u'h') continue;
      if (*f == u'l') { ++size; continue; }
      if (*f == u'z') { size = 3; continue; }
      break;
    }
    std::u16string piece;
    switch (*f) {
      case u's': {
        const char16_t* s = va_arg(args, const char16_t*);
        piece = s ? s : u"(null)";
        break;
      }
      case u'S': {
        const char* s = va_arg(args, const char*);
        for (const char* p = s ? s : "(null)"; *p; ++p) piece.push_back(static_cast<unsigned char>(*p));
        break;
      }
      case u'c': piece.push_back(static_cast<char16_t>(va_arg(args, int))); break;
      case u'd': case u'i': case u'u': case u'x': case u'X': {
        const bool is_signed = *f == u'd' || *f == u'i';
        unsigned long long v = 0;
        bool neg = false;
        if (is_signed) {
          long long s = size == 0 ? va_arg(args, int) : size == 1 ? va_arg(args, long)
                                   : size == 2 ? va_arg(args, long long) : static_cast<long long>(va_arg(args, std::size_t));
          neg = s < 0;
          v = neg ? 0ull - static_cast<unsigned long long>(s) : static_cast<unsigned long long>(s);
        } else {
          v = size == 0 ? va_arg(args, unsigned) : size == 1 ? va_arg(args, unsigned long)
              : size == 2 ? va_arg(args, unsigned long long) : va_arg(args, std::size_t);
        }
        const unsigned base = (*f == u'x' || *f == u'X') ? 16 : 10;
        const char* digits = *f == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        std::u16string d;
        do {
          d.insert(d.begin(), static_cast<char16_t>(digits[v % base]));
          v /= base;
        } while (v);
        if (zero && !left)
          while (d.size() + (neg ? 1 : 0) < width) d.insert(d.begin(), u'0');
        if (neg) d.insert(d.begin(), u'-');
        piece = d;
        break;
      }
      default:
        if (!*f) --f;
        continue;
    }
    if (piece.size() < width) {
      const std::u16string pad(width - piece.size(), u' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  const bool cut = out.size() > limit;
  if (cut) out.resize(limit);
  std::memcpy(dst, out.data(), out.size() * sizeof(char16_t));
  dst[out.size()] = 0;
  return cut ? kFormatInsufficientBuffer : 0;
}

std::int32_t FormatWide(char16_t* dst, std::size_t capacity, const char16_t* format, ...) {
  std::va_list args;
  va_start(args, format);
  const auto r = FormatWideV(dst, capacity, format, args);
  va_end(args);
  return r;
}

int JcTraceLine(int max, const char16_t* format, ...) {
  if (!format || max <= 0) return 0;
  std::vector<char16_t> buffer(static_cast<std::size_t>(max) + 1);
  std::va_list args;
  va_start(args, format);
  FormatWideV(buffer.data(), buffer.size(), format, args);
  va_end(args);
  CTraceChannel::GetInstance().WriteW(buffer.data());
  return static_cast<int>(std::char_traits<char16_t>::length(buffer.data()));
}

void JcDebugLine(const char* message) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  char line[128];
  std::snprintf(line, sizeof line, "%s, %s, %d\n", "JobCon", message ? message : "", static_cast<int>(ms));
  std::fputs(line, stderr);
}

}  // namespace zel::jc
