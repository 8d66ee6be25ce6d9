// The common property-sheet library: a loadable library staged in the
// system folder whose one export runs the window layer's common
// property-sheet function. It carries no window layer of its own: the
// layer is the one of the program that loads it (which exports its
// symbols), so that its sheets share the program's windows and threads.
#include "platform/module_loader.h"
#include "platform/ui/property_sheet.h"

extern "C" ZEL_EXPORT zel::ui::LONG CommonPropertySheetUIW(zel::ui::HWND owner, zel::ui::PFNPROPSHEETUI function,
                                                            zel::ui::LPARAM l, zel::ui::DWORD* result) {
  return zel::ui::CommonPropertySheetUIW(owner, function, l, result);
}
