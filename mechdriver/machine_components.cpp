#include "mechdriver/machine_components.h"

// The printer channel, the print queue and the request families join here
// as they are built.

std::unique_ptr<IPrinterChannel> CreatePrinterChannel() { return nullptr; }

std::unique_ptr<IPrinterQueue> CreatePrinterQueue() { return nullptr; }

std::unique_ptr<IMachineRequest> CreateMachineRequest(std::uint32_t family) {
  switch (family) {
    default:
      return nullptr;
  }
}
