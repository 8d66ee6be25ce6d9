#include "link/common/com_notify_mgr.h"

#include <algorithm>

#include "common/trace.h"

namespace {

// The lists whose raises this thread is inside: an unregistration from a
// sink call cannot wait for its own raise.
thread_local std::vector<const CZELComNotifyMgr*> t_raising;

}  // namespace

int CZELComNotifyMgr::RegistNotify(IZELComNotify* sink) {
  std::lock_guard lk(lock_);
  sinks_.push_back(sink);
  return 0;
}

int CZELComNotifyMgr::UnregistNotify(IZELComNotify* sink) {
  std::unique_lock lk(lock_);
  auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it == sinks_.end()) return 0;
  sinks_.erase(it);
  // A raise that took the sink before may still be calling it.
  const auto own = std::count(t_raising.begin(), t_raising.end(), this);
  idle_.wait(lk, [&] { return running_ <= own; });
  return 0;
}

bool CZELComNotifyMgr::IsRegistNotify(IZELComNotify* sink) {
  std::lock_guard lk(lock_);
  return std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end();
}

// One raise: the sinks as they were at its start, counted as running
// until it ends.
class CZELComNotifyMgr::Raise {
 public:
  explicit Raise(CZELComNotifyMgr& list) : list_(list) {
    std::lock_guard lk(list_.lock_);
    sinks = list_.sinks_;
    t_raising.push_back(&list_);
    ++list_.running_;
  }
  ~Raise() {
    std::lock_guard lk(list_.lock_);
    --list_.running_;
    t_raising.erase(std::find(t_raising.begin(), t_raising.end(), &list_));
    list_.idle_.notify_all();
  }
  Raise(const Raise&) = delete;
  Raise& operator=(const Raise&) = delete;

  std::vector<IZELComNotify*> sinks;

 private:
  CZELComNotifyMgr& list_;
};

int CZELComNotifyMgr::RaiseReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                                   const char* request, const std::uint8_t* data, std::uint32_t size,
                                   std::uint8_t** reply, std::uint32_t* reply_size) {
  int result = 0;
  const Raise raise(*this);
  for (IZELComNotify* sink : raise.sinks) {
    if (!sink) continue;
    int rc = sink->ZELComNotifyReceive(transport, from, to, request, data, size, reply, reply_size);
    if (rc != 0) {
      ZEL_TRACE_MSG("CZELComNotifyMgr::CallNotifyReceive", "error at callback %d", rc);
      if (result == 0) result = rc;
    }
  }
  return result;
}

int CZELComNotifyMgr::RaiseCommunicationError(const std::uint32_t* peer_address) {
  int result = 0;
  const Raise raise(*this);
  for (IZELComNotify* sink : raise.sinks) {
    if (!sink) continue;
    int rc = sink->ZELComNotifyCommunicationError(peer_address);
    if (rc != 0) {
      ZEL_TRACE_MSG("CZELComNotifyMgr::CallCommunicationErrorOccurred", "error at callback %d", rc);
      if (result == 0) result = rc;
    }
  }
  return result;
}

int CZELComNotifyMgr::RaiseFileOffered(ZELComEndpoint from, const char16_t* name, std::uint64_t size) {
  const Raise raise(*this);
  for (IZELComNotify* sink : raise.sinks) {
    if (!sink) continue;
    const int rc = sink->ZELComNotifyFileOffered(from, name, size);
    if (rc != 0) {
      ZEL_TRACE_MSG("CZELComNotifyMgr::CallNotifyFileOffered", "file refused by a callback (%d)", rc);
      return rc;
    }
  }
  return 0;
}
