#include "maintenance/uikit/dib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "maintenance/uikit/errors.h"
#include "platform/text.h"

namespace zel::uikit {
namespace {

using ui::BITMAPINFOHEADER;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}
std::int32_t Le32s(const std::uint8_t* p) { return static_cast<std::int32_t>(Le32(p)); }
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

long long FileLength(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long long n = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return n;
}

int StrideOf(int bits, int width) { return static_cast<int>((static_cast<long long>(bits) * width + 31) / 32 * 4); }

template <class T>
void Allocate(std::vector<T>& v, std::size_t n, T fill) {
  try {
    v.assign(n, fill);
  } catch (const std::bad_alloc&) {
    throw InsufficientMemory();
  } catch (const std::length_error&) {
    throw InsufficientMemory();
  }
}

}  // namespace

int Dib::Width() const { return info_.empty() ? 0 : Info()->bmiHeader.biWidth; }
int Dib::Height() const { return info_.empty() ? 0 : Info()->bmiHeader.biHeight; }
int Dib::BitCount() const { return info_.empty() ? 0 : Info()->bmiHeader.biBitCount; }
const BITMAPINFO* Dib::Info() const {
  return info_.empty() ? nullptr : reinterpret_cast<const BITMAPINFO*>(info_.data());
}

void Dib::Create(int width, int height, int bit_count) {
  if (width < 0 || height < 0 || width > kMaxDibSide || height > kMaxDibSide || bit_count <= 0 || bit_count > 32)
    throw SystemError();
  const int stride = StrideOf(bit_count, width);
  std::vector<std::uint8_t> info, bits;
  const std::size_t table = bit_count == 8 ? 256 * 4 : 0;
  Allocate(info, sizeof(BITMAPINFOHEADER) + table, std::uint8_t{0});
  Allocate(bits, static_cast<std::size_t>(stride) * height, std::uint8_t{0xFF});
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<std::uint16_t>(bit_count);
  h.biCompression = ui::BI_RGB;
  h.biSizeImage = static_cast<std::uint32_t>(stride) * height;
  std::memcpy(info.data(), &h, sizeof h);
  for (std::size_t i = 0; i < table / 4; ++i) {
    std::uint8_t* e = info.data() + sizeof h + 4 * i;
    e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
  }
  info_ = std::move(info);
  bits_ = std::move(bits);
  stride_ = stride;
}

void Dib::LoadBmp(const std::u16string& path) {
  File f(std::fopen(ToUtf8(path).c_str(), "rb"));
  if (!f) throw FileNotFound();
  const long long length = FileLength(f.get());
  if (length < 0) throw FileBroken();
  std::uint8_t fh[14];
  if (std::fread(fh, 1, sizeof fh, f.get()) != sizeof fh) throw FileBroken();
  if (Le16(fh) != 0x4D42) throw UnknownFormat();
  const std::uint32_t off_bits = Le32(fh + 10);
  if (off_bits < 14 + sizeof(BITMAPINFOHEADER)) throw UnknownFormat();
  if (off_bits > static_cast<unsigned long long>(length)) throw FileBroken();
  // The header is checked before the rest is read or allocated.
  std::uint8_t hb[sizeof(BITMAPINFOHEADER)];
  if (std::fread(hb, 1, sizeof hb, f.get()) != sizeof hb) throw FileBroken();
  const std::uint32_t header_size = Le32(hb);
  const std::int32_t width = Le32s(hb + 4), height = Le32s(hb + 8);
  const int bits = Le16(hb + 14);
  const std::uint32_t used = Le32(hb + 32);
  if (header_size < sizeof(BITMAPINFOHEADER) || header_size > off_bits - 14) throw UnknownFormat();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw UnknownFormat();
  if (width <= 0 || width > kMaxDibSide || height < 0 || height > kMaxDibSide) throw UnknownFormat();
  if (bits <= 8) {
    const std::uint64_t entries = used == 0 ? (1u << bits) : used;
    if (used > (1u << bits) || header_size + entries * 4 > off_bits - 14) throw UnknownFormat();
  }
  const int stride = StrideOf(bits, width);
  const std::uint64_t image = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
  if (off_bits + image > static_cast<unsigned long long>(length)) throw FileBroken();
  std::vector<std::uint8_t> info, data;
  Allocate(info, off_bits - 14, std::uint8_t{0});
  Allocate(data, static_cast<std::size_t>(image), std::uint8_t{0});
  std::memcpy(info.data(), hb, sizeof hb);
  const std::size_t rest = info.size() - sizeof hb;
  if (std::fread(info.data() + sizeof hb, 1, rest, f.get()) != rest) throw FileBroken();
  if (std::fread(data.data(), 1, data.size(), f.get()) != data.size()) throw FileBroken();
  info_ = std::move(info);
  bits_ = std::move(data);
  stride_ = stride;
}

std::uint8_t* Dib::GetRow(int row) {
  if (row < 0 || row >= Height()) throw LogicalError();
  return bits_.data() + static_cast<std::size_t>(row) * stride_;
}

