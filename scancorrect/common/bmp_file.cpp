/*
 * Holds one uncompressed 8-bit grey or 24-bit BMP as a single block, headers first, and builds new
 * pictures from it. The block comes either from the heap (CreateImage) or from a file mapped
 * through the CMMF base (OpenImage); mapped_ records which, so that CloseImage releases it the
 * right way. An object takes a new picture only while file_header_ is null, so CloseImage must
 * come between two uses. Pixel access goes by rows counted from the top, although the rows are
 * stored bottom-up. Cut-outs, averages, turns, rotations and resizings return a separate heap
 * image that the caller deletes, or null on failure.
 */
#include "scancorrect/common/bmp_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "platform/byte_view.h"

namespace scancorrect {

namespace {

// Limit for folder and name joined, without the terminating zero; OpenImage refuses a longer path.
constexpr std::size_t kMaxPath = 255;
// 14 bytes of file header plus 40 of information header. It holds just for blocks laid out by
// CreateImage; OpenImage derives the palette position from the header size in the file.
constexpr std::uint32_t kPaletteOffset = 54;

// Row stride in bytes, padded to 4, computed in 64 bits.
std::uint64_t Stride(std::uint64_t width, std::uint64_t bytes_per_pixel) {
  // Adding 3 and clearing the two low bits rounds up to a multiple of 4: five grey pixels give 5 +
  // 3 = 8, so 8 bytes; five colour pixels give 15 + 3 = 18, so 16 bytes.
  return (width * bytes_per_pixel + 3) & ~std::uint64_t{3};
}

// Writable start of row y counted from the top. The next row down lies one stride lower in memory,
// so a pointer must not simply be advanced from row to row.
std::uint8_t* RowOf(const CBmpFile& img, std::uint32_t y) { return img.GetPixelAddress(0, y); }

// Four doubles, each operation done lane by lane in IEEE double.
typedef double V4 __attribute__((vector_size(32)));

// Byte values as doubles, looked up instead of converted per pixel.
constexpr auto kByteValue = [] {
  std::array<double, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = i;
  return t;
}();

// Bilinear resizing of the pixels X < count of a row whose four neighbours
// all lie inside, four at a time; the count done. Lane by lane the same
// double operations, in the same order, as one pixel at a time.
__attribute__((target_clones("avx2", "default"))) std::uint32_t ScaleInnerRow(
    const std::uint8_t* r0, const std::uint8_t* r1, std::uint8_t* dst, const std::uint32_t* ixs,
    const double* axs, const double* wxs, std::uint32_t count, double by, double wy) {
  // by is 1 - wy, the weight of the upper row r0, and wy that of the lower row r1. The caller
  // guarantees ixs[X] + 1 is a valid column for each X below count, as nothing is checked here.
  const V4 byv = {by, by, by, by}, wyv = {wy, wy, wy, wy};
  std::uint32_t X = 0;
  for (; X + 4 <= count; X += 4) {
    const std::uint32_t i0 = ixs[X], i1 = ixs[X + 1], i2 = ixs[X + 2], i3 = ixs[X + 3];
    V4 ax, wx;
    // Copied with memcpy because the arrays come from std::vector<double>, which does not promise
    // the 32-byte alignment that a direct V4 load would assume.
    std::memcpy(&ax, axs + X, sizeof ax);
    std::memcpy(&wx, wxs + X, sizeof wx);
    const V4 p00 = {kByteValue[r0[i0]], kByteValue[r0[i1]], kByteValue[r0[i2]], kByteValue[r0[i3]]};
    const V4 p10 = {kByteValue[r0[i0 + 1]], kByteValue[r0[i1 + 1]], kByteValue[r0[i2 + 1]], kByteValue[r0[i3 + 1]]};
    const V4 p01 = {kByteValue[r1[i0]], kByteValue[r1[i1]], kByteValue[r1[i2]], kByteValue[r1[i3]]};
    const V4 p11 = {kByteValue[r1[i0 + 1]], kByteValue[r1[i1 + 1]], kByteValue[r1[i2 + 1]], kByteValue[r1[i3 + 1]]};
    const V4 w00 = ax * byv, w10 = wx * byv, w01 = ax * wyv, w11 = wx * wyv;
    const V4 sum = w00 + w10 + w01 + w11;
    // The order of the products and additions must match the one-pixel loop in CreateScaleImage.
    // Floating-point sums depend on their order, and a difference could change the truncated level
    // where the two loops meet.
    V4 v = w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11;
    // Dividing by exactly 1 changes no bit, and most weight sums are 1.
    if (!(sum[0] == 1 && sum[1] == 1 && sum[2] == 1 && sum[3] == 1)) v /= sum;
    // v < 256, so truncation alone gives 255 for every v >= 255.
    for (int k = 0; k < 4; ++k) dst[X + k] = static_cast<std::uint8_t>(static_cast<int>(v[k]));
  }
  // Up to three pixels before count are left over; the caller goes on from the returned index.
  return X;
}

// Four 32-bit integers.
typedef std::int32_t V4i __attribute__((vector_size(16)));

// Bilinear turning of the pixels [X, end) of an output row whose source
// points (xs[X] - sdy, ys[X] + cdy) all lie inside with their right and
// lower neighbours (their integer parts below 2^31), four at a time; the
// pixel reached. Lane by lane the same double operations, in the same
// order, as one pixel at a time. Row iy of the source starts at
// top - iy * stride.
__attribute__((target_clones("avx2", "default"))) std::uint32_t RotateInnerRow(
    const std::uint8_t* top, std::size_t stride, std::uint8_t* dst, const double* xs, const double* ys,
    std::uint32_t X, std::uint32_t end, double sdy, double cdy) {
  const V4 sdyv = {sdy, sdy, sdy, sdy}, cdyv = {cdy, cdy, cdy, cdy};
  const V4 one = {1, 1, 1, 1}, half = {0.5, 0.5, 0.5, 0.5};
  // X starts at the caller's first inside pixel, not at 0, so the groups of four need not line up
  // with multiples of four in the row.
  for (; X + 4 <= end; X += 4) {
    V4 xv, yv;
    std::memcpy(&xv, xs + X, sizeof xv);
    std::memcpy(&yv, ys + X, sizeof yv);
    const V4 fx = xv - sdyv, fy = yv + cdyv;
    // Both at least 0: truncation is the integer part.
    const V4i ix = __builtin_convertvector(fx, V4i), iy = __builtin_convertvector(fy, V4i);
    // The upper neighbours' rows; the lower ones lie a stride below.
    const std::uint8_t* a = top - static_cast<std::size_t>(iy[0]) * stride + ix[0];
    const std::uint8_t* b = top - static_cast<std::size_t>(iy[1]) * stride + ix[1];
    const std::uint8_t* c = top - static_cast<std::size_t>(iy[2]) * stride + ix[2];
    const std::uint8_t* d = top - static_cast<std::size_t>(iy[3]) * stride + ix[3];
    const V4 p00 = {kByteValue[a[0]], kByteValue[b[0]], kByteValue[c[0]], kByteValue[d[0]]};
    const V4 p10 = {kByteValue[a[1]], kByteValue[b[1]], kByteValue[c[1]], kByteValue[d[1]]};
    // Rows are stored bottom-up, so the lower neighbour's row is reached by subtracting a stride.
    // The upper pixels have to be read before the pointers move.
    a -= stride;
    b -= stride;
    c -= stride;
    d -= stride;
    const V4 p01 = {kByteValue[a[0]], kByteValue[b[0]], kByteValue[c[0]], kByteValue[d[0]]};
    const V4 p11 = {kByteValue[a[1]], kByteValue[b[1]], kByteValue[c[1]], kByteValue[d[1]]};
    // The fractions are the weights of the right and lower neighbours. With wx 0.25, wy 0.5, left
    // pixels 100 and right pixels 200, v becomes 125.
    const V4 wx = fx - __builtin_convertvector(ix, V4), wy = fy - __builtin_convertvector(iy, V4);
    const V4 v = (one - wy) * (one - wx) * p00 + (one - wy) * wx * p10 + wy * (one - wx) * p01 + wx * wy * p11;
    // Adding a half before truncation rounds to the nearest level. The weights are fractions that
    // sum to 1 up to rounding, so a level stays within 0 to 255.
    const V4i level = __builtin_convertvector(v + half, V4i);
    // Gathered in a register and stored at once.
    const std::uint32_t packed = static_cast<std::uint32_t>(level[0] & 0xFF) |
                                 static_cast<std::uint32_t>(level[1] & 0xFF) << 8 |
                                 static_cast<std::uint32_t>(level[2] & 0xFF) << 16 |
                                 static_cast<std::uint32_t>(level[3] & 0xFF) << 24;
    // packed holds the first pixel in its low byte, which is the memory order of a little-endian
    // machine; elsewhere the bytes are stored explicitly in that order.
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(dst + X, &packed, sizeof packed);
    else
      zel::StoreLe32(dst + X, packed);
  }
  return X;
}

}  // namespace

// On an object without an image CloseImage just returns kBmpInvalid, so no state check is needed
// here.
CBmpFile::~CBmpFile() { CloseImage(); }

// The getters read the header bytes in the block itself, so no separate copy of the dimensions has
// to be kept in step. Without an image they give 0.
std::uint32_t CBmpFile::GetWidth() const { return info_header_ ? zel::LoadLe32(info_header_ + 4) : 0; }
std::int32_t CBmpFile::GetHeight() const {
  return info_header_ ? static_cast<std::int32_t>(zel::LoadLe32(info_header_ + 8)) : 0;
}
// 8 bits give 1 and 24 bits give 3, the two depths that CreateImage and OpenImage accept.
std::uint32_t CBmpFile::GetBytesPerPixel() const { return info_header_ ? zel::LoadLe16(info_header_ + 14) / 8 : 0; }
std::uint32_t CBmpFile::GetLineBytes() const {
  return info_header_ ? static_cast<std::uint32_t>(Stride(GetWidth(), GetBytesPerPixel())) : 0;
}
int CBmpFile::IsColor() const { return info_header_ && zel::LoadLe16(info_header_ + 14) == 24 ? 1 : 0; }

// Row y from the top is row height - 1 - y in memory: in a picture 4 rows high, y = 0 is the last
// stored row and y = 3 the first. Only a missing image is caught; x and y must be inside, since a
// y at or beyond the height wraps to a huge row number.
std::uint8_t* CBmpFile::GetPixelAddress(std::uint32_t x, std::uint32_t y) const {
  if (pixels_ == nullptr) return nullptr;
  const std::uint64_t row = static_cast<std::uint64_t>(static_cast<std::uint32_t>(GetHeight()) - 1 - y);
  return pixels_ + row * GetLineBytes() + static_cast<std::uint64_t>(x) * GetBytesPerPixel();
}

const std::uint8_t* CBmpFile::Row(std::uint32_t y) const { return GetPixelAddress(0, y); }

CBmpFile* CBmpFile::NewImage() const { return new (std::nothrow) CBmpFile; }

// Gives a black picture with a grey-ramp palette, owned by the caller. A failed CreateImage and a
// failed allocation both end in null, so callers have one test to make.
CBmpFile* CBmpFile::NewGrey(std::uint32_t width, std::uint32_t height) const {
  CBmpFile* p = NewImage();
  if (p == nullptr) return nullptr;
  if (p->CreateImage(width, height, 0) != kBmpOk) {
    delete p;
    return nullptr;
  }
  return p;
}

// ---- file and memory ----

int CBmpFile::CreateImage(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
  // An object that already holds an image is refused rather than replaced, which would leak its
  // block or mapping.
  if (width == 0 || height == 0 || colour > 1 || file_header_ != nullptr) return kBmpInvalid;
  // The height field is signed and a positive value means bottom-up rows, so a larger number would
  // read back as negative.
  if (height > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return kBmpInvalid;
  const std::uint32_t bpp = colour == 0 ? 1 : 3;
  const std::uint32_t entries = colour == 0 ? 256 : 0;
  // For a grey picture of 5 x 2, headers of 54 bytes and a palette of 1024 put the pixels at 1078;
  // two rows of 8 bytes make a total of 1094.
  const std::uint64_t offset = kBmpHeadersSize + 4ull * entries;
  const std::uint64_t total = offset + Stride(width, bpp) * height;
  // The file-size field holds 32 bits: a larger picture cannot be had.
  if (total > std::numeric_limits<std::uint32_t>::max()) return kBmpNoMemory;
  // The zero fill matters: it makes the pixels black, clears row padding and the palette's
  // reserved bytes, and leaves the unset header fields at 0. Compression 0 means uncompressed, and
  // 0 colours used is read by OpenImage as 256 entries.
  auto* block = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(total), 1));
  if (block == nullptr) return kBmpNoMemory;
  block[0] = 'B';
  block[1] = 'M';
  zel::StoreLe32(block + 2, static_cast<std::uint32_t>(total));
  zel::StoreLe32(block + 10, static_cast<std::uint32_t>(offset));
  std::uint8_t* info = block + kBmpFileHeaderSize;
  zel::StoreLe32(info + 0, 40);
  zel::StoreLe32(info + 4, width);
  zel::StoreLe32(info + 8, height);
  zel::StoreLe16(info + 12, 1);
  zel::StoreLe16(info + 14, bpp * 8);
  zel::StoreLe32(info + 24, 1000);
  zel::StoreLe32(info + 28, 1000);
  // Entry i is grey level i, so a pixel byte is directly its brightness. OpenImage recognises this
  // ramp and can then use a saved picture straight from the mapping.
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint8_t* e = block + kPaletteOffset + 4 * i;
    e[0] = e[1] = e[2] = static_cast<std::uint8_t>(i);
  }
  // The members are set only after everything that can fail, so a refused call leaves the object
  // empty and usable for another attempt.
  file_header_ = block;
  info_header_ = info;
  palette_ = entries ? block + kPaletteOffset : nullptr;
  palette_entries_ = entries;
  pixels_ = block + offset;
  block_size_ = static_cast<std::size_t>(total);
  mapped_ = false;
  return kBmpOk;
}

