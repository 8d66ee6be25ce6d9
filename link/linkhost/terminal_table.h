#pragma once
// The registered operator PCs, shared by every LinkHost of the computer:
// EventRelay's LinkHost registers them, PrintHub's notifies them.
#include <cstdint>
#include <vector>

#include "link/common/shared_slot_table.h"

class CZELComTerminalMgr {
 public:
  CZELComTerminalMgr();
  virtual ~CZELComTerminalMgr();
  CZELComTerminalMgr(const CZELComTerminalMgr&) = delete;
  CZELComTerminalMgr& operator=(const CZELComTerminalMgr&) = delete;

  // 0 (also for 0 and an address present), -1004 when every slot is used,
  // -1003 without the table.
  int RegistIPaddr(std::uint32_t address);
  // 0 also when absent; -1003 without the table.
  int UnregistIPaddr(std::uint32_t address);
  bool IsRegistered(std::uint32_t address);
  // The 255 slots in order, free ones as 0; empty without the table.
  std::vector<std::uint32_t> List();
  void Finalize();

 private:
  CZELComSharedSlots slots_;
};
