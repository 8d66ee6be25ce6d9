/*
 * Drives a progress bar from a timer for pages with a single order button. StartProgress starts
 * the ticks, OnTimer moves the bar, and UM_ORDER_COMPLETE hands over to the derived page's
 * OnCompletion. WindowProc passes whatever it does not handle to CMaintenanceOrderPage.
 */
#include "maintenance/pages/progress_step.h"

#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

CProgressOrderPage::CProgressOrderPage(const PageArguments& a, ui::UINT template_id, int action_id, int bar_id,
                                       int help_id)
    : CMaintenanceOrderPage(a, template_id), action_id_(action_id), bar_id_(bar_id), help_id_(help_id) {}

// The window may already be gone here, so the timer is killed only while m_hWnd is still a window.
CProgressOrderPage::~CProgressOrderPage() {
  if (m_bTimerRunning && ui::IsWindow(m_hWnd)) KillTimer(kProgressStepTimer);
}

void CProgressOrderPage::OnTimer() {
  // At 90 a tick still moves the bar to 91; the next tick finds 91 and stops the timer without
  // moving it.
  if (m_nProgressCount > 90) {
    KillTimer(kProgressStepTimer);
    m_bTimerRunning = false;
    return;
  }
  SetProgress(bar_id_, ++m_nProgressCount);
}

void CProgressOrderPage::StartProgress(ui::UINT period_ms) {
  SetTimer(kProgressStepTimer, period_ms);
  m_bTimerRunning = true;
}

void CProgressOrderPage::StopProgress(int position) {
  KillTimer(kProgressStepTimer);
  m_bTimerRunning = false;
  // The count is kept, so a later StartProgress goes on from this position.
  m_nProgressCount = position;
  SetProgress(bar_id_, position);
}

ui::LRESULT CProgressOrderPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE: return OnCompletion();
    case ui::WM_TIMER:
      if (w != kProgressStepTimer) break;
      OnTimer();
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) != ui::BN_CLICKED) break;
      if (static_cast<int>(ui::LOWORD(w)) == action_id_) {
        OnAction();
        return 0;
      }
      if (static_cast<int>(ui::LOWORD(w)) == help_id_) {
        OnHelp();
        return 0;
      }
      break;
    default: break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
