// The driver-data command API for outside applications, and the print
// system's question whether a job can print as configured.
#include <cstdint>

#include "driver/settingsapi/drvdata/nvdd.h"
#include "platform/module_loader.h"

namespace dd = zel::drvdata;

extern "C" {

ZEL_EXPORT std::int32_t NVDD_Open(void* record) { return dd::NvddOpen(record); }
ZEL_EXPORT std::int32_t NVDD_Close(void* record) { return dd::NvddClose(record); }
ZEL_EXPORT std::int32_t NVDD_GetOrgDevMode(void* record, void* settings) {
  return dd::NvddGetOrgDevMode(record, settings);
}
ZEL_EXPORT std::int32_t NVDD_GetDrivInfo(void* record, void* info) { return dd::NvddGetDrivInfo(record, info); }
ZEL_EXPORT std::int32_t NVDD_GetCmdLevel(void* record, std::int32_t id) { return dd::NvddGetCmdLevel(record, id); }
ZEL_EXPORT std::int32_t NVDD_GetData(void* record, std::int32_t id, std::intptr_t data) {
  return dd::NvddGetData(record, id, data);
}
ZEL_EXPORT std::int32_t NVDD_SetData(void* record, std::int32_t id, std::intptr_t data) {
  return dd::NvddSetData(record, id, data);
}
ZEL_EXPORT std::int32_t NVDD_GetRange(void* record, std::int32_t id, std::intptr_t data) {
  return dd::NvddGetRange(record, id, data);
}

// Every job can print: the driver asks nothing of it.
ZEL_EXPORT std::int32_t DevQueryPrintEx(void*) { return 1; }

}  // extern "C"
