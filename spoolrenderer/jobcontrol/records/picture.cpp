/*
 * Loads pictures from records or files and changes their pixels for output. Both loaders clear the
 * target, check the head against the available bytes, and leave the target empty when the check
 * fails. Direct-colour pixels, and on request palette ones, are then turned into kind 5, three
 * bytes a pixel in blue, green, red order. Density and tint work on the loaded bytes in place,
 * while the colour class and raster operation lookups only read. Throughout, the head holds kind
 * at 0, compression at 2, width at 4, height at 8, bytes per row at 12, table size at 16 and pixel
 * size at 20.
 */
#include "spoolrenderer/jobcontrol/records/picture.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "spoolrenderer/jobcontrol/job_record.h"

namespace zel::jc {
namespace {

// A negative height counts by its magnitude. It is widened before the sign change, because the
// lowest 32-bit value has no positive 32-bit counterpart.
std::uint64_t Rows(std::int32_t height) {
  return height < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(height)) : static_cast<std::uint64_t>(height);
}
// Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
std::uint64_t Stride24(std::uint64_t width) { return (width * 3 + 3) & ~std::uint64_t{3}; }

unsigned BitsOf(std::uint16_t kind) {
  static constexpr unsigned kBits[] = {1, 4, 8, 8, 16, 24, 24, 32};
  return kind < 8 ? kBits[kind] : 0;
}

// Scales the distance from white: v 55 at d 50 gives 255 - 200 * 50 / 100 = 155. White stays white
// at every d, and d 100 changes nothing.
std::uint8_t Dense(std::uint8_t v, int d) { return static_cast<std::uint8_t>(255 - (255 - v) * d / 100); }

std::array<std::uint32_t, 256> MakeRopTable() {
  std::array<std::uint32_t, 256> t{};
  auto in = [](std::initializer_list<int> l, int v) {
    for (int x : l)
      if (x == v) return true;
    return false;
  };
  for (int rop = 0; rop < 256; ++rop) {
    std::uint32_t bits = 0;
    // Bit i of the code is the result for one combination of pattern (4), source (2) and
    // destination (1). An operand matters if flipping its bit in i changes the result: 0xCC reacts
    // only to the source, 0x5A to pattern and destination.
    for (int i = 0; i < 8; ++i) {
      const int r = (rop >> i) & 1;
      if (r != ((rop >> (i ^ 4)) & 1)) bits |= 0x1;  // pattern
      if (r != ((rop >> (i ^ 2)) & 1)) bits |= 0x2;  // source
      if (r != ((rop >> (i ^ 1)) & 1)) bits |= 0x4;  // destination
    }
    // Exactly one class bit joins the operand bits; codes in none of the lists get 0x100000.
    if (in({0x00, 0x0F, 0x33, 0xAA, 0xCC, 0xF0, 0xFF}, rop)) bits |= 0x10000;
    else if (in({0x5A, 0x66}, rop)) bits |= 0x20000;
    else if (in({0xB8, 0xE2}, rop)) bits |= 0x40000;
    else if (in({0x0A, 0x22, 0x88, 0x99, 0xA0, 0xA5, 0xA8, 0xAB, 0xAF, 0xBB, 0xC0, 0xEA, 0xEC, 0xEE, 0xEF, 0xFA,
                 0xFB, 0xFC, 0xFE},
                rop))
      bits |= 0x80000;
    else bits |= 0x100000;
    t[static_cast<std::size_t>(rop)] = bits;
  }
  return t;
}

}  // namespace

// Tells whether head, table and pixels lie within size and, for unencoded pictures, whether the
// rows do too. The sums and products are 64-bit, so large head values cannot wrap past the checks.
bool PictureFits(const std::uint8_t* d, std::uint64_t size) {
  if (!d || size < kPictureHead) return false;
  const std::uint16_t kind = Rd<std::uint16_t>(d);
  const std::int32_t width = Rd<std::int32_t>(d + 4);
  const std::uint64_t bpr = Rd<std::uint32_t>(d + 12), table = Rd<std::uint32_t>(d + 16),
                      pixels = Rd<std::uint32_t>(d + 20);
  if (kind > 7 || width < 0 || kPictureHead + table + pixels > size) return false;
  const std::uint16_t comp = Rd<std::uint16_t>(d + 2);
  if (comp == 1 || comp == 2 || comp >= 4) return true;  // encoded: the device decodes within pixels
  // Rows must fit the pixel area and a row must hold its width: kind 5 with width 5 needs 120
  // bits, so 15 bytes pass and 14 do not. A width of 0 with rows of 0 bytes passes with any
  // height.
  return bpr * Rows(Rd<std::int32_t>(d + 8)) <= pixels && bpr * 8 >= static_cast<std::uint64_t>(width) * BitsOf(kind);
}

