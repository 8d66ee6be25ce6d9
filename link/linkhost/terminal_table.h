#pragma once
// The registered operator PCs, shared by every LinkHost of the computer in
// a named shared section of 1024 bytes: 255 address slots (0 free) and a
// count of the tables open on it. The section goes with its last user.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zel {
class SharedMemory;
}

inline constexpr int kZELComTerminalSlots = 255;

class CZELComTerminalMgr {
 public:
  CZELComTerminalMgr();
  virtual ~CZELComTerminalMgr();
  CZELComTerminalMgr(const CZELComTerminalMgr&) = delete;
  CZELComTerminalMgr& operator=(const CZELComTerminalMgr&) = delete;

  // 0, -1004 when every slot is used, -1003 without the section.
  int RegistIPaddr(std::uint32_t address);
  // 0 also when absent; -1003 without the section.
  int UnregistIPaddr(std::uint32_t address);
  bool IsRegistered(std::uint32_t address);
  // The 255 slots in order, free ones as 0; empty without the section.
  std::vector<std::uint32_t> List();
  void Finalize();

 private:
  std::mutex lock_;
  std::unique_ptr<zel::SharedMemory> section_;
};
