#pragma once
// BoardRestoreTool's main dialog (template 102): the printer list, the four
// operations' buttons, the status text and progress bar, printer
// information, help and close.
#include <cstdint>
#include <string>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_text.h"
#include "platform/ui/classlib/control_classes.h"
#include "tools/boardrestoretool/operations/restore_operations.h"

inline constexpr zel::ui::UINT kMainTemplate = 102;
// Answers the progress word of the negotiator; both parameters ignored.
inline constexpr zel::ui::UINT kMsgProgressQuery = 0x8064;
inline constexpr zel::ui::UINT_PTR kResetTimer = 1;

class CBoardUtilityDlg : public zel::uikit::CNvfDialog, public RestoreView {
 public:
  CBoardUtilityDlg(CMCNegotiator* negotiator, zel::ui::CWnd* parent = nullptr);
  ~CBoardUtilityDlg() override;

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  zel::ui::LRESULT WindowProc(zel::ui::UINT msg, zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  void OnCancel() override {}

  // RestoreView.
  void SetStatusText(const std::u16string& key) override;
  void SetControlState(int state, int focus_id) override;
  void SetProgressPos(int pos) override;
  void SetProgressMarquee(bool on) override;
  void StartResetTimer() override;
  int Confirm(const std::u16string& key) override;
  bool AskBoardReplaced(bool* replaced) override;
  bool SelectNvramImage(std::u16string* path) override;
  void SetDone() override { done_ = true; }

  void SetProgressRange(int low, int high);
  void ReleaseHandle();
  void FillPrinterList();

  void OnCbnSelchangeCmbSelectPrinter();
  void OnBnClickedBtnChangeBoard();
  void OnBnClickedBtnMalfunctioningBorad();
  void OnBnClickedBtnForceFilling();
  void OnBnClickedBtnClearCounter();
  void OnBnClickedBtnPrinterStatus();
  void OnBnClickedBtnHelp();
  void OnBnClickedBtnClose();

  int ControlState() const { return state_; }
  IMachineCtrlIF* Handle() const { return handle_; }
  CMCNegotiator* Negotiator() const { return negotiator_; }
  bool Done() const { return done_; }

 private:
  CMCNegotiator* negotiator_;
  IMachineCtrlIF* handle_ = nullptr;
  int state_ = kStateNoPrinter;
  bool done_ = false;
  bool marquee_ = false;
  zel::uikit::CNvfText select_label_, change_label_, malfunction_label_, fill_label_, clear_label_, status_label_,
      status_text_;
  zel::uikit::CNvfComboBox printers_;
  zel::uikit::CNvfButton change_, malfunction_, fill_, clear_, status_, help_, close_, group_;
  zel::ui::CWnd progress_;
};
