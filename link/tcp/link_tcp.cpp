// LinkTcp's one export: the process's TCP transport object.
#include "link/tcp/tcp_communication.h"
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT IZELCommunicationModuleIF* ZEL_COM_Module_CreateInstance() {
  try {
    static CTCPCommunication instance;
    return &instance;
  } catch (...) {
    return nullptr;
  }
}
