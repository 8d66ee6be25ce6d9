#pragma once
// The records the driver user interface fills for the despooler and the
// driver's other modules: job data, user-interface data, ink set. The
// despooler reads them by these declarations.
#include <cstddef>
#include <cstdint>

// Job-data record: the caller allocates it cleared and sets the kind.
struct DrvUiJobData {
  std::uint32_t kind;            // 1 page geometry, 2 names
  std::int32_t margin[4];        // left, top, right, bottom, pixels
  char16_t caller_path[260];     // the caller's; never written
  std::int32_t page_extent;      // pixels along the feed axis, 0 when none
  std::int32_t extra[4];         // added to the margins, pixels
  std::uint32_t edge_mode;       // 0, 2 or 3, bit 0x2 for a roll source
  std::uint32_t special_feed;    // 1 or 0
  std::uint16_t paper_id;        // the output paper
  char16_t source_name[260];
  char16_t media_name[260];
  char16_t paper_name[260];
  std::uint8_t padding[2];
};
static_assert(sizeof(DrvUiJobData) == 2132);
static_assert(offsetof(DrvUiJobData, margin) == 4);
static_assert(offsetof(DrvUiJobData, caller_path) == 20);
static_assert(offsetof(DrvUiJobData, page_extent) == 540);
static_assert(offsetof(DrvUiJobData, extra) == 544);
static_assert(offsetof(DrvUiJobData, edge_mode) == 560);
static_assert(offsetof(DrvUiJobData, special_feed) == 564);
static_assert(offsetof(DrvUiJobData, paper_id) == 568);
static_assert(offsetof(DrvUiJobData, source_name) == 570);
static_assert(offsetof(DrvUiJobData, media_name) == 1090);
static_assert(offsetof(DrvUiJobData, paper_name) == 1610);

// User-interface data: extra amounts in 1/360 inch.
struct DrvUiData {
  std::int32_t left, top, right, bottom;
  std::int16_t second_valid;
  std::uint8_t padding1[2];
  std::int32_t second_x, second_y;
  std::int32_t reserved[3];
  std::int16_t reserved2;
  std::uint8_t padding2[2];
};
static_assert(sizeof(DrvUiData) == 44);
static_assert(offsetof(DrvUiData, second_valid) == 16);
static_assert(offsetof(DrvUiData, second_x) == 20);
static_assert(offsetof(DrvUiData, second_y) == 24);
static_assert(offsetof(DrvUiData, reserved) == 28);
static_assert(offsetof(DrvUiData, reserved2) == 40);

struct DrvUiInkSet {
  std::uint8_t bytes[64];
};
static_assert(sizeof(DrvUiInkSet) == 64);
