/*
 * Runs a one-shot printer query for the pages derived from it and feeds the printer's notices into
 * the same reply handler. OpenCommon prepares the window, a click calls the page's
 * OnBnClickedExecute, and QueryStarted takes the window lock and starts the progress timer. The
 * page's OnMaintenanceReply is expected to finish with EndQuery, which undoes both. Order replies
 * and notices share m_OrderContext, so a handler tells them apart by the notice tag. Derived
 * constructors must set the control ids and that tag before the window opens.
 */
#include "maintenance/pages/service/input_check_base.h"

#include <cstring>

#include "maintenance/core/data_interface.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
constexpr ui::UINT_PTR kProgressTimer = 1;
}  // namespace

CInputCheckPage::CInputCheckPage(const PageArguments& a, ui::UINT template_id, int notice_size)
    : CMaintenanceOrderPage(a, template_id), m_LastNotice(static_cast<std::size_t>(notice_size), 0) {}

// The window can be gone before the object is, so the timer is killed only while the handle still
// names a window.
CInputCheckPage::~CInputCheckPage() {
  if (m_bTimer && ui::IsWindow(m_hWnd)) KillTimer(kProgressTimer);
}

void CInputCheckPage::SetValue(int id, const std::u16string& text, ui::COLORREF colour) {
  if (zel::uikit::CExNvfText* t = Text(id)) t->SetBackColor(colour);
  SetItemText(id, text);
  if (ui::CWnd* c = GetDlgItem(id)) c->Invalidate(ui::TRUE);
}

bool CInputCheckPage::OpenCommon() {
  for (int id : {m_nExecuteId, static_cast<int>(kIdInputNote), static_cast<int>(kIdInputStatusLabel),
                 static_cast<int>(kIdInputLine), static_cast<int>(kIdInputStatus), m_nProgressId})
    ShowItem(id, false);
  ResetDisplay();
  if (ui::CWnd* bar = GetDlgItem(m_nProgressId)) bar->SendMessage(ui::PBM_SETRANGE, 0, ui::MAKELPARAM(0, 100));
  if (!IsPrinterReady()) {
    EnableItem(m_nExecuteId, false);
    ReleaseWindow(0);
    return false;
  }
  return true;
}

// A refused order takes no lock and starts no timer, so a caller that gets false has nothing to
// undo with EndQuery.
bool CInputCheckPage::QueryStarted(int rc, const char* error_text, ui::UINT period_ms) {
  if (rc != 0) {
    ZEL_TRACE_MSG("CInputCheckPage::OnBnClickedExecute", error_text, rc);
    m_strStatus = String(u"Msg0029");
    SetItemText(kIdInputStatus, m_strStatus);
    if (rc == kLockedByOther) ShowMessage(u"Msg0084");
    return false;
  }
  m_strStatus = String(u"Running");
  SetItemText(kIdInputStatus, m_strStatus);
  EnableItem(m_nExecuteId, false);
  LockWindow();
  SetTimer(kProgressTimer, period_ms);
  m_bTimer = true;
  return true;
}

void CInputCheckPage::EndQuery() {
  SetItemText(kIdInputStatus, m_strStatus);
  EnableItem(m_nExecuteId, true);
  ReleaseWindow(1500);
  if (m_bTimer) KillTimer(kProgressTimer);
  m_bTimer = false;
  SetProgress(m_nProgressId, m_nProgress);
}

// The bar only estimates progress: it gains one per tick and waits at 91 until EndQuery sets the
// final value. With a 44 ms period it gets there after 91 ticks, about 4 seconds, and the next
// tick kills the timer.
void CInputCheckPage::OnTimer() {
  if (m_nProgress > 90) {
    KillTimer(kProgressTimer);
    m_bTimer = false;
    return;
  }
  SetProgress(m_nProgressId, ++m_nProgress);
}

void CInputCheckPage::TakeNotice() {
  if (!m_pBridge) return;
  const SOrderContext& notice = m_pBridge->m_MaintenanceObserverContext;
  m_OrderContext.hReplyWindow = nullptr;
  m_OrderContext.nMessageParam = m_nNoticeTag;
  m_OrderContext.nResult = notice.nResult;
  m_OrderContext.pOwner = m_pBridge;
  m_OrderContext.nReplySize = notice.nReplySize;
  m_OrderContext.pReplyData = notice.pReplyData;
}

void CInputCheckPage::ReceiveRealTimeData(std::int32_t tag) {
  if (tag != m_nNoticeTag) return;
  TakeNotice();
  OnMaintenanceReply();
  // TakeNotice copied the bridge's pointer, not the bytes, so the pointer is dropped once the
  // handler returns. A handler must copy whatever it wants to keep.
  m_OrderContext.pReplyData = nullptr;
  m_OrderContext.nReplySize = 0;
}

void CInputCheckPage::ReceivePrinterEvent(std::int32_t code, std::int32_t) {
  if (code != 5001 && code != 5002) return;
  // The remembered notice is cleared together with the fields. Otherwise a notice equal to the
  // last one would be skipped as a repeat and the fields would stay empty.
  std::fill(m_LastNotice.begin(), m_LastNotice.end(), 0);
  ResetDisplay();
}

ui::LRESULT CInputCheckPage::WindowProc(ui::UINT msg, ui::WPARAM w, ui::LPARAM l) {
  switch (msg) {
    case UM_ORDER_COMPLETE:
      return OnMaintenanceReply();
    case ui::WM_TIMER:
      OnTimer();
      return 0;
    case ui::WM_COMMAND:
      if (ui::HIWORD(w) == ui::BN_CLICKED) {
        if (ui::LOWORD(w) == m_nExecuteId) {
          OnBnClickedExecute();
          return 0;
        }
        if (ui::LOWORD(w) == m_nHelpId) {
          ZEL_TRACE_IN("CInputCheckPage::OnBnClickedHelpButton");
          ShowHelp(m_pHelpTopic);
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return CMaintenanceOrderPage::WindowProc(msg, w, l);
}

}  // namespace carepanel
