/* OrderSdk: the print SDK that outside applications load to print on the
 * QM-8200 printers of an operator PC. Every function passes its request to
 * the print service StationAgent on this computer and answers its result
 * code; progress, status changes and printer events come back through the
 * callbacks an application registers per printer, on threads of the SDK.
 *
 * Calling order: ZELAPI_Initialize; ZELAPI_GetPrinterNum, then
 * ZELAPI_GetPrinterList with that count; ZELAPI_OpenPrinter per printer used
 * (then, if wanted, ZELAPI_SetCallbackEvent); per print task ZELAPI_BeginTask,
 * ZELAPI_Print once per page, ZELAPI_EndTask (ZELAPI_CancelPrint to abandon
 * it); ZELAPI_EventReaction when an event asks for an answer;
 * ZELAPI_ClosePrinter; ZELAPI_Terminate.
 *
 * Strings are UTF-16, NUL-terminated. Records are little-endian with the
 * sizes and offsets checked below; padding is 0 in records the SDK builds. */
#ifndef ORDERSDK_ORDER_SDK_H
#define ORDERSDK_ORDER_SDK_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <assert.h>
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. Other negative values are StationAgent's, passed on. */
enum {
  ZELAPI_NO_ERROR = 0,
  ZELAPI_ERROR_MEMORY = -1003,
  ZELAPI_ERROR_PARAMETER = -1004, /* an argument or a page request refused */
  ZELAPI_ERROR_NO_OBJECT = -1005,
  ZELAPI_ERROR_RPC = -1009,       /* StationAgent not reached */
  ZELAPI_ERROR_RPC_EXCEPTION = -1010,
  ZELAPI_ERROR_UNKNOWN = -1999    /* any failure of ZELAPI_Initialize */
};

/* Values the SDK tests itself. */
enum {
  ZELPaperKind_Unknown = -2,
  ZELPaperKind_Any = -1,
  ZELPaperKind_Mask = 240,
  ZELMagazine_Unknown = -1,
  ZELQuality_ServerSetting = 0
};

/* Event types of the Progress callback. */
enum {
  ZELProgress_PageDataSent = 0, /* the page went to the print server */
  ZELProgress_PagePrinted = 1,  /* once per printed copy */
  ZELProgress_TaskPrinted = 3,  /* page ID 0 */
  ZELProgress_PageCanceled = 4,
  ZELProgress_TaskCanceled = 6,
  ZELProgress_PageAbnormal = 7,
  ZELProgress_TaskAbnormal = 9
};

/* Information IDs of ZELAPI_GetPrinterInfo with the least buffer size. */
enum {
  ZELTag_PrinterStatus_ALL = 1000,         /* 2992: SZELStatusInfo */
  ZELTag_PrinterStatus_Version = 1001,     /* 4 */
  ZELTag_PrinterStatus_Time = 1002,        /* 8 */
  ZELTag_PrinterStatus_Status = 1003,      /* 4: ePrinterStatus */
  ZELTag_PrinterStatus_ClientIP = 1004,    /* 4 */
  ZELTag_PrinterStatus_EventCount = 1005,  /* 4 */
  ZELTag_PrinterStatus_Event = 1006,       /* 1536: 32 x SZELEventInfo */
  ZELTag_PrinterStatus_Progress = 1007,    /* 332 */
  ZELTag_PrinterStatus_ControlPC = 1008,   /* 172 */
  ZELTag_PrinterStatus_PrinterInfo = 1009, /* 608: SZELPrinterInfo */
  ZELTag_PrinterStatus_Option = 1010,      /* 28 */
  ZELTag_PrinterStatus_PaperSource = 1011, /* 104 */
  ZELTag_PrinterStatus_Quality = 1012,     /* 10 */
  ZELTag_PrinterStatus_Counter = 1013,     /* 164 */
  ZELTag_PrinterInitialInfo = 1100,        /* 160: first eight values the loaded paper kinds */
  ZELTag_PrinterMediaInfo = 1101,          /* 576 */
  ZELTag_StatusManager_Value1 = 2000,      /* 4 */
  ZELTag_StatusManager_Records = 2001,     /* 6144 */
  ZELTag_StatusManager_Value2 = 3000,      /* 4 */
  ZELTag_StatusManager_Record = 3001       /* 56 */
};

typedef struct SZELSize {
  int32_t nWidth;
  int32_t nHeight;
} SZELSize;

typedef struct SZELRect {
  int32_t nLeft;
  int32_t nTop;
  int32_t nRight;
  int32_t nBottom;
} SZELRect;

