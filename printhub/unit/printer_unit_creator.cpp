#include "printhub/unit/printer_unit_creator.h"

#include "printhub/unit/printer_unit_ctrl.h"

CPssPrinterUnitCreator& CPssPrinterUnitCreator::get() {
  static CPssPrinterUnitCreator creator;
  return creator;
}

void CPssPrinterUnitCreator::SetMaker(Maker maker) { m_Maker = std::move(maker); }

std::shared_ptr<IPrinterUnitFacade> CPssPrinterUnitCreator::Create(int kind) {
  try {
    if (m_Maker) return m_Maker(kind);
    if (kind == kPrinterUnit) return std::make_shared<CPrinterUnitCtrl>();
  } catch (...) {
  }
  return nullptr;
}
