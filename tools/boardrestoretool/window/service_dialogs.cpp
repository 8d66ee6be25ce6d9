#include "tools/boardrestoretool/window/service_dialogs.h"

#include <cstdio>
#include <filesystem>

#include "common/module_path.h"
#include "common/version_file.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/dialogs/file_dialog.h"
#include "platform/ui/window/window.h"
#include "tools/boardrestoretool/window/board_utility_dlg.h"
#include "tools/servicetools/error/bu_error.h"
#include "tools/servicetools/password/access_codes.h"
#include "tools/servicetools/password/password_dlg.h"

namespace ui = zel::ui;

namespace {

bool Clicked(ui::WPARAM w, int id) { return static_cast<int>(w & 0xFFFF) == id && ((w >> 16) & 0xFFFF) == ui::BN_CLICKED; }
bool Checked(ui::CWnd& button) { return button.SendMessage(ui::BM_GETCHECK) == ui::BST_CHECKED; }

}  // namespace

// Board question.

CChangeDTCConfirmDlg::CChangeDTCConfirmDlg(ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kChangeDTCTemplate, parent) {}

void CChangeDTCConfirmDlg::PreApplyResources() {
  SetWindowText(u"PnlChangeDTCConfirm");
  message_.SetWindowText(u"StcMessage");
  yes_.SetWindowText(u"RadYes");
  no_.SetWindowText(u"RadNo");
  cancel_.SetWindowText(u"BtnCancel");
  next_.SetWindowText(u"BtnNext");
}

ui::BOOL CChangeDTCConfirmDlg::OnInitDialog() {
  message_.SubclassDlgItem(1032, this);
  yes_.SubclassDlgItem(1033, this);
  no_.SubclassDlgItem(1034, this);
  cancel_.SubclassDlgItem(1031, this);
  next_.SubclassDlgItem(1030, this);
  CNvfDialog::OnInitDialog();
  UpdateNext();
  return ui::TRUE;
}

void CChangeDTCConfirmDlg::UpdateNext() { next_.EnableWindow(Checked(yes_) || Checked(no_)); }

