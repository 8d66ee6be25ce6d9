#pragma once
// LinkHost's server object: loads the control PC's transports, listens for
// the operator PCs' requests when given handlers, dispatches them, and
// sends notifications and files to one operator PC or to every registered
// one.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/keyed_lanes.h"
#include "link/comif/zel_com_if.h"
#include "link/linkhost/com_server_handlers.h"
#include "link/linkhost/received_files.h"
#include "link/linkhost/served_peers.h"
#include "link/linkhost/server_notifications.h"
#include "link/linkhost/terminal_table.h"

class CComServerIF : public CComServerNotifier, public CZELComIF {
 public:
  CComServerIF();
  ~CComServerIF() override;

  int ZELCom_SIInitialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder) override;
  int ZELCom_SIRelease() override;
  int ZELCom_SISendRequest(const ZELComClientInfo* client, std::uint32_t structure_version, std::int32_t command,
                           const CZELVariant* payload, CZELVariant* reply,
                           const ZELComSocketOption* options) override;

  // The sink's and the sending primitives' overrides, declared as LinkPeer's
  // client object declares them (one base, two sides); the bodies differ.
  // Sink of the transports (dispatch).
  int ZELComNotifyReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                          const char* request, const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                          std::uint32_t* reply_size) override;
  int ZELComNotifyCommunicationError(const std::uint32_t* peer_address) override;
  // Files only from registered terminals: a page image of a product the
  // peer announced, or a maintenance order's unique name; within the peer's
  // budget.
  int ZELComNotifyFileOffered(ZELComEndpoint from, const char16_t* name, std::uint64_t size) override;

  // Address 0: every registered terminal.
  int SendBufferAsFile(std::uint32_t address, int protocol, const std::uint8_t* data, std::uint32_t size,
                       const char16_t* destination, const ZELComSocketOption* options) override;
  int SendFileAsFile(std::uint32_t address, int protocol, const char16_t* source, const char16_t* destination,
                     const ZELComSocketOption* options) override;
  int SendMemMapAsFile(std::uint32_t address, int protocol, const char16_t* mapping, std::uint32_t offset,
                       std::uint32_t size, const char16_t* destination, const ZELComSocketOption* options) override;
  int SendFileAsFileUseOffset(std::uint32_t address, int protocol, const char16_t* source, std::uint32_t offset,
                              const char16_t* destination, const ZELComSocketOption* options) override;
  int SendAndReceiveRequest(std::uint32_t address, int protocol, const char* request, const std::uint8_t* message,
                            std::uint32_t size, std::vector<std::uint8_t>* reply,
                            const ZELComSocketOption* options) override;

  // Store a received page information file or product file in the receive
  // folder under the product's folder.
  virtual int StorePageInfoFile(const char16_t* product_id, const std::uint8_t* page);
  virtual int StoreProductFile(const std::uint8_t* product);

  CZELComTerminalMgr& Terminals() { return terminals_; }
  CZELComServedPeers& ServedPeers() { return served_; }
  CZELComReceivedFiles& ReceivedFiles() { return files_; }

 protected:
  int SendFileTo(std::uint32_t address, const char16_t* source, const char16_t* destination,
                 const ZELComSocketOption* options) override;
  int SendBufferTo(std::uint32_t address, const std::uint8_t* data, std::uint32_t size,
                   const char16_t* destination, const ZELComSocketOption* options) override;

 protected:
  ComServerHandlerTable handlers_{};

 private:
  struct Received;
  int Initialize(const ComServerHandlerTable* handlers, const char16_t* receive_folder);
  template <typename F>
  int ToEveryTerminal(std::uint32_t address, const char* base, F&& send);
  int Dispatch(Received& r);
  // A datagram asks for no answer: it is dispatched on its sender's lane.
  int QueueDatagram(IZELCommunicationModuleIF* transport, ZELComEndpoint from, const std::uint8_t* data,
                    std::uint32_t size);
  int RequesterAddress(Received& r, std::uint32_t* address);
  // Requests that change this computer come from registered terminals only:
  // the transport's peer, or this computer over the local transport.
  bool FromRegisteredTerminal(const Received& r);
  int RefuseUnregistered(const Received& r, const char* what);
  // The page's image file, received before the page's request, is named.
  void NamePageImage(std::uint32_t peer, const char16_t* product_id, const std::uint8_t* page);
  // Operator PCs not served may only ask what changes nothing.
  bool FromServedPeer(const Received& r);

  CZELComTerminalMgr terminals_;
  CZELComServedPeers served_;
  CZELComReceivedFiles files_;
  zel::CKeyedLanes lanes_;  // one per operator PC
  // Received datagrams, one lane per sender: the receiving thread goes on
  // at once, and a handler that waits (a discovery answer to a peer that
  // never reads, or to a host that is gone) holds up only its sender's.
  zel::CKeyedLanes datagram_lanes_;
  std::mutex announced_lock_;
  std::map<std::u16string, std::uint32_t> announced_;  // product ID -> the peer that sent it
};
