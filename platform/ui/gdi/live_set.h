#pragma once
// The set of live handles of one kind, so that a stale or foreign handle is
// refused instead of followed.
#include <mutex>
#include <unordered_set>

namespace zel::ui {

template <class T>
class LiveSet {
 public:
  void Add(const T* p) {
    std::lock_guard<std::mutex> lock(m_);
    live_.insert(p);
  }
  // False when p was not live.
  bool Remove(const T* p) {
    std::lock_guard<std::mutex> lock(m_);
    return live_.erase(p) != 0;
  }
  bool Contains(const T* p) {
    std::lock_guard<std::mutex> lock(m_);
    return live_.count(p) != 0;
  }
  std::mutex& mutex() { return m_; }
  std::unordered_set<const T*>& locked_set() { return live_; }  // with mutex() held

 private:
  std::mutex m_;
  std::unordered_set<const T*> live_;
};

// Process-wide set per kind; never destroyed, so handles stay checkable
// during exit.
template <class T>
LiveSet<T>& LiveHandles() {
  static auto* set = new LiveSet<T>();
  return *set;
}

}  // namespace zel::ui
