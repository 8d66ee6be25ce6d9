#pragma once
// The form the head data and carriage motor pages share: one action
// button, a status text, a progress bar whose timer adds one step a tick up
// to 91 (where it stops and waits for the completion), and help.
#include "maintenance/pages/page_base.h"

namespace carepanel {

inline constexpr zel::ui::UINT_PTR kProgressStepTimer = 1;

class CProgressOrderPage : public CMaintenanceOrderPage {
 public:
  CProgressOrderPage(const PageArguments& arguments, zel::ui::UINT template_id, int action_id, int bar_id,
                     int help_id);
  ~CProgressOrderPage() override;

  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  // Timer 1 of both pages.
  void OnTimer();
  void StartProgress(zel::ui::UINT period_ms);
  // Timer off, count and bar at the position.
  void StopProgress(int position);

  int m_nProgressCount = 0;
  bool m_bTimerRunning = false;

 protected:
  virtual void OnAction() = 0;
  virtual void OnHelp() = 0;
  virtual zel::ui::LRESULT OnCompletion() = 0;

 private:
  int action_id_, bar_id_, help_id_;
};

}  // namespace carepanel
