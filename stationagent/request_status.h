#pragma once
// The request-status word of the client print items (task, sorter request,
// product, page), its bits and the shapes of the print server's notices the
// items read.
#include <cstdint>

class CZELPrintBaseItem;

namespace cpsstatus {

enum : std::uint32_t {
  kWaiting = 0x1,    // accepted, not yet sent
  kSent = 0x2,       // handed to the print server
  kStarted = 0x4,    // started by the print server (task: everything sent)
  kDone = 0x8,       // settled without further print-server work
  kNormal = 0x10,
  kCanceled = 0x20,
  kAbnormal = 0x40,
  kResults = 0xF0,
  kSending = 0x100,  // task with a reserved session still sending; product handing over pages
  kSendingBits = 0xF00,
  kFinished = 0x1000,  // completion notice due
  kOpen = 0x100000,    // task still accepts requests
  kOpenBits = 0xF00000,
  kReserved = 0x1000000,  // print server session locked by the task
  kReservedBits = 0xF000000,
  kRejected = 0x1040,
};

// The status word of an item.
std::uint32_t Of(CZELPrintBaseItem* item);
void Set(CZELPrintBaseItem* item, std::uint32_t status);
// The result bits turned abnormal.
void MarkAbnormal(CZELPrintBaseItem* item);

}  // namespace cpsstatus

inline bool ZELCStatus_IsCancel(std::uint32_t status) { return (status & cpsstatus::kCanceled) != 0; }
inline bool ZELCStatus_IsWaitingForNotifyClientProcess(std::uint32_t status) {
  return (status & cpsstatus::kFinished) != 0;
}
inline bool ZELCStatus_IsAtServer(std::uint32_t status) {
  return (status & (cpsstatus::kSent | cpsstatus::kStarted)) != 0;
}

// The print server's cancel notice (job notification 5005).
struct SZELPrintCancelInfo {
  char16_t szProductID[64];
  std::int32_t eTarget;  // 0 product, 1 page
  char16_t szImageName[512];
};
static_assert(sizeof(SZELPrintCancelInfo) == 1156);

// Notice types of the completion notice beyond those an SDK client gets.
enum : std::int16_t {
  kZELCPSNotify_ProductPrinted = 2,
  kZELCPSNotify_ProductCanceled = 5,
  kZELCPSNotify_ProductAbnormal = 8,
  kZELCPSNotify_SorterCanceled = 10,
};
