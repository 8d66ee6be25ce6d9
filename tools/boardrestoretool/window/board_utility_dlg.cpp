#include "tools/boardrestoretool/window/board_utility_dlg.h"

#include <filesystem>

#include "common/module_path.h"
#include "maintenance/uikit/xml_resource.h"
#include "platform/spooler.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/shell_open.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"
#include "tools/boardrestoretool/window/service_dialogs.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/message/bu_message.h"
#include "tools/servicetools/window/window_icons.h"

namespace ui = zel::ui;

namespace {

enum : int {
  kIdSelectLabel = 1000,
  kIdChangeLabel = 1002,
  kIdChangeBoard = 1003,
  kIdMalfunctionLabel = 1004,
  kIdFillLabel = 1006,
  kIdForceFilling = 1007,
  kIdPrinterStatusLabel = 1008,
  kIdPrinterStatus = 1009,
  kIdStatus = 1010,
  kIdProgress = 1011,
  kIdGroup = 1012,
  kIdHelp = 1014,
  kIdClearCounter = 1035,
  kIdClearLabel = 1036,
};

constexpr int kOperationButtons[] = {kIdChangeBoard, kIdMalfunctioningBoard, kIdForceFilling, kIdClearCounter};
constexpr ui::UINT kMarqueePeriodMs = 100;
constexpr ui::UINT kResetTimerMs = 2000;

}  // namespace

CBoardUtilityDlg::CBoardUtilityDlg(CMCNegotiator* negotiator, ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kMainTemplate, parent), negotiator_(negotiator) {}

CBoardUtilityDlg::~CBoardUtilityDlg() { ReleaseHandle(); }

void CBoardUtilityDlg::PreApplyResources() {
  SetWindowText(u"PnlBoradUtility");
  select_label_.SetWindowText(u"StcSelectPrinter");
  printers_.SetWindowText(u"CmbSelectPrinter");
  change_label_.SetWindowText(u"StcChangeBoard");
  change_.SetWindowText(u"BtnChangeBoard");
  malfunction_label_.SetWindowText(u"StcMalfunctioningBoard");
  malfunction_.SetWindowText(u"BtnMalfunctioningBoard");
  fill_label_.SetWindowText(u"StcForceFilling");
  fill_.SetWindowText(u"BtnForceFilling");
  clear_label_.SetWindowText(u"StcClearCounter");
  clear_.SetWindowText(u"BtnClearCounter");
  status_label_.SetWindowText(u"StcPrinterStatus");
  status_.SetWindowText(u"BtnPrinterStatus");
  status_text_.SetWindowText(u"StcStatus");
  progress_.SetWindowText(u"PrgStatus");
  group_.SetWindowText(u"GrpStatus");
  help_.SetWindowText(u"BtnHelp");
  close_.SetWindowText(u"BtnClose");
}

ui::BOOL CBoardUtilityDlg::OnInitDialog() {
  select_label_.SubclassDlgItem(kIdSelectLabel, this);
  printers_.SubclassDlgItem(kIdPrinterList, this);
  change_label_.SubclassDlgItem(kIdChangeLabel, this);
  change_.SubclassDlgItem(kIdChangeBoard, this);
  malfunction_label_.SubclassDlgItem(kIdMalfunctionLabel, this);
  malfunction_.SubclassDlgItem(kIdMalfunctioningBoard, this);
  fill_label_.SubclassDlgItem(kIdFillLabel, this);
  fill_.SubclassDlgItem(kIdForceFilling, this);
  clear_label_.SubclassDlgItem(kIdClearLabel, this);
  clear_.SubclassDlgItem(kIdClearCounter, this);
  status_label_.SubclassDlgItem(kIdPrinterStatusLabel, this);
  status_.SubclassDlgItem(kIdPrinterStatus, this);
  status_text_.SubclassDlgItem(kIdStatus, this);
  progress_.SubclassDlgItem(kIdProgress, this);
  group_.SubclassDlgItem(kIdGroup, this);
  help_.SubclassDlgItem(kIdHelp, this);
  close_.SubclassDlgItem(kIdClose, this);
  CNvfDialog::OnInitDialog();
  SetToolWindowIcons(GetSafeHwnd());
  status_text_.SetWindowText(u"");
  progress_.SendMessage(ui::PBM_SETRANGE32, 0, 100);
  progress_.SendMessage(ui::PBM_SETPOS, 0);
  SetControlState(kStateNoPrinter, kNoFocus);
  FillPrinterList();
  return ui::TRUE;
}

