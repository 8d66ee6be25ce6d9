#pragma once
// The cutter adjustment page (item 046): a cutter pattern printed on the
// lower roll, the cut measured at three points and their mean written to
// the printer as its cutter correction (maintenance ID 1041).
#include "maintenance/pages/measured_adjust_page.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCutterAdjTemplate = 130;

enum : int {
  kIdCutterGroup = 1150,
  kIdCutterPaperSource = 1153,
  kIdCutterPaperWidth = 1154,
  kIdCutterPrint = 1155,
  kIdCutterLine = 1152,
  kIdCutterValueLabel = 1147,
  kIdCutterApply = 1145,
  kIdCutterHelp = 1151,
  kIdCutterGlossy = 2343,
  kIdCutterRange = 2025,
  kIdCutterEdit1 = 1146,
  kIdCutterSpin1 = 1945,
  kIdCutterUnit1 = 1943,
  kIdCutterPoint1 = 2022,
  kIdCutterEdit2 = 1149,
  kIdCutterSpin2 = 1947,
  kIdCutterUnit2 = 1949,
  kIdCutterPoint2 = 2023,
  kIdCutterEdit3 = 1157,
  kIdCutterSpin3 = 1951,
  kIdCutterUnit3 = 1953,
  kIdCutterPoint3 = 2024,
};

class CCutterAdjDlg : public CMeasuredAdjustPage {
 public:
  explicit CCutterAdjDlg(const PageArguments& arguments);
  // Apply: the mean of the three points in 0.1 mm.
  void OnApply() override { OnBnClickedCutteradjCorrectionValueButton(); }
  void OnBnClickedCutteradjCorrectionValueButton();
};

CMaintenancePage* MakeCutterAdjDlg(const PageArguments& arguments);

}  // namespace carepanel
