// The preview device: the band device over the job context's rasterising
// module rendering into a packed bitmap, and its band copy.
#include <algorithm>
#include <cstring>

#include "spoolrenderer/device/draw_internal.h"

namespace zel::dspl {
namespace {

using jc::jr::kFeatureFlags;
using jc::jr::kJobSwitches;
using jc::jr::kLayoutFlags;
using jc::jr::kMode1Switch;
using jc::jr::kOrientation;
using jc::jr::kResolutionX;
using jc::jr::kResolutionY;
using jc::jr::kSheetHeight;
using jc::jr::kSheetWidth;

constexpr std::size_t kTargetHeader = 52;

// Slots 0 and 2 of the preview: the device of slot 1.
class SlotAlias : public jc::OutputDevice {
 public:
  // The device is looked up through the job on each call, so the alias holds no pointer that could
  // dangle. Without a device the page and drawing calls return 0.
  int StartPage(JobConContext& job, std::uint32_t* unit, std::uint32_t* units) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->StartPage(job, unit, units) : 0;
  }
  int NextBand(JobConContext& job, std::int32_t band[4], std::uint32_t size) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->NextBand(job, band, size) : 0;
  }
  int MoveOrigin(JobConContext& job, std::int32_t x, std::int32_t y) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->MoveOrigin(job, x, y) : 0;
  }
  int EndPage(JobConContext& job, bool cancelled) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->EndPage(job, cancelled) : 0;
  }
  // Ending or aborting the document without a device counts as success, unlike the calls above.
  int EndDoc(JobConContext& job) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->EndDoc(job) : 1;
  }
  int AbortDoc(JobConContext& job) override {
    DsplDevice* d = DeviceOf(&job);
    return d ? d->AbortDoc(job) : 1;
  }
  int BeginPath(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->BeginPath(job, r) : 0; }
  int EndPath(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->EndPath(job, r) : 0; }
  int FillRect16(JobConContext& job, Bytes r, Bytes a, Bytes b, Bytes c) override {
    return Of(job) ? Of(job)->FillRect16(job, r, a, b, c) : 0;
  }
  int FillRect32(JobConContext& job, Bytes r, Bytes a, Bytes b, Bytes c) override {
    return Of(job) ? Of(job)->FillRect32(job, r, a, b, c) : 0;
  }
  int Glyph16(JobConContext& job, Bytes r, Bytes g) override { return Of(job) ? Of(job)->Glyph16(job, r, g) : 0; }
  int Glyph32(JobConContext& job, Bytes r, Bytes g) override { return Of(job) ? Of(job)->Glyph32(job, r, g) : 0; }
  int ReleaseObject(JobConContext& job, std::uint32_t n) override {
    return Of(job) ? Of(job)->ReleaseObject(job, n) : 0;
  }
  int Graphic(JobConContext& job, Bytes r, Bytes p) override { return Of(job) ? Of(job)->Graphic(job, r, p) : 0; }
  int Image16(JobConContext& job, Bytes r, const Image& i) override { return Of(job) ? Of(job)->Image16(job, r, i) : 0; }
  int Image32(JobConContext& job, Bytes r, const Image& i) override { return Of(job) ? Of(job)->Image32(job, r, i) : 0; }
  int Clip(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->Clip(job, r) : 0; }
  int Pen(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->Pen(job, r) : 0; }
  int Brush(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->Brush(job, r) : 0; }
  int TextColour(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->TextColour(job, r) : 0; }
  int RasterOps(JobConContext& job, Bytes r) override { return Of(job) ? Of(job)->RasterOps(job, r) : 0; }
  int PageArea(JobConContext& job, std::int32_t x, std::int32_t y, int phase) override {
    return Of(job) ? Of(job)->PageArea(job, x, y, phase) : 0;
  }
  // The preview's device values are those of the device of slot 1.
  explicit SlotAlias(const DsplDevice& d)
      : entries_(d.cache_entries), bytes_(d.cache_bytes), width_(d.max_object_width), height_(d.max_object_height) {}
  std::uint32_t CacheEntries() const override { return entries_; }
  std::uint32_t CacheBytes() const override { return bytes_; }
  std::uint32_t MaxObjectWidth() const override { return width_; }
  std::uint32_t MaxObjectHeight() const override { return height_; }

 private:
  static DsplDevice* Of(JobConContext& job) { return DeviceOf(&job); }
  // Copied in the constructor, because the getters receive no job to look the device up with. A
  // later change to the device's fields does not show here.
  std::uint32_t entries_, bytes_, width_, height_;
};

