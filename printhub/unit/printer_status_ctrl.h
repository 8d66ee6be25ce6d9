#pragma once
// A printer's state machine: decides which request the printer may accept,
// moves its state and remembers the client that holds the printer.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

// State bits; 0 is OffLine.
enum PSPrinterState : std::int32_t {
  PSState_OffLine = 0,
  PSState_WaitingStartWork = 0x1,
  PSState_StartingWork = 0x2,
  PSState_ClosingWork = 0x4,
  PSState_Printable = 0x10,
  PSState_ReceivingData = 0x20,
  PSState_Printing = 0x40,
  PSState_ForcePrinting = 0x80,
  PSState_Pausing = 0x100,
  PSState_Maintaining = 0x40000000,
  PSState_EventOccurs = static_cast<std::int32_t>(0x80000000u),
};

class CPrinterStatusCtrl {
 public:
  CPrinterStatusCtrl();
  virtual ~CPrinterStatusCtrl() = default;
  CPrinterStatusCtrl(const CPrinterStatusCtrl&) = delete;
  CPrinterStatusCtrl& operator=(const CPrinterStatusCtrl&) = delete;

  // 0 when accepted (state, requester and event counter updated), -8004
  // when rejected (nothing changes).
  int UpdateStatus(int request, std::uint32_t requester);
  // Makes a state current without any test; OffLine also clears the event
  // counter and the requester.
  void SetStatus(int state);
  void SetRejectAllRequests(bool reject);
  // The state keeps its EventOccurs bit.
  void ClearEventCounter();
  // True while the printer is in a checkup (StartingWork, with or without
  // EventOccurs) that this requester holds and requests are taken: the
  // checkups a TerminateCheckup of this requester may end.
  bool InCheckupOf(std::uint32_t requester) const;
  int GetStatus() const { return m_nStatus; }
  std::uint32_t GetRequester() const { return m_nRequester; }

  // The trace text of one transition (next -8004 is a rejection).
  static std::string TransitionText(int request, int current, int next);

 private:
  int NextState(int request, int current) const;
  void OutputStateTransition(int request, int current, int next) const;

  mutable std::recursive_mutex m_Lock;
  std::map<int, std::map<int, int>> m_mapTable;
  std::atomic<int> m_nStatus{PSState_OffLine};
  std::atomic<std::uint32_t> m_nRequester{0};
  int m_nEventCounter = 0;
  bool m_bRejectAll = false;
};
