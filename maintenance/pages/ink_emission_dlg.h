#pragma once
// The head washing and ink discharge page (item 0325): two sequences in
// which the engineer swaps cartridges between the printer's steps: head
// washing in six steps, ink discharge in two. Only the next step's button
// is enabled; a finished sequence has the printer shut down and closes the
// maintenance window.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kInkEmissionTemplate = 116;

enum : int {
  kIdEmissionGroup = 1199,
  kIdEmissionCleaningTitle = 1718,
  kIdEmissionDischargeTitle = 1719,
  kIdEmissionNote1 = 1724,
  kIdEmissionNote2 = 1725,
  kIdEmissionStatusLabel = 1726,
  kIdEmissionStatus = 1727,
  kIdEmissionProgress = 1669,
  kIdEmissionHelp = 1259,
};
// The step buttons: head washing 1 to 6, then ink discharge 1 and 2.
inline constexpr int kEmissionButtons[8] = {1212, 1213, 1214, 1215, 1216, 1217, 1251, 1252};
inline constexpr int kEmissionArrows[6] = {1244, 1245, 1246, 1247, 1248, 1249};
inline constexpr int kEmissionLines[3] = {1720, 1721, 1722};
inline constexpr std::int32_t kEmissionFinished = 8;

class CInkEmissionDlg : public CMaintenanceOrderPage {
 public:
  explicit CInkEmissionDlg(const PageArguments& arguments);
  ~CInkEmissionDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // Disables every step, then enables the next one's; true at step 1.
  bool UpdateStepButtons(bool enable);
  // The button of step index 0 to 7 (kEmissionButtons) pressed.
  void OnStep(int index);
  void OnBnClickedHelpButton();
  zel::ui::LRESULT OnCallBackEvent();
  void OnTimerTick();

  std::u16string m_strStatus;
  std::int32_t m_nProgress = 0;
  std::int32_t m_nNextStep = 1;
  int m_nStatusMessage = -1;
  bool m_bTimerRunning = false;

 private:
  void ShowStatus(const std::u16string& text);
  void LockBack();
  void ReleaseBack();
};

CMaintenancePage* MakeInkEmissionDlg(const PageArguments& arguments);

}  // namespace carepanel
