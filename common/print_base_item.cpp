/*
 * Links items into a tree through raw pointers: an item lists its children, and a child points
 * back to its parent. Adding and removing change both sides under the lock of the item that holds
 * the list, while reading a child by index and the parent accessors take no lock. Only
 * DeleteAllChildren frees items. A child deleted in another way must leave its parent's list
 * first, because its destructor detaches its own children but does not touch that list.
 */
#include "common/print_base_item.h"

#include <algorithm>

#include "common/errors.h"
#include "common/trace.h"

using namespace zel;

CZELPrintBaseItem::~CZELPrintBaseItem() {
  for (CZELPrintBaseItem* child : children_) {
    if (child) child->SetParent(nullptr);
  }
  children_.clear();
}

int CZELPrintBaseItem::GetStatus() {
  std::lock_guard<std::mutex> hold(lock_);
  return status_;
}

int CZELPrintBaseItem::SetStatus(int value) {
  std::lock_guard<std::mutex> hold(lock_);
  status_ = value;
  return ZELERROR_NO_ERROR;
}

int CZELPrintBaseItem::GetItemID() {
  std::lock_guard<std::mutex> hold(lock_);
  return item_id_;
}

int CZELPrintBaseItem::SetItemID(int value) {
  std::lock_guard<std::mutex> hold(lock_);
  item_id_ = value;
  return ZELERROR_NO_ERROR;
}

bool CZELPrintBaseItem::IsLastItem() {
  std::lock_guard<std::mutex> hold(lock_);
  return last_item_;
}

int CZELPrintBaseItem::SetLastItem(bool value) {
  std::lock_guard<std::mutex> hold(lock_);
  last_item_ = value;
  return ZELERROR_NO_ERROR;
}

int CZELPrintBaseItem::AddChild(CZELPrintBaseItem* item) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(item != nullptr, ZELERROR_PARAMETER);
    std::lock_guard<std::mutex> hold(lock_);
    children_.push_back(item);
    // SetParent, as defined below, is a plain write that takes no lock, so only this item's lock
    // is held while the two are linked.
    item->SetParent(this);
    return ZELERROR_NO_ERROR;
  });
}

int CZELPrintBaseItem::InsertChild(CZELPrintBaseItem* item, int index) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(item != nullptr, ZELERROR_PARAMETER);
    std::lock_guard<std::mutex> hold(lock_);
    // Tested under the lock so that the size cannot change before the insert. With 3 children,
    // indexes 0 to 3 pass and 3 appends; a negative index stops at the first test, before the cast
    // would make it huge.
    ZEL_CHECK(index >= 0 && static_cast<std::size_t>(index) <= children_.size(), ZELERROR_UNKNOWN);
    children_.insert(children_.begin() + index, item);
    item->SetParent(this);
    return ZELERROR_NO_ERROR;
  });
}

int CZELPrintBaseItem::RemoveChild(CZELPrintBaseItem* item) {
  return ZelGuard([&]() -> int {
    ZEL_CHECK(item != nullptr, ZELERROR_PARAMETER);
    std::lock_guard<std::mutex> hold(lock_);
    auto it = std::find(children_.begin(), children_.end(), item);
    if (it == children_.end()) return ZELERROR_NO_ERROR;
    children_.erase(it);
    item->SetParent(nullptr);
    return ZELERROR_NO_ERROR;
  });
}

CZELPrintBaseItem* CZELPrintBaseItem::TakeChild(int index) {
  std::lock_guard<std::mutex> hold(lock_);
  if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) return nullptr;
  CZELPrintBaseItem* item = children_[static_cast<std::size_t>(index)];
  children_.erase(children_.begin() + index);
  if (item) item->SetParent(nullptr);
  return item;
}

int CZELPrintBaseItem::ClearChildren(bool clear_parents) {
  std::lock_guard<std::mutex> hold(lock_);
  if (clear_parents) {
    for (CZELPrintBaseItem* child : children_) {
      if (child) child->SetParent(nullptr);
    }
  }
  children_.clear();
  return ZELERROR_NO_ERROR;
}

int CZELPrintBaseItem::GetChildCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return static_cast<int>(children_.size());
}

CZELPrintBaseItem* CZELPrintBaseItem::GetContainerChildObject(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= children_.size()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

void CZELPrintBaseItem::DeleteAllChildren() {
  // The item lock is not held across the loop, as ClearChildren takes it again at the end and it
  // is not recursive. Deleted children stay listed meanwhile, so the indexes do not shift.
  const int count = GetChildCount();
  for (int i = 0; i < count; ++i) {
    CZELPrintBaseItem* child = GetContainerChildObject(i);
    if (!child) continue;
    child->DeleteAllChildren();
    delete child;
  }
  // Must be false: the list now holds pointers to deleted items, and clearing their parents would
  // write through them.
  ClearChildren(false);
}

void CZELPrintBaseItem::SetParent(CZELPrintBaseItem* parent) { parent_ = parent; }

CZELPrintBaseItem* CZELPrintBaseItem::GetParent() { return parent_; }
