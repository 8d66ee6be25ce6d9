#pragma once
// Makes printer units: kind 0 a unit that is constructed, not yet
// initialised; any other kind nothing.
#include <functional>
#include <memory>

#include "printhub/unit/printer_unit_facade.h"

class CPssPrinterUnitCreator {
 public:
  enum Kind { kPrinterUnit = 0 };
  using Maker = std::function<std::shared_ptr<IPrinterUnitFacade>(int kind)>;

  static CPssPrinterUnitCreator& get();

  // An empty pointer when nothing could be made.
  std::shared_ptr<IPrinterUnitFacade> Create(int kind);

  // Replaces how units are made (tests); an empty maker restores the default.
  void SetMaker(Maker maker);

 private:
  CPssPrinterUnitCreator() = default;
  Maker m_Maker;
};
