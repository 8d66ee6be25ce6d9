// A spooled page's record stream: whatever the bytes, the object list walk
// and the composition (whole page, banded, poster) stay inside the page and
// every record the device is handed lies within it.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "spoolrenderer/jobcontrol/page_data.h"
#include "spoolrenderer/jobcontrol/records/compose.h"
#include "spoolrenderer/jobcontrol/records/record_object.h"

namespace {

using namespace zel::jc;

// Reading the first and last byte is enough to show a range that leaves its buffer when a memory
// checker is active; volatile keeps the reads from being optimised away. A null pointer or a zero
// length is skipped, so callers may pass an absent part.
void Touch(const std::uint8_t* p, std::uint64_t n) {
  if (!p || !n) return;
  volatile std::uint8_t a = p[0], b = p[n - 1];
  (void)a;
  (void)b;
}

// Stands in for a real output: nothing is drawn, and each drawing call reads the ends of the
// records it is given. The answers are constant, so control flow in the composition never depends
// on a device failure.
class CheckingDevice : public OutputDevice {
 public:
  int StartPage(JobConContext&, std::uint32_t*, std::uint32_t*) override { return 1; }
  int NextBand(JobConContext&, std::int32_t[4], std::uint32_t) override { return 2; }
  int MoveOrigin(JobConContext&, std::int32_t, std::int32_t) override { return 1; }
  int EndPage(JobConContext&, bool) override { return 1; }
  int EndDoc(JobConContext&) override { return 1; }
  int AbortDoc(JobConContext&) override { return 1; }
  int FillRect16(JobConContext&, Bytes r, Bytes, Bytes, Bytes) override { return Touch(r, 16), 1; }
  int FillRect32(JobConContext&, Bytes r, Bytes, Bytes, Bytes) override { return Touch(r, 28), 1; }
  int Glyph16(JobConContext&, Bytes r, Bytes g) override { return Glyph(r, 8, g); }
  int Glyph32(JobConContext&, Bytes r, Bytes g) override { return Glyph(r, 16, g); }
  int Image16(JobConContext&, Bytes r, const Image& i) override { return Picture(r, 12, i); }
  int Image32(JobConContext&, Bytes r, const Image& i) override { return Picture(r, 20, i); }
  int Pen(JobConContext&, Bytes r) override { return Touch(r, 16), 1; }
  int Brush(JobConContext&, Bytes r) override {
    Touch(r, 12);
    // For this kind a 32-bit count at byte 12 tells how many bytes follow the 16-byte head: a
    // count of 100 makes the last byte read number 115. The sum is taken in 64 bits, since a count
    // near the 32-bit limit would otherwise wrap to a small length.
    if (r[2] == 3) {
      std::uint32_t n;
      std::memcpy(&n, r + 12, 4);
      Touch(r, 16 + std::uint64_t{n});
    }
    return 1;
  }

