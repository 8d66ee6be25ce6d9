/*
 * Supplies the paper-feed parts of a scan correction whose common steps belong to
 * CScanCorrectionPage. The constructor hands the base its IDs, controls and texts, and the
 * overrides connect it to the scanner library, whose functions are looked up at run time. A scan
 * is started, polled and fetched through them with 0 meaning success. TakeResult then keeps the
 * corrected value in m_nDC, which SendWrite puts into the printer's record, so a write without a
 * taken result would send 0 or the value of an earlier table.
 */
#include "maintenance/pages/pf_adj_dlg.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/module_path.h"
#include "platform/trace.h"

namespace carepanel {

namespace {

// The media property file's adjustment of this correction.
constexpr std::int32_t kAdjustPaperFeed = 9;

// Called while the base class is being constructed, before the members of CPfAdjDlg exist, which
// is why it is a free function that uses none of them.
CScanCorrectionPage::Setup PfAdjSetup() {
  CScanCorrectionPage::Setup s{};
  s.page = "CPfAdjDlg";
  s.word = "PfAdj";
  s.start_id = 1047;
  s.pattern_id = 1048;
  s.write_id = 1049;
  s.adjust_kind = kAdjustPaperFeed;
  s.drying_kind = ZELDeveloperSetting_PaperFeedDryingTime;
  s.start_button = kIdPfAdjStart;
  s.roll_combo = kIdPfAdjPaperSource;
  s.width_text = kIdPfAdjPaperWidth;
  s.media_text = kIdPfAdjPaperKind;
  s.print_button = kIdPfAdjPrint;
  s.scanner_combo = kIdPfAdjScanner;
  s.scan_button = kIdPfAdjScan;
  s.write_button = kIdPfAdjWrite;
  s.status_text = kIdPfAdjStatus;
  s.help_button = kIdPfAdjHelp;
  s.guides[0] = kIdPfAdjGuide1;
  s.guides[1] = kIdPfAdjGuide2;
  s.guides[2] = kIdPfAdjGuide3;
  s.folder_prefix = "SHM";
  s.result_name = "SHMAdjust.dat";
  s.module_id = 39;
  s.write_running = u"WriteCorrectValue";
  s.write_done = u"FinishWriteCorrectValue";
  s.write_failed = u"Msg0101";
  s.help_topic = u"M0482.htm";
  s.feed_rules = true;
  return s;
}

}  // namespace

CPfAdjDlg::CPfAdjDlg(const PageArguments& a) : CScanCorrectionPage(a, kPfAdjTemplate, PfAdjSetup()) {
  m_pPageKey = u"DialogPfAdj";
  m_pHelpMethod = "CPfAdjDlg::OnBnClickedHelpButton";
  // Must be filled in the constructor, since OnInitDialog and PreApplyResources read it later. The
  // Plain line gets its key as text but no wrapper object.
  m_Controls = {{kIdPfAdjGroup, u"GroupPfAdj", ControlKind::Button},
                {kIdPfAdjStart, u"BtnPfAdjStart", ControlKind::Button},
                {kIdPfAdjUseGlossy, u"StrUseGlossy", ControlKind::Text},
                {kIdPfAdjPaperSource, u"ComboPfAdjPaperSource", ControlKind::Combo},
                {kIdPfAdjPaperWidth, u"StrPfAdjPaperWidth", ControlKind::Text},
                {kIdPfAdjPaperKind, u"StrPfAdjPaperKind", ControlKind::Text},
                {kIdPfAdjPrint, u"BtnPfAdjPrint", ControlKind::Button},
                {kIdPfAdjScannerLabel, u"StrPfAdjScanner", ControlKind::Text},
                {kIdPfAdjScanner, u"ComboPfAdjScanner", ControlKind::Combo},
                {kIdPfAdjScan, u"BtnPfAdjScan", ControlKind::Button},
                {kIdPfAdjWrite, u"BtnPfAdjWCV", ControlKind::Button},
                {kIdPfAdjStatusLabel, u"StrPfAdjStatic3", ControlKind::Text},
                {kIdPfAdjLine, u"LinePfAdj", ControlKind::Plain},
                {kIdPfAdjStatus, u"StrPfAdjStatus", ControlKind::Text},
                {kIdPfAdjGuide1, u"IconPfAdjGuide1", ControlKind::Picture},
                {kIdPfAdjGuide2, u"IconPfAdjGuide2", ControlKind::Picture},
                {kIdPfAdjGuide3, u"IconPfAdjGuide3", ControlKind::Picture},
                {kIdPfAdjHelp, u"BtnHelp", ControlKind::Button}};
}

CMaintenancePage* MakePfAdjDlg(const PageArguments& a) { return new (std::nothrow) CPfAdjDlg(a); }

// The pointers are valid only while m_hScanner stays loaded. ScannerBound tests SHMOpen alone, so
// the scan, status, table and close pointers are tested where they are called.
void CPfAdjDlg::BindScanner() {
  m_pfnOpen = zel::GetModuleFunction<SHMOpenFn>(m_hScanner, "SHMOpen");
  m_pfnScan = zel::GetModuleFunction<SHMScanFn>(m_hScanner, "SHMScan");
  m_pfnGetStatus = zel::GetModuleFunction<SHMGetStatusFn>(m_hScanner, "SHMGetStatus");
  m_pfnGetTable = zel::GetModuleFunction<SHMGetTableFn>(m_hScanner, "SHMGetTable");
  m_pfnClose = zel::GetModuleFunction<SHMCloseFn>(m_hScanner, "SHMClose");
  m_pfnSetLogFolderW = zel::GetModuleFunction<SHMSetFolderWFn>(m_hScanner, "SHMSetLogFolderW");
  m_pfnSetTempFolderW = zel::GetModuleFunction<SHMSetFolderWFn>(m_hScanner, "SHMSetTempFolderW");
}

int CPfAdjDlg::StartScan(std::int32_t config_id) {
  // A missing entry point answers like a library that refuses the call.
  constexpr int kMissing = 1;
  // The folders are set before the library is opened, and a refusal ends the start with nothing to
  // close. Call this only when ScannerBound is true, because m_pfnOpen is used without a test.
  int rc = SetScanFolders(m_pfnSetLogFolderW, m_pfnSetTempFolderW);
  if (rc != 0) return rc;
  const SHM_OPEN_PARAM open{static_cast<SHM_UINT32>(config_id), static_cast<SHM_UINT32>(config_id)};
  rc = static_cast<int>(m_pfnOpen(&open));
  if (rc != 0) return rc;
  const SHM_SCAN_PARAM source{0};
  rc = m_pfnScan ? static_cast<int>(m_pfnScan(&source)) : kMissing;
  // The library is already open here, so a failed scan must close it again. Without SHMScan, for
  // example, rc is 1, the library is closed and 1 is returned.
  if (rc != 0) CloseScanner();
  return rc;
}

int CPfAdjDlg::ScanStatus(std::uint32_t* state, std::uint32_t* size, std::uint32_t* error) {
  // Without the entry point the three outputs stay untouched, so check the return value before
  // reading them.
  if (!m_pfnGetStatus) return 1;
  SHM_STATUS status{};
  const int rc = static_cast<int>(m_pfnGetStatus(&status));
  *state = status.state;
  *size = status.table_size;
  *error = status.error;
  return rc;
}

int CPfAdjDlg::FetchResult(void* buffer, std::uint32_t size) {
  if (!m_pfnGetTable) return 1;
  // The library fills the caller's buffer directly, so size must not exceed what the buffer holds.
  SHM_TABLE_PARAM table{buffer, size};
  return static_cast<int>(m_pfnGetTable(&table));
}

void CPfAdjDlg::CloseScanner() {
  if (m_pfnClose) m_pfnClose();
}

bool CPfAdjDlg::TakeResult(std::string* block) {
  std::int32_t value = 0;
  // The block is passed by pointer, so the correction can change it in place. m_nDC is set only on
  // success; a refused table leaves the earlier value there.
  if (!CorrectFeedTable(block, m_nPaperWidth, &value)) {
    ZEL_TRACE_MSG("CPfAdjDlg::OnTimer", "PfAdj table refused : size = %d", static_cast<int>(block->size()));
    return false;
  }
  m_nDC = value;
  return true;
}

int CPfAdjDlg::SendWrite(const std::uint8_t* roll_record) {
  // The layout is 52 bytes of roll record, 1024 bytes for the result path (52 to 1075) and the
  // 4-byte value at 1076, together 1080. Zeroing first keeps unused path bytes at 0, and
  // roll_record must supply at least 52 bytes.
  std::uint8_t record[1080] = {};
  std::memcpy(record, roll_record, 52);
  // Without a path nothing is sent, and the caller sees the same -1999 as for a missing bridge.
  if (!PutResultPath(record + 52)) return kNoResult;
  std::memcpy(record + 1076, &m_nDC, 4);
  return m_pBridge ? m_pBridge->SetPfAdjust(m_nPrinterID, record, &m_OrderContext) : kNoResult;
}

}  // namespace carepanel
