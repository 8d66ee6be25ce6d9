#include <new>
#include <string>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/control_utils.h"

#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kPaperTimer = 1;
constexpr ui::UINT kPaperPeriod = 5000;
}  // namespace

void DressControls(ui::CWnd* dialog, const std::vector<int>& ids, std::vector<std::unique_ptr<ui::CWnd>>& owned) {
  for (int id : ids) {
    ui::CWnd* item = dialog->GetDlgItem(id);
    if (!item || ui::CWnd::FromHandlePermanent(item->m_hWnd)) continue;
    char16_t name[64] = {};
    ui::GetClassNameW(item->m_hWnd, name, 64);
    const std::u16string kind = name;
    std::unique_ptr<ui::CWnd> control;
    if (kind == u"Button")
      control.reset(new (std::nothrow) zel::uikit::CNvfButton);
    else if (kind == u"Static")
      control.reset(new (std::nothrow) zel::uikit::CExNvfText);
    else if (kind == u"ComboBox")
      control.reset(new (std::nothrow) zel::uikit::CNvfComboBox);
    else if (kind == u"Edit")
      control.reset(new (std::nothrow) zel::uikit::CNvfEdit);
    else if (kind == u"msctls_trackbar32")
      control.reset(new (std::nothrow) zel::uikit::CNvfSlider);
    if (!control) continue;
    control->SubclassWindow(item->m_hWnd);
    owned.push_back(std::move(control));
  }
}

void CColorPage::DressKeyedControls() {
  std::vector<int> ids;
  for (const Key& k : m_Keys) ids.push_back(k.id);
  DressControls(this, ids, m_Dressed);
}

CColorPage::CColorPage(ui::UINT template_id, CGrayAdjustAppDlg* window, const char16_t* key)
    : CNvfDialog(zel::uikit::ApplyAll, template_id, window), m_pApp(window), m_pKey(key) {}

CColorAdjust& CColorPage::Model() const { return ApplicationFacade::GetInstance()->Model(); }

void CColorPage::PreApplyResources() {
  SetWindowText(m_pKey);
  for (const Key& k : m_Keys)
    if (ui::CWnd* item = GetDlgItem(k.id)) item->SetWindowText(k.key);
}

ui::BOOL CColorPage::PreTranslateMessage(ui::MSG* msg) {
  if (msg && msg->hwnd && ui::IsChild(m_hWnd, msg->hwnd))
    if (ui::CWnd* child = ui::CWnd::FromHandlePermanent(msg->hwnd); child && child != this && child->PreTranslateMessage(msg))
      return ui::TRUE;
  return CNvfDialog::PreTranslateMessage(msg);
}

void CColorPage::ApplyToModel() {
  ControlsToModel();
  m_pApp->UpdateGraph();
}

void CColorPage::Enable(bool enable) {
  m_bEnabled = enable;
  for (const Key& k : m_Keys)
    if (ui::CWnd* item = GetDlgItem(k.id)) item->EnableWindow(enable);
  if (enable && m_nPrintButton) ui::EnableWindow(ui::GetDlgItem(m_hWnd, m_nPrintButton), m_pApp->PaperReady());
}

void CColorPage::StartPaperTimer() {
  if (m_nPrintButton) ui::EnableWindow(ui::GetDlgItem(m_hWnd, m_nPrintButton), m_pApp->PaperReady());
  SetTimer(kPaperTimer, kPaperPeriod);
}

void CColorPage::OnPaperTimer() {
  if (m_bEnabled && m_nPrintButton) ui::EnableWindow(ui::GetDlgItem(m_hWnd, m_nPrintButton), m_pApp->PaperReady());
}

void CColorPage::FillList(int id, const std::vector<std::u16string>& items) {
  const ui::HWND list = ui::GetDlgItem(m_hWnd, id);
  ui::SendMessageW(list, ui::CB_RESETCONTENT, 0, 0);
  for (const std::u16string& item : items)
    ui::SendMessageW(list, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(item.c_str()));
}

int CColorPage::Selected(int id) const {
  return static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, id), ui::CB_GETCURSEL, 0, 0));
}

void CColorPage::Select(int id, int index) {
  ui::SendMessageW(ui::GetDlgItem(m_hWnd, id), ui::CB_SETCURSEL, static_cast<ui::WPARAM>(index), 0);
}

void CColorPage::SetFirstItem(int id, const std::u16string& text) {
  const ui::HWND list = ui::GetDlgItem(m_hWnd, id);
  const int selected = Selected(id);
  ui::SendMessageW(list, ui::CB_DELETESTRING, 0, 0);
  ui::SendMessageW(list, ui::CB_INSERTSTRING, 0, reinterpret_cast<ui::LPARAM>(text.c_str()));
  if (selected >= 0) Select(id, selected);
}

void CColorPage::SetText(int id, const std::u16string& text) {
  if (Text(id) != text) ui::SetWindowTextW(ui::GetDlgItem(m_hWnd, id), text.c_str());
}

std::u16string CColorPage::Text(int id) const {
  char16_t buffer[64] = {};
  ui::GetWindowTextW(ui::GetDlgItem(m_hWnd, id), buffer, 64);
  return buffer;
}

}  // namespace ZELGray
