/*
 * Keeps products and sorter requests as raw pointers in one deque and tells them apart by
 * dynamic_cast. Push adds at the back and GetPrintingProduct searches from the front. A product
 * stays queued while it prints, until RemoveProduct takes it out, whereas a sorter request leaves
 * the deque as soon as it is handed out. The walks run under m_Lock, and m_bNoJoinNext carries a
 * no-join mark from a removal to a later Push.
 */
#include "printhub/products/product_queue.h"

#include "common/errors.h"
#include "common/trace.h"
#include "platform/text.h"
#include "printhub/products/product.h"
#include "printhub/products/sorter.h"

using zel::ZELERROR_NO_ERROR;

// In a destructor the virtual call resolves to this class's Clear, so an override in a derived
// class is not run.
CProductQueue::~CProductQueue() { Clear(); }

int CProductQueue::Push(CZELPrintBaseItem* item) {
  return zel::ZelGuard([&]() -> int {
    ZEL_CHECK(item != nullptr, zel::ZELERROR_PARAMETER);
    std::lock_guard lk(m_Lock);
    if (auto* product = dynamic_cast<CProduct*>(item)) {
      product->SetStatus(CProduct::kWaiting);
      // The mark is used once and only by a product: a sorter request pushed in between leaves it
      // set for the product that follows.
      if (m_bNoJoinNext) {
        product->SetNoJoin(true);
        m_bNoJoinNext = false;
      }
    } else if (dynamic_cast<CSorter*>(item)) {
      item->SetStatus(CSorter::kQueued);
    }
    // Duplicate IDs are not refused; the searches by ID then find the one nearest the front.
    m_Items.push_back(item);
    return ZELERROR_NO_ERROR;
  });
}

int CProductQueue::RemoveProduct(const std::u16string& product_id, bool mark_next) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
      auto* product = dynamic_cast<CProduct*>(*it);
      if (!product || !product->IsSameProductID(product_id)) continue;
      // erase invalidates the old iterator and returns the item behind the removed one, which is
      // where the search for the next product starts.
      it = m_Items.erase(it);
      if (!mark_next) return ZELERROR_NO_ERROR;
      // Sorter requests are passed over: with A, a sorter request and B queued, removing A marks
      // B.
      for (; it != m_Items.end(); ++it) {
        if (auto* next = dynamic_cast<CProduct*>(*it)) {
          next->SetNoJoin(true);
          return ZELERROR_NO_ERROR;
        }
      }
      // No product is left behind the removed one, so the mark waits for the next product pushed.
      m_bNoJoinNext = true;
      return ZELERROR_NO_ERROR;
    }
    return ZELERROR_NO_ERROR;
  });
}

CZELPrintBaseItem* CProductQueue::GetPrintingProduct() {
  std::lock_guard lk(m_Lock);
  for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
    CZELPrintBaseItem* item = *it;
    if (auto* product = dynamic_cast<CProduct*>(item)) {
      int state = product->GetStatus();
      // The state changes under the same lock as the search, so a second caller cannot pick the
      // same product. With A printing and B waiting, B is returned.
      if (state == CProduct::kWaiting) {
        product->SetStatus(CProduct::kPrinting);
        return product;
      }
      // This product keeps both its state and its place, so further calls return it again until
      // its state changes or it is removed. Once an image has been sent it is passed over and the
      // walk goes on.
      if (state == CProduct::kCancelRequested) {
        PSPrintProgress progress{};
        product->GetPrintProgress(progress);
        if (progress.nSentImageCount == 0) return product;
      }
    } else if (dynamic_cast<CSorter*>(item)) {
      // Erasing hands ownership to the caller, as Clear no longer sees the request. The iterator
      // is invalid from here, hence the immediate return.
      m_Items.erase(it);
      return item;
    }
  }
  return nullptr;
}

int CProductQueue::TurnPrintingProductBackToWaiting(const std::u16string& product_id, bool respect_hold) {
  std::lock_guard lk(m_Lock);
  // Set once the given ID has been passed. With A, B and C printing and A given, B and C can go
  // back while A keeps its state; an unknown ID changes nothing.
  bool after = false;
  for (CZELPrintBaseItem* item : m_Items) {
    auto* product = dynamic_cast<CProduct*>(item);
    if (!product) continue;
    int state = product->GetStatus();
    ZEL_TRACE_MSG("CProductQueue::TurnPrintingProductBackToWaiting",
                  "BackToWaiting: strProductID=%s, nProductStatus=%d ", zel::ToUtf8(product->GetProductID()).c_str(),
                  state);
    if (product->IsSameProductID(product_id)) {
      after = true;
      continue;
    }
    // A product with a reserved cancel is left as it is; one with a held cancel request is spared
    // only when respect_hold is set.
    if (!after || state != CProduct::kPrinting || product->IsCancelReserve()) continue;
    if (respect_hold && product->IsHoldCancelRequest()) continue;
    product->SetStatus(CProduct::kWaiting);
    // Progress, paper choice and join belong to the abandoned attempt and are cleared so that the
    // product starts afresh.
    product->ResetPrintProgress();
    product->ResetPaperChoice();
    product->SetJoin(false, 0, -1);
  }
  return ZELERROR_NO_ERROR;
}

CSorter* CProductQueue::TakeSorterAfterProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_Lock);
  for (auto it = m_Items.begin(); it != m_Items.end(); ++it) {
    auto* product = dynamic_cast<CProduct*>(*it);
    if (!product || !product->IsSameProductID(product_id)) continue;
    int order_id = product->GetOrderID();
    // Only the direct neighbour counts. For a product of order 5, a following sorter request of
    // order 5 is taken; one of order 6, or another product in between, gives null.
    auto next = it + 1;
    if (next == m_Items.end()) return nullptr;
    auto* sorter = dynamic_cast<CSorter*>(*next);
    if (!sorter || sorter->GetOrderID() != order_id) return nullptr;
    m_Items.erase(next);
    return sorter;
  }
  return nullptr;
}

// The lock ends with the return, so the state may already have changed when the caller looks, and
// the pointer lasts only as long as the product owner keeps the product.
CProduct* CProductQueue::FindProductByStatus(int status) {
  std::lock_guard lk(m_Lock);
  for (CZELPrintBaseItem* item : m_Items) {
    auto* product = dynamic_cast<CProduct*>(item);
    if (product && product->GetStatus() == status) return product;
  }
  return nullptr;
}

CProduct* CProductQueue::FindProduct(const std::u16string& product_id) {
  std::lock_guard lk(m_Lock);
  for (CZELPrintBaseItem* item : m_Items) {
    auto* product = dynamic_cast<CProduct*>(item);
    if (product && product->IsSameProductID(product_id)) return product;
  }
  return nullptr;
}

int CProductQueue::Clear() {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    // The deque holds plain pointers, so the sorter requests must be deleted before the entries
    // are dropped.
    for (CZELPrintBaseItem* item : m_Items)
      if (auto* sorter = dynamic_cast<CSorter*>(item)) delete sorter;
    m_Items.clear();
    return ZELERROR_NO_ERROR;
  });
}

int CProductQueue::GetProductIDs(std::vector<std::u16string>& out) {
  return zel::ZelGuard([&]() -> int {
    std::lock_guard lk(m_Lock);
    // Earlier contents of out are discarded; the IDs are copied in queue order and stay usable
    // after the lock is released.
    out.clear();
    for (CZELPrintBaseItem* item : m_Items)
      if (auto* product = dynamic_cast<CProduct*>(item)) out.push_back(product->GetProductID());
    return ZELERROR_NO_ERROR;
  });
}
