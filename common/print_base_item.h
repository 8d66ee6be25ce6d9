#pragma once
// Base of every print item of the server (products, pages, sorter
// requests): an item lock, a parent, an ordered list of children and three
// attributes that derived classes use as they need.
#include <cstddef>
#include <mutex>
#include <vector>

class CZELPrintBaseItem {
 public:
  CZELPrintBaseItem() = default;
  // Detaches the children (sets their parent to null); does not delete them.
  virtual ~CZELPrintBaseItem();
  CZELPrintBaseItem(const CZELPrintBaseItem&) = delete;
  CZELPrintBaseItem& operator=(const CZELPrintBaseItem&) = delete;

  // First integer attribute (products: their state).
  virtual int GetStatus();
  virtual int SetStatus(int value);
  // Second integer attribute.
  virtual int GetItemID();
  virtual int SetItemID(int value);
  // Flag attribute.
  virtual bool IsLastItem();
  virtual int SetLastItem(bool value);

  // Appends the item and makes this item its parent; null: -1004.
  virtual int AddChild(CZELPrintBaseItem* item);
  // Inserts before position index (0 to the count); null: -1004, another
  // index: -1999.
  virtual int InsertChild(CZELPrintBaseItem* item, int index);
  // Removes the first occurrence and clears its parent; an item that is no
  // child gives 0. The item is not deleted.
  virtual int RemoveChild(CZELPrintBaseItem* item);
  // Removes and returns the child at index (null when outside).
  virtual CZELPrintBaseItem* TakeChild(int index);
  // Empties the list, first clearing the children's parents when asked.
  virtual int ClearChildren(bool clear_parents);
  virtual int GetChildCount();
  // Not locked: the child at index, or null.
  virtual CZELPrintBaseItem* GetContainerChildObject(int index);
  // Deletes every child with its own subtree, then empties the list.
  virtual void DeleteAllChildren();
  // Not locked.
  virtual void SetParent(CZELPrintBaseItem* parent);
  virtual CZELPrintBaseItem* GetParent();

 protected:
  // The item lock; not recursive. Derived classes hold it in their own
  // operations and never call another locked operation while holding it.
  std::mutex& ItemLock() { return lock_; }

 private:
  std::mutex lock_;
  CZELPrintBaseItem* parent_ = nullptr;
  std::vector<CZELPrintBaseItem*> children_;
  int status_ = 0;
  int item_id_ = 0;
  bool last_item_ = false;
};
