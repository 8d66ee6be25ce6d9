#pragma once
// A client's sorter request as an item of a printer unit's product queue.
// Its state (the first integer attribute) is 12 while queued.
#include <cstdint>

#include "common/print_base_item.h"

class CSorter : public CZELPrintBaseItem {
 public:
  enum : int { kQueued = 12 };

  CSorter() = default;
  ~CSorter() override;

  virtual void SetOrderID(std::int32_t order_id);
  virtual std::int32_t GetOrderID();

 private:
  std::int32_t m_nOrderID = 0;
};
