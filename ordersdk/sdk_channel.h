#pragma once
// The SDK's channel to StationAgent: the connection (client index, the RPC
// client and the callback server it starts) and one call per procedure the
// SDK uses. Records pass as the bytes of their fixed layout, so that this
// header serves both the public records and the interface's own.
#include <sys/types.h>

#include <cstdint>
#include <mutex>

namespace ordersdk {

// A page request as the page record and procedure 13 carry it.
struct PageRequest {
  std::uint32_t serial = 0;
  std::uint32_t task = 0;
  std::int32_t image_type = 0;
  const char16_t* image_name = nullptr;  // fewer than 1024 characters
  std::uint32_t map_offset = 0;
  std::uint32_t print_num = 0;
  std::int32_t paper_type = 0;
  std::int32_t paper_surface = 0;
  std::int32_t quality = 0;
  std::uint32_t resolution = 0;
  const void* pix_input = nullptr;   // 8-byte size
  const void* mm_output = nullptr;   // 8-byte size
  const void* pix_output = nullptr;  // 8-byte size
  const void* pix_rect = nullptr;    // 16-byte rectangle
  std::uint8_t borderless = 0;
  std::int32_t fitting = 0;
  std::int32_t rotate = 0;
  const char16_t* back_print1 = nullptr;
  const char16_t* back_print2 = nullptr;
  std::int32_t magazine_id = 0;
  std::int32_t magazine_select = 0;
};

// Builds the 620-byte page record of a request into out.
void BuildPageRecord(const PageRequest& page, void* out);

// Holds the call lock: no other thread's procedure runs meanwhile.
std::unique_lock<std::recursive_mutex> LockCalls();

// Opens the channel (closing any open one first); false on any failure.
bool ChannelOpen();
// Withdraws from StationAgent and stops serving callbacks; no result.
void ChannelClose();
// The client index; 0 while not connected.
std::uint32_t ChannelClientIndex();

// The procedures; StationAgent's result, or -1009 when the call failed.
int CallOpenPrinter(std::uint32_t serial);
int CallClosePrinter(std::uint32_t serial);
int CallLockPrinterQue(std::uint32_t serial, std::uint32_t* task);
int CallUnLockPrinterQue(std::uint32_t serial, std::uint32_t task);
int CallGetPrinterNum(std::int32_t* count);
int CallGetPrinterList(std::int32_t index, void* record608);
int CallGetPrintCountInformation(std::uint32_t serial, std::int32_t* unsent, std::int32_t* queued,
                                 std::int32_t* sent, std::int32_t* received);
int CallSetPrinterEventReaction(std::uint32_t serial, const void* event48, const void* reply16);
int CallPrintPage(const PageRequest& page, std::uint32_t* page_id);
int CallPrintCancel(std::uint32_t serial, std::uint32_t task, std::uint32_t page_id);
int CallMoveUpSorterTray(std::uint32_t serial, std::uint32_t task);
int CallGetPrinterInformation(std::uint32_t serial, std::int32_t id, std::uint32_t size, void* buffer);

// Where the callback server's calls go (the SDK object's deliveries).
struct Deliveries {
  int (*progress)(std::uint32_t serial, std::int32_t type, std::uint32_t task, std::uint32_t page);
  int (*event)(std::uint32_t serial, std::uint8_t on, const void* event48);
  int (*state_change)(std::uint32_t serial, const void* now2992, const void* before2992);
};
void SetDeliveries(const Deliveries& deliveries);

}  // namespace ordersdk
