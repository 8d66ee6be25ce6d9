#pragma once
// The TCP transport: listeners that hand received requests to the sinks and
// store received files in the receive folder, and the two sending
// exchanges (a request with its reply, a file), each on its own connection.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <boost/asio/io_context.hpp>

#include "link/common/com_notify_mgr.h"
#include "link/common/listener_set.h"
#include "link/common/receive_target.h"
#include "link/common/zel_com_module.h"
#include "link/tcp/tcp_limits.h"

class CTcpConnection;
class CTcpServer;

class CTCPCommunication : public CZELComNotifyMgr, public IZELCommunicationModuleIF {
 public:
  explicit CTCPCommunication(const CTcpLimits& limits = CTcpLimits());
  ~CTCPCommunication() override;

  // Applies to listeners started and exchanges begun afterwards.
  void SetLimits(const CTcpLimits& limits) { limits_ = limits; }
  const CTcpLimits& Limits() const { return limits_; }

  int ZELComIFGetSuportProtocol(std::int32_t* protocol) override;
  int ZELComIFInitialize(std::int32_t flag) override;
  int ZELComIFRegistNotify(IZELComNotify* sink) override { return RegistNotify(sink); }
  int ZELComIFUnregistNotify(IZELComNotify* sink) override { return UnregistNotify(sink); }
  bool ZELComIFIsRegistNotify(IZELComNotify* sink) override { return IsRegistNotify(sink); }
  int ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) override;
  int ZELComIFStopListen(std::int32_t port) override;
  int ZELComIFSendDataAsFile(ZELComEndpoint from, ZELComEndpoint to, const std::uint8_t* data, std::uint32_t size,
                             const char16_t* file_name, const ZELComSocketOption* options) override;
  int ZELComIFSetReceiveFolder(const char16_t* folder) override;
  int ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request, const std::uint8_t* data,
                          std::uint32_t size, std::uint8_t** reply, std::uint32_t* reply_size,
                          const ZELComSocketOption* options) override;
  std::uint8_t* ZELComIFAllocate(std::uint32_t size) override;
  void ZELComIFFree(std::uint8_t* block) override;

  // Where a received file name is stored: below the receive folder, one
  // subfolder level at most. -1004 for a name with a drive or share prefix
  // or a ".." component, -7006 without a receive folder.
  int TargetPath(std::u16string_view name, std::filesystem::path* target);

 private:
  int OnAccept(const std::shared_ptr<CTcpConnection>& connection);
  int ServeRequest(CTcpConnection& connection, const std::string& request, bool* handed);
  int ReceiveFile(CTcpConnection& connection);
  // The sender's wait for the final answer from a peer's port.
  std::chrono::milliseconds AnswerWait(std::uint32_t port) const;

  CTcpLimits limits_;
  // The senders' sockets, one per call on the caller's thread; their waits
  // poll the socket itself, so one context serves every thread.
  boost::asio::io_context send_io_;
  std::mutex folder_lock_;  // listeners read the folder while it may be set
  std::u16string folder_;
  CListenerSet<CTcpServer> listeners_;
};


