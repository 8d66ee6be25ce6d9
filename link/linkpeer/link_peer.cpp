// LinkPeer's two exports.
#include <new>

#include "link/linkpeer/com_client_if.h"
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT IZELComClient* ZEL_COM_CICreateInstance() {
  try {
    return new (std::nothrow) CComClientIF();
  } catch (...) {
    return nullptr;
  }
}

extern "C" ZEL_EXPORT void ZEL_COM_CIDeleteInstance(IZELComClient* client) {
  delete static_cast<CComClientIF*>(client);
}
