#pragma once
// The product-print facade: serves the sending and printing of products.
// Until the printer units are in place it starts and answers -1000 for what
// needs a printer unit.
#include "printhub/unserved_facade.h"

class CProductPrintFacade : public CUnservedFacade {
 public:
  std::int32_t PSC_Initialize() override;
};
