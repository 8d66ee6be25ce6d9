#include "printhub/service/pss_facade_factory.h"

#include <new>

#include "printhub/maintenance/maintenance_facade.h"
#include "printhub/products/product_print_facade.h"

CPssFacadeFactory& CPssFacadeFactory::get() {
  static CPssFacadeFactory factory;
  return factory;
}

void CPssFacadeFactory::SetMaker(Maker maker) { m_Maker = std::move(maker); }

void CPssFacadeFactory::Create(int kind, std::shared_ptr<IPrintServerFacade>& out) {
  out.reset();
  try {
    if (m_Maker) {
      out = m_Maker(kind);
      return;
    }
    if (kind == kProductPrint)
      out = std::make_shared<CProductPrintFacade>();
    else if (kind == kMaintenance)
      out = std::make_shared<CMaintenanceFacade>();
  } catch (...) {
    out.reset();
  }
}
