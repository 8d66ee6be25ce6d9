#include "platform/named_objects.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#include <atomic>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/root.h"

namespace zel {
namespace detail {

namespace {

constexpr std::uint32_t kMagic = 0x5A454C32u;  // "ZEL2"
enum Kind : std::uint32_t { kSection = 1, kMutex = 2, kEvent = 3, kSemaphore = 4 };

constexpr std::size_t kHeaderSize = 4096;  // keeps the payload aligned
constexpr std::size_t kRootChars = kHeaderSize - 24;

struct Header {
  std::uint32_t magic;  // written last
  std::uint32_t kind;
  std::uint64_t size;  // payload bytes
  std::uint32_t root_len;
  char root[kRootChars];  // canonical machine root: where the companion file lies
};
static_assert(sizeof(Header) <= kHeaderSize);

struct MutexBody {
  pthread_mutex_t m;
};

struct EventBody {
  pthread_mutex_t m;
  pthread_cond_t cv;
  std::uint32_t signaled;
  std::uint32_t manual;
};

struct SemaphoreBody {
  pthread_mutex_t m;
  pthread_cond_t cv;
  std::int32_t count;
  std::int32_t maximum;
};

std::string Sanitize(const std::string& name) {
  std::string s;
  for (char c : name) s.push_back((c == '/' || c == '\\' || c == '\0') ? '_' : c);
  return s;
}

// One byte of a companion file, as the locking calls take it.
struct flock ByteRange(short type, off_t start) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  return fl;
}

bool RangeLock(int fd, short type, off_t start, bool wait) {
  struct flock fl = ByteRange(type, start);
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

// Byte 0 of the companion file guards create/open/close; byte 1 is the life
// lock that every handle holds shared.
constexpr off_t kGuardByte = 0;
constexpr off_t kLifeByte = 1;

// The file's first bytes hold the count of makings and endings of the
// name's objects, changed under the guard lock.
constexpr std::size_t kCountSize = sizeof(std::uint64_t);

void CountChange(int fd) {
  std::uint64_t n = 0;
  if (::pread(fd, &n, sizeof n, 0) != static_cast<ssize_t>(sizeof n)) n = 0;
  ++n;
  // A count that cannot be written is left as it was: watchers still look
  // again within their own time limit.
  if (::pwrite(fd, &n, sizeof n, 0) < 0) return;
}

// True when a handle of another open file holds the life lock.
bool LifeHeldElsewhere(int fd) {
  struct flock fl = ByteRange(F_WRLCK, kLifeByte);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return true;  // cannot tell: taken as held
  return fl.l_type != F_UNLCK;
}

void InitRobustMutex(pthread_mutex_t* m, bool recursive) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  if (recursive) pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m, &a);
  pthread_mutexattr_destroy(&a);
}

// Companion lock file of an object of the given root and key.
std::filesystem::path CompanionOf(const std::filesystem::path& root, const std::string& key) {
  return root / "run" / "obj" / key;
}

// Machine root recorded in a segment by its creator; false when the segment
// cannot be read or holds none.
bool RootOfSegment(const std::string& file_name, std::string* root) {
  int fd = ::open(("/dev/shm/" + file_name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) >= kHeaderSize;
  if (ok) {
    auto h = std::make_unique<Header>();
    ok = ::pread(fd, h.get(), sizeof(Header), 0) == static_cast<ssize_t>(sizeof(Header)) &&
         h->magic == kMagic && h->root_len > 0 && h->root_len < kRootChars;
    if (ok) root->assign(h->root, h->root_len);
  }
  ::close(fd);
  return ok;
}

// Removes the segment when its companion file shows no live holder, or is
// gone with its root. Never waits: a companion that is busy is left alone.
void ReapIfUnheld(const std::string& shm_name, const std::filesystem::path& companion) {
  int fd = ::open(companion.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) shm_unlink(shm_name.c_str());
    return;
  }
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && RangeLock(fd, F_WRLCK, kGuardByte, false)) {
    if (RangeLock(fd, F_WRLCK, kLifeByte, false)) {
      if (shm_unlink(shm_name.c_str()) == 0) CountChange(fd);
      RangeLock(fd, F_UNLCK, kLifeByte, false);
    }
    RangeLock(fd, F_UNLCK, kGuardByte, false);
  }
  ::close(fd);
}