ui::LRESULT CBoardUtilityDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == kMsgProgressQuery) return static_cast<ui::LRESULT>(negotiator_ ? negotiator_->ProgressWord() : 0x101);
  if (msg == ui::WM_TIMER && w == kResetTimer) {
    KillTimer(kResetTimer);
    SetProgressPos(0);
    return 0;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

ui::BOOL CBoardUtilityDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  const int id = static_cast<int>(w & 0xFFFF);
  const int code = static_cast<int>((w >> 16) & 0xFFFF);
  if (id == kIdPrinterList) {
    if (code == ui::CBN_SELCHANGE) OnCbnSelchangeCmbSelectPrinter();
    return ui::TRUE;
  }
  if (code == ui::BN_CLICKED) {
    switch (id) {
      case kIdChangeBoard: OnBnClickedBtnChangeBoard(); return ui::TRUE;
      case kIdMalfunctioningBoard: OnBnClickedBtnMalfunctioningBorad(); return ui::TRUE;
      case kIdForceFilling: OnBnClickedBtnForceFilling(); return ui::TRUE;
      case kIdClearCounter: OnBnClickedBtnClearCounter(); return ui::TRUE;
      case kIdPrinterStatus: OnBnClickedBtnPrinterStatus(); return ui::TRUE;
      case kIdHelp: OnBnClickedBtnHelp(); return ui::TRUE;
      case kIdClose: OnBnClickedBtnClose(); return ui::TRUE;
      default: break;
    }
  }
  return CNvfDialog::OnCommand(w, l);
}

void CBoardUtilityDlg::SetStatusText(const std::u16string& key) {
  const std::u16string text = key.empty() ? std::u16string() : MessageText(key);
  status_text_.SetWindowText(text);
  ZEL_TRACE_MSG("CBoardUtilityDlg::SetStatusText", "%s", zel::ToUtf8(text).c_str());
}

void CBoardUtilityDlg::SetControlState(int state, int focus_id) {
  state_ = state;
  const bool list = state == kStateNoPrinter || state == kStateConnected;
  const bool operations = state == kStateConnected;
  const bool info = state == kStateConnected || state == kStateCompleted;
  const bool close = state != kStateBusy;
  const ui::HWND before = ui::GetFocus();
  printers_.EnableWindow(list);
  for (int id : kOperationButtons) ui::EnableWindow(ui::GetDlgItem(m_hWnd, id), operations);
  status_.EnableWindow(info);
  close_.EnableWindow(close);
  help_.EnableWindow(ui::TRUE);
  if (focus_id != kNoFocus) {
    ui::SetFocus(ui::GetDlgItem(m_hWnd, focus_id));
    return;
  }
  // The focus leaves a control that is now disabled: the next enabled tab
  // stop in window order, else the help button.
  if (before && ui::IsChild(m_hWnd, before) && !ui::IsWindowEnabled(before)) {
    ui::HWND next = ui::GetNextDlgTabItem(m_hWnd, before, ui::FALSE);
    if (!next || !ui::IsWindowEnabled(next) || next == before) next = help_.m_hWnd;
    ui::SetFocus(next);
  }
}

void CBoardUtilityDlg::SetProgressRange(int low, int high) {
  if (marquee_) return;
  progress_.SendMessage(ui::PBM_SETRANGE32, static_cast<ui::WPARAM>(low), high);
}

void CBoardUtilityDlg::SetProgressPos(int pos) {
  if (marquee_) return;
  progress_.SendMessage(ui::PBM_SETPOS, static_cast<ui::WPARAM>(pos));
}

void CBoardUtilityDlg::SetProgressMarquee(bool on) {
  if (on) {
    marquee_ = true;
    progress_.ModifyStyle(0, ui::PBS_MARQUEE);
    progress_.SendMessage(ui::PBM_SETMARQUEE, ui::TRUE, kMarqueePeriodMs);
  } else {
    progress_.SendMessage(ui::PBM_SETMARQUEE, ui::FALSE, 0);
    progress_.ModifyStyle(ui::PBS_MARQUEE, 0);
    marquee_ = false;
    SetProgressRange(0, 100);
    SetProgressPos(0);
  }
}

void CBoardUtilityDlg::StartResetTimer() { SetTimer(kResetTimer, kResetTimerMs); }

int CBoardUtilityDlg::Confirm(const std::u16string& key) { return CBUMessage::Instance().Confirm(key); }

bool CBoardUtilityDlg::AskBoardReplaced(bool* replaced) {
  CChangeDTCConfirmDlg dlg(this);
  if (dlg.DoModal() != ui::IDOK) return false;
  *replaced = dlg.BoardReplaced();
  return true;
}

bool CBoardUtilityDlg::SelectNvramImage(std::u16string* path) {
  auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
  const std::u16string name = res ? res->GetAttribute(u"FilterName/NVRAMFile", zel::uikit::kAttrCaption, 0) : u"";
  CFileSelectDlg dlg(this, u"PnlFileSelectNVRAM", name + u" (*.nvd)|*.nvd||");
  if (dlg.DoModal() != ui::IDOK) return false;
  *path = dlg.ChosenPath();
  return !path->empty();
}

void CBoardUtilityDlg::ReleaseHandle() {
  if (handle_ && negotiator_) negotiator_->DeleteHandle(handle_);
  handle_ = nullptr;
}

