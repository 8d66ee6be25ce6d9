#pragma once
// The phases of the guided head maintenance: one object per phase decides
// what the page shows and enables, whether the maintenance window is
// locked, and what follows a shown result.
#include <cstdint>

namespace carepanel {

class CHeadMaintenanceDlg;
// One guide page: its status key, picture and navigation kind.
struct GuidePage {
  const char16_t* key;
  const char16_t* picture;
  int navigation;
};

class CHeadMaintenanceState {
 public:
  explicit CHeadMaintenanceState(CHeadMaintenanceDlg* owner) : m_pOwner(owner) {}
  virtual ~CHeadMaintenanceState() = default;

  // Disables this phase's buttons and locks the window.
  virtual void BeginStep();
  virtual void EndStep() = 0;
  virtual void ShowRunning() = 0;
  virtual void ShowResult(std::int32_t result, bool clogged) = 0;
  virtual void NextPage() { ++m_nPage; }
  virtual void PrevPage() { --m_nPage; }
  // 0 locks the window; 1 releases Back and the item tree.
  virtual void LockWindow(int release);
  virtual void UpdateStatusList() = 0;
  // 1 Prev off, 2 both on, 3 Next off (each with both shown), 4 hidden.
  virtual void ShowNavigation(int kind);
  // 0 guide mode (navigation and picture), 1 running mode (progress bar).
  virtual void ShowGuide(int mode);

  std::int32_t Page() const { return m_nPage; }

 protected:
  // The three guided phases: shows the phase's guide page.
  void ShowGuidePage(const GuidePage* pages, int count);
  void PushHeadMessage();
  void PopHeadMessage();
  // Releases Back only: the item tree stays locked while guide pages show.
  void ReleaseBackOnly();
  // The guided phases' LockWindow: locks, or releases Back only.
  void GuidedLockWindow(int release);

  CHeadMaintenanceDlg* m_pOwner;
  std::int32_t m_nPage = 1;
};

class CHeadMaintenanceAbortState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void UpdateStatusList() override { PopHeadMessage(); }
};

class CHeadMaintenanceErrorState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void UpdateStatusList() override { PopHeadMessage(); }
};

class CHeadMaintenanceStartingState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void LockWindow(int release) override;
  void UpdateStatusList() override { PushHeadMessage(); }
};

class CHeadMaintenanceHeadMainteState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void LockWindow(int release) override;
  void UpdateStatusList() override {}
};

class CHeadMaintenanceWiperMainteState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void LockWindow(int release) override;
  void UpdateStatusList() override {}
};

class CHeadMaintenanceCleaningState : public CHeadMaintenanceState {
 public:
  using CHeadMaintenanceState::CHeadMaintenanceState;
  void BeginStep() override;
  void EndStep() override;
  void ShowRunning() override;
  void ShowResult(std::int32_t result, bool clogged) override;
  void UpdateStatusList() override { PopHeadMessage(); }
};

}  // namespace carepanel
