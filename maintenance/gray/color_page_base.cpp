#include <new>
#include <string>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/control_utils.h"

#include "maintenance/gray/color_adjust.h"
#include "maintenance/gray/color_pages.h"
#include "maintenance/gray/gray_adjust_app_dlg.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/window.h"

namespace ZELGray {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kPaperTimer = 1;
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
  SetTimer(kPaperTimer, m_pApp->PaperPeriod());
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

// ---- the chart dialogs ------------------------------------------------------

namespace {
constexpr int kIdChartPrint = 2063, kIdChartCancel = 2065;
}  // namespace

CChartAmountDlg::CChartAmountDlg(ui::UINT template_id, CGrayAdjustAppDlg* window, ui::CWnd* parent, Setup setup)
    : CNvfDialog(zel::uikit::ApplyAll, template_id, parent),
      m_nAmounts(setup.lists.size(), 1),
      m_pApp(window),
      m_Setup(std::move(setup)) {}

void CChartAmountDlg::PreApplyResources() {
  SetWindowText(m_Setup.key);
  for (const auto& [id, key] : m_Setup.controls)
    if (ui::CWnd* item = GetDlgItem(id)) item->SetWindowText(key);
}

ui::BOOL CChartAmountDlg::OnInitDialog() {
  std::vector<int> ids;
  for (const auto& c : m_Setup.controls) ids.push_back(c.first);
  DressControls(this, ids, m_Dressed);
  CNvfDialog::OnInitDialog();
  for (std::size_t i = 0; i < m_Setup.lists.size(); ++i) {
    const ui::HWND list = ui::GetDlgItem(m_hWnd, m_Setup.lists[i]);
    for (const char16_t* t : {u"1", u"2", u"3", u"4", u"5"})
      ui::SendMessageW(list, ui::CB_ADDSTRING, 0, reinterpret_cast<ui::LPARAM>(t));
    ui::SendMessageW(list, ui::CB_SETCURSEL, static_cast<ui::WPARAM>(m_nAmounts[i] < 2 ? 0 : m_nAmounts[i] - 1), 0);
  }
  ui::EnableWindow(ui::GetDlgItem(m_hWnd, kIdChartPrint), m_pApp->PaperReady());
  SetTimer(kPaperTimer, m_pApp->PaperPeriod());
  return ui::TRUE;
}

ui::LRESULT CChartAmountDlg::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_TIMER && w == kPaperTimer) {
    ui::EnableWindow(ui::GetDlgItem(m_hWnd, kIdChartPrint), m_pApp->PaperReady());
    return 0;
  }
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    if (ui::LOWORD(w) == kIdChartPrint) {
      ZEL_TRACE_IN(m_Setup.print_trace);
      for (std::size_t i = 0; i < m_Setup.lists.size(); ++i)
        m_nAmounts[i] =
            static_cast<int>(ui::SendMessageW(ui::GetDlgItem(m_hWnd, m_Setup.lists[i]), ui::CB_GETCURSEL, 0, 0)) + 1;
      EndDialog(ui::IDOK);
      return 0;
    }
    if (ui::LOWORD(w) == kIdChartCancel || ui::LOWORD(w) == ui::IDCANCEL) {
      ZEL_TRACE_IN(m_Setup.cancel_trace);
      EndDialog(ui::IDCANCEL);
      return 0;
    }
  }
  return CNvfDialog::WindowProc(msg, w, l);
}

}  // namespace ZELGray
