/*
 * Serves callers in two ways: programs that link with the library use the functions, and programs
 * that load it at run time fill a QscnExports through BindQscnExports. Behind the session calls
 * stands CResource, which takes the same records. An operation returns as soon as its thread has
 * started, so a caller polls the status record for its state and then fetches the outcome with a
 * separate call.
 */
#pragma once
// ChartScanner's interface: the records its exports take and fill, and the
// 20 exports with C linkage. Every export returns 0 (QSCN_STS_OK) for
// success or a code; records are passed by address.
#include <cstdint>

extern "C" {

typedef std::uint32_t QSCN_UINT32;

#define QSCN_STS_OK 0u

// Both IDs count from 1 and pick entries of the initial file's name tables. CResource logs the
// pair before it loads the files, so the log shows which configuration was asked for.
struct QSCN_CONFIG_PARAM {
  QSCN_UINT32 scanner_config_id;
  QSCN_UINT32 ink_config_id;
};

struct QSCN_SCAN_PARAM {
  QSCN_UINT32 source_index;
};

struct QSCN_SCANID_PARAM {
  // Must be 0 or 1; CResource::ScanID answers a larger value with kBadIdArea before a thread is
  // started.
  QSCN_UINT32 id_area;
  QSCN_UINT32 source_index;
};

struct QSCN_DUSTLIMIT_PARAM {
  QSCN_UINT32 source_index;
  QSCN_UINT32 margins[3];
  QSCN_UINT32 measure[10];
};

struct QSCN_LINELIMIT_PARAM {
  QSCN_UINT32 source_index;
  QSCN_UINT32 values[2];
};

struct QSCN_SCANIMAGE_PARAM {
  QSCN_UINT32 source_index;
  // Counts from 0 and must be below the parameter file's ScanCnt, itself capped at kMaxScans.
  QSCN_UINT32 scan_index;
  // A name relative to the work folder. At most 259 characters count, since the last byte is
  // replaced by the end mark.
  char file_name[260];
};

// The address of the function the analysis calls after each intermediate
// image (or 0), and the debug flags.
struct QSCN_DEBUG_PARAM {
  // As wide as a pointer, so the record's size depends on the platform: 16 bytes with padding on
  // 64-bit, 8 on 32-bit.
  std::uintptr_t image_callback;
  QSCN_UINT32 flags;
};

// CResource::ScanSts copies the six words under one status lock, so they belong to the same
// moment.
struct QSCN_STATUS {
  QSCN_UINT32 state;
  QSCN_UINT32 total;
  QSCN_UINT32 done;
  QSCN_UINT32 progress;
  // Not 0 while a result waits to be fetched; until then ScanScale, CheckCorrect, ScanID and the
  // two limit calculations are refused.
  QSCN_UINT32 result_size;
  QSCN_UINT32 error;
};

struct QSCN_RESULT {
  void* buffer;
  QSCN_UINT32 size;
};

#define QSCN_API __attribute__((visibility("default")))

QSCN_API QSCN_UINT32 QSCN_Open(const QSCN_CONFIG_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_ParamSet(const QSCN_CONFIG_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_SetDebugParam(const QSCN_DEBUG_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_Scan(const QSCN_SCAN_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_ScanScale();
QSCN_API QSCN_UINT32 QSCN_CheckCorrect(const QSCN_SCAN_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_ScanID(const QSCN_SCANID_PARAM* param);
// No size is passed, so the buffer must hold the whole printer ID item, kPrinterIdSize bytes.
QSCN_API QSCN_UINT32 QSCN_GetID(char* id);
QSCN_API QSCN_UINT32 QSCN_CalcDustLimit(const QSCN_DUSTLIMIT_PARAM* param);
// Call it with a null buffer to learn the size in *size, then again with a buffer of at least that
// size.
QSCN_API QSCN_UINT32 QSCN_GetDustLimit(void* buffer, QSCN_UINT32* size);
QSCN_API QSCN_UINT32 QSCN_ScanImage(const QSCN_SCANIMAGE_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_CalcLineLimit(const QSCN_LINELIMIT_PARAM* param);
QSCN_API QSCN_UINT32 QSCN_GetLineLimit(void* buffer, QSCN_UINT32* size);
QSCN_API QSCN_UINT32 QSCN_ScanSts(QSCN_STATUS* status);
QSCN_API QSCN_UINT32 QSCN_Get(QSCN_RESULT* result);
QSCN_API QSCN_UINT32 QSCN_Close();
QSCN_API QSCN_UINT32 QSCN_SetLogFolderW(const char16_t* path, QSCN_UINT32 length);
QSCN_API QSCN_UINT32 QSCN_SetLogFolderA(const char* path, QSCN_UINT32 length);
QSCN_API QSCN_UINT32 QSCN_SetTempFolderW(const char16_t* path, QSCN_UINT32 length);
QSCN_API QSCN_UINT32 QSCN_SetTempFolderA(const char* path, QSCN_UINT32 length);

}  // extern "C"

// The exports' types, for callers that bind them by name.
using QSCN_OpenFn = QSCN_UINT32 (*)(const QSCN_CONFIG_PARAM*);
using QSCN_ParamSetFn = QSCN_UINT32 (*)(const QSCN_CONFIG_PARAM*);
using QSCN_SetDebugParamFn = QSCN_UINT32 (*)(const QSCN_DEBUG_PARAM*);
using QSCN_ScanFn = QSCN_UINT32 (*)(const QSCN_SCAN_PARAM*);
using QSCN_ScanScaleFn = QSCN_UINT32 (*)();
using QSCN_CheckCorrectFn = QSCN_UINT32 (*)(const QSCN_SCAN_PARAM*);
using QSCN_ScanIDFn = QSCN_UINT32 (*)(const QSCN_SCANID_PARAM*);
using QSCN_GetIDFn = QSCN_UINT32 (*)(char*);
using QSCN_CalcDustLimitFn = QSCN_UINT32 (*)(const QSCN_DUSTLIMIT_PARAM*);
using QSCN_GetDustLimitFn = QSCN_UINT32 (*)(void*, QSCN_UINT32*);
using QSCN_ScanImageFn = QSCN_UINT32 (*)(const QSCN_SCANIMAGE_PARAM*);
using QSCN_CalcLineLimitFn = QSCN_UINT32 (*)(const QSCN_LINELIMIT_PARAM*);
using QSCN_GetLineLimitFn = QSCN_UINT32 (*)(void*, QSCN_UINT32*);
using QSCN_ScanStsFn = QSCN_UINT32 (*)(QSCN_STATUS*);
using QSCN_GetFn = QSCN_UINT32 (*)(QSCN_RESULT*);
using QSCN_CloseFn = QSCN_UINT32 (*)();
using QSCN_SetFolderWFn = QSCN_UINT32 (*)(const char16_t*, QSCN_UINT32);
using QSCN_SetFolderAFn = QSCN_UINT32 (*)(const char*, QSCN_UINT32);

// The exports as a caller holds them, and their binding by name:
// bind(name, &field) for each.
struct QscnExports {
  // Pointers start null, so one that bind leaves untouched can be recognised.
  QSCN_OpenFn Open = nullptr;
  QSCN_ParamSetFn ParamSet = nullptr;
  QSCN_SetDebugParamFn SetDebugParam = nullptr;
  QSCN_ScanFn Scan = nullptr;
  QSCN_ScanScaleFn ScanScale = nullptr;
  QSCN_CheckCorrectFn CheckCorrect = nullptr;
  QSCN_ScanIDFn ScanID = nullptr;
  QSCN_GetIDFn GetID = nullptr;
  QSCN_CalcDustLimitFn CalcDustLimit = nullptr;
  QSCN_GetDustLimitFn GetDustLimit = nullptr;
  QSCN_ScanImageFn ScanImage = nullptr;
  QSCN_CalcLineLimitFn CalcLineLimit = nullptr;
  QSCN_GetLineLimitFn GetLineLimit = nullptr;
  QSCN_ScanStsFn ScanSts = nullptr;
  QSCN_GetFn Get = nullptr;
  QSCN_CloseFn Close = nullptr;
  QSCN_SetFolderWFn SetLogFolderW = nullptr;
  QSCN_SetFolderAFn SetLogFolderA = nullptr;
  QSCN_SetFolderWFn SetTempFolderW = nullptr;
  QSCN_SetFolderAFn SetTempFolderA = nullptr;
};

// The fields differ in type, so bind must accept a pointer to each function pointer type, as a
// generic lambda does. Its return value is ignored and the binding goes on after a miss, so bind
// itself or a later null test has to notice a missing export.
template <typename Bind>
void BindQscnExports(QscnExports* e, Bind&& bind) {
  bind("QSCN_Open", &e->Open);
  bind("QSCN_ParamSet", &e->ParamSet);
  bind("QSCN_SetDebugParam", &e->SetDebugParam);
  bind("QSCN_Scan", &e->Scan);
  bind("QSCN_ScanScale", &e->ScanScale);
  bind("QSCN_CheckCorrect", &e->CheckCorrect);
  bind("QSCN_ScanID", &e->ScanID);
  bind("QSCN_GetID", &e->GetID);
  bind("QSCN_CalcDustLimit", &e->CalcDustLimit);
  bind("QSCN_GetDustLimit", &e->GetDustLimit);
  bind("QSCN_ScanImage", &e->ScanImage);
  bind("QSCN_CalcLineLimit", &e->CalcLineLimit);
  bind("QSCN_GetLineLimit", &e->GetLineLimit);
  bind("QSCN_ScanSts", &e->ScanSts);
  bind("QSCN_Get", &e->Get);
  bind("QSCN_Close", &e->Close);
  bind("QSCN_SetLogFolderW", &e->SetLogFolderW);
  bind("QSCN_SetLogFolderA", &e->SetLogFolderA);
  bind("QSCN_SetTempFolderW", &e->SetTempFolderW);
  bind("QSCN_SetTempFolderA", &e->SetTempFolderA);
}
