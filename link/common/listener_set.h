#pragma once
// The listening servers of a transport module, one per port. Starting a
// port that listens already succeeds; a server that cannot be made or
// started (the port taken, for example) gives -7009, traced with the port
// and the reason. Calls come under the module's guard.
#include <cstdint>
#include <map>
#include <memory>
#include <system_error>

#include <boost/system/system_error.hpp>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/zel_com_errors.h"

template <typename Server>
class CListenerSet {
 public:
  ~CListenerSet() { StopAll(); }

  // make() returns the new server (it may throw).
  template <typename Make>
  int Start(std::int32_t port, Make&& make, const char* who) {
    if (servers_.count(port)) return zel::ZELERROR_NO_ERROR;
    if (port < 0 || port > 65535) return static_cast<int>(ZELERROR_COM_LISTEN);
    std::unique_ptr<Server> server;
    try {
      server = make();
      server->Start();
    } catch (const boost::system::system_error& e) {
      ZEL_TRACE_MSG(who, "COM$ Port %d Listen Error (%s)", port, e.what());
      return static_cast<int>(ZELERROR_COM_LISTEN);
    } catch (const std::system_error& e) {
      ZEL_TRACE_MSG(who, "COM$ Port %d Listen Error (%s)", port, e.what());
      return static_cast<int>(ZELERROR_COM_LISTEN);
    }
    servers_.emplace(port, std::move(server));
    ZEL_TRACE_MSG(who, "Port %d", port);
    return zel::ZELERROR_NO_ERROR;
  }

  int Stop(std::int32_t port, const char* who) {
    auto it = servers_.find(port);
    if (it == servers_.end()) return zel::ZELERROR_NO_ERROR;
    it->second->Stop();
    servers_.erase(it);
    ZEL_TRACE_MSG(who, "COM$ Port %d", port);
    return zel::ZELERROR_NO_ERROR;
  }

  void StopAll() {
    for (auto& [port, server] : servers_) server->Stop();
    servers_.clear();
  }

 private:
  std::map<std::int32_t, std::unique_ptr<Server>> servers_;
};
