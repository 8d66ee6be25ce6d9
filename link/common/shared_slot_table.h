#pragma once
// A table of 255 nonzero 32-bit values shared by the processes of this
// computer in a named shared section of 1024 bytes (the last u32 counts the
// tables open on it). Each slot is one aligned value: readers in other
// processes see the old or the new value, and a free slot (0) is claimed
// atomically. The section goes with its last user.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel {
class SharedMemory;
}

inline constexpr int kZELComSharedSlots = 255;

class CZELComSharedSlots {
 public:
  // Creates or opens the section; Usable() tells whether that worked.
  explicit CZELComSharedSlots(const std::string& name);
  ~CZELComSharedSlots();
  CZELComSharedSlots(const CZELComSharedSlots&) = delete;
  CZELComSharedSlots& operator=(const CZELComSharedSlots&) = delete;

  bool Usable() const { return section_ != nullptr; }
  // 0 stored (or present already), -1004 every slot used, -1003 no section.
  int Add(std::uint32_t value);
  // Clears the first slot holding the value; 0 also when absent.
  int Remove(std::uint32_t value);
  bool Contains(std::uint32_t value);
  // The slots in order, free ones as 0; empty without the section.
  std::vector<std::uint32_t> List();
  // Leaves the table; true when this was its last user.
  bool Close();

 private:
  std::mutex lock_;
  std::unique_ptr<zel::SharedMemory> section_;
};
