#pragma once
// The access code asked before counters are cleared on the printer
// (template 152): the service code of the edition (maker-branded or not)
// closes the dialog with OK; any other text empties the entry.
#include <cstdint>

#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_dialog.h"
#include "maintenance/uikit/nvf_edit.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_text.h"

namespace carepanel {

inline constexpr zel::ui::UINT kApplyPassWordTemplate = 152;
enum : int {
  kIdApplyPassWordText = 2058,
  kIdApplyPassWordEdit = 2059,
  kIdApplyPassWordOk = 2060,
  kIdApplyPassWordCancel = 2061
};

// The registry values of the two codes (salted hashes); a missing value
// means the delivered code.
inline constexpr const char16_t* kClearCodeValue = u"MaintenanceClearCode";
inline constexpr const char16_t* kClearCodeBrandValue = u"MaintenanceClearCodeBrand";

// Whether the text is the clear code of this installation's edition.
bool IsClearAccessCode(const std::u16string& text);

class CApplyPassWordDlg : public zel::uikit::CNvfDialog {
 public:
  explicit CApplyPassWordDlg(zel::ui::CWnd* parent);

  // 1 OK, 2 Cancel; *result is 1 only when an accepted code closed it.
  virtual zel::ui::INT_PTR DoModal(std::uint8_t* result);
  zel::ui::BOOL OnInitDialog() override;
  void PreApplyResources() override;
  void OnOK() override { OnBnClickedOk(); }
  void OnCancel() override {}
  zel::ui::BOOL OnCommand(zel::ui::WPARAM w, zel::ui::LPARAM l) override;

  void OnBnClickedOk();

  zel::uikit::CExNvfText m_Text;
  zel::uikit::CNvfEdit m_Edit;
  zel::uikit::CNvfButton m_Ok;
  zel::uikit::CNvfButton m_Cancel;
  std::uint8_t* m_pResult = nullptr;

 private:
  using CNvfDialog::DoModal;
};

}  // namespace carepanel
