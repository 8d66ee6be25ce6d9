#pragma once
// The carriage motor measurement page (item 0471): one order (maintenance
// ID 1042) lets the printer measure its carriage motor; a bar while it
// runs, then "Finish" or the failure.
#include <cstdint>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCarriageAdjTemplate = 131;

enum : int {
  kIdCarriageGroup = 1040,
  kIdCarriageExecute = 1038,
  kIdCarriageStatus = 1045,
  kIdCarriageProgress = 1043,
  kIdCarriageHelp = 1042,
};

class CCarriageAdjDlg : public CMaintenanceOrderPage {
 public:
  explicit CCarriageAdjDlg(const PageArguments& arguments);
  ~CCarriageAdjDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedCarriageadjButton1();
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent();

  int m_nProgressCount = 0;
  bool m_bTimerRunning = false;
};

CMaintenancePage* MakeCarriageAdjDlg(const PageArguments& arguments);

}  // namespace carepanel
