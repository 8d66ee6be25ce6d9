// The common property-sheet library: a loadable library staged in the
// system folder whose one export runs the window layer's common
// property-sheet function. It carries no window layer of its own: it links
// the shared one (libzelui.so), which the loading program has already when
// it uses the layer, so that its sheets share the program's windows and
// threads; any program can load it, with no special link options.
#include "platform/module_loader.h"
#include "platform/ui/dialogs/property_sheet.h"

extern "C" ZEL_EXPORT zel::ui::LONG CommonPropertySheetUIW(zel::ui::HWND owner, zel::ui::PFNPROPSHEETUI function,
                                                            zel::ui::LPARAM l, zel::ui::DWORD* result) {
  return zel::ui::CommonPropertySheetUIW(owner, function, l, result);
}
