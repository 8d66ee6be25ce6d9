#pragma once
// What the LinkHost and LinkPeer tests share: a LinkPeer object whose
// notification handlers record what arrives, and a control-PC process.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/variant.h"
#include "link/comif/zel_com_if.h"
#include "link/linkpeer/zel_com_client.h"
#include "testsupport/child.h"
#include "testsupport/temp_root.h"

namespace linktest {

struct Notice {
  std::int32_t command = 0;
  std::uint32_t value = 0;
  std::string text;
  CZELVariant variant;
};

// The operator PC of a test: LinkPeer with recording handlers.
class RecordingPeer {
 public:
  RecordingPeer() : client_(ZEL_COM_CICreateInstance()) {}
  ~RecordingPeer() {
    if (client_) {
      client_->ZELCom_CIRelease();
      ZEL_COM_CIDeleteInstance(client_);
    }
  }
  IZELComClient* operator->() { return client_; }

  // Listens with handlers for events, maintenance results and user requests.
  int Listen(const std::u16string& folder) {
    ComClientHandlerTable t{};
    t.NotifyEventOccurred = [](std::uint32_t value, const std::uint8_t* info, void* ctx) {
      Notice n;
      n.command = ZELCOM_CMD_NOTIFY_EVENT_OCCURRED;
      n.value = value;
      n.text = reinterpret_cast<const char*>(info);
      static_cast<RecordingPeer*>(ctx)->Add(std::move(n));
      return 0;
    };
    t.NotifyMaintenance = [](CZELVariant* result, void* ctx) {
      Notice n;
      n.command = ZELCOM_CMD_NOTIFY_MAINTENANCE;
      n.variant = *result;
      static_cast<RecordingPeer*>(ctx)->Add(std::move(n));
      return 0;
    };
    t.UserRequest = [](std::uint32_t sender, std::uint32_t, std::int32_t command, CZELVariant*, CZELVariant*,
                       void* ctx) {
      Notice n;
      n.command = command;
      n.value = sender;
      static_cast<RecordingPeer*>(ctx)->Add(std::move(n));
      return 0;
    };
    t.pContext = this;
    return client_->ZELCom_CIInitialize(&t, folder.c_str());
  }

  void Add(Notice n) {
    std::lock_guard lk(lock_);
    notices_.push_back(std::move(n));
    cv_.notify_all();
  }
  // The notices of the command so far.
  std::size_t Count(std::int32_t command) {
    std::lock_guard lk(lock_);
    std::size_t n = 0;
    for (const Notice& notice : notices_) n += notice.command == command ? 1 : 0;
    return n;
  }
  // The notices of the command so far, in the order they came.
  std::vector<Notice> Notices(std::int32_t command) {
    std::lock_guard lk(lock_);
    std::vector<Notice> out;
    for (const Notice& notice : notices_)
      if (notice.command == command) out.push_back(notice);
    return out;
  }
  // Stops listening, as a PC that is gone.
  void Stop() {
    if (client_) client_->ZELCom_CIRelease();
  }
  // Waits for the first notice of the command.
  bool WaitFor(std::int32_t command, Notice* out, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lk(lock_);
    return cv_.wait_for(lk, timeout, [&] {
      for (const Notice& n : notices_)
        if (n.command == command) {
          *out = n;
          return true;
        }
      return false;
    });
  }

 private:
  IZELComClient* client_;
  std::mutex lock_;
  std::condition_variable cv_;
  std::vector<Notice> notices_;
};

inline std::unique_ptr<zel::test::Child> HostChild(const std::vector<std::string>& args) {
  std::vector<std::string> argv{(zel::test::BinDir() / "link_host_child").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return std::make_unique<zel::test::Child>(argv);
}

}  // namespace linktest
