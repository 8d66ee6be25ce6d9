#include "link/udp/udp_communication.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/socket_error.h"
#include "link/common/socket_options.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"
#include "link/common/local_address_list.h"
#include "link/udp/udp_server.h"

namespace asio = boost::asio;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

std::string Dotted(std::uint32_t address) { return asio::ip::address_v4(address).to_string(); }

bool IsMulticast(std::uint32_t address) { return (address >> 28) == 0xE; }

void Pace(Clock::time_point start) {
  const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (elapsed < 5.0) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(5.0 - elapsed)));
}

sockaddr_in SocketAddress(std::uint32_t address, std::uint32_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(address);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  return a;
}

}  // namespace

CUDPCommunication::CUDPCommunication() : CZELComModuleBase(ZELCOM_PROTOCOL_UDP) {}

CUDPCommunication::~CUDPCommunication() { listeners_.StopAll(); }

int CUDPCommunication::ZELComIFSendDataAsFile(ZELComEndpoint, ZELComEndpoint, const std::uint8_t*, std::uint32_t,
                                              const char16_t*, const ZELComSocketOption*) {
  return zel::ZELERROR_IMPLEMENTATION;
}

int CUDPCommunication::ZELComIFSetReceiveFolder(const char16_t*) { return zel::ZELERROR_IMPLEMENTATION; }

int CUDPCommunication::ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) {
  ZEL_TRACE_IN("CUDPCommunication::ZELComIFStartListen");
  return zel::ZelGuard([&]() -> int {
    auto make = [&] {
      return std::make_unique<CUdpServer>(
          port, options, [this](asio::ip::udp::socket& socket) { OnDatagram(socket.native_handle()); }, join_pause_);
    };
    return listeners_.Start(port, make, "CUDPCommunication::ZELComIFStartListen");
  });
}

int CUDPCommunication::ZELComIFStopListen(std::int32_t port) {
  return zel::ZelGuard([&]() -> int {
    return listeners_.Stop(port, "CUDPCommunication::ZELComIFStopListen");
  });
}

void CUDPCommunication::OnDatagram(int fd) {
  std::uint8_t buffer[kUdpReceiveBuffer];
  sockaddr_storage sender{};
  socklen_t sender_size = sizeof sender;
  ssize_t n;
  for (;;) {
    const auto start = Clock::now();
    // MSG_TRUNC: the datagram's whole length, to tell a longer one apart.
    n = ::recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender),
                   &sender_size);
    if (n >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      Pace(start);
      return;  // someone else took it
    }
    const int rc = ZELComMapErrno(errno);
    ZEL_TRACE_MSG("CUDPCommunication::OnReceiveUdp", "COM$ ReadData Error (%d)", rc);
    return;
  }
  if (static_cast<std::size_t>(n) > sizeof buffer) {
    const int rc = ZELComMapErrno(EMSGSIZE);
    ZEL_TRACE_MSG("CUDPCommunication::OnReceiveUdp", "COM$ ReadData Error (%d)", rc);
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", rc);
    return;
  }
  if (sender.ss_family != AF_INET) {
    ZEL_TRACE_CHECK("SenderEndpoint.address().is_v4()", ZELERROR_COM_OTHER);
    return;
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(sender);
  ZELComEndpoint from{};
  from.nAddress = ntohl(v4.sin_addr.s_addr);
  from.nPort = ntohs(v4.sin_port);
  ZELComEndpoint to{};
  sockaddr_in local{};
  socklen_t local_size = sizeof local;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) == 0 && local.sin_family == AF_INET)
    to.nAddress = ntohl(local.sin_addr.s_addr);
  RaiseReceive(this, from, to, nullptr, buffer, static_cast<std::uint32_t>(n), nullptr, nullptr);
}

int CUDPCommunication::SendOne(std::uint32_t source, std::uint32_t destination, std::uint32_t port,
                               const std::uint8_t* data, std::uint32_t size, const ZELComSocketOption& options) {
  asio::io_context io;
  asio::ip::udp::socket socket(io);
  boost::system::error_code ec;
  socket.open(asio::ip::udp::v4(), ec);
  if (ec) {
    const int rc = ZELComMapSocketError(ec);
    ZEL_TRACE_CHECK("error.value() == 0", rc);
    ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "COM$ Open Error (%d)", rc);
    throw zel::ZelError{rc};  // ends the whole send
  }
  const int fd = socket.native_handle();
  ZELComSetCloseOnExec(fd);
  ZELComApplyIoMode(fd, options);
  ZELComApplyBuffers(fd, options);
  ZELComApplyBroadcast(fd, options);
  ZELComApplyMulticastHops(fd, options);
  if (source != 0) socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4(source), 0));  // throws
  const sockaddr_in to = SocketAddress(destination, port);
  for (;;) {
    const auto start = Clock::now();
    if (::sendto(fd, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0) break;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) {
      Pace(start);
      continue;
    }
    int rc;
    if (errno == ETIMEDOUT) {
      ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "COM$ send_to Timeout!!");
      rc = ZELERROR_COM_TIMEOUT;
    } else {
      rc = ZELComMapErrno(errno);
    }
    ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "COM$ WriteData Error (%d)", rc);
    throw zel::ZelError{rc};
  }
  ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "Send To [%s] from [%s]", Dotted(destination).c_str(),
                Dotted(source).c_str());
  return zel::ZELERROR_NO_ERROR;
}

int CUDPCommunication::ZELComIFSendReceive(ZELComEndpoint, ZELComEndpoint to, const char*, const std::uint8_t* data,
                                           std::uint32_t size, std::uint8_t**, std::uint32_t*,
                                           const ZELComSocketOption* options) {
  const int result = zel::ZelGuard([&]() -> int {
    if (!data && size) return zel::ZELERROR_PARAMETER;
    static const std::uint8_t kNothing = 0;
    if (!data) data = &kNothing;
    ZELComSocketOption own = options ? *options : ZELComSocketOption{};
    const std::uint32_t destination = to.nAddress;
    if ((destination & 0xFF) == 0xFF) {
      own.bBroadcastSwitch = 1;
      own.bBroadcast = 1;
    }
    std::uint32_t sources[kUdpMaxInterfaces] = {};
    int count = 1;
    if ((own.bBroadcastSwitch && own.bBroadcast) || IsMulticast(destination)) {
      count = kUdpMaxInterfaces;
      const int rc = LocalIPv4AddressList(sources, &count);
      if (rc) {
        ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", rc);
        return rc;
      }
      count = std::min(count, kUdpMaxInterfaces);
    }
    int rc = zel::ZELERROR_NO_ERROR;
    for (int i = 0; i < count; ++i) {
      if (sources[i] == kLoopbackAddress) continue;
      try {
        rc = SendOne(sources[i], destination, to.nPort, data, size, own);
      } catch (const boost::system::system_error&) {
        // This address is gone or unusable; the others still get their send.
        rc = ZELERROR_COM_OTHER;
        ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "Send Error (%d) To [%s] from [%s]", rc,
                      Dotted(destination).c_str(), Dotted(sources[i]).c_str());
      }
    }
    return rc;
  });
  if (result) ZEL_TRACE_MSG("CUDPCommunication::ZELComIFSendReceive", "ZELComIFSendReceive Error (%d)", result);
  return result;
}
