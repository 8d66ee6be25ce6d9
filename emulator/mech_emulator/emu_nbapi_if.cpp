#include "emulator/mech_emulator/emu_nbapi_if.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/text.h"

namespace qm_emu {

namespace {

template <typename F>
int Guarded(F&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return kNbNoResources;
  }
}

int GiveOut(const void* data, std::uint32_t size, void* buffer, std::uint32_t* capacity) {
  if (!buffer || *capacity < size) {
    *capacity = size;
    return kNbMoreData;
  }
  if (size) std::memcpy(buffer, data, size);
  *capacity = size;
  return 0;
}

}  // namespace

// Never destroyed: the library stays loaded, and callers' objects may still
// release their channels while the process exits.
CEmuNbapiIF& CEmuNbapiIF::Instance() {
  static CEmuNbapiIF* instance = new CEmuNbapiIF();
  return *instance;
}

CEmuNbapiIF::~CEmuNbapiIF() = default;

int CEmuNbapiIF::Init(const char16_t* printer_name) {
  return Guarded([&] {
    if (!printer_name || !*printer_name) return kNbapiInitNoLibrary;
    if (!EmulatedPrinter::Shared(printer_name)) return kNbapiInitFailed;
    std::lock_guard<std::mutex> g(mutex_);
    bound_ = printer_name;
    return kNbapiInitBound;
  });
}

int CEmuNbapiIF::NBInitialize() {
  std::lock_guard<std::mutex> g(mutex_);
  ++users_;
  return 0;
}

int CEmuNbapiIF::NBRelease() {
  std::map<int, std::shared_ptr<Channel>> closing;
  {
    std::lock_guard<std::mutex> g(mutex_);
    if (users_ > 0) --users_;
    if (users_ == 0) closing.swap(channels_);
  }
  for (auto& [h, c] : closing) {
    std::lock_guard<std::mutex> g(c->mutex);
    c->closed = true;
    c->changed.notify_all();
  }
  return 0;
}

int CEmuNbapiIF::NBGetDeviceID(int port_kind, const char* printer_name, char* buffer, std::uint32_t* size) {
  if (port_kind != kNbPortQueue || !printer_name || !size) return kNbBadParameter;
  static const char kId[] = "MFG:Norvo;MDL:QM-8200;CLS:PRINTER;";
  int rc = GiveOut(kId, sizeof kId, buffer, size);
  return rc == 0 ? static_cast<int>(sizeof kId - 1) : rc;
}

int CEmuNbapiIF::NBGetAvailableChannel(int port_kind, std::intptr_t, void* buffer, std::uint32_t* size) {
  if (port_kind != kNbPortQueue || !size) return kNbBadParameter;
  const std::uint32_t entries[4] = {kNbChannelRemote, 0, kNbChannelD4, 0};
  int rc = GiveOut(entries, sizeof entries, buffer, size);
  return rc == 0 ? 2 : rc;
}

int CEmuNbapiIF::NBOpenChannel(int port_kind, const char* printer_name, std::uint32_t channel_kind) {
  return Guarded([&] {
    if (port_kind != kNbPortQueue || !printer_name || !*printer_name ||
        (channel_kind != kNbChannelRemote && channel_kind != kNbChannelD4))
      return kNbBadParameter;
    auto printer = EmulatedPrinter::Shared(zel::ToUtf16(printer_name));
    if (!printer) return kNbNoResources;
    if (printer->Lost()) return kNbOffline;
    auto channel = std::make_shared<Channel>();
    channel->printer = std::move(printer);
    std::lock_guard<std::mutex> g(mutex_);
    while (channels_.count(next_)) next_ = next_ == INT_MAX ? 1 : next_ + 1;
    int handle = next_;
    next_ = next_ == INT_MAX ? 1 : next_ + 1;
    channels_[handle] = std::move(channel);
    open_name_ = printer_name;
    return handle;
  });
}

int CEmuNbapiIF::NBCloseChannel(int handle) {
  std::shared_ptr<Channel> c;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = channels_.find(handle);
    if (it == channels_.end()) return kNbNotOpen;
    c = std::move(it->second);
    channels_.erase(it);
    open_name_.clear();
  }
  std::lock_guard<std::mutex> g(c->mutex);
  c->closed = true;
  c->changed.notify_all();
  return 0;
}

std::shared_ptr<CEmuNbapiIF::Channel> CEmuNbapiIF::Find(int handle) {
  std::lock_guard<std::mutex> g(mutex_);
  auto it = channels_.find(handle);
  return it == channels_.end() ? nullptr : it->second;
}

