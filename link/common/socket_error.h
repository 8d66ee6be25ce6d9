#pragma once
// Socket errors of the TCP and UDP transports: the system error number as
// the transports' callers know it (Winsock numbering), and the result code
// it gives.
#include <boost/system/error_code.hpp>

// Winsock numbers the transports test for.
enum : int {
  kWsaWouldBlock = 10035,
  kWsaMessageSize = 10040,
  kWsaShutdown = 10058,
  kWsaTimedOut = 10060,
  kWsaRefused = 10061,
  kWsaAccess = 10013,
  kWsaNetUnreachable = 10051,
  kWsaHostUnreachable = 10065,
  kWsaHostNotFound = 11001,
};

// The Winsock number of an error; 0 for success, -1 for an error without
// one (end of stream, for example).
int ZELComWinsockNumber(const boost::system::error_code& error);

// 0 for success; otherwise traced and mapped: -7000 host not found or not
// reachable, -7011 timed out, -7003 refused or access denied, -7004 any other.
int ZELComMapSocketError(const boost::system::error_code& error);

// The same for a raw errno value.
int ZELComMapErrno(int error);
