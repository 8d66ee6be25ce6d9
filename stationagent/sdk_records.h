#pragma once
// The fixed records of the print SDK's interface with the print service:
// what applications hand the SDK, what the SDK sends to StationAgent and
// what StationAgent hands back and calls back with. Each record that
// crosses the socket has its exact layout checked below.
#include <cstddef>
#include <cstdint>

#include "common/print_records.h"

#pragma pack(push, 8)

// One printer event.
struct SZELEventInfo {
  std::int32_t eID;
  std::int32_t eType;  // attribute flags; bit 0 a fatal event
  std::uint8_t FatalErrorCode[4];
  std::uint8_t byPad1[4];
  std::int64_t llTime;
  std::int32_t nParameters[4];
  std::int32_t nValue;
  std::uint8_t byPad2[4];
};

// An application's answer to an event.
struct SZELEventReplyInfo {
  std::int32_t eEventID;
  std::int32_t eReplyButtonID;
  std::int64_t llValue;
};

// One printer of the printer list (status information 1009).
struct SZELPrinterInfo {
  std::int32_t nSerial;  // the printer ID
  char16_t szSerialNumber[16];
  char16_t szPrinterName[64];
  char16_t szModelName[64];
  char16_t szDriverName[64];
  char16_t szPortName[64];
  std::int32_t nValues[4];
  std::int32_t nPaperMinWidth;
  std::int32_t nPaperMaxWidth;
  std::int32_t nPaperMinLength;
  std::int32_t nPaperMaxLength;
  std::int32_t nIPAddress;
  std::int64_t llInstallDate;
  std::uint8_t byReserved[16];
};

struct SZELSetMagazineInfo {
  std::int32_t eID;
  std::int16_t sValue;
  std::uint8_t byValue1;
  std::uint8_t byValue2;
  std::int32_t nValues[10];
};

struct SZELPaperSourceInfo {
  std::uint8_t byValue1;
  std::uint8_t byValue2;
  std::uint8_t byPad[2];
  SZELSetMagazineInfo stSetMagazine;
};

// Print progress (status information 1007; job notifications 5000, 5001).
struct SZELPrintProgressInfo {
  char16_t szProductID[64];
  char16_t szPageFileName[64];
  std::int32_t nReceivedImageCount;
  std::int32_t nSentImageCount;
  std::int32_t nProgressCount;
  std::uint8_t byMark;
  std::uint8_t byValue;
  std::uint8_t byPad[2];
  std::int32_t nCopiesPrinted;
  std::int32_t nCopiesToPrint;
  SZELPaperSourceInfo stPaperSource;
};

// The control PC of the printer (status information 1008).
struct SZELControlPCInfo {
  std::uint32_t nIP;
  std::uint8_t byMac[6];
  std::uint8_t byHasControlPC;
  std::uint8_t byPad;
  char16_t szPortName[64];
  std::int32_t nValues[8];
};

// Status information 1010.
struct SZELPrinterOptionInfo {
  std::uint8_t byValues[6];
  std::uint8_t byPad1[2];
  std::int32_t nValue1;
  std::int32_t nValue2;
  std::uint8_t byFurther[11];
  std::uint8_t byPad2;
};

// Status information 1012.
struct SZELQualityInfo {
  std::uint8_t byValues[4];
  std::int16_t sValues[3];
};

struct SZELCounterEntry {
  std::int32_t nValue1;
  std::int32_t nValue2;
  std::uint8_t byValues[3];
  std::uint8_t byPad;
};

// Status information 1013.
struct SZELCounterInfo {
  std::int32_t nValue;
  SZELCounterEntry stFirst[6];
  SZELCounterEntry stSecond[4];
  std::int32_t nValues[5];
  std::uint8_t byValues[3];
  std::uint8_t byFurther[17];
};

// One printer's status (status information 1000).
struct SZELStatusInfo {
  std::uint32_t nVersion;
  std::uint8_t byPad1[4];
  std::int64_t llTime;
  std::uint32_t ePrinterStatus;
  std::int32_t nClientIP;  // the client operating the printer
  std::int32_t nEventCount;
  std::uint8_t byPad2[4];
  SZELEventInfo stEvent[32];
  SZELPrintProgressInfo stProgress;
  SZELControlPCInfo stControlPC;
  SZELPrinterInfo stPrinterInfo;
  SZELPrinterOptionInfo stOption;
  SZELPaperSourceInfo stPaperSource[2];
  SZELQualityInfo stQuality;
  std::uint8_t byPad3[2];
  SZELCounterInfo stCounter;
  std::int32_t ePrinterInnerStatus;
};

#pragma pack(pop)

// The page print record the SDK sends with a page: the page record.
using SZELPagePrintInfo = SZELPageInfo;

// Sizes of the records the SDK interface checks but does not look into.
inline constexpr int kZELPrintCancelInfoSize = 1156;

// The callback server's address as procedure 1 carries it. Its strings stay
// in the process: it never crosses the socket as it stands.
struct _SZELRpcBindingInfo {
  const char16_t* pszProtocolSequence;
  const char16_t* pszNetworkAddress;
  const char16_t* pszEndpoint;
  std::uint32_t nClientIndex;
  std::uint64_t llValue;
};

// Notice types of callback procedure 0.
enum ZELCPSNotifyType : std::int16_t {
  ZELCPSNotify_PageDataSent = 0,
  ZELCPSNotify_PagePrinted = 1,
  ZELCPSNotify_TaskPrinted = 3,
  ZELCPSNotify_PageCanceled = 4,
  ZELCPSNotify_TaskCanceled = 6,
  ZELCPSNotify_PageAbnormal = 7,
  ZELCPSNotify_TaskAbnormal = 9,
};

