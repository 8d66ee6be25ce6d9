#include "link/tcp/tcp_communication.h"

#include "link/common/receive_target.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>
#include <cstring>
#include <new>
#include <system_error>

#include "common/errors.h"
#include "common/trace.h"
#include "link/common/zel_com_command.h"
#include "link/common/zel_com_errors.h"
#include "link/tcp/frame_header.h"
#include "link/tcp/tcp_connection.h"
#include "link/tcp/tcp_server.h"
#include "platform/byte_view.h"
#include "platform/path_contain.h"
#include "platform/private_profile.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

// Room of the file name frame: 259 UTF-16 code units and a terminating 0.
constexpr std::size_t kFileNameUnits = 260;
constexpr std::uint64_t kFileNameBytes = (kFileNameUnits - 1) * 2;

constexpr const char* kFileRequest = "File";

ZELComEndpoint Endpoint(std::uint32_t address, std::uint32_t port) {
  ZELComEndpoint e{};
  e.nAddress = address;
  e.nPort = port;
  return e;
}

}  // namespace

CTCPCommunication::CTCPCommunication(const CTcpLimits& limits)
    : CZELComModuleBase(ZELCOM_PROTOCOL_TCP), limits_(limits) {}

CTCPCommunication::~CTCPCommunication() { listeners_.StopAll(); }

int CTCPCommunication::ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) {
  return zel::ZelGuard([&]() -> int {
    auto make = [&] {
      return std::make_unique<CTcpServer>(port, options, limits_,
                                          [this](const std::shared_ptr<CTcpConnection>& c) { return OnAccept(c); });
    };
    return listeners_.Start(port, make, "CTCPCommunication::ZELComIFStartListen");
  });
}

int CTCPCommunication::ZELComIFStopListen(std::int32_t port) {
  return zel::ZelGuard([&]() -> int {
    return listeners_.Stop(port, "CTCPCommunication::ZELComIFStopListen");
  });
}

int CTCPCommunication::TargetPath(std::u16string_view name, fs::path* target) {
  return ZELComReceiveTarget(ReceiveFolder(), name, target);
}

int CTCPCommunication::OnAccept(const std::shared_ptr<CTcpConnection>& connection) {
  try {
    std::string request;
    bool handed = false;
    int rc = connection->ReceiveText(&request);
    const std::uint32_t peer = connection->PeerAddress();
    if (rc == 0) rc = request == kFileRequest ? ReceiveFile(*connection) : ServeRequest(*connection, request, &handed);
    const int closed = connection->Close();
    if (rc == 0) rc = closed;
    if (rc) {
      if (!connection->Silent()) ZEL_TRACE_MSG("CTCPCommunication::OnAcceptTcp", "COM$ OnAcceptTcp result (%d)", rc);
      if (handed) {
        const int raised = RaiseCommunicationError(&peer);
        if (raised)
          ZEL_TRACE_MSG("CTCPCommunication::OnAcceptTcp", "COM$ CallCommunicationErrorOccurred result (%d)", raised);
      }
    }
    return rc;
  } catch (...) {
    connection->Close();
    return zel::ZELERROR_UNKNOWN;
  }
}

int CTCPCommunication::ServeRequest(CTcpConnection& connection, const std::string& request, bool* handed) {
  CFrameHeader header;
  int rc = connection.ReadHeader(&header);
  if (rc) return rc;
  if (!header.IsBinary()) {
    ZEL_TRACE_CHECK("stHeader.IsBinary()", zel::ZELERROR_BAD_FRAME);
    return zel::ZELERROR_BAD_FRAME;
  }
  if (header.length > connection.MessageLimit()) {
    ZEL_TRACE_MSG("CTCPCommunication::OnAcceptTcp", "COM$ frame of %llu bytes refused",
                  static_cast<unsigned long long>(header.length));
    connection.WriteResult(zel::ZELERROR_BAD_FRAME);
    return zel::ZELERROR_BAD_FRAME;
  }
  const auto length = static_cast<std::uint32_t>(header.length);
  std::string message;
  rc = connection.ReadGrowing(&message, length);
  const int answered = connection.WriteResult(rc);
  if (rc) return rc;
  if (answered) return answered;
  if (!connection.BeginServing()) return ZELERROR_COM_OTHER;  // its slot went to a newer connection

  const ZELComEndpoint from = Endpoint(connection.PeerAddress(), connection.PeerPort());
  const ZELComEndpoint to = Endpoint(connection.LocalAddress(), 0);
  std::uint8_t* reply = nullptr;
  std::uint32_t reply_size = 0;
  *handed = true;
  const int result = RaiseReceive(this, from, to, request.c_str(), reinterpret_cast<const std::uint8_t*>(message.data()),
                                  length, &reply, &reply_size);
  message = std::string();
  connection.ReleasePending();
  // The answers have a time of their own, and the connection its slot only
  // while the peer takes them.
  connection.StartDeadline(limits_.idle_timeout);
  connection.EndServing();
  if (result == 0 && reply && reply_size > 0) rc = connection.SendBinary(reply, reply_size);
  ZELComIFFree(reply);
  if (rc) return rc;
  return connection.WriteResult(result);
}

