#pragma once
// ShadeMapper's interface: the records its exports take and fill, and the
// 11 exports with C linkage. Every export returns 0 for success or a code;
// records are passed by address.
#include <cstdint>

extern "C" {

typedef std::uint32_t SHM_UINT32;

#define SHM_STS_OK 0u

// Both words hold the configuration number; the second is not read.
struct SHM_OPEN_PARAM {
  SHM_UINT32 config_id;
  SHM_UINT32 reserved;
};

// Further fields are not read.
struct SHM_SCAN_PARAM {
  SHM_UINT32 source_index;
};

// Status items 0 to 3.
struct SHM_STATUS {
  SHM_UINT32 state;
  SHM_UINT32 progress;
  SHM_UINT32 table_size;
  SHM_UINT32 error;
};

struct SHM_TABLE_PARAM {
  void* buffer;
  SHM_UINT32 size;
};

// The longest printer ID (22 characters) and its terminator.
#define SHM_ID_BUFFER_SIZE 23u

#define SHM_API __attribute__((visibility("default")))

SHM_API SHM_UINT32 SHMOpen(const SHM_OPEN_PARAM* param);
SHM_API SHM_UINT32 SHMScan(const SHM_SCAN_PARAM* param);
SHM_API SHM_UINT32 SHMGetStatus(SHM_STATUS* status);
SHM_API SHM_UINT32 SHMGetTable(SHM_TABLE_PARAM* table);
SHM_API SHM_UINT32 SHMClose();
SHM_API SHM_UINT32 SHMScanID(const SHM_SCAN_PARAM* param);
SHM_API SHM_UINT32 SHMGetID(char* id);
SHM_API SHM_UINT32 SHMSetLogFolderW(const char16_t* path, SHM_UINT32 length);
SHM_API SHM_UINT32 SHMSetLogFolderA(const char* path, SHM_UINT32 length);
SHM_API SHM_UINT32 SHMSetTempFolderW(const char16_t* path, SHM_UINT32 length);
SHM_API SHM_UINT32 SHMSetTempFolderA(const char* path, SHM_UINT32 length);

}  // extern "C"

// The exports' types, for callers that bind them by name.
using SHMOpenFn = SHM_UINT32 (*)(const SHM_OPEN_PARAM*);
using SHMScanFn = SHM_UINT32 (*)(const SHM_SCAN_PARAM*);
using SHMGetStatusFn = SHM_UINT32 (*)(SHM_STATUS*);
using SHMGetTableFn = SHM_UINT32 (*)(SHM_TABLE_PARAM*);
using SHMCloseFn = SHM_UINT32 (*)();
using SHMScanIDFn = SHM_UINT32 (*)(const SHM_SCAN_PARAM*);
using SHMGetIDFn = SHM_UINT32 (*)(char*);
using SHMSetFolderWFn = SHM_UINT32 (*)(const char16_t*, SHM_UINT32);
using SHMSetFolderAFn = SHM_UINT32 (*)(const char*, SHM_UINT32);

// The exports as a caller holds them, and their binding by name:
// bind(name, &field) for each.
struct ShmExports {
  SHMOpenFn Open = nullptr;
  SHMScanFn Scan = nullptr;
  SHMGetStatusFn GetStatus = nullptr;
  SHMGetTableFn GetTable = nullptr;
  SHMCloseFn Close = nullptr;
  SHMScanIDFn ScanID = nullptr;
  SHMGetIDFn GetID = nullptr;
  SHMSetFolderWFn SetLogFolderW = nullptr;
  SHMSetFolderAFn SetLogFolderA = nullptr;
  SHMSetFolderWFn SetTempFolderW = nullptr;
  SHMSetFolderAFn SetTempFolderA = nullptr;
};

template <typename Bind>
void BindShmExports(ShmExports* e, Bind&& bind) {
  bind("SHMOpen", &e->Open);
  bind("SHMScan", &e->Scan);
  bind("SHMGetStatus", &e->GetStatus);
  bind("SHMGetTable", &e->GetTable);
  bind("SHMClose", &e->Close);
  bind("SHMScanID", &e->ScanID);
  bind("SHMGetID", &e->GetID);
  bind("SHMSetLogFolderW", &e->SetLogFolderW);
  bind("SHMSetLogFolderA", &e->SetLogFolderA);
  bind("SHMSetTempFolderW", &e->SetTempFolderW);
  bind("SHMSetTempFolderA", &e->SetTempFolderA);
}
