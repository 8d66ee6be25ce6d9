#pragma once
// The transport module interface: what LinkHost and LinkPeer call on each
// transport library (TCP, UDP, local), the records that cross it and the
// sink interface through which a transport hands in what it receives.
#include <cstddef>
#include <cstdint>

// One end of an exchange; passed by value. Address in host byte order.
struct ZELComEndpoint {
  std::uint32_t nAddress;
  std::uint32_t nReserved1;
  std::uint64_t nReserved2;
  std::uint32_t nProtocol;  // 6, 17, 1023; 0 in records built for a received request
  std::uint32_t nPort;      // 0 where no port applies
};
static_assert(sizeof(ZELComEndpoint) == 24);
static_assert(offsetof(ZELComEndpoint, nProtocol) == 16);

// Socket settings; each applied only when its switch is set, otherwise the
// system default stays.
struct ZELComSocketOption {
  std::uint8_t bBroadcastSwitch;  // UDP: allow sending broadcasts
  std::uint8_t bBroadcast;        // only traced; the permission is always set on
  std::uint8_t bHopsSwitch;       // UDP: set the multicast hop limit
  std::uint32_t nHops;
  std::uint8_t bJoinSwitch;  // UDP listener: join the group
  std::uint32_t nGroup;      // multicast group, host byte order
  std::uint8_t bIoModeSwitch;
  std::uint8_t bNonBlocking;  // 1 non-blocking, 0 blocking
  std::uint8_t bBufferSwitch;
  std::uint32_t nReceiveBuffer;
  std::uint32_t nSendBuffer;
  std::uint8_t bKeepAliveSwitch;  // TCP
  std::uint8_t bKeepAlive;
  std::uint32_t nKeepAliveTime;      // ms of idle time before the first probe
  std::uint32_t nKeepAliveInterval;  // ms between probes
};

class IZELCommunicationModuleIF;

// Implemented by the communication interface objects; called on the
// transport's threads.
class IZELComNotify {
 public:
  // A request has arrived. reply and reply_size are null where the transport
  // carries no reply (UDP); otherwise the sink may return a block allocated
  // with transport->ZELComIFAllocate, which the transport sends and frees.
  virtual int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                                  const char* request, const std::uint8_t* data, std::uint32_t size,
                                  std::uint8_t** reply, std::uint32_t* reply_size) = 0;
  // A request was handed to the sinks but its answer could not be completed.
  virtual int ZELComNotifyCommunicationError(const std::uint32_t* peer_address) = 0;
  // A network peer offers a file of size bytes for the receive folder under
  // name: 0 takes it, any other result refuses it with that code.
  virtual int ZELComNotifyFileOffered(ZELComEndpoint /*from*/, const char16_t* /*name*/, std::uint64_t /*size*/) {
    return 0;
  }

 protected:
  ~IZELComNotify() = default;
};

// The twelve operations of a transport, in this order.
class IZELCommunicationModuleIF {
 public:
  virtual int ZELComIFGetSuportProtocol(std::int32_t* protocol) = 0;
  virtual int ZELComIFInitialize(std::int32_t flag) = 0;
  virtual int ZELComIFRegistNotify(IZELComNotify* sink) = 0;
  virtual int ZELComIFUnregistNotify(IZELComNotify* sink) = 0;
  virtual bool ZELComIFIsRegistNotify(IZELComNotify* sink) = 0;
  virtual int ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) = 0;
  virtual int ZELComIFStopListen(std::int32_t port) = 0;
  virtual int ZELComIFSendDataAsFile(ZELComEndpoint from, ZELComEndpoint to, const std::uint8_t* data,
                                     std::uint32_t size, const char16_t* file_name,
                                     const ZELComSocketOption* options) = 0;
  virtual int ZELComIFSetReceiveFolder(const char16_t* folder) = 0;
  virtual int ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request,
                                  const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                                  std::uint32_t* reply_size, const ZELComSocketOption* options) = 0;
  virtual std::uint8_t* ZELComIFAllocate(std::uint32_t size) = 0;
  virtual void ZELComIFFree(std::uint8_t* block) = 0;

 protected:
  // The object lives until the process ends.
  ~IZELCommunicationModuleIF() = default;
};

// The one export of every transport library.
using ZELComModuleCreateInstanceFn = IZELCommunicationModuleIF* (*)();
inline constexpr const char* kZELComModuleCreateInstance = "ZEL_COM_Module_CreateInstance";

// The socket settings the communication interfaces use when their caller
// gives none: buffers of 65535 bytes, and for TCP keep-alive after 5000 ms
// with probes every 1000 ms.
inline ZELComSocketOption ZELComDefaultSocketOption(int protocol) {
  ZELComSocketOption o{};
  o.bBufferSwitch = 1;
  o.nReceiveBuffer = 65535;
  o.nSendBuffer = 65535;
  if (protocol != 17) {
    o.bKeepAliveSwitch = 1;
    o.bKeepAlive = 1;
    o.nKeepAliveTime = 5000;
    o.nKeepAliveInterval = 1000;
  }
  return o;
}
