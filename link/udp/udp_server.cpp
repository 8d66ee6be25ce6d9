#include "link/udp/udp_server.h"

#include <netinet/in.h>

#include <boost/asio/error.hpp>
#include <cerrno>

#include "common/trace.h"
#include "link/common/socket_error.h"
#include "link/common/socket_options.h"

namespace asio = boost::asio;

namespace {
constexpr int kJoinAttempts = 11;
}

CUdpServer::CUdpServer(int port, const ZELComSocketOption* options, Handler handler,
                       std::chrono::milliseconds join_pause)
    : socket_(io_), handler_(std::move(handler)) {
  if (options) options_ = *options;
  const asio::ip::udp::endpoint local(asio::ip::address_v4::any(), static_cast<unsigned short>(port));
  socket_.open(local.protocol());
  ZELComSetCloseOnExec(socket_.native_handle());
  socket_.bind(local);
  ZELComApplyBuffers(socket_.native_handle(), options_);
  if (options_.bJoinSwitch) JoinMulticastGroup(join_pause);
  ZELComApplyMulticastHops(socket_.native_handle(), options_);
}

CUdpServer::~CUdpServer() { Stop(); }

int CUdpServer::JoinMulticastGroup(std::chrono::milliseconds pause) {
  ip_mreq request{};
  request.imr_multiaddr.s_addr = htonl(options_.nGroup);
  request.imr_interface.s_addr = htonl(INADDR_ANY);
  int rc = 0;
  for (int attempt = 0; attempt < kJoinAttempts; ++attempt) {
    if (::setsockopt(socket_.native_handle(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0)
      return 0;
    rc = ZELComMapErrno(errno);
    ZEL_TRACE_MSG("CUdpServer::JoinMulticastGroup", "COM$ JoinMulticastGroup[%x] Error (%d)", options_.nGroup, rc);
    std::this_thread::sleep_for(pause);
  }
  return rc;
}

void CUdpServer::Start() {
  PostWait();
  thread_ = std::thread([this] { io_.run(); });
}

void CUdpServer::PostWait() {
  socket_.async_wait(asio::socket_base::wait_read, [this](const boost::system::error_code& error) {
    if (error && ZELComWinsockNumber(error) != kWsaMessageSize) {
      if (error != asio::error::operation_aborted)
        ZEL_TRACE_MSG("CUdpServer::handle_receive", "error:%d", error.value());
      return;  // the port stops receiving
    }
    ZELComApplyBuffers(socket_.native_handle(), options_);
    ZELComApplyMulticastHops(socket_.native_handle(), options_);
    if (handler_) handler_(socket_);
    PostWait();
  });
}

void CUdpServer::Stop() {
  if (stopped_) return;
  stopped_ = true;
  io_.stop();
  if (thread_.joinable()) thread_.join();
  boost::system::error_code ec;
  socket_.close(ec);
}
