/*
 * Works out picture numbers, the paper class, the position of bitmap bits and an image size;
 * nothing is drawn and no state is kept. FeedPictureId and FeedOverlayId walk nearly the same
 * choices, so that the overlay fits the picture beneath it, and a new source case belongs in both.
 */
#include "driver/ui/draw/feed_picture.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/gdi/gdi_types.h"

namespace feed {

namespace ui = zel::ui;
namespace {

constexpr std::uint32_t kRollSource = 0x4000;      // source flags +8
constexpr std::uint32_t kDiscTray = 2;             // source flags +12
constexpr std::uint32_t kSourceBit4 = 4;           // source flags +12: picture 3450
constexpr std::uint32_t kFrontSlot = 64;           // source flags +12
constexpr std::uint32_t kSourceBit128 = 128;       // source flags +12: picture 4050
constexpr std::uint32_t kStoredPaperSource = 8192;  // source flags +12
constexpr std::uint32_t kSlotPictures = 0x40000;   // model flags +24
constexpr std::uint32_t kFeedVariants = 64;        // model flags +32
constexpr std::uint32_t kThickMedia = 0x800000;    // media flags +8
constexpr std::uint32_t kThickPaper = 4096;        // paper flags +20

// The same steps serve pictures and overlays, which start one number higher. Class 2 on a narrow
// paper gives 3200 and 3201; the narrower flag counts for classes 2 and 4 alone.
int ByClass(const FeedInputs& in, int base) {
  switch (in.size_class) {
    case 1: return base + 50;
    case 2:
    case 4: return in.narrower ? base + 100 : base + 150;
    case 3: return base + 200;
    case 5: return base + 250;
    default: return base;
  }
}

bool VariantOffset(const FeedInputs& in) {
  const bool front = (in.source_flags12 & kFrontSlot) != 0;
  return (front && in.stored_paper_current) || (!front && (in.source_flags12 & kStoredPaperSource));
}

// The paper flags are a parameter because the picture tests the current paper record and the
// overlay the model table's record.
bool ThickSlot(const FeedInputs& in, std::uint32_t paper_flags) {
  return (in.model_flags24 & kSlotPictures) && (in.source_flags12 & kFrontSlot) && (in.media_flags8 & kThickMedia) &&
         !in.duplex_on && (paper_flags & kThickPaper);
}

}  // namespace

int FeedPictureId(const FeedInputs& in) {
  if (ThickSlot(in, in.paper_flags20)) return 3500;
  int id = ByClass(in, kPictureDefault);
  // On these models the roll source and bits 4 and 128 do not change the picture; class 1 with the
  // offset gives 3150 + 400 = 3550.
  if (in.model_flags32 & kFeedVariants) {
    if (VariantOffset(in)) id += 400;
  } else if (in.source_flags12 & kSourceBit4) {
    id = 3450;
  } else if (in.source_flags12 & kSourceBit128) {
    id = 4050;
  } else if (in.source_flags8 & kRollSource) {
    id = 3400;
  }
  // Tested last so that the disc tray replaces whatever was chosen above; the thick slot picture
  // has already returned.
  if (in.source_flags12 & kDiscTray) id = kPictureDiscTray;
  return id;
}

// The thick slot is tested late here and inside the branch without variants. The orientation is
// added at the end: base 3101, landscape and rotated, gives 3101 + 20 - 5 = 3116.
int FeedOverlayId(const FeedInputs& in) {
  if (in.source_flags12 & kDiscTray) return -1;
  int id = ByClass(in, kPictureDefault + 1);
  if (in.model_flags32 & kFeedVariants) {
    if (VariantOffset(in)) id += 400;
  } else {
    if (in.source_flags12 & kSourceBit4) {
      id = 3451;
    } else if (in.source_flags12 & kSourceBit128) {
      id = 4051;
    } else if (in.source_flags8 & kRollSource) {
      id = 3401;
    }
    if (ThickSlot(in, in.model_paper_flags20)) id = 3501;
  }
  // +0 upright, +10 lying, +5 and +15 turned by 180 degrees.
  return id + 10 * in.orientation - (in.rotated ? 5 : 10);
}

// A class from the paper's record beats the one judged by shape, and a custom output size beats
// both, even without scaling. A square sheet counts as 1 by shape but as 0 by custom size.
int PaperClass(const ClassInputs& in) {
  int k;
  if (in.scaling) {
    k = in.output_width < in.output_height ? 0 : 1;
    if (in.output_record_class >= 0) k = in.output_record_class;
  } else {
    k = in.paper_width < in.paper_length ? 0 : 1;
    if (in.paper_record_class >= 0) k = in.paper_record_class;
  }
  if (in.output_custom) k = in.custom_height < in.custom_width ? 1 : 0;
  return k;
}

// A packed bitmap resource: the info header, the colour table it names
// (biClrUsed, else 1 << bit count up to 8 bits) and the bits behind it. 0
// when the bytes are shorter than all three.
std::size_t PaletteBitmapBitsOffset(std::span<const std::uint8_t> bytes, std::size_t* bits_bytes) {
  // The header is copied out because the bytes need not be aligned for the structure.
  if (bytes.size() < sizeof(ui::BITMAPINFOHEADER)) return 0;
  ui::BITMAPINFOHEADER h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (h.biSize < sizeof h || h.biSize > bytes.size() || h.biWidth <= 0 || h.biHeight == 0 || h.biBitCount == 0 ||
      h.biBitCount > 8 || h.biPlanes != 1)
    return 0;
  // 64-bit sums keep large header values from wrapping past the length check.
  const std::uint64_t colours = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
  if (colours > 256) return 0;
  const std::uint64_t offset = std::uint64_t{h.biSize} + colours * 4;
  // A negative height marks a top-down bitmap. Widening before the negation keeps the lowest
  // 32-bit value from overflowing.
  const std::uint64_t height = h.biHeight < 0 ? -std::int64_t{h.biHeight} : h.biHeight;
  // Rows are padded to 4 bytes: 65 pixels of 8 bits take 68.
  const std::uint64_t stride = (std::uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
  const std::uint64_t need = stride * height;
  if (offset + need > bytes.size()) return 0;
  if (bits_bytes) *bits_bytes = static_cast<std::size_t>(bytes.size() - offset);
  return static_cast<std::size_t>(offset);
}

// Thirty pixels of the width stay free: a 65 x 65 picture in an area 150 wide leaves a side of 55.
int FeedImageSide(int w, int h, int area_width) {
  if (w <= 0 || h <= 0) return 0;
  return std::max(0, std::min(h, area_width - w - 30));
}

}  // namespace feed
