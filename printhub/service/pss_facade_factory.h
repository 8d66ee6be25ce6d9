#pragma once
// Makes the two facades of the print server: kind 0 the product print's,
// kind 1 the maintenance's.
#include <functional>
#include <memory>

#include "printhub/service/print_server_facade.h"

class CPssFacadeFactory {
 public:
  enum Kind { kProductPrint = 0, kMaintenance = 1 };
  using Maker = std::function<std::shared_ptr<IPrintServerFacade>(int kind)>;

  static CPssFacadeFactory& get();

  // Leaves `out` null when nothing could be made.
  void Create(int kind, std::shared_ptr<IPrintServerFacade>& out);

  // Replaces how facades are made (tests); an empty maker restores the default.
  void SetMaker(Maker maker);

 private:
  CPssFacadeFactory() = default;
  Maker m_Maker;
};