 private:
  static int Glyph(Bytes r, std::uint64_t head, Bytes g) {
    Touch(r, head);
    std::uint16_t count;
    std::memcpy(&count, g + 2, 2);
    // A nonzero 16-bit count at byte 2 means an 8-byte head plus that many bytes, so 20 gives 28.
    // Zero means the length is the 32-bit value at byte 4, after a 16-byte head: 70000 gives
    // 70016.
    if (count) {
      Touch(g, 8 + std::uint64_t{count});
    } else {
      std::uint32_t n;
      std::memcpy(&n, g + 4, 4);
      Touch(g, 16 + std::uint64_t{n});
    }
    return 1;
  }
  static int Picture(Bytes r, std::uint64_t head, const Image& i) {
    Touch(r, head);
    Touch(i.picture, i.picture_size);
    Touch(i.mask, i.mask_size);
    return 1;
  }
};

// The bits of mode pick the variant: 0x1 banded, 0x2 preview, 0x4 poster, 0x8 file chain, 0x10 and
// 0x20 the tile, 0x40 correction, 0x80 roll cut and frame. They combine freely, so a tile number
// may be set without a poster.
void Compose(const std::vector<std::uint8_t>& page_bytes, std::uint8_t mode) {
  JobConContext job;
  job.Set<std::uint32_t>(jr::kSheetWidth, 2000);
  job.Set<std::uint32_t>(jr::kSheetHeight, 3000);
  job.Set<std::uint32_t>(jr::kPageWidth, 2000);
  job.Set<std::uint32_t>(jr::kPageHeight, 3000);
  job.Set<std::uint16_t>(jr::kResolutionX, 360);
  job.Set<std::uint16_t>(jr::kResolutionY, 360);
  job.Set<std::uint32_t>(jr::kObjectCacheSize, 64);
  if (mode & 0x2) job.job_flags |= kJfPreview;
  if (mode & 0x4) {
    job.job_flags |= kJfPoster;
    job.poster_tiles = 4;
  }
  // Picture correction units over the page's images (engine mode 3), and the
  // page decorations.
  std::vector<std::uint8_t> head_bytes = page_bytes;
  if (mode & 0x40) {
    job.job_flags |= kJfCorrection;
    job.Set<std::int16_t>(1366, 2);
    head_bytes[724] = 2;
  }
  if (mode & 0x80) job.job_flags |= kJfRollCut | kJfFrame;
  auto device = std::make_unique<CheckingDevice>();
  // Ownership moves into job.outputs below; this plain pointer stays usable for PrepareOutput
  // because job lives to the end of the function.
  CheckingDevice* d = device.get();
  job.outputs[1] = std::move(device);
  job.active_output = 1;
  PrepareOutput(job, *d);
  job.pages[0] = std::make_unique<SpoolPage>();
  SpoolPage& page = *job.pages[0];
  if (mode & 0x8) {
    // The file form: the records split over a chain of two page files.
    const std::size_t records = page_bytes.size() - kPageHeadSize, first = records / 2;
    // The first file gets the head and half the records, rounded down: 101 bytes split into 50 and
    // 51. The cut ignores record borders, so a record may span both files.
    std::vector<std::uint8_t> a(head_bytes.begin(), head_bytes.begin() + kPageHeadSize + first);
    const char16_t next[] = u"b.spl";
    std::memcpy(a.data() + kNextNameOffset, next, sizeof next);
    // The second file's head is all zeros, so it names no next file and the chain stops there.
    std::vector<std::uint8_t> b(kPageHeadSize, 0);
    b.insert(b.end(), page_bytes.begin() + kPageHeadSize + first, page_bytes.end());
    const auto path = zel::fuzz::WriteInput("a.spl", a.data(), a.size());
    zel::fuzz::WriteInput("b.spl", b.data(), b.size());
    const std::string narrow = path.string();
    page.path.assign(narrow.begin(), narrow.end());
  } else {
    page.data = head_bytes;
  }
  const std::int32_t rect[4] = {0, 0, 2000, 3000};
  std::copy(rect, rect + 4, page.clip);
  std::copy(rect, rect + 4, page.page_rect);
  page.tile = mode >> 4 & 3;
  if (mode & 0x1) {
    job.job_flags |= kJfBanded;
    // Three bands of 1000 rows cover the 3000-row page exactly. The same page object goes through
    // every call, so what one band leaves in it is there for the next; the extra flag is raised
    // before the last call only.
    for (int band = 0; band < 3; ++band) {
      const std::int32_t b[4] = {0, band * 1000, 2000, band * 1000 + 1000};
      std::copy(b, b + 4, page.band);
      if (band == 2) job.job_flags |= 0x40000;
      ComposePage(job, page);
    }
  } else {
    ComposePage(job, page);
  }
  // When an object list exists, its lengths must add up to the whole stream, so no bytes are lost
  // or counted twice in the total.
  if (page.objects) {
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < page.objects->Count(); ++i) total += page.objects->Get(i)->length;
    FUZZ_CHECK(total == page.stream_length);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The input supplies only the mode byte and the records; the head starts as zeros, so Compose
  // can rely on a full head. A one-byte input gives a page with an empty record stream.
  std::vector<std::uint8_t> page(kPageHeadSize, 0);
  page.insert(page.end(), data + 1, data + size);
  Compose(page, data[0]);
  return 0;
}
