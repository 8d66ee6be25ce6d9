#pragma once
// The TCP transport: listeners that hand received requests to the sinks and
// store received files in the receive folder, and the two sending
// exchanges (a request with its reply, a file), each on its own connection.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "link/common/com_module_base.h"
#include "link/common/listener_set.h"
#include "link/common/receive_target.h"
#include "link/common/zel_com_module.h"
#include "link/tcp/tcp_limits.h"

class CTcpConnection;
class CTcpServer;

class CTCPCommunication : public CZELComModuleBase {
 public:
  explicit CTCPCommunication(const CTcpLimits& limits = CTcpLimits());
  ~CTCPCommunication() override;

  // Applies to listeners started and exchanges begun afterwards.
  void SetLimits(const CTcpLimits& limits) { limits_ = limits; }
  const CTcpLimits& Limits() const { return limits_; }

  int ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) override;
  int ZELComIFStopListen(std::int32_t port) override;
  int ZELComIFSendDataAsFile(ZELComEndpoint from, ZELComEndpoint to, const std::uint8_t* data, std::uint32_t size,
                             const char16_t* file_name, const ZELComSocketOption* options) override;
  int ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request, const std::uint8_t* data,
                          std::uint32_t size, std::uint8_t** reply, std::uint32_t* reply_size,
                          const ZELComSocketOption* options) override;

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
  CListenerSet<CTcpServer> listeners_;
};


