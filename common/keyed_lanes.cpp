#include "common/keyed_lanes.h"

namespace zel {

namespace {
// The lanes whose job this thread runs, if any.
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
  State& s = *s_;
  auto it = s.lanes.find(key);
  if (it != s.lanes.end()) return it->second.get();
  if (s.lanes.size() >= s.max_lanes) return nullptr;
  auto lane = std::make_unique<Lane>();
  Lane* raw = lane.get();
  raw->thread = std::thread([state = s_, key, raw] { Serve(state, key, raw); });
  s.lanes.emplace(key, std::move(lane));
  return raw;
}

void CKeyedLanes::JoinEnded() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lk(s_->lock);
    ended.swap(s_->ended);
  }
  for (std::thread& t : ended) t.join();
}

std::optional<int> CKeyedLanes::Run(std::uint32_t key, Job job, Clock::time_point deadline) {
  State& s = *s_;
  if (t_lanes == &s && t_key == key) return job();
  JoinEnded();
  auto outcome = std::make_shared<Outcome>();
  std::unique_lock lk(s.lock);
  if (s.stopping || s.stuck) return std::nullopt;
  const std::uint64_t generation = s.generation;
  auto stopped = [&] { return s.generation != generation; };
  Lane* lane = nullptr;
  if (!WaitUntil(s.changed, lk, deadline, [&] { return stopped() || (lane = LaneOf(key)) != nullptr; }) || stopped())
    return std::nullopt;
  ++lane->callers;  // keeps the lane while this call waits for room
  const bool room = WaitUntil(s.changed, lk, deadline, [&] { return stopped() || lane->queue.size() < s.depth; });
  if (!room || stopped()) {
    if (!stopped()) --lane->callers;  // a stop removed the lane
    return std::nullopt;
  }
  --lane->callers;
  lane->queue.push_back({std::move(job), outcome});
  s.changed.notify_all();
  // A job that has started is awaited through a stop: it may use what the
  // caller holds.
  if (!WaitUntil(s.changed, lk, deadline, [&] { return outcome->done || (stopped() && !outcome->started); }) &&
      !outcome->done) {
    outcome->abandoned = true;  // skipped when not started yet
    return std::nullopt;
  }
  if (!outcome->done) return std::nullopt;
  return outcome->result;
}

bool CKeyedLanes::Post(std::uint32_t key, Job job) {
  JoinEnded();
  State& s = *s_;
  std::lock_guard lk(s.lock);
  if (s.stopping || s.stuck) return false;
  Lane* lane = LaneOf(key);
  if (!lane || lane->queue.size() >= s.depth) return false;
  lane->queue.push_back({std::move(job), nullptr});
  s.changed.notify_all();
  return true;
}

void CKeyedLanes::Serve(const std::shared_ptr<State>& state, std::uint32_t key, Lane* lane) {
  State& s = *state;
  t_lanes = &s;
  t_key = key;
  std::unique_lock lk(s.lock);
  for (;;) {
    const bool work = s.changed.wait_for(lk, s.idle, [&] { return s.stopping || !lane->queue.empty(); });
    if (s.stopping) break;
    if (!work) {
      if (lane->callers > 0) continue;
      // Idle: the lane ends; a later job makes a new one.
      s.ended.push_back(std::move(lane->thread));
      s.lanes.erase(key);
      s.changed.notify_all();  // a lane is free
      return;
    }
    Entry entry = std::move(lane->queue.front());
    lane->queue.pop_front();
    if (entry.outcome && entry.outcome->abandoned) {
      s.changed.notify_all();
      continue;
    }
    if (entry.outcome) entry.outcome->started = true;
    lane->busy = true;
    s.changed.notify_all();  // room in the lane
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
    s.changed.notify_all();
  }
  lane->busy = false;
  s.changed.notify_all();
}

bool CKeyedLanes::Drain(std::chrono::milliseconds wait) {
  State& s = *s_;
  std::unique_lock lk(s.lock);
  return s.changed.wait_for(lk, wait, [&] {
    if (s.stopping) return true;
    for (auto& [key, lane] : s.lanes)
      if (lane->busy || !lane->queue.empty()) return false;
    return true;
  });
}

bool CKeyedLanes::Stop(std::chrono::milliseconds wait) {
  State& s = *s_;
  std::vector<std::thread> threads;
  bool ended = true;
  {
    std::unique_lock lk(s.lock);
    if (s.stuck) return false;
    s.stopping = true;
    ++s.generation;
    for (auto& [key, lane] : s.lanes) lane->queue.clear();
    s.changed.notify_all();
    auto idle = [&] {
      for (auto& [key, lane] : s.lanes)
        if (lane->busy) return false;
      return true;
    };
    ended = s.changed.wait_for(lk, wait, idle);
    for (auto& [key, lane] : s.lanes)
      if (lane->thread.joinable()) threads.push_back(std::move(lane->thread));
    for (std::thread& t : s.ended) threads.push_back(std::move(t));
    s.ended.clear();
  }
  for (std::thread& t : threads) {
    if (ended)
      t.join();
    else
      t.detach();  // it holds the state
  }
  std::lock_guard lk(s.lock);
  if (!ended) {
    // A lane still in use by a detached thread stays allocated.
    for (auto& [key, lane] : s.lanes) s.abandoned.push_back(std::move(lane));
    s.stuck = true;
  }
  s.stopping = s.stuck;
  s.lanes.clear();
  return ended;
}

std::size_t CKeyedLanes::LaneCount() {
  std::lock_guard lk(s_->lock);
  return s_->lanes.size();
}

}  // namespace zel
