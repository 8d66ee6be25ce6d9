/*
 * Loads transport modules, keeps one per protocol and sends buffers, files, shared sections and
 * requests through them. An initialisation starts with LoadSide, registers sinks and opens ports
 * on the transports it lists, and ends in FinishInitialize, which undoes a failed start through
 * ReleaseTransports. Files and sections are mapped into memory and, like plain buffers, go out
 * through SendWithRetry, while a request is sent once. Transports, sinks and ports belong together
 * and are emptied together by ReleaseTransports. Only the set of asked addresses has a lock, so
 * loading and releasing must not overlap with sends.
 */
#include "link/comif/zel_com_if.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "common/errors.h"
#include "common/module_path.h"
#include "common/trace.h"
#include "common/variant.h"
#include "link/common/com_request.h"
#include "link/common/zel_com_errors.h"
#include "platform/named_objects.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace {

constexpr auto kRetryWindow = std::chrono::seconds(10);
constexpr auto kRetryPause = std::chrono::milliseconds(1000);

// Both ends count: -7000 and -7012 are network errors, -7013 is not. SendWithRetry repeats a send
// for these codes alone.
bool IsNetworkError(int result) { return result >= -7012 && result <= -7000; }

ZELComEndpoint Endpoint(std::uint32_t address, int protocol, int port) {
  ZELComEndpoint e{};
  e.nAddress = address;
  e.nProtocol = static_cast<std::uint32_t>(protocol);
  e.nPort = static_cast<std::uint32_t>(port);
  return e;
}

// A read-only view of a whole file; closes what it opened.
class FileView {
 public:
  // Each failure returns with data_ still null, which is how a caller tells that there is no view.
  // A null path does so without a trace. A descriptor opened before a later check failed is closed
  // by the destructor.
  explicit FileView(const char16_t* path) {
    if (!path) return;
    fd_ = ::open(zel::ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hFile", zel::ZELERROR_READ_FILE);
      return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ZEL_TRACE_CHECK("INVALID_HANDLE_VALUE != hFile", zel::ZELERROR_READ_FILE);
      return;
    }
    // Refuses files of 4 GiB and more: 4294967296 >> 32 is 1, while 4294967295 >> 32 is 0.
    // SendFilePart relies on this when it narrows the remaining length to 32 bits.
    if (static_cast<std::uint64_t>(st.st_size) >> 32) {
      ZEL_TRACE_CHECK("0 == dwSizeH", zel::ZELERROR_READ_FILE);
      return;
    }
    // mmap fails for a length of 0, so an empty file is refused here with a trace of its own.
    if (st.st_size == 0) {
      ZEL_TRACE_CHECK("0 != nFileSize", zel::ZELERROR_READ_FILE);
      return;
    }
    void* p = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) {
      ZEL_TRACE_CHECK("NULL != lpBuf", zel::ZELERROR_READ_FILE);
      return;
    }
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  // The mapping and the descriptor are released separately, since the file can be open without
  // having been mapped.
  ~FileView() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would unmap the same memory and close the same descriptor a second time.
  FileView(const FileView&) = delete;
  FileView& operator=(const FileView&) = delete;
  const std::uint8_t* data() const { return data_; }
  std::uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
};

}  // namespace

CZELComIF::CZELComIF(int side, int send_port)
    : side_(side),
      send_port_(send_port),
      now_([] { return std::chrono::steady_clock::now(); }),
      sleep_([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }) {}

// Frees the modules only. Leaving the sinks and closing the ports is the work of
// ReleaseTransports, which has to run earlier for an object that registered or listened.
CZELComIF::~CZELComIF() { UnloadAll(); }

// The two belong together: unless the new clock moves on across the pauses, a lasting network
// error keeps SendWithRetry in its loop.
void CZELComIF::SetRetryClock(std::function<std::chrono::steady_clock::time_point()> now,
                              std::function<void(std::chrono::milliseconds)> sleep) {
  now_ = std::move(now);
  sleep_ = std::move(sleep);
}

