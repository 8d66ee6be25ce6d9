#pragma once
// Common base of LinkHost's server object and LinkPeer's client object: the
// transports of one side loaded by module ID and kept by protocol, the sink
// through which they hand in requests, the choice between the local and the
// TCP transport, and the sending primitives (a buffer, a file, part of a
// file or of a named shared section sent as a file; a request sent and
// answered). The two builds differ in the port they send to.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "link/common/zel_com_module.h"
#include "platform/module_loader.h"

class CZELVariant;

inline constexpr std::uint32_t kZELComLoopback = 0x7F000001u;

class CZELComIF : public IZELComNotify {
 public:
  // side: ZELSide_Controller or ZELSide_Operator (module directory file);
  // send_port: the port every send goes to.
  CZELComIF(int side, int send_port);
  virtual ~CZELComIF();
  CZELComIF(const CZELComIF&) = delete;
  CZELComIF& operator=(const CZELComIF&) = delete;

  virtual int SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                               const char16_t* destination, const ZELComSocketOption* options) = 0;
  virtual int SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source,
                             const char16_t* destination, const ZELComSocketOption* options) = 0;
  virtual int SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping, std::uint32_t offset,
                               std::uint32_t size, const char16_t* destination,
                               const ZELComSocketOption* options) = 0;
  virtual int SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source,
                                      std::uint32_t offset, const char16_t* destination,
                                      const ZELComSocketOption* options) = 0;
  // reply may be null (no answer asked).
  virtual int SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request,
                                    const std::uint8_t* message, std::uint32_t size,
                                    std::vector<std::uint8_t>* reply, const ZELComSocketOption* options) = 0;

  // Whether any of the given entries of a table of handler pointers is set.
  static bool AnyHandlerSetIn(const void* table, std::size_t size, std::initializer_list<int> entries);

  // Replaces the clock and the pause of the send retries (tests).
  void SetRetryClock(std::function<std::chrono::steady_clock::time_point()> now,
                     std::function<void(std::chrono::milliseconds)> sleep);

 protected:
  struct Transport {
    zel::ModuleHandle module = nullptr;
    IZELCommunicationModuleIF* object = nullptr;
  };

  // The protocol the library reports, or -7005.
  int LoadTransport(std::uint32_t module_id);
  int UnloadAll();
  // Start of an initialisation: with handlers, the receive folder is set
  // (-1004 without one); then the side's transports are loaded, listed with
  // their protocols in load order.
  using LoadedTransport = std::pair<int, IZELCommunicationModuleIF*>;
  int LoadSide(bool with_handlers, const char16_t* receive_folder, std::initializer_list<std::uint32_t> module_ids,
               std::vector<LoadedTransport>* order);
  // End of an initialisation: a failure is traced under `where`, the
  // transports are released and -7005 returned.
  int FinishInitialize(const char* where, int result);
  // Registers this object with a transport once.
  int RegisterSink(IZELCommunicationModuleIF* transport, int protocol);
  // Listens on a port; a port already taken (-7001) is no failure. Ports
  // this object opened are closed again by ReleaseTransports.
  int Listen(IZELCommunicationModuleIF* transport, int protocol, int port, const ZELComSocketOption& options);
  // Leaves every transport this object registered with (the transports may
  // outlive it), closes the ports it opened and unloads the transports.
  void ReleaseTransports();
  // The UDP options that join the discovery group.
  static ZELComSocketOption DiscoveryListenOptions();
  // 0, or -7010 when none serves the protocol.
  int FindTransport(int protocol, IZELCommunicationModuleIF** out) const;
  const std::map<int, Transport>& Transports() const { return transports_; }
  // Creates the folder (its parent must exist) and stores it with a
  // trailing '/'. -1004 empty, -7007 cannot be created.
  int SetReceiveFolder(const char16_t* path);
  const std::u16string& ReceiveFolder() const { return receive_folder_; }
  // 1023 for the own address and 127.0.0.1, else 6.
  int ProtocolFor(std::uint32_t address) const;
  // The message, protocol and request text of a command for an address.
  int BuildRequest(std::int32_t command, std::uint32_t address, std::uint32_t version, CZELVariant& payload,
                   std::vector<std::uint8_t>* message, int* protocol, std::string* text) const;
  // The default socket options of a protocol; false for another protocol.
  static bool DefaultOptions(int protocol, ZELComSocketOption* out);

  int SendBufferAsFileBase(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                           const char16_t* destination, const ZELComSocketOption* options);
  int SendFileAsFileBase(std::uint32_t address, int protocol, const char16_t* source, const char16_t* destination,
                         const ZELComSocketOption* options);
  int SendMemMapAsFileBase(std::uint32_t address, int protocol, const char16_t* mapping, std::uint32_t offset,
                           std::uint32_t size, const char16_t* destination, const ZELComSocketOption* options);
  int SendFileAsFileUseOffsetBase(std::uint32_t address, int protocol, const char16_t* source, std::uint32_t offset,
                                  const char16_t* destination, const ZELComSocketOption* options);
  int SendAndReceiveRequestBase(std::uint32_t address, int protocol, int port, const char* request,
                                const std::uint8_t* message, std::uint32_t size, std::vector<std::uint8_t>* reply,
                                const ZELComSocketOption* options);
  // Hands the reply block to the transport that delivered the request:
  // allocated with its allocator into *reply. 0 or -1003.
  static int ReturnReply(IZELCommunicationModuleIF* transport, CZELVariant& variant, std::uint8_t** reply,
                         std::uint32_t* reply_size);
  static int ReturnReply(IZELCommunicationModuleIF* transport, const void* block, std::uint32_t size,
                         std::uint8_t** reply, std::uint32_t* reply_size);

  std::uint32_t own_address_ = 0;

  // Whether this object has sent a request to the address.
  bool HasAsked(std::uint32_t address);

 private:
  int SendWithRetry(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                    const char16_t* destination, const ZELComSocketOption* options);
  int SendFilePart(std::uint32_t address, int protocol, const char16_t* source, std::uint64_t offset,
                   const char16_t* destination, const ZELComSocketOption* options);

  int side_;
  int send_port_;
  std::set<int> sinks_;                   // protocols of the transports this object registered with
  std::map<int, std::vector<int>> ports_;  // ports this object listens on, by protocol
  std::map<int, Transport> transports_;
  std::u16string receive_folder_;
  std::mutex asked_lock_;
  std::set<std::uint32_t> asked_;  // addresses requests went to
  std::function<std::chrono::steady_clock::time_point()> now_;
  std::function<void(std::chrono::milliseconds)> sleep_;
};