// Converts kinds 4 and 7 to kind 5. It returns 0 and leaves the picture as it was for other kinds,
// encoded data or a mask table under 12 bytes.
int PictureTo24(Picture& pic) {
  if (!pic.Present() || !PictureFits(pic.data, pic.size)) return 0;
  std::uint8_t* d = pic.data;
  const std::uint16_t kind = Rd<std::uint16_t>(d);
  if (kind != 4 && kind != 7) return 0;
  const std::uint16_t comp = Rd<std::uint16_t>(d + 2);
  if (comp != 0 && comp != 3) return 0;
  const std::uint32_t width = static_cast<std::uint32_t>(Rd<std::int32_t>(d + 4));
  const std::uint64_t rows = Rows(Rd<std::int32_t>(d + 8));
  const std::uint64_t bpr = Rd<std::uint32_t>(d + 12), table = Rd<std::uint32_t>(d + 16);
  std::uint32_t mask[3], shift[3];  // red, green, blue
  if (comp == 3) {
    if (table < 12) return 0;
    for (int c = 0; c < 3; ++c) {
      // Splits a channel mask into a shift and a mask starting at bit 0: 0xF800 gives shift 11 and
      // 0x1F. An empty mask stays 0, and its channel is written as 0.
      std::uint32_t m = Rd<std::uint32_t>(d + 28 + 4 * c), s = 0;
      while (m && !(m & 1)) {
        m >>= 1;
        ++s;
      }
      mask[c] = m;
      shift[c] = s;
    }
  } else if (kind == 4) {
    mask[0] = mask[1] = mask[2] = 0x1F;
    shift[0] = 10, shift[1] = 5, shift[2] = 0;
  } else {
    mask[0] = mask[1] = mask[2] = 0xFF;
    shift[0] = 16, shift[1] = 8, shift[2] = 0;
  }
  // For kind 4 the output row is sized from the source row, padding included: 12 bytes hold 6
  // pixels, so the row takes 20 bytes even when the width is 5.
  const std::uint64_t out_stride = kind == 4 ? ((bpr / 2 * 3 + 3) & ~std::uint64_t{3}) : Stride24(width);
  std::vector<std::uint8_t> out(kPictureHead + out_stride * rows, 0);
  std::memcpy(out.data(), d, kPictureHead);
  const std::uint8_t* src = d + kPictureHead + table;
  const unsigned bytes = kind == 4 ? 2 : 4;
  // Rows of no bytes (a picture of width 0 may name any height) hold
  // nothing to convert.
  for (std::uint64_t y = 0; out_stride != 0 && y < rows; ++y) {
    const std::uint8_t* row = src + y * bpr;
    std::uint8_t* o = out.data() + kPictureHead + y * out_stride;
    for (std::uint64_t x = 0; x < width && (x + 1) * 3 <= out_stride; ++x) {
      // Each channel is stretched to the full byte range: 16 of 31 becomes 16 * 255 / 31 = 131.
      const std::uint32_t p = bytes == 2 ? Rd<std::uint16_t>(row + 2 * x) : Rd<std::uint32_t>(row + 4 * x);
      for (int c = 0; c < 3; ++c)
        o[3 * x + (2 - c)] = static_cast<std::uint8_t>(mask[c] ? (p >> shift[c] & mask[c]) * 255 / mask[c] : 0);
    }
  }
  Wr<std::uint16_t>(out.data(), 5);
  Wr<std::uint16_t>(out.data() + 2, 0);
  Wr<std::uint32_t>(out.data() + 12, static_cast<std::uint32_t>(out_stride));
  Wr<std::uint32_t>(out.data() + 16, 0);
  Wr<std::uint32_t>(out.data() + 20, static_cast<std::uint32_t>(out_stride * rows));
  // A picture that does not own its bytes is overwritten where it lies, so the buffer it points
  // into changes too. Otherwise the result becomes the picture's own copy, and the earlier flags
  // are added back after Own.
  if (!(pic.flags & kPicOwnsCopy) && out.size() <= pic.size) {
    std::memcpy(pic.data, out.data(), out.size());  // in place: the rows shrink
    pic.size = out.size();
  } else {
    const std::uint32_t keep = pic.flags;
    pic.Own(std::move(out));
    pic.flags |= keep;
  }
  return 1;
}

