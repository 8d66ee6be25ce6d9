#pragma once
// Correction-table library: checks a printer's compact correction table and
// expands it into 256-entry tone tables, and keeps a correction context that
// maps a print position to the tone tables of the requested channels.
//
// Plain C functions with default visibility; an executable that links the
// static library with -rdynamic lets outside callers bind them by name.
#include <stddef.h>
#include <stdint.h>

#define QUELL_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// Result codes (0 is success).
enum QuellResult {
  QUELLEM_RES_OK = 0,
  QUELLEM_RES_NULL_CONTEXT = 1,
  QUELLEM_RES_PARAMETER = 2,
  QUELLEM_RES_NULL_TABLE = 3,
  QUELLEM_RES_MODE = 5,
  QUELLEM_RES_CHANNEL_LIST = 6,
  QUELLEM_RES_TABLE_KIND = 7,
  QUELLEM_RES_NO_TABLE = 8,
  QUELLEM_RES_BUFFER_SMALL = 9,
  QUELLEM_RES_POSITIONS = 10,
  QUELLEM_RES_NO_OUTPUT_ARRAY = 11,
  QUELLEM_RES_ENVIRONMENT = 12,
  QUELLEM_RES_ALLOCATION = 101,
  QUELLEM_RES_BREAKPOINT_COUNT = 201,
  QUELLEM_RES_POSITIONS_PER_ROW = 202,
  QUELLEM_RES_CHANNEL_COUNT = 203,
  QUELLEM_RES_PLANE = 204,
  QUELLEM_RES_IDENTIFIER_ENTRY = 205,
  QUELLEM_RES_IDENTIFIER_SUM = 206,
  QUELLEM_RES_PLANE_SUM = 207,
  QUELLEM_RES_HEADER_SUM = 208,
  QUELLEM_RES_TOTAL_SIZE = 209,
  QUELLEM_RES_BREAKPOINT_STEP = 210,
  QUELLEM_RES_UNKNOWN_CHANNEL = 402,
  QUELLEM_RES_POSITION = 501,
  QUELLEM_RES_CALLBACK = 601,
  QUELLEM_RES_CALLBACK_61 = 603,
  QUELLEM_RES_CALLBACK_62 = 604,
};

// Expansion record. nSize: on entry the capacity of pExCorrectTbl in bytes
// (0 asks for the size only); on success the size of the expanded table.
typedef struct QuellEpxInfo {
  const uint8_t* pCorrectTbl;
  uint8_t* pExCorrectTbl;
  int32_t nSize;
} QuellEpxInfo;

// Checks the compact table at pCorrectTbl and reports (capacity 0) or writes
// (capacity above 0) the expanded table. The table is trusted to hold the
// total size its header states; nUnused is ignored.
QUELL_API unsigned int QuellTblExpansion(QuellEpxInfo* pInfo, int32_t nUnused);

// As QuellTblExpansion, for a table read into a buffer of nTableBytes bytes:
// nothing beyond the buffer is read, and a table whose stated size does not
// fit the buffer is refused (QUELLEM_RES_TOTAL_SIZE).
QUELL_API unsigned int QuellTblExpansionSized(QuellEpxInfo* pInfo, size_t nTableBytes);

// Allocation and release functions of the caller (memory aligned as malloc
// gives it); every allocation of a correction context goes through them. nParam1 and nParam2 must
// not be 0 and are not otherwise interpreted.
typedef struct QuellEnv {
  void* (*pfnAlloc)(size_t nBytes);
  void (*pfnFree)(void* p);
  uint32_t nParam1;
  uint32_t nParam2;
} QuellEnv;

// Which expanded table a context uses.
typedef struct QuellTblDesc {
  const uint8_t* pExCorrectTbl;  // expanded table, holding its stated size
  uint32_t nIdentifier;          // identifier looked up in the identifier table
  int32_t nKind;                 // 0 or 1
  int32_t nUnused;
  int32_t nMode;  // 0 to 4; mode 3 never uses the trailing segment
} QuellTblDesc;

// Filled by the page callback.
typedef struct QuellPageRecord {
  int32_t nTrailStart;
  int32_t nOrigin;
  int32_t nTrailOffset;
  uint8_t bUseLeading;
  uint8_t bUseTrailing;
  uint8_t aUnused[2];
} QuellPageRecord;

// Page callback: returns 0 on success, 61 or 62 for the two failures the
// caller distinguishes, anything else for other failures.
enum { QUELL_CALL_START = 0, QUELL_CALL_PAGE_INIT = 1 };
typedef int (*QuellPageCallback)(void* pUser, int32_t nCallKind, QuellPageRecord* pRecord);

enum { QUELL_MAX_REQUEST_CHANNELS = 32 };

// One correction request. pChannelIds null keeps the previous channel map
// (nChannels, when between 1 and the mapped count, then limits the outputs).
// ppTables receives one pointer to 256 tone values per mapped channel, or
// null where no table applies; the pointers stay valid until QuellEnd.
typedef struct QuellCorrectReq {
  int32_t nChannels;
  const uint8_t* pChannelIds;
  int32_t nPosition;
  const int32_t** ppTables;
} QuellCorrectReq;

typedef struct QuellContext QuellContext;

QUELL_API unsigned int QuellGetMemorySize(const QuellTblDesc* pDesc, size_t* pSize, uint8_t* pFlag,
                                          const QuellEnv* pEnv);
QUELL_API unsigned int QuellStart(QuellContext** ppContext, const QuellTblDesc* pDesc,
                                  const int32_t* pPositions, void* pUser, int32_t nUnused,
                                  QuellPageCallback pfnPage, const QuellEnv* pEnv);
QUELL_API unsigned int QuellPageInit(QuellContext* pContext);
QUELL_API unsigned int QuellGetCorrection(QuellContext* pContext, const QuellCorrectReq* pRequest);
QUELL_API unsigned int QuellEnd(QuellContext* pContext);

#ifdef __cplusplus
}
#endif
