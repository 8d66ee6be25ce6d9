#include "common/module_path.h"
#include "maintenance/devicepicker/child_dialogs.h"
#include "platform/text.h"
#include "platform/trace.h"
#include "platform/ui/controls/common_controls.h"
#include "platform/ui/window/window.h"

namespace devicepicker {

namespace ui = zel::ui;

bool GuidanceImageFolder(const char* source, std::u16string* out) {
  char16_t images[kZELPathChars] = {};
  if (ZELUtilGetModulePath(ZELSide_Operator, 14, 1, images) != 0) {
    ZEL_TRACE_MSG(source, "ZELModuleID_MaintenanceAppImage get Fail");
    return false;
  }
  *out = zel::U16Field(images, kZELPathChars);
  return true;
}

void ResetProgress(ui::CWnd* dlg, int id) {
  if (ui::CWnd* p = dlg->GetDlgItem(id)) {
    p->SendMessage(ui::PBM_SETRANGE32, 0, 1000);
    p->SendMessage(ui::PBM_SETPOS, 0, 0);
  }
}

void SetTopMost(ui::CWnd* wnd, bool on) {
  ui::SetWindowPos(wnd->m_hWnd, on ? ui::HWND_TOPMOST() : ui::HWND_NOTOPMOST(), 0, 0, 0, 0,
                   ui::SWP_NOMOVE | ui::SWP_NOSIZE | ui::SWP_NOACTIVATE);
}

}  // namespace devicepicker