// Finds the module's path by side and ID, loads it, creates its object and asks that for its
// protocol, which becomes the key in transports_. Every failure after the load frees the module
// again, so a module that is not stored does not stay loaded.
int CZELComIF::LoadTransport(std::uint32_t module_id) {
  char16_t path[kZELPathChars] = {};
  if (ZELUtilGetModulePath(side_, module_id, 1, path) != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CZELComIF::LoadComModule", "LoadLibrary Failed (module %u)", module_id);
    return ZELERROR_COM_INITIALIZE;
  }
  const std::string text = zel::ToUtf8(path);
  zel::ModuleHandle module = zel::LoadModule(zel::PathFromU16(path));
  if (!module) {
    ZEL_TRACE_MSG("CZELComIF::LoadComModule", "LoadLibrary Failed (%s)", text.c_str());
    return ZELERROR_COM_INITIALIZE;
  }
  auto create = zel::GetModuleFunction<ZELComModuleCreateInstanceFn>(module, kZELComModuleCreateInstance);
  if (!create) {
    ZEL_TRACE_MSG("CZELComIF::LoadComModule", "GetProcAddress Failed (%s)", text.c_str());
    zel::FreeModule(module);
    return ZELERROR_COM_INITIALIZE;
  }
  IZELCommunicationModuleIF* object = create();
  if (!object) {
    ZEL_TRACE_MSG("CZELComIF::LoadComModule", "fnCreateInstance Failed (%s)", text.c_str());
    zel::FreeModule(module);
    return ZELERROR_COM_INITIALIZE;
  }
  std::int32_t protocol = 0;
  if (object->ZELComIFGetSuportProtocol(&protocol) != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_MSG("CZELComIF::LoadComModule", "ZELComIFGetSuportProtocol Failed (%s)", text.c_str());
    zel::FreeModule(module);
    return ZELERROR_COM_INITIALIZE;
  }
  auto it = transports_.find(protocol);
  // A second module with the same protocol takes the place of the first. Pointers to the earlier
  // object must not be used after this.
  if (it != transports_.end()) zel::FreeModule(it->second.module);
  transports_[protocol] = Transport{module, object};
  return protocol;
}

// Pointers handed out by FindTransport are invalid afterwards. Clearing the map makes a second
// call, such as the destructor's after ReleaseTransports, do nothing.
int CZELComIF::UnloadAll() {
  for (auto& [protocol, t] : transports_) zel::FreeModule(t.module);
  transports_.clear();
  return zel::ZELERROR_NO_ERROR;
}

// On failure the modules loaded so far stay in the map; passing the result to FinishInitialize
// releases them. Without handlers the receive folder is ignored and may be null.
int CZELComIF::LoadSide(bool with_handlers, const char16_t* receive_folder,
                        std::initializer_list<std::uint32_t> module_ids, std::vector<LoadedTransport>* order) {
  own_address_ = kZELComLoopback;
  if (with_handlers) {
    if (!receive_folder) return zel::ZELERROR_PARAMETER;
    const int nRet = SetReceiveFolder(receive_folder);
    if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
  }
  for (std::uint32_t id : module_ids) {
    const int protocol = LoadTransport(id);
    if (protocol < 0) return protocol;
    order->emplace_back(protocol, nullptr);
  }
  // The objects are looked up only after all modules are loaded, because a later module can
  // replace an earlier one of the same protocol. Two modules that both report 6 give two entries
  // holding the same, surviving object.
  for (auto& [protocol, transport] : *order) {
    const int nRet = FindTransport(protocol, &transport);
    if (nRet != zel::ZELERROR_NO_ERROR) return nRet;
  }
  return zel::ZELERROR_NO_ERROR;
}

// The caller gets the same code for every failure; the code that caused it appears only in the
// trace.
int CZELComIF::FinishInitialize(const char* where, int result) {
  if (result == zel::ZELERROR_NO_ERROR) return result;
  ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nRet", result);
  ZEL_TRACE_MSG(where, "Initialize Failed");
  ReleaseTransports();
  return ZELERROR_COM_INITIALIZE;
}

int CZELComIF::RegisterSink(IZELCommunicationModuleIF* transport, int protocol) {
  if (sinks_.count(protocol)) return zel::ZELERROR_NO_ERROR;
  const int nRet = transport->ZELComIFRegistNotify(this);
  // Noted only after success, so that a failed registration can be tried again and
  // ReleaseTransports does not try to undo it.
  if (nRet == zel::ZELERROR_NO_ERROR) sinks_.insert(protocol);
  return nRet;
}

