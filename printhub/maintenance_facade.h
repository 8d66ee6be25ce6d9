#pragma once
// The maintenance facade: serves start-up and every operation that is not
// the product print's. It starts one printer unit per configured printer;
// until it serves them it answers -1000 for the operations that need one.
#include "printhub/unserved_facade.h"

class CMaintenanceFacade : public CUnservedFacade {
 public:
  std::int32_t PSC_Initialize() override;
  std::int32_t PSC_Unused(std::int32_t, std::int32_t) override;
  std::int32_t PSC_GetTime(std::int64_t* time) override;
  std::int32_t PSC_RebootPrinter(std::int32_t printer, const PSRequester* requester) override;
};
