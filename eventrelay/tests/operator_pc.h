/*
 * Collects what the control PC sends into one growing list that the test can count or wait on.
 * Listen installs handlers that copy their arguments into a PeerNotice and pass it to Add, which
 * appends it under the lock and wakes the waiting methods. Notices are never removed, so counts
 * and searches cover everything since construction.
 */
#pragma once
// The operator PC of a test: LinkPeer with handlers that record the
// maintenance, printing and discovery notices the control PC sends.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/variant.h"
#include "link/linkpeer/zel_com_client.h"
#include "platform/text.h"

namespace relaytest {

// command tells which other fields are filled; those a handler doesn't set keep their defaults.
struct PeerNotice {
  std::int32_t command = 0;
  std::uint32_t kind = 0;
  std::u16string product_id;
  std::vector<std::uint8_t> bytes;  // control-PC record, progress record
  CZELVariant variant;              // maintenance result
};

class OperatorPc {
 public:
  OperatorPc() : client_(ZEL_COM_CICreateInstance()) {}
  ~OperatorPc() {
    // Released before deletion, and while the lock and list still exist, since members are
    // destroyed only after this body.
    if (client_) {
      client_->ZELCom_CIRelease();
      ZEL_COM_CIDeleteInstance(client_);
    }
  }
  OperatorPc(const OperatorPc&) = delete;
  OperatorPc& operator=(const OperatorPc&) = delete;
  IZELComClient* operator->() { return client_; }

  int Listen(const std::u16string& folder) {
    ComClientHandlerTable t{};
    t.NotifyMaintenance = [](CZELVariant* result, void* ctx) {
      PeerNotice n;
      n.command = ZELCOM_CMD_NOTIFY_MAINTENANCE;
      n.variant = *result;
      return static_cast<OperatorPc*>(ctx)->Add(std::move(n));
    };
    t.NotifyPrinting = [](std::uint32_t kind, std::uint32_t, const char16_t* id, const std::uint8_t* progress,
                          void* ctx) {
      PeerNotice n;
      n.command = ZELCOM_CMD_NOTIFY_PRINTING;
      n.kind = kind;
      // A null id and an empty one both end up as an empty string.
      n.product_id = id ? std::u16string(id) : std::u16string();
      // Needs 332 readable bytes at progress; null leaves bytes empty.
      if (progress) n.bytes.assign(progress, progress + 332);
      return static_cast<OperatorPc*>(ctx)->Add(std::move(n));
    };
    t.NotifyDiscoveryServer = [](const std::uint8_t* info, void* ctx) {
      PeerNotice n;
      n.command = ZELCOM_CMD_NOTIFY_DISCOVERY_SERVER;
      if (info) n.bytes.assign(info, info + 172);
      return static_cast<OperatorPc*>(ctx)->Add(std::move(n));
    };
    // The handlers capture nothing and find this object through the context, so it must stay at
    // its address.
    t.pContext = this;
    return client_->ZELCom_CIInitialize(&t, folder.c_str());
  }

  int Add(PeerNotice n) {
    std::lock_guard lk(lock_);
    notices_.push_back(std::move(n));
    cv_.notify_all();
    // This 0 is also what each handler returns to LinkPeer.
    return 0;
  }
  std::size_t Count(std::int32_t command) {
    std::lock_guard lk(lock_);
    std::size_t k = 0;
    for (const PeerNotice& n : notices_) k += n.command == command;
    return k;
  }
  // Waits until n notices of the command came; false when they do not in time.
  bool WaitForCount(std::int32_t command, std::size_t n, std::chrono::seconds timeout) {
    std::unique_lock lk(lock_);
    return cv_.wait_for(lk, timeout, [&] {
      std::size_t k = 0;
      for (const PeerNotice& notice : notices_) k += notice.command == command;
      return k >= n;
    });
  }
  // Waits for a notice that satisfies the test; false when none comes in time.
  bool WaitFor(const std::function<bool(const PeerNotice&)>& test, PeerNotice* out,
               std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::unique_lock lk(lock_);
    // Notices that came before the call count too, and the oldest match wins. The test runs with
    // lock_ held, so it must not call Count or the waiting methods; out is untouched on timeout.
    return cv_.wait_for(lk, timeout, [&] {
      for (const PeerNotice& n : notices_)
        if (test(n)) {
          if (out) *out = n;
          return true;
        }
      return false;
    });
  }

 private:
  IZELComClient* client_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<PeerNotice> notices_;
};

}  // namespace relaytest
