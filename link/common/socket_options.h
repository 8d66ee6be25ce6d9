#pragma once
// Applies the settings of a socket option record to a socket. Each setting
// is applied only when its switch is set; a failure is traced and returned
// as the mapped code but never stops the others.
#include "link/common/zel_com_module.h"

// Keeps the descriptor out of started programs. Returns the mapped code.
int ZELComSetCloseOnExec(int fd);
// Non-blocking mode as the record asks (I/O-mode switch).
int ZELComApplyIoMode(int fd, const ZELComSocketOption& options);
// Receive, then send buffer size (buffer switch).
int ZELComApplyBuffers(int fd, const ZELComSocketOption& options);
// Keep-alive on or off with its idle time and probe interval.
int ZELComApplyKeepAlive(int fd, const ZELComSocketOption& options);
// Permission to send broadcasts (broadcast switch).
int ZELComApplyBroadcast(int fd, const ZELComSocketOption& options);
// Hop limit of sent multicast datagrams (hops switch).
int ZELComApplyMulticastHops(int fd, const ZELComSocketOption& options);

// Probes sent before a silent peer counts as gone.
inline constexpr int kZELComKeepAliveProbes = 10;
