#pragma once
// The parts a controller is made of: the printer channel and queue (bound
// to the channel library or to the printer emulator) and the request
// objects. CreateMachineRequest gives null for a family that this build
// does not have.
#include <cstdint>
#include <memory>

class CPrinterBidi;
class CPrinterQueue;
class CMachineRequest;

std::unique_ptr<CPrinterBidi> CreatePrinterChannel();
std::unique_ptr<CPrinterQueue> CreatePrinterQueue();
// family 0: the plain request base (raw commands); 1 operation, 2 status
// and property, 3 job, 4 factory and adjustment.
std::unique_ptr<CMachineRequest> CreateMachineRequest(std::uint32_t family);
