#pragma once
// MediaSelector's main dialog (template 102): a printer, a paper set of the
// paper-set file, the paper of the fourth position, the front and rear LED
// previews, and Apply, which writes both paper sources' LEDs.
#include <memory>
#include <string>
#include <vector>

#include "maintenance/core/delayed_message.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_combo_box.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_text.h"
#include "tools/mediaselector/media/media_set.h"
#include "tools/servicetools/negotiator/mc_negotiator.h"

inline constexpr zel::ui::UINT kMediaSetupTemplate = 102;
// MediaSelector's busy box: template 130 with its one text 1040.
inline constexpr SDelayedMessageTemplate kMediaSelectorBusy{130, 1040};

enum : int {
  kMediaStateConnected = 0,
  kMediaStateNotConnected = 1,
  kMediaStateBusy = 2,
  kMediaStateApplyFailed = 3,
};

enum : int {
  kIdMsClose = 1005,
  kIdMsApply = 1006,
  kIdMsPrinterLabel = 1007,
  kIdMsPrinterList = 1008,
  kIdMsSetLabel = 1009,
  kIdMsSetList = 1010,
  kIdMsPanelBorder = 1011,
  kIdMsStatusTitle = 1015,
  kIdMsStatusGroup = 1016,
  kIdMsStatus = 1017,
  kIdMsMedia1Title = 1018,  // to 1021
  kIdMsMedia4List = 1022,
  kIdMsMedia1 = 1025,  // to 1027
  kIdMsSetArea = 1028,
  kIdMsPanelArea = 1029,
  kIdMsFrontArea = 1030,
  kIdMsRearArea = 1031,
  kIdMsFrontMedia1 = 1032,  // to 1035
  kIdMsRearMedia1 = 1036,   // to 1039
};

class CMediaSetupDlg : public zel::uikit::CNvfDialog {
 public:
  // media: the dialog's paper sets; null reads the program folder's file.
  CMediaSetupDlg(CMCNegotiator* negotiator, std::unique_ptr<CMediaSet> media = nullptr,
                 zel::ui::CWnd* parent = nullptr);
  ~CMediaSetupDlg() override;

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override {}
  void OnCancel() override {}

  void OnCbnSelchangeCbSelectPrinter();
  void OnCbnSelchangeCbSelectSet();
  void OnBnClickedBtnApply();
  void OnBnClickedBtnClose();

  bool ConnectPrinter();
  bool UpdateCurrentMediaSet(bool connected);
  void ShowMediaSet(std::int32_t set_id);
  void UpdatePanelPreview();
  bool ApplyMediaSet();
  void SetDialogState(int state);
  void SetStatusText(const std::u16string& key);

  int DialogState() const { return state_; }
  IMachineCtrlIF* Handle() const { return handle_; }
  bool FrontFixed() const { return front_fixed_; }
  std::int32_t CurrentSetID() const { return current_set_; }
  CMediaSet& Media() { return *media_; }
  // Whether the busy box exists (only in the busy state) and is up.
  bool BusyMessageExists() const { return busy_ != nullptr; }
  bool BusyMessageShown() const { return busy_ && busy_->Shown(); }

 private:
  // The four candidates of the selected set; false when the set lacks a
  // position (or none is selected).
  bool Candidates(std::vector<std::int32_t>* out);
  // The candidates the source's roll takes, in candidate order.
  std::vector<std::int32_t> Accepted(std::int32_t source, const std::vector<std::int32_t>& candidates);
  std::int32_t SelectedSet();
  void ReleaseHandle();
  void FillPrinterList();

  CMCNegotiator* negotiator_;
  std::unique_ptr<CMediaSet> media_;
  IMachineCtrlIF* handle_ = nullptr;
  int state_ = -1;
  bool front_fixed_ = false;
  std::int32_t current_set_ = -1;
  std::unique_ptr<CDelayedMessage> busy_;
  std::u16string busy_title_, busy_text_;

  zel::uikit::CNvfText printer_label_, set_label_, status_title_, status_;
  zel::uikit::CNvfText media_titles_[4], papers_[3], front_[4], rear_[4];
  zel::uikit::CNvfComboBox printers_, sets_, media4_;
  zel::uikit::CNvfButton panel_border_, status_group_, set_area_, panel_area_, front_area_, rear_area_, apply_, close_;
};
