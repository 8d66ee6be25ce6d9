#pragma once
// A request of a print task to move the sorter tray up, sent to the print
// server between two products with the task's order ID.
#include <cstdint>

#include "common/print_base_item.h"

class CZELCPSPrinter;
class CZELCTask;

// The sorter record: the order ID and 20 bytes of 0 (variant tag 9030).
struct SZELSorterRequestInfo {
  std::int32_t nOrderID;
  std::uint8_t byReserved[20];
};
static_assert(sizeof(SZELSorterRequestInfo) == 24);
inline constexpr std::uint32_t kZELTagSorterRequest = 9030;

class CZELCRequestSorter : public CZELPrintBaseItem {
 public:
  CZELCRequestSorter() = default;

  int SetInitialStatus(std::uint32_t task_status);
  int SendRequest(CZELCPSPrinter* printer);
  // Sends (or, canceled, settles) a sorter request still waiting.
  int SendIfPending(CZELCPSPrinter* printer, bool canceled);
  int CheckComplete(CZELCPSPrinter* printer, bool* complete);
  int UpdateRequestStatusAtAbnormalTerminate();
  CZELCTask* GetParentTask();
  int SendCompleteNotifyToClient(CZELCPSPrinter* printer, std::int16_t type);
  int SendSorterRequest(CZELCPSPrinter* printer, bool canceled);
  static constexpr std::uint32_t GetRejectedStatus() { return 0x1040; }
};