// Segments outlive a holder that was killed, and the whole root when it was
// deleted meanwhile: every creator and opener removes those it finds.
// Every named-object open runs this, so the folder is read again only when
// its entries changed since the last look: a killed holder's segment goes at
// the next create or remove anywhere.
// Time of the last change of the segments' folder in nanoseconds; -1 when
// it cannot be read.
std::int64_t SegmentFolderStamp() {
  struct stat folder;
  if (::stat("/dev/shm", &folder) != 0) return -1;
  return static_cast<std::int64_t>(folder.st_mtim.tv_sec) * 1000000000 + folder.st_mtim.tv_nsec;
}

void ReapStaleSegments() {
  static std::atomic<std::int64_t> seen{-1};
  const std::int64_t stamp = SegmentFolderStamp();
  if (stamp < 0) return;
  if (seen.exchange(stamp) == stamp) return;
  DIR* dir = ::opendir("/dev/shm");
  if (!dir) return;
  const std::string own_key = RootKey();
  constexpr std::size_t kKeyAt = 4, kKeyLen = 16;  // "zel." key "." name
  while (dirent* e = ::readdir(dir)) {
    std::string file = e->d_name;
    if (file.size() <= kKeyAt + kKeyLen + 1 || file.compare(0, kKeyAt, "zel.") != 0 ||
        file[kKeyAt + kKeyLen] != '.')
      continue;
    std::string root_key = file.substr(kKeyAt, kKeyLen);
    std::string key = file.substr(kKeyAt + kKeyLen + 1);
    std::filesystem::path companion;
    if (root_key == own_key) {
      companion = RunFolder() / "obj" / key;
    } else {
      std::string root;
      // The recorded root must be the one the name was made from.
      if (!RootOfSegment(file, &root) || RootKeyOf(root) != root_key) continue;
      companion = CompanionOf(root, key);
    }
    ReapIfUnheld("/" + file, companion);
  }
  ::closedir(dir);
}

struct timespec Deadline(std::int64_t timeout_ms) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  ts.tv_sec += timeout_ms / 1000;
  ts.tv_nsec += (timeout_ms % 1000) * 1000000L;
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

// Locks a robust mutex; EOWNERDEAD makes it consistent and reports Abandoned.
WaitResult LockRobust(pthread_mutex_t* m, std::int64_t timeout_ms) {
  int rc;
  if (timeout_ms < 0) {
    rc = pthread_mutex_lock(m);
  } else {
    struct timespec ts = Deadline(timeout_ms);
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's runtime does not see pthread_mutex_clocklock:
    // the acquisition is announced to it as a try-lock.
    __tsan_mutex_pre_lock(m, __tsan_mutex_try_lock);
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &ts);
    __tsan_mutex_post_lock(m, rc == 0 || rc == EOWNERDEAD ? __tsan_mutex_try_lock
                                                          : __tsan_mutex_try_lock | __tsan_mutex_try_lock_failed,
                           0);
#else
    rc = pthread_mutex_clocklock(m, CLOCK_MONOTONIC, &ts);
#endif
  }
  if (rc == 0) return WaitResult::Signaled;
  if (rc == EOWNERDEAD) {
    pthread_mutex_consistent(m);
    return WaitResult::Abandoned;
  }
  if (rc == ETIMEDOUT) return WaitResult::Timeout;
  return WaitResult::Failed;
}

}  // namespace

class Segment {
 public:
  ~Segment() { Close(); }

