#pragma once
// The access-code dialog (template 103): one of the two codes raises the
// caller's level to 92 or 93; any other text empties the edit.
#include <cstdint>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_text.h"

namespace devicepicker {

inline constexpr zel::ui::UINT kPassWordTemplate = 103;
enum : int { kIdPassWordText = 1028, kIdPassWordEdit = 1029, kIdPassWordOk = 1030, kIdPassWordCancel = 1031 };

class CPassWordDlg : public zel::uikit::CNvfDialog {
 public:
  explicit CPassWordDlg(std::int32_t* level);

  zel::ui::INT_PTR DoModal() override;
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override {}
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedOk();

  std::int32_t* m_pLevel;
  zel::uikit::CExNvfText m_Text;
  zel::uikit::CNvfEdit m_Edit;
  zel::uikit::CNvfButton m_Ok;
  zel::uikit::CNvfButton m_Cancel;

 private:
  class PickerResourceScope* scope_ = nullptr;
};

}  // namespace devicepicker
