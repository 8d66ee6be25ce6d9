#pragma once
// The side position adjustment page (item 0472): a side position pattern
// printed on the lower roll, the print's position read at the home and the
// full side and written to the printer (maintenance ID 1044); after a
// write the window tells the operator once, when leaving, what follows.
#include "maintenance/pages/measured_adjust_page.h"

namespace carepanel {

inline constexpr zel::ui::UINT kSideAdjTemplate = 132;

enum : int {
  kIdSideGroup = 1709,
  kIdSidePaperSource = 1713,
  kIdSidePaperWidth = 1714,
  kIdSidePrint = 1715,
  kIdSideLine = 1952,
  kIdSideApply = 1950,
  kIdSideHelp = 1710,
  kIdSideMessage = 2333,
  kIdSideRange = 2025,
  kIdSideHomeEdit = 1711,
  kIdSideHomeSpin = 1946,
  kIdSideHomeLabel = 1712,
  kIdSideHomeUnit = 1716,
  kIdSideFullEdit = 1708,
  kIdSideFullSpin = 1948,
  kIdSideFullLabel = 1707,
  kIdSideFullUnit = 1717,
};

class CSideAdjDlg : public CMeasuredAdjustPage {
 public:
  explicit CSideAdjDlg(const PageArguments& arguments);
  void OnApply() override { OnBnClickedBtnApply(); }
  void OnBnClickedBtnApply();
};

CMaintenancePage* MakeSideAdjDlg(const PageArguments& arguments);

}  // namespace carepanel