// Tags the print service reads and writes: status information IDs, the
// page status and the job notifications of the client module.
namespace cpstag {
enum : std::uint32_t {
  kStatusAll = 1000,
  kState = 1003,
  kEvents = 1006,
  kProgress = 1007,
  kPrinterInfo = 1009,
  kOption = 1010,
  kServerBoot = 4004,  // StationCore's boot notice of the print server
  kJobStart = 5000,
  kJobProgress = 5001,
  kJobEnd = 5002,
  kJobPause = 5003,
  kJobResume = 5004,
  kJobCancel = 5005,
  kPageStatus = 6000,
  kEventReply = 8001,
};
}  // namespace cpstag

#define ZEL_SDK_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f)
static_assert(sizeof(SZELEventInfo) == 48 && alignof(SZELEventInfo) == 8);
ZEL_SDK_AT(SZELEventInfo, FatalErrorCode, 8);
ZEL_SDK_AT(SZELEventInfo, llTime, 16);
ZEL_SDK_AT(SZELEventInfo, nParameters, 24);
ZEL_SDK_AT(SZELEventInfo, nValue, 40);
static_assert(sizeof(SZELEventReplyInfo) == 16 && alignof(SZELEventReplyInfo) == 8);
static_assert(sizeof(SZELPrinterInfo) == 608 && alignof(SZELPrinterInfo) == 8);
ZEL_SDK_AT(SZELPrinterInfo, szSerialNumber, 4);
ZEL_SDK_AT(SZELPrinterInfo, szPrinterName, 36);
ZEL_SDK_AT(SZELPrinterInfo, szModelName, 164);
ZEL_SDK_AT(SZELPrinterInfo, szDriverName, 292);
ZEL_SDK_AT(SZELPrinterInfo, szPortName, 420);
ZEL_SDK_AT(SZELPrinterInfo, nValues, 548);
ZEL_SDK_AT(SZELPrinterInfo, nPaperMinWidth, 564);
ZEL_SDK_AT(SZELPrinterInfo, nPaperMaxLength, 576);
ZEL_SDK_AT(SZELPrinterInfo, nIPAddress, 580);
ZEL_SDK_AT(SZELPrinterInfo, llInstallDate, 584);
ZEL_SDK_AT(SZELPrinterInfo, byReserved, 592);
static_assert(sizeof(SZELSetMagazineInfo) == 48);
static_assert(sizeof(SZELPaperSourceInfo) == 52);
static_assert(sizeof(SZELPrintProgressInfo) == 332);
ZEL_SDK_AT(SZELPrintProgressInfo, nReceivedImageCount, 256);
ZEL_SDK_AT(SZELPrintProgressInfo, nSentImageCount, 260);
ZEL_SDK_AT(SZELPrintProgressInfo, byMark, 268);
ZEL_SDK_AT(SZELPrintProgressInfo, nCopiesPrinted, 272);
ZEL_SDK_AT(SZELPrintProgressInfo, stPaperSource, 280);
static_assert(sizeof(SZELControlPCInfo) == 172);
ZEL_SDK_AT(SZELControlPCInfo, byHasControlPC, 10);
ZEL_SDK_AT(SZELControlPCInfo, szPortName, 12);
ZEL_SDK_AT(SZELControlPCInfo, nValues, 140);
static_assert(sizeof(SZELPrinterOptionInfo) == 28);
ZEL_SDK_AT(SZELPrinterOptionInfo, nValue1, 8);
ZEL_SDK_AT(SZELPrinterOptionInfo, byFurther, 16);
static_assert(sizeof(SZELQualityInfo) == 10);
static_assert(sizeof(SZELCounterEntry) == 12);
static_assert(sizeof(SZELCounterInfo) == 164);
ZEL_SDK_AT(SZELCounterInfo, stSecond, 76);
ZEL_SDK_AT(SZELCounterInfo, nValues, 124);
ZEL_SDK_AT(SZELCounterInfo, byValues, 144);
static_assert(sizeof(SZELStatusInfo) == 2992 && alignof(SZELStatusInfo) == 8);
ZEL_SDK_AT(SZELStatusInfo, llTime, 8);
ZEL_SDK_AT(SZELStatusInfo, ePrinterStatus, 16);
ZEL_SDK_AT(SZELStatusInfo, nClientIP, 20);
ZEL_SDK_AT(SZELStatusInfo, nEventCount, 24);
ZEL_SDK_AT(SZELStatusInfo, stEvent, 32);
ZEL_SDK_AT(SZELStatusInfo, stProgress, 1568);
ZEL_SDK_AT(SZELStatusInfo, stControlPC, 1900);
ZEL_SDK_AT(SZELStatusInfo, stPrinterInfo, 2072);
ZEL_SDK_AT(SZELStatusInfo, stOption, 2680);
ZEL_SDK_AT(SZELStatusInfo, stPaperSource, 2708);
ZEL_SDK_AT(SZELStatusInfo, stQuality, 2812);
ZEL_SDK_AT(SZELStatusInfo, stCounter, 2824);
ZEL_SDK_AT(SZELStatusInfo, ePrinterInnerStatus, 2988);
static_assert(sizeof(SZELPagePrintInfo) == 620 && alignof(SZELPagePrintInfo) == 4);
#undef ZEL_SDK_AT