// The grey level of a palette entry (blue, green, red, reserved).
static std::uint8_t PaletteGrey(const std::uint8_t* e) {
  // The weights add up to 1000 and the 500 rounds to nearest: pure red gives (299 * 255 + 500) /
  // 1000 = 76, and white gives exactly 255.
  return static_cast<std::uint8_t>((114u * e[0] + 587u * e[1] + 299u * e[2] + 500u) / 1000u);
}

// The two strings are joined as they are, with no separator put between them, so folder has to end
// with its own slash. On success the image either points into the mapping or is a heap copy with
// the palette applied.
int CBmpFile::OpenImage(const char* folder, const char* name) {
  if (file_header_ != nullptr || folder == nullptr || name == nullptr) return kBmpInvalid;
  std::string path = std::string(folder) + name;
  if (path.size() > kMaxPath) return kBmpInvalid;
  SetOpenMode(kOpenExisting);
  SetMapSize(0);
  if (CMMF::Open(path.c_str()) != 0) return kBmpNoMemory;
  auto* block = static_cast<std::uint8_t*>(View());
  const std::size_t size = Size();
  // Headers, bit count, palette and rows are checked against the mapped
  // length before a pixel is addressed; the signature must be "BM".
  auto refuse = [this] {
    // The mapping is closed directly because file_header_ is still null at this stage, and
    // CloseImage would return without releasing anything.
    CMMF::Close();
    return kBmpInvalid;
  };
  // The size test has to come first: it is what makes the signature bytes and the first header
  // fields readable.
  if (size < kBmpHeadersSize || block[0] != 'B' || block[1] != 'M') return refuse();
  const std::uint8_t* info = block + kBmpFileHeaderSize;
  // The information header of 40 bytes and its V4 (108) and V5 (124)
  // extensions share their first 40 bytes; the palette follows the header.
  const std::uint32_t header_size = zel::LoadLe32(info + 0);
  if (header_size != 40 && header_size != 108 && header_size != 124) return refuse();
  const std::uint64_t palette_at = kBmpFileHeaderSize + std::uint64_t{header_size};
  const std::uint32_t width = zel::LoadLe32(info + 4);
  const std::int32_t height = static_cast<std::int32_t>(zel::LoadLe32(info + 8));
  const std::uint32_t bits = zel::LoadLe16(info + 14);
  const std::uint32_t compression = zel::LoadLe32(info + 16);
  // Zero and negative heights are refused. A negative one marks rows stored top-down, which
  // GetPixelAddress cannot address since it counts from the bottom.
  if (width == 0 || height <= 0 || width > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    return refuse();
  std::uint32_t entries = 0;
  if (bits == 8) {
    // A count of 0 stands for the full 256 entries. More than 256 could not be reached by an 8-bit
    // index and would overrun the grey table below.
    const std::uint32_t used = zel::LoadLe32(info + 32);
    if (used > 256 || compression != 0) return refuse();
    entries = used == 0 ? 256 : used;
  } else if (bits != 24 || compression == 3) {
    return refuse();
  }
  // The pixels lie where the file header says, after headers and palette.
  const std::uint64_t offset = zel::LoadLe32(block + 10);
  // Together with the length test that follows, this also proves that the whole palette lies
  // inside the mapping, which the ramp check relies on.
  if (offset < palette_at + 4ull * entries) return refuse();
  // Width and height are both below 2^31 here, so even with 3 bytes per pixel the sum fits in 64
  // bits.
  const std::uint64_t need = offset + Stride(width, bits / 8) * static_cast<std::uint64_t>(height);
  if (need > size) return refuse();
  // Palette indices are the grey levels when the palette is the grey ramp;
  // any other palette is applied to a copy held in memory.
  bool ramp = true;
  // 24-bit pictures have no entries, so the loop does not run and they keep the direct mapping.
  for (std::uint32_t i = 0; i < entries && ramp; ++i) {
    const std::uint8_t* e = block + palette_at + 4 * i;
    ramp = e[0] == i && e[1] == i && e[2] == i;
  }
  if (!ramp) {
    // Indices at or beyond the palette's entry count keep the initial 0 and come out black.
    std::array<std::uint8_t, 256> grey{};
    for (std::uint32_t i = 0; i < entries; ++i) grey[i] = PaletteGrey(block + palette_at + 4 * i);
    // The file is still mapped but file_header_ is null, so CreateImage accepts the object. It
    // points the members at a heap block and sets mapped_ to false; the mapping must then be
    // closed separately.
    const int rc = CreateImage(width, static_cast<std::uint32_t>(height), 0);
    if (rc != kBmpOk) {
      CMMF::Close();
      return rc;
    }
    // Source and copy have the same width, depth and bottom-up order, so one stride serves both
    // and the rows are copied in storage order.
    const std::uint64_t stride = Stride(width, 1);
    for (std::uint64_t row = 0; row < static_cast<std::uint64_t>(height); ++row) {
      const std::uint8_t* src = block + offset + row * stride;
      std::uint8_t* dst = pixels_ + row * stride;
      for (std::uint32_t x = 0; x < width; ++x) dst[x] = grey[src[x]];
    }
    CMMF::Close();
    return kBmpOk;
  }
  // From here the members point into the mapping, which must stay open as long as the image is
  // used; mapped_ makes CloseImage close it.
  file_header_ = block;
  info_header_ = block + kBmpFileHeaderSize;
  palette_ = entries ? block + palette_at : nullptr;
  palette_entries_ = entries;
  pixels_ = block + offset;
  block_size_ = size;
  mapped_ = true;
  return kBmpOk;
}

// Writes the block as it stands in memory, headers included, up to the length given in the file
// header. The image itself stays open and unchanged.
int CBmpFile::SaveImage(const char* path, int overwrite) {
  if (path == nullptr || *path == '\0' || file_header_ == nullptr) return kBmpInvalid;
  const std::uint32_t length = zel::LoadLe32(file_header_ + 2);
  // An opened file may claim more than it holds: nothing past the block.
  if (length > block_size_) return kBmpInvalid;
  // A file this call creates is removed again when the save fails.
  int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_CREAT | O_EXCL, 0660);
  // O_EXCL lets the open succeed only for a new file, so this tells reliably whether a failed save
  // may delete the path. A file that existed before is not removed.
  const bool created = fd >= 0;
  // Opened without O_TRUNC on purpose: the file is emptied only after the lock is gained, so one
  // locked by another holder keeps its content. With overwrite 0, an existing file ends the save
  // here.
  if (fd < 0 && errno == EEXIST && overwrite) fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return kBmpWriteFailed;
  // No sharing: another holder of the file makes the save fail.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || (overwrite && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    if (created) ::unlink(path);
    return kBmpWriteFailed;
  }
  std::uint64_t done = 0;
  bool ok = true;
  while (ok && done < length) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kBmpSavePiece, length - done));
    const ssize_t n = ::write(fd, file_header_ + done, piece);
    // An interrupted write that moved no data is repeated with the same piece. A short write, in
    // contrast, counts as failure below.
    if (n < 0 && errno == EINTR) continue;
    ok = n == static_cast<ssize_t>(piece);
    if (ok) done += piece;
  }
  // Some file systems report a write error only at close, so its result decides too.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    if (created) ::unlink(path);
    return kBmpWriteFailed;
  }
  return kBmpOk;
}

