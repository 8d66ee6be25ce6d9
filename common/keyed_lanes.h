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
      : s_(std::make_shared<State>(depth, max_lanes, idle)) {}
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
  // then: its thread is left to end and the lanes stay stopped. The lanes'
  // own state lives on with such a thread, so the object may go first (the
  // job must own what it uses).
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
  // Everything the lane threads touch; a thread left running by a stop keeps
  // it alive after the object is gone.
  struct State {
    State(std::size_t depth, std::size_t max_lanes, std::chrono::milliseconds idle)
        : depth(depth ? depth : 1), max_lanes(max_lanes ? max_lanes : 1), idle(idle) {}
    const std::size_t depth;
    const std::size_t max_lanes;
    const std::chrono::milliseconds idle;
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::uint32_t, std::unique_ptr<Lane>> lanes;
    std::vector<std::thread> ended;  // threads of lanes that ended idle
    std::vector<std::unique_ptr<Lane>> abandoned;  // lanes a stuck stop left to their threads
    bool stopping = false;
    bool stuck = false;  // a stop left a job running
    std::uint64_t generation = 0;  // counts the stops
  };

  Lane* LaneOf(std::uint32_t key);  // with the state's lock held; null when none is free
  static void Serve(const std::shared_ptr<State>& s, std::uint32_t key, Lane* lane);
  void JoinEnded();  // without the state's lock held

  const std::shared_ptr<State> s_;
};

}  // namespace zel
