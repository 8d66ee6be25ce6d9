#include "bidichannel/nbapi_if.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/spooler.h"
#include "platform/text.h"

namespace spl = zel::spooler;

namespace {

// Printer data values naming the NBAPI library, in the order they are tried.
constexpr const char16_t* kLibraryValues[] = {u"NBAPIB6Name", u"NBAPIB4Name", u"NBAPIBName"};
constexpr std::size_t kMaxValueBytes = 520;
constexpr std::size_t kMaxPathChars = 260;

// Results of the send-through.
constexpr int kSendOffline = -3;
constexpr int kSendUnexpected = -13;
constexpr int kSendBusy = -17;
constexpr int kSendRefused = 3;

// A printer handle closed when the scope ends.
struct OpenedPrinter {
  spl::PrinterHandle handle = 0;
  OpenedPrinter() = default;
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  ~OpenedPrinter() {
    if (handle) spl::ClosePrinter(handle);
  }
  bool Open(const std::u16string& name) { return spl::OpenPrinter(name, &handle); }
};

// The first of the library values the printer has (a value longer than
// kMaxValueBytes counts as missing); false when it has none.
bool ReadLibraryName(spl::PrinterHandle printer, std::u16string* name) {
  for (const char16_t* value : kLibraryValues) {
    std::vector<std::uint8_t> data;
    std::uint32_t type = 0;
    if (spl::GetPrinterData(printer, value, &type, &data) != 0 || data.size() > kMaxValueBytes)
      continue;
    name->assign(data.size() / 2, u'\0');
    if (!name->empty()) std::memcpy(name->data(), data.data(), name->size() * 2);
    name->resize(zel::U16Len(name->c_str(), name->size()));
    return true;
  }
  return false;
}

// The library must lie in the driver's folder: a plain file name only.
bool IsPlainFileName(const std::u16string& name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(u"/\\") == std::u16string::npos;
}

template <typename F>
bool BindEntry(zel::ModuleHandle library, const char* name, F* entry) {
  *entry = zel::GetModuleFunction<F>(library, name);
  return *entry != nullptr;
}

}  // namespace

// Never destroyed: the library stays loaded, and callers' objects may still
// release their channels while the process exits.
CNbapiIF& CNbapiIF::Instance() {
  static CNbapiIF* instance = new CNbapiIF();
  return *instance;
}

CNbapiIF::~CNbapiIF() {
  fn_ = Functions{};
  if (library_) zel::FreeModule(library_);
  library_ = nullptr;
}

int CNbapiIF::Init(const char16_t* printer_name) {
  try {
    if (!printer_name) return kNbapiInitNoLibrary;
    std::u16string file;
    spl::PrinterInfo info;
    {
      OpenedPrinter printer;
      if (!printer.Open(printer_name)) return kNbapiInitNoLibrary;
      if (!ReadLibraryName(printer.handle, &file)) return kNbapiInitNoLibrary;
      if (!spl::GetPrinter(printer.handle, &info)) return kNbapiInitFailed;
    }
    if (!IsPlainFileName(file)) return kNbapiInitNoLibrary;
    std::filesystem::path driver(zel::ToUtf8(info.driver_path));
    if (!driver.is_absolute()) return kNbapiInitNoLibrary;
    std::filesystem::path path = driver.parent_path() / zel::ToUtf8(file);
    if (zel::ToUtf16(path.string()).size() >= kMaxPathChars) return kNbapiInitNoLibrary;

    zel::ModuleHandle library = zel::LoadModule(path);
    if (!library) return kNbapiInitNoLibrary;
    // The new library replaces the old one whole: nothing stays bound to it.
    fn_ = Functions{};
    if (library_) zel::FreeModule(library_);
    library_ = library;
    return Bind();
  } catch (...) {
    return kNbapiInitFailed;
  }
}

int CNbapiIF::Bind() {
  bool all = BindEntry(library_, "NBInitialize", &fn_.initialize) &&
             BindEntry(library_, "NBRelease", &fn_.release) &&
             BindEntry(library_, "NBGetDeviceID", &fn_.get_device_id) &&
             BindEntry(library_, "NBGetAvailableChannel", &fn_.get_available_channel) &&
             BindEntry(library_, "NBOpenChannel", &fn_.open_channel) &&
             BindEntry(library_, "NBCloseChannel", &fn_.close_channel) &&
             BindEntry(library_, "NBSetOption", &fn_.set_option) &&
             BindEntry(library_, "NBGetOption", &fn_.get_option) &&
             BindEntry(library_, "NBReceiveCancel", &fn_.receive_cancel) &&
             BindEntry(library_, "NBGetStatus", &fn_.get_status) &&
             BindEntry(library_, "NBSend", &fn_.send) &&
             BindEntry(library_, "NBReceive", &fn_.receive) &&
             BindEntry(library_, "NBSendThrough", &fn_.send_through);
  return all ? kNbapiInitBound : kNbapiInitMissingEntry;
}

