#pragma once
// The sink list every transport object derives from: sinks registered in
// order, each received request and each failed answer handed to all of them.
// Listener threads raise while the owner registers and unregisters: once
// UnregistNotify has returned, no sink call of this list is in progress
// (unless it is called from inside one) and none begins.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/common/zel_com_module.h"

class CZELComNotifyMgr {
 public:
  CZELComNotifyMgr() = default;
  virtual ~CZELComNotifyMgr() = default;
  CZELComNotifyMgr(const CZELComNotifyMgr&) = delete;
  CZELComNotifyMgr& operator=(const CZELComNotifyMgr&) = delete;

  virtual int RegistNotify(IZELComNotify* sink);
  // Removes the first entry equal to sink; 0 also when absent.
  virtual int UnregistNotify(IZELComNotify* sink);
  virtual bool IsRegistNotify(IZELComNotify* sink);

  // Calls every sink in order; the first result other than 0 is the result.
  int RaiseReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                   const char* request, const std::uint8_t* data, std::uint32_t size, std::uint8_t** reply,
                   std::uint32_t* reply_size);
  int RaiseCommunicationError(const std::uint32_t* peer_address);
  // Asks every sink; the first refusal is the result.
  int RaiseFileOffered(ZELComEndpoint from, const char16_t* name, std::uint64_t size);

 private:
  class Raise;

  std::mutex lock_;
  std::condition_variable idle_;
  std::ptrdiff_t running_ = 0;  // raises in progress
  std::vector<IZELComNotify*> sinks_;
};
