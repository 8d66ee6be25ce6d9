// The port monitor's core module as the spooler loads it: it names its
// user-interface module, a file of the system folder.
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT const char16_t* ZelMonitorUiModule() { return u"ZELProtMonUI.dll"; }