void CBoardUtilityDlg::FillPrinterList() {
  printers_.SendMessage(ui::CB_RESETCONTENT);
  int added = 0;
  for (const zel::spooler::PrinterInfo& p : zel::spooler::EnumPrinters()) {
    if ((p.attributes & zel::spooler::kAttributeNetwork) != 0) continue;  // connections are not local printers
    printers_.SendMessage(ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(p.name.c_str()));
    ++added;
  }
  if (added > 0) {
    printers_.SendMessage(ui::CB_SETCURSEL, 0);
    OnCbnSelchangeCmbSelectPrinter();
  }
}

void CBoardUtilityDlg::OnCbnSelchangeCmbSelectPrinter() {
  ZEL_TRACE_IN("CBoardUtilityDlg::OnCbnSelchangeCmbSelectPrinter");
  const auto index = printers_.SendMessage(ui::CB_GETCURSEL);
  if (index < 0) return;
  std::u16string name(static_cast<std::size_t>(std::max<ui::LRESULT>(0, printers_.SendMessage(ui::CB_GETLBTEXTLEN, index))) + 1, u'\0');
  printers_.SendMessage(ui::CB_GETLBTEXT, static_cast<ui::WPARAM>(index), reinterpret_cast<ui::LPARAM>(name.data()));
  name.resize(zel::U16Len(name.c_str(), name.size()));
  ReleaseHandle();
  SetStatusText(u"StatusGetPrinterStatus");
  SetControlState(kStateBusy, kNoFocus);
  SetProgressMarquee(true);
  ZEL_TRACE_MSG("CBoardUtilityDlg::OnCbnSelchangeCmbSelectPrinter", "Printer name = %s\n", zel::ToUtf8(name).c_str());
  std::u16string key = u"StatusConnectSucceed";
  handle_ = negotiator_->CreateHandle(name.c_str());
  SZELMCStatusInfo status{};
  if (!handle_) {
    key = u"StatusConnectFailed";
  } else if (!negotiator_->GetPrinterStatus(handle_, &status)) {
    key = u"StatusConnectFailed";
  } else {
    const std::uint8_t code = reinterpret_cast<const std::uint8_t*>(&status)[1];
    if (code != kPrinterStatusTiny && code != kPrinterStatusRecovery) {
      CBUError::Instance().SetError(kBUErrorPrinterState);
      key = u"StatusConnectFailed";
    }
  }
  if (key == u"StatusConnectSucceed") {
    std::u16string serial;
    if (negotiator_->GetSerialNumber(handle_, &serial)) negotiator_->SetPreferredSerial(serial);
    SetControlState(kStateConnected, kIdPrinterList);
  } else {
    ReleaseHandle();
    SetControlState(kStateNoPrinter, kIdPrinterList);
  }
  SetStatusText(key);
  SetProgressMarquee(false);
}

void CBoardUtilityDlg::OnBnClickedBtnChangeBoard() {
  if (state_ == kStateConnected) RunBoardReplacementRestore(*negotiator_, handle_, *this);
}

void CBoardUtilityDlg::OnBnClickedBtnMalfunctioningBorad() {
  if (state_ == kStateConnected) RunDefectiveBoardRestore(*negotiator_, handle_, *this);
}

void CBoardUtilityDlg::OnBnClickedBtnForceFilling() {
  if (state_ == kStateConnected) RunForcedFill(*negotiator_, handle_, *this);
}

void CBoardUtilityDlg::OnBnClickedBtnClearCounter() {
  ZEL_TRACE_IN("CBoardUtilityDlg::OnBnClickedBtnClearCounter");
  if (state_ != kStateConnected) return;
  if (Confirm(u"ConfirmClearCounter") != ui::IDOK) return;
  auto* dlg = new CClearCounterDlg(this);
  if (!dlg->Create(kClearCounterTemplate, this)) {
    delete dlg;
    return;
  }
  dlg->ShowWindow(ui::SW_SHOW);
}

void CBoardUtilityDlg::OnBnClickedBtnPrinterStatus() {
  if (!handle_) return;
  CPrinterInfoDlg dlg(this);
  dlg.DoModal();
}

void CBoardUtilityDlg::OnBnClickedBtnHelp() {
  auto* res = zel::uikit::XmlResAccessor::GetInstance(0);
  const std::u16string file = res ? res->GetNamedValue(u"Help", u"FilePath", 0, 0) : u"";
  const std::filesystem::path tool = negotiator_->GetToolFolder();
  if (tool.empty() || file.empty() || file == zel::uikit::kResourceNotFound) return;
  const std::u16string path = (tool / zel::ToUtf8(file)).u16string();
  ui::HtmlHelpW(ui::GetDesktopWindow(), path.c_str(), ui::HH_DISPLAY_TOPIC, 0);
}

void CBoardUtilityDlg::OnBnClickedBtnClose() {
  if (done_) {
    COperatingInstructionsDlg closing(this);
    closing.DoModal();
  }
  EndDialog(ui::IDOK);
}
