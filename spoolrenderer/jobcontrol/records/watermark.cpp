// Watermark stamping: a BMP from the stamp resource module or a file turned
// into one image record, fitted to the page, anchored, tinted and played.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/private_profile.h"
#include "platform/resource_bundle.h"
#include "platform/spooler.h"
#include "spoolrenderer/jobcontrol/job_record.h"
#include "spoolrenderer/jobcontrol/module_table.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/made_records.h"
#include "spoolrenderer/jobcontrol/records/page_work_steps.h"
#include "spoolrenderer/jobcontrol/records/picture.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"
#include "spoolrenderer/jobcontrol/records/watermark.h"

namespace zel::jc {
namespace {

using I = std::int64_t;
// Type under which Stamp looks up the bitmap in the module; the resource's own number comes from
// the page data at offset 112.
constexpr std::uint16_t kStampResourceType = 16000;
constexpr std::uint16_t kStampModule = 85;
constexpr std::uint32_t kErrNoMemory = 0x1;

// A read-only view of a whole regular file.
struct FileView {
  // The defaults -1 and MAP_FAILED mark what was not acquired, so the destructor can run after
  // OpenFile has stopped at any step and releases only what exists.
  int fd = -1;
  void* view = MAP_FAILED;
  std::size_t size = 0;
  ~FileView() {
    if (view != MAP_FAILED) ::munmap(view, size);
    if (fd >= 0) ::close(fd);
  }
};

// Opens the watermark file; 0 and the error bits on failure.
int OpenFile(JobConContext& job, const std::uint8_t* head, FileView& f) {
  // The name holds at most 259 characters and needs no terminator when it fills that space. The
  // same offset holds a resource number when the stamp comes from the module.
  const auto* name = reinterpret_cast<const char16_t*>(head + 112);
  std::size_t n = 0;
  while (n < 259 && name[n]) ++n;
  if (n == 0) {
    job.error_bits |= kErrFileOpen;
    return 0;
  }
  f.fd = ::open(PathFromU16(std::u16string_view(name, n)).c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  // Only a regular, non-empty file under 4 GiB passes: mmap rejects a zero length, and the picture
  // head keeps its byte counts in 32 bits.
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) >= (std::uint64_t{1} << 32) || st.st_size == 0) {
    job.error_bits |= kErrFileOpen;
    return 0;
  }
  f.size = static_cast<std::size_t>(st.st_size);
  f.view = ::mmap(nullptr, f.size, PROT_READ, MAP_PRIVATE, f.fd, 0);
  if (f.view == MAP_FAILED) {
    job.error_bits |= kErrNoMemory;
    return 0;
  }
  return 1;
}

// The stamp resource module (localized when the driver's languages differ).
std::unique_ptr<ResourceBundle> OpenStampModule(JobConContext& job) {
  char16_t path[260] = {};
  if (!GetDriverModulePath(kStampModule, path, job.IniPath())) return nullptr;
  // The printer is needed only to localize the path. With an empty name or a printer that does not
  // open, the module is opened at its unlocalized path.
  const auto* printer = reinterpret_cast<const char16_t*>(job.record.data() + jr::kPrinterName);
  std::size_t n = 0;
  while (n < 259 && printer[n]) ++n;
  spooler::PrinterHandle h = 0;
  if (n && spooler::OpenPrinter(std::u16string(printer, n), &h)) LocalizeModulePath(path, &job.registry, h);
  return ResourceBundle::Open(PathFromU16(path));
}

// What ReadBitmap learned about the source. Offsets count from the start of the BMP, including its
// 14-byte file header, and they are valid only after ReadBitmap returned true.
struct Bitmap {
  bool short_head = false;
  std::int64_t width = 0, height = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::uint64_t palette_bytes = 0;      // in the buffer (4 an entry, or 12 masks)
  std::uint64_t source_palette = 0;     // in the source
  std::uint64_t palette_at = 0, pixels_at = 0, pixel_bytes = 0, stride = 0;
};

// Reads and checks a complete BMP; false when it is not one that can be drawn.
bool ReadBitmap(std::span<const std::uint8_t> b, bool resource, Bitmap* out) {
  Bitmap m;
  // 18 bytes cover the 14-byte file header and the size field of the info header, which decides
  // how the rest is read.
  if (b.size() < 18 || b[0] != 'B' || b[1] != 'M') return false;
  const std::uint64_t hs = Rd<std::uint32_t>(b.data() + 14);
  std::uint64_t colours = 0;
  if (hs == 12) {
    if (b.size() < 14 + 12) return false;
    m.short_head = true;
    m.width = Rd<std::uint16_t>(b.data() + 18);
    m.height = Rd<std::uint16_t>(b.data() + 20);
    m.bits = Rd<std::uint16_t>(b.data() + 24);
  } else {
    // With at least 40 header bytes present, the reads below, the last ending at offset 50, stay
    // inside the data. hs is 64 bits wide, so 14 + hs cannot wrap.
    if (hs < 40 || b.size() < 14 + hs) return false;
    m.width = Rd<std::int32_t>(b.data() + 18);
    m.height = Rd<std::int32_t>(b.data() + 22);
    m.bits = Rd<std::uint16_t>(b.data() + 28);
    m.compression = Rd<std::uint32_t>(b.data() + 30);
    colours = Rd<std::uint32_t>(b.data() + 46);
  }
  // A negative height is accepted and means the rows are stored top first; the row count is its
  // absolute value.
  if (m.width <= 0 || m.height == 0) return false;
  switch (m.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  const bool rle = m.compression == 1 || m.compression == 2;
  // Compression 1 and 2 are run-length coded and tied to 8 and 4 bits; 3 means colour masks and
  // needs 16 or 32 bits.
  if (m.compression > 3 || (m.compression == 1 && m.bits != 8) || (m.compression == 2 && m.bits != 4) ||
      (m.compression == 3 && m.bits != 16 && m.bits != 32))
    return false;
  if (m.bits <= 8) {
    // A colour count of 0 means the full table. A 4-bit bitmap then has 16 entries: 64 bytes in
    // the buffer, and 48 in the source with a short head, whose entries take 3 bytes.
    const std::uint64_t entries = m.short_head || colours == 0 ? (std::uint64_t{1} << m.bits) : colours;
    if (entries > 256) return false;
    m.palette_bytes = 4 * entries;
    m.source_palette = (m.short_head ? 3 : 4) * entries;
  } else if (m.compression == 3) {
    m.palette_bytes = m.source_palette = 12;
  }
  m.palette_at = 14 + hs;
  const std::uint64_t rows = static_cast<std::uint64_t>(m.height < 0 ? -m.height : m.height);
  // Rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, so 15 bytes, rounded
  // up to 16.
  m.stride = ((static_cast<std::uint64_t>(m.bits) * static_cast<std::uint64_t>(m.width) + 7) / 8 + 3) & ~std::uint64_t{3};
  if (resource) {
    // For a resource the pixels are taken to follow the palette directly and the offset in the
    // file header is ignored. The stored image size is used, or computed from the rows when it is
    // 0; run-length data without a size stays at 0 and is refused below.
    m.pixels_at = m.palette_at + m.source_palette;
    m.pixel_bytes = m.short_head ? 0 : Rd<std::uint32_t>(b.data() + 34);
    if (m.pixel_bytes == 0 && !rle) m.pixel_bytes = m.stride * rows;
  } else {
    m.pixels_at = Rd<std::uint32_t>(b.data() + 10);
    if (m.pixels_at > b.size()) return false;
    // For a file, everything from the pixel offset to the end counts as pixels, including any
    // bytes after the last row.
    m.pixel_bytes = b.size() - m.pixels_at;
  }
  // The offset is compared with the size before the subtraction, which is unsigned and would
  // otherwise wrap to a huge remainder.
  if (m.palette_at + m.source_palette > b.size() || m.pixels_at > b.size() || m.pixel_bytes > b.size() - m.pixels_at)
    return false;
  // Every uncompressed row must be present, because the copy reads stride * rows bytes. The
  // largest product, 2^31 - 1 pixels of 32 bits by 2^31 rows, is 2^64 - 2^33 and still fits.
  if (!rle && m.stride * rows > m.pixel_bytes) return false;
  if (m.pixel_bytes == 0) return false;
  *out = m;
  return true;
}

// Maps the depth to the picture head's pixel code. ReadBitmap lets no other depth through, so the
// default stands for 32 bits.
std::uint16_t PixelKind(std::uint16_t bits) {
  switch (bits) {
    case 1: return 0;
    case 4: return 1;
    case 8: return 2;
    case 16: return 4;
    case 24: return 5;
    default: return 7;
  }
}

}  // namespace

int BuildWatermarkPicture(std::span<const std::uint8_t> bmp, bool resource, std::vector<std::uint8_t>* buffer,
                          std::int64_t source_size[2]) {
  Bitmap m;
  if (!ReadBitmap(bmp, resource, &m)) return 0;
  const std::uint64_t picture = kPictureHead + m.palette_bytes + m.pixel_bytes;
  try {
    // The zero fill matters: it supplies the fourth byte of palette entries widened from 3 bytes
    // and leaves the rectangles empty until the caller writes them.
    buffer->assign(40 + picture, 0);
  } catch (const std::bad_alloc&) {
    return 2;
  }
  std::uint8_t* pic = buffer->data() + 40;
  Wr<std::uint16_t>(pic, PixelKind(m.bits));
  Wr<std::uint16_t>(pic + 2, static_cast<std::uint16_t>(m.compression));
  Wr<std::int32_t>(pic + 4, static_cast<std::int32_t>(m.width));
  // Copied rows are held top first, so the height says top-down; RLE keeps the source's order and sign.
  const bool rle = m.compression == 1 || m.compression == 2;
  // An uncompressed source of height 100 or -100 is held as -100, while a run-length one of height
  // 100 stays at 100.
  const std::int64_t held_height = rle || m.height < 0 ? m.height : -m.height;
  Wr<std::int32_t>(pic + 8, static_cast<std::int32_t>(held_height));
  Wr<std::uint32_t>(pic + 12, static_cast<std::uint32_t>(m.stride));
  Wr<std::uint32_t>(pic + 16, static_cast<std::uint32_t>(m.palette_bytes));
  Wr<std::uint32_t>(pic + 20, static_cast<std::uint32_t>(m.pixel_bytes));
  std::uint8_t* palette = pic + kPictureHead;
  if (m.short_head) {
    for (std::uint64_t i = 0; i < m.palette_bytes / 4; ++i)
      std::memcpy(palette + 4 * i, bmp.data() + m.palette_at + 3 * i, 3);
  } else if (m.palette_bytes) {
    std::memcpy(palette, bmp.data() + m.palette_at, m.palette_bytes);
  }
  std::uint8_t* pixels = palette + m.palette_bytes;
  const std::uint8_t* src = bmp.data() + m.pixels_at;
  const std::uint64_t rows = static_cast<std::uint64_t>(m.height < 0 ? -m.height : m.height);
  if (rle) {
    // Run-length rows have no fixed length, so they cannot be reordered by stride and are copied
    // as one block.
    std::memcpy(pixels, src, m.pixel_bytes);
  } else {
    for (std::uint64_t y = 0; y < rows; ++y) {
      // For a bottom-up source of 3 rows, output rows 0, 1, 2 come from source rows 2, 1, 0.
      const std::uint64_t from = m.height < 0 ? y : rows - 1 - y;
      std::memcpy(pixels + y * m.stride, src + from * m.stride, m.stride);
    }
  }
  std::uint8_t* r = buffer->data();
  r[0] = 66, r[1] = 0x1, r[2] = 0x88, r[3] = 0x88;
  // The count covers the picture head, palette and pixels, not the 40 bytes of the record head.
  Wr<std::uint32_t>(r + 36, static_cast<std::uint32_t>(picture));
  source_size[0] = m.width, source_size[1] = static_cast<std::int64_t>(rows);
  return 1;
}

namespace {

// Draws the bitmap; the result of the drawing steps.
int Stamp(JobConContext& job, SpoolPage& page, const std::uint8_t* head) {
  const std::uint16_t flags = Rd<std::uint16_t>(head + 108);
  // bmp only borrows its bytes, so the module and the mapped file are held at function scope,
  // where they outlive its use.
  std::unique_ptr<ResourceBundle> module;
  FileView file;
  std::span<const std::uint8_t> bmp;
  const bool resource = flags & 0x8;
  if (resource) {
    module = OpenStampModule(job);
    if (!module || !module->Find(kStampResourceType, Rd<std::uint16_t>(head + 112), &bmp)) return 0;
  } else {
    if (!OpenFile(job, head, file)) return 0;
    bmp = {static_cast<const std::uint8_t*>(file.view), file.size};
  }
  std::vector<std::uint8_t> buffer;
  std::int64_t source[2] = {0, 0};
  const int built = BuildWatermarkPicture(bmp, resource, &buffer, source);
  if (built == 0) {
    // A file that cannot be drawn is reported like one that cannot be opened; a bad resource sets
    // no error bit here.
    if (!resource) job.error_bits |= kErrFileOpen;
    return 0;
  }
  if (built == 2) {
    job.error_bits |= kErrNoMemory;
    return 1;
  }
  // Size, anchor and offset on the page.
  const I PW = job.Get<std::uint32_t>(jr::kPageWidth), PH = job.Get<std::uint32_t>(jr::kPageHeight);
  const I sw = source[0], sh = source[1];
  // Whole percentage at which the bitmap just fits the page. On a 4000 x 6000 page a 1000 x 500
  // bitmap gives min(1200, 400) = 400; a scale of 50 makes factor 20000 and a target of 2000 x
  // 1000.
  const I fit = std::min(PH * 100 / sh, PW * 100 / sw);
  const I factor = fit * Rd<std::int16_t>(head + 646);
  const I tw = factor * sw / 10000, th = factor * sh / 10000;
  const I dx = PW - tw, dy = PH - th;
  I left = 0, top = 0;
  // The anchor shares out the free space. With dx 2000 and dy 5000, case 0 gives 1000, 2500 and
  // case 4 gives 2000, 5000; a value without a case keeps the top left corner.
  switch (Rd<std::uint16_t>(head + 644)) {
    case 0: left = dx / 2, top = dy / 2; break;
    case 2: left = dx; break;
    case 3: top = dy; break;
    case 4: left = dx, top = dy; break;
    case 5: left = dx / 2; break;
    case 6: top = dy / 2; break;
    case 7: left = dx, top = dy / 2; break;
    case 8: left = dx / 2, top = dy; break;
    default: break;
  }
  // Offsets are percentages of the page, or hundredths of a percent for layout kind 3: on a width
  // of 4000, both 5 of 100 and 500 of 10000 move it by 200.
  const I divisor = job.Get<std::uint16_t>(jr::kLayoutKind) == 3 ? 10000 : 100;
  left += PW * Rd<std::int16_t>(head + 648) / divisor;
  top += PH * Rd<std::int16_t>(head + 650) / divisor;
  auto clamp = [](I v) { return static_cast<std::int32_t>(std::clamp<I>(v, INT32_MIN, INT32_MAX)); };
  std::uint8_t* r = buffer.data();
  // Target rectangle first, then the source rectangle covering the whole bitmap. The 32 bytes fill
  // offsets 4 to 35 and end just before the picture's byte count.
  const std::int32_t rect[8] = {clamp(left), clamp(top), clamp(left + tw), clamp(top + th),
                                0, 0, static_cast<std::int32_t>(sw), static_cast<std::int32_t>(sh)};
  std::memcpy(r + 4, rect, sizeof rect);
  // Tinted once the picture object is made (it may have widened the pixels).
  const int density = Rd<std::int16_t>(head + 640);
  // The settings hold 0x00RRGGBB; the picture routines take 0x00BBGGRR.
  const std::uint32_t rgb = Rd<std::uint32_t>(head + 636);
  // Swaps red and blue: 0x00FF8000 becomes 0x000080FF.
  const std::uint32_t colour = (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  const bool tint = flags & 0x6;
  bool made = false;
  MadeRecords records;
  records.Raw(buffer.data(), buffer.size());
  const std::uint32_t saved = job.job_flags;
  // The record is played with banding switched off. Afterwards only that bit is put back, so other
  // job flags changed during the play are kept.
  job.job_flags &= ~kJfBanded;
  const int result = PlayMadeRecords(job, page, records, [&](RecordObject& o) {
    made = o.picture.Present();
    DensityAndTint(o.picture, density, colour, tint);
  });
  job.job_flags = (job.job_flags & ~kJfBanded) | (saved & kJfBanded);
  // A play that succeeds without yielding a picture still counts as failed.
  return result && made ? 1 : 0;
}

}  // namespace

int DrawWatermarkBitmap(JobConContext& job, SpoolPage& page) {
  if (!OpenPageData(job, page)) return 0;
  const std::uint8_t* head = page.page_data->Head();
  if (!head) return 0;
  // At scale 0 there is nothing to draw; this succeeds before the first-page state is touched.
  if (Rd<std::int16_t>(head + 646) == 0) return 1;
  const bool first_only = job.Get<std::uint16_t>(jr::kLayoutFlags) & 0x200;
  int result = 1;
  // Every band and poster tile of the first page carries it, later pages not.
  if (first_only && job.first_watermark_page && job.first_watermark_page != page.serial) {
    job.job_flags &= ~kJfWatermark;
    return 1;
  }
  if (Rd<std::int16_t>(head + 106) == 0) result = Stamp(job, page, head);
  if (first_only) {
    job.job_flags &= ~kJfWatermark;
    // Zero means that no page has carried the watermark yet, so serial 0 is stored as 0xFFFFFFFF.
    job.first_watermark_page = page.serial ? page.serial : 0xFFFFFFFFu;
  }
  return result;
}

}  // namespace zel::jc
