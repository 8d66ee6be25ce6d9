#pragma once
// Builds spooled pages record by record, as the render module writes them:
// a 936-byte page settings head, the records, and the kind-20 summary; in
// memory or as the files of a page chain. Used by the tests and the spooler
// harness.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zel::jc {

using Bytes = std::vector<std::uint8_t>;
struct Rect32 {
  std::int32_t l = 0, t = 0, r = 0, b = 0;
};
struct Point32 {
  std::int32_t x = 0, y = 0;
};

// A picture: 28-byte head, colour table (4 bytes an entry), pixels.
Bytes MakePicture(std::uint16_t kind, std::int32_t width, std::int32_t height, std::uint32_t bytes_per_row,
                  const Bytes& table, const Bytes& pixels, std::uint32_t id = 0, std::uint16_t compression = 0);
// A glyph bitmap: short head (8 bytes) unless long is asked or the bits need it;
// the result is rounded up to 4 bytes.
Bytes MakeGlyph(std::uint16_t id, std::uint32_t width, std::uint32_t height, const Bytes& bits, bool long_form = false);

// Optional blocks of a filled rectangle.
struct FillBlocks {
  std::optional<Bytes> prefixed;   // flag bit 0: uint32 length and the data
  std::optional<Bytes> fixed;      // flag bit 1: 12 (16-bit form) or 20 bytes (32-bit form)
  std::optional<std::int32_t> counted;  // flag bit 2: n, the block sized from it (zero-filled)
};

class PageBuilder {
 public:
  PageBuilder();

  // Kinds 17 and 18: 1228 bytes, extra bytes from 1228 (the uint16 there, at
  // least 2 with itself), tail bytes (the uint16 at 2).
  PageBuilder& Settings(std::uint8_t kind, std::uint16_t extra, std::uint16_t tail);
  // Kinds 19 to 22.
  PageBuilder& Marker(std::uint8_t kind, std::uint8_t b1 = 0, std::uint8_t b2 = 0, std::uint8_t b3 = 0);
  PageBuilder& FillRect(bool wide, Rect32 r, std::uint32_t colour, const FillBlocks& blocks = {});
  // A glyph carried in the record (its reference is the glyph's length).
  PageBuilder& Glyph(bool wide, Point32 at, const Bytes& glyph);
  // A glyph stored earlier under id.
  PageBuilder& GlyphRef(bool wide, Point32 at, std::uint16_t id);
  PageBuilder& PathBegin(std::optional<Rect32> bounds, bool wide = false, std::uint8_t flags = 0);
  // Point forms: points as given (16-bit unless wide).
  PageBuilder& Graphic(std::uint16_t code, const std::vector<Point32>& points, bool wide = false, std::uint8_t flags = 0);
  // Code 5: scans of {top, bottom, x values}.
  struct Scan {
    std::int16_t top, bottom;
    std::vector<std::int16_t> xs;
  };
  PageBuilder& Scans(const std::vector<Scan>& scans, std::uint8_t flags = 0);
  // Codes 16404 and 16406: polygons of points.
  PageBuilder& Polygons(std::uint16_t code, const std::vector<std::vector<Point32>>& polygons, bool wide = false,
                        std::uint8_t flags = 0);
  PageBuilder& PathEnd(std::uint8_t flags = 0);
  struct ImageSpec {
    bool wide = false;
    std::uint8_t rop = 0xCC, mask_rop = 0xCC;
    Rect32 dest;
    std::optional<Rect32> source;   // with the picture
    Bytes picture;                  // picture bytes, or
    std::string file;               // a file name (length 1)
    std::optional<Bytes> mask;
    std::uint8_t extra_flags = 0;   // e.g. 0x80 already converted
  };
  PageBuilder& Image(const ImageSpec& spec);
  PageBuilder& Clip(std::optional<Rect32> r, bool wide = false);
  PageBuilder& ClipReset();
  PageBuilder& Pen(std::uint16_t style, std::uint16_t miter, std::uint16_t width, std::uint32_t colour,
                   std::uint32_t background = 0xFFFFFF, const std::vector<std::int32_t>& dashes = {},
                   std::uint8_t flags = 0);
  PageBuilder& Brush(std::uint8_t style, std::uint8_t hatch, std::uint32_t colour, std::uint32_t background = 0xFFFFFF,
                     const Bytes& pattern = {}, bool text = false, std::uint8_t flags = 0);
  PageBuilder& TextColour(std::uint32_t colour);
  PageBuilder& RasterOps(std::uint16_t word);
  PageBuilder& Raw(const Bytes& bytes);

  // Sets head bytes (page settings block).
  template <typename T>
  PageBuilder& Head(std::size_t offset, T v) {
    std::memcpy(head_.data() + offset, &v, sizeof v);
    return *this;
  }
  PageBuilder& Summary(std::uint8_t flags, std::uint8_t images, std::uint8_t weight);
  // The name of the chain's next file in the head (empty: the last file).
  PageBuilder& Next(const std::u16string& name);

  const Bytes& Records() const { return records_; }
  // Record offsets in the order added.
  const std::vector<std::uint64_t>& Offsets() const { return offsets_; }
  // Head, records and summary in one memory page (or the last file of a chain).
  Bytes Page() const;
  // Head and records without the summary: a file of a chain before its last.
  Bytes Part() const;

 private:
  PageBuilder& Add(Bytes record);
  Bytes head_;
  Bytes records_;
  std::vector<std::uint64_t> offsets_;
  std::uint8_t summary_[4] = {20, 0, 0, 0};
};

// Writes the bytes of a page file, replacing the file or appended to it.
// False when they are not all written.
bool WritePageFile(const std::filesystem::path& file, const Bytes& bytes, bool append = false);

}  // namespace zel::jc
