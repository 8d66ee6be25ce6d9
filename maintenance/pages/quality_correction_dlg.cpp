/*
 * Fits the general scan correction sequence to the quality correction. QualitySetup gives the base
 * page its order ids, controls, file names and texts, and the overrides reach the scanner library
 * through the QSCN entry points found by BindScanner. The base page calls StartScan, then polls
 * ScanStatus, reads the data with FetchResult and ends with CloseScanner. SendWrite later passes
 * the path of the saved result, not its content, to the bridge.
 */
#include "maintenance/pages/quality_correction_dlg.h"

#include <cstring>
#include <new>

#include "common/module_path.h"
#include "maintenance/carepanel/info/info_popup.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

// The media property file's adjustment of this correction.
constexpr std::int32_t kAdjustQuality = 3;
constexpr int kSupportedMediaView = 5;
constexpr int kAdjustDateView = 2;

CScanCorrectionPage::Setup QualitySetup() {
  CScanCorrectionPage::Setup s{};
  s.page = "CQualityCorrectionDlg";
  s.word = "QualityCorrection";
  // The three ids must differ, because CScanCorrectionPage::OnCallBackEvent tells the completions
  // apart by them alone.
  s.start_id = 1010;
  s.pattern_id = 1011;
  s.write_id = 1012;
  s.adjust_kind = kAdjustQuality;
  s.drying_kind = ZELDeveloperSetting_ImageQualityDryingTime;
  s.start_button = kIdQualityStart;
  s.roll_combo = kIdQualityPaperSource;
  s.width_text = kIdQualityPaperWidth;
  s.media_text = kIdQualityPaperKind;
  s.print_button = kIdQualityPrint;
  s.scanner_combo = kIdQualityScanner;
  s.scan_button = kIdQualityScan;
  s.write_button = kIdQualityWrite;
  s.status_text = kIdQualityStatus;
  s.help_button = kIdQualityHelp;
  s.guides[0] = kIdQualityGuide1;
  s.guides[1] = kIdQualityGuide2;
  s.guides[2] = kIdQualityGuide3;
  // The printer ID is appended to the prefix: printer 3 works in the folder BRS3 and its result is
  // BRS3/BRSAdjust.dat, so two printers do not share a result file.
  s.folder_prefix = "BRS";
  s.result_name = "BRSAdjust.dat";
  s.module_id = 33;
  s.write_running = u"WriteAdjustmentValue";
  s.write_done = u"FinishWriteAdjustmentValue";
  s.write_failed = u"Msg0100";
  s.help_topic = u"M0324.htm";
  // With false the roll list is rebuilt each time the controls are turned on again, and a write
  // without a selected roll uses the second record of the roll cache.
  s.feed_rules = false;
  return s;
}

}  // namespace

CQualityCorrectionDlg::CQualityCorrectionDlg(const PageArguments& a)
    : CScanCorrectionPage(a, kQualityCorrectionTemplate, QualitySetup()) {
  m_pPageKey = u"DialogQualityCorrection";
  m_pHelpMethod = "CQualityCorrectionDlg::OnBnClickedHelpButton";
  m_Controls = {{kIdQualityGroup, u"GroupQualityCorrection", ControlKind::Button},
                {kIdQualityStart, u"BtnQualityCorrectionStart", ControlKind::Button},
                {kIdQualityPaperSource, u"ComboQualityCorrectionPaperSource", ControlKind::Combo},
                {kIdQualityPaperWidth, u"StrQualityCorrectionPaperWidth", ControlKind::Text},
                {kIdQualityPaperKind, u"StrQualityCorrectionPaperKind", ControlKind::Text},
                {kIdQualitySupportMedia, u"BtnSupportMedia", ControlKind::Button},
                {kIdQualityPrint, u"BtnQualityCorrectionPrint", ControlKind::Button},
                {kIdQualityScannerLabel, u"StrQualityCorrectionScanner", ControlKind::Text},
                {kIdQualityScanner, u"ComboQualityCorrectionScanner", ControlKind::Combo},
                {kIdQualityScan, u"BtnQualityCorrectionScan", ControlKind::Button},
                {kIdQualityWrite, u"BtnQualityCorrectionWCV", ControlKind::Button},
                {kIdQualityStatusLabel, u"StrQualityCorrectionStatic4", ControlKind::Text},
                {kIdQualityLine, u"LineQualityCorrection", ControlKind::Plain},
                {kIdQualityStatus, u"StrQualityCorrectionStatus", ControlKind::Text},
                {kIdQualityGuide1, u"IconQualityCorrectionGuide1", ControlKind::Picture},
                {kIdQualityGuide2, u"IconQualityCorrectionGuide2", ControlKind::Picture},
                {kIdQualityGuide3, u"IconQualityCorrectionGuide3", ControlKind::Picture},
                {kIdQualityAdjustTime, u"BtnAdjustTime", ControlKind::Button},
                {kIdQualityHelp, u"BtnHelp", ControlKind::Button}};
}

