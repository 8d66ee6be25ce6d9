#pragma once
// The driver-data command API behind the NVDD_ exports: an application's
// own settings record read and changed by command id, with an optional
// cache on the application record.
#include <cstdint>

namespace zel::drvdata {

int NvddOpen(void* record);
int NvddClose(void* record);
int NvddGetOrgDevMode(void* record, void* settings);
int NvddGetDrivInfo(void* record, void* info);
int NvddGetCmdLevel(void* record, std::int32_t id);
int NvddGetData(void* record, std::int32_t id, std::intptr_t data);
int NvddSetData(void* record, std::int32_t id, std::intptr_t data);
int NvddGetRange(void* record, std::int32_t id, std::intptr_t data);

}  // namespace zel::drvdata
