#pragma once
// The head cleaning page (item 0311): one button orders the printer's
// automatic cleaning with its missing-dot check (maintenance ID 19); a
// progress bar while it runs, then one status image per head and a result.
#include <array>
#include <string>

#include "maintenance/pages/head_images.h"
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCleaningTemplate = 109;

enum : int {
  kIdCleanGroup = 1052,
  kIdCleanButton = 1051,
  kIdCleanStatus = 1053,
  kIdCleanProgress = 1065,
  kIdCleanResultGroup = 1066,
  kIdCleanHeadLabel = 2312,
  kIdCleanResult = 1067,
  kIdCleanHelp = 1064,
};
inline constexpr int kCleanHeadPictures[kHeadCount] = {1054, 1056, 1058, 1060, 1062, 2257};
inline constexpr int kCleanHeadNumbers[kHeadCount] = {1055, 1057, 1059, 1061, 1063, 2258};

class CCleaningDlg : public CMaintenanceOrderPage {
 public:
  explicit CCleaningDlg(const PageArguments& arguments);
  ~CCleaningDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedCleanAutoButton();
  zel::ui::LRESULT OnCallBackEvent();
  void OnTimerTick(zel::ui::UINT_PTR id);
  void OnClickedHelpButton();

  zel::ui::UINT_PTR m_nProgressTimer = 0;
  int m_nProgressCount = 0;
  std::array<std::u16string, kHeadImageCount> m_strImagePaths;
  std::u16string m_strStatusCaption;

 private:
  bool ShowAllHeads(HeadImage image, const char* method);
  void StopProgress(int position);
};

CMaintenancePage* MakeCleaningDlg(const PageArguments& arguments);

}  // namespace carepanel