  // mode: create (or open existing) / open only; an open that does not hold
  // maps a live object without taking its life lock.
  static std::unique_ptr<Segment> Get(const std::string& name, Kind kind, std::size_t payload,
                                      bool create, bool* existed, void (*init)(void*, void*),
                                      void* init_arg, bool hold = true) {
    ReapStaleSegments();
    std::string key = Sanitize(name);
    std::filesystem::path dir = RunFolder() / "obj";
    if (!EnsureFolder(dir)) return nullptr;
    int fd = ::open((dir / key).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) return nullptr;
    fchmod(fd, 0660);
    std::unique_ptr<Segment> s(new (std::nothrow) Segment);
    if (!s) {
      ::close(fd);
      return nullptr;
    }
    s->lock_fd_ = fd;
    s->root_ = CanonicalRoot().string();
    s->shm_name_ = "/zel." + RootKeyOf(s->root_) + "." + key;
    if (!RangeLock(fd, F_WRLCK, kGuardByte, true)) return nullptr;  // closes in dtor
    bool ok = false;
    if (RangeLock(fd, F_WRLCK, kLifeByte, false)) {
      // No live holder: any section of that name is stale.
      if (shm_unlink(s->shm_name_.c_str()) == 0) CountChange(fd);
      if (create) {
        ok = s->MakeNew(kind, payload, init, init_arg);
        if (existed) *existed = false;
        // The companion's count and change time tell watchers of the name
        // that it was made.
        if (ok) {
          futimens(fd, nullptr);
          CountChange(fd);
        }
      }
      if (ok) {
        RangeLock(fd, F_RDLCK, kLifeByte, false);  // atomic downgrade
      } else {
        RangeLock(fd, F_UNLCK, kLifeByte, false);
      }
    } else if (!hold) {
      ok = s->MapExisting(kind);
    } else {
      if (RangeLock(fd, F_RDLCK, kLifeByte, false)) {
        ok = s->MapExisting(kind);
        if (!ok) RangeLock(fd, F_UNLCK, kLifeByte, false);
        if (existed) *existed = true;
      }
    }
    RangeLock(fd, F_UNLCK, kGuardByte, false);
    if (!ok) return nullptr;
    s->holding_ = hold;
    return s;
  }

  bool HeldElsewhere() const { return LifeHeldElsewhere(lock_fd_); }

  void* Payload() const { return static_cast<char*>(map_) + kHeaderSize; }
  std::size_t PayloadSize() const { return payload_; }

 private:
  Segment() = default;

  bool MakeNew(Kind kind, std::size_t payload, void (*init)(void*, void*), void* arg) {
    int fd = shm_open(shm_name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
    if (fd < 0) return false;
    fchmod(fd, 0660);
    std::size_t total = kHeaderSize + payload;
    if (ftruncate(fd, static_cast<off_t>(total)) != 0) {
      ::close(fd);
      shm_unlink(shm_name_.c_str());
      return false;
    }
    void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
      shm_unlink(shm_name_.c_str());
      return false;
    }
    map_ = p;
    map_len_ = total;
    payload_ = payload;
    if (init) init(Payload(), arg);
    Header* h = static_cast<Header*>(map_);
    h->kind = kind;
    h->size = payload;
    if (root_.size() < kRootChars) {
      std::memcpy(h->root, root_.data(), root_.size());
      h->root_len = static_cast<std::uint32_t>(root_.size());
    }
    std::atomic_ref<std::uint32_t>(h->magic).store(kMagic, std::memory_order_release);
    return true;
  }

  bool MapExisting(Kind kind) {
    int fd = shm_open(shm_name_.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) < kHeaderSize) {
      ::close(fd);
      return false;
    }
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                   MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    map_ = p;
    map_len_ = static_cast<std::size_t>(st.st_size);
    const Header* h = static_cast<const Header*>(map_);
    if (h->magic != kMagic || h->kind != kind || kHeaderSize + h->size > map_len_) {
      munmap(map_, map_len_);
      map_ = nullptr;
      return false;
    }
    payload_ = static_cast<std::size_t>(h->size);
    return true;
  }

  void Close() {
    if (map_) {
      munmap(map_, map_len_);
      map_ = nullptr;
    }
    if (lock_fd_ >= 0) {
      if (holding_) {
        RangeLock(lock_fd_, F_WRLCK, kGuardByte, true);
        RangeLock(lock_fd_, F_UNLCK, kLifeByte, false);
        if (RangeLock(lock_fd_, F_WRLCK, kLifeByte, false)) {
          if (shm_unlink(shm_name_.c_str()) == 0) CountChange(lock_fd_);  // last holder
          RangeLock(lock_fd_, F_UNLCK, kLifeByte, false);
        }
        RangeLock(lock_fd_, F_UNLCK, kGuardByte, false);
      }
      ::close(lock_fd_);
      lock_fd_ = -1;
    }
  }

  int lock_fd_ = -1;
  bool holding_ = false;
  std::string root_;
  std::string shm_name_;
  void* map_ = nullptr;
  std::size_t map_len_ = 0;
  std::size_t payload_ = 0;
};

}  // namespace detail

using detail::Segment;

// ---- SharedMemory ----

SharedMemory::SharedMemory(std::unique_ptr<Segment> seg) : seg_(std::move(seg)) {}
SharedMemory::~SharedMemory() = default;

