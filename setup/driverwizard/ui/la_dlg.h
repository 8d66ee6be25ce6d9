#pragma once
// CLADlg: the licence agreement, shown before an installation. Accept
// lets the main window go on; Decline, once confirmed, ends the run as
// cancelled. The user cannot close it otherwise.
#include <memory>

#include "setup/driverwizard/ui/base_dlg.h"
#include "setup/driverwizard/ui/html_ctrl.h"

namespace driverwizard {

inline constexpr unsigned kLADlgTemplate = 106;
inline constexpr int kIdLATitle = 1500;
inline constexpr int kIdLASubtitle = 1501;
inline constexpr int kIdLAHelp = 1502;
inline constexpr int kIdLAAccept = 1503;
inline constexpr int kIdLADecline = 1504;
inline constexpr int kIdLAView = 1505;
inline constexpr int kIdLADummy = 1056;

class CLADlg : public CBaseDlg {
 public:
  explicit CLADlg(const UiContext& ctx) : CBaseDlg(ctx) {}
  ~CLADlg() override;

  // Modeless, owned by the main window; sets or clears state 0x10000000.
  bool CreateDlg(zel::ui::CWnd* parent);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnBnClickedCmdAccept();
  void OnBnClickedCmdDecline();

  CHtmlCtrl* View() const { return view_.get(); }

 private:
  void Layout();
  std::unique_ptr<CHtmlCtrl> view_;
  zel::ui::HFONT font_ = nullptr;
  bool closing_ = false;
};

}  // namespace driverwizard