// mapped_ chooses between closing the mapping and freeing the heap block; mixing them up would
// hand free() a mapped address. Clearing the members makes a second call return kBmpInvalid and
// lets the object take a new image.
int CBmpFile::CloseImage() {
  if (file_header_ == nullptr) return kBmpInvalid;
  if (mapped_)
    CMMF::Close();
  else
    std::free(file_header_);
  file_header_ = info_header_ = palette_ = pixels_ = nullptr;
  palette_entries_ = 0;
  block_size_ = 0;
  mapped_ = false;
  return kBmpOk;
}

int CBmpFile::Create(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
  return CreateImage(width, height, colour);
}
int CBmpFile::Open(const char* folder, const char* name) { return OpenImage(folder, name); }
int CBmpFile::Save(const char* path, int overwrite) { return SaveImage(path, overwrite); }
int CBmpFile::Close() { return CloseImage(); }

// ---- searches ----

std::int32_t CBmpFile::FindDarkestInColumn(std::uint32_t x, std::uint32_t yFrom, std::uint32_t yTo,
                                           std::uint32_t threshold) const {
  // The range runs from yFrom up to but not including yTo, and yTo itself must be a valid row, so
  // the bottom row cannot be part of a search.
  if (!IsGrey() || x >= GetWidth() || yFrom >= yTo || yTo >= static_cast<std::uint32_t>(GetHeight())) return -1;
  std::uint32_t best = yFrom;
  std::uint32_t value = *GetPixelAddress(x, yFrom);
  for (std::uint32_t y = yFrom + 1; y < yTo; ++y) {
    const std::uint32_t v = *GetPixelAddress(x, y);
    // The strict comparison keeps the topmost of equally dark pixels.
    if (v < value) {
      value = v;
      best = y;
    }
  }
  // The darkest value must also lie below the threshold. With values 90, 40, 40, 70 from row 10,
  // threshold 50 gives row 11 and threshold 40 gives -1.
  return value < threshold ? static_cast<std::int32_t>(best) : -1;
}