const std::uint8_t* Dib::GetRow(int row) const { return const_cast<Dib*>(this)->GetRow(row); }

COLORREF Dib::GetPixel(int x, int row) const {
  if (x < 0 || x >= Width() || row < 0 || row >= Height()) return 0;
  const std::uint8_t* r = bits_.data() + static_cast<std::size_t>(row) * stride_;
  switch (BitCount()) {
    case 8: {
      const auto& h = Info()->bmiHeader;
      const std::size_t index = r[x];
      const std::size_t offset = h.biSize + index * 4;
      if (offset + 4 > info_.size()) return 0;
      const std::uint8_t* e = info_.data() + offset;
      return ui::RGB(e[2], e[1], e[0]);
    }
    case 24: {
      const std::uint8_t* p = r + static_cast<std::size_t>(x) * 3;
      return ui::RGB(p[2], p[1], p[0]);
    }
    default:
      return 0;
  }
}

BOOL Dib::CopyRect(int x, int y, int width, int height, const Dib& source, int xs, int ys) {
  if (BitCount() != source.BitCount()) return FALSE;
  // Cut to both bitmaps, on every side.
  if (x < 0) { width += x; xs -= x; x = 0; }
  if (xs < 0) { width += xs; x -= xs; xs = 0; }
  if (y < 0) { height += y; ys -= y; y = 0; }
  if (ys < 0) { height += ys; y -= ys; ys = 0; }
  width = std::min({width, Width() - x, source.Width() - xs});
  height = std::min({height, Height() - y, source.Height() - ys});
  if (width <= 0 || height <= 0) return TRUE;
  const int bits = BitCount();
  const std::size_t bytes = static_cast<std::size_t>(width) * bits / 8;
  const std::size_t dx = static_cast<std::size_t>(x) * bits / 8, sx = static_cast<std::size_t>(xs) * bits / 8;
  for (int i = 0; i < height; ++i) {
    std::uint8_t* d = bits_.data() + static_cast<std::size_t>(Height() - y - i - 1) * stride_ + dx;
    const std::uint8_t* s =
        source.bits_.data() + static_cast<std::size_t>(source.Height() - ys - i - 1) * source.stride_ + sx;
    std::memmove(d, s, bytes);
  }
  return TRUE;
}

void CutSlices(int size, int* middle, int* far) {
  size = std::max(size, 0);
  *far = std::clamp(*far, 0, size);
  *middle = std::clamp(*middle, 0, size - *far);
}

BOOL Dib::NineSlice(int W, int H, int MW, int RW, int MH, int BH) {
  try {
    const int w = Width(), h = Height();
    CutSlices(w, &MW, &RW);
    CutSlices(h, &MH, &BH);
    const int L = w - MW - RW, T = h - MH - BH;
    Dib out;
    out.Create(W, H, BitCount());
    if (BitCount() == 8) {  // keeps the colour table
      const std::size_t from = Info()->bmiHeader.biSize;
      const std::size_t n = std::min<std::size_t>(info_.size() - from, out.info_.size() - sizeof(BITMAPINFOHEADER));
      std::memcpy(out.info_.data() + sizeof(BITMAPINFOHEADER), info_.data() + from, n);
    }
    // One band of rows: left, repeated middle, right.
    auto band = [&](int dy, int sy, int bh) {
      out.CopyRect(0, dy, L, bh, *this, 0, sy);
      if (MW != 0) {
        int x = L;
        for (; (W - RW) - x >= MW; x += MW) out.CopyRect(x, dy, MW, bh, *this, L, sy);
        if ((W - RW) - x > 0) out.CopyRect(x, dy, (W - RW) - x, bh, *this, L, sy);
      }
      if (RW != 0) out.CopyRect(W - RW, dy, RW, bh, *this, L + MW, sy);
    };
    band(0, 0, T);
    band(H - BH, T + MH, BH);
    if (T < H - BH) {
      band(T, T, std::min(MH, H - BH - T));
      if (MH != 0) {
        const int copies = (H - h) / MH;
        int y = T + MH;
        for (int k = 0; k < copies; ++k, y += MH) out.CopyRect(0, y, W, MH, out, 0, T);
        if (H - BH - y > 0) out.CopyRect(0, y, W, H - BH - y, out, 0, T);
      }
    }
    *this = std::move(out);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

ui::HRGN CreateRegionFromDib(const Dib& dib, COLORREF transparent) {
  ui::RegionBuilder builder;
  const int w = dib.Width(), h = dib.Height();
  for (int y = 0; y < h; ++y) {
    const int row = h - 1 - y;
    int x = 0;
    while (x < w) {
      while (x < w && dib.GetPixel(x, row) == transparent) ++x;
      const int start = x;
      while (x < w && dib.GetPixel(x, row) != transparent) ++x;
      if (x > start) builder.AddRun(y, start, x);
    }
  }
  ui::HRGN rgn = ui::CreateRgnFromData(builder.Finish());
  if (rgn == nullptr) throw SystemError();
  return rgn;
}

}  // namespace zel::uikit
