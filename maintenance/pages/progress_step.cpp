#include "maintenance/pages/progress_step.h"

namespace carepanel {

void StepProgress(CMaintenanceOrderPage& page, int bar_id, int& count) {
  if (count > 90) {
    page.KillTimer(kProgressStepTimer);
    return;
  }
  page.SetProgress(bar_id, ++count);
}

}  // namespace carepanel
