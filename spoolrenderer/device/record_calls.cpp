// The job controller's record plays on the band device: each drawing call
// of the output interface goes to its entry of the table.
#include <algorithm>

#include "spoolrenderer/device/draw_internal.h"

namespace zel::dspl {
namespace {

// A picture needs at least this many leading bytes before its lengths at 16 and 20 can be read;
// palette and pixels are counted on top of it.
constexpr std::uint64_t kPictureHeader = 28;

// A picture whose head promises more palette or pixel bytes than it holds
// is refused rather than read past its end.
bool PictureHoldsItsData(const jc::OutputDevice::Image& image) {
  // No picture is no error: the entry is still called, with a null source beside the null picture.
  if (image.picture == nullptr) return true;
  // Must come before the two reads below, which would run past the end of a shorter picture.
  if (image.picture_size < kPictureHeader) return false;
  const std::uint64_t palette = Field<std::uint32_t>(image.picture, 16), pixels = Field<std::uint32_t>(image.picture, 20);
  // Both lengths are held in 64 bits, so two of nearly 4 GB cannot wrap the sum to a small one.
  // With 8 palette and 16 pixel bytes the size must be 52 or more.
  return kPictureHeader + palette + pixels <= image.picture_size;
}

// Values outside 16 bits stop at the nearest limit: 70000 becomes 32767, where a bare cast would
// give 4464.
std::int16_t To16(std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// An entry missing from the table gives 0, here and in the other forwarders. The device itself
// goes along as the last argument.
int DsplDevice::BeginPath(JobConContext& job, Bytes record) {
  return entries.begin_path ? entries.begin_path(&job, record, this) : 0;
}
int DsplDevice::EndPath(JobConContext& job, Bytes record) {
  return entries.end_path ? entries.end_path(&job, record, this) : 0;
}
int DsplDevice::FillRect16(JobConContext& job, Bytes record, Bytes b1, Bytes b2, Bytes b3) {
  return entries.fill_rect16 ? entries.fill_rect16(&job, record, b1, b2, b3, this) : 0;
}
int DsplDevice::FillRect32(JobConContext& job, Bytes record, Bytes b1, Bytes b2, Bytes b3) {
  return entries.fill_rect32 ? entries.fill_rect32(&job, record, b1, b2, b3, this) : 0;
}
int DsplDevice::Glyph16(JobConContext& job, Bytes record, Bytes glyph) {
  return entries.glyph16 ? entries.glyph16(&job, record, glyph, this) : 0;
}
int DsplDevice::Glyph32(JobConContext& job, Bytes record, Bytes glyph) {
  return entries.glyph32 ? entries.glyph32(&job, record, glyph, this) : 0;
}
int DsplDevice::ReleaseObject(JobConContext& job, std::uint32_t number) {
  return entries.no_op ? entries.no_op(&job, number, this) : 0;
}
int DsplDevice::Graphic(JobConContext& job, Bytes record, Bytes points) {
  return entries.graphic_object ? entries.graphic_object(&job, record, points, this) : 0;
}
int DsplDevice::Image16(JobConContext& job, Bytes record, const Image& image) {
  if (!entries.image16 || !PictureHoldsItsData(image)) return 0;
  // The 16-bit entry gets the source rectangle narrowed into this local copy, so the pointer is
  // good during the call alone.
  const std::int16_t source[4] = {To16(image.source[0]), To16(image.source[1]), To16(image.source[2]),
                                  To16(image.source[3])};
  return entries.image16(&job, record, image.picture, image.picture ? source : nullptr, image.mask, this);
}
int DsplDevice::Image32(JobConContext& job, Bytes record, const Image& image) {
  if (!entries.image32 || !PictureHoldsItsData(image)) return 0;
  // The rectangle goes through in its own 32 bits, unclamped.
  return entries.image32(&job, record, image.picture, image.picture ? image.source : nullptr, image.mask, this);
}
int DsplDevice::Clip(JobConContext& job, Bytes record) {
  return entries.clip_rect ? entries.clip_rect(&job, record, this) : 0;
}
int DsplDevice::Pen(JobConContext& job, Bytes record) {
  return entries.set_pen ? entries.set_pen(&job, record, this) : 0;
}
int DsplDevice::Brush(JobConContext& job, Bytes record) {
  return entries.set_brush ? entries.set_brush(&job, record, this) : 0;
}
int DsplDevice::TextColour(JobConContext& job, Bytes record) {
  return entries.set_text_color ? entries.set_text_color(&job, record, this) : 0;
}
int DsplDevice::RasterOps(JobConContext& job, Bytes record) {
  return entries.set_raster_ops ? entries.set_raster_ops(&job, record, this) : 0;
}
int DsplDevice::PageArea(JobConContext& job, std::int32_t x, std::int32_t y, int phase) {
  // The entry takes the point as one array, x before y.
  const std::int32_t point[2] = {x, y};
  return entries.page_area ? entries.page_area(&job, point, phase, this) : 0;
}

}  // namespace zel::dspl