// Expects unencoded pixels of one index byte each, which the caller checks. The result is 1 even
// if the picture does not fit and is left alone.
int ExpandPalette(Picture& pic) {
  if (!pic.Present() || !PictureFits(pic.data, pic.size)) return 1;
  const std::uint8_t* d = pic.data;
  const std::uint32_t width = static_cast<std::uint32_t>(Rd<std::int32_t>(d + 4));
  const std::uint64_t rows = Rows(Rd<std::int32_t>(d + 8));
  const std::uint64_t bpr = Rd<std::uint32_t>(d + 12), table = Rd<std::uint32_t>(d + 16);
  const std::uint64_t entries = table / 4, stride = Stride24(width);
  std::vector<std::uint8_t> out(kPictureHead + stride * rows, 0);
  std::memcpy(out.data(), d, kPictureHead);
  // With width 0 the height may be huge, so the rows are not walked at all.
  for (std::uint64_t y = 0; width != 0 && y < rows; ++y) {
    const std::uint8_t* row = d + kPictureHead + table + y * bpr;
    std::uint8_t* o = out.data() + kPictureHead + y * stride;
    for (std::uint64_t x = 0; x < width; ++x) {
      const std::uint8_t i = row[x];
      // An index past the end of the table leaves its pixel black, as the output starts zeroed.
      if (i < entries) std::memcpy(o + 3 * x, d + kPictureHead + 4 * i, 3);
    }
  }
  Wr<std::uint16_t>(out.data(), 5);
  Wr<std::int32_t>(out.data() + 4, static_cast<std::int32_t>(stride / 3));
  Wr<std::uint32_t>(out.data() + 12, static_cast<std::uint32_t>(stride));
  Wr<std::uint32_t>(out.data() + 16, 0);
  Wr<std::uint32_t>(out.data() + 20, static_cast<std::uint32_t>(stride * rows));
  pic.Own(std::move(out));
  pic.flags |= kPicPaletteExpanded;
  return 1;
}

// On success the picture points into the record's own bytes unless a step below makes a copy, so
// the record has to outlive it. The size comes from the head, which drops trailing bytes.
void LoadPictureFromRecord(Picture& pic, std::uint8_t* data, std::uint64_t size, std::uint32_t mode) {
  pic.Clear();
  if (!PictureFits(data, size)) return;
  pic.data = data;
  pic.size = kPictureHead + std::uint64_t{Rd<std::uint32_t>(data + 16)} + Rd<std::uint32_t>(data + 20);
  const std::uint16_t kind = Rd<std::uint16_t>(data);
  const std::uint16_t comp = Rd<std::uint16_t>(data + 2);
  if (kind == 4) {
    // Copying first keeps the conversion away from the record.
    std::vector<std::uint8_t> copy(pic.data, pic.data + pic.size);
    pic.Own(std::move(copy));
    PictureTo24(pic);
  } else if (kind == 2 && (mode & kLoadExpandPalette) && comp == 0) {
    ExpandPalette(pic);
  } else if (kind == 7) {
    // Without a private copy, kind 7 is converted inside the record, and a later load of the same
    // bytes finds kind 5.
    if (mode & kLoadPrivateCopy) {
      std::vector<std::uint8_t> copy(pic.data, pic.data + pic.size);
      pic.Own(std::move(copy));
    }
    PictureTo24(pic);
  }
}

// Any failure leaves the picture empty and the file in place; deletion comes only after the bytes
// have been read and checked. Kind 7 keeps its 32-bit pixels here, unlike a load from a record.
void LoadPictureFromFile(Picture& pic, const std::filesystem::path& file, bool delete_after) {
  pic.Clear();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size >= (std::uint64_t{1} << 32) || size < kPictureHead) return;
  std::vector<std::uint8_t> bytes(size);
  {
    // The inner block closes the stream before the file may be removed, since Windows refuses to
    // delete a file held open this way.
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) return;
  }
  if (!PictureFits(bytes.data(), bytes.size())) return;
  pic.Own(std::move(bytes));
  if (Rd<std::uint16_t>(pic.data) == 4) PictureTo24(pic);
  if (delete_after) std::filesystem::remove(file, ec);
}

