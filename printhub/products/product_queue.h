#pragma once
// One printer unit's queue of print items (products and sorter requests) in
// processing order. Products belong to the product owner and are never
// deleted here; the queue deletes the sorter requests it still holds when
// it is cleared or destroyed. Queue lock first, then an item's lock.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/print_base_item.h"

class CProduct;
class CSorter;

class CProductQueue {
 public:
  CProductQueue() = default;
  virtual ~CProductQueue();
  CProductQueue(const CProductQueue&) = delete;
  CProductQueue& operator=(const CProductQueue&) = delete;

  // Appends an item: a product becomes waiting (and gets the no-join mark
  // when the previous removal left nothing to mark), a sorter request gets
  // its queued state. -1004 for null.
  virtual int Push(CZELPrintBaseItem* item);
  // Takes a product out; with mark_next the next product is not joined to
  // the one before it. An ID that is not queued changes nothing.
  virtual int RemoveProduct(const std::u16string& product_id, bool mark_next);
  // The next item to process: a waiting product (now printing), a product
  // whose cancel was asked before anything was sent, or a sorter request
  // (taken out of the queue); null when none.
  virtual CZELPrintBaseItem* GetPrintingProduct();
  // Printing products queued after the given one go back to waiting.
  virtual int TurnPrintingProductBackToWaiting(const std::u16string& product_id, bool respect_hold);
  // The sorter request right behind the first product with that ID when it
  // carries the product's order ID; the caller owns it.
  virtual CSorter* TakeSorterAfterProduct(const std::u16string& product_id);
  virtual CProduct* FindProductByStatus(int status);
  virtual CProduct* FindProduct(const std::u16string& product_id);
  virtual int Clear();
  virtual int GetProductIDs(std::vector<std::u16string>& out);

 private:
  std::recursive_mutex m_Lock;
  std::deque<CZELPrintBaseItem*> m_Items;
  bool m_bNoJoinNext = false;
};
