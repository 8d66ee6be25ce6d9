/*
 * Declares the sensor page built from template 139, which adds to the shared sensor page only its
 * own opening step and its own test for the front roll unit.
 */
#pragma once
// Page 0421: the cover, roll, paper and home-position sensors.
#include "maintenance/pages/service/sensor_check_page.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInputChk1Template = 139;
enum : int { kIdInputChk1Help = 1281, kIdInputChk1Execute = 1187, kIdInputChk1Progress = 2045 };

class CInputChk1Dlg : public CSensorCheckPage {
 public:
  explicit CInputChk1Dlg(const PageArguments& a);
  zel::ui::BOOL OnInitDialog() override;

 protected:
  bool FrontRollFitted() override;
};

CMaintenancePage* MakeInputChk1Dlg(const PageArguments& a);

}  // namespace carepanel
