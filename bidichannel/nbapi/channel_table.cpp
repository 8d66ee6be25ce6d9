#include "bidichannel/nbapi/channel_table.h"

#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "bidichannel/nbapi/nbapi.h"
#include "bidichannel/nbapi/queue_lookup.h"
#include "platform/text.h"

namespace qm_nbapi {

namespace bp = zel::bidi_port;

Channel::~Channel() {
  ::close(fd_);
  ::close(cancel_fd_);
}

int Channel::Send(const void* data, std::uint32_t size) {
  if (!data || size == 0 || size > bp::kMaxFrame || size > INT_MAX) return kBadParameter;
  if (lost_) return kOffline;
  switch (bp::WriteFrame(fd_, data, size, bp::DeadlineIn(send_timeout_ms_))) {
    case bp::Status::kOk:
      return static_cast<int>(size);
    case bp::Status::kTimeout:
      return kTimeout;
    case bp::Status::kOffline:
      lost_ = true;
      return kOffline;
    default:
      return kNoResources;
  }
}

void Channel::DrainCancel() {
  std::uint64_t count;
  while (::read(cancel_fd_, &count, sizeof count) > 0) {
  }
}

int Channel::Receive(void* buffer, std::uint32_t* size, std::uint32_t timeout_ms) {
  if (!size) return kBadParameter;
  if (!reader_.HasFrame()) {
    if (lost_) return kOffline;
    DrainCancel();
    receiving_ = true;
    bp::Status s = reader_.Wait(fd_, bp::DeadlineIn(timeout_ms), cancel_fd_);
    receiving_ = false;
    held_ = reader_.Buffered();
    switch (s) {
      case bp::Status::kOk:
        break;
      case bp::Status::kTimeout:
        return kTimeout;
      case bp::Status::kCancelled:
        DrainCancel();
        return kCancelled;
      case bp::Status::kOffline:
        lost_ = true;
        return kOffline;
      case bp::Status::kBadFrame:
        lost_ = true;
        return kBadReply;
      default:
        return kNoResources;
    }
  }
  std::uint32_t length = reader_.FrameSize();
  if (!buffer || *size < length) {
    *size = length;
    if (length == 0) reader_.Drop();
    held_ = reader_.Buffered();
    return kMoreData;
  }
  if (length) std::memcpy(buffer, reader_.FrameData(), length);
  *size = length;
  reader_.Drop();
  held_ = reader_.Buffered();
  return static_cast<int>(length);
}

void Channel::CancelReceive() {
  if (!receiving_) return;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(cancel_fd_, &one, sizeof one);
}

int Channel::Status(std::uint32_t* state, std::uint32_t* pending) const {
  if (!state || !pending) return kBadParameter;
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  *state = lost_ ? 0 : 1;
  *pending = static_cast<std::uint32_t>(held_ + static_cast<std::size_t>(waiting));
  return 0;
}

int Channel::SetOption(std::uint32_t option, std::uint32_t value) {
  if (option != kOptionSendTimeout || value == 0) return kBadParameter;
  send_timeout_ms_ = value;
  return 0;
}

int Channel::GetOption(std::uint32_t option, void* buffer, std::uint32_t* size) const {
  if (option != kOptionSendTimeout || !size) return kBadParameter;
  std::uint32_t value = send_timeout_ms_;
  if (!buffer || *size < sizeof value) {
    *size = sizeof value;
    return kMoreData;
  }
  std::memcpy(buffer, &value, sizeof value);
  *size = sizeof value;
  return 0;
}

// Never destroyed: the library stays loaded, and callers' objects may still
// release their channels while the process exits.
ChannelTable& ChannelTable::Instance() {
  static ChannelTable* table = new ChannelTable();
  return *table;
}

void ChannelTable::AddUser() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++users_;
}

void ChannelTable::RemoveUser() {
  std::map<int, std::shared_ptr<Channel>> closing;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_ > 0) --users_;
    if (users_ == 0) closing.swap(channels_);
  }
  for (auto& [handle, channel] : closing) channel->CancelReceive();
}

int ChannelTable::Open(const char* printer_name, std::uint32_t kind) {
  if (!printer_name || !*printer_name || (kind != kChannelRemote && kind != kChannelD4))
    return kBadParameter;
  zel::spooler::PrinterInfo queue;
  if (!LookUpQueue(printer_name, &queue)) return kNoQueue;
  std::string socket = bp::SocketPath(zel::ToUtf8(queue.port_name));
  if (socket.empty()) return kNoQueue;
  bp::Status status;
  int fd = bp::Connect(socket, &status);
  if (fd < 0) {
    if (status == bp::Status::kOffline) return kOffline;
    if (status == bp::Status::kBusy) return kBusy;
    return kNoResources;
  }
  int cancel_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (cancel_fd < 0) {
    ::close(fd);
    return kNoResources;
  }
  std::shared_ptr<Channel> channel;
  try {
    channel = std::make_shared<Channel>(fd, cancel_fd);
  } catch (...) {
    ::close(fd);
    ::close(cancel_fd);
    return kNoResources;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  while (channels_.count(next_)) next_ = next_ == INT_MAX ? 1 : next_ + 1;
  int handle = next_;
  next_ = next_ == INT_MAX ? 1 : next_ + 1;
  channels_[handle] = std::move(channel);
  return handle;
}

int ChannelTable::Close(int handle) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = channels_.find(handle);
    if (it == channels_.end()) return kNotOpen;
    channel = std::move(it->second);
    channels_.erase(it);
  }
  channel->CancelReceive();  // a receive still waiting elsewhere ends now
  return 0;
}

std::shared_ptr<Channel> ChannelTable::Find(int handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = channels_.find(handle);
  return it == channels_.end() ? nullptr : it->second;
}

}  // namespace qm_nbapi