// Walks column index when axis is 0, otherwise row index, and returns the first position darker
// than the threshold, or -1. In a colour picture the byte tested is the pixel's first, blue.
std::int32_t CBmpFile::FindEdge(std::uint32_t index, std::uint32_t axis, std::uint32_t fromStart,
                                std::uint32_t threshold) const {
  if (pixels_ == nullptr) return -1;
  const std::uint32_t w = GetWidth();
  const std::uint32_t h = static_cast<std::uint32_t>(GetHeight());
  const bool column = axis == 0;
  if (index >= (column ? w : h)) return -1;
  const std::uint32_t n = column ? h : w;
  for (std::uint32_t i = 0; i < n; ++i) {
    // The result is counted from the top or left edge whichever way the search runs: with n = 100,
    // a search from the end starts at 99.
    const std::uint32_t c = fromStart ? i : n - 1 - i;
    const std::uint8_t v = column ? *GetPixelAddress(index, c) : *GetPixelAddress(c, index);
    if (v < threshold) return static_cast<std::int32_t>(c);
  }
  return -1;
}

// ---- cut-out and averages ----

CBmpFile* CBmpFile::CreateTrimImage(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) const {
  if (pixels_ == nullptr) return nullptr;
  const std::uint32_t w = GetWidth();
  const std::uint32_t h = static_cast<std::uint32_t>(GetHeight());
  // Both corners belong to the cut-out, and each must be strictly ordered, so the smallest result
  // is 2 x 2 pixels.
  if (!(x0 < x1 && x1 < w && y0 < y1 && y1 < h)) return nullptr;
  CBmpFile* out = NewImage();
  if (out == nullptr) return nullptr;
  if (out->CreateImage(x1 - x0 + 1, y1 - y0 + 1, IsColor() ? 1 : 0) != kBmpOk) {
    delete out;
    return nullptr;
  }
  // Only pixel bytes are copied, as the two pictures usually differ in stride. Columns 10 to 19
  // make 10 bytes in grey and 30 in colour.
  const std::size_t bytes = static_cast<std::size_t>(x1 - x0 + 1) * GetBytesPerPixel();
  for (std::uint32_t y = y0; y <= y1; ++y) std::memcpy(RowOf(*out, y - y0), GetPixelAddress(x0, y), bytes);
  return out;
}