std::int32_t TargetWidth(const DsplDevice& d) { return Field<std::int32_t>(d.target, 4); }
// A negative height counts by its size, so -800 gives 800. INT32_MIN has no positive counterpart
// in 32 bits and becomes 0, which the callers treat as no bitmap.
std::int32_t TargetHeight(const DsplDevice& d) {
  const std::int32_t h = Field<std::int32_t>(d.target, 8);
  return h == INT32_MIN ? 0 : (h < 0 ? -h : h);
}

}  // namespace

namespace {

// The device is filled completely before the job's slots are touched, so a null return leaves the
// slots as they were. The job owns the device; the returned pointer is borrowed, as is target,
// which must outlive the device.
DsplDevice* MakePreviewDevice(JobConContext& job, ModuleHandle raster_module, std::uint8_t* target,
                              std::uint32_t target_size, float scale) {
  // The form !(scale > 0) rejects a NaN as well as zero and negative values.
  if (target == nullptr || target_size < kTargetHeader || !(scale > 0)) return nullptr;
  auto d = std::make_unique<DsplDevice>();
  if (!BindRasterModule(raster_module, d->raster)) return nullptr;
  d->raster_handle = raster_module;
  FillDrawingEntries(d->entries);
  d->preview = true;
  d->callback = &PreviewBandCopy;
  d->orientation = job.Get<std::int16_t>(kOrientation) == 2 ? 2 : 1;
  const std::uint32_t w = job.Get<std::uint32_t>(kSheetWidth), h = job.Get<std::uint32_t>(kSheetHeight);
  // The sizes are stored as int32_t, so anything above 0x7FFFFFFF is refused before the casts.
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;
  d->width = static_cast<std::int32_t>(w);
  d->height = static_cast<std::int32_t>(h);
  d->margin = 1;
  d->x_resolution = job.Get<std::uint16_t>(kResolutionX);
  d->y_resolution = job.Get<std::uint16_t>(kResolutionY);
  d->mirror = (job.Get<std::uint16_t>(kLayoutFlags) & 0x10) != 0;
  const std::uint32_t features = job.Get<std::uint32_t>(kFeatureFlags);
  // Bit 0x400000 turns trimming on and 0x4 overrides it: 0x400004 gives false. PreviewBandCopy
  // applies the result.
  d->trim = (features & 0x400000) && !(features & 0x4);
  d->band_count = 1;
  d->option_word = kOptionWord;
  d->page_mode = 3;
  d->target = target;
  d->target_size = target_size;
  d->scale = scale;
  DsplDevice* out = d.get();
  job.outputs[1] = std::move(d);
  job.outputs[0] = std::make_unique<SlotAlias>(*out);
  job.outputs[2] = std::make_unique<SlotAlias>(*out);
  return out;
}

}  // namespace

// Building an alias can throw after slot 1 is filled, so the handler empties all three slots
// rather than leave part of the set.
DsplDevice* CreatePreviewDevice(JobConContext& job, ModuleHandle raster_module, std::uint8_t* target,
                                std::uint32_t target_size, float scale) {
  try {
    return MakePreviewDevice(job, raster_module, target, target_size, scale);
  } catch (...) {
    FreePreviewDevice(job);
    return nullptr;
  }
}

int BeginPreviewPage(JobConContext& job, DsplDevice& d, std::int32_t origin_x, std::int32_t origin_y) {
  if (d.raster.create == nullptr || d.target == nullptr) return 0;
  if (d.instance == nullptr) {
    std::int32_t w = TargetWidth(d);
    const std::int32_t h = TargetHeight(d);
    if (w <= 0 || h <= 0) return 0;
    // Makes the width odd: 800 becomes 799 and 801 stays. PreviewBandCopy repeats this formula to
    // find its row length, so both must change together.
    if (d.scale == 1.0f) w = (w + 1) / 2 * 2 - 1;
    d.option_word = kPreviewOptionWord;
    if (!CreateRenderInstance(d, &job, w, h)) return 0;
  }
  if (d.raster.start_page(3, d.instance) != 0) return 0;
  // Set as soon as the module has started the page, so the mark stands even if a later step fails.
  d.page_open |= 1;
  // The offset is in scaled pixels: an origin of 100, 40 at scale 0.5 gives -50, -20. The scale
  // itself is sent separately below.
  const RasterTransform t{1, 0, 0, 1, -static_cast<float>(origin_x) * d.scale, -static_cast<float>(origin_y) * d.scale};
  if (d.raster.transform(&t, d.instance) != 0) return 0;
  d.transform = t;
  if (d.raster.scale(d.scale, d.instance) != 0) return 0;
  d.scale_set = true;
  ResetDrawState(d);
  d.direction = 1;
  d.band_state = 1;
  return 1;
}

