/*
 * Collects window moves in a heap block and replays them one by one through SetWindowPos. The
 * caller must go on with the pointer each DeferWindowPos returns, since a failure there frees the
 * block and drops the moves gathered so far.
 */
#include "platform/ui/window/defer_window_pos.h"

#include <new>

#include "platform/ui/window/window.h"

namespace zel::ui {

struct DeferredMoves {
  struct Move {
    HWND hwnd;
    HWND after;
    int x, y, cx, cy;
    UINT flags;
  };
  std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int count) {
  auto* block = new (std::nothrow) DeferredMoves();
  if (block == nullptr) return nullptr;
  // The reservation only saves regrowth, so its failure is ignored.
  try {
    if (count > 0) block->moves.reserve(static_cast<std::size_t>(count));
  } catch (...) {
  }
  return block;
}

HDWP DeferWindowPos(HDWP block, HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (block == nullptr) return nullptr;
  if (!IsWindow(hwnd)) {
    delete block;
    return nullptr;
  }
  try {
    block->moves.push_back({hwnd, after, x, y, cx, cy, flags});
  } catch (...) {
    delete block;
    return nullptr;
  }
  return block;
}

BOOL EndDeferWindowPos(HDWP block) {
  if (block == nullptr) return FALSE;
  BOOL ok = TRUE;
  // A window destroyed since it was added is skipped without counting as a failure, and a failed
  // move does not stop the later ones.
  for (const auto& m : block->moves)
    if (IsWindow(m.hwnd) && !SetWindowPos(m.hwnd, m.after, m.x, m.y, m.cx, m.cy, m.flags)) ok = FALSE;
  delete block;
  return ok;
}

}  // namespace zel::ui
