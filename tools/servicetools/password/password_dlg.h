#pragma once
// The access-code dialog: a masked edit, OK and Cancel. OK ends the dialog
// only with the mode's code; a wrong one shows "ErrorPasswordMismatch" and
// empties the edit. Each tool's bundle has its own template and IDs.
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/nvf_text.h"

inline constexpr zel::ui::UINT kPasswordTemplate = 131;
inline constexpr int kIdPasswordTitle = 1028;
inline constexpr int kIdPasswordEdit = 1029;
inline constexpr int kIdPasswordOk = 1005;
inline constexpr int kIdPasswordCancel = 1030;

struct SPasswordTemplate {
  zel::ui::UINT id;
  int title, edit, ok, cancel;
};
// BoardRestoreTool's template 131.
inline constexpr SPasswordTemplate kBoardRestorePassword{kPasswordTemplate, kIdPasswordTitle, kIdPasswordEdit,
                                                         kIdPasswordOk, kIdPasswordCancel};
// MediaSelector's template 129.
inline constexpr SPasswordTemplate kMediaSelectorPassword{129, 1003, 1000, 1002, 1001};

class CPasswordDlg : public zel::uikit::CNvfDialog {
 public:
  CPasswordDlg(int mode, zel::ui::CWnd* parent, const SPasswordTemplate& layout = kBoardRestorePassword);

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override { EndDialog(zel::ui::IDCANCEL); }
  void OnBnClickedOk();

 private:
  int mode_;
  SPasswordTemplate layout_;
  zel::uikit::CNvfText title_;
  zel::uikit::CNvfEdit edit_;
  zel::uikit::CNvfButton ok_, cancel_;
};
