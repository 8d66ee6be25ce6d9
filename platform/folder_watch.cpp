/*
 * Turns the kernel's inotify events for one folder into a queue of changes and packs that queue
 * into linked records for the caller. Open sets up the descriptor, and Read waits on it only while
 * the queue is empty. Drain then empties the kernel's side into the queue, and Read copies out
 * what fits. The queue and the descriptor have no lock, so calls on one object must not overlap.
 */
#include "platform/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/text.h"

namespace zel {

namespace {

// IN_ONLYDIR makes Open fail on a path that is not a folder. Writes to a file's contents are not
// asked for, so only changes of names arrive.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;
constexpr std::size_t kReadChunk = 64 * 1024;

// Header, name and padding up to the next multiple of 4. For "a.txt" that is 12 + 10 = 22, rounded
// up to 24.
std::size_t RecordSize(const std::u16string& name) {
  std::size_t size = offsetof(FolderChangeRecord, name) + name.size() * sizeof(char16_t);
  return (size + 3) & ~static_cast<std::size_t>(3);
}

}  // namespace

FolderWatch::~FolderWatch() { Close(); }

bool FolderWatch::Open(const std::filesystem::path& folder) {
  Close();
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  if (::inotify_add_watch(fd, folder.c_str(), kWatchMask) < 0) {
    ::close(fd);
    return false;
  }
  // Stored only once the watch is in place, so IsOpen never holds for a descriptor that watches
  // nothing.
  fd_ = fd;
  return true;
}

void FolderWatch::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  gone_ = false;
  pending_.clear();
}

bool FolderWatch::Drain() {
  // Aligned because event structures are read straight out of it; static per thread, which keeps
  // 64 KB off the stack.
  alignas(inotify_event) static thread_local std::uint8_t chunk[kReadChunk];
  bool overflow = false;
  for (;;) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // The descriptor does not block, so an error here normally means that the queue has been read
    // empty.
    if (n <= 0) break;
    std::size_t at = 0;
    while (at + sizeof(inotify_event) <= static_cast<std::size_t>(n)) {
      const auto* ev = reinterpret_cast<const inotify_event*>(chunk + at);
      std::size_t step = sizeof(inotify_event) + ev->len;
      at += step;
      // Both flags are tested before the skip below, since these events carry no name and would be
      // passed over there.
      if (ev->mask & IN_Q_OVERFLOW) overflow = true;
      if (ev->mask & IN_IGNORED) gone_ = true;
      if ((ev->mask & IN_ISDIR) || ev->len == 0) continue;
      std::u16string name = ToUtf16(std::string_view(ev->name, ::strnlen(ev->name, ev->len)));
      if (ev->mask & IN_CREATE) {
        pending_.push_back({kFolderActionAdded, std::move(name)});
      } else if (ev->mask & IN_DELETE) {
        pending_.push_back({kFolderActionRemoved, std::move(name)});
      } else if (ev->mask & IN_MOVED_FROM) {
        // The system puts both halves of a rename side by side.
        const auto* next = reinterpret_cast<const inotify_event*>(chunk + at);
        // The bounds test comes first so that next is not read past the bytes received. A first
        // half without its partner in this chunk counts as a removal.
        bool paired = at + sizeof(inotify_event) <= static_cast<std::size_t>(n) && (next->mask & IN_MOVED_TO) &&
                      next->cookie == ev->cookie && next->len > 0;
        if (!paired) {
          pending_.push_back({kFolderActionRemoved, std::move(name)});
          continue;
        }
        pending_.push_back({kFolderActionRenamedOld, std::move(name)});
        pending_.push_back(
            {kFolderActionRenamedNew, ToUtf16(std::string_view(next->name, ::strnlen(next->name, next->len)))});
        // Steps over the second half, which the loop would otherwise report again as an added
        // file.
        at += sizeof(inotify_event) + next->len;
      } else if (ev->mask & IN_MOVED_TO) {
        pending_.push_back({kFolderActionAdded, std::move(name)});
      }
    }
  }
  // With events lost the queue no longer tells the whole story, so it is dropped and the caller
  // has to list the folder again.
  if (overflow) pending_.clear();
  return !overflow;
}

FolderWatch::Result FolderWatch::Read(void* buffer, std::size_t size, std::size_t* written,
                                      std::chrono::milliseconds timeout) {
  *written = 0;
  if (fd_ < 0) return Result::Failed;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // Drain can succeed and still queue nothing, for example when only subfolders changed; the wait
  // then goes on for the time that is left.
  while (pending_.empty()) {
    // Tested only with an empty queue, so changes seen before the folder went away are still
    // handed out.
    if (gone_) return Result::Failed;
    // The cast cuts toward zero: less than 1 ms past the deadline still gives 0, so a timeout of 0
    // normally gets one poll.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return Result::Timeout;
    pollfd p{fd_, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return Result::Failed;
    if (rc == 0) return Result::Timeout;
    if (!Drain()) return Result::Overflow;
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t used = 0;
  FolderChangeRecord* last = nullptr;
  while (!pending_.empty()) {
    const Change& c = pending_.front();
    std::size_t need = RecordSize(c.name);
    if (used + need > size) break;
    auto* rec = reinterpret_cast<FolderChangeRecord*>(out + used);
    // Clears the padding as well as next_offset, whose 0 marks the last record until another one
    // follows.
    std::memset(rec, 0, need);
    rec->action = c.action;
    rec->name_bytes = static_cast<std::uint32_t>(c.name.size() * sizeof(char16_t));
    std::memcpy(out + used + offsetof(FolderChangeRecord, name), c.name.data(), rec->name_bytes);
    if (last) last->next_offset = static_cast<std::uint32_t>(reinterpret_cast<std::uint8_t*>(rec) -
                                                              reinterpret_cast<std::uint8_t*>(last));
    last = rec;
    used += need;
    pending_.pop_front();
  }
  // A record larger than the whole buffer cannot be handed out.
  if (!last) {
    pending_.clear();
    return Result::Overflow;
  }
  *written = used;
  return Result::Changes;
}

}  // namespace zel