CBmpFile* CBmpFile::CreateHorzAverageImage(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                           std::uint32_t h) const {
  if (pixels_ == nullptr || w == 0 || h == 0) return nullptr;
  // Added in 64 bits, so a large x or y cannot wrap around and pass as inside.
  if (std::uint64_t{x} + w > GetWidth() || std::uint64_t{y} + h > static_cast<std::uint32_t>(GetHeight()))
    return nullptr;
  CBmpFile* out = NewGrey(w, 1);
  if (out == nullptr) return nullptr;
  const std::uint32_t bpp = GetBytesPerPixel();
  // One sum per column lets the band be read row by row, in memory order. The mean is cut to a
  // whole level: 10 and 13 over two rows give 11.
  std::vector<std::uint64_t> sums(w, 0);
  for (std::uint32_t j = 0; j < h; ++j) {
    const std::uint8_t* row = GetPixelAddress(x, y + j);
    for (std::uint32_t i = 0; i < w; ++i) sums[i] += row[static_cast<std::size_t>(i) * bpp];
  }
  std::uint8_t* dst = RowOf(*out, 0);
  for (std::uint32_t i = 0; i < w; ++i) dst[i] = static_cast<std::uint8_t>(sums[i] / h);
  return out;
}

CBmpFile* CBmpFile::CreateVertAverageImage(std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                           std::uint32_t h) const {
  if (pixels_ == nullptr || w == 0 || h == 0) return nullptr;
  if (std::uint64_t{x} + w > GetWidth() || std::uint64_t{y} + h > static_cast<std::uint32_t>(GetHeight()))
    return nullptr;
  // One pixel per row of the band, so a horizontal line shows up as a short dark stretch in a
  // single column. For colour pictures the first byte of each pixel is averaged.
  CBmpFile* out = NewGrey(1, h);
  if (out == nullptr) return nullptr;
  const std::uint32_t bpp = GetBytesPerPixel();
  for (std::uint32_t j = 0; j < h; ++j) {
    const std::uint8_t* row = GetPixelAddress(x, y + j);
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < w; ++i) sum += row[static_cast<std::size_t>(i) * bpp];
    *out->GetPixelAddress(0, j) = static_cast<std::uint8_t>(sum / w);
  }
  return out;
}

namespace {

// First and last index of a 1-pixel-high or -wide average below threshold.
int LineCenter(CBmpFile* avg, bool vertical, std::uint32_t threshold, std::uint32_t maxWidth, std::uint32_t base,
               std::uint32_t* result) {
  // Takes over avg: it is closed and deleted here on each path, and a null one, from a failed
  // average, is reported by its own code. *result is written only when a line is found.
  if (avg == nullptr) return kLineNoAverage;
  const std::uint32_t n = vertical ? static_cast<std::uint32_t>(avg->GetHeight()) : avg->GetWidth();
  auto at = [&](std::uint32_t i) { return vertical ? *avg->GetPixelAddress(0, i) : *avg->GetPixelAddress(i, 0); };
  // Signed 64-bit, so that -1 can mean "not found" beside the full range of 32-bit positions.
  std::int64_t first = -1, last = -1;
  for (std::uint32_t i = 0; i < n && first < 0; ++i)
    if (at(i) < threshold) first = i;
  for (std::uint32_t i = n; i-- > 0 && last < 0;)
    if (at(i) < threshold) last = i;
  avg->Close();
  delete avg;
  if (first < 0) return kLineNoDarkPixel;
  // last - first is one less than the pixel count, so a maxWidth of 5 still accepts six pixels.
  // Lighter pixels between the two ends are not looked at. With first 3, last 6 and base 100, the
  // centre is 100 + 9 / 2 = 104.
  if (last - first > maxWidth) return kLineTooWide;
  *result = base + static_cast<std::uint32_t>((first + last) / 2);
  return kLineFound;
}

// A band of zero width or height passes this test; the average functions refuse it, and the caller
// then gets kLineNoAverage rather than kLineBadArgument.
bool BandInside(const CBmpFile& img, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return img.GetPixelHead() != nullptr && std::uint64_t{x} + w <= img.GetWidth() &&
         std::uint64_t{y} + h <= static_cast<std::uint32_t>(img.GetHeight());
}

}  // namespace

