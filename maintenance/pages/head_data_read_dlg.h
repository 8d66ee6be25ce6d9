#pragma once
// The head data setting page (item 0321): the service engineer picks the
// head data file delivered with new heads and the page has the printer
// store it (maintenance ID 1003 with the file's path); a bar while the
// print server converts and writes it.
#include <cstdint>

#include "maintenance/pages/progress_step.h"

namespace carepanel {

inline constexpr zel::ui::UINT kHeadDataReadTemplate = 112;

enum : int {
  kIdHeadDataGroup = 1219,
  kIdHeadDataSet = 1218,
  kIdHeadDataStatus = 1222,
  kIdHeadDataProgress = 1221,
  kIdHeadDataHelp = 1220,
};

// Characters of the request's path field, the terminator included.
inline constexpr int kHeadDataPathChars = 512;

class CHeadDataReadDlg : public CProgressOrderPage {
 public:
  explicit CHeadDataReadDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;

  void OnBnClickedButton();
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent();

  char16_t m_szPath[kHeadDataPathChars] = {};

 protected:
  void OnAction() override { OnBnClickedButton(); }
  void OnHelp() override { OnBnClickedHelpButton(); }
  zel::ui::LRESULT OnCompletion() override { return OnCallBackEvent(); }
};

CMaintenancePage* MakeHeadDataReadDlg(const PageArguments& arguments);

}  // namespace carepanel