ui::BOOL CChangeDTCConfirmDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if (Clicked(w, 1033) || Clicked(w, 1034)) {
    const ui::BOOL r = CNvfDialog::OnCommand(w, l);
    UpdateNext();
    return r;
  }
  if (Clicked(w, 1030)) {
    if (!Checked(yes_) && !Checked(no_)) return ui::TRUE;
    replaced_ = Checked(yes_);
    EndDialog(ui::IDOK);
    return ui::TRUE;
  }
  if (Clicked(w, 1031)) {
    EndDialog(ui::IDCANCEL);
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

// File selection.

CFileSelectDlg::CFileSelectDlg(ui::CWnd* parent, std::u16string xml_name, std::u16string filter)
    : CNvfDialog(zel::uikit::ApplyAll, kFileSelectTemplate, parent),
      xml_name_(std::move(xml_name)),
      filter_(std::move(filter)) {}

void CFileSelectDlg::PreApplyResources() {
  SetWindowText(xml_name_.empty() ? u"PnlFileSelect" : xml_name_);
  path_.SetWindowText(u"EdtFilePath");
  select_.SetWindowText(u"BtnRef");
  message_.SetWindowText(u"StcMessage");
  cancel_.SetWindowText(u"BtnCancel");
  next_.SetWindowText(u"BtnNext");
}

ui::BOOL CFileSelectDlg::OnInitDialog() {
  path_.SubclassDlgItem(1014, this);
  select_.SubclassDlgItem(1015, this);
  message_.SubclassDlgItem(1016, this);
  cancel_.SubclassDlgItem(1005, this);
  next_.SubclassDlgItem(1017, this);
  CNvfDialog::OnInitDialog();
  path_.SetWindowText(u"");
  next_.EnableWindow(!path_.GetWindowText().empty());
  return ui::TRUE;
}

void CFileSelectDlg::OnBnClickedBtnRef() {
  // "Name|pattern||" becomes the dialog's "Name\0pattern\0\0".
  std::u16string filter = filter_;
  for (char16_t& c : filter)
    if (c == u'|') c = u'\0';
  char16_t file[1024] = {};
  const std::u16string current = path_.GetWindowText();
  std::u16string folder;
  if (!current.empty()) folder = std::filesystem::path(zel::ToUtf8(current)).parent_path().u16string();
  ui::OPENFILENAMEW ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = filter.c_str();
  ofn.lpstrFile = file;
  ofn.nMaxFile = 1024;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = ui::OFN_FILEMUSTEXIST | ui::OFN_HIDEREADONLY;
  if (!ui::GetOpenFileNameW(&ofn)) return;
  path_.SetWindowText(zel::U16Field(file, 1024));
  const bool any = !path_.GetWindowText().empty();
  next_.EnableWindow(any);
  if (any) next_.SetFocus();
}

ui::BOOL CFileSelectDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if (Clicked(w, 1015)) {
    OnBnClickedBtnRef();
    return ui::TRUE;
  }
  if (Clicked(w, 1017)) {
    chosen_ = path_.GetWindowText();
    EndDialog(ui::IDOK);
    return ui::TRUE;
  }
  if (Clicked(w, 1005)) {
    EndDialog(ui::IDCANCEL);
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

// Counter clear.

namespace {
constexpr int kNameIds[3] = {1037, 1040, 1043};
constexpr int kValueIds[3] = {1038, 1041, 1044};
constexpr int kClearIds[3] = {1039, 1042, 1045};
constexpr const char16_t* kNameXml[3] = {u"StcInkTube", u"StcInkDecompPump", u"StcInkChannelPump"};
constexpr const char16_t* kValueXml[3] = {u"StcInkTubeCounter", u"StcInkDecompPumpCounter", u"StcInkChannelPumpCounter"};
constexpr const char16_t* kClearXml[3] = {u"BtnInkTubeCounterClear", u"BtnInkDecompPumpCounterClear",
                                          u"BtnInkChannelPumpCounterClear"};
constexpr ui::UINT_PTR kReadTimer = 1;
}  // namespace

CClearCounterDlg::CClearCounterDlg(CBoardUtilityDlg* main)
    : CNvfDialog(zel::uikit::ApplyAll, kClearCounterTemplate, main), main_(main) {}

void CClearCounterDlg::PreApplyResources() {
  SetWindowText(u"PnlClearCounter");
  for (int i = 0; i < 3; ++i) {
    names_[i].SetWindowText(kNameXml[i]);
    counts_[i].SetWindowText(kValueXml[i]);
    clear_[i].SetWindowText(kClearXml[i]);
  }
  ok_.SetWindowText(u"BtnOK");
  cancel_.SetWindowText(u"BtnCancel");
}

ui::BOOL CClearCounterDlg::OnInitDialog() {
  for (int i = 0; i < 3; ++i) {
    names_[i].SubclassDlgItem(kNameIds[i], this);
    counts_[i].SubclassDlgItem(kValueIds[i], this);
    clear_[i].SubclassDlgItem(kClearIds[i], this);
  }
  ok_.SubclassDlgItem(ui::IDOK, this);
  cancel_.SubclassDlgItem(ui::IDCANCEL, this);
  CNvfDialog::OnInitDialog();
  main_->SetControlState(kStateBusy, kNoFocus);
  EnableCounters(false);
  ok_.EnableWindow(ui::FALSE);
  ShowValues();
  SetTimer(kReadTimer, 10);
  return ui::TRUE;
}

ui::LRESULT CClearCounterDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_TIMER && w == kReadTimer) {
    KillTimer(kReadTimer);
    ReadCounters();
    return 0;
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

void CClearCounterDlg::EnableCounters(bool on) {
  for (int i = 0; i < 3; ++i) {
    names_[i].EnableWindow(on);
    counts_[i].EnableWindow(on);
    clear_[i].EnableWindow(on);
  }
}

void CClearCounterDlg::ShowValues() {
  for (int i = 0; i < 3; ++i) counts_[i].SetWindowText(zel::ToUtf16(std::to_string(values_[i])));
}

void CClearCounterDlg::ReadCounters() {
  std::int32_t read[3] = {};
  if (!::ReadCounters(*main_->Negotiator(), main_->Handle(), read)) return;  // only Cancel stays usable
  for (int i = 0; i < 3; ++i) values_[i] = read[i];
  EnableCounters(true);
  ok_.EnableWindow(ui::FALSE);
  cancel_.SetFocus();
  ShowValues();
}

ui::BOOL CClearCounterDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  for (int i = 0; i < 3; ++i) {
    if (Clicked(w, kClearIds[i])) {
      values_[i] = 0;
      cleared_[i] = true;
      ok_.EnableWindow(ui::TRUE);
      ShowValues();
      return ui::TRUE;
    }
  }
  if (Clicked(w, ui::IDOK)) {
    OnOK();
    return ui::TRUE;
  }
  if (Clicked(w, ui::IDCANCEL)) {
    OnCancel();
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

void CClearCounterDlg::OnOK() {
  if (!ok_.IsWindowEnabled()) return;
  CPasswordDlg code(kAccessCounterClear, this);
  if (code.DoModal() != ui::IDOK) return;
  ShowWindow(ui::SW_HIDE);
  WriteClearedCounters(*main_->Negotiator(), main_->Handle(), cleared_, *main_);
  Close();
}

void CClearCounterDlg::OnCancel() {
  main_->SetControlState(kStateConnected, kNoFocus);
  Close();
}

void CClearCounterDlg::Close() { DestroyWindow(); }

void CClearCounterDlg::PostNcDestroy() {
  CNvfDialog::PostNcDestroy();
  delete this;
}

// Printer information.

CPrinterInfoDlg::CPrinterInfoDlg(CBoardUtilityDlg* main)
    : CNvfDialog(zel::uikit::ApplyAll, kPrinterInfoTemplate, main), main_(main) {}

void CPrinterInfoDlg::PreApplyResources() {
  SetWindowText(u"PnlPrinterInfo");
  const char16_t* titles[3] = {u"StcSystemVersionTitle", u"StcFirmwareVersionTitle", u"StcSerialNoTitle"};
  const char16_t* seps[3] = {u"StcSystemVersionSeparator", u"StcFirmwareVersionSeparator", u"StcSerialNoSeparator"};
  const char16_t* values[3] = {u"StcSystemVersion", u"StcFirmwareVersion", u"StcSerialNo"};
  for (int i = 0; i < 3; ++i) {
    titles_[i].SetWindowText(titles[i]);
    separators_[i].SetWindowText(seps[i]);
    values_[i].SetWindowText(values[i]);
  }
  ok_.SetWindowText(u"BtnOk");
}

ui::BOOL CPrinterInfoDlg::OnInitDialog() {
  for (int i = 0; i < 3; ++i) {
    titles_[i].SubclassDlgItem(1018 + i, this);
    separators_[i].SubclassDlgItem(1021 + i, this);
    values_[i].SubclassDlgItem(1024 + i, this);
  }
  ok_.SubclassDlgItem(1027, this);
  CNvfDialog::OnInitDialog();
  std::u16string system;
  char16_t path[kZELPathChars] = {};
  int rc = ZELUtilGetModulePath(ZELSide_Controller, 100, 1, path);
  if (rc == 0) {
    CZELVersionFile file;
    rc = file.Open(path);
    SZELSystemVersionInfo info{};
    if (rc == 0) rc = file.GetWholeSystemVersion(info);
    if (rc == 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%d.%02d.%d", info.nMajor, info.nMinor, info.nRevision);
      system = zel::ToUtf16(text);
    }
  }
  if (rc != 0) {
    CBUError::Instance().SetErrorData(rc);
    CBUError::Instance().SetError(kBUErrorSystemVersion);
  }
  std::u16string firmware, serial;
  main_->Negotiator()->GetFirmwareVersion(main_->Handle(), &firmware);
  main_->Negotiator()->GetSerialNumber(main_->Handle(), &serial);
  values_[0].SetWindowText(system);
  values_[1].SetWindowText(firmware);
  values_[2].SetWindowText(serial);
  return ui::TRUE;
}

ui::BOOL CPrinterInfoDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if (Clicked(w, 1027)) {
    EndDialog(ui::IDOK);
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}

// Closing instructions.

COperatingInstructionsDlg::COperatingInstructionsDlg(ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, kClosingTemplate, parent) {}

void COperatingInstructionsDlg::PreApplyResources() {
  SetWindowText(u"PnlOpratingInstructions");
  message_.SetWindowText(u"StrMessage");
  ok_.SetWindowText(u"BtnOk");
}

ui::BOOL COperatingInstructionsDlg::OnInitDialog() {
  message_.SubclassDlgItem(1031, this);
  ok_.SubclassDlgItem(1030, this);
  return CNvfDialog::OnInitDialog();
}

ui::BOOL COperatingInstructionsDlg::OnCommand(ui::WPARAM w, ui::LPARAM l) {
  if (Clicked(w, 1030)) {
    EndDialog(ui::IDOK);
    return ui::TRUE;
  }
  return CNvfDialog::OnCommand(w, l);
}
