#pragma once
// Moves of several windows collected and made together at the end.
#include <vector>

#include "platform/ui/window/window_types.h"

namespace zel::ui {

struct DeferredMoves;
using HDWP = DeferredMoves*;

// Room for `count` moves (more are taken too); null when it cannot be made.
HDWP BeginDeferWindowPos(int count);
// The same block, null (and the block freed) when the window is not one.
HDWP DeferWindowPos(HDWP block, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags);
// Makes every move in the order collected and frees the block.
BOOL EndDeferWindowPos(HDWP block);

}  // namespace zel::ui
