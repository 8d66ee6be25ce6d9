#pragma once
// Variant tags of the job, operation and status and property requests
// (beside those in machine_ctrl_if.h), and the records that the tags carry
// where these families take or return one.
#include <cstdint>

#include "mechdriver/machine_ctrl_if.h"

enum : std::uint32_t {
  ZELTag_MCRequest_ZEL_CHAR = 1000000,
  ZELTag_MCRequest_ZEL_UINT = 1000002,
  ZELTag_MCRequest_AIDSetting = 1000003,
  ZELTag_MCRequest_PrtStatus = 1000004,
  ZELTag_MCRequest_PrtInfo1 = 1000005,
  ZELTag_MCRequest_PrtInfo2 = 1000006,
  ZELTag_MCRequest_PrtInfo3 = 1000007,
  ZELTag_MCRequest_DateTime = 1000009,
  ZELTag_MCRequest_ZEL_PRNDATA = 1000011,
  ZELTag_MCRequest_SensorInfo = 1000012,
  ZELTag_MCRequest_PrinterQueueOption = 1000033,
  ZELTag_MCRequest_IIInfo = 1000034,
  ZELTag_MCRequest_BRSParam = 1000046,
  ZELTag_MCRequest_CBParam = 1000047,
};

// One block of print data handed to a job (tag ZELTag_MCRequest_ZEL_PRNDATA):
// the bytes stay the caller's; the job copies them before it returns.
struct SZELMCPrintData {
  const void* data;
  std::uint32_t size;
};

// The printer clock (tag ZELTag_MCRequest_DateTime).
struct SZELMCDateTime {
  std::uint16_t year;  // four digits
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  std::uint8_t second;
  std::uint8_t spare;
};
static_assert(sizeof(SZELMCDateTime) == 8);

// Buffering of a print job (tag ZELTag_MCRequest_PrinterQueueOption).
struct SZELMCPrinterQueueOption {
  std::uint32_t buffering_size;  // bytes held back before the first write; 0 off
};
static_assert(sizeof(SZELMCPrinterQueueOption) == 4);
