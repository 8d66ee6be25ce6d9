#include "maintenance/pages/service/clear_counter_base.h"

#include <cstring>

#include "platform/byte_view.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

std::int32_t RollUsageInUnit(std::int32_t millimetres, int unit) {
  if (unit == 0) return static_cast<std::int32_t>(millimetres * 0.001);
  const std::int64_t a = static_cast<std::int64_t>(millimetres) * 10;
  const std::int64_t b = static_cast<std::int64_t>(static_cast<double>(a) * 3.280839895013123);
  const std::int64_t c = b >= 0 ? b + 5 : b - 5;
  const std::int64_t r = static_cast<std::int64_t>(static_cast<double>(c) * 0.1);
  return static_cast<std::int32_t>(static_cast<double>(r) * 0.001);
}

CClearCounterPage::CClearCounterPage(const PageArguments& a, ui::UINT template_id)
    : CMaintenanceOrderPage(a, template_id) {}

std::int32_t CClearCounterPage::Counter(std::size_t row) const {
  std::int32_t v = 0;
  std::memcpy(&v, m_Record + m_Rows[row].offset, sizeof v);
  return v;
}

ui::BOOL CClearCounterPage::OnInitDialog() {
  CMaintenanceOrderPage::OnInitDialog();
  for (const Row& r : m_Rows) SetItemText(r.value, u"-");
  BeforeFirstRead();
  if (!IsPrinterReady()) {
    m_bValid = false;
  } else {
    if (m_nUpperRollRow >= 0 && !m_bUpperRollFitted) {
      const Row& r = m_Rows[static_cast<std::size_t>(m_nUpperRollRow)];
      for (int id : {r.label, r.value, r.button}) EnableItem(id, false);
    }
    ReadCounters();
    if (m_pWindow) m_pWindow->m_pFocusControl = &m_pWindow->m_Tree;
  }
  ShowCounters();
  const bool service = m_pUserLevel && *m_pUserLevel == 93;
  for (const Row& r : m_Rows) ShowItem(r.button, service && r.clear_at_93);
  ShowItem(m_nApplyId, service);
  EnableCounterButtons();
  return ui::TRUE;
}

void CClearCounterPage::ReadCounters() {
  LockWindow();
  {
    CWaitMessage busy(100, m_pBridge, m_pWindow);
    const int rc = m_pBridge->GetCountInfo(m_nPrinterID, m_Record);
    std::memcpy(m_LastRead, m_Record, sizeof m_Record);
    m_bValid = rc == 0;
    if (rc != 0) ZEL_TRACE_MSG("CClearCounterPage::OnInitDialog", "GetCountInfo error : code = %d", rc);
  }
  ReleaseWindow(0);
}

void CClearCounterPage::ShowCounters() {
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    if (!m_bValid) {
      SetItemText(m_Rows[i].value, u"-");
      continue;
    }
    const std::int32_t v = m_Rows[i].roll ? RollUsageInUnit(Counter(i), m_nUnit) : Counter(i);
    SetItemText(m_Rows[i].value, zel::ToUtf16(std::to_string(v)));
  }
}

void CClearCounterPage::EnableCounterButtons() {
  for (std::size_t i = 0; i < m_Rows.size(); ++i) {
    bool on = m_bValid;
    if (static_cast<int>(i) == m_nUpperRollRow && !m_bUpperRollFitted) on = false;
    EnableItem(m_Rows[i].button, on);
  }
  EnableItem(m_nApplyId, m_bValid);
}

void CClearCounterPage::ClearRow(std::size_t row) {
  if (row >= m_Rows.size()) return;
  const std::int32_t zero = 0;
  std::memcpy(m_Record + m_Rows[row].offset, &zero, sizeof zero);
  ShowCounters();
  SetSettingsChanged(true);
  m_bDirty = true;
}

void CClearCounterPage::ApplyCounters() {
  ZEL_TRACE_IN(m_pApplyMethod);
  if (!IsPrinterReady()) {
    ShowMessage(u"Msg0029");
    return;
  }
  if (!m_bDirty) return;
  m_bDirty = false;
  LockWindow();
  if (!m_pWindow || !m_pWindow->AskAccessCode()) {
    std::memcpy(m_Record, m_LastRead, sizeof m_Record);
    m_bValid = true;
    ShowCounters();
  } else {
    int result = 0;
    {
      CWaitMessage busy(100, m_pBridge, m_pWindow);
      const int rc = m_pBridge->SetCountInfo(m_nPrinterID, m_Record);
      if (rc != 0) {
        ZEL_TRACE_MSG(m_pApplyMethod, "SetCountInfo error : code = %d", rc);
        std::memcpy(m_Record, m_LastRead, sizeof m_Record);
        m_bValid = true;
        result = rc;
      } else {
        const int updated = m_pBridge->m_pfnZEL_ClientUpdateStatus
                                ? m_pBridge->m_pfnZEL_ClientUpdateStatus(static_cast<std::uint32_t>(m_nPrinterID))
                                : kNoResult;
        if (updated != 0) {
          ZEL_TRACE_MSG(m_pApplyMethod, "ClientUpdateStatus error : code = %d", updated);
          result = updated;
        }
        // The printer holds the written record whatever the status update
        // gave: show what it holds now.
        busy.m_bBound = 0;
        m_bValid = m_pBridge->GetCountInfo(m_nPrinterID, m_Record) == 0;
      }
      std::memcpy(m_LastRead, m_Record, sizeof m_Record);
      ShowCounters();
    }
    ShowMessage(result == 0 ? u"Msg0061" : result == kLockedByOther ? u"Msg0084" : u"Msg0080");
  }
  SetSettingsChanged(false);
  EnableCounterButtons();
  ReleaseWindow(0);
}

ui::LRESULT CClearCounterPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  if (msg == ui::WM_COMMAND && ui::HIWORD(w) == ui::BN_CLICKED) {
    const int id = ui::LOWORD(w);
    for (std::size_t i = 0; i < m_Rows.size(); ++i) {
      if (m_Rows[i].button == id) {
        ClearRow(i);
        return 0;
      }
    }
    if (id == m_nApplyId) {
      ApplyCounters();
      return 0;
    }
    if (id == m_nHelpId) {
      ZEL_TRACE_IN("CClearCounterPage::OnBnClickedHelpButton");
      ShowHelp(m_pHelpTopic);
      return 0;
    }
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
