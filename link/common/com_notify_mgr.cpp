#include "link/common/com_notify_mgr.h"

#include <algorithm>

#include "common/trace.h"

int CZELComNotifyMgr::RegistNotify(IZELComNotify* sink) {
  sinks_.push_back(sink);
  return 0;
}

int CZELComNotifyMgr::UnregistNotify(IZELComNotify* sink) {
  auto it = std::find(sinks_.begin(), sinks_.end(), sink);
  if (it != sinks_.end()) sinks_.erase(it);
  return 0;
}

bool CZELComNotifyMgr::IsRegistNotify(IZELComNotify* sink) {
  return std::find(sinks_.begin(), sinks_.end(), sink) != sinks_.end();
}

int CZELComNotifyMgr::RaiseReceive(IZELCommunicationModuleIF* transport, ZELComEndpoint from, ZELComEndpoint to,
                                   const char* request, const std::uint8_t* data, std::uint32_t size,
                                   std::uint8_t** reply, std::uint32_t* reply_size) {
  int result = 0;
  for (IZELComNotify* sink : sinks_) {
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
  for (IZELComNotify* sink : sinks_) {
    if (!sink) continue;
    int rc = sink->ZELComNotifyCommunicationError(peer_address);
    if (rc != 0) {
      ZEL_TRACE_MSG("CZELComNotifyMgr::CallCommunicationErrorOccurred", "error at callback %d", rc);
      if (result == 0) result = rc;
    }
  }
  return result;
}