// Fades the picture towards white by d and, with tint, turns exact black into the faded colour.
// Red 0x0000FF at d 50 makes black pixels blue 128, green 128, red 255.
void DensityAndTint(Picture& pic, int d, std::uint32_t colour, bool tint) {
  if (!pic.Present() || !PictureFits(pic.data, pic.size)) return;
  if (!tint && d == 100) return;
  std::uint8_t* p = pic.data;
  const std::uint16_t kind = Rd<std::uint16_t>(p);
  const std::uint8_t tr = Dense(static_cast<std::uint8_t>(colour), d),
                     tg = Dense(static_cast<std::uint8_t>(colour >> 8), d),
                     tb = Dense(static_cast<std::uint8_t>(colour >> 16), d);
  auto triple = [&](std::uint8_t* bgr) {
    if (tint && bgr[0] == 0 && bgr[1] == 0 && bgr[2] == 0) {
      bgr[0] = tb, bgr[1] = tg, bgr[2] = tr;
      return;
    }
    for (int c = 0; c < 3; ++c) bgr[c] = Dense(bgr[c], d);
  };
  const std::uint32_t width = static_cast<std::uint32_t>(Rd<std::int32_t>(p + 4));
  const std::uint64_t rows = Rows(Rd<std::int32_t>(p + 8));
  const std::uint64_t bpr = Rd<std::uint32_t>(p + 12), table = Rd<std::uint32_t>(p + 16);
  std::uint8_t* pixels = p + kPictureHead + table;
  // Palette kinds change only their table, kind 3 its grey bytes and kind 5 its pixels; the
  // remaining kinds are left alone.
  if (kind <= 2) {
    for (std::uint64_t i = 0; i + 4 <= table; i += 4) triple(p + kPictureHead + i);
  } else if (kind == 3) {
    for (std::uint64_t y = 0; y < rows; ++y)
      for (std::uint64_t x = 0; x < width; ++x) pixels[y * bpr + x] = Dense(pixels[y * bpr + x], d);
  } else if (kind == 5) {
    for (std::uint64_t y = 0; y < rows; ++y)
      for (std::uint64_t x = 0; x < width; ++x) triple(pixels + y * bpr + 3 * x);
  }
}

// Returns 0 when the raster operation ignores the source. Otherwise it compares the first three
// bytes of each group of four: (10, 20, 30) ends the scan with 0x4000.
std::uint32_t ColourClass(const Picture& pic, std::uint8_t rop) {
  if (!(RopInfo(rop) & 0x2) || !pic.Present() || pic.size < kPictureHead) return 0;
  const std::uint64_t groups = std::min<std::uint64_t>(Rd<std::uint32_t>(pic.data + 20) / 4, (pic.size - kPictureHead) / 4);
  bool grey = false, two = false;
  std::uint64_t seen = 0;
  for (std::uint64_t i = 0; i < groups; ++i) {
    const std::uint8_t* g = pic.data + kPictureHead + 4 * i;
    ++seen;
    const bool level = (g[0] == 0 || g[0] == 255) && (g[1] == 0 || g[1] == 255) && (g[2] == 0 || g[2] == 255);
    if (g[0] == g[1] && g[1] == g[2]) grey = true;
    if (level) two = true;
    if (!level && !(g[0] == g[1] && g[1] == g[2])) return 0x4000;
  }
  // One group made only of 0 and 255 outweighs any greys. Without such a group, three groups of
  // (10, 10, 10) give 0x1000 and two give 0x9000.
  if (two) return 0x2000;
  std::uint32_t r = grey ? 0x1000 : 0;
  if (seen <= 2) r |= 0x8000;
  return r;
}

std::uint32_t RopInfo(std::uint8_t rop) {
  // Built once on the first call; the 8-bit index cannot leave its 256 entries.
  static const auto kTable = MakeRopTable();
  return kTable[rop];
}

}  // namespace zel::jc
