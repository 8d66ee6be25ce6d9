#pragma once
// The paper-feed correction page (item 0482): the five steps of the
// quality correction with ShadeMapper's head-shading table, its first value
// corrected for the lower roll's width, and the paper-feed correction value.
#include "maintenance/pages/scan_correction_page.h"
#include "scancorrect/shademapper/shm.h"

namespace carepanel {

inline constexpr zel::ui::UINT kPfAdjTemplate = 134;

enum : int {
  kIdPfAdjGroup = 1488,
  kIdPfAdjStart = 1939,
  kIdPfAdjUseGlossy = 2341,
  kIdPfAdjPaperSource = 1491,
  kIdPfAdjPaperWidth = 1492,
  kIdPfAdjPaperKind = 2026,
  kIdPfAdjPrint = 1493,
  kIdPfAdjScannerLabel = 1496,
  kIdPfAdjScanner = 1495,
  kIdPfAdjScan = 1494,
  kIdPfAdjWrite = 1501,
  kIdPfAdjStatusLabel = 1499,
  kIdPfAdjLine = 1490,
  kIdPfAdjStatus = 1500,
  kIdPfAdjGuide1 = 1940,
  kIdPfAdjGuide2 = 1941,
  kIdPfAdjGuide3 = 1942,
  kIdPfAdjHelp = 1489,
};

class CPfAdjDlg : public CScanCorrectionPage {
 public:
  explicit CPfAdjDlg(const PageArguments& arguments);

  // The corrected first value of the last table taken.
  std::int32_t m_nDC = 0;

  SHMOpenFn m_pfnOpen = nullptr;
  SHMScanFn m_pfnScan = nullptr;
  SHMGetStatusFn m_pfnGetStatus = nullptr;
  SHMGetTableFn m_pfnGetTable = nullptr;
  SHMCloseFn m_pfnClose = nullptr;
  SHMSetFolderWFn m_pfnSetLogFolderW = nullptr;
  SHMSetFolderWFn m_pfnSetTempFolderW = nullptr;

 protected:
  void BindScanner() override;
  bool ScannerBound() const override { return m_pfnOpen != nullptr; }
  int StartScan(std::int32_t config_id) override;
  int ScanStatus(std::uint32_t* state, std::uint32_t* size, std::uint32_t* error) override;
  int FetchResult(void* buffer, std::uint32_t size) override;
  void CloseScanner() override;
  bool TakeResult(std::string* block) override;
  int SendWrite(const std::uint8_t* roll_record) override;
};

CMaintenancePage* MakePfAdjDlg(const PageArguments& arguments);

}  // namespace carepanel