// The popup was opened with this page as an argument, so it is closed before the page goes away.
CQualityCorrectionDlg::~CQualityCorrectionDlg() { CloseInfoPopup(m_nPrinterID); }

// Gives null when the memory cannot be had; the caller has to test for it.
CMaintenancePage* MakeQualityCorrectionDlg(const PageArguments& a) { return new (std::nothrow) CQualityCorrectionDlg(a); }

// Runs only after the module was loaded. An entry point that is not found stays null; ScannerBound
// looks at QSCN_Open alone, so the other pointers are tested where they are used.
void CQualityCorrectionDlg::BindScanner() {
  m_pfnOpen = zel::GetModuleFunction<QSCN_OpenFn>(m_hScanner, "QSCN_Open");
  m_pfnParamSet = zel::GetModuleFunction<QSCN_ParamSetFn>(m_hScanner, "QSCN_ParamSet");
  m_pfnScan = zel::GetModuleFunction<QSCN_ScanFn>(m_hScanner, "QSCN_Scan");
  m_pfnScanSts = zel::GetModuleFunction<QSCN_ScanStsFn>(m_hScanner, "QSCN_ScanSts");
  m_pfnGet = zel::GetModuleFunction<QSCN_GetFn>(m_hScanner, "QSCN_Get");
  m_pfnClose = zel::GetModuleFunction<QSCN_CloseFn>(m_hScanner, "QSCN_Close");
  m_pfnSetLogFolderW = zel::GetModuleFunction<QSCN_SetFolderWFn>(m_hScanner, "QSCN_SetLogFolderW");
  m_pfnSetTempFolderW = zel::GetModuleFunction<QSCN_SetFolderWFn>(m_hScanner, "QSCN_SetTempFolderW");
}

// Sets the folders, opens the library, sets the parameters and starts the scan, stopping at the
// first answer that is not 0. On success the library stays open for the poll timer, which closes
// it when the scan ends.
int CQualityCorrectionDlg::StartScan(std::int32_t config_id) {
  // A missing entry point answers like a library that refuses the call.
  constexpr int kMissing = 1;
  int rc = SetScanFolders(m_pfnSetLogFolderW, m_pfnSetTempFolderW);
  if (rc != 0) return rc;
  const QSCN_CONFIG_PARAM config{static_cast<QSCN_UINT32>(config_id), static_cast<QSCN_UINT32>(config_id)};
  // Called without a null test: OnScanButton has asked ScannerBound before it comes here.
  rc = static_cast<int>(m_pfnOpen(&config));
  if (rc != 0) return rc;
  rc = m_pfnParamSet ? static_cast<int>(m_pfnParamSet(&config)) : kMissing;
  if (rc == 0) {
    const QSCN_SCAN_PARAM source{0};
    rc = m_pfnScan ? static_cast<int>(m_pfnScan(&source)) : kMissing;
  }
  // From here on the library is open, so a refused parameter set or scan must close it again. The
  // earlier returns leave before a successful open and have nothing to close.
  if (rc != 0) CloseScanner();
  return rc;
}

// The three outputs are filled even when the call reports an error. Without the entry point they
// keep the caller's values.
int CQualityCorrectionDlg::ScanStatus(std::uint32_t* state, std::uint32_t* size, std::uint32_t* error) {
  if (!m_pfnScanSts) return 1;
  QSCN_STATUS status{};
  const int rc = static_cast<int>(m_pfnScanSts(&status));
  *state = status.state;
  *size = status.result_size;
  *error = status.error;
  return rc;
}

int CQualityCorrectionDlg::FetchResult(void* buffer, std::uint32_t size) {
  if (!m_pfnGet) return 1;
  QSCN_RESULT result{buffer, size};
  const int rc = static_cast<int>(m_pfnGet(&result));
  // A size other than the one asked for counts as a failure even if the call succeeded: 4000 bytes
  // for a request of 4096 gives 1, and no partial result is saved.
  return rc == 0 && result.size != size ? 1 : rc;
}

void CQualityCorrectionDlg::CloseScanner() {
  if (m_pfnClose) m_pfnClose();
}

int CQualityCorrectionDlg::SendWrite(const std::uint8_t* roll_record) {
  // The roll record takes bytes 0 to 51 and the result path the 1024 bytes after it, 52 + 1024 =
  // 1076. PutResultPath clears its whole field, so the size here must change together with it.
  std::uint8_t record[1076] = {};
  std::memcpy(record, roll_record, 52);
  if (!PutResultPath(record + 52)) return kNoResult;
  return m_pBridge ? m_pBridge->SetQualityAdjustData(m_nPrinterID, record, &m_OrderContext) : kNoResult;
}

// False tells the base WindowProc that the button is not one of this page's, and the message goes
// on to CAdjustPage.
bool CQualityCorrectionDlg::OnInfoButton(int id) {
  if (id != kIdQualitySupportMedia && id != kIdQualityAdjustTime) return false;
  OpenInfoPopup(m_pMediaInfo, m_nPrinterID, id == kIdQualitySupportMedia ? kSupportedMediaView : kAdjustDateView, this,
                m_pBridge);
  return true;
}

}  // namespace carepanel
