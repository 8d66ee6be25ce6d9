#pragma once
// The capping unit check page (item 0331): the carriage moved to the
// maintenance position so the caps can be looked at (maintenance ID 1022)
// and back home (1023). While it is away the maintenance window stays
// locked.
#include <cstdint>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInkChkTemplate = 117;

enum : int {
  kIdInkChkGroup = 2002,
  kIdInkChkMaintenanceLabel = 2004,
  kIdInkChkMoveMaintenance = 2006,
  kIdInkChkHomeLabel = 2008,
  kIdInkChkMoveHome = 2011,
  kIdInkChkHelp = 2000,
};

class CInkChkDlg : public CMaintenanceOrderPage {
 public:
  explicit CInkChkDlg(const PageArguments& arguments);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedBtnMoveMaintenance();
  void OnBnClickedBtnMoveHome();
  void OnBnClickedBtnHelp();
  zel::ui::LRESULT OnCallBackEvent();
  // Ready: the move that fits the carriage's place, the window released
  // at home and locked away from it; not ready: no move, window locked.
  void UpdateMoveButtons(bool ready);

  std::int32_t m_bCarriageAtHome = 1;

 private:
  // The order of a move; false (traced, the box shown) when refused.
  bool OrderMove(std::int32_t maintenance_id, const char* method, const char* refused_text);
};

CMaintenancePage* MakeInkChkDlg(const PageArguments& arguments);

}  // namespace carepanel
