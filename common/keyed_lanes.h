#pragma once
// Work for several destinations, one lane each: a lane runs its jobs one at
// a time in the order they came, on a thread of its own, so a destination
// that is slow or gone holds up only its own jobs. A lane holds at most
// `depth` jobs waiting; lanes are made as destinations appear, at most
// `max_lanes` at once, and end after `idle` without work.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zel {

class CKeyedLanes {
 public:
  using Job = std::function<int()>;
  using Clock = std::chrono::steady_clock;

  explicit CKeyedLanes(std::size_t depth, std::size_t max_lanes = 64,
                       std::chrono::milliseconds idle = std::chrono::seconds(10))
      : depth_(depth ? depth : 1), max_lanes_(max_lanes ? max_lanes : 1), idle_(idle) {}
  ~CKeyedLanes();
  CKeyedLanes(const CKeyedLanes&) = delete;
  CKeyedLanes& operator=(const CKeyedLanes&) = delete;

  // Runs the job on the key's lane after the ones before it and gives its
  // result (-1999 when it throws); nullopt when the deadline passes first (a
  // job not started by then never runs; one started runs on, so it must own
  // what it uses) or the lanes stop before it starts. A new key waits for a
  // free lane when all are in use. From a job of the same lane the job runs
  // at once.
  std::optional<int> Run(std::uint32_t key, Job job, Clock::time_point deadline = Clock::time_point::max());
  // Queues the job without waiting for it; false when the lane is full, no
  // lane is free for a new key or the lanes stop (the job is dropped).
  bool Post(std::uint32_t key, Job job);
  // Waits up to `wait` until every lane has run the jobs queued on it;
  // false when some are still queued or running then.
  bool Drain(std::chrono::milliseconds wait);
  // Drops the queued jobs and waits up to `wait` for the running ones; the
  // lanes can be used again afterwards. False when one is still running
  // then: its thread is left to end, the lanes stay stopped, and the object
  // must outlive that thread (the process ends).
  bool Stop(std::chrono::milliseconds wait);

  // Lanes with a thread now (tests).
  std::size_t LaneCount();

 private:
  struct Outcome {
    bool started = false;
    bool done = false;
    bool abandoned = false;
    int result = 0;
  };
  struct Entry {
    Job job;
    std::shared_ptr<Outcome> outcome;  // null for a posted job
  };
  struct Lane {
    std::deque<Entry> queue;
    std::thread thread;
    bool busy = false;
    int callers = 0;  // Run calls holding the lane
  };

  Lane* LaneOf(std::uint32_t key);  // with lock_ held; null when none is free
  void Serve(std::uint32_t key, Lane* lane);
  void JoinEnded();  // without lock_ held

  const std::size_t depth_;
  const std::size_t max_lanes_;
  const std::chrono::milliseconds idle_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::uint32_t, std::unique_ptr<Lane>> lanes_;
  std::vector<std::thread> ended_;  // threads of lanes that ended idle
  std::vector<std::unique_ptr<Lane>> abandoned_;  // lanes a stuck stop left to their threads
  bool stopping_ = false;
  bool stuck_ = false;  // a stop left a job running
  std::uint64_t generation_ = 0;  // counts the stops
};

}  // namespace zel