/* One printer event. */
typedef struct SZELEventInfo {
  int32_t eID;
  int32_t eType; /* bit 0: a fatal event */
  uint8_t FatalErrorCode[4];
  uint8_t byPad1[4];
  int64_t llTime;
  int32_t nParameters[4];
  int32_t nValue;
  uint8_t byPad2[4];
} SZELEventInfo;

/* An application's answer to an event. */
typedef struct SZELEventReplyInfo {
  int32_t eEventID;
  int32_t eReplyButtonID;
  int64_t llValue;
} SZELEventReplyInfo;

/* One printer of the printer list. The paper limits are in tenths of a
 * millimetre, the unit of ZELAPI_Print's "millimetre" output size. */
typedef struct SZELPrinterInfo {
  int32_t nSerial; /* the printer serial the functions take */
  char16_t szSerialNumber[16];
  char16_t szPrinterName[64];
  char16_t szModelName[64];
  char16_t szDriverName[64];
  char16_t szPortName[64];
  int32_t nValues[4];
  int32_t nPaperMinWidth;
  int32_t nPaperMaxWidth;
  int32_t nPaperMinLength;
  int32_t nPaperMaxLength;
  int32_t nIPAddress;
  int64_t llInstallDate;
  uint8_t byReserved[16];
} SZELPrinterInfo;

typedef struct SZELSetMagazineInfo {
  int32_t eID;
  int16_t sValue;
  uint8_t byValue1;
  uint8_t byValue2;
  int32_t nValues[10];
} SZELSetMagazineInfo;

typedef struct SZELPaperSourceInfo {
  uint8_t byValue1;
  uint8_t byValue2;
  uint8_t byPad[2];
  SZELSetMagazineInfo stSetMagazine;
} SZELPaperSourceInfo;

typedef struct SZELPrintProgressInfo {
  char16_t szProductID[64];
  char16_t szPageFileName[64];
  int32_t nReceivedImageCount;
  int32_t nSentImageCount;
  int32_t nProgressCount;
  uint8_t byMark;
  uint8_t byValue;
  uint8_t byPad[2];
  int32_t nCopiesPrinted;
  int32_t nCopiesToPrint;
  SZELPaperSourceInfo stPaperSource;
} SZELPrintProgressInfo;

typedef struct SZELControlPCInfo {
  uint32_t nIP;
  uint8_t byMac[6];
  uint8_t byHasControlPC;
  uint8_t byPad;
  char16_t szPortName[64];
  int32_t nValues[8];
} SZELControlPCInfo;

typedef struct SZELPrinterOptionInfo {
  uint8_t byValues[6];
  uint8_t byPad1[2];
  int32_t nValue1;
  int32_t nValue2;
  uint8_t byFurther[11];
  uint8_t byPad2;
} SZELPrinterOptionInfo;

typedef struct SZELQualityInfo {
  uint8_t byValues[4];
  int16_t sValues[3];
} SZELQualityInfo;

typedef struct SZELCounterEntry {
  int32_t nValue1;
  int32_t nValue2;
  uint8_t byValues[3];
  uint8_t byPad;
} SZELCounterEntry;

typedef struct SZELCounterInfo {
  int32_t nValue;
  SZELCounterEntry stFirst[6];
  SZELCounterEntry stSecond[4];
  int32_t nValues[5];
  uint8_t byValues[3];
  uint8_t byFurther[17];
} SZELCounterInfo;

/* One printer's status (information 1000; the StateChange callback). */
typedef struct SZELStatusInfo {
  uint32_t nVersion;
  uint8_t byPad1[4];
  int64_t llTime;
  uint32_t ePrinterStatus;
  int32_t nClientIP;
  int32_t nEventCount; /* valid entries of stEvent */
  uint8_t byPad2[4];
  SZELEventInfo stEvent[32];
  SZELPrintProgressInfo stProgress;
  SZELControlPCInfo stControlPC;
  SZELPrinterInfo stPrinterInfo;
  SZELPrinterOptionInfo stOption;
  SZELPaperSourceInfo stPaperSource[2];
  SZELQualityInfo stQuality;
  uint8_t byPad3[2];
  SZELCounterInfo stCounter;
  int32_t ePrinterInnerStatus;
} SZELStatusInfo;

/* Callbacks run on the SDK's threads, without an SDK lock held; they may
 * call the SDK. Their results are ignored. */
typedef int (*ZELAPI_ProgressCallback)(uint32_t in_serial, uint32_t in_unTaskId, uint32_t in_unClientUniquePageId,
                                       int32_t in_nCompEventType, void* Param);
typedef int (*ZELAPI_StateChangeCallback)(uint32_t in_serial, SZELStatusInfo in_stNow, SZELStatusInfo in_stBefore,
                                          void* Param);