int CZELComIF::Listen(IZELCommunicationModuleIF* transport, int protocol, int port,
                      const ZELComSocketOption& options) {
  const int nRet = transport->ZELComIFStartListen(port, &options);
  // Only a port opened by this call is noted. A local port that was already being served counts as
  // success below but stays out of the list, so ReleaseTransports leaves it open for whoever
  // opened it.
  if (nRet == zel::ZELERROR_NO_ERROR) ports_[protocol].push_back(port);
  // The local transport answers -7009 for a port this process serves
  // already; from TCP or UDP it means nobody listens there.
  if (nRet == ZELERROR_COM_LISTEN && protocol == ZELCOM_PROTOCOL_LOCAL) return zel::ZELERROR_NO_ERROR;
  if (nRet != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CZELComIF::Listen", "COM$ Protocol %d Port %d Listen Error (%d)", protocol, port, nRet);
  return nRet;
}

void CZELComIF::ReleaseTransports() {
  for (const auto& [protocol, t] : transports_) {
    IZELCommunicationModuleIF* m = t.object;
    // Only transports this object registered with are called: a sender
    // released at process exit may find the others gone already.
    if (!sinks_.count(protocol) || !m->ZELComIFIsRegistNotify(this)) continue;
    // Unregistering and closing ports call into the module's code, so both must come before
    // UnloadAll frees it.
    m->ZELComIFUnregistNotify(this);
    for (int port : ports_[protocol]) m->ZELComIFStopListen(port);
  }
  sinks_.clear();
  ports_.clear();
  UnloadAll();
}

ZELComSocketOption CZELComIF::DiscoveryListenOptions() {
  ZELComSocketOption options = ZELComDefaultSocketOption(ZELCOM_PROTOCOL_UDP);
  options.bJoinSwitch = 1;
  options.nGroup = kZELComDiscoveryGroup;
  return options;
}

// Reads the table as a plain row of pointers, so it must hold nothing else. An incomplete slot at
// the end is dropped and entries outside the table count as not set: with 8-byte pointers a size
// of 20 gives slots 0 and 1, and entry 2 is skipped.
bool CZELComIF::AnyHandlerSetIn(const void* table, std::size_t size, std::initializer_list<int> entries) {
  std::vector<void*> slots(size / sizeof(void*));
  std::memcpy(slots.data(), table, slots.size() * sizeof(void*));
  for (int e : entries)
    if (e >= 0 && static_cast<std::size_t>(e) < slots.size() && slots[e]) return true;
  return false;
}

// On failure the output is left untouched. The object stays owned by the map and is usable until
// its module is replaced or unloaded.
int CZELComIF::FindTransport(int protocol, IZELCommunicationModuleIF** out) const {
  auto it = transports_.find(protocol);
  if (it == transports_.end()) return ZELERROR_COM_PROTOCOL;
  *out = it->second.object;
  return zel::ZELERROR_NO_ERROR;
}

int CZELComIF::SetReceiveFolder(const char16_t* path) {
  if (!path || !*path) return zel::ZELERROR_PARAMETER;
  // Works on a copy, and receive_folder_ is assigned only at the end, so a failed call keeps the
  // earlier folder. A path such as in\out is stored as in/out/.
  std::u16string folder(path);
  for (char16_t& c : folder)
    if (c == u'\\') c = u'/';
  std::error_code ec;
  const std::filesystem::path p = zel::PathFromU16(folder);
  if (!std::filesystem::exists(p, ec)) {
    if (!std::filesystem::create_directory(p, ec)) {
      ZEL_TRACE_MSG("CZELComIF::CreateOutPutFolder", "create_directory Failed (%s)", zel::ToUtf8(folder).c_str());
      return ZELERROR_COM_FOLDER;
    }
  }
  // The path was checked to be non-empty, so back() is valid. The slash is added only when
  // missing: /data/in and /data/in/ are stored alike.
  if (folder.back() != u'/') folder += u'/';
  receive_folder_ = folder;
  return zel::ZELERROR_NO_ERROR;
}

int CZELComIF::ProtocolFor(std::uint32_t address) const {
  return address == own_address_ || address == kZELComLoopback ? ZELCOM_PROTOCOL_LOCAL : ZELCOM_PROTOCOL_TCP;
}

// The message is built first; protocol and text are written only once that succeeded, so on an
// error these two keep their old values.
int CZELComIF::BuildRequest(std::int32_t command, std::uint32_t address, std::uint32_t version,
                            CZELVariant& payload, std::vector<std::uint8_t>* message, int* protocol,
                            std::string* text) const {
  const int cls = ZELComTransportClass(command);
  if (cls == kZELComNoClass) return zel::ZELERROR_PARAMETER;
  std::string request;
  int nResult = ZELComBuildRequestText(command, &request);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  nResult = ZELComBuildMessage(cls, request, version, payload, message);
  if (nResult != zel::ZELERROR_NO_ERROR) return nResult;
  if (cls == ZELCOM_PROTOCOL_UDP) {
    *protocol = ZELCOM_PROTOCOL_UDP;
    text->clear();
  } else {
    *protocol = ProtocolFor(address);
    *text = std::move(request);
  }
  return zel::ZELERROR_NO_ERROR;
}

bool CZELComIF::DefaultOptions(int protocol, ZELComSocketOption* out) {
  if (protocol != ZELCOM_PROTOCOL_TCP && protocol != ZELCOM_PROTOCOL_LOCAL && protocol != ZELCOM_PROTOCOL_UDP)
    return false;
  *out = ZELComDefaultSocketOption(protocol);
  return true;
}

// The transport is looked up once and used for all tries, so its module has to stay loaded until
// this returns. The data must stay valid as long, since each try sends it again from the start.
int CZELComIF::SendWithRetry(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                             const char16_t* destination, const ZELComSocketOption* options) {
  IZELCommunicationModuleIF* transport = nullptr;
  int nResult = FindTransport(protocol, &transport);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
    return nResult;
  }
  ZELComSocketOption defaults{};
  // Null options mean the protocol's defaults. They live in this function's own variable, so the
  // pointer holds for every try.
  if (!options) {
    if (!DefaultOptions(protocol, &defaults)) return zel::ZELERROR_PARAMETER;
    options = &defaults;
  }
  const auto start = now_();
  for (;;) {
    nResult = transport->ZELComIFSendDataAsFile(Endpoint(kZELComLoopback, protocol, 0),
                                                Endpoint(address, protocol, send_port_), data, size, destination,
                                                options);
    // Success ends the loop, and so does an error outside the network range, which is returned
    // without a pause.
    if (nResult == zel::ZELERROR_NO_ERROR || !IsNetworkError(nResult)) break;
    ZEL_TRACE_MSG("CZELComIF::SendAsFileBase", "Retry!! Send Result = %d", nResult);
    sleep_(kRetryPause);
    // The window is checked after the pause and counts from before the first send. If each send
    // fails at once, tries start at about 0, 1 and so on up to 9 seconds, and the tenth pause ends
    // the loop. A single send that takes over 10 seconds is not repeated.
    if (now_() - start >= kRetryWindow) break;
  }
  return nResult;
}