int CNbapiIF::NBInitialize() { return fn_.initialize ? fn_.initialize() : kNbapiNotBound; }

int CNbapiIF::NBRelease() { return fn_.release ? fn_.release() : kNbapiNotBound; }

int CNbapiIF::NBGetDeviceID(int port_kind, const char* printer_name, char* buffer,
                            std::uint32_t* size) {
  return fn_.get_device_id ? fn_.get_device_id(port_kind, printer_name, buffer, size)
                           : kNbapiNotBound;
}

int CNbapiIF::NBGetAvailableChannel(int port_kind, std::intptr_t argument, void* buffer,
                                    std::uint32_t* size) {
  return fn_.get_available_channel ? fn_.get_available_channel(port_kind, argument, buffer, size)
                                   : kNbapiNotBound;
}

int CNbapiIF::NBOpenChannel(int port_kind, const char* printer_name, std::uint32_t channel_kind) {
  if (!fn_.open_channel) return kNbapiNotBound;
  int rc = fn_.open_channel(port_kind, printer_name, channel_kind);
  if (rc >= 0) {
    try {
      channel_name_ = printer_name ? printer_name : "";
    } catch (...) {
      channel_name_.clear();  // only kept for the caller's record
    }
  }
  return rc;
}

int CNbapiIF::NBCloseChannel(int channel) {
  if (!fn_.close_channel) return kNbapiNotBound;
  int rc = fn_.close_channel(channel);
  channel_name_.clear();
  return rc;
}

int CNbapiIF::NBSend(int channel, const void* data, std::uint32_t size) {
  return fn_.send ? fn_.send(channel, data, size) : kNbapiNotBound;
}

int CNbapiIF::NBSendThrough(int channel, const void* data, std::uint32_t size) {
  return fn_.send_through ? fn_.send_through(channel, data, size) : kNbapiNotBound;
}

int CNbapiIF::NBReceive(int channel, void* buffer, std::uint32_t* size, std::uint32_t timeout_ms) {
  return fn_.receive ? fn_.receive(channel, buffer, size, timeout_ms) : kNbapiNotBound;
}

int CNbapiIF::NBGetStatus(int channel, std::uint32_t* state, std::uint32_t* pending) {
  return fn_.get_status ? fn_.get_status(channel, state, pending) : kNbapiNotBound;
}

int CNbapiIF::NBReceiveCancel(int channel) {
  return fn_.receive_cancel ? fn_.receive_cancel(channel) : kNbapiNotBound;
}

int CNbapiIF::NBSetOption(int channel, std::uint32_t option, std::uint32_t value) {
  return fn_.set_option ? fn_.set_option(channel, option, value) : kNbapiNotBound;
}

int CNbapiIF::NBGetOption(int channel, std::uint32_t option, void* buffer, std::uint32_t* size) {
  return fn_.get_option ? fn_.get_option(channel, option, buffer, size) : kNbapiNotBound;
}

int CNbapiIF::Reserved15(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  return kNbapiNotBound;
}

int CNbapiIF::Reserved16(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  return kNbapiNotBound;
}

int CNbapiIF::Reserved17(std::intptr_t) { return kNbapiNotBound; }

int CNbapiIF::Reserved18(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                         std::intptr_t) {
  return kNbapiNotBound;
}

int CNbapiIF::Reserved19(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t,
                         std::intptr_t) {
  return kNbapiNotBound;
}

int CNbapiIF::SendThroughBidi(const char16_t* printer_name, const void* data,
                              std::uint32_t length) {
  try {
    if (!printer_name || !data || length == 0) return kSendUnexpected;
    std::u16string name(printer_name);
    OpenedPrinter device;  // bound to the printer for the call
    if (!device.Open(name)) return kSendOffline;
    std::uint32_t sent = 0;
    std::uint32_t rc = spl::SendThrough(name, data, length, &sent);
    if (rc == 0) return static_cast<int>(sent);
    switch (rc & 0xFFFF) {
      case 0:
        return 0;
      case spl::kErrorBusy:
        return kSendBusy;
      case spl::kErrorBidiDeviceOffline:
        return kSendOffline;
      default:
        return kSendRefused;
    }
  } catch (...) {
    return kSendUnexpected;
  }
}