std::unique_ptr<SharedMemory> SharedMemory::Create(const std::string& name, std::size_t size,
                                                   bool* existed) {
  if (size == 0) return nullptr;
  auto seg = Segment::Get(name, detail::kSection, size, true, existed, nullptr, nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<SharedMemory>(new (std::nothrow) SharedMemory(std::move(seg)));
}

std::unique_ptr<SharedMemory> SharedMemory::Open(const std::string& name) {
  auto seg = Segment::Get(name, detail::kSection, 0, false, nullptr, nullptr, nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<SharedMemory>(new (std::nothrow) SharedMemory(std::move(seg)));
}

std::unique_ptr<SharedMemory> SharedMemory::OpenUnheld(const std::string& name) {
  auto seg = Segment::Get(name, detail::kSection, 0, false, nullptr, nullptr, nullptr, false);
  if (!seg) return nullptr;
  return std::unique_ptr<SharedMemory>(new (std::nothrow) SharedMemory(std::move(seg)));
}

void* SharedMemory::Data() const { return seg_->Payload(); }
std::size_t SharedMemory::Size() const { return seg_->PayloadSize(); }

// ---- NamedMutex ----

NamedMutex::NamedMutex(std::unique_ptr<Segment> seg) : seg_(std::move(seg)) {}
NamedMutex::~NamedMutex() = default;

std::unique_ptr<NamedMutex> NamedMutex::Create(const std::string& name, bool* existed) {
  auto init = [](void* p, void*) {
    detail::InitRobustMutex(&static_cast<detail::MutexBody*>(p)->m, true);
  };
  auto seg = Segment::Get(name, detail::kMutex, sizeof(detail::MutexBody), true, existed, init,
                          nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedMutex>(new (std::nothrow) NamedMutex(std::move(seg)));
}

std::unique_ptr<NamedMutex> NamedMutex::Open(const std::string& name) {
  auto seg = Segment::Get(name, detail::kMutex, 0, false, nullptr, nullptr, nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedMutex>(new (std::nothrow) NamedMutex(std::move(seg)));
}

WaitResult NamedMutex::Lock(std::int64_t timeout_ms) {
  return detail::LockRobust(&static_cast<detail::MutexBody*>(seg_->Payload())->m, timeout_ms);
}

void NamedMutex::Unlock() {
  pthread_mutex_unlock(&static_cast<detail::MutexBody*>(seg_->Payload())->m);
}

// ---- NamedEvent ----

namespace {
struct EventInit {
  bool manual;
  bool initial;
};
}  // namespace

NamedEvent::NamedEvent(std::unique_ptr<Segment> seg) : seg_(std::move(seg)) {}
NamedEvent::~NamedEvent() = default;

std::unique_ptr<NamedEvent> NamedEvent::Create(const std::string& name, bool manual_reset,
                                               bool initial_state, bool* existed) {
  EventInit ei{manual_reset, initial_state};
  auto init = [](void* p, void* a) {
    auto* b = static_cast<detail::EventBody*>(p);
    auto* e = static_cast<EventInit*>(a);
    detail::InitRobustMutex(&b->m, false);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&b->cv, &ca);
    pthread_condattr_destroy(&ca);
    b->signaled = e->initial ? 1 : 0;
    b->manual = e->manual ? 1 : 0;
  };
  auto seg = Segment::Get(name, detail::kEvent, sizeof(detail::EventBody), true, existed, init,
                          &ei);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedEvent>(new (std::nothrow) NamedEvent(std::move(seg)));
}

std::unique_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
  auto seg = Segment::Get(name, detail::kEvent, 0, false, nullptr, nullptr, nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedEvent>(new (std::nothrow) NamedEvent(std::move(seg)));
}

std::unique_ptr<NamedEvent> NamedEvent::OpenUnheld(const std::string& name) {
  auto seg = Segment::Get(name, detail::kEvent, 0, false, nullptr, nullptr, nullptr, false);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedEvent>(new (std::nothrow) NamedEvent(std::move(seg)));
}

bool NamedEvent::Held() const { return seg_->HeldElsewhere(); }

void NamedEvent::Set() {
  auto* b = static_cast<detail::EventBody*>(seg_->Payload());
  if (detail::LockRobust(&b->m, kInfinite) == WaitResult::Failed) return;
  b->signaled = 1;
  if (b->manual)
    pthread_cond_broadcast(&b->cv);
  else
    pthread_cond_signal(&b->cv);
  pthread_mutex_unlock(&b->m);
}

void NamedEvent::Reset() {
  auto* b = static_cast<detail::EventBody*>(seg_->Payload());
  if (detail::LockRobust(&b->m, kInfinite) == WaitResult::Failed) return;
  b->signaled = 0;
  pthread_mutex_unlock(&b->m);
}

WaitResult NamedEvent::Wait(std::int64_t timeout_ms) {
  auto* b = static_cast<detail::EventBody*>(seg_->Payload());
  if (detail::LockRobust(&b->m, kInfinite) == WaitResult::Failed) return WaitResult::Failed;
  struct timespec ts = detail::Deadline(timeout_ms < 0 ? 0 : timeout_ms);
  WaitResult r = WaitResult::Signaled;
  while (!b->signaled) {
    int rc = timeout_ms < 0 ? pthread_cond_wait(&b->cv, &b->m)
                            : pthread_cond_timedwait(&b->cv, &b->m, &ts);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&b->m);
      continue;
    }
    if (rc == ETIMEDOUT) {
      r = WaitResult::Timeout;
      break;
    }
    if (rc != 0) {
      r = WaitResult::Failed;
      break;
    }
  }
  if (r == WaitResult::Signaled && !b->manual) b->signaled = 0;
  pthread_mutex_unlock(&b->m);
  return r;
}

// ---- NamedSemaphore ----

namespace {
struct SemaphoreInit {
  std::int32_t initial;
  std::int32_t maximum;
};
}  // namespace

NamedSemaphore::NamedSemaphore(std::unique_ptr<Segment> seg) : seg_(std::move(seg)) {}
NamedSemaphore::~NamedSemaphore() = default;

std::unique_ptr<NamedSemaphore> NamedSemaphore::Create(const std::string& name, std::int32_t initial_count,
                                                       std::int32_t maximum_count, bool* existed) {
  if (maximum_count <= 0 || initial_count < 0 || initial_count > maximum_count) return nullptr;
  SemaphoreInit si{initial_count, maximum_count};
  auto init = [](void* p, void* a) {
    auto* b = static_cast<detail::SemaphoreBody*>(p);
    auto* i = static_cast<SemaphoreInit*>(a);
    detail::InitRobustMutex(&b->m, false);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&b->cv, &ca);
    pthread_condattr_destroy(&ca);
    b->count = i->initial;
    b->maximum = i->maximum;
  };
  auto seg = Segment::Get(name, detail::kSemaphore, sizeof(detail::SemaphoreBody), true, existed, init, &si);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedSemaphore>(new (std::nothrow) NamedSemaphore(std::move(seg)));
}

