#pragma once
// The colour calibration wizard (item 0341): the creation chart printed,
// dried and measured, a correction built from it; the verification chart
// printed through that correction, dried, measured and judged, and a good
// correction stored under a name and written to the printer.
#include <cstdint>
#include <string>

#include "maintenance/pages/calibration/calibration_base.h"
#include "maintenance/pages/calibration/correction_name_dlg.h"

namespace carepanel {

inline constexpr zel::ui::UINT kColorCalibrationTemplate = 118;

enum : int {
  kIdCcSettingGroup = 1028,
  kIdCcPaperGroup = 1023,
  kIdCcPaper = 1022,
  kIdCcPaperWidth = 1024,
  kIdCcPaperKind = 1036,
  kIdCcSupportMedia = 2315,
  kIdCcInstrumentCaption = 1007,
  kIdCcInstrument = 1006,
  kIdCcTargetCaption = 1008,
  kIdCcTargetAll = 1025,
  kIdCcTargetEach = 1026,
  kIdCcTargetList = 1027,
  kIdCcCreateGroup = 1011,
  kIdCcCreatePrint = 1012,
  kIdCcCreateMeasure = 1010,
  kIdCcCreate = 1009,
  kIdCcVerifyGroup = 1033,
  kIdCcVerifyPrint = 1034,
  kIdCcVerifyMeasure = 1032,
  kIdCcVerify = 1031,
  kIdCcGuide1 = 1940,
  kIdCcGuide2 = 1941,
  kIdCcGuide3 = 1942,
  kIdCcGuide4 = 1944,
  kIdCcStatusGroup = 1030,
  kIdCcStatus = 1029,
  kIdCcAdjustTime = 2316,
  kIdCcHelp = 1019,
};

// A judged correction is good when no target's colour difference is above.
inline constexpr double kCalibGoodDeltaE = 2.0;

class CColorCalibrationDlg : public CCalibrationBase, public CCorrectionNameDlg::IDelegate {
 public:
  explicit CColorCalibrationDlg(const PageArguments& arguments);
  ~CColorCalibrationDlg() override;

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  // The maintenance window: before each showing, then shown or hidden.
  void Start() override { RestoreDryingStatus(); }
  void Show(bool show) override { ShowPage(show); }

  void RestoreDryingStatus();
  void ShowPage(bool show);
  void ApplySettings() override;
  void SetUserTargetFileTitle();
  void AppendUserTargetInfo();
  void FinishChartPrint(int result);

  // Correction build, judgement and write.
  int SetFilePath(zel::calib::CalibrationFilePaths& out);
  int CreateCorrectionValue(int mode);
  int ShowCorrectionNameDlg();
  int SetCorrectionValue(const std::u16string& name);
  void FinishWriteCorrectionValue();
  void OnFinishSetCorrectionValue(int result);

  // CCorrectionNameDlg::IDelegate
  bool IsValidCorrectionName(const std::u16string& name, CCorrectionNameDlg* dialog) override;
  void CommitCorrectionName(const std::u16string& name) override;
  void CancelCorrectionName() override;

  void OnBnClickedCreatePrint();
  void OnBnClickedCreateMeasure();
  void OnBnClickedCreate();
  void OnBnClickedVerifyPrint();
  void OnBnClickedVerifyMeasure();
  void OnBnClickedVerify();
  void OnFinishPrePrint(int result);
  void OnTimer(zel::ui::UINT_PTR id);
  void Refresh();
  void ShowPaper();
  void FillTargetList();
  void EnableSettings(bool enable, bool keep_info_buttons = false);
  void UpdateStepButtons();

  int m_nUnit = 0;
  std::u16string m_strWidthLabel;
  std::u16string m_strKindLabel;
  std::u16string m_strRememberedTarget;
  // Step states.
  int m_bCreateMeasureEnabled = 0;
  int m_bCreateEnabled = 0;
  int m_bVerifyPrintEnabled = 0;
  int m_bVerifyMeasureEnabled = 0;
  int m_bWriteEnabled = 0;
  int m_nDryingMinutes = 30;
  int m_bPrinted = 0;
  int m_bDryingFinished = 1;
  zel::ui::HWND m_hFocus = nullptr;
  int m_nBusyMessage = -1;
  std::uint8_t m_RollInfo[104] = {};
  double m_dVerifyResult[kCalibInfoEntries] = {};

 private:
  void ShowDryingStatus();
  void StartRun(std::int32_t kind);
  void PopBusyMessage();
  // An error of the judgement (write false) or of the write.
  void FailCommit(int rc, bool write);
  std::u16string m_strPendingName;
  int ShowBoxOn(zel::ui::CWnd* owner, const char16_t* key);
};

CMaintenancePage* MakeColorCalibrationDlg(const PageArguments& arguments);

}  // namespace carepanel
