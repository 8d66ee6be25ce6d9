#include "common/keyed_lanes.h"

namespace zel {

namespace {
// The lane whose job this thread runs, if any.
thread_local const void* t_lanes = nullptr;
thread_local std::uint32_t t_key = 0;

template <typename Pred>
bool WaitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, CKeyedLanes::Clock::time_point deadline,
               Pred pred) {
  if (deadline == CKeyedLanes::Clock::time_point::max()) {
    cv.wait(lk, pred);
    return true;
  }
  return cv.wait_until(lk, deadline, pred);
}
}  // namespace

CKeyedLanes::~CKeyedLanes() { Stop(std::chrono::milliseconds(0)); }

CKeyedLanes::Lane* CKeyedLanes::LaneOf(std::uint32_t key) {
  auto it = lanes_.find(key);
  if (it != lanes_.end()) return it->second.get();
  if (lanes_.size() >= max_lanes_) return nullptr;
  auto lane = std::make_unique<Lane>();
  Lane* raw = lane.get();
  raw->thread = std::thread([this, key, raw] { Serve(key, raw); });
  lanes_.emplace(key, std::move(lane));
  return raw;
}

void CKeyedLanes::JoinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lk(lock_);
    ended.swap(ended_);
  }
  for (std::thread& t : ended) t.join();
}

std::optional<int> CKeyedLanes::Run(std::uint32_t key, Job job, Clock::time_point deadline) {
  if (t_lanes == this && t_key == key) return job();
  JoinEnded();
  auto outcome = std::make_shared<Outcome>();
  std::unique_lock lk(lock_);
  if (stopping_ || stuck_) return std::nullopt;
  const std::uint64_t generation = generation_;
  auto stopped = [&] { return generation_ != generation; };
  Lane* lane = nullptr;
  if (!WaitUntil(changed_, lk, deadline, [&] { return stopped() || (lane = LaneOf(key)) != nullptr; }) || stopped())
    return std::nullopt;
  ++lane->callers;  // keeps the lane while this call waits for room
  const bool room = WaitUntil(changed_, lk, deadline, [&] { return stopped() || lane->queue.size() < depth_; });
  if (!room || stopped()) {
    if (!stopped()) --lane->callers;  // a stop removed the lane
    return std::nullopt;
  }
  --lane->callers;
  lane->queue.push_back({std::move(job), outcome});
  changed_.notify_all();
  // A job that has started is awaited through a stop: it may use what the
  // caller holds.
  if (!WaitUntil(changed_, lk, deadline, [&] { return outcome->done || (stopped() && !outcome->started); }) &&
      !outcome->done) {
    outcome->abandoned = true;  // skipped when not started yet
    return std::nullopt;
  }
  if (!outcome->done) return std::nullopt;
  return outcome->result;
}

bool CKeyedLanes::Post(std::uint32_t key, Job job) {
  JoinEnded();
  std::lock_guard lk(lock_);
  if (stopping_ || stuck_) return false;
  Lane* lane = LaneOf(key);
  if (!lane || lane->queue.size() >= depth_) return false;
  lane->queue.push_back({std::move(job), nullptr});
  changed_.notify_all();
  return true;
}

void CKeyedLanes::Serve(std::uint32_t key, Lane* lane) {
  t_lanes = this;
  t_key = key;
  std::unique_lock lk(lock_);
  for (;;) {
    const bool work = changed_.wait_for(lk, idle_, [&] { return stopping_ || !lane->queue.empty(); });
    if (stopping_) break;
    if (!work) {
      if (lane->callers > 0) continue;
      // Idle: the lane ends; a later job makes a new one.
      ended_.push_back(std::move(lane->thread));
      lanes_.erase(key);
      changed_.notify_all();  // a lane is free
      return;
    }
    Entry entry = std::move(lane->queue.front());
    lane->queue.pop_front();
    if (entry.outcome && entry.outcome->abandoned) {
      changed_.notify_all();
      continue;
    }
    if (entry.outcome) entry.outcome->started = true;
    lane->busy = true;
    changed_.notify_all();  // room in the lane
    lk.unlock();
    int result = 0;
    try {
      result = entry.job();
    } catch (...) {
      result = -1999;
    }
    entry.job = nullptr;
    lk.lock();
    lane->busy = false;
    if (entry.outcome) {
      entry.outcome->result = result;
      entry.outcome->done = true;
    }
    changed_.notify_all();
  }
  lane->busy = false;
  changed_.notify_all();
}

bool CKeyedLanes::Drain(std::chrono::milliseconds wait) {
  std::unique_lock lk(lock_);
  return changed_.wait_for(lk, wait, [&] {
    if (stopping_) return true;
    for (auto& [key, lane] : lanes_)
      if (lane->busy || !lane->queue.empty()) return false;
    return true;
  });
}

bool CKeyedLanes::Stop(std::chrono::milliseconds wait) {
  std::vector<std::thread> threads;
  bool ended = true;
  {
    std::unique_lock lk(lock_);
    if (stuck_) return false;
    stopping_ = true;
    ++generation_;
    for (auto& [key, lane] : lanes_) lane->queue.clear();
    changed_.notify_all();
    auto idle = [&] {
      for (auto& [key, lane] : lanes_)
        if (lane->busy) return false;
      return true;
    };
    ended = changed_.wait_for(lk, wait, idle);
    for (auto& [key, lane] : lanes_)
      if (lane->thread.joinable()) threads.push_back(std::move(lane->thread));
    for (std::thread& t : ended_) threads.push_back(std::move(t));
    ended_.clear();
  }
  for (std::thread& t : threads) {
    if (ended)
      t.join();
    else
      t.detach();
  }
  std::lock_guard lk(lock_);
  if (!ended) {
    // A lane still in use by a detached thread stays allocated.
    for (auto& [key, lane] : lanes_) abandoned_.push_back(std::move(lane));
    stuck_ = true;
  }
  stopping_ = stuck_;
  lanes_.clear();
  return ended;
}

std::size_t CKeyedLanes::LaneCount() {
  std::lock_guard lk(lock_);
  return lanes_.size();
}

}  // namespace zel
