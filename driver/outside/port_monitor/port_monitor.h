#pragma once
// The port monitor of the suite's printers (outside the suite): it takes the
// jobs that the spooler delivers to the printer's port, reads their spool
// file records and, at a job's product record, hands the order to the
// client side through the client interface library; then it deletes the
// job's files. A job without a product record, or a failed hand-over, is
// logged and its files are left.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/outside/port_monitor/spool_records.h"
#include "platform/module_loader.h"

namespace zel::portmon {

// The client interface functions the hand-over calls, bound by name.
struct ClientApi {
  LoadedModule module;
  int (*init)(std::int32_t) = nullptr;
  int (*release)() = nullptr;
  int (*search)(std::uint32_t, const void*, std::uint32_t*) = nullptr;
  int (*lock)(std::uint32_t, std::int32_t) = nullptr;
  int (*unlock)(std::uint32_t, std::int32_t) = nullptr;
  int (*send_product)(std::uint32_t, std::int32_t, const void*) = nullptr;
  int (*send_page)(std::uint32_t, const char16_t*, std::int32_t, const void*, std::int32_t, const char16_t*,
                   std::int32_t) = nullptr;
};
bool BindClientApi(const std::filesystem::path& module, ClientApi& api);

// "<control PC address> <printer name>": the address in host byte order.
bool ParsePortName(const std::u16string& port, std::uint32_t* address, std::u16string* printer);

class PortMonitor {
 public:
  using Log = std::function<void(const std::string&)>;
  PortMonitor(std::filesystem::path client_module, std::u16string port_name, Log log);
  // One job's data. 0 when its order was handed over (files deleted); else
  // the failing step's code, files left.
  int ServeJob(const std::vector<std::uint8_t>& bytes);

 private:
  int HandOver(const std::vector<SpoolRecord>& records);
  std::filesystem::path client_module_;
  std::u16string port_name_;
  Log log_;
};

// Accepts one connection per job on the Unix socket and serves it; returns
// only when the socket fails or stop() answers true between jobs.
int ServePort(const std::string& socket_path, PortMonitor& monitor, const std::function<bool()>& stop);

}  // namespace zel::portmon
