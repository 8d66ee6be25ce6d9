/*
 * Reads and writes the order ID under the item's own lock, so threads may share a request.
 */
#include "printhub/products/sorter.h"

#include <mutex>

CSorter::~CSorter() = default;

void CSorter::SetOrderID(std::int32_t order_id) {
  std::lock_guard<std::mutex> hold(ItemLock());
  m_nOrderID = order_id;
}

std::int32_t CSorter::GetOrderID() {
  std::lock_guard<std::mutex> hold(ItemLock());
  return m_nOrderID;
}
