#pragma once
// The records the driver user interface fills for the despooler, as the
// despooler reads them: the user-interface data (extra amounts in 1/360
// inch) and the job-data record of kind 1 (the page geometry the preview
// draws by).
#include <cstddef>
#include <cstdint>

#include "driver/support/job_records.h"

namespace zel::jc {

using UiData = ::DrvUiData;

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
