// LinkUdp's one export: the process's UDP transport object.
#include "link/udp/udp_communication.h"
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT IZELCommunicationModuleIF* ZEL_COM_Module_CreateInstance() {
  try {
    static CUDPCommunication instance;
    return &instance;
  } catch (...) {
    return nullptr;
  }
}