// The band callback set in MakePreviewDevice; context must be the job. A missing device, target or
// pixel pointer returns 0, while a band with nothing to copy returns 1.
int PreviewBandCopy(std::uint16_t, std::uint16_t unit, std::uint8_t* pixels, std::uintptr_t, void* context,
                    const RasterArea*) {
  auto* job = static_cast<JobConContext*>(context);
  DsplDevice* d = DeviceOf(job);
  if (d == nullptr || d->target == nullptr || pixels == nullptr) return 0;
  const std::int64_t tw = TargetWidth(*d), th = TargetHeight(*d);
  if (tw <= 0 || th <= 0) return 1;
  // The instance's width: odd at a scale of 1.
  const std::int64_t iw = d->scale == 1.0f ? (tw + 1) / 2 * 2 - 1 : tw;
  // Source rows are padded to 8 bytes: 799 pixels make 3196 bytes, rounded up to 3200.
  const std::size_t src_stride = static_cast<std::size_t>((iw * 4 + 7) / 8 * 8);
  const std::int64_t row_bytes = 4 * tw;
  std::int64_t first_line = static_cast<std::int64_t>(unit) * 64;
  std::int64_t skip_pixels = 0;
  if (d->trim) {
    const bool portrait = job->Get<std::int16_t>(kOrientation) == 1;
    const double res = portrait ? job->Get<std::uint16_t>(kResolutionY) : job->Get<std::uint16_t>(kResolutionX);
    // At a resolution of 600 and scale 0.5 this is 600 * 42 * 0.5 / 360 = 35. Portrait moves the
    // band up 35 rows; otherwise 35 pixels are dropped from the start of each row.
    const auto t = static_cast<std::int64_t>(res * 42 * d->scale / 360);
    if (portrait) {
      first_line -= t;
    } else {
      skip_pixels = t;
    }
  }
  std::int64_t skip_rows = 0;
  // Band 0 moved up by 35 starts at -35, so its first 35 rows are skipped and the other 64 - 35 =
  // 29 go to row 0 onwards. Band 1 then starts at row 29.
  if (first_line < 0) skip_rows = -first_line, first_line = 0;
  const std::int64_t rows = std::min<std::int64_t>(64 - skip_rows, th - first_line);
  if (rows <= 0) return 1;
  const std::int64_t offset = first_line * row_bytes;
  // The height comes from the target's header, so the end is checked against the buffer size too.
  // A band that would pass it is dropped whole.
  if (offset + rows * row_bytes + static_cast<std::int64_t>(kTargetHeader) > d->target_size) return 1;
  // The narrower of the two widths keeps both rows in bounds; for a target of 800 at scale 1 it is
  // 799.
  const std::int64_t count = std::min(tw, iw) - skip_pixels;
  if (count <= 0) return 1;
  const bool as_is = job->Get<std::uint16_t>(kMode1Switch) == 2 && !(job->Get<std::uint32_t>(kJobSwitches) & 0x20);
  const bool mirrored = (job->Get<std::uint16_t>(kLayoutFlags) & 0x2000) != 0;
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint8_t* s = pixels + static_cast<std::size_t>(skip_rows + r) * src_stride + skip_pixels * 4;
    std::uint8_t* o = d->target + kTargetHeader + offset + r * row_bytes;
    for (std::int64_t x = 0; x < count; ++x) {
      const std::uint8_t* px = s + x * 4;
      // Mirrors within the copied width: with count 799, pixel 0 goes to 798.
      std::uint8_t* q = o + (mirrored ? count - 1 - x : x) * 4;
      if (as_is) {
        std::memcpy(q, px, 4);
      } else if (px[0] == 0 && px[1] == 0 && px[2] == 0) {
        // The grey formula would also give 0 here and 255 in the next case; what these two cases
        // add is a cleared fourth byte, which other pixels keep.
        q[0] = q[1] = q[2] = q[3] = 0;
      } else if (px[0] == 255 && px[1] == 255 && px[2] == 255) {
        q[0] = q[1] = q[2] = 255, q[3] = 0;
      } else {
        // The weights add up to 100, so the result fits a byte: 200, 100, 50 gives 12450 / 100 =
        // 124.
        const auto g = static_cast<std::uint8_t>((px[0] * 30 + px[1] * 59 + px[2] * 11) / 100);
        q[0] = q[1] = q[2] = g;
        q[3] = px[3];
      }
    }
  }
  return 1;
}

// Resetting an empty slot does nothing, so this also works on a half-built set. A pointer from
// CreatePreviewDevice is invalid afterwards.
void FreePreviewDevice(JobConContext& job) {
  job.outputs[0].reset();
  job.outputs[2].reset();
  job.outputs[1].reset();
}

}  // namespace zel::dspl
