#pragma once
// The watch of a control PC while an order of a printer that the status
// monitor does not poll waits: every 3 seconds (on the module's clock) it
// ends once the status monitor polls the printer, and ends the waiting
// order with -5003 when the control PC cannot be reached.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CZELReachableWatch {
 public:
  // what: the kind of order, for the trace ("maintenance", "universal").
  // abort: ends the waiting order with the code; a failure ends the watch.
  CZELReachableWatch(std::uint32_t printer, const char* what, std::function<int(int)> abort);
  ~CZELReachableWatch();
  CZELReachableWatch(const CZELReachableWatch&) = delete;
  CZELReachableWatch& operator=(const CZELReachableWatch&) = delete;

  // Ends a running watch and starts a new one: 0, or -1999.
  int Start();
  // Asks the watch to end; does not wait for it.
  int Stop();
  // Asks the watch to end and waits for it.
  void End();

 private:
  void Run();

  const std::uint32_t printer_;
  const char* const what_;
  const std::function<int(int)> abort_;
  std::unique_ptr<std::thread> thread_;
  std::mutex thread_mutex_;
  bool stop_ = false;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
};
