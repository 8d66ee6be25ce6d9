// LinkPipeHost / LinkPipePeer's one export: the process's local transport.
#include "link/pipe/local_communication.h"
#include "platform/module_loader.h"

extern "C" ZEL_EXPORT IZELCommunicationModuleIF* ZEL_COM_Module_CreateInstance() {
#if ZEL_PIPE_HOST
  return CLocalCommunication::Instance(ZELComLocalSide::kHost);
#else
  return CLocalCommunication::Instance(ZELComLocalSide::kPeer);
#endif
}
