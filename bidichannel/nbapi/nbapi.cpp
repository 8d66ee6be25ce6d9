// QmNbapi's exports.
#include "bidichannel/nbapi/nbapi.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "bidichannel/nbapi/channel_table.h"
#include "bidichannel/nbapi/queue_lookup.h"
#include "common/printer_channel_if.h"
#include "platform/text.h"

using namespace qm_nbapi;

namespace {

// Runs a call on the channel; an exception inside becomes kNoResources.
template <typename F>
int OnChannel(int handle, F&& call) noexcept {
  try {
    auto channel = ChannelTable::Instance().Find(handle);
    return channel ? call(*channel) : kNotOpen;
  } catch (...) {
    return kNoResources;
  }
}

template <typename F>
int Guarded(F&& call) noexcept {
  try {
    return call();
  } catch (...) {
    return kNoResources;
  }
}

// Copies size bytes to buffer when *capacity allows, else asks for more.
int GiveOut(const void* data, std::uint32_t size, void* buffer, std::uint32_t* capacity) {
  if (!buffer || *capacity < size) {
    *capacity = size;
    return kMoreData;
  }
  std::memcpy(buffer, data, size);
  *capacity = size;
  return 0;
}

constexpr std::string_view kDriverPrefix = "Print Monitor for ";

}  // namespace

extern "C" {

int NBInitialize() {
  return Guarded([] {
    ChannelTable::Instance().AddUser();
    return 0;
  });
}

int NBRelease() {
  return Guarded([] {
    ChannelTable::Instance().RemoveUser();
    return 0;
  });
}

int NBGetDeviceID(int port_kind, const char* printer_name, char* buffer, std::uint32_t* size) {
  return Guarded([&] {
    if (port_kind != kPortQueue || !printer_name || !size) return kBadParameter;
    zel::spooler::PrinterInfo queue;
    if (!LookUpQueue(printer_name, &queue)) return kNoQueue;
    std::string model = zel::ToUtf8(queue.driver_name);
    if (model.rfind(kDriverPrefix, 0) == 0) model.erase(0, kDriverPrefix.size());
    std::string id = "MFG:Norvo;MDL:" + model + ";CLS:PRINTER;";
    int rc = GiveOut(id.c_str(), static_cast<std::uint32_t>(id.size() + 1), buffer, size);
    return rc == 0 ? static_cast<int>(id.size()) : rc;
  });
}

int NBGetAvailableChannel(int port_kind, std::intptr_t, void* buffer, std::uint32_t* size) {
  if (port_kind != kPortQueue || !size) return kBadParameter;
  const ChannelEntry entries[] = {{kChannelRemote, 0}, {kChannelD4, 0}};
  int rc = GiveOut(entries, sizeof entries, buffer, size);
  return rc == 0 ? 2 : rc;
}

int NBOpenChannel(int port_kind, const char* printer_name, std::uint32_t channel_kind) {
  if (port_kind != kPortQueue) return kBadParameter;
  return Guarded([&] { return ChannelTable::Instance().Open(printer_name, channel_kind); });
}

int NBCloseChannel(int channel) {
  return Guarded([&] { return ChannelTable::Instance().Close(channel); });
}

int NBSend(int channel, const void* data, std::uint32_t size) {
  return OnChannel(channel, [&](Channel& c) { return c.Send(data, size); });
}

int NBSendThrough(int channel, const void* data, std::uint32_t size) {
  return OnChannel(channel, [&](Channel& c) { return c.Send(data, size); });
}

int NBReceive(int channel, void* buffer, std::uint32_t* size, std::uint32_t timeout_ms) {
  return OnChannel(channel, [&](Channel& c) { return c.Receive(buffer, size, timeout_ms); });
}

int NBGetStatus(int channel, std::uint32_t* state, std::uint32_t* pending) {
  return OnChannel(channel, [&](Channel& c) { return c.Status(state, pending); });
}

int NBReceiveCancel(int channel) {
  return OnChannel(channel, [](Channel& c) {
    c.CancelReceive();
    return 0;
  });
}

int NBSetOption(int channel, std::uint32_t option, std::uint32_t value) {
  return OnChannel(channel, [&](Channel& c) { return c.SetOption(option, value); });
}

int NBGetOption(int channel, std::uint32_t option, void* buffer, std::uint32_t* size) {
  return OnChannel(channel, [&](Channel& c) { return c.GetOption(option, buffer, size); });
}

}  // extern "C"

// The functions are what the bidi object binds.
static_assert(std::is_same_v<decltype(&NBInitialize), PFN_NBInitialize>);
static_assert(std::is_same_v<decltype(&NBRelease), PFN_NBRelease>);
static_assert(std::is_same_v<decltype(&NBGetDeviceID), PFN_NBGetDeviceID>);
static_assert(std::is_same_v<decltype(&NBGetAvailableChannel), PFN_NBGetAvailableChannel>);
static_assert(std::is_same_v<decltype(&NBOpenChannel), PFN_NBOpenChannel>);
static_assert(std::is_same_v<decltype(&NBCloseChannel), PFN_NBCloseChannel>);
static_assert(std::is_same_v<decltype(&NBSend), PFN_NBSend>);
static_assert(std::is_same_v<decltype(&NBSendThrough), PFN_NBSendThrough>);
static_assert(std::is_same_v<decltype(&NBReceive), PFN_NBReceive>);
static_assert(std::is_same_v<decltype(&NBGetStatus), PFN_NBGetStatus>);
static_assert(std::is_same_v<decltype(&NBReceiveCancel), PFN_NBReceiveCancel>);
static_assert(std::is_same_v<decltype(&NBSetOption), PFN_NBSetOption>);
static_assert(std::is_same_v<decltype(&NBGetOption), PFN_NBGetOption>);
