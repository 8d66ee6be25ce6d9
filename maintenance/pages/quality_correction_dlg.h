/*
 * Declares the page that plugs one scanner library into the sequence run by CScanCorrectionPage.
 * The overrides are protected because the base page calls them at its own steps; the public
 * pointers are filled once by BindScanner and used by the scan calls.
 */
#pragma once
// The quality correction page (item 0324): the printer restarted for the
// correction, the pattern on the lower roll, the drying wait, the chart
// scanned through ChartScanner and its result written to the printer.
#include "maintenance/pages/scan_correction_page.h"
#include "scancorrect/chartscanner/qscn.h"

namespace carepanel {

// The control ids below have to match the controls of this dialog template.
inline constexpr zel::ui::UINT kQualityCorrectionTemplate = 115;

enum : int {
  kIdQualityGroup = 1671,
  kIdQualityStart = 1676,
  kIdQualityPaperSource = 1674,
  kIdQualityPaperWidth = 1675,
  kIdQualityPaperKind = 1681,
  kIdQualitySupportMedia = 2317,
  kIdQualityPrint = 1670,
  kIdQualityScannerLabel = 1679,
  kIdQualityScanner = 1678,
  kIdQualityScan = 1677,
  kIdQualityWrite = 1686,
  kIdQualityStatusLabel = 1684,
  kIdQualityLine = 1673,
  kIdQualityStatus = 1685,
  kIdQualityGuide1 = 1940,
  kIdQualityGuide2 = 1941,
  kIdQualityGuide3 = 1942,
  kIdQualityAdjustTime = 2318,
  kIdQualityHelp = 1672,
};

class CQualityCorrectionDlg : public CScanCorrectionPage {
 public:
  explicit CQualityCorrectionDlg(const PageArguments& arguments);
  ~CQualityCorrectionDlg() override;

  // These point into the module the base page holds in m_hScanner and are no longer valid once its
  // destructor has freed it. Null means the entry point was not found.
  QSCN_OpenFn m_pfnOpen = nullptr;
  QSCN_ParamSetFn m_pfnParamSet = nullptr;
  QSCN_ScanFn m_pfnScan = nullptr;
  QSCN_ScanStsFn m_pfnScanSts = nullptr;
  QSCN_GetFn m_pfnGet = nullptr;
  QSCN_CloseFn m_pfnClose = nullptr;
  QSCN_SetFolderWFn m_pfnSetLogFolderW = nullptr;
  QSCN_SetFolderWFn m_pfnSetTempFolderW = nullptr;

 protected:
  void BindScanner() override;
  // One pointer decides whether a scan may be tried; StartScan calls it without a further test.
  bool ScannerBound() const override { return m_pfnOpen != nullptr; }
  int StartScan(std::int32_t config_id) override;
  int ScanStatus(std::uint32_t* state, std::uint32_t* size, std::uint32_t* error) override;
  int FetchResult(void* buffer, std::uint32_t size) override;
  void CloseScanner() override;
  int SendWrite(const std::uint8_t* roll_record) override;
  std::vector<int> InfoButtons() const override { return {kIdQualitySupportMedia, kIdQualityAdjustTime}; }
  bool OnInfoButton(int id) override;
};

CMaintenancePage* MakeQualityCorrectionDlg(const PageArguments& arguments);

}  // namespace carepanel
