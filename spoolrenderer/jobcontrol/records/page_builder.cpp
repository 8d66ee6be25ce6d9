/*
 * Writes spool pages record by record into byte buffers. PageBuilder keeps the head, the records
 * and the summary apart and joins them only in Part or Page, so Next and Summary may be called at
 * any point while records are added. The record methods build one buffer and pass it to Add, which
 * notes where it starts. The order and width of the Put calls are the record layout, so neither
 * can change without changing the format.
 */
#include "spoolrenderer/jobcontrol/records/page_builder.h"

#include <algorithm>
#include <fstream>

#include "spoolrenderer/jobcontrol/page_data.h"

namespace zel::jc {
namespace {

// The argument's type decides how many bytes are written, so the casts at the calls are part of
// the layout.
template <typename T>
void Put(Bytes& b, T v) {
  const auto at = b.size();
  b.resize(at + sizeof v);
  std::memcpy(b.data() + at, &v, sizeof v);
}
// Takes 16 bytes wide or 8 narrow. The narrow form keeps 16 bits of a coordinate, so values must
// lie within -32768 to 32767.
void PutRect(Bytes& b, Rect32 r, bool wide) {
  if (wide) Put(b, r.l), Put(b, r.t), Put(b, r.r), Put(b, r.b);
  else
    Put(b, static_cast<std::int16_t>(r.l)), Put(b, static_cast<std::int16_t>(r.t)), Put(b, static_cast<std::int16_t>(r.r)),
        Put(b, static_cast<std::int16_t>(r.b));
}
void PutPoint(Bytes& b, Point32 p, bool wide) {
  if (wide) Put(b, p.x), Put(b, p.y);
  else Put(b, static_cast<std::int16_t>(p.x)), Put(b, static_cast<std::int16_t>(p.y));
}
// Counts from the start of the buffer, so it aligns correctly only when the buffer begins a record
// or a glyph.
void Pad4(Bytes& b) {
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

// The head is 28 bytes, then come table and pixels without padding: with a table of 8 bytes the
// pixels start at 36. Both sizes come from the buffers, while width, height and bpr are written as
// given and not checked against them.
Bytes MakePicture(std::uint16_t kind, std::int32_t width, std::int32_t height, std::uint32_t bpr, const Bytes& table,
                  const Bytes& pixels, std::uint32_t id, std::uint16_t compression) {
  Bytes b;
  Put(b, kind), Put(b, compression), Put(b, width), Put(b, height), Put(b, bpr);
  Put(b, static_cast<std::uint32_t>(table.size())), Put(b, static_cast<std::uint32_t>(pixels.size())), Put(b, id);
  b.insert(b.end(), table.begin(), table.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes MakeGlyph(std::uint16_t id, std::uint32_t width, std::uint32_t height, const Bytes& bits, bool long_form) {
  Bytes b;
  Put(b, id);
  // Empty bits need the long form, because a zero in the short count is what marks it.
  if (!long_form && bits.size() <= 0xFFFF && width <= 0xFFFF && height <= 0xFFFF && !bits.empty()) {
    Put(b, static_cast<std::uint16_t>(bits.size()));
    Put(b, static_cast<std::uint16_t>(width)), Put(b, static_cast<std::uint16_t>(height));
  } else {
    Put(b, std::uint16_t{0});
    Put(b, static_cast<std::uint32_t>(bits.size())), Put(b, width), Put(b, height);
  }
  b.insert(b.end(), bits.begin(), bits.end());
  // Padding comes after the count is written, so the count covers the bits alone: 5 bytes of bits
  // in short form make 13 bytes, padded to 16, with a count of 5.
  Pad4(b);
  return b;
}

PageBuilder::PageBuilder() : head_(kPageHeadSize, 0) {}

PageBuilder& PageBuilder::Add(Bytes record) {
  // Offsets count from the first record, not from the page head.
  offsets_.push_back(records_.size());
  records_.insert(records_.end(), record.begin(), record.end());
  return *this;
}

PageBuilder& PageBuilder::Settings(std::uint8_t kind, std::uint16_t extra, std::uint16_t tail) {
  // The word at 1228 counts itself, so it cannot be less than 2.
  extra = std::max<std::uint16_t>(extra, 2);  // the size word itself
  Bytes b(1230, 0);
  b[0] = kind;
  std::memcpy(b.data() + 2, &tail, 2);
  std::memcpy(b.data() + 1228, &extra, 2);
  // Rounds the whole record up to a multiple of 4: extra 2 and tail 0 give 1230, stored as 1232.
  // The result is never shorter than the 1230 bytes already filled.
  b.resize((std::size_t{1228} + extra + tail + 3) & ~std::size_t{3}, 0);
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Marker(std::uint8_t kind, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return Add({kind, b1, b2, b3});
}

PageBuilder& PageBuilder::FillRect(bool wide, Rect32 r, std::uint32_t colour, const FillBlocks& blocks) {
  // The optional blocks follow in fixed order, prefixed, fixed, counted, and each sets its own bit
  // in byte 1.
  Bytes b{static_cast<std::uint8_t>(wide ? 34 : 33), 0, 0, 0};
  PutRect(b, r, wide);
  Put(b, colour);
  if (wide) Put(b, std::uint32_t{0});
  if (blocks.prefixed) {
    b[1] |= 0x1;
    Put(b, static_cast<std::uint32_t>(blocks.prefixed->size()));
    b.insert(b.end(), blocks.prefixed->begin(), blocks.prefixed->end());
  }
  if (blocks.fixed) {
    b[1] |= 0x2;
    Bytes f = *blocks.fixed;
    // Cuts or zero-fills the block to its one permitted size.
    f.resize(wide ? 20 : 12, 0);
    b.insert(b.end(), f.begin(), f.end());
  }
  if (blocks.counted) {
    b[1] |= 0x4;
    // Widened to 64 bits so that the multiplication for negative counts cannot overflow.
    const std::int64_t n = *blocks.counted;
    // The size includes the count word. A positive count is rounded up to 4 and added to 20 wide
    // or 12 narrow: 5 gives 28 or 20. Zero or a negative count gives 12 or 8 bytes plus as many
    // for each unit: -2 gives 36 or 24.
    const std::size_t size = wide ? (n > 0 ? static_cast<std::size_t>((n + 23) & ~3) : static_cast<std::size_t>(12 - 12 * n))
                                  : (n > 0 ? static_cast<std::size_t>((n + 15) & ~3) : static_cast<std::size_t>(8 - 8 * n));
    const auto at = b.size();
    b.resize(at + size, 0);
    const std::int32_t v = *blocks.counted;
    // Only the count is filled in; the rest of the block stays zero.
    std::memcpy(b.data() + at, &v, 4);
  }
  return Add(std::move(b));
}

// A positive size means that the glyph's bytes follow. The narrow size is an int16, so a glyph
// there may have at most 32767 bytes.
PageBuilder& PageBuilder::Glyph(bool wide, Point32 at, const Bytes& glyph) {
  Bytes b{static_cast<std::uint8_t>(wide ? 36 : 35), 0};
  if (wide) {
    Put(b, std::uint16_t{0}), Put(b, static_cast<std::int32_t>(glyph.size())), Put(b, at.x), Put(b, at.y);
  } else {
    Put(b, static_cast<std::int16_t>(glyph.size())), Put(b, static_cast<std::int16_t>(at.x)),
        Put(b, static_cast<std::int16_t>(at.y));
  }
  b.insert(b.end(), glyph.begin(), glyph.end());
  return Add(std::move(b));
}

// Uses the size field of Glyph for the negated id, with no bytes after the point: id 5 is stored
// as -5.
PageBuilder& PageBuilder::GlyphRef(bool wide, Point32 at, std::uint16_t id) {
  Bytes b{static_cast<std::uint8_t>(wide ? 36 : 35), 0};
  if (wide) {
    Put(b, std::uint16_t{0}), Put(b, -static_cast<std::int32_t>(id)), Put(b, at.x), Put(b, at.y);
  } else {
    Put(b, static_cast<std::int16_t>(-static_cast<std::int32_t>(id))), Put(b, static_cast<std::int16_t>(at.x)),
        Put(b, static_cast<std::int16_t>(at.y));
  }
  return Add(std::move(b));
}

PageBuilder& PageBuilder::PathBegin(std::optional<Rect32> bounds, bool wide, std::uint8_t flags) {
  // Bit 0 is derived from the bounds, so a reader knows whether a rectangle follows; without one
  // the record is 4 bytes.
  Bytes b{49, static_cast<std::uint8_t>(flags | (bounds ? 0x1 : 0) | (wide ? 0x80 : 0)), 0, 0};
  if (bounds) PutRect(b, *bounds, wide);
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Graphic(std::uint16_t code, const std::vector<Point32>& points, bool wide, std::uint8_t flags) {
  Bytes b{50, static_cast<std::uint8_t>(flags | (wide ? 0x80 : 0))};
  Put(b, code), Put(b, static_cast<std::uint32_t>(points.size()));
  for (const auto& p : points) PutPoint(b, p, wide);
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Scans(const std::vector<Scan>& scans, std::uint8_t flags) {
  Bytes b{50, flags};
  Put(b, std::uint16_t{5}), Put(b, static_cast<std::uint32_t>(scans.size()));
  for (const auto& s : scans) {
    // The number of x values stands both before and after them.
    Put(b, static_cast<std::uint16_t>(s.xs.size())), Put(b, s.top), Put(b, s.bottom);
    for (auto x : s.xs) Put(b, x);
    Put(b, static_cast<std::uint16_t>(s.xs.size()));
  }
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Polygons(std::uint16_t code, const std::vector<std::vector<Point32>>& polygons, bool wide,
                                   std::uint8_t flags) {
  Bytes b{50, static_cast<std::uint8_t>(flags | (wide ? 0x80 : 0))};
  Put(b, code), Put(b, static_cast<std::uint32_t>(polygons.size()));
  // All point counts come first, then all points. Two narrow polygons of 3 and 4 points take 8 + 8
  // + 7 * 4 = 44 bytes.
  for (const auto& p : polygons) Put(b, static_cast<std::uint32_t>(p.size()));
  for (const auto& p : polygons)
    for (const auto& pt : p) PutPoint(b, pt, wide);
  return Add(std::move(b));
}

PageBuilder& PageBuilder::PathEnd(std::uint8_t flags) { return Add({51, flags, 0, 0}); }

PageBuilder& PageBuilder::Image(const ImageSpec& s) {
  Bytes b{static_cast<std::uint8_t>(s.wide ? 66 : 65), s.extra_flags, s.rop, s.mask_rop};
  PutRect(b, s.dest, s.wide);
  // Writes a picture inline after its size, or a file name after the value 1 in the size's place.
  // An inline picture of one byte would therefore look like a file name.
  auto picture = [&](const Bytes& pic, const std::string& file) {
    if (!file.empty()) {
      Put(b, std::uint32_t{1});
      b.insert(b.end(), file.begin(), file.end());
      // The name is zero-terminated, then the record is padded so that a mask after it starts
      // aligned.
      b.push_back(0);
      Pad4(b);
    } else {
      Put(b, static_cast<std::uint32_t>(pic.size()));
      b.insert(b.end(), pic.begin(), pic.end());
    }
  };
  // The source must be written before the mask; bits 0 and 1 tell which of them are there.
  if (s.source) {
    b[1] |= 0x1;
    PutRect(b, *s.source, s.wide);
    picture(s.picture, s.file);
  }
  if (s.mask) {
    b[1] |= 0x2;
    // The mask has zeroed space of one point, 8 or 4 bytes, ahead of its picture.
    b.resize(b.size() + (s.wide ? 8 : 4), 0);
    picture(*s.mask, {});
  }
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Clip(std::optional<Rect32> r, bool wide) {
  Bytes b{81, static_cast<std::uint8_t>((r ? 0x1 : 0) | (wide ? 0x80 : 0)), 0, 0};
  if (r) PutRect(b, *r, wide);
  return Add(std::move(b));
}

PageBuilder& PageBuilder::ClipReset() { return Add({82, 0, 0, 0}); }

PageBuilder& PageBuilder::Pen(std::uint16_t style, std::uint16_t miter, std::uint16_t width, std::uint32_t colour,
                              std::uint32_t background, const std::vector<std::int32_t>& dashes, std::uint8_t flags) {
  Bytes b{97, flags};
  Put(b, style), Put(b, miter), Put(b, width), Put(b, colour), Put(b, background);
  // Dashes are written only for styles whose low four bits are 7 and are dropped for others. Two
  // dashes make 16 + 4 + 8 = 28 bytes.
  if ((style & 0xF) == 7) {
    Put(b, static_cast<std::uint32_t>(dashes.size()));
    for (auto d : dashes) Put(b, d);
  }
  return Add(std::move(b));
}

PageBuilder& PageBuilder::Brush(std::uint8_t style, std::uint8_t hatch, std::uint32_t colour, std::uint32_t background,
                                const Bytes& pattern, bool text, std::uint8_t flags) {
  Bytes b{98, static_cast<std::uint8_t>(flags | (text ? 0x1 : 0)), style, hatch};
  Put(b, colour), Put(b, background);
  // Only style 3 carries a pattern; for other styles the argument is ignored and the record ends
  // at 12 bytes.
  if (style == 3) {
    Put(b, static_cast<std::uint32_t>(pattern.size()));
    b.insert(b.end(), pattern.begin(), pattern.end());
  }
  return Add(std::move(b));
}

PageBuilder& PageBuilder::TextColour(std::uint32_t c) {
  // The colour fills the three bytes after the kind, lowest first, and its top byte is lost:
  // 0x00112233 is stored as 0x33, 0x22, 0x11.
  return Add({99, static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)});
}

PageBuilder& PageBuilder::RasterOps(std::uint16_t word) {
  Bytes b{100, 0};
  Put(b, word);
  return Add(std::move(b));
}

// Adds one offset for the whole run, however many records it contains.
PageBuilder& PageBuilder::Raw(const Bytes& bytes) { return Add(bytes); }

PageBuilder& PageBuilder::Summary(std::uint8_t flags, std::uint8_t images, std::uint8_t weight) {
  summary_[1] = flags, summary_[2] = images, summary_[3] = weight;
  return *this;
}

PageBuilder& PageBuilder::Next(const std::u16string& name) {
  // Counts 16-bit units and keeps one for the terminator; a longer name is cut to fit.
  const std::size_t room = (kPageHeadSize - kNextNameOffset) / 2 - 1;
  const std::size_t n = std::min(name.size(), room);
  std::memcpy(head_.data() + kNextNameOffset, name.data(), 2 * n);
  // The terminator is needed when a shorter name replaces a longer one, whose remaining characters
  // stay behind it.
  std::memset(head_.data() + kNextNameOffset + 2 * n, 0, 2);
  return *this;
}

// Head and records without a summary; Page is the same bytes with the summary at the end.
Bytes PageBuilder::Part() const {
  Bytes part = head_;
  part.insert(part.end(), records_.begin(), records_.end());
  return part;
}

Bytes PageBuilder::Page() const {
  Bytes page = Part();
  page.insert(page.end(), summary_, summary_ + 4);
  return page;
}

bool WritePageFile(const std::filesystem::path& file, const Bytes& bytes, bool append) {
  std::ofstream out(file, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  // If the file could not be opened, the write does nothing and the stream's failed state makes
  // the result false.
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace zel::jc
