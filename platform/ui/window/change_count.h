#pragma once
// A top-level window's change count: it moves whenever anything its picture
// is composed of may have changed since it was last asked (pixels drawn,
// places, sizes, styles, showing and hiding, z-order of it and of its
// children), so that what shows the window composes it only when it moved.
#include <cstdint>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

// Of a child window, its top-level window's; 0 for no window.
std::uint64_t WindowChangeCount(HWND hwnd);

}  // namespace zel::ui
