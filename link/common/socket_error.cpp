#include "link/common/socket_error.h"

#include <boost/asio/error.hpp>
#include <cerrno>

#include "common/trace.h"
#include "link/common/zel_com_errors.h"

namespace {

struct WinsockRow {
  int posix;
  int winsock;
};

// errno of the system category to Winsock number.
constexpr WinsockRow kWinsockRows[] = {
    {EINTR, 10004},        {EBADF, 10009},          {EACCES, kWsaAccess},
    {EPERM, kWsaAccess},   {EFAULT, 10014},         {EINVAL, 10022},
    {EMFILE, 10024},       {EWOULDBLOCK, kWsaWouldBlock},
    {EINPROGRESS, 10036},  {EALREADY, 10037},       {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, kWsaMessageSize},
    {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},    {EPROTONOSUPPORT, 10043},
    {EOPNOTSUPP, 10045},   {EAFNOSUPPORT, 10047},   {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},      {ENETUNREACH, kWsaNetUnreachable},
    {ENETRESET, 10052},    {ECONNABORTED, 10053},   {ECONNRESET, 10054},
    {EPIPE, 10054},        {ENOBUFS, 10055},        {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, kWsaShutdown}, {ETIMEDOUT, kWsaTimedOut},
    {ECONNREFUSED, kWsaRefused}, {EHOSTDOWN, 10064}, {EHOSTUNREACH, kWsaHostUnreachable},
};

int ResultOfWinsock(int winsock) {
  switch (winsock) {
    case kWsaHostNotFound:
    case kWsaNetUnreachable:
    case kWsaHostUnreachable:
      return ZELERROR_COM_NOT_REACHABLE;
    case kWsaTimedOut:
      return ZELERROR_COM_TIMEOUT;
    case kWsaRefused:
    case kWsaAccess:
      return ZELERROR_COM_REFUSED;
    default:
      return ZELERROR_COM_OTHER;
  }
}

}  // namespace

int ZELComWinsockNumber(const boost::system::error_code& error) {
  if (!error) return 0;
  if (error.category() == boost::system::system_category() ||
      error.category() == boost::system::generic_category()) {
    for (const WinsockRow& row : kWinsockRows)
      if (row.posix == error.value()) return row.winsock;
    return -1;
  }
  if (error.category() == boost::asio::error::get_netdb_category() ||
      error.category() == boost::asio::error::get_addrinfo_category())
    return kWsaHostNotFound;
  return -1;
}

int ZELComMapSocketError(const boost::system::error_code& error) {
  if (!error) return 0;
  ZEL_TRACE_MSG("ZELComMapSocketError", "an error occured at ASIO:category %s, err %d", error.category().name(),
                error.value());
  return ResultOfWinsock(ZELComWinsockNumber(error));
}

int ZELComMapErrno(int error) {
  return ZELComMapSocketError(boost::system::error_code(error, boost::system::system_category()));
}