std::unique_ptr<NamedSemaphore> NamedSemaphore::Open(const std::string& name) {
  auto seg = Segment::Get(name, detail::kSemaphore, 0, false, nullptr, nullptr, nullptr);
  if (!seg) return nullptr;
  return std::unique_ptr<NamedSemaphore>(new (std::nothrow) NamedSemaphore(std::move(seg)));
}

WaitResult NamedSemaphore::Wait(std::int64_t timeout_ms) {
  auto* b = static_cast<detail::SemaphoreBody*>(seg_->Payload());
  if (detail::LockRobust(&b->m, kInfinite) == WaitResult::Failed) return WaitResult::Failed;
  struct timespec ts = detail::Deadline(timeout_ms < 0 ? 0 : timeout_ms);
  WaitResult r = WaitResult::Signaled;
  while (b->count <= 0) {
    if (timeout_ms == 0) {
      r = WaitResult::Timeout;
      break;
    }
    int rc = timeout_ms < 0 ? pthread_cond_wait(&b->cv, &b->m) : pthread_cond_timedwait(&b->cv, &b->m, &ts);
    if (rc == EOWNERDEAD) {
      pthread_mutex_consistent(&b->m);
      continue;
    }
    if (rc == ETIMEDOUT) {
      r = WaitResult::Timeout;
      break;
    }
    if (rc != 0) {
      r = WaitResult::Failed;
      break;
    }
  }
  if (r == WaitResult::Signaled) --b->count;
  pthread_mutex_unlock(&b->m);
  return r;
}

bool NamedSemaphore::Release(std::int32_t count, std::int32_t* previous) {
  if (count <= 0) return false;
  auto* b = static_cast<detail::SemaphoreBody*>(seg_->Payload());
  if (detail::LockRobust(&b->m, kInfinite) == WaitResult::Failed) return false;
  const bool ok = b->count <= b->maximum - count;
  if (ok) {
    if (previous) *previous = b->count;
    b->count += count;
    pthread_cond_broadcast(&b->cv);
  }
  pthread_mutex_unlock(&b->m);
  return ok;
}

