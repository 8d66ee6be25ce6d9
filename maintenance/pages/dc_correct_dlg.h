#pragma once
// The paper-feed deterioration correction page (item 0483): a feed pattern
// printed on the chosen roll, the best pattern number (-6 to 7) picked and
// applied for the roll's paper.
#include <cstdint>
#include <string>

#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kDCCorrectTemplate = 160;
inline constexpr zel::ui::UINT UM_DC_AID_PERMISSION_ON = 0x8014;
inline constexpr std::int32_t kDCNoRoll = 127;
inline constexpr int kDCNeutralEntry = 6;

enum : int {
  kIdDCGroup = 2238,
  kIdDCPaperSource = 2235,
  kIdDCPaperWidth = 2239,
  kIdDCPaperKind = 2240,
  kIdDCSupportMedia = 2323,
  kIdDCPrint = 2234,
  kIdDCLine = 2241,
  kIdDCPatternTitle = 2344,
  kIdDCValue = 2237,
  kIdDCApply = 2246,
  kIdDCAdjustTime = 2324,
  kIdDCHelp = 2245,
};

class CDCCorrectDlg : public CMaintenanceOrderPage {
 public:
  explicit CDCCorrectDlg(const PageArguments& arguments);
  ~CDCCorrectDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void Apply() override { OnBnClickedDccorrectApplyButton(); }

  void OnBnClickedDccorrectPrintButton();
  void OnBnClickedDccorrectApplyButton();
  void OnBnClickedDccorrectHelpButton();
  void OnCbnSelchangeDccorrectPapersourceCombo();
  void OnCbnSelchangeDccorrectValueCombo();
  zel::ui::LRESULT OnOrderComplete(zel::ui::WPARAM notify);
  void OnAidPermissionOn();
  void OnPaperTimer();

  void UpdatePaperInfo();
  void UpdateControls();
  void EnableControls(bool enable);

  std::uint8_t m_Cache[104] = {};
  zel::ui::CWnd* m_pFocus = nullptr;
  std::u16string m_strPaperWidthLabel;
  std::u16string m_strMediaLabel;
  std::int32_t m_nUnit = 0;
  std::int32_t m_nControlsEnabled = 1;
  std::int32_t m_nSelectedRoll = kDCNoRoll;
  std::uint8_t m_PatternRecord[52] = {};
  std::uint8_t m_ApplyRecord[52] = {};
  CWaitMessage* m_pBusy = nullptr;
  // The automatic check's permission was refused back after a pattern.
  bool m_bAidOwed = false;

 private:
  void ResumeNavigation();
  void EndAttempt(const char16_t* key);
  void ResetValue();
  bool m_bControlsOn = true;
};

CMaintenancePage* MakeDCCorrectDlg(const PageArguments& arguments);

}  // namespace carepanel
