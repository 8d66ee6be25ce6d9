/*
 * Makes modeless dialogs behave modally by disabling the top-level window above their parent, and
 * keeps a map from printer to dialog window for passing messages on. OnInitDialog sets up both and
 * DestroyWindow undoes both. The object deletes itself after its window is gone, so it must be
 * created with new.
 */
#include "maintenance/carepanel/modal_base.h"

#include <map>

#include "platform/ui/window/window.h"

namespace carepanel {

namespace ui = zel::ui;

namespace {
// The user-interface thread's registry (no lock).
std::map<unsigned, ui::HWND>& Registry() {
  static std::map<unsigned, ui::HWND> r;
  return r;
}

ui::HWND TopLevelOwnerOfParent(ui::CWnd* dlg) {
  const ui::HWND parent = ui::GetParent(dlg->m_hWnd);
  if (!parent || parent == ui::GetDesktopWindow()) return nullptr;
  return ui::GetAncestorTopLevel(parent);
}
}  // namespace

CModalBase::CModalBase(ui::UINT template_id, unsigned printer_key, ui::CWnd* parent)
    : CNvfDialog(zel::uikit::ApplyAll, template_id, parent), m_nPrinterKey(printer_key) {}

ui::BOOL CModalBase::OnInitDialog() {
  CNvfDialog::OnInitDialog();
  Registry()[m_nPrinterKey] = m_hWnd;
  if (const ui::HWND owner = TopLevelOwnerOfParent(this); owner && ui::IsWindow(owner)) {
    // Remembers the earlier state, so an owner that was already disabled stays disabled when this
    // dialog closes.
    m_bOwnerWasEnabled = ui::IsWindowEnabled(owner) ? 1 : 0;
    ui::EnableWindow(owner, ui::FALSE);
  }
  return ui::TRUE;
}

ui::BOOL CModalBase::DestroyWindow() {
  if (m_bOwnerWasEnabled) {
    // The owner is found through this window's parent, so this must precede the base call that
    // destroys the window.
    if (const ui::HWND owner = TopLevelOwnerOfParent(this); owner && ui::IsWindow(owner))
      ui::EnableWindow(owner, ui::TRUE);
  }
  auto& registry = Registry();
  // A later dialog for the same printer replaces the entry; comparing handles keeps the earlier
  // one from removing it.
  if (auto it = registry.find(m_nPrinterKey); it != registry.end() && it->second == m_hWnd) registry.erase(it);
  return CNvfDialog::DestroyWindow();
}

void CModalBase::PostNcDestroy() { delete this; }

int CModalBase::TranslateForPrinter(unsigned printer_key, ui::MSG* msg) {
  auto& registry = Registry();
  auto it = registry.find(printer_key);
  if (it == registry.end()) return 0;
  auto* dlg = dynamic_cast<CModalBase*>(ui::CWnd::FromHandlePermanent(it->second));
  return dlg ? dlg->PreTranslateMessage(msg) : 0;
}

ui::HWND CModalBase::RegisteredWindow(unsigned printer_key) {
  auto& registry = Registry();
  auto it = registry.find(printer_key);
  return it == registry.end() ? nullptr : it->second;
}

}  // namespace carepanel
