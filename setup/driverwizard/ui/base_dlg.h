#pragma once
// CBaseDlg: the setup's modeless dialogs, made from a template of the
// program's own bundle.
#include "platform/ui/classlib/dialog_object.h"
#include "platform/ui/gdi/gdi_objects.h"
#include "setup/driverwizard/ui/ui_context.h"

namespace driverwizard {

class CBaseDlg : public zel::ui::CDialog {
 public:
  explicit CBaseDlg(const UiContext& ctx) : ctx_(ctx) {}
  // Loads the template from the program's bundle and creates the dialog
  // from it. The window layer lays out left to right only, so the
  // right-to-left extended style is never added.
  zel::ui::BOOL Create(zel::ui::UINT template_id, zel::ui::CWnd* parent);

 protected:
  // The trace line of a handler.
  void Trace(const char* cls, const char* method) const;
  // The options record's dialog font: the system's message font.
  static zel::ui::LOGFONTW DialogFont();
  // Greys and removes SC_CLOSE from the system menu.
  void RemoveClose();
  // Centres the window (of the height given, or its own) on the screen.
  void CentreOnDesktop(int height = -1);
  UiContext ctx_;
};

}  // namespace driverwizard
