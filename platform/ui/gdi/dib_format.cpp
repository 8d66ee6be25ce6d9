/*
 * Translates between DIB memory and the 32-bit pixel words of a Surface. ParseDibHeader checks a
 * header block and turns it into a DibFormat, which the row decoder and encoder then follow
 * without looking at the header again. The GDI-style calls are built on those parts:
 * StretchDIBits, CreateDIBitmap and the pattern brush decode into a temporary surface, GetDIBits
 * encodes rows out of a bitmap, and CreateDIBSection ties a bitmap to memory the caller can write.
 * Sizes are checked before any pixel is read or written, so parsing has to come first.
 */
#include "platform/ui/gdi/dib_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/ui/gdi/dib_section.h"
#include "platform/ui/gdi/raster.h"

namespace zel::ui {
namespace {

// Copies the bytes because header fields and pixels may sit at addresses not aligned for T. The
// value is taken in the host's byte order.
template <class T>
T Read(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Position and width of a mask's bits; false when empty or not contiguous.
bool MaskShape(std::uint32_t mask, int& shift, int& width) {
  if (mask == 0) return false;
  shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  // The bound of 32 keeps the shift defined for masks that reach bit 31. Mask 0x07E0 gives shift 5
  // and width 6; 0x0505 fails because bits remain above its first run.
  width = 0;
  while (shift + width < 32 && ((mask >> (shift + width)) & 1)) ++width;
  return shift + width == 32 || (mask >> (shift + width)) == 0;
}

std::uint32_t Channel(std::uint32_t v, std::uint32_t mask) {
  int shift = 0, width = 0;
  if (!MaskShape(mask, shift, width)) return 0;
  std::uint32_t c = (v & mask) >> shift;
  // A wide channel keeps its top 8 bits.
  if (width >= 8) return c >> (width - 8);
  // Scale a narrow channel to 8 bits by repeating its bits.
  std::uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    // A 5-bit 16 (10000) becomes 1000010000 after two rounds, and dropping the 2 surplus bits
    // gives 132. Full scale, 31, becomes 255, which a plain left shift would miss.
    out = (out << width) | c;
    filled += width;
  }
  return out >> (filled - 8);
}

}  // namespace

// Works on a local format and moves it to `out` at the very end, so a refused header leaves `out`
// untouched. Each read is preceded by a check that info_bytes covers it.
int ParseDibHeader(const void* info_v, std::size_t info_bytes, DibFormat* out) {
  if (info_v == nullptr || out == nullptr) return kDibBadArgument;
  const auto* info = static_cast<const std::uint8_t*>(info_v);
  if (info_bytes < 4) return kDibBadHeader;
  DibFormat f;
  const std::uint32_t size = Read<std::uint32_t>(info);
  if (size != 12 && size != 40 && size != 108 && size != 124) return kDibBadHeader;
  if (info_bytes < size) return kDibBadHeader;
  // 64 bits wide so that negating the most negative 32-bit height cannot overflow.
  std::int64_t width, height;
  unsigned planes;
  std::uint32_t clr_used = 0;
  // The core header has 16-bit unsigned sizes and no compression or colour-count field, so those
  // keep their defaults and the rows are bottom-up.
  if (size == 12) {
    f.core = true;
    width = Read<std::uint16_t>(info + 4);
    height = Read<std::uint16_t>(info + 6);
    planes = Read<std::uint16_t>(info + 8);
    f.bits = Read<std::uint16_t>(info + 10);
  } else {
    width = Read<std::int32_t>(info + 4);
    height = Read<std::int32_t>(info + 8);
    planes = Read<std::uint16_t>(info + 12);
    f.bits = Read<std::uint16_t>(info + 14);
    f.compression = Read<std::uint32_t>(info + 16);
    clr_used = Read<std::uint32_t>(info + 32);
  }
  if (planes != 1) return kDibBadHeader;
  if (f.bits != 1 && f.bits != 4 && f.bits != 8 && f.bits != 16 && f.bits != 24 && f.bits != 32) return kDibBadHeader;
  if (f.compression != BI_RGB && !(f.compression == BI_BITFIELDS && (f.bits == 16 || f.bits == 32)))
    return kDibBadHeader;
  if (height < 0) {
    f.top_down = true;
    height = -height;
  }
  // The upper limit also keeps the later stride and image size products small enough for size_t.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return kDibBadSize;
  f.width = static_cast<int>(width);
  f.height = static_cast<int>(height);

  std::size_t pos = size;
  if (f.compression == BI_BITFIELDS) {
    // After a 40-byte header the three masks follow as extra data and push the colour table back
    // by 12 bytes. Larger headers hold them inside, at offset 40, so the position stays put.
    if (size == 40) {
      if (info_bytes < pos + 12) return kDibBadColorTable;
      for (int i = 0; i < 3; ++i) f.masks[i] = Read<std::uint32_t>(info + pos + 4 * i);
      pos += 12;
    } else {
      for (int i = 0; i < 3; ++i) f.masks[i] = Read<std::uint32_t>(info + 40 + 4 * i);
    }
    // Channel and Pack treat a mask as one run of bits, so a gapped or empty one is refused here.
    for (std::uint32_t m : f.masks) {
      int s, w;
      if (!MaskShape(m, s, w)) return kDibBadHeader;
    }
  } else if (f.bits == 16) {
    // 16-bit BI_RGB means five bits per channel, red highest.
    f.masks[0] = 0x7C00;
    f.masks[1] = 0x03E0;
    f.masks[2] = 0x001F;
  }
  // Colour table: for up to 8 bits, clrUsed entries (at most 2^bits) or
  // 2^bits; above 8 bits, clrUsed entries are skipped.
  std::size_t count = 0;
  if (f.bits <= 8) {
    const std::uint32_t max = 1u << f.bits;
    if (clr_used > max) return kDibBadColorTable;
    // For 4 bits, a count of 0 means 16 entries, 10 means 10, and 20 has already been refused.
    count = clr_used != 0 ? clr_used : max;
    f.used_colors = count;
  } else {
    if (clr_used > 256) return kDibBadColorTable;
    count = clr_used;
  }
  const std::size_t entry = f.core ? 3 : 4;
  // pos cannot exceed info_bytes here, as the header and masks were checked, so the subtraction
  // does not wrap.
  if (info_bytes - pos < count * entry) return kDibBadColorTable;
  if (f.bits <= 8) {
    // Sized for every index the bit count can express, so that a pixel naming an entry the header
    // left out reads black instead of running past the table.
    f.colors.resize(std::size_t{1} << f.bits, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* e = info + pos + i * entry;
      // Entries are stored blue, green, red; a pixel word has red in bits 16 to 23.
      f.colors[i] = (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
  }
  pos += count * entry;
  f.header_bytes = pos;
  // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which round up to 8 words, or
  // 32 bytes.
  f.stride = ((static_cast<std::size_t>(f.width) * f.bits + 31) / 32) * 4;
  f.image_bytes = f.stride * f.height;
  *out = std::move(f);
  return kDibOk;
}

int DecodeDib(const DibFormat& f, const void* bits_v, std::size_t bits_bytes, Surface* out) {
  if (bits_v == nullptr || out == nullptr) return kDibBadArgument;
  // Checked before Create so that short input leaves the caller's surface as it was.
  if (bits_bytes < f.image_bytes) return kDibShortBits;
  if (!out->Create(f.width, f.height)) return kDibNoMemory;
  return DecodeDibInto(f, bits_v, bits_bytes, out);
}

// Repeats the argument and length checks because CreateDIBSection calls it directly, without
// DecodeDib. The surface must already have the format's exact size.
int DecodeDibInto(const DibFormat& f, const void* bits_v, std::size_t bits_bytes, Surface* out) {
  if (bits_v == nullptr || out == nullptr) return kDibBadArgument;
  if (bits_bytes < f.image_bytes) return kDibShortBits;
  if (out->width() != f.width || out->height() != f.height) return kDibBadArgument;
  const auto* bits = static_cast<const std::uint8_t*>(bits_v);
  for (int r = 0; r < f.height; ++r) {
    const std::uint8_t* row = bits + f.stride * r;
    // For a bottom-up DIB of height 3, stored row 0 goes to surface row 2.
    std::uint32_t* dst = out->Row(f.top_down ? r : f.height - 1 - r);
    for (int x = 0; x < f.width; ++x) {
      std::uint32_t p = 0;
      switch (f.bits) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
        case 1: p = f.colors[(row[x / 8] >> (7 - x % 8)) & 1]; break;
        // Even columns are in the high half of the byte.
        case 4: p = f.colors[(row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF]; break;
        case 8: p = f.colors[row[x]]; break;
        case 16: {
          const std::uint32_t v = Read<std::uint16_t>(row + 2 * x);
          p = (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) | Channel(v, f.masks[2]);
          break;
        }
        case 24: p = (std::uint32_t{row[3 * x + 2]} << 16) | (std::uint32_t{row[3 * x + 1]} << 8) | row[3 * x]; break;
        case 32: {
          const std::uint32_t v = Read<std::uint32_t>(row + 4 * x);
          p = f.compression == BI_BITFIELDS
                  ? (Channel(v, f.masks[0]) << 16) | (Channel(v, f.masks[1]) << 8) | Channel(v, f.masks[2])
                  : (v & 0x00FFFFFF);
          break;
        }
      }
      dst[x] = p;
    }
  }
  return kDibOk;
}

int DecodePackedDib(const void* packed, std::size_t bytes, Surface* out) {
  DibFormat f;
  if (int r = ParseDibHeader(packed, bytes, &f); r != kDibOk) return r;
  // Parsing has already proved that header_bytes fits in `bytes`, so the remaining length cannot
  // wrap.
  return DecodeDib(f, static_cast<const std::uint8_t*>(packed) + f.header_bytes, bytes - f.header_bytes, out);
}

namespace {

// An 8-bit channel in a mask's bits: its top bits when the mask is narrower.
std::uint32_t Pack(std::uint32_t c, std::uint32_t mask) {
  int shift = 0, width = 0;
  if (!MaskShape(mask, shift, width)) return 0;
  // The reverse of Channel: 200 in a 5-bit mask becomes 25, and in a 10-bit mask 800.
  const std::uint32_t v = width >= 8 ? c << (width - 8) : c >> (8 - width);
  return (v << shift) & mask;
}

std::uint32_t PackMasked(const DibFormat& f, std::uint32_t p) {
  return Pack((p >> 16) & 0xFF, f.masks[0]) | Pack((p >> 8) & 0xFF, f.masks[1]) | Pack(p & 0xFF, f.masks[2]);
}

// A linear search by squared RGB distance. The strict comparison keeps the lower index on a tie,
// and an exact match ends the search. With no entries to look at the answer is 0.
int NearestColor(const std::vector<std::uint32_t>& colors, std::size_t count, std::uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  int best = 0;
  long best_d = std::numeric_limits<long>::max();
  for (std::size_t i = 0; i < count && i < colors.size(); ++i) {
    const std::uint32_t c = colors[i];
    const long dr = r - static_cast<int>((c >> 16) & 0xFF), dg = g - static_cast<int>((c >> 8) & 0xFF),
               db = b - static_cast<int>(c & 0xFF);
    const long d = dr * dr + dg * dg + db * db;
    if (d < best_d) {
      best_d = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

void EncodeDibRow(const DibFormat& f, const std::uint32_t* pixels, std::uint8_t* row) {
  // The 1-bit and 4-bit cases OR their pixels in, so the row must start at zero; this also clears
  // the padding.
  std::memset(row, 0, f.stride);
  // A row holds few colours, each in many places: the indexes found are
  // kept by colour (a word's low bits pick its slot).
  constexpr std::size_t kSlots = 64;
  std::uint32_t slot_pixel[kSlots];
  int slot_index[kSlots];
  // -1 marks an empty slot and is tested before slot_pixel, which starts uninitialised. Deeper
  // formats never call index(), so they skip the fill.
  if (f.bits <= 8) std::fill(slot_index, slot_index + kSlots, -1);
  auto index = [&](std::uint32_t p) {
    // The top byte is dropped so that equal colours share a cached result whatever it holds.
    p &= 0x00FFFFFF;
    // Different colours can share a slot: 0x000000 and 0x010100 both land in slot 0. The stored
    // pixel is therefore compared too, and a mismatch searches again and replaces the entry.
    const std::size_t k = (p ^ p >> 8 ^ p >> 16) % kSlots;
    if (slot_index[k] < 0 || slot_pixel[k] != p) {
      slot_pixel[k] = p;
      slot_index[k] = NearestColor(f.colors, f.used_colors, p);
    }
    return slot_index[k];
  };
  for (int x = 0; x < f.width; ++x) {
    const std::uint32_t p = pixels[x];
    switch (f.bits) {
      case 1:
        // A 1-bit table has at most two used entries, so the index is the bit itself; x = 10 sets
        // 0x20 in byte 1.
        if (index(p)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        break;
      case 4: row[x / 2] |= static_cast<std::uint8_t>(index(p) << (x % 2 ? 0 : 4)); break;
      case 8: row[x] = static_cast<std::uint8_t>(index(p)); break;
      case 16: {
        const auto v = static_cast<std::uint16_t>(PackMasked(f, p));
        std::memcpy(row + 2 * x, &v, 2);
        break;
      }
      case 24:
        row[3 * x] = p & 0xFF;
        row[3 * x + 1] = (p >> 8) & 0xFF;
        row[3 * x + 2] = (p >> 16) & 0xFF;
        break;
      case 32: {
        const std::uint32_t v = f.compression == BI_BITFIELDS ? PackMasked(f, p) : (p & 0x00FFFFFF);
        std::memcpy(row + 4 * x, &v, 4);
        break;
      }
    }
  }
}

const std::vector<RGBQUAD>& StandardPalette256() {
  static const std::vector<RGBQUAD> pal = [] {
    std::vector<RGBQUAD> p;
    // Blue varies fastest, which gives the 36 r + 6 g + b order: r = 1, g = 2, b = 3 is entry 51,
    // with red 51, green 102 and blue 153.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          p.push_back(RGBQUAD{static_cast<std::uint8_t>(51 * b), static_cast<std::uint8_t>(51 * g),
                              static_cast<std::uint8_t>(51 * r), 0});
    for (int k = 0; k < 40; ++k) {
      // Adding 19 rounds to nearest: k = 1 gives 7, and the ends come out as exactly 0 and 255.
      const auto v = static_cast<std::uint8_t>((k * 255 + 19) / 39);
      p.push_back(RGBQUAD{v, v, v, 0});
    }
    return p;
  }();
  return pal;
}


// Decodes the whole DIB into a temporary bitmap, selects that into a memory DC and lets StretchBlt
// scale and combine it. The decoded surface is top-down, so a bottom-up source rectangle is turned
// over: with height 100, ys 10 and hs 20, it starts at surface row 70.
int StretchDIBits(HDC hdc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  std::size_t bits_bytes, const BITMAPINFO* info, std::size_t info_bytes, UINT usage, DWORD rop) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || usage != DIB_RGB_COLORS) return 0;
  DibFormat f;
  if (ParseDibHeader(info, info_bytes, &f) != kDibOk) return 0;
  Surface src;
  if (DecodeDib(f, bits, bits_bytes, &src) != kDibOk) return 0;
  // Source rows counted from the bottom for bottom-up DIBs.
  const int top = f.top_down ? ys : f.height - (ys + hs);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = BitmapFromSurface(std::move(src));
  if (mem == nullptr || bm == nullptr) {
    DeleteDC(mem);
    DeleteObject(bm);
    return 0;
  }
  HGDIOBJ old = SelectObject(mem, bm);
  const BOOL ok = StretchBlt(dc, xd, yd, wd, hd, mem, xs, top, ws, hs, rop);
  // Putting the old bitmap back returns bm's selection count to zero before it is deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  // Counts the source lines asked for, not the destination lines they were scaled to.
  return ok ? std::abs(hs) : 0;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, std::size_t bits_bytes, BITMAPINFO* info,
              std::size_t info_bytes, UINT usage) {
  HDC dc = AsDC(hdc);
  HBITMAP bm = AsBitmap(bitmap);
  if (dc == nullptr || bm == nullptr || info == nullptr || info_bytes < sizeof(BITMAPINFOHEADER) ||
      usage != DIB_RGB_COLORS)
    return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize != sizeof(BITMAPINFOHEADER)) return 0;
  DibSync sync(bm);
  const Surface& s = bm->surface;
  // The header is input as well as output: its bit count chooses the format, with 0 taken as 32,
  // and the sign of its height chooses the row order. Both are read before the fields are
  // overwritten.
  const int bpp = h.biBitCount == 0 ? 32 : h.biBitCount;
  if (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) return 0;
  const bool top_down = h.biHeight < 0;
  h.biWidth = s.width();
  h.biHeight = top_down ? -s.height() : s.height();
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bpp);
  h.biCompression = BI_RGB;
  const std::size_t stride = ((static_cast<std::size_t>(s.width()) * bpp + 31) / 32) * 4;
  h.biSizeImage = static_cast<std::uint32_t>(stride * s.height());
  // The fixed colour table.
  const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const RGBQUAD* table = bpp == 1 ? bw : (bpp == 8 ? StandardPalette256().data() : nullptr);
  const int count = bpp == 1 ? 2 : (bpp == 8 ? 256 : 0);
  if (count > 0) {
    // The caller's block must have room for the table behind the header: 2 entries for 1 bit, 256
    // for 8 bits.
    if (info_bytes < sizeof(BITMAPINFOHEADER) + count * sizeof(RGBQUAD)) return 0;
    h.biClrUsed = static_cast<std::uint32_t>(count);
    h.biClrImportant = 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(info) + sizeof(BITMAPINFOHEADER), table, count * sizeof(RGBQUAD));
  } else {
    h.biClrUsed = 0;
  }
  // A query ends here, with the header and any colour table filled in.
  if (bits == nullptr) return s.height();
  if (start >= static_cast<UINT>(s.height())) return 0;
  // start is below the height by now, so the subtraction cannot wrap. With height 100, start 90
  // and 20 lines asked for, 10 are written.
  const UINT n = std::min<UINT>(lines, static_cast<UINT>(s.height()) - start);
  if (bits_bytes < stride * n) return 0;
  // Filled by hand with the fields EncodeDibRow reads for these depths. Compression keeps its
  // BI_RGB default, so the masks are not consulted.
  DibFormat f;
  f.width = s.width();
  f.height = s.height();
  f.bits = bpp;
  f.stride = stride;
  for (int i = 0; i < count; ++i)
    f.colors.push_back((std::uint32_t{table[i].rgbRed} << 16) | (std::uint32_t{table[i].rgbGreen} << 8) |
                       table[i].rgbBlue);
  f.used_colors = f.colors.size();
  auto* out = static_cast<std::uint8_t*>(bits);
  for (UINT k = 0; k < n; ++k) {
    const UINT line = start + k;  // DIB row order
    EncodeDibRow(f, s.Row(top_down ? static_cast<int>(line) : s.height() - 1 - static_cast<int>(line)),
                 out + stride * k);
  }
  return static_cast<int>(n);
}

// Takes over the surface's contents by moving them into a new bitmap.
HBITMAP BitmapFromSurface(Surface&& surface) {
  auto b = std::make_unique<Bitmap>();
  b->surface = std::move(surface);
  return Adopt(std::move(b));
}

// Two headers are in play: `header` sets the bitmap's size, while `info` describes the bits and is
// read only when CBM_INIT is set. Any failure while drawing the bits in deletes the new bitmap.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, std::size_t bits_bytes,
                       const BITMAPINFO* info, std::size_t info_bytes, UINT usage) {
  HDC dc = AsDC(hdc);
  if (dc == nullptr || header == nullptr) return nullptr;
  std::int64_t width, height;
  if (header->biSize == sizeof(BITMAPCOREHEADER)) {
    const auto* core = reinterpret_cast<const BITMAPCOREHEADER*>(header);
    width = core->bcWidth;
    height = core->bcHeight;
  } else if (header->biSize >= sizeof(BITMAPINFOHEADER)) {
    width = header->biWidth;
    height = header->biHeight;
    // Only the size matters here; row order is taken from `info` when the bits are decoded.
    if (height < 0) height = -height;
  } else {
    return nullptr;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  Surface s;
  if (!s.Create(static_cast<int>(width), static_cast<int>(height))) return nullptr;
  HBITMAP bm = BitmapFromSurface(std::move(s));
  if (bm == nullptr) return nullptr;
  if (init & CBM_INIT) {
    if (usage != DIB_RGB_COLORS) {
      DeleteObject(bm);
      return nullptr;
    }
    DibFormat f;
    Surface decoded;
    if (ParseDibHeader(info, info_bytes, &f) != kDibOk || DecodeDib(f, bits, bits_bytes, &decoded) != kDibOk) {
      DeleteObject(bm);
      return nullptr;
    }
    // The two sizes may differ, so just the shared top-left part is copied: a 32 x 48 DIB covers
    // that corner of a 64 x 64 bitmap.
    for (int y = 0; y < std::min(bm->surface.height(), decoded.height()); ++y)
      std::copy_n(decoded.Row(y), std::min(bm->surface.width(), decoded.width()), bm->surface.Row(y));
  }
  return bm;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, std::size_t info_bytes, UINT usage, void** bits) {
  // Cleared first so that every failure below leaves the caller with a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (usage != DIB_RGB_COLORS) return nullptr;
  auto f = std::make_shared<DibFormat>();
  if (ParseDibHeader(info, info_bytes, f.get()) != kDibOk) return nullptr;
  auto b = std::make_unique<Bitmap>();
  b->dib_section = true;
  // In this format DIB pixels and surface words have the same layout, so the surface's own memory
  // can be handed out. Its rows are then created in the DIB's order. Other formats get a separate
  // byte buffer and keep the DibFormat needed to convert it.
  const bool own_words = f->bits == 32 && f->compression == BI_RGB;
  if (!b->surface.Create(f->width, f->height, false, !f->top_down)) return nullptr;
  if (!own_words) {
    try {
      b->dib_bits.assign(f->image_bytes, 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    // f is empty after this move, so the format is read through the bitmap from here on.
    b->dib_format = std::move(f);
    // Zeroed bytes need not mean black: with a colour table they name entry 0. Decoding them makes
    // the surface agree with the memory from the start.
    DecodeDibInto(*b->dib_format, b->dib_bits.data(), b->dib_bits.size(), &b->surface);
  }
  HBITMAP bm = Adopt(std::move(b));
  // The pointer is taken from bm because b gave up the bitmap to Adopt. A bitmap without
  // dib_format is one that shares its surface memory.
  if (bits != nullptr && bm != nullptr)
    *bits = bm->dib_format ? static_cast<void*>(bm->dib_bits.data()) : static_cast<void*>(bm->surface.data());
  return bm;
}

// The pattern is decoded into a surface the brush owns, so the packed DIB is not needed after the
// call.
HBRUSH CreateDIBPatternBrushPt(const void* packed_dib, std::size_t bytes, UINT usage) {
  if (usage != DIB_RGB_COLORS) return nullptr;
  Surface s;
  if (DecodePackedDib(packed_dib, bytes, &s) != kDibOk) return nullptr;
  auto b = std::make_unique<Brush>();
  b->style = Brush::Style::kPattern;
  b->pattern = std::move(s);
  return Adopt(std::move(b));
}

}  // namespace zel::ui
