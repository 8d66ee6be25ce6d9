#include "link/common/socket_options.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "common/trace.h"
#include "link/common/socket_error.h"

namespace {

int SetInt(int fd, int level, int name, int value) {
  if (::setsockopt(fd, level, name, &value, sizeof value) != 0) return ZELComMapErrno(errno);
  return 0;
}

// Whole seconds, rounded up, at least 1.
int Seconds(std::uint32_t ms) {
  const int s = static_cast<int>(ms / 1000 + (ms % 1000 ? 1 : 0));
  return s > 0 ? s : 1;
}

}  // namespace

int ZELComSetCloseOnExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  if (flags < 0 || ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) {
    const int rc = ZELComMapErrno(errno);
    ZEL_TRACE_MSG("ZELComSetCloseOnExec", "COM$ close-on-exec[%d] Error (%d)", fd, rc);
    return rc;
  }
  return 0;
}

int ZELComApplyIoMode(int fd, const ZELComSocketOption& o) {
  if (!o.bIoModeSwitch) return 0;
  int flags = ::fcntl(fd, F_GETFL);
  int rc = 0;
  if (flags < 0) {
    rc = ZELComMapErrno(errno);
  } else {
    flags = o.bNonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (::fcntl(fd, F_SETFL, flags) != 0) rc = ZELComMapErrno(errno);
  }
  if (rc) ZEL_TRACE_MSG("ZELComApplyIoMode", "COM$ SetBlockiingIO[%d] Error (%d)", o.bNonBlocking, rc);
  return rc;
}

int ZELComApplyBuffers(int fd, const ZELComSocketOption& o) {
  if (!o.bBufferSwitch) return 0;
  int rc = SetInt(fd, SOL_SOCKET, SO_RCVBUF, static_cast<int>(o.nReceiveBuffer));
  if (rc) ZEL_TRACE_MSG("ZELComApplyBuffers", "COM$ SetSocketBuffer[Rcv %d] Error (%d)", o.nReceiveBuffer, rc);
  int rc2 = SetInt(fd, SOL_SOCKET, SO_SNDBUF, static_cast<int>(o.nSendBuffer));
  if (rc2) ZEL_TRACE_MSG("ZELComApplyBuffers", "COM$ SetSocketBuffer[Snd %d] Error (%d)", o.nSendBuffer, rc2);
  return rc ? rc : rc2;
}

int ZELComApplyKeepAlive(int fd, const ZELComSocketOption& o) {
  if (!o.bKeepAliveSwitch) return 0;
  int rc = SetInt(fd, SOL_SOCKET, SO_KEEPALIVE, o.bKeepAlive ? 1 : 0);
  if (!rc && o.bKeepAlive) {
    rc = SetInt(fd, IPPROTO_TCP, TCP_KEEPIDLE, Seconds(o.nKeepAliveTime));
    if (!rc) rc = SetInt(fd, IPPROTO_TCP, TCP_KEEPINTVL, Seconds(o.nKeepAliveInterval));
    if (!rc) rc = SetInt(fd, IPPROTO_TCP, TCP_KEEPCNT, kZELComKeepAliveProbes);
  }
  if (rc)
    ZEL_TRACE_MSG("ZELComApplyKeepAlive", "COM$ SetKeepAlive[%d %d %d] Error (%d)", o.bKeepAlive, o.nKeepAliveTime,
                  o.nKeepAliveInterval, rc);
  return rc;
}

int ZELComApplyBroadcast(int fd, const ZELComSocketOption& o) {
  if (!o.bBroadcastSwitch) return 0;
  int rc = SetInt(fd, SOL_SOCKET, SO_BROADCAST, 1);
  if (rc) ZEL_TRACE_MSG("ZELComApplyBroadcast", "COM$ SetBroadcast[%d] Error (%d)", o.bBroadcast, rc);
  return rc;
}

int ZELComApplyMulticastHops(int fd, const ZELComSocketOption& o) {
  if (!o.bHopsSwitch) return 0;
  int rc = SetInt(fd, IPPROTO_IP, IP_MULTICAST_TTL, static_cast<int>(o.nHops));
  if (rc) ZEL_TRACE_MSG("ZELComApplyMulticastHops", "COM$ SetMulticastHops[%d] Error (%d)", o.nHops, rc);
  return rc;
}
