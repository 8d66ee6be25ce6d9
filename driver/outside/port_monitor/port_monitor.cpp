#include "driver/outside/port_monitor/port_monitor.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text.h"

namespace zel::portmon {

namespace fs = std::filesystem;

bool BindClientApi(const fs::path& path, ClientApi& api) {
  api = ClientApi{};
  LoadedModule m(path);
  if (!m.Loaded()) return false;
  api.init = m.Function<decltype(api.init)>("ZEL_ClientInit");
  api.release = m.Function<decltype(api.release)>("ZEL_ClientRelease");
  api.search = m.Function<decltype(api.search)>("ZEL_ClientSearchPrinterID");
  api.lock = m.Function<decltype(api.lock)>("ZEL_ClientLock");
  api.unlock = m.Function<decltype(api.unlock)>("ZEL_ClientUnlock");
  api.send_product = m.Function<decltype(api.send_product)>("ZEL_ClientSendProductData");
  api.send_page = m.Function<decltype(api.send_page)>("ZEL_ClientSendPrintData");
  if (!api.init || !api.release || !api.search || !api.lock || !api.unlock || !api.send_product || !api.send_page) {
    api = ClientApi{};
    return false;
  }
  api.module = std::move(m);
  return true;
}

bool ParsePortName(const std::u16string& port, std::uint32_t* address, std::u16string* printer) {
  const auto blank = port.find(u' ');
  if (blank == std::u16string::npos || blank == 0 || blank + 1 >= port.size()) return false;
  const std::string text = ToUtf8(port.substr(0, blank));
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  *address = ntohl(a.s_addr);
  *printer = port.substr(blank + 1);
  return printer->size() <= 64;
}

PortMonitor::PortMonitor(fs::path client_module, std::u16string port_name, Log log)
    : client_module_(std::move(client_module)), port_name_(std::move(port_name)), log_(std::move(log)) {}

int PortMonitor::ServeJob(const std::vector<std::uint8_t>& bytes) {
  std::vector<SpoolRecord> records;
  std::string error;
  if (!ParseSpoolRecords(bytes.data(), bytes.size(), &records, &error)) {
    log_("job of " + std::to_string(bytes.size()) + " bytes refused: " + error);
    return -1;
  }
  for (const auto& r : records) log_("record " + std::to_string(r.kind) + " " + ToUtf8(r.path));
  bool product = false;
  for (const auto& r : records) product = product || r.kind == 1;
  if (!product) {
    log_("job without a product record: files left");
    return -2;
  }
  const int rc = HandOver(records);
  if (rc != 0) {
    log_("hand-over failed (" + std::to_string(rc) + "): files left");
    return rc;
  }
  for (const auto& r : records) {
    std::error_code ec;
    fs::remove(fs::path(ToUtf8(r.path)), ec);
  }
  log_("order handed over, files deleted");
  return 0;
}

int PortMonitor::HandOver(const std::vector<SpoolRecord>& records) {
  std::uint32_t address = 0;
  std::u16string printer;
  if (!ParsePortName(port_name_, &address, &printer)) {
    log_("port name is not \"<address> <printer>\"");
    return -3;
  }
  ClientApi api;
  if (!BindClientApi(client_module_, api)) {
    log_("client interface library not loaded: " + client_module_.string());
    return -4;
  }
  const SpoolRecord* product = nullptr;
  for (const auto& r : records)
    if (r.kind == 1) product = &r;
  std::u16string id = fs::path(ToUtf8(product->path)).filename().u16string();
  if (id.size() > 5 && id.substr(id.size() - 5) == u".pdct") id.resize(id.size() - 5);

  int rc = api.init(2);
  log_("ZEL_ClientInit(2) -> " + std::to_string(rc));
  if (rc != 0) return rc;
  std::uint32_t printer_id = 0;
  char16_t name[65] = {};
  printer.copy(name, 64);
  rc = api.search(address, name, &printer_id);
  log_("ZEL_ClientSearchPrinterID(" + ToUtf8(port_name_) + ") -> " + std::to_string(rc) + " printer " +
       std::to_string(printer_id));
  if (rc == 0) {
    rc = api.lock(printer_id, 1);
    log_("ZEL_ClientLock -> " + std::to_string(rc));
  }
  if (rc == 0) {
    rc = api.send_product(printer_id, 1, product->path.c_str());
    log_("ZEL_ClientSendProductData(" + ToUtf8(product->path) + ") -> " + std::to_string(rc));
    const SpoolRecord* image = nullptr;
    for (const auto& r : records) {
      if (rc != 0) break;
      if (r.kind == 2) image = &r;
      if (r.kind != 3) continue;
      if (image == nullptr) {
        log_("page information without its image: " + ToUtf8(r.path));
        rc = -5;
        break;
      }
      rc = api.send_page(printer_id, id.c_str(), 1, r.path.c_str(), 1, image->path.c_str(), 0);
      log_("ZEL_ClientSendPrintData(" + ToUtf8(r.path) + ", " + ToUtf8(image->path) + ") -> " + std::to_string(rc));
      image = nullptr;
    }
    const int unlocked = api.unlock(printer_id, 1);
    log_("ZEL_ClientUnlock -> " + std::to_string(unlocked));
  }
  api.release();
  log_("ZEL_ClientRelease");
  return rc;
}

int ServePort(const std::string& socket_path, PortMonitor& monitor, const std::function<bool()>& stop) {
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof addr.sun_path) {
    ::close(s);
    return 1;
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  ::unlink(socket_path.c_str());
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0) {
    ::close(s);
    return 1;
  }
  while (!stop || !stop()) {
    pollfd p{s, POLLIN, 0};
    const int ready = ::poll(&p, 1, 200);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) continue;
    const int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
      const ssize_t n = ::read(c, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(c);
    monitor.ServeJob(bytes);
  }
  ::close(s);
  ::unlink(socket_path.c_str());
  return 0;
}

}  // namespace zel::portmon
