#include "maintenance/pages/service/printer_data_rw_dlg.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "maintenance/core/received_files.h"
#include "maintenance/pages/service/file_choice.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr ui::UINT_PTR kProgressTimer = 1;
// 91 ticks: about 5.7 minutes for a save, 12.8 for a restore.
constexpr ui::UINT kSavePeriod = 3770;
constexpr ui::UINT kRestorePeriod = 8440;
constexpr int kPathReplyBytes = 1024;

struct RestoreRecord {
  char16_t strDataFilePath[512];
  std::uint8_t bRestoreFW;
  std::uint8_t bRestoreNVRAM;
  std::uint8_t bRetainCounterInfo;
  std::uint8_t reserved;
};
static_assert(sizeof(RestoreRecord) == 1028);

}  // namespace

std::u16string DefaultBackupName(std::int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&t, &local);
  char name[64];
  std::snprintf(name, sizeof name, "PrinterBackup%4d%02d%02d.pbd", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return zel::ToUtf16(name);
}

CPrinterDataRWDlg::CPrinterDataRWDlg(const PageArguments& a) : CMaintenanceOrderPage(a, kPrinterDataRWTemplate) {
  m_pPageKey = u"DialogPrinterDataReadWrite";
  m_Controls = {{kIdDataSaveGroup, u"GrpSave", ControlKind::Button},
                {kIdDataSave, u"BtnSave", ControlKind::Button},
                {kIdDataSaveStatus, u"StaticSave", ControlKind::Text},
                {kIdDataSaveProgress, u"ProgressSave", ControlKind::Plain},
                {kIdDataRestoreGroup, u"GrpRestore", ControlKind::Button},
                {kIdDataRestore, u"BtnRestore", ControlKind::Button},
                {kIdDataRestoreStatus, u"StaticRestore", ControlKind::Text},
                {kIdDataRestoreProgress, u"ProgressRestore", ControlKind::Plain},
                {kIdDataHelp, u"BtnHelp", ControlKind::Button}};
}

CPrinterDataRWDlg::~CPrinterDataRWDlg() {
  if (m_bTimer && ui::IsWindow(m_hWnd)) KillTimer(kProgressTimer);
}

CMaintenancePage* MakePrinterDataRWDlg(const PageArguments& a) { return new (std::nothrow) CPrinterDataRWDlg(a); }

void CPrinterDataRWDlg::UpdateStatus() {
  SetItemText(kIdDataSaveStatus, m_strSaveStatus);
  SetItemText(kIdDataRestoreStatus, m_strRestoreStatus);
}

ui::BOOL CPrinterDataRWDlg::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  UpdateStatus();
  for (int id : {kIdDataSaveProgress, kIdDataRestoreProgress})
    if (ui::CWnd* bar = GetDlgItem(id)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  if (!IsPrinterReady()) {
    EnableItem(kIdDataSave, false);
    EnableItem(kIdDataRestore, false);
  }
  return ui::TRUE;
}

void CPrinterDataRWDlg::Finish(bool restore) {
  (void)restore;
  EnableItem(kIdDataSave, true);
  EnableItem(kIdDataRestore, true);
  ReleaseWindow(0);
}

void CPrinterDataRWDlg::OnBnClickedBtnPrinterDataSave() {
  ZEL_TRACE_IN("CPrinterDataRWDlg::OnBnClickedBtnPrinterDataSave");
  if (!IsPrinterReady()) {
    m_strSaveStatus = String(u"Msg0029");
    UpdateStatus();
    return;
  }
  EnableItem(kIdDataSave, false);
  EnableItem(kIdDataRestore, false);
  LockWindow();
  m_strSavePath = AskFilePath(m_hWnd, true, String(u"FileKindPrnDataRW"), u"pbd",
                              ui::OFN_OVERWRITEPROMPT | ui::OFN_HIDEREADONLY, DefaultBackupName(std::time(nullptr)));
  if (m_strSavePath.empty()) {
    Finish(false);
    return;
  }
  m_nProgress = 0;
  SetProgress(kIdDataSaveProgress, 0);
  const int rc = OrderWithoutData(kPrinterDataSave);
  if (rc != 0) {
    ZEL_TRACE_MSG("CPrinterDataRWDlg::OnBnClickedBtnPrinterDataSave",
                  "PrinterDataRW MaintenanceRequestNoParamWithCallback ZELMaintenanceID_SS_PrinterDataSave error : "
                  "code = %d",
                  rc);
    m_strSaveStatus = String(u"Msg0029");
    UpdateStatus();
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    Finish(false);
    return;
  }
  m_bRestoring = false;
  m_strSaveStatus = String(u"Saving");
  UpdateStatus();
  SetTimer(kProgressTimer, kSavePeriod);
  m_bTimer = true;
}

