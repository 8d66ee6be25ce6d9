#pragma once
// Page 0452: the wear counters of the ink supply's life-managed parts.
#include "maintenance/pages/service/clear_counter_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kClearCounter1Template = 142;
enum : int {
  kIdCounter1Group = 1954,
  kIdCounter1PartsGroup = 1955,
  kIdCounter1Help = 1971,
  kIdCounter1Apply = 1972,
};

class CClearCounter1Dlg : public CClearCounterPage {
 public:
  explicit CClearCounter1Dlg(const PageArguments& a);
  void OnBnClickedClearCounter1Button1() { ClearRow(0); }
  void OnBnClickedClearCounter1Button2() { ClearRow(1); }
  void OnBnClickedClearCounter1Button3() { ClearRow(2); }
  void OnBnClickedApplyButton() { ApplyCounters(); }
};

CMaintenancePage* MakeClearCounter1Dlg(const PageArguments& a);

}  // namespace carepanel