namespace {
constexpr std::int64_t kSettledNs = 100'000'000;

std::int64_t RealTimeNs() {
  struct timespec now;
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}
}  // namespace

std::int64_t NamedObjectsStamp() {
  // The folder's times come from a clock that may lag this one by a tick, so
  // a change made after the look gets a later time only when the time read
  // is well before the look began.
  const std::int64_t before = RealTimeNs();
  if (before < 0) return -1;
  const std::int64_t stamp = detail::SegmentFolderStamp();
  if (stamp < 0) return -1;
  return before - stamp < kSettledNs ? -1 : stamp;
}

std::int64_t NamedObjectStamp(const std::string& name) {
  // As above: the file's times may lag the clock by a tick.
  const std::int64_t before = RealTimeNs();
  if (before < 0) return -1;
  // The lock file's path, made again only for another root or name. Plain
  // arrays: tracing also runs in static destructors, after this thread's
  // thread-local objects have ended.
  thread_local char root_text[PATH_MAX];
  thread_local char last_name[256];
  thread_local char kept[PATH_MAX];
  const char* root = MachineRootText();
  std::string made;
  const char* file = kept;
  if (kept[0] == '\0' || std::strcmp(root_text, root) != 0 || name != last_name) {
    made = (RunFolder() / "obj" / detail::Sanitize(name)).string();
    file = made.c_str();
    const std::size_t root_len = std::strlen(root);
    if (root_len < sizeof root_text && name.size() < sizeof last_name && name.find('\0') == std::string::npos &&
        made.size() < sizeof kept) {
      std::memcpy(root_text, root, root_len + 1);
      std::memcpy(last_name, name.c_str(), name.size() + 1);
      std::memcpy(kept, made.c_str(), made.size() + 1);
    } else {
      kept[0] = '\0';
    }
  }
  struct stat st;
  if (::stat(file, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return -1;
    // Made here as every open makes it: a look for a file that is there
    // costs far less than one for a file that is not.
    if (EnsureFolder(RunFolder() / "obj")) {
      int fd = ::open(file, O_RDWR | O_CREAT | O_CLOEXEC, 0660);
      if (fd >= 0) {
        fchmod(fd, 0660);
        ::close(fd);
        return -1;
      }
    }
    // Not made: a making of the name later makes the file, whose change
    // time is never 0.
    return 0;
  }
  const std::int64_t stamp =
      static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  if (stamp <= 0) return -1;
  return before - stamp < kSettledNs ? -1 : stamp;
}

std::unique_ptr<NamedObjectWatch> NamedObjectWatch::Make(const std::string& name) {
  const std::filesystem::path dir = RunFolder() / "obj";
  if (!EnsureFolder(dir)) return nullptr;
  int fd = ::open((dir / detail::Sanitize(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return nullptr;
  fchmod(fd, 0660);
  // The count's bytes are there before they are mapped. Growing the file
  // leaves a count already written as it is.
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok && static_cast<std::size_t>(st.st_size) < detail::kCountSize)
    ok = ftruncate(fd, static_cast<off_t>(detail::kCountSize)) == 0;
  void* p = ok ? mmap(nullptr, detail::kCountSize, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (p == MAP_FAILED) return nullptr;
  std::unique_ptr<NamedObjectWatch> w(new (std::nothrow) NamedObjectWatch(p));
  if (!w) munmap(p, detail::kCountSize);
  return w;
}

NamedObjectWatch::~NamedObjectWatch() { munmap(const_cast<void*>(count_), detail::kCountSize); }

std::uint64_t NamedObjectWatch::Changes() const {
  return __atomic_load_n(static_cast<const std::uint64_t*>(count_), __ATOMIC_ACQUIRE);
}

bool NamedObjectExists(const std::string& name) {
  std::filesystem::path p = RunFolder() / "obj" / detail::Sanitize(name);
  int fd = ::open(p.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool live = false;
  if (detail::RangeLock(fd, F_WRLCK, detail::kGuardByte, true)) {
    if (detail::RangeLock(fd, F_WRLCK, detail::kLifeByte, false))
      detail::RangeLock(fd, F_UNLCK, detail::kLifeByte, false);
    else
      live = true;
    detail::RangeLock(fd, F_UNLCK, detail::kGuardByte, false);
  }
  ::close(fd);
  return live;
}

}  // namespace zel