int CTCPCommunication::ReceiveFile(CTcpConnection& connection) {
  CFrameHeader header;
  int rc = connection.ReadHeader(&header);
  if (rc) return rc;
  if (!header.IsBinary()) {
    ZEL_TRACE_CHECK("stHeader.IsBinary()", zel::ZELERROR_BAD_FRAME);
    return zel::ZELERROR_BAD_FRAME;
  }
  if (header.length > kFileNameBytes) {
    ZEL_TRACE_MSG("CTCPCommunication::ReceiveFile", "COM$ file name of %llu bytes refused",
                  static_cast<unsigned long long>(header.length));
    connection.WriteResult(zel::ZELERROR_BAD_FRAME);
    return zel::ZELERROR_BAD_FRAME;
  }
  char16_t name[kFileNameUnits] = {};
  rc = connection.ReceiveBinary(name, header.length);
  if (rc) return rc;

  rc = connection.ReadHeader(&header);
  if (rc) return rc;
  if (!header.IsFile()) {
    ZEL_TRACE_CHECK("stHeader.IsFile()", zel::ZELERROR_BAD_FRAME);
    return zel::ZELERROR_BAD_FRAME;
  }
  fs::path target;
  if (header.length > limits_.max_file) {
    ZEL_TRACE_MSG("CTCPCommunication::ReceiveFile", "COM$ file of %llu bytes refused",
                  static_cast<unsigned long long>(header.length));
    rc = zel::ZELERROR_BAD_FRAME;
  } else {
    rc = TargetPath(name, &target);
  }
  // The receiving side decides which peers' files it takes, and how many.
  if (rc == 0) rc = RaiseFileOffered(Endpoint(connection.PeerAddress(), connection.PeerPort()), name, header.length);
  if (rc == 0) {
    rc = CreateOutPutFolder(target);
    ZEL_TRACE_MSG("CTCPCommunication::ReceiveFile", "CTCPCommunication::CreateOutPutFolder() Path=%s : ErrCode = %d",
                  target.c_str(), rc);
  }
  if (rc) {
    connection.WriteResult(rc);
    return rc;
  }
  connection.ExtendDeadline(std::chrono::milliseconds(header.length * 1000 / std::max<std::uint64_t>(limits_.file_floor_rate, 1)));
  rc = connection.ReadDataToFile(target, header.length);
  const int answered = connection.WriteResult(rc);
  if (rc) return rc;
  if (answered) return answered;
  return connection.WriteResult(zel::ZELERROR_NO_ERROR);
}

std::chrono::milliseconds CTCPCommunication::AnswerWait(std::uint32_t port) const {
  return port == static_cast<std::uint32_t>(kZELComServerPort) ? limits_.server_answer_timeout
                                                               : limits_.client_answer_timeout;
}

