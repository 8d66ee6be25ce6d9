#pragma once
// The local transport (protocol 1023): requests, replies and files between
// the control-PC side and the operator side on this computer, over the
// platform's RPC run time. Each listening port is an RPC endpoint
// "\Pipe\ZELCOM_<port>"; the module serves one of two interfaces and calls
// the other, so LinkHost's and LinkPeer's copies reach each other. Files are
// not streamed: the sender asks the receiver for the target path and writes
// the file itself. A table of the listening ports lies in named shared
// memory.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/common/com_module_base.h"
#include "link/common/shared_slot_table.h"
#include "platform/rpc_interface.h"

class CRpcServer;

// Which side of the pair this module is.
enum class ZELComLocalSide { kHost, kPeer };

class CLocalCommunication : public CZELComModuleBase {
 public:
  explicit CLocalCommunication(ZELComLocalSide side);
  ~CLocalCommunication() override;

  // The process's object of the module; created on first use.
  static CLocalCommunication* Instance(ZELComLocalSide side);

  int ZELComIFInitialize(std::int32_t flag) override;
  int ZELComIFStartListen(std::int32_t port, const ZELComSocketOption* options) override;
  int ZELComIFStopListen(std::int32_t port) override;
  int ZELComIFSendDataAsFile(ZELComEndpoint from, ZELComEndpoint to, const std::uint8_t* data, std::uint32_t size,
                             const char16_t* file_name, const ZELComSocketOption* options) override;
  int ZELComIFSendReceive(ZELComEndpoint from, ZELComEndpoint to, const char* request, const std::uint8_t* data,
                          std::uint32_t size, std::uint8_t** reply, std::uint32_t* reply_size,
                          const ZELComSocketOption* options) override;

  // The served procedures.
  int SendFrom(ZELComEndpoint from, ZELComEndpoint to, const std::string& request, const std::uint8_t* data,
               std::uint32_t size, std::uint64_t* reply_context, std::uint32_t* reply_size);
  int GetReply(std::uint64_t reply_context, std::uint32_t size, std::vector<std::uint8_t>* out);
  int GetFilePath(const std::u16string& name, std::uint32_t size, std::u16string* path);
  std::uint64_t CreateFile(const std::u16string& name);
  int WriteFile(std::uint64_t file_context, const std::uint8_t* data, std::uint32_t size);
  int CloseFile(std::uint64_t file_context);

  const zel::rpc::Interface& Served() const;
  const zel::rpc::Interface& Called() const;

 private:
  int CreateRPCObject(std::int32_t port);

  ZELComLocalSide side_;
  std::mutex lock_;  // ports, contexts
  std::unique_ptr<CZELComSharedSlots> ports_table_;
  std::map<std::int32_t, std::unique_ptr<CRpcServer>> servers_;
  std::uint64_t next_context_ = 0;
  std::map<std::uint64_t, std::vector<std::uint8_t>> replies_;
  std::map<std::uint64_t, int> files_;
};