typedef int (*ZELAPI_EventCallback)(uint32_t in_serial, int32_t in_bEventOn, SZELEventInfo in_stEvent);

int32_t ZELAPI_Initialize(void);
int32_t ZELAPI_Terminate(void);
int32_t ZELAPI_GetPrinterNum(int32_t* out_pnPrinterCount);
int32_t ZELAPI_GetPrinterList(int32_t in_nPrinterCount, SZELPrinterInfo* out_pstPrinterInfo);
int32_t ZELAPI_OpenPrinter(uint32_t in_serial, ZELAPI_ProgressCallback Progress, ZELAPI_StateChangeCallback StateChange,
                           void* Param);
int32_t ZELAPI_ClosePrinter(uint32_t in_serial);
int32_t ZELAPI_GetPrinterInfo(uint32_t in_serial, int32_t in_eInfoId, uint32_t in_unByteSize, void* out_pstInfo);
int32_t ZELAPI_GetPrintCountInformation(uint32_t in_serial, int32_t* out_pnClientUnsentCount,
                                        int32_t* out_pnServerQueCount, int32_t* out_pnServerSentCount,
                                        int32_t* out_pnClientReceivedCount);
int32_t ZELAPI_BeginTask(uint32_t in_serial, uint32_t* out_punTaskId);
int32_t ZELAPI_EndTask(uint32_t in_serial, uint8_t in_bIsSorterUp, uint32_t in_unTaskId);
/* in_pstMmOutputPaperSize is in tenths of a millimetre (the unit of the
 * printer record's paper limits). */
int32_t ZELAPI_Print(uint32_t in_serial, uint32_t in_unTaskId, int32_t in_eImageType, const char16_t* in_strImageName,
                     uint32_t in_unMapOffset, uint32_t in_unPrintNum, int32_t in_ePaperType, int32_t in_ePaperSurface,
                     int32_t in_eImageQuality, uint32_t in_unInputResolution, const SZELSize* in_pstPixInputImageSize,
                     const SZELSize* in_pstMmOutputPaperSize, const SZELSize* in_pstPixOutputPaperSize,
                     const SZELRect* in_pstPixOutputPaperRect, uint8_t in_bIsBorderless, int32_t in_eFitting,
                     int32_t in_eRotate, const char16_t* in_strBackPrint1, const char16_t* in_strBackPrint2,
                     int32_t in_eMagazineId, int32_t in_eMagazineSelect, uint32_t* out_punPageId);
