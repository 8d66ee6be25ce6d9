#pragma once
// The window that asks for the name of a new colour correction. It does
// not judge the name: its owner does, through IDelegate, and learns the
// outcome only through those calls, made after the window is gone (so the
// owner may open other windows, or this one again).
#include <string>

#include "maintenance/carepanel/modal_base.h"
#include "maintenance/uikit/control_utils.h"
#include "maintenance/uikit/nvf_button.h"
#include "maintenance/uikit/nvf_edit.h"

namespace carepanel {

inline constexpr zel::ui::UINT kCorrectionNameTemplate = 164;
inline constexpr int kCorrectionNameChars = 255;

enum : int {
  kIdCorrectionNameMessage = 2340,
  kIdCorrectionNameEdit = 2087,
};

class CCorrectionNameDlg : public CModalBase {
 public:
  class IDelegate {
   public:
    virtual ~IDelegate() = default;
    // The owner shows its own message (owned by the dialog) when it refuses.
    virtual bool IsValidCorrectionName(const std::u16string& name, CCorrectionNameDlg* dialog) = 0;
    virtual void CommitCorrectionName(const std::u16string& name) = 0;
    virtual void CancelCorrectionName() = 0;
  };

  CCorrectionNameDlg(std::int32_t printer, zel::ui::CWnd* owner);

  void PreApplyResources() override;
  zel::ui::BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  zel::uikit::CExNvfText m_Message;
  zel::uikit::CNvfEdit m_Name;
  zel::uikit::CNvfButton m_OK;
  zel::uikit::CNvfButton m_Cancel;

 private:
  IDelegate* Owner();
  zel::ui::CWnd* m_pOwnerWnd = nullptr;
};

}  // namespace carepanel
