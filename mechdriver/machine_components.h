#pragma once
// The parts a controller is made of, behind one interface each: the printer
// channel and queue (bound to the channel library or to the printer
// emulator) and the request families. Each Create function gives null for a
// part that this build does not have.
#include <cstdint>
#include <memory>
#include <string>

#include "mechdriver/zel_byte.h"

class CZELVariant;

// The command channel to the printer.
class IPrinterChannel {
 public:
  virtual ~IPrinterChannel() = default;
  virtual int Initialize(const std::u16string& printer_name, int emulator) = 0;
  virtual void Terminate() = 0;
};

// The printer's print queue.
class IPrinterQueue {
 public:
  virtual ~IPrinterQueue() = default;
  virtual int Initialize(int emulator) = 0;
  virtual void Terminate() = 0;
};

// A request object: the request base that every family builds on, and the
// family's own requests.
class IMachineRequest {
 public:
  virtual ~IMachineRequest() = default;
  virtual int Initialize(const std::u16string& printer_name, IPrinterChannel* channel, IPrinterQueue* queue) = 0;
  // Sends command bytes under a channel kind; reads a reply as the kind asks.
  virtual int SendCommand(std::uint32_t channel_kind, const CZELByte& command, CZELByte& reply,
                          std::uint32_t timeout_ms, int wait) = 0;
  virtual int SendThroughtRequest(std::uint32_t channel_kind, const CZELByte& command) = 0;
  // A request of the object's family (the request base serves none: -1006).
  virtual int Request(std::uint32_t code, CZELVariant* in, CZELVariant* out) = 0;
};

std::unique_ptr<IPrinterChannel> CreatePrinterChannel();
std::unique_ptr<IPrinterQueue> CreatePrinterQueue();
// family 0: the plain request base (raw commands); 1 operation, 2 status
// and property, 3 job, 4 factory and adjustment.
std::unique_ptr<IMachineRequest> CreateMachineRequest(std::uint32_t family);
