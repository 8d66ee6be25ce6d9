#pragma once
// CUiCoreMutex: the per-printer named mutex that serialises the status
// queries of every process for one printer ("NVUICORE_" and the printer
// name with its backslashes as commas; named objects are scoped by the
// machine root).
#include <memory>

#include "platform/named_objects.h"

class CUiCoreMutex {
 public:
  static constexpr long kWaitMs = 10000;
  // Wait results of Acquire.
  static constexpr int kSignaled = 0;
  static constexpr int kAbandoned = 0x80;
  static constexpr int kTimeout = 0x102;
  static constexpr int kFailed = -1;

  CUiCoreMutex() = default;
  ~CUiCoreMutex();
  CUiCoreMutex(const CUiCoreMutex&) = delete;
  CUiCoreMutex& operator=(const CUiCoreMutex&) = delete;

  // Opens or creates the printer's mutex; 1 when one was had.
  int Create(const char16_t* printer_name);
  // Create, then wait at most wait_ms (10000 unless given): the wait's
  // result, or -1 when no mutex could be made.
  int Acquire(const char16_t* printer_name, long wait_ms = kWaitMs);
  // Releases (when held) and closes the mutex: 1 when one was open.
  int Release();
  const char16_t* Name() const { return name_; }

 private:
  char16_t name_[260] = {};
  std::unique_ptr<zel::NamedMutex> mutex_;
  bool held_ = false;
};