int CEmuNbapiIF::Send(int handle, const void* data, std::uint32_t size) {
  return Guarded([&] {
    auto c = Find(handle);
    if (!c) return kNbNotOpen;
    if (!data || size == 0 || size > static_cast<std::uint32_t>(INT_MAX)) return kNbBadParameter;
    {
      std::lock_guard<std::mutex> g(c->mutex);
      if (c->lost) return kNbOffline;
    }
    auto answer = c->printer->HandleFrame(static_cast<const std::uint8_t*>(data), size);
    std::lock_guard<std::mutex> g(c->mutex);
    if (answer.lost) {
      c->lost = true;
      c->changed.notify_all();
      return kNbOffline;
    }
    c->replies.push_back(
        {std::move(answer.reply), std::chrono::steady_clock::now() + std::chrono::milliseconds(answer.delay_ms)});
    c->changed.notify_all();
    return static_cast<int>(size);
  });
}

int CEmuNbapiIF::NBSend(int channel, const void* data, std::uint32_t size) { return Send(channel, data, size); }

int CEmuNbapiIF::NBSendThrough(int channel, const void* data, std::uint32_t size) {
  return Send(channel, data, size);
}

int CEmuNbapiIF::NBReceive(int handle, void* buffer, std::uint32_t* size, std::uint32_t timeout_ms) {
  return Guarded([&] {
    if (!size) return kNbBadParameter;
    auto c = Find(handle);
    if (!c) return kNbNotOpen;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::unique_lock<std::mutex> g(c->mutex);
    c->cancel = false;
    c->receiving = true;
    for (;;) {
      auto now = std::chrono::steady_clock::now();
      if (!c->replies.empty() && c->replies.front().ready <= now) break;
      if (c->lost || c->closed) {
        c->receiving = false;
        return c->closed ? kNbCancelled : kNbOffline;
      }
      if (c->cancel) {
        c->receiving = false;
        c->cancel = false;
        return kNbCancelled;
      }
      if (now >= deadline) {
        c->receiving = false;
        return kNbTimeout;
      }
      auto until = deadline;
      if (!c->replies.empty() && c->replies.front().ready < until) until = c->replies.front().ready;
      c->changed.wait_until(g, until);
    }
    c->receiving = false;
    Reply& r = c->replies.front();
    auto length = static_cast<std::uint32_t>(r.bytes.size());
    if (!buffer || *size < length) {
      *size = length;
      if (length == 0) c->replies.pop_front();
      return kNbMoreData;
    }
    if (length) std::memcpy(buffer, r.bytes.data(), length);
    *size = length;
    c->replies.pop_front();
    return static_cast<int>(length);
  });
}

int CEmuNbapiIF::NBGetStatus(int handle, std::uint32_t* state, std::uint32_t* pending) {
  if (!state || !pending) return kNbBadParameter;
  auto c = Find(handle);
  if (!c) return kNbNotOpen;
  std::lock_guard<std::mutex> g(c->mutex);
  *state = c->lost ? 0 : 1;
  std::uint64_t bytes = 0;
  for (const Reply& r : c->replies) bytes += r.bytes.size();
  *pending = static_cast<std::uint32_t>(bytes);
  return 0;
}

int CEmuNbapiIF::NBReceiveCancel(int handle) {
  auto c = Find(handle);
  if (!c) return kNbNotOpen;
  std::lock_guard<std::mutex> g(c->mutex);
  if (c->receiving) {
    c->cancel = true;
    c->changed.notify_all();
  }
  return 0;
}

int CEmuNbapiIF::NBSetOption(int handle, std::uint32_t option, std::uint32_t value) {
  auto c = Find(handle);
  if (!c) return kNbNotOpen;
  if (option != kNbOptionSendTimeout || value == 0) return kNbBadParameter;
  std::lock_guard<std::mutex> g(c->mutex);
  c->send_timeout_ms = value;
  return 0;
}

int CEmuNbapiIF::NBGetOption(int handle, std::uint32_t option, void* buffer, std::uint32_t* size) {
  auto c = Find(handle);
  if (!c) return kNbNotOpen;
  if (option != kNbOptionSendTimeout || !size) return kNbBadParameter;
  std::uint32_t value;
  {
    std::lock_guard<std::mutex> g(c->mutex);
    value = c->send_timeout_ms;
  }
  return GiveOut(&value, sizeof value, buffer, size);
}

int CEmuNbapiIF::Reserved15(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) { return kNbapiNotBound; }
int CEmuNbapiIF::Reserved16(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) { return kNbapiNotBound; }
int CEmuNbapiIF::Reserved17(std::intptr_t) { return kNbapiNotBound; }
int CEmuNbapiIF::Reserved18(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  return kNbapiNotBound;
}
int CEmuNbapiIF::Reserved19(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  return kNbapiNotBound;
}

int CEmuNbapiIF::SendThroughBidi(const char16_t* printer_name, const void* data, std::uint32_t length) {
  return Guarded([&] {
    if (!printer_name || !*printer_name || !data || length == 0) return kNbNoResources;
    auto printer = EmulatedPrinter::Shared(printer_name);
    if (!printer) return kNbNoResources;
    auto answer = printer->HandleFrame(static_cast<const std::uint8_t*>(data), length);
    return answer.lost ? kNbOffline : static_cast<int>(length);
  });
}

}  // namespace qm_emu
