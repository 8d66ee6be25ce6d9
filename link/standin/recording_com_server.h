#pragma once
// A LinkHost in-process stand-in that sends nothing over the network: it
// provides ZEL_COM_SICreateInstance / ZEL_COM_SIDeleteInstance, builds every
// payload with LinkHost's own code, and records each exchange it would have made.
// Tests register operator PCs, make a PC fail or answer slowly, and read the
// record. All objects of the process share one record.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace linkhost_standin {

struct SentRequest {
  enum Kind { kRequest, kFile };
  Kind kind = kRequest;
  std::uint32_t address = 0;  // the operator PC of this exchange (never 0)
  int result = 0;             // what the exchange gave; 0 delivered
  std::uint32_t version = 0;
  std::int32_t command = 0;
  std::uint32_t tag = 0;
  std::vector<std::uint8_t> payload;  // the record (a request) or the file's bytes
  std::u16string source;              // file transfers
  std::u16string destination;
};

// The process-wide record and peer behaviour.
class Recorder {
 public:
  static void RegisterTerminal(std::uint32_t ip);
  static void UnregisterTerminal(std::uint32_t ip);
  // Exchanges with this PC give the code (0: delivered).
  static void SetPeerResult(std::uint32_t ip, int result);
  // Exchanges with this PC take this long before they end.
  static void SetPeerDelay(std::uint32_t ip, std::chrono::milliseconds delay);
  // Called on the sending thread with each delivered exchange, once it is
  // recorded (tests answer a notice at once with it); Reset removes it.
  static void SetOnDelivered(std::function<void(const SentRequest&)> hook);
  // The result of the next ZELCom_SIInitialize calls.
  static void SetInitializeResult(int result);
  // Empties the record, the terminal table and the peer settings, and
  // ends every delayed exchange at once.
  static void Reset();
  static void ClearSent();

  static std::vector<SentRequest> Sent();
  // Delivered requests of one command, in order.
  static std::vector<SentRequest> Delivered(std::int32_t command);
  static int InitializeCalls();
  static int LiveInstances();
};

}  // namespace linkhost_standin
