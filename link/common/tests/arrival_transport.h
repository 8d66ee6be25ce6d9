#pragma once
// A transport that only tells where a request came in, for the dispatch
// tests: the protocol it reports and the reply blocks it hands out. It
// listens to nothing and sends nothing: every send answers `refusal`.
#include <cstdint>

#include "link/common/zel_com_command.h"
#include "link/common/zel_com_module.h"

class CArrivalTransport : public IZELCommunicationModuleIF {
 public:
  explicit CArrivalTransport(std::int32_t protocol = ZELCOM_PROTOCOL_TCP, int refusal = -1004)
      : protocol_(protocol), refusal_(refusal) {}

  int ZELComIFGetSuportProtocol(std::int32_t* p) override {
    *p = protocol_;
    return 0;
  }
  int ZELComIFInitialize(std::int32_t) override { return 0; }
  int ZELComIFRegistNotify(IZELComNotify*) override { return 0; }
  int ZELComIFUnregistNotify(IZELComNotify*) override { return 0; }
  bool ZELComIFIsRegistNotify(IZELComNotify*) override { return false; }
  int ZELComIFStartListen(std::int32_t, const ZELComSocketOption*) override { return 0; }
  int ZELComIFStopListen(std::int32_t) override { return 0; }
  int ZELComIFSendDataAsFile(ZELComEndpoint, ZELComEndpoint, const std::uint8_t*, std::uint32_t, const char16_t*,
                             const ZELComSocketOption*) override {
    return refusal_;
  }
  int ZELComIFSetReceiveFolder(const char16_t*) override { return 0; }
  int ZELComIFSendReceive(ZELComEndpoint, ZELComEndpoint, const char*, const std::uint8_t*, std::uint32_t,
                          std::uint8_t**, std::uint32_t*, const ZELComSocketOption*) override {
    return refusal_;
  }
  std::uint8_t* ZELComIFAllocate(std::uint32_t size) override { return new std::uint8_t[size]; }
  void ZELComIFFree(std::uint8_t* block) override { delete[] block; }

 private:
  std::int32_t protocol_;
  int refusal_;
};
