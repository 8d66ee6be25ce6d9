#pragma once
// The base of CarePanel's dialogs that act modally without a modal loop:
// made modeless, they disable their parent's top-level owner while they
// exist and register per printer, so the printer's maintenance window can
// pass them keyboard and mouse messages.
#include "maintenance/uikit/nvf_dialog.h"

namespace carepanel {

class CModalBase : public zel::uikit::CNvfDialog {
 public:
  CModalBase(zel::ui::UINT template_id, unsigned printer_key, zel::ui::CWnd* parent);

  zel::ui::BOOL OnInitDialog() override;
  zel::ui::BOOL DestroyWindow() override;
  void DoDataExchange(zel::ui::CDataExchange*) override {}
  void PostNcDestroy() override;
  // Such dialogs are shown through their modeless creation only.
  zel::ui::INT_PTR DoModal() override { return -1; }

  // The registered dialog's pre-translation; 0 when none is registered.
  static int TranslateForPrinter(unsigned printer_key, zel::ui::MSG* msg);
  static zel::ui::HWND RegisteredWindow(unsigned printer_key);

  int m_bOwnerWasEnabled = 0;
  unsigned m_nPrinterKey;
};

}  // namespace carepanel
