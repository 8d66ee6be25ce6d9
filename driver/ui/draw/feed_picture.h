#pragma once
// Choice of the paper-feed picture beside the sheet illustration: the
// printer with a paper of the size class, the disc tray, and the overlay
// that shows which way the page is printed.
#include <cstddef>
#include <cstdint>
#include <span>

namespace feed {

// Pictures of the bitmap module (65 x 65, 8 bits with a colour table).
inline constexpr int kPictureDefault = 3100;
inline constexpr int kPictureDiscTray = 4000;
// Background of the pictures, left out when they are drawn.
inline constexpr std::uint32_t kKeyColour = 0x00808000;  // RGB(0, 128, 128)

struct FeedInputs {
  int size_class = 0;              // word +6 of the paper record
  bool narrower = false;           // paper narrower than tall
  std::uint32_t source_flags8 = 0;
  std::uint32_t source_flags12 = 0;
  std::uint32_t model_flags24 = 0;
  std::uint32_t model_flags32 = 0;
  std::uint32_t media_flags8 = 0;
  std::uint32_t paper_flags20 = 0;        // current paper record (model or user)
  std::uint32_t model_paper_flags20 = 0;  // the current paper index in the model table
  bool duplex_on = false;
  bool stored_paper_current = false;
  int orientation = 1;  // 1 portrait, 2 landscape
  bool rotated = false;
};

int FeedPictureId(const FeedInputs& in);
// -1 for none.
int FeedOverlayId(const FeedInputs& in);

struct ClassInputs {
  bool scaling = false;            // scaling flags bit 1 or 3
  std::int32_t output_width = 0;   // output paper, 1/360 inch
  std::int32_t output_height = 0;
  int output_record_class = -1;    // class of the output paper's record, -1 when none
  std::int32_t paper_width = 0;    // current paper
  std::int32_t paper_length = 0;
  int paper_record_class = -1;     // class of the current paper's record, -1 when none
  bool output_custom = false;      // output paper is the custom size 256
  std::int32_t custom_width = 0;   // stored custom size
  std::int32_t custom_height = 0;
};
int PaperClass(const ClassInputs& in);

// Side of the list's illustration box for a picture of w x h in an area
// of area_width: min(h, area_width - w - 30), or 0.
int FeedImageSide(int picture_width, int picture_height, int area_width);

// Offset of the bits of a packed palette bitmap (info header, then the
// colour table of biClrUsed entries, else 1 << bit count): 0 when the bytes
// hold less than header, table and bits. bits_bytes gets what follows.
std::size_t PaletteBitmapBitsOffset(std::span<const std::uint8_t> bytes, std::size_t* bits_bytes);

}  // namespace feed