int CTCPCommunication::ZELComIFSendReceive(ZELComEndpoint, ZELComEndpoint to, const char* request,
                                           const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                                           std::uint32_t* reply_size, const ZELComSocketOption* options) {
  if (reply) *reply = nullptr;
  if (reply_size) *reply_size = 0;
  return zel::ZelGuard([&]() -> int {
    if (!request || (!data && size)) return zel::ZELERROR_PARAMETER;
    static const std::uint8_t kNothing = 0;
    if (!data) data = &kNothing;
    CTcpConnection connection;
    connection.SetMessageLimit(limits_.max_message);
    connection.SetCloseWait(limits_.step_timeout);
    connection.SetWaits(limits_.step_timeout, -1);
    std::uint8_t* received = nullptr;
    std::uint32_t received_size = 0;
    int rc = connection.Connect(options, to.nAddress, to.nPort, limits_.connect_timeout);
    if (rc == 0) rc = connection.SendText(request);
    if (rc == 0) rc = connection.SendBinary(data, size);
    CFrameHeader header;
    // The reply or the final answer comes once the peer's handler is done.
    connection.SetWaitLimit(AnswerWait(to.nPort));
    if (rc == 0) rc = connection.ReadHeader(&header);
    connection.SetWaitLimit(limits_.step_timeout);
    if (rc == 0 && header.IsBinary()) {
      if (header.length > limits_.max_message) {
        ZEL_TRACE_MSG("CTCPCommunication::ZELComIFSendReceive", "COM$ reply of %llu bytes refused",
                      static_cast<unsigned long long>(header.length));
        rc = zel::ZELERROR_BAD_FRAME;
        connection.WriteResult(rc);
      } else {
        received_size = static_cast<std::uint32_t>(header.length);
        received = ZELComIFAllocate(received_size);
        if (!received) {
          rc = zel::ZELERROR_MEMORY;
          connection.WriteResult(rc);
        } else {
          rc = connection.ReceiveBinary(received, received_size);
        }
        std::int32_t result = 0;
        if (rc == 0) rc = connection.ReadResult(&result);
        if (rc == 0) rc = result;
      }
    } else if (rc == 0 && header.IsResult()) {
      std::uint8_t bytes[4];
      rc = connection.ReadData(bytes, sizeof bytes);
      if (rc == 0) rc = static_cast<std::int32_t>(zel::LoadLe32(bytes));
    } else if (rc == 0) {
      ZEL_TRACE_CHECK("stHeader.IsBinary()", zel::ZELERROR_BAD_FRAME);
      rc = zel::ZELERROR_BAD_FRAME;
    }
    // A failed exchange waits for nothing more from the peer.
    if (rc) connection.SetCloseWait(std::chrono::milliseconds(0));
    const int closed = connection.Close();
    if (rc == 0) rc = closed;
    if (rc) {
      ZELComIFFree(received);
      ZEL_TRACE_MSG("CTCPCommunication::ZELComIFSendReceive", "ZELComIFSendReceive Error (%d)", rc);
      return rc;
    }
    if (reply && reply_size) {
      *reply = received;
      *reply_size = received_size;
    } else {
      ZELComIFFree(received);
    }
    return zel::ZELERROR_NO_ERROR;
  });
}

int CTCPCommunication::ZELComIFSendDataAsFile(ZELComEndpoint, ZELComEndpoint to, const std::uint8_t* data,
                                              std::uint32_t size, const char16_t* file_name,
                                              const ZELComSocketOption* options) {
  return zel::ZelGuard([&]() -> int {
    if (!file_name || (!data && size)) return zel::ZELERROR_PARAMETER;
    static const std::uint8_t kNothing = 0;
    if (!data) data = &kNothing;
    ZEL_TRACE_MSG("CTCPCommunication::ZELComIFSendDataAsFile", "COM$ Size = %u", size);
    const auto begin = std::chrono::steady_clock::now();
    CTcpConnection connection;
    connection.SetMessageLimit(limits_.max_message);
    connection.SetCloseWait(limits_.step_timeout);
    connection.SetWaits(limits_.step_timeout, -1);
    const std::size_t units = zel::U16Len(file_name);
    int rc = connection.Connect(options, to.nAddress, to.nPort, limits_.connect_timeout);
    if (rc == 0) rc = connection.SendText(kFileRequest);
    if (rc == 0) rc = connection.SendBinary(file_name, units * 2);
    if (rc == 0) rc = connection.SendFile(data, size);
    std::int32_t result = 0;
    if (rc == 0) rc = connection.ReadResult(&result);
    if (rc == 0) rc = result;
    if (rc) connection.SetCloseWait(std::chrono::milliseconds(0));
    const int closed = connection.Close();
    if (rc == 0) rc = closed;
    ZEL_TRACE_MSG("CTCPCommunication::ZELComIFSendDataAsFile", "COM$ End Time = %lld(ms)",
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - begin)
                                             .count()));
    return rc;
  });
}