// A horizontal line is located by averaging along it, hence the vertical profile; passing y as
// base turns the position in the band into a row of the whole picture.
int CBmpFile::GetHorzLineCenter(std::uint32_t* result, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                std::uint32_t h, std::uint32_t threshold, std::uint32_t maxWidth) const {
  if (result == nullptr || !BandInside(*this, x, y, w, h)) return kLineBadArgument;
  return LineCenter(CreateVertAverageImage(x, y, w, h), true, threshold, maxWidth, y, result);
}

// The counterpart for vertical lines: each column of the band is averaged over its rows, and x is
// the base of the result.
int CBmpFile::GetVertLineCenter(std::uint32_t* result, std::uint32_t x, std::uint32_t y, std::uint32_t w,
                                std::uint32_t h, std::uint32_t threshold, std::uint32_t maxWidth) const {
  if (result == nullptr || !BandInside(*this, x, y, w, h)) return kLineBadArgument;
  return LineCenter(CreateHorzAverageImage(x, y, w, h), false, threshold, maxWidth, x, result);
}

// In radians, with y growing downwards: from (0, 0) to (100, 100) it is about 0.785. The
// conversion to double comes before the subtraction, since unsigned values would wrap when the
// second point lies further left or higher.
double CBmpFile::GetLineAngle(std::uint32_t x1, std::uint32_t y1, std::uint32_t x2, std::uint32_t y2) {
  return std::atan2(static_cast<double>(y2) - static_cast<double>(y1),
                    static_cast<double>(x2) - static_cast<double>(x1));
}

// Reversing the rows alone flips the picture upside down; with mirror the columns are reversed
// too, which makes a turn by 180 degrees. The result is grey even for a colour source, taken from
// each pixel's first byte.
CBmpFile* CBmpFile::Turned(bool mirror) const {
  if (pixels_ == nullptr) return nullptr;
  const std::uint32_t w = GetWidth();
  const std::uint32_t h = static_cast<std::uint32_t>(GetHeight());
  CBmpFile* out = NewGrey(w, h);
  if (out == nullptr) return nullptr;
  const std::uint32_t bpp = GetBytesPerPixel();
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* src = Row(h - 1 - y);
    std::uint8_t* dst = RowOf(*out, y);
    for (std::uint32_t x = 0; x < w; ++x) dst[x] = src[static_cast<std::size_t>(mirror ? w - 1 - x : x) * bpp];
  }
  return out;
}

// ---- rotation ----

CBmpFile* CBmpFile::CreateRotateImage(double angle, std::uint32_t mode) {
  // A non-finite angle is refused early, as the size computed from it could not be converted to an
  // integer.
  if (!IsGrey() || mode > kInterpTable || !std::isfinite(angle)) return nullptr;
  const double w = GetWidth();
  const double h = static_cast<std::uint32_t>(GetHeight());
  const double c = std::cos(angle), s = std::sin(angle);
  // The output is the box around the turned picture, cut to whole pixels: 200 x 100 turned by 30
  // degrees (pi / 6) gives 223 x 186.
  const double ow = std::trunc(std::fabs(w * c) + std::fabs(h * s));
  const double oh = std::trunc(std::fabs(h * c) + std::fabs(w * s));
  if (ow < 1 || oh < 1 || ow > std::numeric_limits<std::int32_t>::max() ||
      oh > std::numeric_limits<std::int32_t>::max())
    return nullptr;
  const auto outW = static_cast<std::uint32_t>(ow), outH = static_cast<std::uint32_t>(oh);
  switch (mode) {
    case kInterpNearest: return RotateNearest(angle, outW, outH);
    case kInterpTable: return RotateTable(angle, outW, outH);
    default: return RotateBilinear(angle, outW, outH);
  }
}

CBmpFile* CBmpFile::RotateNearest(double angle, std::uint32_t outW, std::uint32_t outH) const {
  CBmpFile* out = NewGrey(outW, outH);
  if (out == nullptr) return nullptr;
  // Fixed point with 10 fraction bits: at 45 degrees both factors are 724. The integer steps along
  // a row add up exactly, without accumulating rounding error.
  const std::int64_t c = static_cast<std::int64_t>(1024.0 * std::cos(angle));
  const std::int64_t s = static_cast<std::int64_t>(1024.0 * std::sin(angle));
  const std::int64_t W = GetWidth(), H = GetHeight();
  // The output's centre pixel is mapped to the source's centre pixel. Going from output to source
  // gives each output pixel a value, so no holes appear.
  const std::int64_t scx = W / 2, scy = H / 2;
  const std::int64_t dcx = outW / 2, dcy = outH / 2;
  const auto stride = static_cast<std::int64_t>(GetLineBytes());
  // Row y from the top starts at top - y * stride.
  const std::uint8_t* top = pixels_ + (H - 1) * stride;
  for (std::uint32_t Y = 0; Y < outH; ++Y) {
    const std::int64_t dy = static_cast<std::int64_t>(Y) - dcy;
    // Stepped by c and s per pixel from the row's first one.
    std::int64_t u = c * -dcx - s * dy;
    std::int64_t v = s * -dcx + c * dy;
    std::uint8_t* dst = RowOf(*out, Y);
    for (std::uint32_t X = 0; X < outW; ++X, u += c, v += s) {
      // The shift rounds down for negative values too: -1 >> 10 is -1, not 0, so points just left
      // of or above the centre land on the right pixel. Anything outside the source becomes white.
      const std::int64_t sx = scx + (u >> 10), sy = scy + (v >> 10);
      dst[X] = (sx >= 0 && sx < W && sy >= 0 && sy < H) ? top[sx - sy * stride] : 255;
    }
  }
  return out;
}