int32_t ZELAPI_CancelPrint(uint32_t in_serial, uint32_t in_unTaskId);
int32_t ZELAPI_SetCallbackEvent(uint32_t in_serial, ZELAPI_EventCallback Event);
int32_t ZELAPI_EventReaction(uint32_t in_serial, SZELEventInfo Event, SZELEventReplyInfo ReplyButton);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define ZELAPI_ALIGNOF(T) alignof(T)
#else
#define ZELAPI_ALIGNOF(T) _Alignof(T)
#endif
#define ZELAPI_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "." #f)
static_assert(sizeof(SZELSize) == 8, "SZELSize");
static_assert(sizeof(SZELRect) == 16, "SZELRect");
ZELAPI_AT(SZELRect, nBottom, 12);
static_assert(sizeof(SZELEventInfo) == 48 && ZELAPI_ALIGNOF(SZELEventInfo) == 8, "SZELEventInfo");
ZELAPI_AT(SZELEventInfo, eType, 4);
ZELAPI_AT(SZELEventInfo, FatalErrorCode, 8);
ZELAPI_AT(SZELEventInfo, llTime, 16);
ZELAPI_AT(SZELEventInfo, nParameters, 24);
ZELAPI_AT(SZELEventInfo, nValue, 40);
static_assert(sizeof(SZELEventReplyInfo) == 16 && ZELAPI_ALIGNOF(SZELEventReplyInfo) == 8, "SZELEventReplyInfo");
ZELAPI_AT(SZELEventReplyInfo, eReplyButtonID, 4);
ZELAPI_AT(SZELEventReplyInfo, llValue, 8);
static_assert(sizeof(SZELPrinterInfo) == 608 && ZELAPI_ALIGNOF(SZELPrinterInfo) == 8, "SZELPrinterInfo");
ZELAPI_AT(SZELPrinterInfo, szSerialNumber, 4);
ZELAPI_AT(SZELPrinterInfo, szPrinterName, 36);
ZELAPI_AT(SZELPrinterInfo, szModelName, 164);
ZELAPI_AT(SZELPrinterInfo, szDriverName, 292);
ZELAPI_AT(SZELPrinterInfo, szPortName, 420);
ZELAPI_AT(SZELPrinterInfo, nValues, 548);
ZELAPI_AT(SZELPrinterInfo, nPaperMinWidth, 564);
ZELAPI_AT(SZELPrinterInfo, nPaperMaxWidth, 568);
ZELAPI_AT(SZELPrinterInfo, nPaperMinLength, 572);
ZELAPI_AT(SZELPrinterInfo, nPaperMaxLength, 576);
ZELAPI_AT(SZELPrinterInfo, nIPAddress, 580);
ZELAPI_AT(SZELPrinterInfo, llInstallDate, 584);
ZELAPI_AT(SZELPrinterInfo, byReserved, 592);
static_assert(sizeof(SZELSetMagazineInfo) == 48, "SZELSetMagazineInfo");
ZELAPI_AT(SZELSetMagazineInfo, sValue, 4);
ZELAPI_AT(SZELSetMagazineInfo, byValue1, 6);
ZELAPI_AT(SZELSetMagazineInfo, nValues, 8);
static_assert(sizeof(SZELPaperSourceInfo) == 52, "SZELPaperSourceInfo");
ZELAPI_AT(SZELPaperSourceInfo, stSetMagazine, 4);
static_assert(sizeof(SZELPrintProgressInfo) == 332, "SZELPrintProgressInfo");
ZELAPI_AT(SZELPrintProgressInfo, szPageFileName, 128);
ZELAPI_AT(SZELPrintProgressInfo, nReceivedImageCount, 256);
ZELAPI_AT(SZELPrintProgressInfo, nSentImageCount, 260);
ZELAPI_AT(SZELPrintProgressInfo, nProgressCount, 264);
ZELAPI_AT(SZELPrintProgressInfo, byMark, 268);
ZELAPI_AT(SZELPrintProgressInfo, byValue, 269);
ZELAPI_AT(SZELPrintProgressInfo, nCopiesPrinted, 272);
ZELAPI_AT(SZELPrintProgressInfo, stPaperSource, 280);
static_assert(sizeof(SZELControlPCInfo) == 172, "SZELControlPCInfo");
ZELAPI_AT(SZELControlPCInfo, byMac, 4);
ZELAPI_AT(SZELControlPCInfo, byHasControlPC, 10);
ZELAPI_AT(SZELControlPCInfo, szPortName, 12);
ZELAPI_AT(SZELControlPCInfo, nValues, 140);
static_assert(sizeof(SZELPrinterOptionInfo) == 28, "SZELPrinterOptionInfo");
ZELAPI_AT(SZELPrinterOptionInfo, nValue1, 8);
ZELAPI_AT(SZELPrinterOptionInfo, nValue2, 12);
ZELAPI_AT(SZELPrinterOptionInfo, byFurther, 16);
static_assert(sizeof(SZELQualityInfo) == 10, "SZELQualityInfo");
ZELAPI_AT(SZELQualityInfo, sValues, 4);
static_assert(sizeof(SZELCounterEntry) == 12, "SZELCounterEntry");
static_assert(sizeof(SZELCounterInfo) == 164, "SZELCounterInfo");
ZELAPI_AT(SZELCounterInfo, stFirst, 4);
ZELAPI_AT(SZELCounterInfo, stSecond, 76);
ZELAPI_AT(SZELCounterInfo, nValues, 124);
ZELAPI_AT(SZELCounterInfo, byValues, 144);
ZELAPI_AT(SZELCounterInfo, byFurther, 147);
static_assert(sizeof(SZELStatusInfo) == 2992 && ZELAPI_ALIGNOF(SZELStatusInfo) == 8, "SZELStatusInfo");
ZELAPI_AT(SZELStatusInfo, llTime, 8);
ZELAPI_AT(SZELStatusInfo, ePrinterStatus, 16);
ZELAPI_AT(SZELStatusInfo, nClientIP, 20);
ZELAPI_AT(SZELStatusInfo, nEventCount, 24);
ZELAPI_AT(SZELStatusInfo, stEvent, 32);
ZELAPI_AT(SZELStatusInfo, stProgress, 1568);
ZELAPI_AT(SZELStatusInfo, stControlPC, 1900);
ZELAPI_AT(SZELStatusInfo, stPrinterInfo, 2072);
ZELAPI_AT(SZELStatusInfo, stOption, 2680);
ZELAPI_AT(SZELStatusInfo, stPaperSource, 2708);
ZELAPI_AT(SZELStatusInfo, stQuality, 2812);
ZELAPI_AT(SZELStatusInfo, stCounter, 2824);
ZELAPI_AT(SZELStatusInfo, ePrinterInnerStatus, 2988);
#undef ZELAPI_AT
#undef ZELAPI_ALIGNOF

#endif /* ORDERSDK_ORDER_SDK_H */
