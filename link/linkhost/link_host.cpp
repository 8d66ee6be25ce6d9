// LinkHost's two exports.
#include <new>

#include "link/linkhost/com_server_if.h"
#include "platform/module_loader.h"

// Null comes back both when memory runs out, through nothrow, and when the constructor throws, so
// no exception crosses the C interface.
extern "C" ZEL_EXPORT IZELComServer* ZEL_COM_SICreateInstance() {
  try {
    return new (std::nothrow) CComServerIF();
  } catch (...) {
    return nullptr;
  }
}

extern "C" ZEL_EXPORT void ZEL_COM_SIDeleteInstance(IZELComServer* server) {
  delete static_cast<CComServerIF*>(server);
}