CBmpFile* CBmpFile::RotateBilinear(double angle, std::uint32_t outW, std::uint32_t outH) const {
  CBmpFile* out = NewGrey(outW, outH);
  if (out == nullptr) return nullptr;
  const double ca = std::cos(angle), sa = std::sin(angle);
  const double cx = std::floor(outW / 2), cy = std::floor(outH / 2);
  // Source points must stay below the last column and row, because the right and lower neighbours
  // are read as well.
  const double lastX = static_cast<double>(GetWidth()) - 1, lastY = static_cast<double>(GetHeight()) - 1;
  const std::size_t stride = GetLineBytes();
  const std::uint32_t H = static_cast<std::uint32_t>(GetHeight());
  // Row iy from the top starts at top - iy * stride.
  const std::uint8_t* top = pixels_ + static_cast<std::size_t>(H - 1) * stride;
  // Source points inside have integer parts that fit 32-bit lanes.
  const bool narrow = lastX < 2147483647.0 && lastY < 2147483647.0;
  // The sums with the products of dx are the same for every row; each
  // pixel's source point is still evaluated whole, in the formula's order.
  std::vector<double> xs(outW), ys(outW);
  for (std::uint32_t X = 0; X < outW; ++X) {
    const double dx = static_cast<double>(X) - cx;
    xs[X] = cx + ca * dx;
    ys[X] = cy + sa * dx;
  }
  for (std::uint32_t Y = 0; Y < outH; ++Y) {
    const double dy = static_cast<double>(Y) - cy;
    const double sdy = sa * dy, cdy = ca * dy;
    std::uint8_t* dst = RowOf(*out, Y);
    // Uses the very expressions that the pixel loops evaluate afterwards. A rearranged formula
    // could round differently and let through a point whose neighbour lies outside.
    const auto inside = [&](std::uint32_t X) {
      const double fx = xs[X] - sdy, fy = ys[X] + cdy;
      return fx >= 0 && fx < lastX && fy >= 0 && fy < lastY;
    };
    // Both coordinates move monotonically along the row (each rounding step
    // keeps the order): the pixels with a source point inside form one run,
    // the others are white.
    std::uint32_t begin = 0, end = outW;
    for (; begin < end && !inside(begin); ++begin) dst[begin] = 255;
    for (; end > begin && !inside(end - 1); --end) dst[end - 1] = 255;
    std::uint32_t X = narrow ? RotateInnerRow(top, stride, dst, xs.data(), ys.data(), begin, end, sdy, cdy) : begin;
    // Finishes what the four-at-a-time function left, or the whole run when the coordinates do not
    // fit its 32-bit lanes.
    for (; X < end; ++X) {
      const double fx = xs[X] - sdy, fy = ys[X] + cdy;
      const auto ix = static_cast<std::uint32_t>(fx), iy = static_cast<std::uint32_t>(fy);
      const double wx = fx - ix, wy = fy - iy;
      const std::uint8_t* r0 = top - iy * stride + ix;
      const std::uint8_t* r1 = r0 - stride;
      const double v = (1 - wy) * (1 - wx) * r0[0] + (1 - wy) * wx * r0[1] + wy * (1 - wx) * r1[0] + wx * wy * r1[1];
      dst[X] = static_cast<std::uint8_t>(static_cast<int>(v + 0.5));
    }
  }
  return out;
}

CBmpFile* CBmpFile::RotateTable(double angle, std::uint32_t outW, std::uint32_t outH) const {
  // The products a * k / 256, rounded: the same for every picture, so made once.
  static const std::array<std::uint8_t, 65536> kProducts = [] {
    std::array<std::uint8_t, 65536> t{};
    // The table is built on the first call and then shared; row a, column k holds the level a
    // weighted by k / 256.
    for (int a = 0; a < 256; ++a)
      for (int k = 0; k < 256; ++k)
        t[a * 256 + k] = static_cast<std::uint8_t>(std::min(255, static_cast<int>(a * k / 256.0 + 0.5)));
    return t;
  }();
  CBmpFile* out = NewGrey(outW, outH);
  if (out == nullptr) return nullptr;
  const std::uint8_t* T = kProducts.data();
  const std::int64_t cx = static_cast<std::int64_t>(outW * 0.5 + 0.5);
  const std::int64_t cy = static_cast<std::int64_t>(outH * 0.5 + 0.5);
  const std::int64_t c = static_cast<std::int64_t>(4096.0 * std::cos(angle));
  const std::int64_t s = static_cast<std::int64_t>(4096.0 * std::sin(angle));
  const std::int64_t W = GetWidth(), H = GetHeight();
  const std::size_t stride = GetLineBytes();
  // f = 0 must bypass the table: weight 256 has no column and would read the next row, or past the
  // end for a = 255. With a = 100, b = 200, f = 64 the sum is 75 + 50 = 125. The limit is needed
  // because both products may round up: 255 and 255 at f = 128 give 128 + 128 = 256.
  auto blend = [T](int a, int b, int f) {
    return f > 0 ? std::min(255, T[a * 256 + (256 - f)] + T[b * 256 + f]) : a;
  };
  for (std::uint32_t Y = 0; Y < outH; ++Y) {
    const std::int64_t dy = static_cast<std::int64_t>(Y) - cy;
    // Coordinates carry 12 fraction bits here, and u and v start at the source point of the row's
    // first pixel.
    std::int64_t u = 4096 * cx + c * -cx - s * dy;
    std::int64_t v = 4096 * cy + s * -cx + c * dy;
    std::uint8_t* dst = RowOf(*out, Y);
    for (std::uint32_t X = 0; X < outW; ++X, u += c, v += s) {
      const std::int64_t sx = u >> 12, sy = v >> 12;
      // The last source column and row are excluded since each pixel also reads its right and
      // lower neighbour.
      if (!(sx >= 0 && sx < W - 1 && sy >= 0 && sy < H - 1)) {
        dst[X] = 255;
        continue;
      }
      // The top 8 of the 12 fraction bits become the weight: u = 10240 is 2.5, so sx is 2 and fx
      // is 2048 >> 4 = 128.
      const int fx = static_cast<int>((u & 0xFFF) >> 4), fy = static_cast<int>((v & 0xFFF) >> 4);
      const std::uint8_t* r0 = pixels_ + static_cast<std::size_t>(H - 1 - sy) * stride + sx;
      const std::uint8_t* r1 = r0 - stride;
      const int top = blend(r0[0], r0[1], fx);
      const int bottom = blend(r1[0], r1[1], fx);
      dst[X] = static_cast<std::uint8_t>(blend(top, bottom, fy));
    }
  }
  return out;
}

