#pragma once
// The progress tick of the pages whose bar runs while the printer works
// (head data, carriage motor measurement): one step a tick up to 91, where
// the timer stops and the bar waits for the completion.
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT_PTR kProgressStepTimer = 1;

// One tick of timer 1 for the bar and its count.
void StepProgress(CMaintenanceOrderPage& page, int bar_id, int& count);

}  // namespace carepanel
