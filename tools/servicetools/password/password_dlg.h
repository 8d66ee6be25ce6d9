#pragma once
// The access-code dialog (template 131): a masked edit, OK and Cancel. OK
// ends the dialog only with the mode's code; a wrong one shows
// "ErrorPasswordMismatch" and empties the edit.
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_text.h"

inline constexpr zel::ui::UINT kPasswordTemplate = 131;
inline constexpr int kIdPasswordTitle = 1028;
inline constexpr int kIdPasswordEdit = 1029;
inline constexpr int kIdPasswordOk = 1005;
inline constexpr int kIdPasswordCancel = 1030;

class CPasswordDlg : public zel::uikit::CNvfDialog {
 public:
  CPasswordDlg(int mode, zel::ui::CWnd* parent);

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override { EndDialog(zel::ui::IDCANCEL); }
  void OnBnClickedOk();

 private:
  int mode_;
  zel::uikit::CNvfText title_;
  zel::uikit::CNvfEdit edit_;
  zel::uikit::CNvfButton ok_, cancel_;
};