// ---- resizing ----

CBmpFile* CBmpFile::CreateScaleImage(std::uint32_t newWidth, std::uint32_t newHeight, std::uint32_t mode) const {
  // The table mode that CreateRotateImage offers is refused here.
  if (!IsGrey() || mode > kInterpNearest || newWidth == 0 || newHeight == 0) return nullptr;
  CBmpFile* out = NewGrey(newWidth, newHeight);
  if (out == nullptr) return nullptr;
  const std::uint32_t W = GetWidth(), H = static_cast<std::uint32_t>(GetHeight());
  // New size over old size; dividing an output position by it gives the source position. Doubling
  // a width of 100 makes rx 2, so output column 5 falls on 2.5.
  const double rx = static_cast<double>(newWidth) / W, ry = static_cast<double>(newHeight) / H;
  if (mode == kInterpNearest) {
    std::vector<std::int64_t> sxs(newWidth);
    // Cut, not rounded: at double size, output columns 2 and 3 both take source column 1.
    for (std::uint32_t X = 0; X < newWidth; ++X) sxs[X] = static_cast<std::int64_t>(X / rx);
    for (std::uint32_t Y = 0; Y < newHeight; ++Y) {
      const auto sy = static_cast<std::int64_t>(Y / ry);
      std::uint8_t* dst = RowOf(*out, Y);
      if (sy >= H) {
        std::memset(dst, 255, newWidth);
        continue;
      }
      const std::uint8_t* src = Row(static_cast<std::uint32_t>(sy));
      for (std::uint32_t X = 0; X < newWidth; ++X) dst[X] = sxs[X] < W ? src[sxs[X]] : 255;
    }
    return out;
  }
  // Per column: the left neighbour, 1 - wx and wx. The weights of a pixel
  // are the same products as (1 - wx)(1 - wy) and so on.
  std::vector<std::uint32_t> ixs(newWidth);
  std::vector<double> axs(newWidth), wxs(newWidth);
  std::uint32_t inner = 0;  // columns X < inner have both neighbours inside
  for (std::uint32_t X = 0; X < newWidth; ++X) {
    const double fx = X / rx;
    const double ix = std::floor(fx);
    // Limited to W before the conversion; W itself already fails the tests for a column inside, so
    // it leads to the white border value.
    ixs[X] = static_cast<std::uint32_t>(std::min<double>(ix, W));
    wxs[X] = fx - ix;
    axs[X] = 1 - wxs[X];
    // Source positions do not decrease with X, so the inner columns form one stretch from 0. Going
    // from 100 to 200 columns, X = 197 falls on 98.5 and is the last one, so inner is 198.
    if (ix + 1 < W) inner = X + 1;
  }
  for (std::uint32_t Y = 0; Y < newHeight; ++Y) {
    const double fy = Y / ry;
    const double fiy = std::floor(fy);
    const double wy = fy - fiy, by = 1 - wy;
    // A null row pointer marks a row below the picture. Without r1 the fast part is skipped, X
    // stays 0 and the whole output row takes the border loop.
    const std::uint8_t* r0 = fiy < H ? Row(static_cast<std::uint32_t>(fiy)) : nullptr;
    const std::uint8_t* r1 = fiy + 1 < H ? Row(static_cast<std::uint32_t>(fiy) + 1) : nullptr;
    std::uint8_t* dst = RowOf(*out, Y);
    std::uint32_t X = 0;
    if (r1 != nullptr) {
      X = ScaleInnerRow(r0, r1, dst, ixs.data(), axs.data(), wxs.data(), inner, by, wy);
      for (; X < inner; ++X) {
        const std::uint32_t ix = ixs[X];
        const double ax = axs[X], wx = wxs[X];
        const double w00 = ax * by, w10 = wx * by, w01 = ax * wy, w11 = wx * wy;
        const double sum = w00 + w10 + w01 + w11;
        double v = w00 * kByteValue[r0[ix]] + w10 * kByteValue[r0[ix + 1]] + w01 * kByteValue[r1[ix]] +
                   w11 * kByteValue[r1[ix + 1]];
        // Dividing by exactly 1 changes no bit, and most weight sums are 1.
        if (sum != 1) v /= sum;
        // v < 256, so truncation alone gives 255 for every v >= 255.
        dst[X] = static_cast<std::uint8_t>(static_cast<int>(v));
      }
    }
    // Pixels with a neighbour outside: that neighbour counts as 255.
    for (; X < newWidth; ++X) {
      const std::uint32_t ix = ixs[X];
      const double ax = axs[X], wx = wxs[X];
      const bool in0 = ix < W, in1 = ix + 1 < W;
      // White stands in for missing neighbours, so dark edges are lightened: doubling 100 columns,
      // X = 199 falls on 99.5, and a black last pixel gives 127 in rows that fall exactly on a
      // source row.
      const double p00 = r0 && in0 ? r0[ix] : 255.0, p10 = r0 && in1 ? r0[ix + 1] : 255.0;
      const double p01 = r1 && in0 ? r1[ix] : 255.0, p11 = r1 && in1 ? r1[ix + 1] : 255.0;
      const double w00 = ax * by, w10 = wx * by, w01 = ax * wy, w11 = wx * wy;
      const double v = (w00 * p00 + w10 * p10 + w01 * p01 + w11 * p11) / (w00 + w10 + w01 + w11);
      // Levels are cut here, as in the inner columns, whereas the bilinear rotation rounds them.
      dst[X] = v >= 255 ? 255 : static_cast<std::uint8_t>(v);
    }
  }
  return out;
}

}  // namespace scancorrect
