/*
 * Keeps a list of the files peers store, counts their sizes against a budget per peer and deletes
 * those that stay unnamed too long. Offer enters a file before it is written, Name and NameIn mark
 * it as wanted, and Sweep forgets entries whose files are gone and removes the late unnamed ones.
 * One mutex guards the list, the limits and the stop flag. Between Start and Stop a thread runs
 * Sweep at intervals.
 */
#include "link/linkhost/received_files.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"

namespace fs = std::filesystem;

CZELComReceivedFiles::~CZELComReceivedFiles() { Stop(); }

void CZELComReceivedFiles::SetLimits(const Limits& limits) {
  {
    std::lock_guard lk(lock_);
    limits_ = limits;
    // Lets the sweeper tell a change of limits from a spurious wake-up; without it a wait based on
    // the old limit would run to its end.
    ++generation_;
  }
  wake_.notify_all();
}

void CZELComReceivedFiles::Start() {
  std::lock_guard lk(lock_);
  if (sweeper_.joinable()) return;
  stopping_ = false;
  sweeper_ = std::thread([this] {
    std::unique_lock lk(lock_);
    while (!stopping_) {
      // Four sweeps per limit: 300000 ms gives one every 75 s. The floor of 50 ms keeps a tiny
      // limit from making the thread spin.
      const auto every = std::max(limits_.unnamed / 4, std::chrono::milliseconds(50));
      const unsigned generation = generation_;
      // New limits start a new wait.
      if (wake_.wait_for(lk, every, [&] { return stopping_ || generation_ != generation; })) continue;
      // Sweep takes lock_ itself, and the mutex is not recursive.
      lk.unlock();
      Sweep();
      lk.lock();
    }
  });
}

void CZELComReceivedFiles::Stop() {
  std::thread sweeper;
  {
    std::lock_guard lk(lock_);
    stopping_ = true;
    // Moved out under the lock but joined after it, since the sweeper needs the lock to see
    // stopping_. A second Stop finds no thread to join.
    sweeper.swap(sweeper_);
  }
  wake_.notify_all();
  if (sweeper.joinable()) sweeper.join();
}

int CZELComReceivedFiles::Offer(std::uint32_t peer, const fs::path& path, std::uint64_t size) {
  // Files taken away since the last sweep give their bytes back before the peer's total is
  // counted.
  Sweep();
  std::lock_guard lk(lock_);
  std::uint64_t used = 0;
  for (const Held& h : held_)
    if (h.peer == peer) used += h.size;
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum used + size
  // that could overflow.
  if (size > limits_.budget_per_peer || used > limits_.budget_per_peer - size) {
    ZEL_TRACE_MSG("CZELComReceivedFiles::Offer", "file of %llu bytes past the peer's budget (%08x holds %llu)",
                  static_cast<unsigned long long>(size), peer, static_cast<unsigned long long>(used));
    return zel::ZELERROR_MEMORY;
  }
  held_.push_back({peer, path, path.filename().u16string(), size, std::chrono::steady_clock::now(), false});
  return zel::ZELERROR_NO_ERROR;
}

void CZELComReceivedFiles::Name(std::uint32_t peer, const fs::path& path) {
  std::lock_guard lk(lock_);
  for (Held& h : held_)
    if (h.peer == peer && h.path == path) h.named = true;
}

void CZELComReceivedFiles::NameIn(std::uint32_t peer, const std::uint8_t* bytes, std::size_t count) {
  if (!bytes) return;
  std::lock_guard lk(lock_);
  for (Held& h : held_) {
    if (h.peer != peer || h.named || h.name.empty()) continue;
    const auto* first = reinterpret_cast<const std::uint8_t*>(h.name.data());
    const std::size_t n = h.name.size() * sizeof(char16_t);
    if (std::search(bytes, bytes + count, first, first + n) != bytes + count) h.named = true;
  }
}

void CZELComReceivedFiles::Sweep() {
  std::vector<fs::path> remove;
  {
    std::lock_guard lk(lock_);
    const auto now = std::chrono::steady_clock::now();
    std::error_code ec;
    auto gone = [&](const Held& h) {
      const bool there = fs::exists(h.path, ec);
      const bool late = now - h.since >= limits_.unnamed;
      if (!there) return h.named || late;  // unnamed and early: may still be arriving
      if (h.named || !late) return false;
      remove.push_back(h.path);
      return true;
    };
    held_.erase(std::remove_if(held_.begin(), held_.end(), gone), held_.end());
  }
  // Deleted after the lock is released, so a slow disk does not hold up Offer or Name.
  for (const fs::path& p : remove) {
    std::error_code ec;
    fs::remove(p, ec);
    ZEL_TRACE_MSG("CZELComReceivedFiles::Sweep", "file no request named removed: %s", p.c_str());
  }
}
