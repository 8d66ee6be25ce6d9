#pragma once
// The UDP transport: one datagram per request, without answers, also to
// broadcast and multicast destinations (then once from every connected
// interface address); listeners hand every datagram to the sinks.
#include <chrono>
#include <map>
#include <memory>

#include "link/common/com_module_base.h"
#include "link/common/listener_set.h"
#include "link/common/zel_com_module.h"

class CUdpServer;

// Largest datagram a listener delivers.
inline constexpr std::size_t kUdpReceiveBuffer = 1024;
// Interface addresses a broadcast or multicast send uses at most.
inline constexpr int kUdpMaxInterfaces = 16;

class CUDPCommunication : public CZELComModuleBase {
 public:
  CUDPCommunication();
  ~CUDPCommunication() override;

  // Pause between attempts to join a multicast group (listeners started later).
  void SetJoinRetryPause(std::chrono::milliseconds pause) { join_pause_ = pause; }

  int ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) override;
  int ZELComIFStopListen(std::int32_t port) override;
  int ZELComIFSendDataAsFile(ZELComEndpoint from, ZELComEndpoint to, const std::uint8_t* data, std::uint32_t size,
                             const char16_t* file_name, const ZELComSocketOption* options) override;
  // Datagrams carry no files.
  int ZELComIFSetReceiveFolder(const char16_t* folder) override;
  int ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request, const std::uint8_t* data,
                          std::uint32_t size, std::uint8_t** reply, std::uint32_t* reply_size,
                          const ZELComSocketOption* options) override;

 private:
  int SendOne(std::uint32_t source, std::uint32_t destination, std::uint32_t port, const std::uint8_t* data,
              std::uint32_t size, const ZELComSocketOption& options);
  void OnDatagram(int fd);

  std::chrono::milliseconds join_pause_{1000};
  CListenerSet<CUdpServer> listeners_;
};
