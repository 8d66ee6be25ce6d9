#pragma once
// The event path of the alert program: the client binding's observer, the
// worker thread that keeps it registered, and the routing of every event
// notice to the alert window of its printer and kind.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "maintenance/alertcenter/client_if.h"
#include "maintenance/alertcenter/message_manager.h"
#include "maintenance/alertcenter/selector.h"

namespace alertcenter {

// Offsets of the client library's 608-byte printer record.
inline constexpr std::size_t kPrinterRecordBytes = 608;
inline constexpr std::size_t kPrinterIdentOffset = 4;
inline constexpr std::size_t kPrinterNameOffset = 36;

struct SPrinterNames {
  std::int32_t printer = 0;
  char16_t name[64] = {};
  char16_t identifier[16] = {};
};

class CCommunication {
 public:
  explicit CCommunication(zel::ui::HWND window);
  virtual ~CCommunication();
  CCommunication(const CCommunication&) = delete;
  CCommunication& operator=(const CCommunication&) = delete;

  // The binding, the library's start and the observer: the registration's
  // result, or the first failing code.
  int InitProc();
  int DispatchEvent(const SZELEventInfo* event, std::int32_t printer, std::uint8_t on);
  int GetPrinterNames(std::int32_t printer, SPrinterNames* names);

  // Starts the worker; Stop clears running and joins it while the calling
  // thread still handles the messages sent to it. A worker still in the
  // library's start after the limit is left to end with the process: false,
  // and the object must then be left alive.
  void Start();
  bool Stop(std::chrono::milliseconds start_limit = std::chrono::milliseconds(2000));
  // The worker's body: 0 for a clean end, 1 on any failure.
  int WorkerProc();

  zel::ui::HWND m_hWnd;
  CClientIF* m_pClient = nullptr;
  CSelector m_Selector;
  std::atomic<bool> m_bRunning{false};
  std::atomic<std::int32_t> m_nLastPrinter{0};
  std::atomic<std::int16_t> m_nLastEvent{0};
  std::atomic<int> m_nWorkerResult{-1};
  // Notices running in CallbackEvent: the library is released only after
  // they are over.
  std::atomic<int> m_nNoticesInFlight{0};

 private:
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
  std::atomic<bool> binding_{false};
  std::atomic<bool> stop_requested_{false};
  std::mutex stop_lock_;
};

// The observer registered with the client library (type 0, events).
int CallbackEvent(std::int32_t printer, std::int32_t on, ZELVariant event, void* reserved, void* context);

}  // namespace alertcenter
