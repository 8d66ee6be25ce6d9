#pragma once
// Named kernel objects shared between processes: mutexes, events and
// shared-memory sections. Names are scoped by the machine root.
//
// An object lives only while some process holds a handle to it. Every handle
// holds a shared lock on a companion file under <root>/run/obj; an opener that
// finds no live holder treats the object as absent and a creator reclaims it.
// The last handle to close removes the object; a shared-memory segment left
// behind by killed holders (or by a root deleted meanwhile) is removed by the
// next creator or opener of any object. The companion file counts the
// makings and endings of its name's objects, which a NamedObjectWatch reads
// from memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zel {

enum class WaitResult { Signaled, Abandoned, Timeout, Failed };

// Wait forever.
inline constexpr std::int64_t kInfinite = -1;

namespace detail {
class Segment;
}

class SharedMemory {
 public:
  // Creates the section, or opens it when a live one exists (then *existed is
  // true and size is that of the existing section). Null on failure.
  static std::unique_ptr<SharedMemory> Create(const std::string& name, std::size_t size,
                                              bool* existed = nullptr);
  // Opens a live section; null when absent.
  static std::unique_ptr<SharedMemory> Open(const std::string& name);
  // Opens a live section without holding it: it ends when its holders close
  // it, however long this handle stays (its memory stays mapped here).
  static std::unique_ptr<SharedMemory> OpenUnheld(const std::string& name);
  ~SharedMemory();

  void* Data() const;
  std::size_t Size() const;

 private:
  explicit SharedMemory(std::unique_ptr<detail::Segment> seg);
  std::unique_ptr<detail::Segment> seg_;
};

// A recursive, robust mutex: a holder that dies releases it, and the next
// waiter gets WaitResult::Abandoned with the mutex held.
class NamedMutex {
 public:
  static std::unique_ptr<NamedMutex> Create(const std::string& name, bool* existed = nullptr);
  static std::unique_ptr<NamedMutex> Open(const std::string& name);
  ~NamedMutex();

  WaitResult Lock(std::int64_t timeout_ms = kInfinite);
  void Unlock();

 private:
  explicit NamedMutex(std::unique_ptr<detail::Segment> seg);
  std::unique_ptr<detail::Segment> seg_;
};

class NamedEvent {
 public:
  static std::unique_ptr<NamedEvent> Create(const std::string& name, bool manual_reset,
                                            bool initial_state, bool* existed = nullptr);
  static std::unique_ptr<NamedEvent> Open(const std::string& name);
  // Opens a live event without holding it, as SharedMemory::OpenUnheld.
  static std::unique_ptr<NamedEvent> OpenUnheld(const std::string& name);
  ~NamedEvent();

  // True while a handle other than this one holds the event's name: one look
  // at its lock file. An unheld handle's event ended when this is false or
  // a watch of the name counted a change since it was opened.
  bool Held() const;

  void Set();
  void Reset();
  // An auto-reset event is reset by the wait that takes it.
  WaitResult Wait(std::int64_t timeout_ms = kInfinite);

 private:
  explicit NamedEvent(std::unique_ptr<detail::Segment> seg);
  std::unique_ptr<detail::Segment> seg_;
};

// A counting semaphore: a wait takes one count, a release gives counts back
// up to the maximum. Counts taken by a holder that dies stay taken.
class NamedSemaphore {
 public:
  // Creates it with the counts, or opens a live one (then *existed is true
  // and its counts stand). Null on failure or counts out of order.
  static std::unique_ptr<NamedSemaphore> Create(const std::string& name, std::int32_t initial_count,
                                                std::int32_t maximum_count, bool* existed = nullptr);
  static std::unique_ptr<NamedSemaphore> Open(const std::string& name);
  ~NamedSemaphore();

  // Timeout 0 only tries.
  WaitResult Wait(std::int64_t timeout_ms = kInfinite);
  // False, changing nothing, when the count would pass the maximum.
  bool Release(std::int32_t count = 1, std::int32_t* previous = nullptr);

 private:
  explicit NamedSemaphore(std::unique_ptr<detail::Segment> seg);
  std::unique_ptr<detail::Segment> seg_;
};

// True when a live object of that name exists (any kind).
bool NamedObjectExists(const std::string& name);

// The count of makings and endings (by the last holder's close, or by the
// removal of what killed holders left) of the objects of one name in the
// present root, read from memory without a call to the system: a caller
// may remember that an object was absent, or which one it opened, until the
// count changes. Read it before looking: a making the look missed changes
// it. An object whose holders were killed ends in the count only when it is
// removed.
class NamedObjectWatch {
 public:
  // Null when the name's lock file cannot be made or mapped.
  static std::unique_ptr<NamedObjectWatch> Make(const std::string& name);
  ~NamedObjectWatch();
  NamedObjectWatch(const NamedObjectWatch&) = delete;
  NamedObjectWatch& operator=(const NamedObjectWatch&) = delete;

  std::uint64_t Changes() const;

 private:
  explicit NamedObjectWatch(const void* count) : count_(count) {}
  const void* count_;
};

// A stamp that changes whenever a named object of any root is made or its
// last handle closed, so a caller may remember that an object was absent
// until it changes. -1 when it cannot be read, or when it changed so
// recently that a change made now could leave it the same.
std::int64_t NamedObjectsStamp();

// The same for the objects of one name in the present root: it changes
// whenever an object of that name is made or ended, and costs one look at
// the name's lock file where NamedObjectsStamp watches every root's objects. -1 as
// above, and when the lock file was not there (it is then made, as any open
// makes it); 0 while it is not there and cannot be made.
std::int64_t NamedObjectStamp(const std::string& name);

}  // namespace zel
