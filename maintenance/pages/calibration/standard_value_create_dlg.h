#pragma once
// The standard value page (item 0343, service level): the base chart
// printed on the chosen roll, dried and measured with the chosen
// instrument, and the measurement stored under a name as a user target
// that later colour calibrations may choose.
#include <cstdint>
#include <string>

#include "maintenance/pages/calibration/calibration_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT kStandardValueCreateTemplate = 120;
inline constexpr int kStandardValueNameChars = 255;

enum : int {
  kIdSvSettingGroup = 1784,
  kIdSvPaperGroup = 1778,
  kIdSvPaper = 1777,
  kIdSvPaperWidth = 1779,
  kIdSvPaperKind = 2027,
  kIdSvInstrumentCaption = 1768,
  kIdSvInstrument = 1767,
  kIdSvNameCaption = 1772,
  kIdSvName = 1771,
  kIdSvPhaseGroup = 1780,
  kIdSvPrint = 1781,
  kIdSvMeasure = 1766,
  kIdSvCreate = 1769,
  kIdSvGuide1 = 1940,
  kIdSvGuide2 = 1941,
  kIdSvStatusGroup = 1786,
  kIdSvStatus = 1785,
  kIdSvHelp = 1775,
};

class CStandardValueCreateDlg : public CCalibrationBase {
 public:
  explicit CStandardValueCreateDlg(const PageArguments& arguments);
  ~CStandardValueCreateDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // The maintenance window: the drying status and the bookkeeping before
  // each showing; hidden through Show(false).
  void Prepare() override { RestoreDryingStatus(); }
  void Start() override { LoadInfo(); }
  void Show(bool show) override { ShowPage(show); }

  void RestoreDryingStatus();
  void ShowPage(bool show);
  int SaveInfo() override;
  int DeleteInfo(std::int32_t* number, std::int32_t media);
  void FinishChartPrint(int result);

  void OnBnClickedSvcPrintButton();
  void OnBnClickedSvcColorimetryButton();
  void OnBnClickedSvcCreateButton();
  void OnCbnSelchangeSvcPaperCombo();
  void OnCbnSelchangeSvcColorimetryCombo();
  void OnFinishPrePrint(int result);
  void Refresh();
  void EnablePage(bool enable);
  void SetPhaseButtons();

  int m_nUnit = 0;
  int m_nDryingMinutes = 0;
  int m_bDryingShown = 0;
  int m_nStatusMessage = -1;
  int m_bPrintEnabled = 0;
  int m_bMeasureEnabled = 0;
  int m_bCreateEnabled = 0;
  std::u16string m_strWidthLabel;
  std::u16string m_strKindLabel;
  zel::ui::HWND m_hFocus = nullptr;
  int m_bDryingFinished = 1;
  std::uint8_t m_RollInfo[104] = {};
  std::uint8_t m_bOverwrite = 0;

 private:
  void ShowDryingStatus();
  void EndRun();
  std::u16string NameText() const;
};

CMaintenancePage* MakeStandardValueCreateDlg(const PageArguments& arguments);

}  // namespace carepanel
