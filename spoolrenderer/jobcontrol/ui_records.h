#pragma once
// The records the driver user interface fills for the despooler, as the
// despooler reads them: the user-interface data (extra amounts in 1/360
// inch) and the job-data record of kind 1 (the page geometry the preview
// draws by).
#include <cstddef>
#include <cstdint>

namespace zel::jc {

struct UiData {
  std::int32_t left, top, right, bottom;
  std::int16_t second_valid;
  std::uint8_t padding1[2];
  std::int32_t second_x, second_y;
  std::int32_t reserved[3];
  std::int16_t reserved2;
  std::uint8_t padding2[2];
};
static_assert(sizeof(UiData) == 44);

struct UiJobData {
  std::uint32_t kind;
  std::int32_t margin[4];
  char16_t caller_path[260];
  std::int32_t page_extent;
  std::int32_t extra[4];
  std::uint32_t edge_mode;
  std::uint32_t special_feed;
  std::uint16_t paper_id;
  char16_t names[3][260];
  std::uint8_t padding[2];
};
static_assert(sizeof(UiJobData) == 2132 && offsetof(UiJobData, page_extent) == 540 &&
              offsetof(UiJobData, extra) == 544);

}  // namespace zel::jc
