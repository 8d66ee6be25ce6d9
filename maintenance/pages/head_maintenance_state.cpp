#include "maintenance/pages/head_maintenance_state.h"

#include "maintenance/pages/head_maintenance_dlg.h"
#include "platform/ui/window/messages.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {

constexpr GuidePage kStartingPages[] = {{u"Msg0113", u"HeadMaintenance1_1.bmp", 1},
                                        {u"Msg0114", u"HeadMaintenance1_2.bmp", 2},
                                        {u"Msg0115", u"HeadMaintenance1_3.bmp", 2},
                                        {u"Msg0116", u"HeadMaintenance1_4.bmp", 3}};
constexpr GuidePage kHeadPages[] = {{u"Msg0117", u"HeadMaintenance2_1.bmp", 1},
                                    {u"Msg0118", u"HeadMaintenance2_2.bmp", 3}};
constexpr GuidePage kWiperPages[] = {{u"Msg0119", u"HeadMaintenance3_1.bmp", 1},
                                     {u"Msg0120", u"HeadMaintenance3_2.bmp", 3}};
constexpr int kStepButtons[] = {kIdHmStart, kIdHmHead, kIdHmWiper, kIdHmEnd};

void Running(CHeadMaintenanceState& state, CHeadMaintenanceDlg* page, const char16_t* key) {
  state.ShowGuide(1);
  page->SetStatusText(key);
  page->ShowGuideImage(u"");
}

// Guide mode without navigation or picture, only a text.
void Final(CHeadMaintenanceState& state, CHeadMaintenanceDlg* page, const char16_t* key) {
  state.ShowGuide(0);
  state.ShowNavigation(4);
  page->SetStatusText(key);
  page->ShowGuideImage(u"");
}

const char16_t* ErrorText(const CHeadMaintenanceDlg* page) { return page->m_nStage >= 4 ? u"Msg0111" : u"Msg0110"; }

void DisableAllSteps(CHeadMaintenanceDlg* page) {
  for (int id : kStepButtons) page->EnableItem(id, false);
}

// At the phase's last guide page the next step's button is offered.
void OfferNextStep(CHeadMaintenanceState& state, CHeadMaintenanceDlg* page, int last_page, int button) {
  if (state.Page() == last_page) {
    page->EnableItem(button, true);
    if (ui::CWnd* b = page->GetDlgItem(button)) b->SetFocus();
  }
  state.LockWindow(1);
}

}  // namespace

void CHeadMaintenanceState::BeginStep() { LockWindow(0); }

void CHeadMaintenanceState::LockWindow(int release) {
  if (release == 0)
    m_pOwner->CMaintenanceOrderPage::LockWindow();
  else
    m_pOwner->ReleaseWindow(0);
}

void CHeadMaintenanceState::GuidedLockWindow(int release) {
  if (release == 0)
    CHeadMaintenanceState::LockWindow(0);
  else
    ReleaseBackOnly();
}

void CHeadMaintenanceState::ReleaseBackOnly() {
  CMaintenanceDlg* window = m_pOwner->m_pWindow;
  if (!window || window->m_bOwnLock) return;
  window->SetTimer(2, 1);
  window->m_bBackReenablePending = 1;
}

void CHeadMaintenanceState::ShowNavigation(int kind) {
  const bool shown = kind >= 1 && kind <= 3;
  for (int id : {kIdHmPrev, kIdHmPrevLabel, kIdHmNext, kIdHmNextLabel}) m_pOwner->ShowItem(id, shown);
  if (!shown) return;
  m_pOwner->EnableItem(kIdHmPrev, kind != 1);
  m_pOwner->EnableItem(kIdHmNext, kind != 3);
  if (kind == 1)
    if (ui::CWnd* next = m_pOwner->GetDlgItem(kIdHmNext)) next->SetFocus();
}

void CHeadMaintenanceState::ShowGuide(int mode) {
  const bool guide = mode == 0;
  for (int id : {kIdHmPrev, kIdHmPrevLabel, kIdHmGuide, kIdHmNext, kIdHmNextLabel}) m_pOwner->ShowItem(id, guide);
  m_pOwner->ShowItem(kIdHmProgress, !guide);
}

void CHeadMaintenanceState::ShowGuidePage(const GuidePage* pages, int count) {
  ShowGuide(0);
  if (m_nPage < 1 || m_nPage > count) {
    // Unreachable through the navigation; nothing shown rather than a
    // page of another phase.
    m_pOwner->SetStatusText(u"");
    m_pOwner->ShowGuideImage(u"");
    return;
  }
  const GuidePage& p = pages[m_nPage - 1];
  m_pOwner->SetStatusText(p.key);
  m_pOwner->ShowGuideImage(p.picture);
  ShowNavigation(p.navigation);
}

