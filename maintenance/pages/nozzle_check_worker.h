#pragma once
// The worker-thread procedure with which the nozzle check page runs its
// synchronous missing-dot check without blocking the window, and the focus
// lookup with which the adjustment pages remember their focused control.
#include <cstdint>

#include "platform/ui/window/window_types.h"

namespace zel::ui {
class CWnd;
}

class CDataInterface;

namespace carepanel {

struct NozzleCheckThreadData {
  CDataInterface* pBridge = nullptr;
  zel::ui::HWND hWindow = nullptr;  // gets 0x8004 at the end
  std::int32_t nPrinterID = 0;
  std::int32_t nResult = 0;
  std::uint8_t record[48] = {};  // tag 7112; the reply replaces it
};

// -1004 (nothing posted) without a block or bridge; otherwise the check's
// code, stored in the block, and 0x8004 posted to the block's window.
int NozzleCheckWorker(NozzleCheckThreadData* data);

// The class-library object of the window with the keyboard focus when the
// given window is its parent; null otherwise (no focus, no object, a
// grandchild or another window's control).
zel::ui::CWnd* GetFocusedChild(zel::ui::CWnd* window);

}  // namespace carepanel
