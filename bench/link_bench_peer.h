#pragma once
// What the TCP transport benchmarks share: the 64-byte request and its text,
// a loopback endpoint, and a sink that answers every request with 64 bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "link/common/zel_com_module.h"

namespace linkbench {

inline constexpr std::size_t kMessage = 64;
inline const std::string kText = "GET /wwwroot/NORVO/Heron/GetPrinterStatus.aspx HTTP/1.0";

inline ZELComEndpoint To(int port) {
  ZELComEndpoint e{};
  e.nAddress = 0x7F000001;
  e.nProtocol = 6;
  e.nPort = static_cast<std::uint32_t>(port);
  return e;
}

class ReplySink : public IZELComNotify {
 public:
  int ZELComNotifyReceive(IZELCommunicationModuleIF* t, ZELComEndpoint, ZELComEndpoint, const char*,
                          const std::uint8_t*, std::uint32_t, std::uint8_t** reply,
                          std::uint32_t* reply_size) override {
    *reply = t->ZELComIFAllocate(kMessage);
    std::memset(*reply, 'r', kMessage);
    *reply_size = kMessage;
    return 0;
  }
  int ZELComNotifyCommunicationError(const std::uint32_t*) override { return 0; }
};

}  // namespace linkbench
