#pragma once
// Page 0422: the ink-end, option-unit, sorter and fuse sensors.
#include "maintenance/pages/service/sensor_check_page.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInputChk2Template = 140;
enum : int { kIdInputChk2Help = 1282, kIdInputChk2Execute = 1187, kIdInputChk2Progress = 2045 };

class CInputChk2Dlg : public CSensorCheckPage {
 public:
  explicit CInputChk2Dlg(const PageArguments& a);
};

CMaintenancePage* MakeInputChk2Dlg(const PageArguments& a);

}  // namespace carepanel