void CHeadMaintenanceState::PushHeadMessage() {
  if (m_pOwner->m_nStatusMessage < 0 && m_pOwner->m_pWindow)
    m_pOwner->m_nStatusMessage = m_pOwner->m_pWindow->PushStatusMessage(u"Msg0112");
}

void CHeadMaintenanceState::PopHeadMessage() {
  if (m_pOwner->m_nStatusMessage > 0 && m_pOwner->m_pWindow)
    m_pOwner->m_pWindow->PopStatusMessage(m_pOwner->m_nStatusMessage);
  m_pOwner->m_nStatusMessage = -1;
}

// ---- abort ----

void CHeadMaintenanceAbortState::BeginStep() { DisableAllSteps(m_pOwner); }
void CHeadMaintenanceAbortState::ShowRunning() { Running(*this, m_pOwner, u""); }
void CHeadMaintenanceAbortState::ShowResult(std::int32_t, bool) { Final(*this, m_pOwner, u""); }
void CHeadMaintenanceAbortState::EndStep() {
  LockWindow(1);
  m_pOwner->ReleaseWaitingWindow();
}

// ---- error ----

void CHeadMaintenanceErrorState::BeginStep() {
  DisableAllSteps(m_pOwner);
  LockWindow(0);
}
void CHeadMaintenanceErrorState::ShowRunning() { Running(*this, m_pOwner, ErrorText(m_pOwner)); }
void CHeadMaintenanceErrorState::ShowResult(std::int32_t, bool) { Final(*this, m_pOwner, ErrorText(m_pOwner)); }
void CHeadMaintenanceErrorState::EndStep() {
  m_pOwner->ResetControls();
  LockWindow(1);
  // An abort of the window's that failed: the window must still go on.
  m_pOwner->ReleaseWaitingWindow();
}

// ---- start ----

void CHeadMaintenanceStartingState::BeginStep() {
  m_pOwner->EnableItem(kIdHmStart, false);
  LockWindow(0);
}
void CHeadMaintenanceStartingState::ShowRunning() { Running(*this, m_pOwner, u"Msg0104"); }
void CHeadMaintenanceStartingState::ShowResult(std::int32_t, bool) { ShowGuidePage(kStartingPages, 4); }
void CHeadMaintenanceStartingState::EndStep() { OfferNextStep(*this, m_pOwner, 4, kIdHmHead); }
void CHeadMaintenanceStartingState::LockWindow(int release) { GuidedLockWindow(release); }

// ---- head part ----

void CHeadMaintenanceHeadMainteState::BeginStep() {
  m_pOwner->EnableItem(kIdHmHead, false);
  LockWindow(0);
}
void CHeadMaintenanceHeadMainteState::ShowRunning() { Running(*this, m_pOwner, u"Msg0105"); }
void CHeadMaintenanceHeadMainteState::ShowResult(std::int32_t, bool) { ShowGuidePage(kHeadPages, 2); }
void CHeadMaintenanceHeadMainteState::EndStep() { OfferNextStep(*this, m_pOwner, 2, kIdHmWiper); }
void CHeadMaintenanceHeadMainteState::LockWindow(int release) { GuidedLockWindow(release); }

// ---- wiper ----

void CHeadMaintenanceWiperMainteState::BeginStep() {
  m_pOwner->EnableItem(kIdHmWiper, false);
  LockWindow(0);
}
void CHeadMaintenanceWiperMainteState::ShowRunning() { Running(*this, m_pOwner, u"Msg0106"); }
void CHeadMaintenanceWiperMainteState::ShowResult(std::int32_t, bool) { ShowGuidePage(kWiperPages, 2); }
void CHeadMaintenanceWiperMainteState::EndStep() { OfferNextStep(*this, m_pOwner, 2, kIdHmEnd); }
void CHeadMaintenanceWiperMainteState::LockWindow(int release) { GuidedLockWindow(release); }

// ---- head cleaning ----

void CHeadMaintenanceCleaningState::BeginStep() {
  m_pOwner->EnableItem(kIdHmEnd, false);
  LockWindow(0);
}
void CHeadMaintenanceCleaningState::ShowRunning() { Running(*this, m_pOwner, u"Msg0107"); }
void CHeadMaintenanceCleaningState::ShowResult(std::int32_t, bool clogged) {
  Final(*this, m_pOwner, clogged ? u"Msg0109" : u"Msg0108");
}
void CHeadMaintenanceCleaningState::EndStep() {
  m_pOwner->ResetControls();
  LockWindow(1);
}

}  // namespace carepanel
