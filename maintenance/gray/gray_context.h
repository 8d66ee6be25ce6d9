#pragma once
// What the gray adjustment page hands its window: the printer, paper and
// quality to adjust for, and the block in which the window's orders live.
#include <cstdint>

#include "maintenance/core/data_interface.h"
#include "platform/ui/window/window_types.h"

namespace ZELGray {

struct GrayPrinterContext {
  CDataInterface* bridge = nullptr;
  std::uint8_t* paper_record = nullptr;  // 52 bytes of the chosen roll
  std::int32_t printer = 0;
  std::int32_t quality_mode = 1;  // 1 standard, 2 high image quality
  zel::ui::HWND page = nullptr;
  int user_level = 0;
};

struct GrayOrderBlock {
  char16_t paths[2][1024] = {};
  SOrderContext context{};
};

// Private message to the page: the gray adjustment window has closed.
inline constexpr zel::ui::UINT UM_GRAY_WINDOW_CLOSED = 0x8013;

}  // namespace ZELGray
