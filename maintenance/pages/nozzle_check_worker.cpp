/*
 * Runs the blocking nozzle check off the window's thread and reports its end by one posted
 * message; a separate helper finds a window's focused direct child.
 */
#include "maintenance/pages/nozzle_check_worker.h"

#include "maintenance/core/data_interface.h"
#include "maintenance/pages/page_base.h"
#include "platform/trace.h"
#include "platform/ui/classlib/wnd.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace carepanel {

int NozzleCheckWorker(NozzleCheckThreadData* data) {
  if (!data || !data->pBridge) return -1004;
  const int rc = data->pBridge->CheckNozzle(data->nPrinterID, data->record);
  data->nResult = rc;
  if (rc != 0) ZEL_TRACE_MSG("", "CheckNozzle error : code = %d", rc);
  // Comes after nResult and record are filled, so the receiver can read both; a failed check posts
  // as well.
  zel::ui::PostMessageW(data->hWindow, UM_NOZZLE_SEARCH_END, 0, 0);
  return rc;
}

zel::ui::CWnd* GetFocusedChild(zel::ui::CWnd* window) {
  if (!window || !window->m_hWnd) return nullptr;
  const zel::ui::HWND focus = zel::ui::GetFocus();
  if (!focus || zel::ui::GetParent(focus) != window->m_hWnd) return nullptr;
  return zel::ui::CWnd::FromHandlePermanent(focus);
}

}  // namespace carepanel
