#pragma once
// The base of every page of the maintenance window: a toolkit child dialog
// placed over the window's panel. Each operation the window calls is a
// no-op until a page class overrides it.
#include <cstdint>

#include "maintenance/uikit/nvf_dialog.h"

class CDataInterface;

namespace carepanel {

class CMaintenanceDlg;
class CMediaInfo;

class CMaintenancePage : public zel::uikit::CNvfDialog {
 public:
  CMaintenancePage(zel::ui::UINT template_id, zel::ui::CWnd* parent)
      : CNvfDialog(zel::uikit::ApplyAll, template_id, parent) {}

  virtual void Apply() {}
  virtual void Leave() {}
  virtual void Refresh(int mode_flag) { (void)mode_flag; }
  virtual void Start() {}
  virtual void Show(bool show) { ShowWindow(show ? zel::ui::SW_SHOW : zel::ui::SW_HIDE); }
  virtual void Reset() {}
  virtual void Prepare() {}
  virtual void ReceiveRealTimeData(std::int32_t tag) { (void)tag; }
  virtual void ReceivePrinterEvent(std::int32_t code, std::int32_t argument) {
    (void)code;
    (void)argument;
  }
  virtual void Abort() {}
  // The mode flag of the pages that two codes share.
  int m_nModeFlag = 0;
  // Set before an apply that defers the switch.
  int m_bApplyPending = 0;
};

// The values a page class receives at construction.
struct PageArguments {
  int* user_level;
  CDataInterface* bridge;
  CMediaInfo* media;
  std::int32_t printer;
  CMaintenanceDlg* window;
  int flag;
};

// Makes a page object (not yet its window); null when it cannot.
using PageFactory = CMaintenancePage* (*)(const PageArguments& arguments);

}  // namespace carepanel