void CPrinterDataRWDlg::OnBnClickedBtnPrinterDataRestore() {
  ZEL_TRACE_IN("CPrinterDataRWDlg::OnBnClickedBtnPrinterDataRestore");
  if (!IsPrinterReady()) {
    m_strRestoreStatus = String(u"Msg0029");
    UpdateStatus();
    return;
  }
  EnableItem(kIdDataSave, false);
  EnableItem(kIdDataRestore, false);
  LockWindow();
  const std::u16string path = AskFilePath(m_hWnd, false, String(u"FileKindPrnDataRW"), u"pbd",
                                          ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY);
  if (path.empty()) {
    Finish(true);
    return;
  }
  m_nProgress = 0;
  SetProgress(kIdDataRestoreProgress, 0);
  RestoreRecord record{};
  for (std::size_t i = 0; i < path.size() && i < 511; ++i) record.strDataFilePath[i] = path[i];
  record.bRestoreFW = 0;
  record.bRestoreNVRAM = 1;
  record.bRetainCounterInfo = 1;
  PrepareOrder(kPrinterDataRestore);
  const int rc = m_pBridge->PrinterDataRestore(m_nPrinterID, &record, &m_OrderContext);
  if (rc != 0) {
    ZEL_TRACE_MSG("CPrinterDataRWDlg::OnBnClickedBtnPrinterDataRestore",
                  "PrinterDataRW PrinterDataRestore ZELMaintenanceID_SS_PrinterDataRestore error : code = %d", rc);
    m_strRestoreStatus = String(u"Msg0029");
    UpdateStatus();
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    Finish(true);
    return;
  }
  m_bRestoring = true;
  m_strRestoreStatus = String(u"Restoring");
  UpdateStatus();
  SetTimer(kProgressTimer, kRestorePeriod);
  m_bTimer = true;
}

void CPrinterDataRWDlg::OnTimer() {
  if (m_nProgress > 90) {
    KillTimer(kProgressTimer);
    m_bTimer = false;
    return;
  }
  SetProgress(m_bRestoring ? kIdDataRestoreProgress : kIdDataSaveProgress, ++m_nProgress);
}

bool CPrinterDataRWDlg::MoveReceivedArchive(const std::u16string& from) {
  if (!IsReceivedFile(from)) {
    ZEL_TRACE_MSG("CPrinterDataRWDlg::OnMaintenanceReply", "PrinterDataRW received path outside the receive folder");
    return false;
  }
  return MoveReplacing(from, m_strSavePath) == 0;
}

ui::LRESULT CPrinterDataRWDlg::OnMaintenanceReply(std::int32_t id) {
  const std::int32_t result = m_OrderContext.nResult;
  const bool restore = id == kPrinterDataRestore;
  std::u16string& status = restore ? m_strRestoreStatus : m_strSaveStatus;
  if (result == 0) {
    status = String(u"Finish");
    m_nProgress = 100;
    if (!restore) {
      bool moved = false;
      if (m_OrderContext.nReplySize != kPathReplyBytes || !m_OrderContext.pReplyData) {
        ZEL_TRACE_MSG("CPrinterDataRWDlg::OnMaintenanceReply", "PrinterDataRW Callback data error");
      } else {
        const std::u16string from =
            zel::U16Field(static_cast<const char16_t*>(m_OrderContext.pReplyData), kPathReplyBytes / 2);
        moved = MoveReceivedArchive(from);
        if (!moved) ZEL_TRACE_MSG("CPrinterDataRWDlg::OnMaintenanceReply", "PrinterDataRW MoveFile error");
      }
      if (!moved) {
        status = String(u"Msg0029");
        m_nProgress = 0;
      }
    }
  } else {
    ZEL_TRACE_MSG("CPrinterDataRWDlg::OnMaintenanceReply",
                  restore ? "PrinterDataRW ZELMaintenanceID_SS_PrinterDataRestore Result error : code = %d"
                          : "PrinterDataRW ZELMaintenanceID_SS_PrinterDataSave Result error : code = %d",
                  result);
    if (restore && result == kOtherSystemVersion) ShowMessage(u"Msg0056");
    status = String(u"Msg0029");
    m_nProgress = 0;
  }
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
  KillTimer(kProgressTimer);
  m_bTimer = false;
  UpdateStatus();
  SetProgress(restore ? kIdDataRestoreProgress : kIdDataSaveProgress, m_nProgress);
  EnableItem(kIdDataSave, true);
  EnableItem(kIdDataRestore, true);
  ReleaseWindow(1500);
  return 0;
}

void CPrinterDataRWDlg::OnClickedHelpButton() {
  ZEL_TRACE_IN("CPrinterDataRWDlg::OnClickedHelpButton");
  ShowHelp(u"M0410.htm");
}

ui::LRESULT CPrinterDataRWDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnMaintenanceReply(static_cast<std::int32_t>(w));
    case ui::WM_TIMER:
      OnTimer();
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        switch (ui::LOWORD(w)) {
          case kIdDataSave: OnBnClickedBtnPrinterDataSave(); return 0;
          case kIdDataRestore: OnBnClickedBtnPrinterDataRestore(); return 0;
          case kIdDataHelp: OnClickedHelpButton(); return 0;
          default: break;
        }
      }
      break;
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
