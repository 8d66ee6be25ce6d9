#pragma once
// The carriage motor measurement page (item 0471): one order (maintenance
// ID 1042) lets the printer measure its carriage motor; a bar while it
// runs, then "Finish" or the failure.
#include <cstdint>

#include "maintenance/pages/progress_step.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCarriageAdjTemplate = 131;

enum : int {
  kIdCarriageGroup = 1040,
  kIdCarriageExecute = 1038,
  kIdCarriageStatus = 1045,
  kIdCarriageProgress = 1043,
  kIdCarriageHelp = 1042,
};

class CCarriageAdjDlg : public CProgressOrderPage {
 public:
  explicit CCarriageAdjDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;

  void OnBnClickedCarriageadjButton1();
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent();

 protected:
  void OnAction() override { OnBnClickedCarriageadjButton1(); }
  void OnHelp() override { OnBnClickedHelpButton(); }
  zel::ui::LRESULT OnCompletion() override { return OnCallBackEvent(); }
};

CMaintenancePage* MakeCarriageAdjDlg(const PageArguments& arguments);

}  // namespace carepanel
