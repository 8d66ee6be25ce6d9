#include "printhub/maintenance_facade.h"

#include "common/errors.h"

std::int32_t CMaintenanceFacade::PSC_Initialize() { return zel::ZELERROR_NO_ERROR; }

std::int32_t CMaintenanceFacade::PSC_Unused(std::int32_t, std::int32_t) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_GetTime(std::int64_t*) { return zel::ZELERROR_IMPLEMENTATION; }

std::int32_t CMaintenanceFacade::PSC_RebootPrinter(std::int32_t, const PSRequester*) {
  return zel::ZELERROR_IMPLEMENTATION;
}