int CZELComIF::SendBufferAsFileBase(std::uint32_t address, int protocol, const std::uint8_t* data,
                                    std::uint32_t size, const char16_t* destination,
                                    const ZELComSocketOption* options) {
  const int nResult = SendWithRetry(address, protocol, data, size, destination, options);
  if (nResult != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CZELComIF::SendBufferAsFileBase", "SendBufferAsFileBase Result (%d)", nResult);
  return nResult;
}

int CZELComIF::SendFilePart(std::uint32_t address, int protocol, const char16_t* source, std::uint64_t offset,
                            const char16_t* destination, const ZELComSocketOption* options) {
  IZELCommunicationModuleIF* transport = nullptr;
  // Looked up before the file is opened, so a protocol without a transport is reported as such
  // even when the file is missing too.
  int nResult = FindTransport(protocol, &transport);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
    return nResult;
  }
  FileView view(source);
  // FileView has already traced which check failed, except for a null path.
  if (!view.data()) {
    nResult = zel::ZELERROR_READ_FILE;
  } else if (offset >= view.size()) {
    ZEL_TRACE_CHECK("in_nDataOffset < nFileSize", zel::ZELERROR_READ_FILE);
    nResult = zel::ZELERROR_READ_FILE;
  } else {
    // Sends everything from the offset to the end: of a 1000-byte file, offset 200 sends 800
    // bytes, while offset 1000 is refused above. The view stays mapped until all tries are over.
    nResult = SendWithRetry(address, protocol, view.data() + offset, static_cast<std::uint32_t>(view.size() - offset),
                            destination, options);
  }
  if (nResult != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CZELComIF::SendFileAsFileBase", "SendFileAsFileBase Result (%d)", nResult);
  return nResult;
}

int CZELComIF::SendFileAsFileBase(std::uint32_t address, int protocol, const char16_t* source,
                                  const char16_t* destination, const ZELComSocketOption* options) {
  return SendFilePart(address, protocol, source, 0, destination, options);
}

int CZELComIF::SendFileAsFileUseOffsetBase(std::uint32_t address, int protocol, const char16_t* source,
                                           std::uint32_t offset, const char16_t* destination,
                                           const ZELComSocketOption* options) {
  return SendFilePart(address, protocol, source, offset, destination, options);
}

int CZELComIF::SendMemMapAsFileBase(std::uint32_t address, int protocol, const char16_t* mapping,
                                    std::uint32_t offset, std::uint32_t size, const char16_t* destination,
                                    const ZELComSocketOption* options) {
  IZELCommunicationModuleIF* transport = nullptr;
  int nResult = FindTransport(protocol, &transport);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
    return nResult;
  }
  std::unique_ptr<zel::SharedMemory> section = mapping ? zel::SharedMemory::Open(zel::ToUtf8(mapping)) : nullptr;
  if (!section) {
    ZEL_TRACE_CHECK("NULL != hMap", zel::ZELERROR_READ_FILE);
    // Added in 64 bits, so the sum can't wrap: offset 0xFFFFFFF0 with size 0x20 gives 0x100000010
    // and is refused, where a 32-bit sum would be 0x10 and pass. A range ending exactly at the
    // section's end is accepted.
    nResult = zel::ZELERROR_READ_FILE;
  } else if (static_cast<std::uint64_t>(offset) + size > section->Size()) {
    // The view ends where the section does.
    ZEL_TRACE_CHECK("NULL != lpBuf", zel::ZELERROR_READ_FILE);
    nResult = zel::ZELERROR_READ_FILE;
  } else {
    nResult = SendWithRetry(address, protocol, static_cast<const std::uint8_t*>(section->Data()) + offset, size,
                            destination, options);
    if (nResult != zel::ZELERROR_NO_ERROR && !IsNetworkError(nResult))
      ZEL_TRACE_CHECK("IsNetworkError(nResult)", nResult);
  }
  if (nResult != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CZELComIF::SendMemMapAsFileBase", "SendMemMapAsFileBase Result (%d)", nResult);
  return nResult;
}

// Sends once, without the retries of the file sends, and to the port given by the caller instead
// of send_port_.
int CZELComIF::SendAndReceiveRequestBase(std::uint32_t address, int protocol, int port, const char* request,
                                         const std::uint8_t* message, std::uint32_t size,
                                         std::vector<std::uint8_t>* reply, const ZELComSocketOption* options) {
  IZELCommunicationModuleIF* transport = nullptr;
  int nResult = FindTransport(protocol, &transport);
  if (nResult != zel::ZELERROR_NO_ERROR) {
    ZEL_TRACE_CHECK("ZELERROR_NO_ERROR == nResult", nResult);
    return nResult;
  }
  ZELComSocketOption defaults{};
  if (!options) {
    if (!DefaultOptions(protocol, &defaults)) return zel::ZELERROR_PARAMETER;
    options = &defaults;
  }
  {
    // Noted before the send, so that HasAsked already answers true for anything the peer sends
    // back during the call. The address stays noted even if the request fails. The lock ends with
    // this block and is not held while waiting for the answer.
    std::lock_guard lk(asked_lock_);
    asked_.insert(address);
  }
  std::uint8_t* block = nullptr;
  std::uint32_t block_size = 0;
  nResult = transport->ZELComIFSendReceive(Endpoint(kZELComLoopback, protocol, 0), Endpoint(address, protocol, port),
                                           request, message, size, &block, &block_size, options);
  // The block belongs to the transport and goes back through its own ZELComIFFree, whether or not
  // a reply was wanted. It is copied out even when the result is an error; without a block the
  // reply keeps its old content.
  if (block) {
    if (reply) reply->assign(block, block + block_size);
    transport->ZELComIFFree(block);
  }
  if (nResult != zel::ZELERROR_NO_ERROR)
    ZEL_TRACE_MSG("CZELComIF::SendAndReceiveRequestBase", "SendAndReceiveRequestBase Result (%d)", nResult);
  return nResult;
}

bool CZELComIF::HasAsked(std::uint32_t address) {
  std::lock_guard lk(asked_lock_);
  return asked_.count(address) != 0;
}

int CZELComIF::ReturnReply(IZELCommunicationModuleIF* transport, const void* block, std::uint32_t size,
                           std::uint8_t** reply, std::uint32_t* reply_size) {
  // A caller that takes no reply is no error: nothing is allocated and the result is success.
  if (!reply || !reply_size || !transport) return zel::ZELERROR_NO_ERROR;
  // The copy must come from this transport's allocator, as the transport is the one to release it.
  // The outputs are set only after the allocation succeeded.
  std::uint8_t* out = transport->ZELComIFAllocate(size);
  if (!out) return zel::ZELERROR_MEMORY;
  std::memcpy(out, block, size);
  *reply = out;
  *reply_size = size;
  return zel::ZELERROR_NO_ERROR;
}

int CZELComIF::ReturnReply(IZELCommunicationModuleIF* transport, CZELVariant& variant, std::uint8_t** reply,
                           std::uint32_t* reply_size) {
  const int size = variant.GetBlockSize();
  void* block = variant.GetBlock();
  // Checked while still signed: a size of -1 would turn into 4294967295 in the cast below.
  if (size <= 0 || !block) return zel::ZELERROR_MEMORY;
  return ReturnReply(transport, block, static_cast<std::uint32_t>(size), reply, reply_size);
}
