#pragma once
// What the pages' Xvfb tests share: a window's picture written as a PNG
// into CAREPANEL_DUMP_DIR (when set, for a look), and where a control's
// centre lies for the X server's pointer.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/window/painting.h"
#include "platform/ui/window/window.h"

namespace pagetest {

inline void Dump(zel::ui::HWND hwnd, const std::string& name) {
  if (const char* dir = std::getenv("CAREPANEL_DUMP_DIR")) {
    EXPECT_EQ(zel::ui::DumpWindowPng(hwnd, (std::filesystem::path(dir) / name).string()), 0) << name;
  }
}

// The centre of a control in the client coordinates of its top-level
// window, where the X window's points are.
inline zel::ui::POINT ClickPoint(zel::ui::HWND top, zel::ui::HWND control) {
  zel::ui::RECT c{};
  zel::ui::GetWindowRect(control, &c);
  zel::ui::POINT origin{0, 0};
  zel::ui::ClientToScreen(top, &origin);
  return zel::ui::POINT{(c.left + c.right) / 2 - origin.x, (c.top + c.bottom) / 2 - origin.y};
}

}  // namespace pagetest
